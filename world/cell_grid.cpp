// The cell grid: 64 x 64 intrusive lists in drawing order over the tile
// window around the world centre, the link rules of every kind, the sweeps
// that follow the window, and the back-to-front cell order.
#include "world/cell_grid.h"
#include "world/world_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory.h"
#include "ui/screen.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_manager.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_objects.h"

ViewProjection ViewProjectionOffset;

constexpr int32_t kCells = kCellCount;
std::array<CWorldObject*, kCells> g_CellLists{};
namespace {
constexpr WorldRect kNoBound{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
std::array<WorldRect, kCells> MakeEmptyBounds() {
  std::array<WorldRect, kCells> bounds;
  bounds.fill(kNoBound);
  return bounds;
}
}  // namespace
// Per cell, the union of its objects' screen rectangles (empty: a rectangle
// that meets nothing). An object's rectangle is set only while it is being
// linked, and the union grows by it then; cutting out an object that reaches
// an edge of the union leaves the union stale, to be taken again from the
// list when it is next asked for. So the union asked for holds every
// rectangle in the list, and the draw walk may pass over a cell whose union
// misses what it draws: it would have passed over every object in it.
// Taking it again at the cut would walk the cell's list at every step of
// every mobile, through objects scattered over the heap.
std::array<WorldRect, kCells> g_CellBounds = MakeEmptyBounds();
// Cells whose bound may be wider than their list's union: it still holds
// every rectangle in the list.
std::array<uint8_t, kCells> g_CellBoundStale{};

namespace {

int32_t g_windowX = -128, g_windowY = -128;
int32_t g_baseX = 0, g_baseY = 0;

// The bounds again, side by side in the walk's order: place i holds the
// bound of the cell that the order's i-th window offset stands for under
// the window now, and each group of eight places the union of theirs
// (eight places in a row of the order lie side by side on the screen). A
// walk tests four groups a turn, and the places of a group met, over lines
// read in order, where the bounds themselves lie scattered as the order
// jumps about the grid. Kept in step with every bound written; the
// window's moves lay them out again. The places past the order's end meet
// nothing.
constexpr size_t kGroup = 8;
constexpr size_t kOrderedPlaces = (size_t(kCellOrderCount) + kGroup - 1) / kGroup * kGroup;
constexpr size_t kGroups = kOrderedPlaces / kGroup;
template <size_t N>
struct SidesOf {
  alignas(16) std::array<int32_t, N> left, top, right, bottom;
};
struct OrderedBounds {
  SidesOf<kOrderedPlaces> places;
  SidesOf<(kGroups + 3) / 4 * 4> groups;
};
OrderedBounds MakeEmptyOrderedBounds() {
  OrderedBounds o;
  o.places.left.fill(INT32_MAX);
  o.places.top.fill(INT32_MAX);
  o.places.right.fill(INT32_MIN);
  o.places.bottom.fill(INT32_MIN);
  o.groups.left.fill(INT32_MAX);
  o.groups.top.fill(INT32_MAX);
  o.groups.right.fill(INT32_MIN);
  o.groups.bottom.fill(INT32_MIN);
  return o;
}
OrderedBounds g_orderedBounds = MakeEmptyOrderedBounds();

constexpr uintptr_t kFreedHeapFill = 0xFEEEFEEEu;

// Cells whose list may no longer run in draw-z order (a slice appended to a
// cell without land can sit below what is before it); cleared when the cell
// empties.
std::array<uint8_t, kCells> g_unsorted{};

void SetBound(size_t cell, const WorldRect& b);

void GrowBound(WorldRect& b, const WorldRect& s) {
  b.left = std::min(b.left, s.left);
  b.top = std::min(b.top, s.top);
  b.right = std::max(b.right, s.right);
  b.bottom = std::max(b.bottom, s.bottom);
}

// Grows the bound of the cell that now holds the object by its rectangle.
void IncludeInBound(const CWorldObject* object) {
  if (object->linkedCell < 0) return;
  WorldRect b = g_CellBounds[size_t(object->linkedCell)];
  GrowBound(b, object->screenRect);
  SetBound(size_t(object->linkedCell), b);
}

// After `cut` left the cell: an object strictly inside the exact union on
// every side is not what any side of it comes from, so the union of what
// stays is the same.
void NoteCutFromBound(int32_t cell, const WorldRect& cut) {
  const WorldRect& b = g_CellBounds[size_t(cell)];
  if (!g_CellLists[size_t(cell)]) {
    SetBound(size_t(cell), kNoBound);
    g_CellBoundStale[size_t(cell)] = 0;
    return;
  }
  if (g_CellBoundStale[size_t(cell)]) return;
  if (cut.left > b.left && cut.top > b.top && cut.right < b.right && cut.bottom < b.bottom) return;
  g_CellBoundStale[size_t(cell)] = 1;
}

// Counts every change to any cell list.
uint32_t g_listChanges = 0;
// The last object cut out of a list and the neighbours it had: a mobile that
// is relinked into the same sorted cell before any other list changed can
// take up the search from its old place instead of from the head.
struct LastCut {
  const CWorldObject* object = nullptr;
  int32_t cell = -1;
  CWorldObject* prev = nullptr;
  CWorldObject* next = nullptr;
  uint32_t changes = 0;
};
LastCut g_lastCut;

CWorldObject*& Head(int32_t cx, int32_t cy) { return g_CellLists[size_t((cy & 63) * 64 + (cx & 63))]; }

std::array<uint16_t, kCellOrderCount> BuildCellOrder() {
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int32_t u = 0; u < 64; ++u)
    for (int32_t v = 0; v < 64; ++v) {
      const int32_t diff = u - v, sum = u + v;
      if (diff >= -29 && diff <= 29 && sum >= 31 && sum <= 97) cells.emplace_back(u, v);
    }
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    const int32_t sa = a.first + a.second, sb = b.first + b.second;
    return sa != sb ? sa < sb : a.first < b.first;
  });
  std::array<uint16_t, kCellOrderCount> order{};
  for (size_t i = 0; i < cells.size() && i < order.size(); ++i)
    order[i] = static_cast<uint16_t>(cells[i].second * 64 + cells[i].first);
  return order;
}
const std::array<uint16_t, kCellOrderCount> g_cellOrder = BuildCellOrder();
// The place in the order of each window offset (v * 64 + u); -1 for the
// offsets the walk never visits.
std::array<int16_t, kCells> BuildOrderPlaces() {
  std::array<int16_t, kCells> places;
  places.fill(-1);
  for (size_t i = 0; i < g_cellOrder.size(); ++i) places[g_cellOrder[i]] = int16_t(i);
  return places;
}
const std::array<int16_t, kCells> g_orderPlace = BuildOrderPlaces();

// The place in the walk's order of a cell under the window now; -1 for a
// cell the walk never visits.
int32_t OrderPlaceOfCell(size_t cell) {
  const int32_t u = (int32_t(cell & 63) - g_windowX) & 63, v = (int32_t(cell >> 6) - g_windowY) & 63;
  return g_orderPlace[size_t(v * 64 + u)];
}

// Copies the cell's bound to its place; gives the place (-1: none).
int32_t MirrorBound(size_t cell) {
  const int32_t place = OrderPlaceOfCell(cell);
  if (place < 0) return place;
  const WorldRect& b = g_CellBounds[cell];
  SidesOf<kOrderedPlaces>& p = g_orderedBounds.places;
  p.left[size_t(place)] = b.left;
  p.top[size_t(place)] = b.top;
  p.right[size_t(place)] = b.right;
  p.bottom[size_t(place)] = b.bottom;
  return place;
}

void UniteGroup(size_t group) {
  const SidesOf<kOrderedPlaces>& p = g_orderedBounds.places;
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (size_t i = group * kGroup; i < group * kGroup + kGroup; ++i) {
    left = std::min(left, p.left[i]);
    top = std::min(top, p.top[i]);
    right = std::max(right, p.right[i]);
    bottom = std::max(bottom, p.bottom[i]);
  }
  SidesOf<g_orderedBounds.groups.left.size()>& g = g_orderedBounds.groups;
  g.left[group] = left;
  g.top[group] = top;
  g.right[group] = right;
  g.bottom[group] = bottom;
}

// Every bound written goes through here, so that the ordered copy follows.
void SetBound(size_t cell, const WorldRect& b) {
  g_CellBounds[cell] = b;
  const int32_t place = MirrorBound(cell);
  if (place >= 0) UniteGroup(size_t(place) / kGroup);
}

// After the window moved: the places stand for other cells.
void LayOutOrderedBounds() {
  for (size_t cell = 0; cell < size_t(kCells); ++cell) MirrorBound(cell);
  for (size_t group = 0; group < kGroups; ++group) UniteGroup(group);
}

// Joins the neighbours and clears the links; a head that is not where the
// cell says is found by searching every head.
void CutOut(CWorldObject* object, int32_t cx, int32_t cy) {
  ++g_listChanges;
  NoteCellListChange(object->zClass);
  const int32_t cell = object->linkedCell;
  g_lastCut = LastCut{object, cell, object->cellPrev, object->cellNext, g_listChanges};
  if (object->cellNext) object->cellNext->cellPrev = object->cellPrev;
  if (object->cellPrev) {
    object->cellPrev->cellNext = object->cellNext;
  } else {
    CWorldObject*& head = Head(cx, cy);
    if (head == object) {
      head = object->cellNext;
    } else {
      for (CWorldObject*& h : g_CellLists)
        if (h == object) h = object->cellNext;
    }
  }
  if (cell >= 0 && !g_CellLists[size_t(cell)]) g_unsorted[size_t(cell)] = 0;
  object->placed = 0;
  object->cellNext = nullptr;
  object->cellPrev = nullptr;
  object->linkedCell = -1;
  if (cell >= 0) NoteCutFromBound(cell, object->screenRect);
}

void InsertAfter(CWorldObject* object, CWorldObject* last, int32_t cx, int32_t cy) {
  ++g_listChanges;
  NoteCellListChange(object->zClass);
  CWorldObject*& head = Head(cx, cy);
  if (last) {
    object->cellPrev = last;
    object->cellNext = last->cellNext;
    if (last->cellNext) last->cellNext->cellPrev = object;
    last->cellNext = object;
  } else {
    object->cellPrev = nullptr;
    object->cellNext = head;
    if (head) head->cellPrev = object;
    head = object;
  }
  const int32_t cell = (cy & 63) * 64 + (cx & 63);
  object->linkedCell = static_cast<int16_t>(cell);
  const CWorldObject* prev = object->cellPrev;
  const CWorldObject* next = object->cellNext;
  if ((prev && prev->drawZ > object->drawZ) || (next && next->drawZ < object->drawZ))
    g_unsorted[size_t(cell)] = 1;
}

// The mid-step cell of a moving mobile or of the player.
void MidStepCell(const CMobile* mobile, bool playerRule, int32_t& cx, int32_t& cy) {
  const uint8_t d = mobile->direction;
  if (playerRule) {
    if (!IsPlayerStepInProgress()) return;
    if (d == 1 || d == 2) ++cx;
    else if (d == 3) ++cx, ++cy;
    else if (d == 4 || d == 5) ++cy;
    return;
  }
  if (mobile->stepFramesLeft == 0) return;
  if (d == 0 || d == 1) ++cy;
  else if (d == 5 || d == 6) ++cx;
  else if (d == 7) ++cx, ++cy;
}

bool IsFlatPart(const CWorldObject* object) {
  return object->IsGameObject() && object->IsMultiComponent() && object->GetHeight() <= 1;
}

}  // namespace

// ---- the grid ---------------------------------------------------------------------

void ClearCellGrid() {
  // What the lists held stays linked among itself but is in no cell now.
  for (CWorldObject* head : g_CellLists)
    for (CWorldObject* e = head; e; e = e->cellNext) e->linkedCell = -1;
  g_CellLists.fill(nullptr);
  g_unsorted.fill(0);
  g_CellBounds.fill(kNoBound);
  g_orderedBounds = MakeEmptyOrderedBounds();
  g_CellBoundStale.fill(0);
  ++g_listChanges;
  NoteZRangesChanged();
  g_lastCut = LastCut{};
  g_baseX = g_baseY = 0;
  g_windowX = g_windowY = -128;
}

int32_t GridWindowX() { return g_windowX; }
int32_t GridWindowY() { return g_windowY; }
bool IsTileInGridWindow(int32_t x, int32_t y) {
  return x >= g_windowX && x < g_windowX + kGridSize && y >= g_windowY &&
         y < g_windowY + kGridSize;
}
bool CellHeadOfTile(int32_t x, int32_t y, CWorldObject*& head) {
  if (!IsTileInGridWindow(x, y)) return false;
  head = Head(x, y);
  return true;
}
const uint16_t* CellOrder() { return g_cellOrder.data(); }

bool RectsOverlap(const WorldRect& a, const WorldRect& b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

void InvalidateObjectRect(CWorldObject* object) {
  if (!object || reinterpret_cast<uintptr_t>(object) == kFreedHeapFill || !object->placed) return;
  ViewManager* view = GetEnvironment().view;
  if (!view) return;
  const WorldScreenPoint corner = WorldViewCorner();
  view->AddDirtyRect(object->screenRect.left - corner.x, object->screenRect.top - corner.y,
                     object->screenRect.right - corner.x, object->screenRect.bottom - corner.y);
}

void InsertIntoCell(CWorldObject* object, int32_t cx, int32_t cy) {
  cx &= 63;
  cy &= 63;
  const bool slice = object->IsDrawSlice();
  const bool flat = !slice && IsFlatPart(object);
  const bool land = object->IsLand();
  CWorldObject* last = nullptr;
  for (CWorldObject* e = Head(cx, cy); e; e = e->cellNext) {
    if (slice) {
      if (e->IsLand()) {
        object->drawZ = e->drawZ;
        break;
      }
      last = e;
      continue;
    }
    if (flat && e->drawZ == object->drawZ) continue;
    if (e->drawZ > object->drawZ || (e->drawZ == object->drawZ && land && !e->IsLand())) break;
    last = e;
  }
  InsertAfter(object, last, cx, cy);
  object->placed = 1;
  object->UpdateScreenRect();
  IncludeInBound(object);
  if (!object->IsHiddenFromView()) InvalidateObjectRect(object);
}

void InsertIntoCellByDrawZ(CWorldObject* object, int32_t& cx, int32_t& cy) {
  object->placed = 1;
  object->UpdateScreenRect();
  cx = (cx + object->cellShift) & 63;
  cy = (cy - object->cellShift) & 63;
  CWorldObject* last = nullptr;
  CWorldObject* from = Head(cx, cy);
  // In a sorted list whose object before the old place is not above the new
  // draw z, everything before that place is not above it either: the search
  // from the head would pass it all.
  const LastCut& cut = g_lastCut;
  if (cut.object == object && cut.changes == g_listChanges && cut.cell == cy * 64 + cx &&
      !g_unsorted[size_t(cut.cell)] && (!cut.prev || cut.prev->drawZ <= object->drawZ)) {
    last = cut.prev;
    from = cut.next;
  }
  for (CWorldObject* e = from; e && e->drawZ <= object->drawZ; e = e->cellNext) last = e;
  InsertAfter(object, last, cx, cy);
  IncludeInBound(object);
  if (!object->IsHiddenFromView()) InvalidateObjectRect(object);
}

void UnlinkFromCell(CWorldObject* object, int32_t cx, int32_t cy) {
  if (!object->placed && !object->cellNext && !object->cellPrev) return;
  if (!object->IsHiddenFromView()) InvalidateObjectRect(object);
  CutOut(object, cx, cy);
}

CWorldObject* TopObjectInCell(int32_t cx, int32_t cy) {
  CWorldObject* last = Head(cx, cy);
  if (!last) return nullptr;
  while (last->cellNext) last = last->cellNext;
  CWorldObject* before = last->cellPrev;
  if (before && (before->GetTileFlags() & 0x10000000u) && before->IsMultiComponent() &&
      (last->GetTileFlags() & 0x200u))
    return before;
  return last;
}

void SweepCell(int32_t cx, int32_t cy) {
  bool hadPlayer = false;
  CWorldObject* e = Head(cx, cy);
  while (e) {
    CWorldObject* next = e->cellNext;
    if (e->IsDynamic()) {
      CutOut(e, cx, cy);
      if (e->IsPlayer()) {
        hadPlayer = true;
      } else if (e->CanReleaseOnSweep()) {
        e->Release();
        // A release can take other objects with it.
        if (next && (!IsValidObject(next) || !next->placed)) break;
      }
    }
    e = next;
  }
  if (hadPlayer && g_PlayerObject) {
    RequestWorldViewRedraw();
    g_PlayerObject->LinkIntoGrid();
  }
}

void SweepAllCells() {
  for (int32_t cy = 0; cy < 64; ++cy)
    for (int32_t cx = 0; cx < 64; ++cx) SweepCell(cx, cy);
}

void ShiftGridWindow(int32_t dx, int32_t dy) {
  // The tiles the cells stand for move with the window.
  NoteZRangesChanged();
  g_windowX += dx;
  g_windowY += dy;
  g_baseX = g_windowX & 63;
  g_baseY = g_windowY & 63;
  LayOutOrderedBounds();
}

void ScrollCellGrid() {
  const int32_t nx = g_WorldCentre.x - 32, ny = g_WorldCentre.y - 32;
  if (nx == g_windowX && ny == g_windowY) return;
  NoteZRangesChanged();
  int32_t ox = g_windowX, oy = g_windowY;
  const int32_t ww = FacetWrapWidth(), wh = FacetWrapHeight();
  if (ox + 32 < ww) {
    if (ox >= ww - 64 && nx < 0) ox -= ww;
    else if (ox < 0 && nx > ww - 64) ox += ww;
  }
  if (oy + 32 < wh) {
    if (oy >= wh - 64 && ny < 0) oy -= wh;
    else if (oy < 0 && ny > wh - 64) oy += wh;
  }
  const int32_t dx = nx - ox, dy = ny - oy;
  g_windowX = nx;
  g_windowY = ny;
  g_baseX = nx & 63;
  g_baseY = ny & 63;
  LayOutOrderedBounds();
  if (std::abs(dx) >= 64 || std::abs(dy) >= 64) {
    SweepAllCells();
    return;
  }
  auto sweepColumns = [](int32_t from, int32_t to) {
    for (int32_t c = from; c < to; ++c)
      for (int32_t row = 0; row < 64; ++row) SweepCell(c & 63, row);
  };
  auto sweepRows = [](int32_t from, int32_t to) {
    for (int32_t r = from; r < to; ++r)
      for (int32_t col = 0; col < 64; ++col) SweepCell(col, r & 63);
  };
  if (dx > 0) sweepColumns(ox, nx);
  else if (dx < 0) sweepColumns(nx, ox);
  if (dy > 0) sweepRows(oy, ny);
  else if (dy < 0) sweepRows(ny, oy);
}

void InvalidateLandTilesWithGraphic(int32_t graphic) {
  for (CWorldObject* head : g_CellLists)
    for (CWorldObject* e = head; e; e = e->cellNext)
      if (e->IsLand() && (GetLandGraphic(e->x, e->y) & 0x7FFF) == graphic) InvalidateObjectRect(e);
}

void RelinkObjectsWithGraphic(int32_t graphic) {
  std::vector<CStaticObject*> found;
  for (CWorldObject* head : g_CellLists)
    for (CWorldObject* e = head; e; e = e->cellNext) {
      if (!e->IsGameObject() || e->IsMobile()) continue;
      auto* s = static_cast<CStaticObject*>(e);
      if (s->graphic + s->increment == graphic) found.push_back(s);
    }
  for (CStaticObject* s : found) {
    s->UnlinkFromGrid();
    s->LinkIntoGrid();
  }
}

// ---- link rules ------------------------------------------------------------------------

CWorldObject::CWorldObject() : cookie(ObjectCookie) { RegisterLiveObject(this); }

CWorldObject::~CWorldObject() {
  if (placed) CWorldObject::UnlinkFromGrid();
  cookie = 0;
  screenRect = WorldRect{};
  cellNext = cellPrev = nullptr;
  UnregisterLiveObject(this);
}

void CWorldObject::Release() { delete this; }

void CWorldObject::LinkGeneral(int32_t ownDrawZ) {
  if (placed) UnlinkFromGrid();
  columnKey = x - y + FacetWidth();
  depthKey = x + y;
  drawZ = ownDrawZ;
  // Outside the window the object stays unlinked: its cell would wrap
  // into another tile's.
  if (!IsTileInGridWindow(x, y)) return;
  InsertIntoCell(this, x & 63, y & 63);
}

void CWorldObject::LinkIntoGrid() { LinkGeneral(z); }
void CWorldObject::UnlinkFromGrid() { UnlinkFromCell(this, x & 63, y & 63); }
bool CWorldObject::IsHiddenFromView() { return placed == 0; }
bool CWorldObject::IsMobile() const { return false; }
bool CWorldObject::IsPlayer() const { return false; }
bool CWorldObject::IsContainer() const { return false; }
bool CWorldObject::IsCorpse() const { return false; }

bool CWorldObject::IsWithinRange(int32_t range, int32_t px, int32_t py) const {
  return std::abs(x - px) <= range && std::abs(y - py) <= range;
}
bool CWorldObject::IsWithinRangeOfPlayer(int32_t range) const {
  return IsWithinRange(range, g_WorldCentre.x, g_WorldCentre.y);
}
bool CWorldObject::IsInUpdateRange() const {
  return IsWithinRangeOfPlayer(g_PlayerObject ? g_PlayerObject->GetUpdateRange() : 18);
}

void CLandTile::LinkIntoGrid() { LinkGeneral(z - 1); }
void CStretchedLandTile::LinkIntoGrid() { LinkGeneral(GetTopZ() - 1); }

void CStaticObject::LinkIntoGrid() {
  int32_t dz = z;
  if (GetTileFlags() & 0x1u) --dz;
  if (GetHeight() > 0) ++dz;
  LinkGeneral(dz);
}

void CCorpse::LinkIntoGrid() {
  if (placed) UnlinkFromGrid();
  columnKey = x - y + FacetWidth();
  depthKey = x + y;
  drawZ = z + 1;
  ReleaseDrawSlices(this);
  if (!IsTileInGridWindow(x, y)) return;
  int32_t cx = x & 63, cy = y & 63;
  InsertIntoCellByDrawZ(this, cx, cy);
  MakeDrawSlices(this, cx, cy);
}

void CCorpse::UnlinkFromGrid() {
  ReleaseDrawSlices(this);
  UnlinkFromCell(this, (x + cellShift) & 63, (y - cellShift) & 63);
}

void CMobile::GridCell(int32_t& cx, int32_t& cy) const {
  cx = x;
  cy = y;
  MidStepCell(this, IsPlayer(), cx, cy);
  cx = (cx + cellShift) & 63;
  cy = (cy - cellShift) & 63;
}

void CMobile::LinkMobileRule(bool playerRule) {
  if (placed) UnlinkFromGrid();
  columnKey = x - y + FacetWidth();
  depthKey = x + y;
  drawZ = z + (GetHeight() > 0 ? 1 : 0);
  ReleaseDrawSlices(this);
  if (!IsTileInGridWindow(x, y)) return;
  int32_t cx = x, cy = y;
  MidStepCell(this, playerRule, cx, cy);
  cx &= 63;
  cy &= 63;
  InsertIntoCellByDrawZ(this, cx, cy);
  MakeDrawSlices(this, cx, cy);
  PlayFootstepSound();
}

void CMobile::LinkIntoGrid() { LinkMobileRule(false); }
void CPlayerMobile::LinkIntoGrid() { LinkMobileRule(true); }

void CMobile::UnlinkFromGrid() {
  ReleaseDrawSlices(this);
  if (!placed) return;
  int32_t cx = 0, cy = 0;
  GridCell(cx, cy);
  UnlinkFromCell(this, cx, cy);
}
void CPlayerMobile::UnlinkFromGrid() { CMobile::UnlinkFromGrid(); }

int32_t CellsMeetingInWalkOrder(const WorldRect& r, uint16_t* cells) {
  int32_t n = 0;
  // A place met (edges included) is listed; a stale bound, which may be
  // wider than its list's union, is taken again and tested again.
  auto take = [&](size_t place) {
    if (place >= size_t(kCellOrderCount)) return;
    const uint16_t off = g_cellOrder[place];
    const int32_t cx = (g_windowX + (off & 63)) & 63, cy = (g_windowY + (off >> 6)) & 63;
    const size_t cell = size_t(cy * 64 + cx);
    if (g_CellBoundStale[cell]) {
      RecomputeCellBound(int32_t(cell));
      const WorldRect& b = g_CellBounds[cell];
      if (b.left > r.right || b.right < r.left || b.top > r.bottom || b.bottom < r.top) return;
    }
    cells[n++] = uint16_t(cell);
  };
  // Four bounds of one side array from `i` on, each tested: bit k set when
  // the bound at i + k meets the rectangle.
  auto meetFour = [&r]<size_t N>(const SidesOf<N>& sides, size_t i) {
    uint32_t met = 0;
#if defined(__SSE2__)
    auto at = [i](const std::array<int32_t, N>& side) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(side.data() + i));
    };
    // A bound misses when a side lies beyond the rectangle's opposite side.
    const __m128i misses = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(at(sides.left), _mm_set1_epi32(r.right)),
                     _mm_cmpgt_epi32(_mm_set1_epi32(r.left), at(sides.right))),
        _mm_or_si128(_mm_cmpgt_epi32(at(sides.top), _mm_set1_epi32(r.bottom)),
                     _mm_cmpgt_epi32(_mm_set1_epi32(r.top), at(sides.bottom))));
    met = ~uint32_t(_mm_movemask_ps(_mm_castsi128_ps(misses))) & 15u;
#else
    for (size_t k = 0; k < 4; ++k)
      if (!(sides.left[i + k] > r.right || sides.right[i + k] < r.left ||
            sides.top[i + k] > r.bottom || sides.bottom[i + k] < r.top))
        met |= 1u << k;
#endif
    return met;
  };
  const OrderedBounds& o = g_orderedBounds;
  for (size_t four = 0; four < kGroups; four += 4) {
    for (uint32_t groups = meetFour(o.groups, four); groups != 0; groups &= groups - 1) {
      const size_t first = (four + size_t(std::countr_zero(groups))) * kGroup;
      if (first >= kOrderedPlaces) break;
      for (size_t at = first; at < first + kGroup; at += 4)
        for (uint32_t met = meetFour(o.places, at); met != 0; met &= met - 1)
          take(at + size_t(std::countr_zero(met)));
    }
  }
  return n;
}

void RecomputeCellBound(int32_t cell) {
  WorldRect b = kNoBound;
  for (const CWorldObject* e = g_CellLists[size_t(cell)]; e; e = e->cellNext) GrowBound(b, e->screenRect);
  SetBound(size_t(cell), b);
  g_CellBoundStale[size_t(cell)] = 0;
}
