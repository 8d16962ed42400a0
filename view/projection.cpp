/*
 * Converts tile positions to screen positions from the shared projection offsets alone, leaving
 * terrain height out.
 */
#include "view/projection.h"

#include "world/view_projection.h"

void TileToScreen(int32_t tileX, int32_t tileY, int32_t& screenX, int32_t& screenY) {
  screenX = (ViewProjectionOffset.columnOffset + tileX - tileY) * 22 - ViewProjectionOffset.scrollX;
  screenY = (tileX + tileY) * 22 - ViewProjectionOffset.scrollY + 20;
}
