/*
 * Opens windows by gump art id and looks up container art and item areas in two constant tables. A
 * request first searches for a window that is already open, by object and then by art id, and
 * usually raises it. Otherwise it works out a position and calls the creator registered for that
 * row, then links the result under the parent. Creators must be registered before a request needs
 * them, because an empty row yields null. The creators, hooks and cascade position are state
 * shared by all calls.
 */
#include "ui/factory.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "core/window_state.h"
#include "core/options.h"
#include "platform/display.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/cursor.h"

// ---- container tables ---------------------------------------------------------------

namespace {
// Both ends belong to the range, so a single graphic is written with equal ends.
struct GraphicRange {
  int32_t first, last;
};
struct ContainerArtRow {
  int32_t art;
  std::initializer_list<GraphicRange> graphics;
};
const ContainerArtRow kContainerArts[] = {
    {60, {{2480, 2480}, {2482, 2482}, {3701, 3701}, {3705, 3705}}},
    {61, {{3702, 3702}}},
    {62,
     {{3703, 3704}, {3707, 3707}, {3711, 3711}, {3715, 3715}, {4011, 4011}, {4014, 4014},
      {4104, 4104}, {5453, 5453}, {6464, 6464}, {6870, 6871}}},
    {63, {{3706, 3706}, {9429, 9430}, {9433, 9434}}},
    {65, {{2448, 2448}, {2476, 2476}, {2481, 2481}, {9431, 9432}, {9437, 9437}}},
    {66, {{3648, 3649}}},
    {67, {{2474, 2474}, {3709, 3709}}},
    {68, {{2473, 2473}, {3644, 3647}, {3710, 3710}}},
    {71, {{11000, 11000}}},
    {72, {{2608, 2611}, {2616, 2619}}},
    {73, {{3650, 3651}}},
    {74, {{2475, 2475}, {3708, 3708}}},
    {75, {{2472, 2472}, {3712, 3712}}},
    {76, {{15973, 15973}, {16019, 16019}, {16046, 16046}, {16057, 16057}}},
    {77, {{2711, 2718}}},
    {78, {{2636, 2637}, {2640, 2641}}},
    {79, {{2638, 2639}, {2642, 2643}}},
    {81, {{2604, 2607}, {2612, 2615}, {2620, 2635}}},
    {82, {{7774, 7774}}},
    {258, {{9002, 9003}}},
    {260, {{10331, 10332}, {12511, 12514}}},
    {262, {{10329, 10330}}},
    {263, {{10327, 10328}, {12420, 12423}}},
    {264, {{9435, 9436}, {12215, 12215}}},
    {265, {{10251, 10254}}},
    {266, {{10255, 10256}}},
    {267, {{10257, 10260}}},
    {268,
     {{10261, 10264}, {11525, 11532}, {11753, 11754}, {11759, 11766}, {12440, 12443},
      {12515, 12518}}},
    {278, {{6471, 6474}}},
    {1156, {{10944, 10944}, {10947, 10947}}},
    {2330, {{4006, 4006}}},
    {2350, {{3612, 3612}, {4013, 4013}}},
    {10851, {{9755, 9755}}},
};

// The art range includes both ends; the area is left, top, right, bottom in the gump's own
// coordinates, not a width and height.
struct ItemAreaRow {
  int32_t firstArt, lastArt;
  GumpRect area;
};
const ItemAreaRow kItemAreas[] = {
    {7, 7, {30, 30, 270, 170}},       {9, 9, {20, 85, 124, 196}},
    {60, 60, {44, 65, 186, 159}},     {61, 61, {29, 34, 137, 128}},
    {62, 62, {33, 36, 142, 148}},     {63, 63, {19, 47, 182, 123}},
    {64, 64, {16, 38, 152, 125}},     {65, 65, {35, 38, 145, 116}},
    {66, 66, {18, 105, 162, 178}},    {73, 74, {18, 105, 162, 178}},
    {67, 67, {16, 51, 184, 124}},     {75, 75, {16, 51, 184, 124}},
    {68, 68, {20, 10, 170, 100}},     {71, 71, {16, 10, 148, 138}},
    {72, 72, {16, 10, 154, 94}},      {81, 81, {16, 10, 154, 94}},
    {76, 76, {46, 74, 196, 184}},     {77, 77, {76, 12, 140, 68}},
    {78, 79, {24, 96, 196, 152}},     {82, 82, {0, 0, 110, 62}},
    {258, 258, {35, 10, 190, 95}},    {260, 270, {10, 10, 160, 105}},
    {278, 278, {40, 25, 140, 110}},   {1156, 1156, {0, 45, 175, 125}},
    {2330, 2330, {0, 0, 282, 230}},   {2350, 2350, {0, 0, 282, 210}},
    {10851, 10851, {60, 33, 460, 348}},
};
}  // namespace

int32_t GetContainerGumpArt(int32_t graphic) {
  // Only the low 16 bits count, read as signed: 69238 becomes 3702 and gives art 61, while 40000
  // becomes -25536, which no range holds, and gives 9.
  const int32_t g = int16_t(uint16_t(graphic));
  for (const ContainerArtRow& row : kContainerArts)
    for (const GraphicRange& r : row.graphics)
      if (g >= r.first && g <= r.last) return row.art;
  // The fallback art has its own row in kItemAreas, so an unlisted graphic still gets a fitted
  // item area.
  return 9;
}

// The first matching row wins, and rect is written on every path. Art 269, for example, falls in
// the 260 to 270 row and gets (10, 10, 160, 105).
void GetContainerItemArea(int32_t gumpArt, GumpRect& rect) {
  for (const ItemAreaRow& row : kItemAreas) {
    if (gumpArt >= row.firstArt && gumpArt <= row.lastArt) {
      rect = row.area;
      return;
    }
  }
  rect = GumpRect{0, 0, 200, 200};
}

// ---- registrations --------------------------------------------------------------------

GumpHandle OptionsWindowGump;
GumpHandle RadarWindowGump;

namespace {
// The empty braces set every slot to null, which Create relies on to recognise a row nobody has
// registered.
std::array<GumpCreator, size_t(GumpFactoryRow::kCount)> g_Creators{};
void (*g_StatusRefresh)(CGump*) = nullptr;
// May stay null; the size then counts as 0, which selects art 5011 when a radar is replaced.
int32_t (*g_RadarSize)(const CGump*) = nullptr;
// The position last handed out. It is stepped before use, so after a reset the first cascaded
// window opens at (32, 32) if it fits there.
int32_t g_CascadeX = 16, g_CascadeY = 16;

// Null means either that the row has no creator or that the creator failed; callers treat both
// alike.
CGump* Create(GumpFactoryRow row, CWorldObject* object, int32_t artId, int32_t x, int32_t y) {
  const GumpCreator creator = g_Creators[size_t(row)];
  if (!creator) return nullptr;
  return creator(GumpCreateRequest{object, artId, x, y});
}

// The first top-level gump that answers the kind query.
template <typename Pred>
CGump* FindTopLevel(Pred pred) {
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    // An invalid entry ends the search before its kind or its next pointer is read.
    if (!IsValidObject(g)) return nullptr;
    if (pred(g)) return g;
  }
  return nullptr;
}

CGump* Raise(CGump* g) {
  // Coming to the front can destroy the gump, so a handle is taken first and checked before g is
  // used again.
  GumpHandle handle(g);
  g->BringToFront(0);
  if (!handle.Get()) return nullptr;
  if (g->minimized) g->Restore();
  g->ClampToScreen();
  return g;
}
}  // namespace

void RegisterGumpCreator(GumpFactoryRow row, GumpCreator creator) {
  // The row indexes the array directly, so values outside the enum's rows are ignored.
  if (row >= GumpFactoryRow::kJournal && row < GumpFactoryRow::kCount)
    g_Creators[size_t(row)] = creator;
}
void RegisterStatusWindowRefresh(void (*refresh)(CGump*)) { g_StatusRefresh = refresh; }
void RegisterRadarSizeValue(int32_t (*sizeValue)(const CGump*)) { g_RadarSize = sizeValue; }
// Leaves the cascade position and the two window handles as they are.
void ClearGumpFactoryRegistrations() {
  g_Creators.fill(nullptr);
  g_StatusRefresh = nullptr;
  g_RadarSize = nullptr;
}

void ResetGumpCascade() { g_CascadeX = g_CascadeY = 16; }
void GetGumpCascade(int32_t& x, int32_t& y) {
  x = g_CascadeX;
  y = g_CascadeY;
}

// ---- the factory ------------------------------------------------------------------------

CGump* OpenGumpByArtId(CWorldObject* object, int32_t artId, CGump* parent, int32_t isContainer,
                       int32_t wantStatus) {
  // This runs before the art switch, so a shop already open for the object is raised and never
  // reaches the sweep below. A raised window keeps its place in the tree; parent is not applied to
  // it.
  if (object) {
    if (CGump* found = FindGumpForObject(object, artId == 10, artId == 48, g_TopLevelHead,
                                         wantStatus != 0))
      return Raise(found);
  }
  switch (artId) {
    case 5000:
      if (CGump* open = OptionsWindowGump.Get()) return Raise(open);
      break;
    case 5010:
    case 5011: {
      CGump* radar = RadarWindowGump.Get();
      if (!radar) radar = FindTopLevel([](CGump* g) { return g->IsRadarGump(); });
      if (radar) {
        // Position and size must be read before the delete. While a radar is open the requested id
        // is not used: a size above 100 reopens as 5010, anything else as 5011.
        const int32_t oldX = radar->x, oldY = radar->y;
        const int32_t size = g_RadarSize ? g_RadarSize(radar) : 0;
        delete radar;
        // Each level deletes one radar before calling again, so the recursion ends once none is
        // found and a new one is created.
        CGump* made = OpenGumpByArtId(object, size > 100 ? 5010 : 5011, parent, isContainer,
                                      wantStatus);
        if (!made) return nullptr;
        made->MoveTo(oldX, oldY, 1, nullptr, 0);
        made->ClampToScreen();
        return made;
      }
      break;
    }
    case 7:
      if (CGump* open = FindTopLevel([](CGump* g) { return g->IsJournalGump(); }))
        return Raise(open);
      break;
    case 48: {
      // Every open shop goes first; the sweep cursor survives destructors
      // that take other windows with them.
      CGump* const saved = g_SweepCursor;
      g_SweepCursor = g_TopLevelHead;
      while (CGump* g = g_SweepCursor) {
        if (!IsValidObject(g)) break;
        // The cursor moves on before the delete, since g's next pointer cannot be read afterwards.
        g_SweepCursor = g->next;
        if (g->IsShopGump()) delete g;
      }
      g_SweepCursor = saved;
      break;
    }
    case 11010:
      if (CGump* open = FindTopLevel([](CGump* g) { return g->IsCombatAbilityBookGump(); }))
        return Raise(open);
      break;
    default:
      break;
  }

  int32_t w = 0, h = 0;
  GetGumpSizeCapped(artId, w, h);
  const int32_t screenW = GetScreenWidth(), screenH = GetScreenHeight();
  CGump* made = nullptr;
  switch (artId) {
    case 7:
      made = Create(GumpFactoryRow::kJournal, object, artId, 0, 0);
      break;
    case 8:
      // Searches for a status window whatever wantStatus says, so one that the first lookup was
      // not asked for is still reused.
      if (CGump* status = FindGumpForObject(object, false, false, g_TopLevelHead, true)) {
        // The refresh hook may destroy the window, hence the handle check before it is touched
        // again.
        GumpHandle handle(status);
        if (g_StatusRefresh) g_StatusRefresh(status);
        if (!handle.Get()) return nullptr;
        status->visible = 1;
        status->ClampToScreen();
        return status;
      }
      made = Create(GumpFactoryRow::kStatus, object, artId, 0, 0);
      break;
    case 10:
      // Flush with the right edge: a 262 wide gump on an 800 wide screen opens at x 538.
      made = Create(GumpFactoryRow::kPaperdoll, object, artId, screenW - w, 0);
      break;
    case 48:
      // The sweep has already run, so a request without an object still closes the open shops.
      if (!object) return nullptr;
      made = Create(GumpFactoryRow::kShop, object, artId, 150, 5);
      break;
    case 49: {
      int32_t px = 0, py = 0;
      GetMousePosition(px, py);
      made = Create(GumpFactoryRow::kStack, object, artId, px - 50, py - 37);
      break;
    }
    case 5000: {
      int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
      GetGumpSize(5000, w0, h0);
      GetGumpSize(5001, w1, h1);
      if (w0 <= 0 || h0 <= 0 || w1 <= 0 || h1 <= 0) {
        platform::ShowMessageBox("Error", "Missing ClientCfg GUMP art!",
                                 platform::MessageBoxIcon::Error);
        return nullptr;
      }
      // Catches an options window that OptionsWindowGump does not point to: it is brought back on
      // screen, no second one is made, and the caller gets null.
      if (CGump* stray = FindTopLevel([](CGump* g) { return g->IsOptionsGump(); })) {
        stray->ClampToScreen();
        return nullptr;
      }
      made = Create(GumpFactoryRow::kOptions, object, artId, 0, 0);
      break;
    }
    case 5010:
    case 5011:
      made = Create(GumpFactoryRow::kRadar, object, artId, 0, 0);
      break;
    case 11010:
      // The book links itself.
      return Create(GumpFactoryRow::kCombatAbilityBook, object, artId, -1, -1);
    default:
      if (isContainer) {
        // Checked before the cascade is stepped, so a failed request uses up no position.
        if (!g_Creators[size_t(GumpFactoryRow::kContainer)]) return nullptr;
        int32_t cx = screenW - w - 10, cy = 10;
        if (GetBoolOption(u"OffsetGumps")) {
          g_CascadeX += 16;
          g_CascadeY += 16;
          // Each axis wraps on its own. For a 200 by 200 gump on a 640 by 480 screen, the step
          // after (256, 256) is (272, 16), because 272 + 200 reaches 464 vertically but stays
          // below 624 across.
          if (g_CascadeX + w >= screenW - 16) g_CascadeX = 16;
          if (g_CascadeY + h >= screenH - 16) g_CascadeY = 16;
          cx = g_CascadeX;
          cy = g_CascadeY;
        }
        made = Create(GumpFactoryRow::kContainer, object, artId, cx, cy);
      } else {
        // A window for an art no row names: its size and one empty frame,
        // so it draws nothing and takes no clicks.
        made = new CGump(screenW - w, 0, 0, object, 1, w, h);
      }
      break;
  }
  if (!made) return nullptr;
  // Windows from the creators arrive here unlinked; this is the one place that links them.
  made->Link(parent);
  return made;
}
