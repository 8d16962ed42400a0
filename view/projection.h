// Tiles projected onto the screen through the world view's projection.
#pragma once

#include <cstdint>

// The screen point of a tile's top corner: the column offset and the
// scroll of the projection applied.
void TileToScreen(int32_t tileX, int32_t tileY, int32_t& screenX, int32_t& screenY);
