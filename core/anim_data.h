// Animation data, animation info and the palette.
#pragma once

void LoadPalette();
void FreePalette();
void LoadAnimData();
void FreeAnimData();
