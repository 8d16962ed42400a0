/*
 * Keeps the state of one house being designed and applies the player's tools to it. The mouse path
 * runs from UpdateCursorPreview, which remembers the tile under the pointer and colours what would
 * be affected, to HouseDesignTargetCallback, which places or erases there. An edit is sent as a
 * numbered command and also made at once in the local component list, through AddComponent and
 * RemoveComponent, which keep counters, grid, markers and floor placeholders in step.
 * ReloadCategories starts a design and must set the house serial before bounds, grid and
 * placeholders are built. SetMode(-1) needs that serial still set to clean up the house's pieces.
 */
#include "tools/house_designer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "core/remap.h"
#include "tools/house_design_gump.h"
#include "tools/house_grid.h"
#include "tools/house_preview.h"
#include "view/cursor.h"
#include "view/object_draw.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "ui/screen.h"
#include "world/world_draw.h"
#include "world/multi_preview.h"
#include "world/cell_grid.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/walk.h"
#include "world/world_objects.h"

namespace {

constexpr uint32_t kRoofFlag = 0x10000000u;
constexpr uint32_t kSurfaceFlag = 0x200u;
// Stands for a base height not read yet. BaseZ() replaces it once the house can be found, and
// height arithmetic must test for it first.
constexpr int32_t kUnknownZ = -999;

// The single set of designer data, reached through S() by the functions below.
struct DesignerState {
  std::unique_ptr<CHouseDesignGrid> grid;
  int32_t tool = -1;
  // An art graphic for the piece tools but a multi id for tool 3, so tile rules make no sense on
  // it while stairs are selected. -1 is no selection.
  int32_t selection = -1;
  int32_t baseZ = kUnknownZ;
  // View state 0..6 of levels 1..4, at index 0..3.
  int32_t floorViews[4] = {};
  uint32_t house = 0;
  std::vector<HouseMarker> markers;
  // Where each marker stands in `markers`, by MarkerKey.
  std::unordered_map<uint64_t, size_t> markerIndex;
  // The designed house's component objects, for the per-object questions
  // of drawing; rebuilt when the list, an edit or the frame changes.
  std::unordered_set<const CWorldObject*> componentSet;
  // Used only to compare addresses with the current list; the set is never refreshed through this
  // pointer.
  const CMultiComponentList* componentSetList = nullptr;
  uint32_t componentSetFrame = 0;
  // The two start out different, so the first question builds the set.
  uint32_t edits = 0, componentSetEdits = ~0u;
  // Owned here: whoever takes an entry out must also delete it.
  std::vector<CHousePreviewComponent*> previews;
  // Points at one of `previews` and must be cleared before that entry is deleted.
  CHousePreviewComponent* highlighted = nullptr;
  // The hue the highlighted placeholder had before, put back when the highlight leaves it.
  uint16_t savedHue = 81;
  int32_t total = 0, fixtures = 0;
  // The counts last reported by CountersChanged. -1 can match no real count and so forces a
  // report.
  int32_t shownTotal = -1, shownFixtures = -1;
  int32_t roofHeight = 0;
  bool roofMode = false;
  bool boundsCached = false;
  HouseBounds bounds;
  // Set once a tile has been previewed. Placing uses this remembered tile and does not pick again.
  bool haveTile = false;
  int32_t tileX = 0, tileY = 0;
  // Compared by address only, to skip work while the pointer stays on one object.
  const CWorldObject* lastPicked = nullptr;
};

DesignerState& S() {
  static DesignerState state;
  return state;
}

// Packs four 16-bit fields into one key. Going through uint16_t stops a negative height from
// spreading its sign over x and y: x 1, y 2, z -1, graphic 3 gives 0x00010002FFFF0003.
uint64_t MarkerKey(int32_t x, int32_t y, int32_t z, int32_t graphic) {
  return uint64_t(uint16_t(x)) << 48 | uint64_t(uint16_t(y)) << 32 | uint64_t(uint16_t(z)) << 16 |
         uint16_t(graphic);
}

// Drops the marker with the key; the last marker takes its place.
bool EraseMarker(uint64_t key) {
  DesignerState& s = S();
  const auto it = s.markerIndex.find(key);
  if (it == s.markerIndex.end()) return false;
  const size_t at = it->second;
  s.markerIndex.erase(it);
  // The moved marker needs its index entry corrected, or later lookups would reach the wrong slot.
  // When the erased marker is the last one nothing moves.
  if (at + 1 != s.markers.size()) {
    s.markers[at] = s.markers.back();
    const HouseMarker& moved = s.markers[at];
    s.markerIndex[MarkerKey(moved.x, moved.y, moved.z, moved.graphic)] = at;
  }
  s.markers.pop_back();
  return true;
}

void ForgetMarkers() {
  S().markers.clear();
  S().markerIndex.clear();
}

// True when the object is one of the designed house's components.
bool IsComponentOfHouse(const CWorldObject* object, const CMultiComponentList* list) {
  DesignerState& s = S();
  const uint32_t frame = WorldViewFrameNumber();
  // The list address alone is not enough, because edits change the nodes behind the same address.
  // The frame number picks up changes that did not go through the edit count, at the price of one
  // walk per frame.
  if (s.componentSetList != list || s.componentSetEdits != s.edits ||
      s.componentSetFrame != frame) {
    s.componentSet.clear();
    for (const MultiComponentNode* n = list->head; n; n = n->next)
      if (n->object) s.componentSet.insert(n->object);
    s.componentSetList = list;
    s.componentSetEdits = s.edits;
    s.componentSetFrame = frame;
  }
  return s.componentSet.count(object) != 0;
}

// A graphic without a tile entry counts as height 0 and is therefore flat.
int32_t TileHeight(int32_t graphic) {
  const StaticTileEntry* e = GetStaticTileEntry(graphic);
  return e ? e->height : 0;
}

// Looked up by serial on each call, so a house that has gone gives null and not a stale pointer.
CItem* House() { return S().house ? FindObjectBySerial(S().house) : nullptr; }

CMultiComponentList* HouseList() {
  CItem* house = House();
  return house ? house->multiComponents : nullptr;
}

// Reads the height on first use and keeps it. While the house cannot be found the value stays
// unknown and the next call tries again.
int32_t BaseZ() {
  if (S().baseZ == kUnknownZ)
    if (CItem* house = House()) S().baseZ = house->z;
  return S().baseZ;
}

int32_t PlayerZ() { return g_PlayerObject ? g_PlayerObject->z : 0; }

void DeletePreviews() {
  for (CHousePreviewComponent* p : S().previews) delete p;
  S().previews.clear();
  S().highlighted = nullptr;
}

// Moves the house to the spot where it already stands, so that the component move runs over the
// list as it is after an edit. The position is copied before MoveTo touches the house.
void MoveHouseInPlace(CItem* house) {
  const CStaticObject::Position at{house->x, house->y, house->z};
  house->MoveTo(at);
  house->MoveMultiComponents(at);
}

// Clears what both ways of ending designing clear.
void ClearDesignState() {
  // Tool, selection, markers and base height stay as they are; SetMode(-1) resets those. It has to
  // run before this, since without the house serial it finds no components whose draw modes it
  // could reset.
  DesignerState& s = S();
  s.house = 0;
  s.total = s.fixtures = 0;
  s.shownTotal = s.shownFixtures = -1;
  s.boundsCached = false;
  s.bounds = {};
  s.grid.reset();
  DeletePreviews();
  RequestFullViewRedraw();
}

bool InBand(int32_t z, int32_t graphic, int32_t low, int32_t high) {
  int32_t shift = 0;
  if (CHouseDesigner::IsLowRoofPiece(graphic)) shift = 6;
  else if (CHouseDesigner::IsRoofPiece(graphic)) shift = 3;
  return z >= low - shift && z <= high - shift;
}

}  // namespace

// ---- pure rules ----------------------------------------------------------------------

int32_t CHouseDesigner::LevelForHeight(int32_t d) {
  // `d` is the height above the house base. 7..26 is level 1, 27..46 level 2, 47..66 level 3, and
  // everything higher is level 4; these limits must agree with LevelZBand.
  if (d < 7) return 0;
  if (d < 27) return 1;
  if (d < 47) return 2;
  if (d <= 66) return 3;
  return 4;
}

void CHouseDesigner::LevelZBand(int32_t baseZ, int32_t level, int32_t* low, int32_t* high) {
  // Both ends are inclusive. With base 10, level 2 runs from 10 + 40 - 13 = 37 to 10 + 40 + 6 =
  // 56. The ground band is only 7 high, the others 20.
  if (baseZ == kUnknownZ) {
    *low = *high = 0;
  } else if (level <= 0) {
    *low = baseZ;
    *high = baseZ + 6;
  } else {
    *low = baseZ + 20 * level - 13;
    *high = baseZ + 20 * level + 6;
  }
}

// The leading :: reaches the global function; without it this would call itself.
bool CHouseDesigner::IsLowRoofPiece(int32_t graphic) { return ::IsLowRoofPiece(graphic); }

bool CHouseDesigner::IsRoofPiece(int32_t graphic) {
  return (StaticTileFlags(graphic) & kRoofFlag) != 0;
}

// Heights 0 and 1 are flat; anything from 2 up counts as tall throughout the designer.
bool CHouseDesigner::IsFlat(int32_t graphic) { return TileHeight(graphic) < 2; }

bool CHouseDesigner::IsFloorLike(int32_t graphic) {
  return IsFlat(graphic) || (StaticTileFlags(graphic) & kSurfaceFlag) != 0;
}

// Callers pass the depth without the front row at maxY, which takes only tool 4 pieces: y from 0
// to 8 is a depth of 8.
int32_t CHouseDesigner::FloorCountFor(int32_t w, int32_t d) { return w >= 14 || d >= 14 ? 4 : 3; }

int32_t CHouseDesigner::MaxComponentsFor(int32_t w, int32_t d) {
  // For 8 by 8 there are 3 floors and inner is 49: 3 * 77 = 231, plus 147 / 4 = 36 rounded down,
  // plus 16 + 24 - 5, gives 302. The sum is done in 64 bits and clamped so that a huge box cannot
  // overflow.
  const int64_t f = FloorCountFor(w, d);
  const int64_t inner = int64_t(d - 1) * (w - 1);
  const int64_t value = f * (inner + 2 * (d + w) - 4) + (f * inner) / 4 + 2 * d + 3 * w - 5;
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// ---- state -----------------------------------------------------------------------------

int32_t CHouseDesigner::GetTool() { return S().tool; }
// The state is a static, so this address stays good while the program runs and follows every tool
// change.
const int32_t* CHouseDesigner::ToolWord() { return &S().tool; }
int32_t CHouseDesigner::GetSelection() { return S().selection; }
void CHouseDesigner::SetSelection(int32_t selection) { S().selection = selection; }
uint32_t CHouseDesigner::DesignedHouseSerial() { return S().house; }
void CHouseDesigner::SetDesignedHouse(uint32_t serial) {
  // Setting the same serial again keeps the cached bounds; a new one makes the next question read
  // them afresh.
  if (S().house == serial) return;
  S().house = serial;
  S().boundsCached = false;
}
CHouseDesignGrid* CHouseDesigner::GetGrid() { return S().grid.get(); }
const std::vector<HouseMarker>& CHouseDesigner::Markers() { return S().markers; }

// ---- questions of drawing, picking and walking -----------------------------------------

bool CHouseDesigner::IsActiveForPlayer() {
  // Needs a house that can be found and a tool other than -1. If the component list has an owner,
  // the player must also stand within the bounds, edges included.
  CItem* house = House();
  if (!house || S().tool == -1) return false;
  if (house->multiComponents && house->multiComponents->owner) {
    HouseBounds b;
    if (!g_PlayerObject || !GetHouseBounds(&b)) return false;
    if (g_PlayerObject->x < b.minX || g_PlayerObject->x > b.maxX || g_PlayerObject->y < b.minY ||
        g_PlayerObject->y > b.maxY)
      return false;
  }
  return true;
}

int32_t CHouseDesigner::GetMarkerHue(const CWorldObject* object) {
  // -1 means the object keeps its own hue. A marker from the current tool wins over the hue 43 for
  // pieces the grid does not accept.
  if (S().tool == -1 || !object) return -1;
  const auto* statik = dynamic_cast<const CStaticObject*>(object);
  if (!statik) return -1;
  const DesignerState& s = S();
  if (!s.markerIndex.empty()) {
    const auto it = s.markerIndex.find(MarkerKey(object->x, object->y, object->z, statik->graphic));
    if (it != s.markerIndex.end()) return s.markers[it->second].hue;
  }
  if (S().grid && !S().grid->IsPieceLegal(statik->graphic, object->x, object->y, object->z))
    return 43;
  return -1;
}

bool CHouseDesigner::IsHiddenAbovePlayer(const CWorldObject* object) {
  // Hides things more than 5 above the player, except the house's own components and the
  // placeholders: with the player at 7, an object at 12 stays and one at 13 goes.
  if (!object || object->IsPreviewPart() || !IsActiveForPlayer()) return false;
  if (!g_PlayerObject || object->z <= g_PlayerObject->z + 5) return false;
  const CMultiComponentList* list = HouseList();
  if (!list) return false;
  // The cheap flag test comes first, so the component set is consulted only for objects that
  // belong to some multi.
  return !object->IsMultiComponent() || !IsComponentOfHouse(object, list);
}

int32_t CHouseDesigner::GetViewLift() {
  // Four units for each step of height: a player 20 above the base gives 80. UpdateCursorPreview
  // adds this to the pointer's y before it picks a land tile.
  const int32_t base = BaseZ();
  if (base == kUnknownZ) return 0;
  return (PlayerZ() - base) * 4;
}

void CHouseDesigner::GetLevelZRange(int32_t level, int32_t* low, int32_t* high) {
  // -1 asks for the level the player stands on.
  if (level == -1) level = GetCurrentLevel();
  LevelZBand(BaseZ(), level, low, high);
}

// ---- the model -------------------------------------------------------------------------

int32_t CHouseDesigner::GetCurrentLevel() {
  // 0 is also the answer when designing is not active, so it does not prove that the player is on
  // the ground floor.
  if (!IsActiveForPlayer()) return 0;
  const int32_t base = BaseZ();
  if (base == kUnknownZ) return 0;
  return LevelForHeight(PlayerZ() - base);
}

bool CHouseDesigner::GetHouseBoundsFor(uint32_t serial, HouseBounds* out) {
  MultiBox b;
  // On failure `out` is left untouched.
  if (!GetMultiItemBox(serial ? FindObjectBySerial(serial) : nullptr, &b)) return false;
  *out = HouseBounds{b.minX, b.minY, b.maxX, b.maxY};
  return true;
}

bool CHouseDesigner::GetHouseBounds(HouseBounds* out) {
  DesignerState& s = S();
  // Only a success is cached. After a failure the next call asks again, so a house that appears
  // later is still found.
  if (!s.boundsCached) {
    if (!GetHouseBoundsFor(s.house, &s.bounds)) return false;
    s.boundsCached = true;
  }
  *out = s.bounds;
  return true;
}

int32_t CHouseDesigner::GetFloorCount() {
  HouseBounds b;
  // Without bounds the smaller floor count is assumed.
  if (!GetHouseBounds(&b)) return 3;
  // The width includes both edge columns, hence the + 1; the depth leaves the front row out.
  return FloorCountFor(std::abs(b.maxX - b.minX) + 1, std::abs(b.maxY - b.minY));
}

int32_t CHouseDesigner::GetMaxComponents() {
  HouseBounds b;
  if (!GetHouseBounds(&b)) return 0;
  return MaxComponentsFor(std::abs(b.maxX - b.minX) + 1, std::abs(b.maxY - b.minY));
}

// One fixture for each full 20 components: a limit of 302 allows 15.
int32_t CHouseDesigner::GetMaxFixtures() { return GetMaxComponents() / 20; }
// Fixtures are part of the total, so they cost the same 500 as other pieces.
int32_t CHouseDesigner::GetCost() { return S().total * 500; }
int32_t CHouseDesigner::GetTotalComponents() { return S().total; }
int32_t CHouseDesigner::GetFixtureCount() { return S().fixtures; }

bool CHouseDesigner::CountersChanged() {
  DesignerState& s = S();
  // Reports each change once: a true answer also records the counts as shown, so asking from a
  // second place would swallow the change for the first.
  if (s.total == s.shownTotal && s.fixtures == s.shownFixtures) return false;
  s.shownTotal = s.total;
  s.shownFixtures = s.fixtures;
  return true;
}

void CHouseDesigner::RecountComponents() {
  DesignerState& s = S();
  s.total = s.fixtures = 0;
  if (CMultiComponentList* list = HouseList())
    for (MultiComponentNode* n = list->head; n; n = n->next) {
      // Graphics 0 and 1 do not count as components.
      if (!n->object || n->object->graphic <= 1) continue;
      ++s.total;
      if (IsFixturePiece(n->object->graphic)) ++s.fixtures;
    }
  // Forces the next CountersChanged to report, even when the new counts equal the old.
  s.shownTotal = s.shownFixtures = -1;
}

void CHouseDesigner::CycleFloorView(int32_t level) {
  if (level < 1 || level > 4) return;
  // A reference, so the stored state itself moves on; 6 wraps round to 0.
  int32_t& state = S().floorViews[level - 1];
  state = state >= 6 ? 0 : state + 1;
  SetFloorLevelState(level, state);
}

int32_t CHouseDesigner::GetFloorViewState(int32_t level) {
  return level >= 1 && level <= 4 ? S().floorViews[level - 1] : 0;
}

// Resets only the stored states. The pieces keep their draw bits until ResetAllDrawModes or
// SetFloorLevelState runs.
void CHouseDesigner::ResetFloorViews() { std::fill(S().floorViews, S().floorViews + 4, 0); }

void CHouseDesigner::SetFloorLevelState(int32_t level, int32_t state) {
  // Draw bits for flat and for tall pieces by view state. State 1 puts 8 on tall pieces only,
  // state 3 puts 8 on flat pieces only, state 5 puts 8 on both, and state 0 clears both.
  static constexpr uint32_t kFlat[7] = {0, 0, 0, 8, 4, 8, 4};
  static constexpr uint32_t kTall[7] = {0, 8, 4, 0, 0, 8, 4};
  if (state < 0 || state > 6) return;
  CMultiComponentList* list = HouseList();
  if (!list) return;
  int32_t low = 0, high = 0;
  GetLevelZRange(level, &low, &high);
  for (MultiComponentNode* n = list->head; n; n = n->next) {
    CStaticObject* o = n->object;
    if (!o || !InBand(o->z, o->graphic, low, high)) continue;
    const uint32_t mode = IsFlat(o->graphic) ? kFlat[state] : kTall[state];
    // Only pieces whose mode really changes are repainted.
    if (o->drawModeBits != mode) {
      o->drawModeBits = mode;
      InvalidateObjectRect(o);
    }
  }
}

void CHouseDesigner::ResetAllDrawModes() {
  if (CMultiComponentList* list = HouseList())
    for (MultiComponentNode* n = list->head; n; n = n->next)
      if (n->object && n->object->drawModeBits) {
        n->object->drawModeBits = 0;
        InvalidateObjectRect(n->object);
      }
}

void CHouseDesigner::RefreshFloorLevels() {
  // Applies the stored states again, so pieces added since then take on the mode of their level.
  // State 0 is applied too and clears leftover bits.
  for (int32_t level = 1; level <= 4; ++level) SetFloorLevelState(level, S().floorViews[level - 1]);
}

void CHouseDesigner::SetRoofMode(bool on) { S().roofMode = on; }
bool CHouseDesigner::GetRoofMode() { return S().roofMode; }

void CHouseDesigner::AdjustRoofHeight(int32_t delta) {
  // The height stays within -3..12 whatever the step.
  S().roofHeight = std::clamp(S().roofHeight + delta, -3, 12);
  // The cursor preview takes its height when it is loaded, so it must be loaded again to show the
  // new one.
  BeginPlacementTarget();
  if (CHouseDesignGump* window = CHouseDesignGump::Open()) window->Refresh();
}

int32_t CHouseDesigner::GetRoofHeight() { return S().roofHeight; }
// Adding 3 first keeps the division free of negative numbers: height -3 is level 1, 0 is level 2
// and 12 is level 6.
int32_t CHouseDesigner::GetRoofLevel() { return (S().roofHeight + 3) / 3 + 1; }

void CHouseDesigner::SetMode(int32_t tool) {
  DesignerState& s = S();
  s.tool = tool;
  // Every other tool only changes the number; -1 goes on to take down all that designing put on
  // the screen.
  if (tool != -1) return;
  ResetAllDrawModes();
  ClearMarkers();
  SetTargetCursorOff();
  ClearPendingTargetCallback();
  ClearMarkers();
  if (g_MultiPreview) g_MultiPreview->End();
  s.baseZ = kUnknownZ;
  s.selection = -1;
  // Must come after the resets above: they reach the pieces to repaint through this serial.
  s.house = 0;
}

void CHouseDesigner::ReloadCategories(uint32_t serial) {
  DesignerState& s = S();
  // A design already open is replaced, not ended: no end steps, no 12.
  CHouseDesignGump::DiscardOpenWindow();
  LoadCategoryTables();
  // Set before the bounds, grid and placeholders below, which all find the house through it.
  s.house = serial;
  s.total = s.fixtures = 0;
  s.shownTotal = s.shownFixtures = -1;
  s.boundsCached = false;
  s.bounds = {};
  s.baseZ = kUnknownZ;
  // Stays empty when the house or its bounds cannot be found. Commit then refuses, and no piece
  // gets the hue for illegal ones.
  s.grid.reset();
  HouseBounds b;
  CItem* house = House();
  if (house && GetHouseBounds(&b))
    s.grid = std::make_unique<CHouseDesignGrid>(house->x, house->y, house->z, b.minX, b.maxX,
                                                b.minY, b.maxY, GetFloorCount());
  // Counts and grid are filled before the window is built, so it opens on the finished state.
  RecountComponents();
  if (s.grid) RebuildGrid(serial);
  (new CHouseDesignGump(50, 50))->Link(nullptr);
  RebuildPreviewComponents();
  RequestFullViewRedraw();
}

void CHouseDesigner::EndDesign() {
  ClearDesignState();
  // The state is cleared even without a player object; only the command is left out.
  if (g_PlayerObject) SendDesignCommand(12, {});
}

void CHouseDesigner::AbortDesign() {
  // Closing the window runs the end steps of designing.
  if (CHouseDesignGump* window = CHouseDesignGump::Open()) delete window;
  // Also covers the case where no window was open. Clearing twice is harmless, since the grid and
  // the placeholder list are already empty the second time.
  ClearDesignState();
}

void CHouseDesigner::RebuildGrid(uint32_t serial) {
  CHouseDesignGrid* grid = S().grid.get();
  CItem* house = serial ? FindObjectBySerial(serial) : nullptr;
  if (!grid || !house || !house->multiComponents) return;
  // Filled from nothing with offsets relative to the house, not world positions. Each single add
  // or remove on the designed house repeats this, so a change of many pieces costs one full pass
  // per piece.
  grid->Clear();
  for (MultiComponentNode* n = house->multiComponents->head; n; n = n->next)
    if (n->object) grid->AddTile(n->dx, n->dy, n->dz, n->object->graphic);
  grid->RebuildAll();
}

bool CHouseDesigner::AnyComponentInBox(bool tall, bool flat, bool stair, int32_t x1, int32_t y1,
                                       int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
  // The three flags are alternatives: a piece counts as soon as it fits one requested kind. The
  // box includes all its edges.
  CMultiComponentList* list = HouseList();
  if (!list) return false;
  for (MultiComponentNode* n = list->head; n; n = n->next) {
    const CStaticObject* o = n->object;
    if (!o || o->x < x1 || o->x > x2 || o->y < y1 || o->y > y2 || o->z < z1 || o->z > z2) continue;
    const int32_t height = TileHeight(o->graphic);
    if ((tall && height > 1) || (flat && height <= 1) || (stair && IsStairPiece(o->graphic)))
      return true;
  }
  return false;
}

// Decides for the current tool and selection whether the tile may be used, without changing
// anything. Both the cursor hue and the actual placing rely on it, so they cannot disagree.
bool CHouseDesigner::CanPlaceAt(int32_t x, int32_t y) {
  HouseBounds b;
  if (!GetHouseBounds(&b)) return false;
  DesignerState& s = S();
  // Fixtures have a limit of their own and are taken out before comparing with the component
  // limit.
  const int32_t ordinary = s.total - s.fixtures;
  const int32_t maxComponents = GetMaxComponents();
  const int32_t level = GetCurrentLevel();
  // Tool 4 works only along the front row, not in its first column, and only from the two lowest
  // levels.
  if (s.tool == 4)
    return b.minX < x && x <= b.maxX && y == b.maxY && level <= 1 && ordinary < maxComponents;
  if (s.tool == 3) {
    // On the top floor there is no level left for stairs to lead to.
    if (s.selection <= 0 || level == GetFloorCount()) return false;
    std::vector<MultiDataRecord> records;
    if (!ReadMultiData(s.selection, &records) || records.empty()) return false;
    // The stairs may fill the limit exactly: with a limit of 302 and 10 records, 292 existing
    // pieces pass and 293 do not.
    if (ordinary + static_cast<int32_t>(records.size()) - 1 >= maxComponents) return false;
    // Start inside out, so the first record sets all four edges.
    int32_t mx1 = INT32_MAX, my1 = INT32_MAX, mx2 = INT32_MIN, my2 = INT32_MIN;
    for (const MultiDataRecord& r : records) {
      mx1 = std::min<int32_t>(mx1, r.dx);
      my1 = std::min<int32_t>(my1, r.dy);
      mx2 = std::max<int32_t>(mx2, r.dx);
      my2 = std::max<int32_t>(my2, r.dy);
    }
    mx1 += x, mx2 += x, my1 += y, my2 += y;
    // The whole staircase must stay off the first column, the first row and the front row; the
    // last column is allowed.
    if (!(mx1 > b.minX && my1 > b.minY && mx2 <= b.maxX && my2 < b.maxY)) return false;
    int32_t low = 0, high = 0;
    GetLevelZRange(-1, &low, &high);
    // Flat pieces do not block stairs, tall ones do. The extra 20 covers the level above, through
    // which the stairs rise.
    return !AnyComponentInBox(true, false, false, mx1, my1, low, mx2, my2, high + 20);
  }
  if (s.tool != 0 && s.tool != 2) return false;
  if (x < b.minX || x > b.maxX || y < b.minY || y >= b.maxY) return false;
  const int32_t pz = PlayerZ();
  CMultiComponentList* list = HouseList();
  const CStaticObject* floorPiece = nullptr;
  const CStaticObject* objectPiece = nullptr;
  if (list)
    for (MultiComponentNode* n = list->head; n; n = n->next) {
      const CStaticObject* o = n->object;
      // Only pieces exactly at the player's height count as occupying the tile.
      if (!o || o->x != x || o->y != y || o->z != pz) continue;
      if (IsStairPiece(o->graphic)) return false;
      if (IsFlat(o->graphic) && !IsRoofPiece(o->graphic)) floorPiece = o;
      else objectPiece = o;
    }
  const bool selectionFloor = IsFloorLike(s.selection);
  const bool selectionFixture = IsFixturePiece(s.selection);
  // Off the first column and row every piece is fine. On them it needs support data that permits
  // the position: the corner, the first column and the first row each read a different field, and
  // a piece without data is refused.
  auto edgeRule = [&]() {
    if (x != b.minX && y != b.minY) return true;
    const HouseSupportInfo* info = FindSupportInfo(s.selection);
    if (!info) return false;
    if (x == b.minX && y == b.minY) return info->restsDiagonal != 0;
    if (x == b.minX) return info->restsEast != 0;
    return info->restsSouth != 0;
  };
  // Swapping one floor for another of the same fixture kind leaves the counts unchanged, so a full
  // house still allows it.
  if (floorPiece && IsFloorLike(floorPiece->graphic) && selectionFloor &&
      IsFixturePiece(floorPiece->graphic) == selectionFixture)
    return true;
  // The same holds for swapping standing pieces, but the edge rule still applies because the new
  // piece may need other support.
  if (objectPiece && !IsFloorLike(objectPiece->graphic) && !selectionFloor &&
      IsFixturePiece(objectPiece->graphic) == selectionFixture)
    return edgeRule();
  // A new piece is measured only against the limit of its own kind.
  if (selectionFixture ? s.fixtures >= GetMaxFixtures() : ordinary >= maxComponents) return false;
  return edgeRule();
}

// ---- tools and commands ----------------------------------------------------------------

uint16_t CHousePreviewComponent::Art() {
  int32_t art = kArt;
  // A remapped graphic is cut to 14 bits, 0..16383, before it is used as art.
  if (g_ArtDefRemap && g_ArtDefRemap->Contains(art)) art = g_ArtDefRemap->Lookup(art, 0) & 0x3FFF;
  return static_cast<uint16_t>(art);
}

CHousePreviewComponent::CHousePreviewComponent(int16_t px, int16_t py, int16_t pz, uint16_t h) {
  graphic = Art();
  displayGraphic = graphic;
  increment = 0;
  hue = displayHue = h;
  // Placed last, when graphic and hue are already set.
  PlaceAt({px, py, pz});
}

void CHousePreviewComponent::Draw(const WorldRect& dirty) {
  StaticTileEntry* tile = GetStaticTileEntry(displayGraphic);
  // The tile entry is shared by everything with this graphic, so the extra flag may last only for
  // this one draw. The saved flags must be put back, and the z range cache stays suspended while
  // they differ.
  const uint32_t saved = tile ? tile->flags : 0;
  SuspendZRangeCache();
  if (tile) tile->flags |= 0x8u;
  DrawStatic(this, dirty);
  if (tile) tile->flags = saved;
  ResumeZRangeCache();
}

namespace {

void AddPreviewComponent(int32_t x, int32_t y, int32_t z) {
  const int32_t base = BaseZ();
  uint16_t hue = 0;
  auto inLevel = [&](int32_t level) {
    int32_t low = 0, high = 0;
    CHouseDesigner::LevelZBand(base, level, &low, &high);
    return z >= low && z <= high;
  };
  // Placeholders on levels 2, 3 and 4 get their own hues; at any other height the hue is 0.
  if (inLevel(4)) hue = 91;
  else if (inLevel(3)) hue = 86;
  else if (inLevel(2)) hue = 81;
  auto* p = new CHousePreviewComponent(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                       static_cast<int16_t>(z), hue);
  S().previews.push_back(p);
  // A placeholder above the player is taken out of the world but stays in the list, so
  // UpdatePreviewVisibility can bring it back when the player climbs.
  if (z > PlayerZ()) {
    p->RemoveFromWorld();
    p->hidden = true;
  } else {
    InvalidateObjectRect(p);
  }
}

void RemovePreviewComponentAt(int32_t x, int32_t y, int32_t z) {
  auto& list = S().previews;
  for (auto it = list.begin(); it != list.end();) {
    CHousePreviewComponent* p = *it;
    if (p->x == x && p->y == y && p->z == z) {
      // Must be cleared before the delete, or the next highlight change would write to freed
      // memory.
      if (S().highlighted == p) S().highlighted = nullptr;
      delete p;
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void CHouseDesigner::RebuildPreviewComponents() {
  CItem* house = House();
  if (!house || !house->multiComponents) return;
  ++S().edits;  // a new design from the server may have replaced the components
  DeletePreviews();
  HouseBounds b;
  if (!GetHouseBounds(&b)) return;
  // A corrupt multi box would make a placeholder for every tile of it.
  const int32_t w = std::abs(b.maxX - b.minX) + 1, d = std::abs(b.maxY - b.minY) + 1;
  if (w < 1 || w > 32 || d < 1 || d > 32) return;
  const int32_t base = BaseZ();
  const int32_t floors = GetFloorCount();
  // Starts at the bottom of level 2 and ends at the bottom of the top floor: with 3 floors that is
  // base + 27 and base + 47. Every inner tile gets a placeholder first.
  for (int32_t z = base + 27; z <= base + 20 * floors - 13; z += 20)
    for (int32_t y = b.minY + 1; y <= b.maxY - 1; ++y)
      for (int32_t x = b.minX + 1; x <= b.maxX; ++x) AddPreviewComponent(x, y, z);
  // Then the tiles that already have a flat piece lose theirs, so a placeholder always marks a
  // spot still without a floor.
  for (MultiComponentNode* n = house->multiComponents->head; n; n = n->next)
    if (n->object && IsFlat(n->object->graphic))
      RemovePreviewComponentAt(n->object->x, n->object->y, n->object->z);
}

size_t CHouseDesigner::PreviewComponentCount() { return S().previews.size(); }

void CHouseDesigner::UpdatePreviewVisibility() {
  const int32_t pz = PlayerZ();
  for (CHousePreviewComponent* p : S().previews) {
    // A placeholder at exactly the player's height is shown, as in AddPreviewComponent. The hidden
    // flag keeps it from being removed or placed twice.
    if (p->z > pz && !p->hidden) {
      p->RemoveFromWorld();
      p->hidden = true;
    } else if (p->z <= pz && p->hidden) {
      p->PlaceAt({p->x, p->y, p->z});
      p->hidden = false;
    }
  }
}

void CHouseDesigner::AddComponent(uint32_t serial, const HouseDesignComponent& in) {
  CItem* house = serial ? FindObjectBySerial(serial) : nullptr;
  if (!house || !house->multiComponents) return;
  HouseDesignComponent record = in;
  // A piece already there is not added again, so neither the list nor the counters gain a
  // duplicate.
  if (house->multiComponents->Find(record.dx, record.dy, record.dz, record.graphic)) return;
  if (S().roofMode) {
    // Roof height is added here and nowhere earlier on the local path: dz 7 with height 6 becomes
    // 13, or 10 for a low roof piece. Callers must pass the unraised dz.
    record.dz = static_cast<int16_t>(record.dz + S().roofHeight -
                                     (IsLowRoofPiece(record.graphic) ? 3 : 0));
  }
  // The call may change the radius through the pointer, so the result is written back to the list
  // afterwards.
  int32_t radius = house->multiComponents->radius;
  AddMultiComponent(house, record.dx, record.dy, record.dz, record.graphic, &radius, false, 1,
                    record.hue);
  house->multiComponents->radius = radius;
  CMulticache::AddComponent(serial, record);
  ++S().edits;
  // The new floor takes the place of its placeholder.
  if (IsFlat(record.graphic))
    RemovePreviewComponentAt(house->x + record.dx, house->y + record.dy, house->z + record.dz);
  MoveHouseInPlace(house);
  // The serial may name another house; counters and grid belong only to the one being designed.
  if (serial == S().house) {
    ++S().total;
    if (IsFixturePiece(record.graphic)) ++S().fixtures;
    if (S().grid) RebuildGrid(serial);
  }
}

void CHouseDesigner::RemoveComponent(uint32_t serial, const HouseDesignComponent& record) {
  CItem* house = serial ? FindObjectBySerial(serial) : nullptr;
  if (!house || !house->multiComponents) return;
  // If nothing matched, nothing was removed, and the counters must not go down. `record` is still
  // read further on, so callers pass a copy and never a reference into the list.
  if (!house->multiComponents->RemoveMatching(record)) return;
  CMulticache::RemoveComponent(serial, record);
  ++S().edits;
  // A removed component keeps no marker.
  if (serial == S().house)
    EraseMarker(MarkerKey(house->x + record.dx, house->y + record.dy, house->z + record.dz,
                          record.graphic));
  // The spot has no floor any more and gets its placeholder back.
  if (IsFlat(record.graphic) && serial == S().house)
    AddPreviewComponent(house->x + record.dx, house->y + record.dy, house->z + record.dz);
  MoveHouseInPlace(house);
  if (serial == S().house) {
    --S().total;
    if (IsFixturePiece(record.graphic)) --S().fixtures;
    if (S().grid) RebuildGrid(serial);
  }
}

void CHouseDesigner::ClearMarkers() {
  // Repaints every marked piece before forgetting the markers, or the old hue would stay on the
  // screen. Without a house they are simply forgotten.
  CMultiComponentList* list = HouseList();
  for (const HouseMarker& m : S().markers)
    if (list)
      for (MultiComponentNode* n = list->head; n; n = n->next)
        if (n->object && n->object->x == m.x && n->object->y == m.y && n->object->z == m.z &&
            n->object->graphic == m.graphic)
          InvalidateObjectRect(n->object);
  ForgetMarkers();
  if (CHousePreviewComponent* p = S().highlighted) {
    p->hue = p->displayHue = S().savedHue;
    InvalidateObjectRect(p);
    S().highlighted = nullptr;
  }
}

// Ends targeting but leaves tool and selection alone.
void CHouseDesigner::CancelTarget() {
  SetTargetCursorOff();
  ClearPendingTargetCallback();
  ClearMarkers();
  if (g_MultiPreview) g_MultiPreview->End();
}

namespace {
// Takes down the previous target completely before setting the designer's own callback; in another
// order ClearPendingTargetCallback would wipe the new one.
void ArmTarget() {
  SetTargetCursorOff();
  SetTargetCursorOn();
  ClearPendingTargetCallback();
  CHouseDesigner::ClearMarkers();
  SetPendingTargetCallback(HouseDesignTargetCallback, 0);
  SetPendingTargetRequest(0, 0);
}
}  // namespace

void CHouseDesigner::BeginPlacementTarget() {
  const int32_t tool = S().tool;
  if (S().selection == -1 || (tool != 0 && tool != 2 && tool != 4)) return;
  ArmTarget();
  if (g_MultiPreview) {
    const int32_t graphic = S().selection;
    // Has to match the height that PlacePieceAtCursor sends and AddComponent adds, so the piece
    // lands where the cursor showed it.
    const int32_t z =
        S().roofMode ? S().roofHeight - (IsLowRoofPiece(graphic) ? 3 : 0) : 0;
    // One entry of five words, graphic first and height last. A height of -3 is stored as
    // 0xFFFFFFFD.
    const uint32_t entry[5] = {static_cast<uint32_t>(graphic), 0, 0, 0, static_cast<uint32_t>(z)};
    g_MultiPreview->LoadObjectList(1, entry, 0, 0, 0);
  }
}

void CHouseDesigner::BeginStairTarget() {
  if (S().selection == -1 || S().tool != 3) return;
  ArmTarget();
  // The selection is a multi id here, so the whole staircase hangs on the cursor and not a single
  // piece.
  if (g_MultiPreview) g_MultiPreview->LoadMulti(S().selection, 0, 0, 0);
}

void CHouseDesigner::BeginEraseTarget() {
  if (S().tool != 1) return;
  ArmTarget();
}

void CHouseDesigner::BeginEyedropperTarget() {
  if (S().tool != 5) return;
  ArmTarget();
}

void CHouseDesigner::SendDesignCommand(uint16_t subCommand, std::span<const int32_t> arguments) {
  std::vector<ObjectArg> args;
  for (int32_t value : arguments) {
    ObjectArg a;
    a.type = 0;
    // Negative offsets go out as the 32-bit two's complement.
    a.value = static_cast<uint32_t>(value);
    args.push_back(a);
  }
  PacketBuffer p;
  // Without a player object the command goes out under the stored player serial.
  BuildObjectCommand(p, g_PlayerObject ? g_PlayerObject->serial : g_PlayerSerial, subCommand, args);
  SendToMainConnection(p);
}

void CHouseDesigner::Backup() { SendDesignCommand(2, {}); }
void CHouseDesigner::Restore() { SendDesignCommand(3, {}); }
void CHouseDesigner::Synch() { SendDesignCommand(14, {}); }
void CHouseDesigner::Clear() { SendDesignCommand(16, {}); }
void CHouseDesigner::Revert() { SendDesignCommand(26, {}); }

void CHouseDesigner::Commit() {
  // Without a grid the design cannot be checked, so it is not legal.
  if (!S().grid || !S().grid->CheckAll()) {
    ShowSystemMessage(946, 1, "House not legal, not committing!");
    return;
  }
  SendDesignCommand(4, {});
}

void CHouseDesigner::RequestFloor(int32_t level) {
  if (level < 1 || level > 4) return;
  const int32_t argument[1] = {level};
  SendDesignCommand(18, argument);
  // Stored view states and the pieces' draw bits are reset together; one without the other would
  // leave buttons and house disagreeing.
  ResetFloorViews();
  ResetAllDrawModes();
}

void CHouseDesigner::ResetForTests() {
  CHouseDesignGump::DiscardOpenWindow();
  DeletePreviews();
  DesignerState& s = S();
  s.grid.reset();
  s.tool = -1;
  s.selection = -1;
  s.baseZ = kUnknownZ;
  ResetFloorViews();
  s.house = 0;
  ForgetMarkers();
  s.savedHue = 81;
  s.total = s.fixtures = 0;
  s.shownTotal = s.shownFixtures = -1;
  s.roofHeight = 0;
  s.roofMode = false;
  s.boundsCached = false;
  s.bounds = {};
}

// ---- the tools in the world ------------------------------------------------------------

namespace {

void SetMarker(const CStaticObject* o, uint16_t hue) {
  DesignerState& s = S();
  // The current size is the slot a push_back will fill, so index and vector agree. If the key
  // exists already, only the hue changes.
  const auto [it, added] = s.markerIndex.try_emplace(MarkerKey(o->x, o->y, o->z, o->graphic),
                                                     s.markers.size());
  if (added) s.markers.push_back({o->graphic, hue, o->x, o->y, o->z});
  else s.markers[it->second].hue = hue;
}

// The pointer is good only until the next marker is added or dropped, since both can move the
// entries.
HouseMarker* FindMarker(const CStaticObject* o) {
  DesignerState& s = S();
  const auto it = s.markerIndex.find(MarkerKey(o->x, o->y, o->z, o->graphic));
  return it == s.markerIndex.end() ? nullptr : &s.markers[it->second];
}

bool DropMarker(const CStaticObject* o) {
  return EraseMarker(MarkerKey(o->x, o->y, o->z, o->graphic));
}

void EraseBand(int32_t* low, int32_t* high) {
  const int32_t level = CHouseDesigner::GetCurrentLevel();
  // From the ground and the first level the two bands are joined, base to base + 26, so either can
  // be erased without changing level.
  if (level <= 1) {
    *low = BaseZ();
    *high = BaseZ() + 26;
  } else {
    CHouseDesigner::GetLevelZRange(level, low, high);
  }
}

bool IsHouseComponent(const CWorldObject* object, MultiComponentNode** out) {
  CMultiComponentList* list = HouseList();
  if (!list || !object) return false;
  for (MultiComponentNode* n = list->head; n; n = n->next)
    if (n->object == object) {
      if (out) *out = n;
      return true;
    }
  return false;
}

void HighlightPreviewAt(int32_t x, int32_t y) {
  DesignerState& s = S();
  // The old highlight is undone first; otherwise savedHue would be overwritten and the first
  // placeholder would keep hue 52.
  if (CHousePreviewComponent* p = s.highlighted) {
    p->hue = p->displayHue = s.savedHue;
    InvalidateObjectRect(p);
    s.highlighted = nullptr;
  }
  int32_t low = 0, high = 0;
  CHouseDesigner::GetLevelZRange(-1, &low, &high);
  for (CHousePreviewComponent* p : s.previews)
    if (p->x == x && p->y == y && p->z == low) {
      s.savedHue = p->hue;
      p->hue = p->displayHue = 52;
      s.highlighted = p;
      InvalidateObjectRect(p);
      return;
    }
}

}  // namespace

void CHouseDesigner::PreviewPlacementAt(int32_t tx, int32_t ty, bool force) {
  DesignerState& s = S();
  // The pointer moves far more often than the tile changes; `force` is for calls after the tool or
  // the house has changed.
  if (!force && s.haveTile && s.tileX == tx && s.tileY == ty) return;
  s.haveTile = true;
  // PlacePieceAtCursor and PlaceStairsAtCursor build on this tile, so it is stored before anything
  // can return.
  s.tileX = tx;
  s.tileY = ty;
  CMultiComponentList* list = HouseList();
  if (!list) return;
  int32_t low = 0, high = 0;
  // From level 1 tool 4 still builds on the ground, so the ground band is searched and not the
  // player's.
  if (s.tool == 4 && GetCurrentLevel() == 1) {
    low = BaseZ();
    high = BaseZ() + 6;
  } else {
    GetLevelZRange(-1, &low, &high);
    if (s.tool == 3) high += 20;
  }
  int32_t sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  if (s.tool == 3) {
    std::vector<MultiDataRecord> records;
    if (ReadMultiData(s.selection, &records) && !records.empty()) {
      sx1 = sy1 = INT32_MAX;
      sx2 = sy2 = INT32_MIN;
      for (const MultiDataRecord& r : records) {
        sx1 = std::min<int32_t>(sx1, r.dx), sy1 = std::min<int32_t>(sy1, r.dy);
        sx2 = std::max<int32_t>(sx2, r.dx), sy2 = std::max<int32_t>(sy2, r.dy);
      }
    } else {
      // The smallest offset is now 1 and the largest 0, so no component can lie inside.
      sx1 = sy1 = 1;  // an empty box
    }
  }
  const bool selectionFlat = IsFlat(s.selection);
  bool marked = false;
  for (MultiComponentNode* n = list->head; n; n = n->next) {
    CStaticObject* c = n->object;
    if (!c) continue;
    bool affected = false;
    // A flat selection marks no pieces. For stairs the flat test is ignored, because the selection
    // is not a graphic.
    if (!selectionFlat || s.tool == 3) {
      if (s.tool == 3)
        affected = c->x >= tx + sx1 && c->x <= tx + sx2 && c->y >= ty + sy1 &&
                   c->y <= ty + sy2 && InBand(c->z, c->graphic, low, high);
      else
        affected = c->x == tx && c->y == ty && InBand(c->z, c->graphic, low, high) &&
                   c->graphic != s.selection;
    }
    HouseMarker* m = FindMarker(c);
    if (affected) {
      const uint16_t hue = (m && s.tool == 3 && !IsFlat(c->graphic)) ? 38 : 52;
      if (!m || m->hue != hue) {
        SetMarker(c, hue);
        InvalidateObjectRect(c);
      }
      marked = true;
    } else if (DropMarker(c)) {
      InvalidateObjectRect(c);
    }
  }
  // Either pieces are marked or a placeholder is lit, never both.
  if (marked) {
    if (CHousePreviewComponent* p = s.highlighted) {
      p->hue = p->displayHue = s.savedHue;
      InvalidateObjectRect(p);
      s.highlighted = nullptr;
    }
  } else {
    HighlightPreviewAt(tx, ty);
  }
  // Hue 38 shows that CanPlaceAt refuses the tile; 0 leaves the preview in its own colours.
  if (g_MultiPreview && g_MultiPreview->List()) g_MultiPreview->SetHue(CanPlaceAt(tx, ty) ? 0 : 38);
}

void CHouseDesigner::UpdateCursorPreview(bool force) {
  if (!HouseList()) return;
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  // Picking works in viewport coordinates, so the viewport's offset is taken off the mouse
  // position.
  px -= ViewportOffset.x;
  py -= ViewportOffset.y;
  switch (S().tool) {
    case 1:
      PreviewEraseAt(PickWorldObjectAt(px, py, true, false), force);
      break;
    case 0: case 2: case 3: case 4: {
      // The lift makes up for the player's height, so the land tile found lies under the spot the
      // pointer shows. With no land the tile becomes -1, -1.
      const CWorldObject* land = PickLandTileAt(px, py + GetViewLift());
      PreviewPlacementAt(land ? land->x : -1, land ? land->y : -1, force);
      break;
    }
    default:
      break;
  }
}

bool CHouseDesigner::PlacesOnPress() {
  const int32_t tool = S().tool;
  // Comparing the callback makes sure that the pending target is the designer's own. Erasing,
  // stairs and the eyedropper are left out.
  return S().house != 0 && (tool == 0 || tool == 2 || tool == 4) &&
         GetPendingTargetCallback() == &HouseDesignTargetCallback;
}

void CHouseDesigner::PreviewEraseAt(CWorldObject* picked, bool force) {
  DesignerState& s = S();
  if (!force && picked == s.lastPicked) return;
  s.lastPicked = picked;
  CMultiComponentList* list = HouseList();
  if (!list) return;
  int32_t low = 0, high = 0;
  EraseBand(&low, &high);
  for (MultiComponentNode* n = list->head; n; n = n->next) {
    CStaticObject* c = n->object;
    if (!c) continue;
    // At most one component can match, and the others lose their markers. A picked object outside
    // the house or the band therefore just clears the old one.
    if (c == picked && InBand(c->z, c->graphic, low, high)) {
      HouseMarker* m = FindMarker(c);
      if (!m || m->hue != 38) {
        SetMarker(c, 38);
        InvalidateObjectRect(c);
      }
    } else if (DropMarker(c)) {
      InvalidateObjectRect(c);
    }
  }
}

void CHouseDesigner::ReplaceAt(const HouseDesignComponent& at, int32_t height) {
  CItem* house = House();
  if (!house || !house->multiComponents) return;
  // Stairs reach through two levels, so they clear twice the height: 20 becomes 40.
  if (S().tool == 3) height += 20;
  const bool newRoof = IsRoofPiece(at.graphic);
  const bool newWall = (StaticTileFlags(at.graphic) & 0x10u) != 0;
  const bool newFlat = IsFlat(at.graphic);
  bool removed = true;
  // A removal destroys the node being looked at, so the search starts over until a full walk
  // removes nothing.
  while (removed) {
    removed = false;
    for (MultiComponentNode* n = house->multiComponents->head; n; n = n->next) {
      const CStaticObject* o = n->object;
      if (!o || n->dx != at.dx || n->dy != at.dy) continue;
      const bool roof = IsRoofPiece(o->graphic);
      // With dz 7 and height 20 pieces at 7..26 are replaced; roof pieces already from 4.
      const int32_t from = roof ? at.dz - 3 : at.dz;
      if (n->dz < from || n->dz > at.dz + height - 1) continue;
      const bool wall = (StaticTileFlags(o->graphic) & 0x10u) != 0;
      // Walls and roofs may share a tile, so neither replaces the other.
      if ((newRoof && wall) || (newWall && roof)) continue;
      // Flat pieces replace only flat ones and tall only tall, which keeps the floor under a new
      // wall.
      if (IsFlat(o->graphic) != newFlat) continue;
      RemoveComponent(S().house, {o->graphic, o->hue, n->dx, n->dy, n->dz});
      removed = true;
      break;
    }
  }
  AddComponent(S().house, at);
}

void CHouseDesigner::PlacePieceAtCursor() {
  DesignerState& s = S();
  // Armed again before any check, so the tool stays in hand for the next piece even when this one
  // is refused.
  BeginPlacementTarget();
  CItem* house = House();
  if (!house || !s.haveTile) return;
  const int32_t tx = s.tileX, ty = s.tileY;
  if (!CanPlaceAt(tx, ty)) {
    // Forced, because the tile is the same as before and would otherwise be skipped.
    PreviewPlacementAt(tx, ty, true);
    return;
  }
  int32_t low = 0, high = 0;
  GetLevelZRange(-1, &low, &high);
  const int32_t base = BaseZ();
  // Tool 4 pieces stand on the ground even when the player is on level 1.
  const int32_t floorZ = s.tool == 4 ? base : low;
  const int32_t dx = tx - house->x, dy = ty - house->y;
  const int32_t dz = base == kUnknownZ ? 0 : floorZ - house->z;
  if (!house->multiComponents) return;
  const uint16_t graphic = static_cast<uint16_t>(s.selection);
  // The same piece in the same place would change nothing, so no command is sent.
  if (!s.roofMode && house->multiComponents->Find(static_cast<int16_t>(dx),
                                                  static_cast<int16_t>(dy),
                                                  static_cast<int16_t>(dz), graphic))
    return;
  // Command 19 carries the roof height, command 6 none. The dz given to ReplaceAt stays unraised,
  // because AddComponent adds the same offset.
  if (s.roofMode) {
    const int32_t args[4] = {graphic, dx, dy,
                             s.roofHeight - (IsLowRoofPiece(graphic) ? 3 : 0)};
    SendDesignCommand(19, args);
  } else {
    const int32_t args[3] = {graphic, dx, dy};
    SendDesignCommand(6, args);
  }
  ReplaceAt({graphic, 0, static_cast<int16_t>(dx), static_cast<int16_t>(dy),
             static_cast<int16_t>(dz)},
            20);
  MoveHouseInPlace(house);
}

void CHouseDesigner::AddStaircase(int32_t multiId, int32_t dx, int32_t dy, int32_t dz) {
  std::vector<MultiDataRecord> records;
  if (!IsActiveForPlayer() || !ReadMultiData(multiId, &records)) return;
  // A record clears pieces of its own flatness at its height and above in its column, including
  // ones just placed. Records sharing a column must therefore come lowest first.
  for (const MultiDataRecord& r : records)
    ReplaceAt({r.graphic, 0, static_cast<int16_t>(r.dx + dx), static_cast<int16_t>(r.dy + dy),
               static_cast<int16_t>(r.dz + dz)},
              20);
}

void CHouseDesigner::RemoveComponentsAt(int32_t dx, int32_t dy, bool flatToo) {
  CItem* house = House();
  if (!house || !house->multiComponents) return;
  int32_t low = 0, high = 0;
  GetLevelZRange(-1, &low, &high);
  // Each removal changes the list: the walk starts again from its head.
  bool removed = true;
  while (removed) {
    removed = false;
    for (MultiComponentNode* n = house->multiComponents->head; n; n = n->next) {
      const CStaticObject* o = n->object;
      if (!o || n->dx != dx || n->dy != dy) continue;
      const int32_t z = house->z + n->dz;
      // Only the current level is cleared, and its floor stays unless `flatToo` is set.
      if (z < low || z > high || (IsFlat(o->graphic) && !flatToo)) continue;
      RemoveComponent(S().house, {o->graphic, o->hue, n->dx, n->dy, n->dz});
      removed = true;
      break;
    }
  }
}

void CHouseDesigner::RemoveStaircase(const HouseDesignComponent& record) {
  CItem* house = House();
  // The struck piece is already gone from the list; only its record tells where the run was.
  int32_t role = FindStairPieceRole(record.graphic);
  if (!house || !house->multiComponents || role < 0) return;
  const int32_t x = house->x + record.dx, y = house->y + record.dy;
  int32_t z = house->z + record.dz;
  int32_t floorZ = 0, top = 0;
  GetLevelZRange(-1, &floorZ, &top);
  // Each step is 5 high: a piece at 17 over a floor at 7 is 2 steps up.
  int32_t steps = (z - floorZ) / 5;
  // A block piece: climb to the step that tells the run's direction.
  while (role == 0 && steps < 3) {
    z += 5;
    ++steps;
    const CStaticObject* above = nullptr;
    for (MultiComponentNode* n = house->multiComponents->head; n && !above; n = n->next)
      if (n->object && n->object->x == x && n->object->y == y && n->object->z == z &&
          !IsFlat(n->object->graphic))
        above = n->object;
    // With no stair piece above, the direction is unknown and the rest of the run is left
    // standing.
    if (!above || !IsStairPiece(above->graphic)) return;
    role = FindStairPieceRole(above->graphic);
  }
  // Goes back from the struck piece to one end of the run. For role 1 with 2 steps and dy 4 it
  // starts at 6 and the loop clears 6, 5, 4 and 3.
  int32_t startX = record.dx, startY = record.dy, stepX = 0, stepY = 0;
  switch (role) {
    case 1: startY = record.dy + steps; stepY = -1; break;
    case 3: startY = record.dy - steps; stepY = 1; break;
    case 2: startX = record.dx - steps; stepX = 1; break;
    case 4: startX = record.dx + steps; stepX = -1; break;
    default: return;
  }
  const bool levelOne = GetCurrentLevel() == 1;
  const int32_t baseDz = floorZ - house->z;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t dx = startX + stepX * i, dy = startY + stepY * i;
    RemoveComponentsAt(dx, dy, false);
    // On level 1 the cleared tiles get graphic 12788 as floor. AddComponent ignores it where that
    // piece is already present.
    if (levelOne)
      AddComponent(S().house, {12788, 0, static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                               static_cast<int16_t>(baseDz)});
  }
}

void CHouseDesigner::PlaceStairsAtCursor() {
  DesignerState& s = S();
  BeginStairTarget();
  CItem* house = House();
  if (!house || !s.haveTile) return;
  if (!CanPlaceAt(s.tileX, s.tileY)) {
    PreviewPlacementAt(s.tileX, s.tileY, true);
    return;
  }
  int32_t low = 0, high = 0;
  GetLevelZRange(-1, &low, &high);
  const int32_t dx = s.tileX - house->x, dy = s.tileY - house->y, dz = low - house->z;
  // Only the multi id and the offsets are sent. The height is worked out here for the local pieces
  // alone.
  const int32_t args[3] = {s.selection, dx, dy};
  SendDesignCommand(13, args);
  AddStaircase(s.selection, dx, dy, dz);
}

void CHouseDesigner::EraseTarget(CWorldObject* object) {
  if (!object || !object->IsGameObject()) return;
  // Armed again before the checks, so a click on something that cannot be erased does not end the
  // tool.
  if (S().tool == 1) BeginEraseTarget();
  CItem* house = House();
  MultiComponentNode* node = nullptr;
  if (!house || !IsHouseComponent(object, &node)) return;
  const auto* o = static_cast<const CStaticObject*>(object);
  int32_t low = 0, high = 0;
  EraseBand(&low, &high);
  // Graphic 12788 is what erasing a level 1 floor leaves behind, so it cannot be erased itself.
  if (!InBand(o->z, o->graphic, low, high) || o->graphic == 12788) return;
  // Copied out now, since the removal below destroys both object and node.
  const HouseDesignComponent record{o->graphic, o->hue, node->dx, node->dy, node->dz};
  const bool roof = IsRoofPiece(o->graphic);
  const bool flat = IsFlat(o->graphic);
  const int32_t args[4] = {o->graphic, node->dx, node->dy, node->dz};
  // Roof pieces have an erase command of their own.
  SendDesignCommand(roof ? 20 : 5, args);
  const bool stair = IsStairPiece(o->graphic);
  const int32_t y = o->y;
  RemoveComponent(S().house, record);  // `o` and `node` are gone from here on
  if (stair) {
    // A step on the front row of the ground floors stands alone.
    HouseBounds b;
    const bool frontRow = GetHouseBounds(&b) && y == b.maxY;
    if (!(GetCurrentLevel() <= 1 && frontRow)) RemoveStaircase(record);
  }
  // Level 1 never keeps a hole: an erased floor is replaced by the filler piece at the same
  // offset.
  if (GetCurrentLevel() == 1 && flat && !roof)
    AddComponent(S().house, {12788, 0, record.dx, record.dy, record.dz});
}

void HouseDesignTargetCallback(CWorldObject* picked) {
  // Without a design the pick is ignored; a target may still be pending when designing has ended.
  if (CHouseDesigner::DesignedHouseSerial() == 0) return;
  if (!FindObjectBySerial(CHouseDesigner::DesignedHouseSerial())) {
    // The house is gone: the tools have nothing to work on.
    S().house = 0;
    return;
  }
  switch (CHouseDesigner::GetTool()) {
    case 1: CHouseDesigner::EraseTarget(picked); break;
    // The picked object is not used here: these tools go by the tile last previewed, so it may be
    // null.
    case 0: case 2: case 4: CHouseDesigner::PlacePieceAtCursor(); break;
    case 3: CHouseDesigner::PlaceStairsAtCursor(); break;
    case 5: {
      HousePieceLocation where;
      // A piece that is in none of the category tables has no page to show, so the eyedropper
      // ignores it.
      if (!picked || !picked->IsGameObject() ||
          !CHouseDesigner::FindPieceCategory(static_cast<const CStaticObject*>(picked)->graphic, &where))
        break;
      if (CHouseDesignGump* window = CHouseDesignGump::Open())
        window->SelectPiece(static_cast<const CStaticObject*>(picked)->graphic, where.category, where.group,
                            where.page, where.alternate);
      break;
    }
    default: break;
  }
}
