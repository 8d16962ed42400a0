// The cursor: images and hot spots from cursor art, the shape chosen by
// state and pointer, the direction and the walk ellipse, and the cursor
// drawn into the presented frame and onto the kept frame.
#include "view/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

constexpr uint16_t kRed = 0x4000;    // red channel 16
constexpr uint16_t kGreen = 0x03E0;  // the hot-spot marker

// Cursor art w x h of red with the hot-spot markers at (hx, 0) and (0, hy).
void CursorArt(int32_t artId, int32_t w, int32_t h, int32_t hx, int32_t hy, bool marked = true) {
  std::vector<uint16_t> pixels(size_t(w) * h, kRed);
  if (marked) {
    pixels[size_t(hx)] = kGreen;
    if (hy > 0) pixels[size_t(hy) * w] = kGreen;
  }
  testdata::RegisterStaticArt(artId, w, h, pixels);
}

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewRingOffset = 0;
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
    for (int32_t id = 24659; id <= 24697; ++id) CursorArt(id, 8, 8, 0, 0);
    InitCursors();
    InWorldFlag = true;
  }
  void TearDown() override {
    InWorldFlag = false;
    SetSoftwareCursorEnabled(0);
    FreeCursors();
    InitCursors();
    testdata::ClearRegisteredArt();
    ShutdownGumpSystem();
    DeletePlayerObject();
    g_Config.combatHueColor = 0;
    SetUse565(false);
    SetCurrentFacet(0);
    ViewRingOffset = 0;
    SetBoolOption(u"UseToolTips", true);
  }
  static void Centre(int32_t dx, int32_t dy) {
    OnMouseMove(GetScreenWidth() / 2 + dx, GetScreenHeight() / 2 + dy);
  }
  static void WarMode(bool on) {
    if (!g_PlayerObject) CreatePlayerObject();
    g_PlayerObject->warMode = on;
  }
};

TEST_F(CursorTest, HotSpotsSizesAndMissingArt) {
  CursorArt(24668, 11, 10, 3, 5);  // kind 17: the ordinary pointer
  CursorArt(24669, 15, 12, 0, 0);  // its second art only widens the size
  CursorArt(24671, 9, 9, 4, 2, false);  // kind 19 without a marker
  testdata::RegisterArt(24672 + 0x4000, {1, 2, 3});  // kind 20: broken art
  BuildCursorImages();
  const CursorKindInfo pointer = GetCursorKindInfo(17);
  EXPECT_EQ(pointer.firstArt, 24668);
  EXPECT_EQ(pointer.lastArt, 24669);
  EXPECT_EQ(pointer.hotX, 3);
  EXPECT_EQ(pointer.hotY, 5);
  EXPECT_EQ(pointer.width, 15);
  EXPECT_EQ(pointer.height, 12);
  EXPECT_TRUE(pointer.valid);
  int32_t w = 0, h = 0;
  ASSERT_NE(GetCursorImage(24668, false, w, h), nullptr);
  EXPECT_EQ(w, 10) << "the image width is even";
  EXPECT_EQ(h, 10);
  const CursorKindInfo target = GetCursorKindInfo(19);
  EXPECT_EQ(target.hotX, 0);
  EXPECT_EQ(target.hotY, 0);
  EXPECT_TRUE(target.valid);
  EXPECT_FALSE(GetCursorKindInfo(20).valid);
  // The table: peace kinds are the war kinds + 23 on the second art range.
  EXPECT_EQ(GetCursorKindInfo(0).firstArt, 24659);
  EXPECT_EQ(GetCursorKindInfo(15).firstArt, 24666);
  EXPECT_EQ(GetCursorKindInfo(22).firstArt, 24674);
  EXPECT_EQ(GetCursorKindInfo(40).firstArt, 24691);
  EXPECT_EQ(GetCursorKindInfo(40).lastArt, 24692);
  EXPECT_EQ(GetCursorKindInfo(45).firstArt, 24697);
  EXPECT_FALSE(GetCursorKindInfo(46).valid);
}

// The logical pointer is the stored position plus the shown kind's hot
// spot, and a new requested kind shows at the next shape update: when that
// update changes the kind, the pointer still names the point it was moved
// to, so a target cursor centred on its point picks what the player aimed
// at, and the next move stores as before.
TEST_F(CursorTest, AChangeOfKindKeepsThePointerWhereItWas) {
  CursorArt(24691, 14, 20, 1, 1);    // kind 40 (17 in peace): the pointer, hot spot (1, 1)
  CursorArt(24694, 25, 25, 12, 12);  // kind 42 (19 in peace): the target, hot spot in its middle
  BuildCursorImages();
  const auto pointer = [] {
    std::pair<int32_t, int32_t> at;
    GetMousePosition(at.first, at.second);
    return at;
  };
  SetCursorKind(17);
  OnMouseMove(100, 100);
  ASSERT_EQ(GetShownCursorKind(), 40);
  EXPECT_EQ(pointer(), std::pair(100, 100));
  SetTargetCursorOn();
  UpdateCursorShape();
  ASSERT_EQ(GetShownCursorKind(), 42);
  EXPECT_EQ(pointer(), std::pair(100, 100)) << "the target names the point the pointer was moved to";
  OnMouseMove(120, 130);
  EXPECT_EQ(pointer(), std::pair(120, 130));
  SetTargetCursorOff();
  UpdateCursorShape();
  ASSERT_EQ(GetShownCursorKind(), 40);
  EXPECT_EQ(pointer(), std::pair(120, 130)) << "and back to the pointer, still the same point";
}

TEST_F(CursorTest, ArtLargerThanTheScreenCountsAsMissing) {
  CursorArt(24668, ScreenBufferWidth() + 2, 4, 0, 0);
  BuildCursorImages();
  EXPECT_FALSE(GetCursorKindInfo(17).valid);
  int32_t w = 0, h = 0;
  EXPECT_EQ(GetCursorImage(24668, false, w, h), nullptr);
  // An invalid kind draws nothing; the position falls back to the stored one.
  SetCursorKind(17);
  WarMode(true);
  OnMouseMove(50, 60);
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  GetCursorImageSize(w, h);
  EXPECT_EQ(w, 0);
}

TEST_F(CursorTest, TheCombatHueTintsTheWarArrowsOnlyAnd565Converts) {
  g_Config.combatHueColor = 0x7FFF;  // R = G = B = 31
  BuildCursorImages();
  int32_t w = 0, h = 0;
  // Red 16: each channel 16 * 31 / 32 = 15.
  EXPECT_EQ(GetCursorImage(24659, false, w, h)[1], (15 << 10) | (15 << 5) | 15);
  EXPECT_EQ(GetCursorImage(24681, false, w, h)[1], (15 << 10) | (15 << 5) | 15);
  EXPECT_EQ(GetCursorImage(24682, false, w, h)[1], kRed) << "the peace set stays plain";
  EXPECT_EQ(GetCursorImage(24659, true, w, h)[1], kRed) << "the facet set stays plain";
  SetUse565(true);
  g_Config.combatHueColor = 0;
  BuildCursorImages();
  EXPECT_EQ(GetCursorImage(24659, false, w, h)[1], ConvertTo565(kRed));
  EXPECT_EQ(GetCursorImage(24659, false, w, h)[0], ConvertTo565(kGreen));
}

TEST_F(CursorTest, ShownKindByStateRequestAndPointer) {
  BuildCursorImages();
  struct Case {
    const char* name;
    bool inWorld, war;
    int32_t kind, dx, dy, shown;
  } cases[] = {
      {"outside the game every kind is the pointer", false, true, 19, 0, 0, 17},
      {"the target cursor in war", true, true, 19, 0, 0, 19},
      {"and in peace", true, false, 19, 0, 0, 42},
      {"arrow up inside the ellipse", true, true, 0, 0, -100, 8},
      {"arrow right outside the ellipse", true, true, 0, 300, 0, 2},
      {"peace arrow down-left inside", true, false, 0, -50, 40, 13 + 23},
      {"off the game area: the pointer", true, true, 0, 0, 400, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InWorldFlag = c.inWorld;
    WarMode(c.war);
    SetCursorKind(c.kind);
    Centre(c.dx, c.dy);
    EXPECT_EQ(GetShownCursorKind(), c.shown);
  }
}

TEST_F(CursorTest, TheBusyCursorWinsUntilTheNextRequestAfterIt) {
  SetCursorKind(19);
  BeginBusyCursor();
  SetCursorKind(19);
  EXPECT_EQ(GetCursorKind(), 20);
  EndBusyCursor();
  EXPECT_EQ(GetCursorKind(), 20) << "until the next request";
  SetCursorKind(19);
  EXPECT_EQ(GetCursorKind(), 19);
  // Asking for 20 starts the busy count; it never goes below 0.
  SetCursorKind(20);
  EXPECT_EQ(GetBusyCursorCount(), 1);
  EndBusyCursor();
  EndBusyCursor();
  EXPECT_EQ(GetBusyCursorCount(), 0);
  // The arrow kinds return to the arrow, anything else to the pointer.
  for (const auto& [kind, result] : {std::pair{1, 0}, std::pair{8, 0}, std::pair{31, 0},
                                     std::pair{38, 0}, std::pair{0, 17}, std::pair{9, 17},
                                     std::pair{39, 17}}) {
    SetCursorKind(19);
    ResetCursorForKind(kind);
    EXPECT_EQ(GetCursorKind(), result) << kind;
  }
}

TEST_F(CursorTest, DirectionsAtTheirBoundariesAndTheEllipse) {
  struct Case {
    int32_t dx, dy, direction;
  } cases[] = {
      {1, -3, 0}, {1, -2, 1}, {2, -2, 1}, {2, -1, 2}, {2, 0, 2},  {2, 1, 3},  {1, 2, 4},
      {0, 1, 4},  {0, 0, 0},  {0, -1, 0}, {-1, 3, 4}, {-1, 2, 5}, {-2, 1, 6}, {-1, 0, 6},
      {-1, -1, 7}, {-1, -2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DirectionFromCentreOffset(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
  Centre(100, 0);
  EXPECT_EQ(GetPointerDirection(0), 2);
  OnMouseMove(GetScreenWidth() + 5, GetScreenHeight() / 2);
  EXPECT_EQ(GetPointerDirection(0), -1);
  EXPECT_EQ(GetPointerDirection(1), 2);
  // 9 dx^2 + 16 dy^2 = 409600 exactly is inside.
  EXPECT_TRUE(IsPointInWalkEllipse(0, 160));
  EXPECT_FALSE(IsPointInWalkEllipse(0, 161));
  EXPECT_TRUE(IsPointInWalkEllipse(213, 0));
  EXPECT_FALSE(IsPointInWalkEllipse(214, 0));
  Centre(0, -160);
  EXPECT_TRUE(IsPointerInWalkEllipse());
  Centre(0, -161);
  EXPECT_FALSE(IsPointerInWalkEllipse());
}

class CursorFrameTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    CursorArt(24668, 10, 10, 3, 5);
    CursorArt(24691, 10, 10, 3, 5);
    BuildCursorImages();
    SetSoftwareCursorEnabled(1);
    SetCursorKind(17);
  }
  static void PointAt(int32_t x, int32_t y) {
    SetSystemCursorPosition(x, y);
    OnMouseMove(x, y);
  }
  static std::vector<uint16_t> FillWorld() {
    uint16_t* pixels = ScreenBufferPixels();
    const size_t n = size_t(ScreenBufferWidth()) * ScreenBufferHeight();
    for (size_t i = 0; i < n; ++i) pixels[i] = uint16_t(1 + i % 997);
    return std::vector<uint16_t>(pixels, pixels + n);
  }
  static uint16_t Presented(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * d->LastFrameWidth() + x];
  }
};

TEST_F(CursorFrameTest, TheFrameShowsTheCursorAtThePositionMinusTheHotSpot) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  for (const int32_t ring : {0, w * h - (102 * w + 104)}) {
    SCOPED_TRACE(ring);
    ViewRingOffset = ring;
    PointAt(100, 100);
    const std::vector<uint16_t> world = FillWorld();
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    // The top-left of the image is (97, 95); its (3, 0) and (0, 5) are the
    // green markers.
    EXPECT_EQ(Presented(97, 95), kRed);
    EXPECT_EQ(Presented(100, 95), kGreen);
    EXPECT_EQ(Presented(97, 100), kGreen);
    EXPECT_EQ(Presented(106, 104), kRed);
    EXPECT_EQ(Presented(107, 104), world[size_t(ScreenPixelIndex(107, 104))]);
    EXPECT_EQ(Presented(96, 95), world[size_t(ScreenPixelIndex(96, 95))]);
    EXPECT_EQ(Presented(97, 105), world[size_t(ScreenPixelIndex(97, 105))]);
    // The back buffer holds the world alone again.
    EXPECT_TRUE(std::equal(world.begin(), world.end(), ScreenBufferPixels()));
  }
}

TEST_F(CursorFrameTest, APollChangesOnlyTheOldAndTheNewRectangle) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  PointAt(100, 100);
  const std::vector<uint16_t> world = FillWorld();
  RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
  const std::vector<uint16_t> before = platform::GetHeadlessDisplay()->LastFrame();
  const uint64_t presents = platform::GetHeadlessDisplay()->PresentCount();
  PointAt(200, 150);
  DrawCursorToScreen(1);
  EXPECT_FALSE(IsCursorChanged());
  EXPECT_EQ(platform::GetHeadlessDisplay()->PresentCount(), presents + 1);
  const std::vector<uint16_t>& after = platform::GetHeadlessDisplay()->LastFrame();
  const auto inRect = [](int32_t x, int32_t y, int32_t left, int32_t top) {
    return x >= left && x < left + 10 && y >= top && y < top + 10;
  };
  int32_t changed = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      if (before[i] == after[i]) continue;
      ++changed;
      EXPECT_TRUE(inRect(x, y, 97, 95) || inRect(x, y, 197, 145)) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
  // The old place shows the world again, the new one the cursor.
  EXPECT_EQ(Presented(97, 95), world[size_t(ScreenPixelIndex(97, 95))]);
  EXPECT_EQ(Presented(197, 145), kRed);
  // The back buffer was never touched.
  EXPECT_TRUE(std::equal(world.begin(), world.end(), ScreenBufferPixels()));
}

TEST_F(CursorFrameTest, TheFacetSetIsRecolouredOnceFromHue50) {
  HueEntry saved = HueTable[50];
  for (int32_t i = 0; i < 32; ++i) HueTable[50].colours[i] = uint16_t(0x0400 + i);
  SetCurrentFacet(1);  // peace mode on another facet: the facet set
  PointAt(100, 100);
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  FillWorld();
  RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
  // Red 16 becomes colour 16 of hue 50; green (red 0) colour max(0, 1) = 1.
  EXPECT_EQ(Presented(97, 95), 0x0400 + 16);
  EXPECT_EQ(Presented(100, 95), 0x0400 + 1);
  for (int32_t i = 0; i < 32; ++i) HueTable[50].colours[i] = uint16_t(0x0800 + i);
  RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
  EXPECT_EQ(Presented(97, 95), 0x0400 + 16) << "recoloured only once";
  HueTable[50] = saved;
}

}  // namespace
