// The 64x64 cell grid of placed world objects: cell lists in drawing order
// over a 64x64 tile window that follows the world centre.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "world/world_rect.h"

class CWorldObject;

inline constexpr int32_t kGridSize = 64;
inline constexpr int32_t kCellCount = kGridSize * kGridSize;
inline constexpr int32_t kCellOrderCount = 1977;

// The lists and their bounds, cell (cy & 63) * 64 + (cx & 63): read by the
// inline queries below, which the draw walk asks for every cell; changed only
// by the grid's own functions.
extern std::array<CWorldObject*, kCellCount> g_CellLists;
extern std::array<WorldRect, kCellCount> g_CellBounds;
extern std::array<uint8_t, kCellCount> g_CellBoundStale;
// Takes a stale bound again from the cell's list.
void RecomputeCellBound(int32_t cell);

// Empties every cell; the base cell becomes (0, 0) and the window corner
// (-128, -128), so the first scroll sweeps everything.
void ClearCellGrid();
// Moves the window to the world centre, sweeping the cells that leave it.
void ScrollCellGrid();
// Moves the window by whole tiles without sweeping (the map wrap moves every
// object by the same amount).
void ShiftGridWindow(int32_t dx, int32_t dy);
// Cuts the dynamic objects out of one cell / all cells.
void SweepCell(int32_t cx, int32_t cy);
void SweepAllCells();

// The head of a cell list (cx, cy taken & 63).
inline CWorldObject* CellHead(int32_t cx, int32_t cy) {
  return g_CellLists[size_t((cy & 63) * 64 + (cx & 63))];
}
// The union of the screen rectangles of a cell's objects (cx, cy taken &
// 63); an empty cell's has left and top above right and bottom, so that it
// meets nothing. A copy: it holds for the list as it is now.
inline WorldRect CellBound(int32_t cx, int32_t cy) {
  const size_t cell = size_t((cy & 63) * 64 + (cx & 63));
  if (g_CellBoundStale[cell]) RecomputeCellBound(int32_t(cell));
  return g_CellBounds[cell];
}
// The cells of the draw walk whose bounds meet the rectangle, edges
// included, written to `cells` (cy * 64 + cx; room for kCellOrderCount) in
// the walk's order; gives how many. A stale bound that meets it is taken
// again and tested again. One pass over a copy of the bounds laid out in
// the walk's order, where the bounds themselves lie scattered as the order
// jumps about the grid: a pick at a point, or the draw of a strip, then
// visits just the cells that may hold what it looks for.
int32_t CellsMeetingInWalkOrder(const WorldRect& r, uint16_t* cells);
// The window corner (world tiles) and the base cell.
int32_t GridWindowX();
int32_t GridWindowY();
// True when the tile lies inside the grid window.
bool IsTileInGridWindow(int32_t x, int32_t y);
// The same, giving the head of the tile's cell list when it does.
bool CellHeadOfTile(int32_t x, int32_t y, CWorldObject*& head);
// Back-to-front window offsets (v * 64 + u).
const uint16_t* CellOrder();

// General insertion into a given cell and the insertion by draw z of
// corpses and mobiles (writes the cell actually used back).
void InsertIntoCell(CWorldObject* object, int32_t cx, int32_t cy);
void InsertIntoCellByDrawZ(CWorldObject* object, int32_t& cx, int32_t& cy);
// Cuts the object out of its list; a stale cell is repaired by a search.
void UnlinkFromCell(CWorldObject* object, int32_t cx, int32_t cy);
// The last object of a cell, with the multi-floor exception.
CWorldObject* TopObjectInCell(int32_t cx, int32_t cy);

// Adds the placed object's rectangle (less the view corner) to the dirty list.
void InvalidateObjectRect(CWorldObject* object);

// Invalidates the rectangle of every land tile whose graphic (low 15 bits)
// equals `graphic`; called after land art or land tile data is patched.
void InvalidateLandTilesWithGraphic(int32_t graphic);
// Unlinks and links again every placed non-mobile object showing `graphic`;
// called after static art or static tile data is patched.
void RelinkObjectsWithGraphic(int32_t graphic);
