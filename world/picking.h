// Picking, mount tables and the roof state.
#pragma once

void InitRoofState();
