// Light shapes.
#pragma once

void LoadLightData();
void FreeLightData();

class CWorldObject;
// Redraws the light an object casts.
void InvalidateObjectLight(CWorldObject* object);
