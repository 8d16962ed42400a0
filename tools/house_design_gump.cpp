/*
 * Runs the house designer's tool window: a panel of building pieces with page, floor, view and
 * command buttons around it. The window keeps the kind of page, the chosen group and one page
 * number per category, while the design itself, the active tool and the counters belong to
 * CHouseDesigner. A change of page goes through ChangeKind or MovePage to Refresh, which fills the
 * page from the catalogues, updates the buttons and paints the frame image. A press on an icon
 * either opens a group or hands the piece to CHouseDesigner with a tool mode and starts a target.
 * At most one window is registered as open, and closing it normally ends the design.
 */
#include "tools/house_design_gump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/features.h"
#include "core/remap.h"
#include "core/wide_string.h"
#include "services/help.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "world/multi.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 172;
// The icon area with both ends included: eight columns of 47 pixels from 132 end at 507, and 120
// rows from 36 end at 155. IconSlotAt and Paint both rely on this grid.
constexpr int32_t kIconLeft = 132, kIconRight = 507, kIconTop = 36, kIconBottom = 155;
constexpr int32_t kIconColumn = 47;
constexpr int32_t kUnavailableHue = 995;
constexpr int32_t kCounterHue = 1153, kFullHue = 38;

// The window now open, or null. The constructor sets it and the destructor clears it;
// DiscardOpenWindow deletes whatever it points to.
CHouseDesignGump* g_Open = nullptr;

// Checks the kind before the cast, so a callback whose owner is null or another sort of window
// does nothing.
CHouseDesignGump* Window(CGump* owner) {
  return owner && owner->IsHouseDesignGump() ? static_cast<CHouseDesignGump*>(owner) : nullptr;
}

// One button callback per design command: each calls the window's command.
#define VL_HOUSE_DESIGN_CALLBACK(name) \
  void name##Pressed(CGump* owner) {   \
    if (CHouseDesignGump* w = Window(owner)) w->name(); \
  }
// Defines functions such as HandleDesignWallsPressed, which the constructor gives to its buttons.
// A command added to the list needs a method of the same name in CHouseDesignGump, or this does
// not compile.
VL_GUMP_DESIGN_COMMANDS(VL_HOUSE_DESIGN_CALLBACK)
#undef VL_HOUSE_DESIGN_CALLBACK
// Teleporters have no button of their own: the eyedropper reaches them.
[[maybe_unused]] constexpr ButtonCallback kTeleportersCallback = &HandleDesignTeleportersPressed;

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->toolTipNumber = tooltip;
  b->Link(parent, false);
  return b;
}

// Swaps both pictures of a button and fits its size to the normal one, or to the pressed one when
// the normal art has no size. The row stride has to follow the width, as the two describe the same
// image.
void SetButtonArt(CButtonGump* b, int32_t normal, int32_t pressed) {
  if (!b) return;
  b->artId = normal;
  b->pressedArt = pressed;
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(normal, w, h);
  if (w <= 0 || h <= 0) GetGumpSizeCapped(pressed, w, h);
  b->width = std::max(w, 0);
  b->height = std::max(h, 0);
  b->rowStride = b->width;
}

void Show(CGump* g, bool on) {
  if (g) g->visible = on ? 1 : 0;
}

GumpRect Whole() { return GumpRect{0, 0, kWidth, kHeight}; }

// Gump art tiled over a rectangle of the image.
void TileArt(GumpImage& image, int32_t art, const GumpRect& area) {
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  // Art without a size would leave tx and ty standing still and the loops below would not end.
  if (w <= 0 || h <= 0) return;
  for (int32_t ty = area.top; ty < area.bottom; ty += h)
    for (int32_t tx = area.left; tx < area.right; tx += w)
      DrawGumpClipped(SpanCopyTransparent, art, area, tx, ty, image.pixels.data(), image.width,
                      image.height);
}

void PutArt(GumpImage& image, int32_t art, int32_t x, int32_t y) {
  DrawGumpClipped(SpanCopyTransparent, art, Whole(), x, y, image.pixels.data(), image.width,
                  image.height);
}

// A decimal number in ASCII font 9, the top of the text at `top`.
void DrawNumber(GumpImage& image, int32_t font, int32_t x, int32_t top, int32_t hue,
                const std::string& text, bool rightAligned) {
  // With rightAligned, x is the edge where the text ends, otherwise where it starts. The ascent is
  // added because DrawAsciiText is given the baseline and the callers give the top.
  int32_t w = 0, h = 0, ascent = 0;
  if (!MeasureAsciiText(font, text, w, h, ascent)) return;
  const int32_t left = rightAligned ? x - w : x;
  DrawAsciiText(left, top + ascent, font, hue, text, image.pixels.data(), image.width, Whole());
}

// The static art of a piece as 16-bit pixels (w x h), through the art remap
// table; `hue` takes the remap entry's hue when it substitutes.
bool DecodePieceArt(int32_t id, std::vector<uint16_t>& pixels, int32_t& w, int32_t& h,
                    int32_t& hue) {
  // Static art is numbered from 0x4000, so piece 429 asks for art 16813.
  int32_t art = id + 0x4000;
  hue = 0;
  if (g_ArtDefRemap) {
    if (const DefRemapEntry* r = g_ArtDefRemap->FindEntry(art)) {
      art = g_ArtDefRemap->Lookup(art, 0);
      hue = static_cast<int32_t>(r->trailing);
    }
  }
  const auto* image = static_cast<const ArtRleImage*>(GetArtImage(art));
  if (!image || image->width <= 0 || image->height <= 0) return false;
  w = image->width;
  h = image->height;
  // Starts from zeros because the runs cover just the drawn parts of a row; what they leave out
  // stays 0, which FindOpaqueBounds and Paint treat as transparent.
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int32_t row = 0; row < h; ++row) {
    RleRowReader reader(*image, row);
    RleRun run;
    while (reader.Next(run)) {
      for (int32_t i = 0; i < run.length; ++i) {
        const int32_t column = run.start + i;
        // A run that reaches past the image's width would otherwise write into the neighbouring
        // row or outside the buffer.
        if (column < 0 || column >= w) continue;
        pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(column)] =
            RleRowReader::ReadU16(run.pixels + static_cast<size_t>(i) * 2);
      }
    }
  }
  return true;
}

}  // namespace

// Finds the smallest rectangle around the non-zero pixels, in the order top, bottom, left, right
// and with both ends included. Pixels in rows 5 to 9 and columns 10 to 20 give {5, 9, 10, 20}, so
// a width is right - left + 1, here 11.
OpaqueBounds FindOpaqueBounds(const uint16_t* pixels, int32_t width, int32_t height) {
  OpaqueBounds b{0, std::max(height - 1, 0), 0, std::max(width - 1, 0)};
  if (!pixels || width <= 0 || height <= 0) return b;
  int32_t top = height, bottom = -1, left = width, right = -1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // No opaque pixel was met, so the bounds of the whole image are returned and the caller's width
  // and height stay positive.
  if (bottom < 0) return b;
  return OpaqueBounds{top, bottom, left, right};
}

// ---- life --------------------------------------------------------------------------------

CHouseDesignGump* CHouseDesignGump::Open() { return g_Open; }

// Deletes the open window without ending the design: quiet_ makes the destructor skip that part.
// The constructor uses this when a new window takes over from an old one.
void CHouseDesignGump::DiscardOpenWindow() {
  if (CHouseDesignGump* w = g_Open) {
    w->quiet_ = true;
    delete w;
  }
}

// Resets the designer's tool state, replaces a window that is already open, then builds the
// children. They must exist before the closing ChangeKind, since its Refresh shows, hides and
// redraws them.
CHouseDesignGump::CHouseDesignGump(int32_t x_, int32_t y_)
    : CGump(x_, y_, 0, nullptr, 1, kWidth, kHeight) {
  debugName = "house design gump";
  // Mode 6 is set here whenever no tool is active. The other modes this window sets are 0 for
  // placing a piece, 1 for erasing, 2 for walls, 3 for a whole stair, 4 for a single stair piece,
  // 5 for the eyedropper and -1 on closing.
  CHouseDesigner::SetMode(6);
  CHouseDesigner::SetSelection(-1);
  CHouseDesigner::ResetFloorViews();
  CloseObjectGumps();
  // Must come before g_Open is set to this window; afterwards it would delete the very object
  // being built.
  DiscardOpenWindow();
  g_Open = this;
  if (const CPlayerMobile* player = g_PlayerObject) {
    // The design belongs to the house at the player's position. When none is found there, or it is
    // not dynamic, the designer's house is left as it was.
    CItem* house = FindHouseAt(player->x, player->y);
    if (house && house->IsDynamic()) CHouseDesigner::SetDesignedHouse(house->serial);
  }
  SetFrameImage(0, kWidth, kHeight);
  rowStride = kWidth;

  eraseSwitch = new CToggleControlGump(9, 100, 0, 22118, 22120, 0, 0, "", 0, 0, 0);
  eraseSwitch->toolTipNumber = 1061022;
  eraseSwitch->Link(this, false);
  alternatesSwitch = new CToggleControlGump(229, 9, 0, 22059, 22062, 0, 0, "", 0, 0, 0);
  alternatesSwitch->toolTipNumber = 1061026;
  alternatesSwitch->Link(this, false);

  nextButton = AddButton(this, 510, 63, 22056, 22058, 1061027, &HandleDesignNextPagePressed);
  previousButton = AddButton(this, 110, 63, 22053, 22055, 1061028, &HandleDesignPreviousPagePressed);
  AddButton(this, 9, 41, 22100, 22102, 1061016, &HandleDesignWallsPressed);
  AddButton(this, 70, 40, 22106, 22108, 1061018, &HandleDesignFloorsPressed);
  AddButton(this, 39, 40, 22103, 22105, 1061017, &HandleDesignDoorsPressed);
  AddButton(this, 9, 72, 22109, 22111, 1061019, &HandleDesignStairsPressed);
  AddButton(this, 69, 72, 22115, 22117, 1061021, &HandleDesignMiscPressed);
  AddButton(this, 39, 72, 22408, 22410, 1063364, &HandleDesignRoofPressed);
  AddButton(this, 39, 100, 22121, 22123, 1061023, &HandleDesignEyedropperPressed);
  AddButton(this, 69, 100, 22124, 22126, 1061024, &HandleDesignMenuPressed);
  backButton = AddButton(this, 175 - GumpArtWidth(5538) / 2, 5, 22050, 22052, 1061025,
                         &HandleDesignBackPressed);
  static constexpr ButtonCallback kViews[4] = {
      &HandleDesignFloorView1Pressed, &HandleDesignFloorView2Pressed,
      &HandleDesignFloorView3Pressed, &HandleDesignFloorView4Pressed};
  // Counted from level 1 at the bottom, so the y values fall as the level rises. The buttons start
  // with art 0 and get their pictures from UpdateViewButtons.
  static constexpr int32_t kViewY[4] = {108, 86, 64, 42};
  static constexpr int32_t kViewTips[4] = {1061029, 1061030, 1061031, 1061032};
  for (int32_t i = 0; i < 4; ++i)
    viewButtons[i] = AddButton(this, 533, kViewY[i], 0, 0, kViewTips[i], kViews[i]);
  AddButton(this, 460, 18, 22153, 22155, 1061037, &HandleDesignHelpPressed);
  static constexpr ButtonCallback kFloors[4] = {
      &HandleDesignFloor1Pressed, &HandleDesignFloor2Pressed, &HandleDesignFloor3Pressed,
      &HandleDesignFloor4Pressed};
  static constexpr int32_t kFloorTips[4] = {1061033, 1061034, 1061035, 1061036};
  for (int32_t i = 0; i < 4; ++i) {
    // Two buttons per floor share one callback and tooltip. Place, art and visibility come from
    // UpdateFloorButtons, because they depend on the number of floors and the current one.
    floorButtonsA[i] = AddButton(this, 0, 0, 0, 0, kFloorTips[i], kFloors[i]);
    floorButtonsB[i] = AddButton(this, 0, 0, 0, 0, kFloorTips[i], kFloors[i]);
  }
  struct Command {
    const char16_t* caption;
    int32_t x, y, tooltip;
    ButtonCallback callback;
  };
  static constexpr Command kCommands[6] = {
      {u"Backup", 150, 50, 1061041, &HandleDesignBackupPressed},
      {u"Restore", 150, 90, 1061043, &HandleDesignRestorePressed},
      {u"Synch", 270, 50, 1061044, &HandleDesignSynchPressed},
      {u"Clear", 270, 90, 1061045, &HandleDesignClearPressed},
      {u"Commit", 390, 50, 1061042, &HandleDesignCommitPressed},
      {u"Revert", 390, 90, 1061047, &HandleDesignRevertPressed}};
  for (int32_t i = 0; i < 6; ++i) {
    const Command& c = kCommands[i];
    auto* b = new CCaptionButtonGump(c.x, c.y, 0, CButtonGump::kPush, 0, c.callback, 2445, 2445, 0);
    b->SetCaption(c.caption);
    b->toolTipNumber = c.tooltip;
    b->Link(this, false);
    commandButtons[i] = b;
  }
  raiseButton = AddButton(this, 349, 0, 22414, 22416, 1063392, &HandleDesignRaisePressed);
  lowerButton = AddButton(this, 305, 0, 22411, 22413, 1063393, &HandleDesignLowerPressed);
  static constexpr int32_t kTexts[2] = {1062113, 1062114};
  // One text beside the upper row of the stairs page and one beside the lower; Refresh shows them
  // on that page alone.
  static constexpr int32_t kTextY[2] = {51, 111};
  for (int32_t i = 0; i < 2; ++i) {
    auto* t = new CHtmlGump(this, 0, 0x86, 0, true);
    t->x = 137;
    t->y = kTextY[i];
    t->width = 90;
    t->height = 50;
    CWideString text;
    GetClilocString(text, kTexts[i], 0, 1);
    // A message without text gives a null pointer, which must not reach the view's constructor; an
    // empty view is passed instead.
    t->SetText(text.CStr() ? std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()))
                           : std::u16string_view(),
               0x7FFF);
    t->visible = 0;
    stairTexts[i] = t;
  }
  // The first page: the walls overview.
  ChangeKind(kWallsOverview);
}

// A normal close tells the designer that the design is over. A window thrown away by
// DiscardOpenWindow skips this, so its successor carries on with the same design.
CHouseDesignGump::~CHouseDesignGump() {
  if (g_Open == this) g_Open = nullptr;
  if (!quiet_) {
    CHouseDesigner::SetMode(-1);
    CHouseDesigner::EndDesign();
  }
}

// ---- pages -------------------------------------------------------------------------------

int32_t& CHouseDesignGump::PageOf(int32_t pageKind) {
  // The overview and the group pages of walls, misc and roof share one number, which is why
  // callers reset it when they go from one to the other. The default also takes the menu kind;
  // MovePage turns that away before it asks.
  switch (pageKind) {
    case kWallsOverview: case kWalls: return pages[kWallsPage];
    case kFloors: return pages[kFloorsPage];
    case kDoors: return pages[kDoorsPage];
    case kStairs: return pages[kStairsPage];
    case kMiscOverview: case kMisc: return pages[kMiscPage];
    case kTeleporters: return pages[kTeleportersPage];
    default: return pages[kRoofPage];
  }
}

bool CHouseDesignGump::PageFeaturesAvailable() const {
  // A page that asks for no feature is always open.
  return page.features == 0 || HasClientFeature(static_cast<uint32_t>(page.features));
}

void CHouseDesignGump::SetEraseSwitch(bool on) {
  // Does nothing when the switch already stands as wanted, which spares a redraw.
  if (!eraseSwitch || (eraseSwitch->checked != 0) == on) return;
  eraseSwitch->checked = on ? 1 : 0;
  eraseSwitch->Redraw();
}

void CHouseDesignGump::ShowCommands(bool show) {
  for (CCaptionButtonGump* b : commandButtons) Show(reinterpret_cast<CGump*>(b), show);
}

// The one way to another kind of page. Callers set group and the page number first, because
// Refresh reads both. The running target and the selection are dropped, so a tool started on the
// old page does not go on working from the new one.
void CHouseDesignGump::ChangeKind(int32_t newKind) {
  kind = newKind;
  // Zero makes FillPage count the pages of the newly chosen group; the later refreshes of that
  // group reuse the count.
  pageCount = 0;
  page = HousePage{};
  CHouseDesigner::CancelTarget();
  CHouseDesigner::SetSelection(-1);
  Refresh();
  ShowCommands(kind == kMenu);
  // Roof mode holds just while a roof group is shown; the roof overview does not switch it on.
  CHouseDesigner::SetRoofMode(kind == kRoof);
  SetEraseSwitch(false);
}

// Asks the designer for the pieces, features and tooltips of the current page. In the overviews
// group is -1 and a slot stands for a whole group; in the group pages a slot is a piece of the
// chosen group.
void CHouseDesignGump::FillPage() {
  page = HousePage{};
  const bool alternates = alternatesSwitch && alternatesSwitch->checked;
  int32_t* ids = page.ids;
  int32_t* features = &page.features;
  int32_t* tips = page.tooltips;
  switch (kind) {
    case kWallsOverview:
      group = -1;
      page.slots = CHouseDesigner::GetWallPage(-1, pages[kWallsPage], alternates, ids, features, tips);
      pageCount = CHouseDesigner::CountWallPages(-1);
      break;
    case kWalls:
      page.slots = CHouseDesigner::GetWallPage(group, pages[kWallsPage], alternates, ids, features, tips);
      // The group's pages are counted once after ChangeKind and not at each refresh.
      if (pageCount == 0) pageCount = CHouseDesigner::CountWallPages(group);
      break;
    case kFloors:
    case kDoors:
    case kTeleporters: {
      const int32_t category = kind == kFloors ? kHouseFloors : kind == kDoors ? kHouseDoors
                                                                                : kHouseTeleporters;
      page.slots = CHouseDesigner::GetCategoryPage(PageOf(kind), category, ids, features);
      pageCount = CHouseDesigner::CountCategoryPages(category);
      break;
    }
    case kStairs:
      page.slots = CHouseDesigner::GetStairPage(pages[kStairsPage], ids, 0, features);
      pageCount = CHouseDesigner::CountStairPages();
      break;
    case kMiscOverview:
      group = -1;
      page.slots = CHouseDesigner::GetMiscPage(-1, pages[kMiscPage], ids, features, tips);
      pageCount = CHouseDesigner::CountMiscPages(-1);
      break;
    case kMisc:
      page.slots = CHouseDesigner::GetMiscPage(group, pages[kMiscPage], ids, features, tips);
      if (pageCount == 0) pageCount = CHouseDesigner::CountMiscPages(group);
      break;
    case kRoofOverview:
      group = -1;
      page.slots = CHouseDesigner::GetRoofPage(-1, pages[kRoofPage], ids, features, tips);
      pageCount = CHouseDesigner::CountRoofPages(-1);
      break;
    case kRoof:
      page.slots = CHouseDesigner::GetRoofPage(group, pages[kRoofPage], ids, features, tips);
      if (pageCount == 0) pageCount = CHouseDesigner::CountRoofPages(group);
      break;
    // The menu has no pieces: the page stays empty and pageCount stays 0, which hides the next and
    // previous buttons.
    default: break;
  }
  // Wall, door and misc group pages show one row of eight tall icons; the rest use two rows of
  // eight. Paint and IconSlotAt must agree on this, so both read the flag.
  sixteenIcons = !(kind == kWalls || kind == kDoors || kind == kMisc);
}

void CHouseDesignGump::UpdateFloorButtons() {
  const int32_t floors = CHouseDesigner::GetFloorCount();
  const int32_t current = CHouseDesigner::GetCurrentLevel();
  int32_t w = 0, h = 0;
  // The size of one middle button of set A serves for the whole set: the width aligns the column
  // to x 634 and the height is the step between floors.
  GetGumpSize(22256, w, h);
  // Set A, floors 1..4 from the bottom up; the top floor takes the top art.
  struct Art {
    int32_t normal, pressed, currentNormal, currentPressed;
  };
  static constexpr Art kTopA{22250, 22252, 22253, 22255}, kMiddleA{22256, 22258, 22259, 22261},
      kBottomA{22262, 22264, 22265, 22267};
  // In set B the current floor swaps the two pictures, so its button looks pressed while at rest.
  static constexpr Art kTopB{22224, 22228, 22228, 22224}, kMiddleB{22222, 22226, 22226, 22222},
      kBottomB{22221, 22225, 22225, 22221};
  static constexpr int32_t kBx[4] = {583, 583, 582, 583};
  static constexpr int32_t kBy[4] = {96, 73, 56, 42};
  for (int32_t level = 1; level <= 4; ++level) {
    const int32_t i = level - 1;
    // In a house of three floors the third is the top one and takes the top art; the fourth button
    // is then hidden below.
    const bool top = level == 4 || (level == 3 && floors == 3);
    const Art& a = level == 1 ? kBottomA : top ? kTopA : kMiddleA;
    const Art& b = level == 1 ? kBottomB : top ? kTopB : kMiddleB;
    const bool isCurrent = current == level;
    SetButtonArt(floorButtonsA[i], isCurrent ? a.currentNormal : a.normal,
                 isCurrent ? a.currentPressed : a.pressed);
    SetButtonArt(floorButtonsB[i], isCurrent ? b.currentNormal : b.normal,
                 isCurrent ? b.currentPressed : b.pressed);
    if (CButtonGump* button = floorButtonsA[i]) {
      // From the top: floor 4 at y 50, then h + 52, 2h + 52, 3h + 52.
      button->x = 634 - w;
      // With h = 20, floors 4 to 1 stand at y 50, 72, 92 and 112.
      button->y = level == 4 ? 50 : (4 - level) * h + 52;
    }
    if (CButtonGump* button = floorButtonsB[i]) {
      button->x = kBx[i];
      button->y = kBy[i];
    }
    const bool shown = !(level == 4 && floors == 3);
    Show(floorButtonsA[i], shown);
    Show(floorButtonsB[i], shown);
  }
}

void CHouseDesignGump::UpdateViewButtons() {
  const int32_t floors = CHouseDesigner::GetFloorCount();
  struct ViewArt {
    int32_t art[3][2];
  };
  static constexpr ViewArt kLevel1{{{22318, 22320}, {22324, 22326}, {22321, 22323}}};
  static constexpr ViewArt kMiddle{{{22309, 22311}, {22312, 22314}, {22315, 22317}}};
  static constexpr ViewArt kTop{{{22300, 22302}, {22303, 22305}, {22306, 22308}}};
  for (int32_t level = 1; level <= 4; ++level) {
    const ViewArt& a = level == 1 ? kLevel1
                       : level == 2 || (level == 3 && floors == 4) ? kMiddle
                                                                     : kTop;
    const int32_t state = CHouseDesigner::GetFloorViewState(level);
    // State 0 takes the first pair of pictures, odd states the second and the other even states
    // the third: state 3 gives column 1, state 4 gives column 2.
    const int32_t column = state == 0 ? 0 : (state % 2 == 1 ? 1 : 2);
    SetButtonArt(viewButtons[level - 1], a.art[column][0], a.art[column][1]);
  }
  // A house of three floors has no fourth level to look at.
  Show(viewButtons[3], floors != 3);
}

// FillPage has to run first and Paint last: the buttons depend on pageCount, and the painting on
// the ids, features and row layout that FillPage leaves behind.
void CHouseDesignGump::Refresh() {
  FillPage();
  UpdateViewButtons();
  UpdateFloorButtons();
  Show(alternatesSwitch, kind == kWalls);
  Show(backButton, kind == kWalls || kind == kMisc || kind == kRoof);
  Show(raiseButton, kind == kRoof);
  Show(lowerButton, kind == kRoof);
  Show(nextButton, pageCount > 1);
  Show(previousButton, pageCount > 1);
  for (CHtmlGump* t : stairTexts) Show(t, kind == kStairs);
  Paint();
}

// Redraws the whole frame image from the present state, back to front: panel, icons, title bar,
// decorations and headings, then the numbers. A later step covers an earlier one where they
// overlap.
void CHouseDesignGump::Paint() {
  GumpImage* image = FrameImage(0);
  if (!image) image = SetFrameImage(0, kWidth, kHeight);
  if (!image) return;
  // The image is reused between paints, so without clearing, old icons and digits would remain
  // where nothing new is drawn.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t{0});
  // 1. The icon panel.
  TileArt(*image, 3604, GumpRect{121, 36, 121 + 397, 36 + 120});
  // A thin line between the two rows, as whole stairs stand above it and single pieces below.
  if (kind == kStairs) TileArt(*image, 2604, GumpRect{121, 96, 121 + 397, 96 + 2});
  // 2. The icons.
  const bool available = PageFeaturesAvailable();
  const int32_t icons = sixteenIcons ? 16 : 8;
  std::vector<uint16_t> pixels;
  for (int32_t i = 0; i < icons; ++i) {
    const int32_t id = page.ids[i];
    int32_t w = 0, h = 0, remapHue = 0;
    if (id <= 0 || !DecodePieceArt(id, pixels, w, h, remapHue)) continue;
    const OpaqueBounds b = FindOpaqueBounds(pixels.data(), w, h);
    // The bounds include both ends, hence the + 1.
    int32_t cutW = b.right - b.left + 1, cutH = b.bottom - b.top + 1;
    int32_t left = b.left;
    // A piece wider than its column is cut, not scaled. Opaque columns 0 to 59 keep 0 to 46; for
    // art 429 on a one-row page left becomes 13, which keeps 13 to 59.
    if (cutW > kIconColumn) {
      // One art keeps its right part on a one-row page.
      if (!sixteenIcons && id == 429) left = b.right + 1 - kIconColumn;
      cutW = kIconColumn;
    }
    // Two-row pages allow 58 rows of the 60 a row has, which leaves a pixel free above and below
    // the tallest icon.
    const int32_t maxRows = sixteenIcons ? 58 : 120;
    cutH = std::min(cutH, maxRows);
    const int32_t columnX = kIconLeft + kIconColumn * (i % 8);
    const int32_t rowY = i < 8 ? 36 : 97;
    // Centres the cut piece in its cell. On a two-row page a piece of 21 by 40 in slot 0 lands at
    // x 132 + 13 = 145 and y 36 + 10 = 46.
    const int32_t px = columnX + (kIconColumn - cutW) / 2;
    const int32_t py = rowY + ((sixteenIcons ? 60 : 120) - cutH) / 2;
    // The hue for a page the client lacks features for wins over the remap's own hue. Hue 0 means
    // none, and hue numbers start at 1, hence the hue - 1 when the colours are fetched.
    const int32_t hue = !available ? kUnavailableHue : remapHue;
    const uint16_t* hueColours = hue > 0 ? HueColoursOf(hue - 1) : nullptr;
    for (int32_t row = 0; row < cutH; ++row) {
      const int32_t ty = py + row;
      if (ty < 0 || ty >= image->height) continue;
      for (int32_t col = 0; col < cutW; ++col) {
        const int32_t tx = px + col;
        if (tx < 0 || tx >= image->width) continue;
        uint16_t p = pixels[static_cast<size_t>(b.top + row) * static_cast<size_t>(w) +
                            static_cast<size_t>(left + col)];
        // Tested before the hue is applied, since the hue table would turn a transparent 0 into a
        // visible colour.
        if (p == 0) continue;
        // The top five-bit channel of the 15-bit pixel picks the colour: 0x5294 picks number 20.
        // This must come before the 565 conversion, which moves the channels.
        if (hueColours) p = hueColours[(p >> 10) & 31];
        if (IsUse565()) p = ConvertTo565(p);
        image->At(tx, ty) = p;
      }
    }
  }
  // 3. The title bar.
  const int32_t floors = CHouseDesigner::GetFloorCount();
  const int32_t rightArt = floors == 4 ? 22002 : 22009;
  const int32_t leftW = GumpArtWidth(22000);
  // Both forms of the right end are placed by the width of art 22002, so the middle strip ends at
  // the same x for three and four floors.
  const int32_t rightX = 639 - GumpArtWidth(22002);
  PutArt(*image, 22000, 0, 17);
  // The max keeps the strip from getting a right edge left of its start; it is then empty.
  TileArt(*image, 22001, GumpRect{leftW, 17, std::max(rightX, leftW), 17 + GumpArtHeight(22001)});
  PutArt(*image, rightArt, rightX, 17);
  // 4. The doors page's decorations.
  if (kind == kDoors) {
    const int32_t p = pages[kDoorsPage];
    struct Deco {
      int32_t art, x, y;
    };
    // The decorations depend on the zero-based page number: page 15 has two, pages 16 to 18 and 19
    // to 23 have four along the top, and the remaining pages have eight. Changing how doors are
    // spread over the pages means changing these ranges too.
    std::vector<Deco> decos;
    if (p >= 16 && p <= 18)
      decos = {{22405, 245, 39}, {22407, 290, 39}, {22400, 337, 39}, {22402, 380, 39}};
    else if (p == 15)
      decos = {{22402, 219, 133}, {22405, 404, 133}};
    else if (p >= 19 && p <= 23)
      decos = {{22400, 245, 39}, {22401, 290, 39}, {22406, 337, 39}, {22407, 380, 39}};
    else
      decos = {{22400, 151, 39}, {22401, 196, 39}, {22402, 219, 133}, {22403, 266, 136},
               {22405, 357, 136}, {22405, 404, 133}, {22406, 431, 39}, {22407, 474, 39}};
    for (const Deco& d : decos) PutArt(*image, d.art, d.x, d.y);
  }
  // 5. The group pages' headings.
  if (kind == kWalls || kind == kMisc || kind == kRoof) PutArt(*image, 22003, 152, 0);
  if (kind == kWalls) PutArt(*image, 22004, 218, 4);
  if (kind == kRoof) PutArt(*image, 22004, 383, 4);
  // 6. The counters and the cost.
  const int32_t total = CHouseDesigner::GetTotalComponents();
  const int32_t fixtures = CHouseDesigner::GetFixtureCount();
  // The total includes the fixtures, which have their own limit, so they are taken out before the
  // ordinary pieces are compared with theirs.
  const int32_t ordinary = total - fixtures;
  // The first number ends at x 79 and the second starts at 94, so both can grow away from the
  // colon. The hue changes as soon as a count reaches its limit, not when it passes it.
  DrawNumber(*image, 9, 79, 152, ordinary < CHouseDesigner::GetMaxComponents() ? kCounterHue : kFullHue,
             std::to_string(ordinary), true);
  DrawNumber(*image, 9, 84, 152, kCounterHue, ":", false);
  DrawNumber(*image, 9, 94, 152, fixtures < CHouseDesigner::GetMaxFixtures() ? kCounterHue : kFullHue,
             std::to_string(fixtures), false);
  DrawNumber(*image, 9, 524, 152, kCounterHue, std::to_string(CHouseDesigner::GetCost()), false);
  // 7. The roof level.
  if (kind == kRoof) {
    const int32_t level = CHouseDesigner::GetRoofLevel();
    DrawNumber(*image, 3, level == 1 ? 408 : 405, 31, 1257, std::to_string(level), false);
  }
}

// ---- drawing and the mouse ---------------------------------------------------------------

void CHouseDesignGump::Draw(const GumpRect& rect) {
  // The counters are painted into the image, so it has to be redone when the designer reports a
  // change; otherwise the finished image is simply drawn.
  if (CHouseDesigner::CountersChanged()) Refresh();
  DrawSimple(rect);
}

// Gives the icon slot under a point, or -1 outside the panel. Column 0 ends at x 178 and column 1
// starts at 179; the point 200, 100 is slot 9 on a two-row page and slot 1 on a one-row page.
int32_t CHouseDesignGump::IconSlotAt(int32_t px, int32_t py) const {
  if (px < kIconLeft || px > kIconRight || py < kIconTop || py > kIconBottom) return -1;
  int32_t column = 0;
  while (column < 8 && kIconColumn * column + 179 <= px) ++column;
  column = std::min(column, 7);
  if (sixteenIcons && py >= 96) column += 8;
  return column;
}

// Hands the piece and the tool mode to the designer before the target starts, so the target begins
// with both in place. The erase switch goes off because placing replaces erasing.
void CHouseDesignGump::SelectForPlacement(int32_t graphic, int32_t tool) {
  CHouseDesigner::SetSelection(graphic);
  CHouseDesigner::SetMode(tool);
  CHouseDesigner::BeginPlacementTarget();
  SetEraseSwitch(false);
}

// A press starts a possible drag of the window and also acts on the icon under it at once, without
// waiting for the release. Slots of 8 and above can come just from two-row pages.
void CHouseDesignGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = true;
  pressX = px;
  pressY = py;
  SetCapturedGump(this);
  const int32_t slot = IconSlotAt(px, py);
  if (slot < 0 || kind == kMenu) return;
  const int32_t id = page.ids[slot];
  if (id == 0) return;
  switch (kind) {
    case kWallsOverview:
    case kMiscOverview:
    case kRoofOverview: {
      // An overview page holds 16 groups, so slot 3 on page 1 is group 19. The page number is
      // needed here, before it is reset for the group below.
      const int32_t chosen = slot + 16 * PageOf(kind);
      const int32_t count = kind == kWallsOverview ? CHouseDesigner::CountWallPages(chosen)
                            : kind == kMiscOverview ? CHouseDesigner::CountMiscPages(chosen)
                                                    : CHouseDesigner::CountRoofPages(chosen);
      // A group without pages is not opened; the overview stays as it is.
      if (count <= 0) return;
      const int32_t groupKind = kind == kWallsOverview ? kWalls : kind == kMiscOverview ? kMisc : kRoof;
      // This is the same number the overview used, so the group would otherwise open at the
      // overview's page.
      PageOf(groupKind) = 0;
      group = chosen;
      ChangeKind(groupKind);
      return;
    }
    case kStairs:
      // The lower row holds single stair pieces, placed like other pieces but with mode 4. The
      // upper row stands for whole stairs: there the multi is looked up by slot and page, and the
      // stair target is used.
      if (slot >= 8) {
        SelectForPlacement(id, 4);
      } else {
        CHouseDesigner::SetSelection(CHouseDesigner::GetStairMulti(slot, pages[kStairsPage]));
        CHouseDesigner::SetMode(3);
        CHouseDesigner::BeginStairTarget();
        SetEraseSwitch(false);
      }
      return;
    default:
      // The icons of an unavailable page are drawn in the grey-out hue's place and cannot be
      // picked.
      if (!PageFeaturesAvailable()) return;
      SelectForPlacement(id, kind == kWalls ? 2 : 0);
      return;
  }
}

// The offset is taken from the point of the press, which stays unchanged during the drag.
void CHouseDesignGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!dragging) return;
  MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CHouseDesignGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = false;
  // Gives up the mouse capture if this window still has it; a capture taken by another window is
  // left alone.
  if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
}

// A right click closes the window. The capture must be released while the object still exists, and
// nothing may use the window after the delete, whose destructor ends the design.
void CHouseDesignGump::HandleRightButtonUp(int32_t, int32_t) {
  if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
  delete this;
}

// Reacts to the two switches. Erasing on starts mode 1 with its own target, and erasing off
// returns to no tool. The alternates switch needs just a refresh, since FillPage reads its state.
void CHouseDesignGump::HandleChildChanged(CGump* child) {
  if (child == eraseSwitch) {
    if (eraseSwitch->checked) {
      CHouseDesigner::SetMode(1);
      CHouseDesigner::BeginEraseTarget();
    } else {
      CHouseDesigner::SetMode(6);
      CHouseDesigner::CancelTarget();
    }
    Refresh();
  } else if (child == alternatesSwitch) {
    Refresh();
  }
}

// The fixed areas are tried first, then the icons. On an unavailable page the message about it
// replaces the icons' own tooltips, for empty slots too; -1 leaves the answer to the base class.
int32_t CHouseDesignGump::TooltipMessageAt(int32_t px, int32_t py) const {
  if (px >= 38 && px <= 122 && py >= 115 && py <= 152) return 1061039;
  if (px >= 522 && px <= 606 && py >= 115 && py <= 152) return 1061038;
  if (px >= 400 && px <= 424 && py >= 12 && py <= 36) return 1070759;
  const int32_t slot = IconSlotAt(px, py);
  if (slot >= 0 && kind != kMenu) {
    if (!PageFeaturesAvailable()) return 1062930;
    if (page.tooltips[slot] > 0) return page.tooltips[slot];
  }
  return -1;
}

CWideString& CHouseDesignGump::GetToolTipString(CWideString& result, int32_t px, int32_t py) {
  const int32_t number = TooltipMessageAt(px, py);
  if (number < 0) return CGump::GetToolTipString(result, px, py);
  result = CWideString();
  GetClilocString(result, number, 0, 1);
  if (number == 1061039) {
    // The budget's two limits fill the message's two arguments.
    const std::string args = std::to_string(CHouseDesigner::GetMaxComponents()) + "\t" +
                             std::to_string(CHouseDesigner::GetMaxFixtures());
    // Copying byte by byte is enough to widen the text, as it holds nothing but ASCII digits and a
    // tab.
    const std::u16string wide(args.begin(), args.end());
    FormatClilocWithArgString(result, wide.c_str(), number);
  }
  return result;
}

// ---- commands ----------------------------------------------------------------------------

void CHouseDesignGump::MovePage(int32_t delta) {
  // Without pages, the backward wrap would store -1 as the page number.
  if (kind == kMenu || pageCount <= 0) return;
  // A reference into pages, so the step is remembered for that category and Refresh picks it up.
  int32_t& p = PageOf(kind);
  p += delta;
  if (p >= pageCount) p = 0;
  if (p < 0) p = pageCount - 1;
  Refresh();
}

void CHouseDesignGump::HandleDesignNextPage() { MovePage(1); }
void CHouseDesignGump::HandleDesignPreviousPage() { MovePage(-1); }
void CHouseDesignGump::HandleDesignFloor1() { CHouseDesigner::RequestFloor(1); }
void CHouseDesignGump::HandleDesignFloor2() { CHouseDesigner::RequestFloor(2); }
void CHouseDesignGump::HandleDesignFloor3() { CHouseDesigner::RequestFloor(3); }
void CHouseDesignGump::HandleDesignFloor4() { CHouseDesigner::RequestFloor(4); }
// Walls, misc and roof start again at the first overview page, because their number may be left
// over from a group page. Floors, doors, stairs and teleporters keep the page last shown.
void CHouseDesignGump::HandleDesignWalls() {
  pages[kWallsPage] = 0;
  ChangeKind(kWallsOverview);
}
void CHouseDesignGump::HandleDesignFloors() { ChangeKind(kFloors); }
void CHouseDesignGump::HandleDesignDoors() { ChangeKind(kDoors); }
void CHouseDesignGump::HandleDesignStairs() { ChangeKind(kStairs); }
void CHouseDesignGump::HandleDesignMisc() {
  pages[kMiscPage] = 0;
  ChangeKind(kMiscOverview);
}
void CHouseDesignGump::HandleDesignTeleporters() { ChangeKind(kTeleporters); }
void CHouseDesignGump::HandleDesignRoof() {
  pages[kRoofPage] = 0;
  ChangeKind(kRoofOverview);
}
void CHouseDesignGump::HandleDesignEyedropper() {
  SetEraseSwitch(false);
  CHouseDesigner::SetMode(5);
  CHouseDesigner::BeginEyedropperTarget();
}
void CHouseDesignGump::HandleDesignMenu() { ChangeKind(kMenu); }
// Returns from a group to the first page of its overview. The last branch is the roof's, as
// Refresh shows the button on wall, misc and roof group pages alone.
void CHouseDesignGump::HandleDesignBack() {
  if (kind == kWalls) {
    pages[kWallsPage] = 0;
    ChangeKind(kWallsOverview);
  } else if (kind == kMisc) {
    pages[kMiscPage] = 0;
    ChangeKind(kMiscOverview);
  } else {
    pages[kRoofPage] = 0;
    ChangeKind(kRoofOverview);
  }
}
// Updating the view buttons is enough here, since neither the page nor the painted image depends
// on a view state.
void CHouseDesignGump::HandleDesignFloorView1() {
  CHouseDesigner::CycleFloorView(1);
  UpdateViewButtons();
}
void CHouseDesignGump::HandleDesignFloorView2() {
  CHouseDesigner::CycleFloorView(2);
  UpdateViewButtons();
}
void CHouseDesignGump::HandleDesignFloorView3() {
  CHouseDesigner::CycleFloorView(3);
  UpdateViewButtons();
}
void CHouseDesignGump::HandleDesignFloorView4() {
  CHouseDesigner::CycleFloorView(4);
  UpdateViewButtons();
}
void CHouseDesignGump::HandleDesignHelp() { ShowHelpTopic(143, true); }
void CHouseDesignGump::HandleDesignBackup() { CHouseDesigner::Backup(); }
void CHouseDesignGump::HandleDesignCommit() { CHouseDesigner::Commit(); }
void CHouseDesignGump::HandleDesignRestore() { CHouseDesigner::Restore(); }
void CHouseDesignGump::HandleDesignSynch() { CHouseDesigner::Synch(); }
void CHouseDesignGump::HandleDesignClear() { CHouseDesigner::Clear(); }
void CHouseDesignGump::HandleDesignRevert() { CHouseDesigner::Revert(); }
// Raise and Lower move the roof height by the same step of 3 in opposite directions.
void CHouseDesignGump::HandleDesignRaise() { CHouseDesigner::AdjustRoofHeight(3); }
void CHouseDesignGump::HandleDesignLower() { CHouseDesigner::AdjustRoofHeight(-3); }

// Puts the tool state back to none but keeps the page, so the player can go on choosing from it.
void CHouseDesignGump::CancelTool() {
  CHouseDesigner::SetSelection(-1);
  CHouseDesigner::SetMode(6);
  CHouseDesigner::CancelTarget();
  SetEraseSwitch(false);
}

// Turns to the page that holds a given piece and takes the piece up for placing. The page number,
// the group and the alternates switch are set before ChangeKind, because its refresh fills the
// page from them.
void CHouseDesignGump::SelectPiece(int32_t graphic, int32_t category, int32_t pieceGroup,
                                   int32_t piecePage, bool alternate) {
  int32_t newKind = kind;
  switch (category) {
    case kHouseWalls:
      pages[kWallsPage] = piecePage;
      group = pieceGroup;
      if (alternatesSwitch) {
        alternatesSwitch->checked = alternate ? 1 : 0;
        alternatesSwitch->Redraw();
      }
      newKind = kWalls;
      break;
    case kHouseFloors: pages[kFloorsPage] = piecePage; newKind = kFloors; break;
    case kHouseDoors: pages[kDoorsPage] = piecePage; newKind = kDoors; break;
    case kHouseStairs: pages[kStairsPage] = piecePage; newKind = kStairs; break;
    case kHouseMisc:
      pages[kMiscPage] = piecePage;
      group = pieceGroup;
      newKind = kMisc;
      break;
    case kHouseTeleporters: pages[kTeleportersPage] = piecePage; newKind = kTeleporters; break;
    case kHouseRoof:
      pages[kRoofPage] = piecePage;
      group = pieceGroup;
      newKind = kRoof;
      break;
    // An unknown category leaves the window as it was.
    default: return;
  }
  // Clears the selection and the target, so the piece has to be selected after this call. It runs
  // even when the kind stays the same, as the group or page may differ.
  ChangeKind(newKind);
  // For stairs the page is shown, but no piece is selected; the player picks from it.
  if (newKind == kStairs) {
    CHouseDesigner::CancelTarget();
    return;
  }
  if (!PageFeaturesAvailable()) return;
  SelectForPlacement(graphic, newKind == kWalls ? 2 : 0);
}
