// The 64x64 cell grid of placed world objects.
#pragma once

void ClearCellGrid();

#include <cstdint>

// Invalidates the rectangle of every land tile whose graphic (low 15 bits)
// equals `graphic`; called after land art or land tile data is patched.
void InvalidateLandTilesWithGraphic(int32_t graphic);
// Unlinks and links again every placed non-mobile object showing `graphic`;
// called after static art or static tile data is patched.
void RelinkObjectsWithGraphic(int32_t graphic);
