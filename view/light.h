// Light shapes.
#pragma once

void LoadLightData();
void FreeLightData();
