// The world view: dirty rectangles on the ring, scrolling, the light pass,
// the see-through circle, the land triangles, seasons, the equipment layer
// order and the darkening of the death fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/anim_data.h"
#include "core/features.h"
#include "core/config.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/light_writer.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/circle_trans.h"
#include "view/light.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/seasons.h"
#include "world/terrain.h"
#include "view/world_view_gump.h"
#include "view/name_plate.h"
#include "ui/gump_list.h"
#include "world/equip_layers.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "view/object_draw.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;

// World tile the scenes are built around. The pixel positions the light tests expect hold only
// after Look(), so moving this tile or that offset moves them all.
constexpr int32_t kX = 1000, kY = 1000;
constexpr uint16_t kWhite = 0x7FFF;
// Graphic of the light sources that Torch() places. The coloured light test rests on its colour
// code, 30 in the table of ColourCodesFollowTheGraphic, so another graphic here would change the
// expected pixels there.
constexpr int32_t kTorch = 4012;

bool SameRect(const GumpRect& a, const GumpRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::vector<GumpRect> Listed() {
  std::vector<GumpRect> out;
  for (int32_t i = 0; i < DirtyRectCount(); ++i) out.push_back(DirtyRectAt(i));
  return out;
}
::testing::AssertionResult ListIs(std::vector<GumpRect> expected) {
  const std::vector<GumpRect> got = Listed();
  // Order counts as well as content. The sizes are compared first, so the loop cannot run past the
  // end of the shorter list, and it stops at the first rectangle that differs.
  bool same = got.size() == expected.size();
  for (size_t i = 0; same && i < got.size(); ++i) same = SameRect(got[i], expected[i]);
  if (same) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure() << "listed:";
  for (const GumpRect& g : got) r << " {" << g.left << "," << g.top << "," << g.right << "," << g.bottom << "}";
  return r;
}

uint8_t D(int32_t darkness, int32_t channel) { return DarknessTable[darkness][channel]; }
// Puts one 5-bit value into all three 555 channels, so v must stay within 0 to 31 or it spills
// into the next channel. Grey555(31) gives 0x7FFF.
uint16_t Grey555(int32_t v) { return uint16_t(v << 10 | v << 5 | v); }

// Fixture for the tests that need a display, a gump system and a world. Much of what it touches is
// global (options, ring offset, fade step, light data, season), so SetUp puts known values in
// place and TearDown sets the globals back for the next test.
class ViewTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The display is made once and kept: TearDown does not close it, so later tests find it ready
    // and skip this step.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetBoolOption(u"ColoredLighting", false);
    InitGumpSystem();
    EnsureBackBuffer();
    // A fade step other than 0 makes the dirty list refuse rectangles, so it has to be 0 before a
    // test draws or lists something.
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    ViewRingOffset = 0;
    scene = std::make_unique<WorldScene>();
    MakePlayer();
    UpdateRoofCutoff();
    // Cleared a second time, so that rectangles listed while the scene and the player were built
    // do not count in the tests that expect an empty list at their start.
    ClearDirtyRectangles();
  }
  // The scene goes first, while the gump system and the world it was built on still exist. The
  // base class's TearDown comes last for the same reason.
  void TearDown() override {
    scene.reset();
    SetLightData({}, {});
    SetBoolOption(u"ColoredLighting", true);
    SetBoolOption(u"DarkNights", false);
    SetUse565(false);
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    ViewRingOffset = 0;
    SetSeasonMode(1);
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
    g_RoofState = RoofState{};
    WorldTest::TearDown();
  }
  int32_t W() const { return GetScreenWidth(); }
  int32_t H() const { return GetScreenHeight(); }
  // Pixels in the ring buffer, the modulus of ring addresses. The product is taken in 64 bits.
  int64_t N() const { return int64_t(ScreenBufferWidth()) * ScreenBufferHeight(); }
  // Reads through the ring: view pixel (x, y) lies at (offset + y * pitch + x) modulo the buffer's
  // size. With the offset at N() - 5 * pitch, the start of view row 5 comes out at index 0, the
  // buffer's first pixel.
  uint16_t ViewPixel(int32_t x, int32_t y) const {
    const int64_t q = ScreenBufferWidth();
    return ScreenBufferPixels()[size_t((ViewRingOffset + y * q + x) % N())];
  }
  // Copies the view row by row with the ring unrolled, so two pictures can be compared pixel by
  // pixel even when their ring offsets differ.
  std::vector<uint16_t> View() const {
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < H(); ++y)
      for (int32_t x = 0; x < W(); ++x) out.push_back(ViewPixel(x, y));
    return out;
  }
  // Draws the complete view from the cells. Rendering empties the dirty list, so a test can scroll
  // straight afterwards and count just what the scroll lists.
  void RedrawWhole() {
    ClearDirtyRectangles();
    RequestFullViewRedraw();
    RenderWorldView();
  }
  // Land of one art over the square around the centre.
  void LandAround(int32_t radius, int32_t art) {
    for (int32_t y = kY - radius; y <= kY + radius; ++y)
      for (int32_t x = kX - radius; x <= kX + radius; ++x) scene->Land(x, y, 0, uint32_t(art));
  }
  void LoadShapes(const std::map<int32_t, testdata::LightShapeRecord>& shapes) {
    // The encoded bytes go into a member rather than a local, so they last as long as the test
    // that uses the shapes.
    lightBytes = testdata::EncodeLightFiles(shapes);
    SetLightData(lightBytes.index, lightBytes.shapes);
  }
  CStaticObject* Torch(int32_t x, int32_t y, int32_t z, int32_t lightId) {
    CStaticObject* s = CreateStaticObject(kTorch);
    // A static light source carries its light id in the direction field. It is set before PlaceAt,
    // so the object already has its id when it enters its cell.
    s->direction = uint8_t(lightId);
    s->PlaceAt({int16_t(x), int16_t(y), int16_t(z)});
    return s;
  }
  // The tile (kX, kY) has its square's top-left at view (300, 220).
  void Look() { scene->LookAt(kX, kY, 0, 300, 220); }
  std::unique_ptr<WorldScene> scene;
  testdata::LightFileBytes lightBytes;
};

// ---- dirty rectangles ----

TEST_F(ViewTest, TheWorldViewFramesTheGameAreaOnlyWhenResizingIsAllowed) {
  const bool saved = g_Config.allowWindowResize;
  // Counts the edge gumps by walking the top-level list from its head. The walk ends at the list's
  // end or at an entry that is no longer a valid object.
  auto edgesShown = [] {
    int32_t n = 0;
    for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) n += g->IsGameAreaEdgeGump();
    return n;
  };
  g_Config.allowWindowResize = false;
  delete new CWorldViewGump();
  EXPECT_EQ(edgesShown(), 0);
  g_Config.allowWindowResize = true;
  auto* view = new CWorldViewGump();
  EXPECT_EQ(edgesShown(), 4);
  // Top, bottom, left and right of the game area, outside it.
  for (int32_t k = 0; k < 4; ++k) ASSERT_NE(g_GameAreaEdges[k].Get(), nullptr) << k;
  // Positions are relative to the game area. The top and left edges need only end at or before 0,
  // whatever their thickness, while the bottom and right ones must start exactly at H() and W().
  EXPECT_LE(g_GameAreaEdges[0].Get()->y + g_GameAreaEdges[0].Get()->height, 0);
  EXPECT_EQ(g_GameAreaEdges[1].Get()->y, H());
  EXPECT_LE(g_GameAreaEdges[2].Get()->x + g_GameAreaEdges[2].Get()->width, 0);
  EXPECT_EQ(g_GameAreaEdges[3].Get()->x, W());
  delete view;
  g_Config.allowWindowResize = saved;
}

// The second rectangle shares 30..50 by 30..50 with the first. What is left of it becomes two
// pieces: the part right of the overlap, 20 x 20, then the full-width part below it, 40 x 20.
// Their 1200 pixels are the 1600 of the rectangle less the 400 already listed, so no pixel is
// listed twice.
TEST_F(ViewTest, OverlappingRectanglesAreSplitAroundTheListedOnes) {
  AddDirtyRect(10, 10, 50, 50);
  AddDirtyRect(30, 30, 70, 70);
  EXPECT_TRUE(ListIs({{10, 10, 50, 50}, {50, 30, 70, 50}, {30, 50, 70, 70}}));
  AddDirtyRect(20, 20, 40, 40);  // inside a listed one
  AddDirtyRect(-100, 0, 0, 10);  // outside the view
  AddDirtyRect(5, 5, 5, 20);     // empty
  EXPECT_EQ(DirtyRectCount(), 3);
  AddDirtyRect(W() - 10, H() - 10, W() + 50, H() + 50);  // clipped
  EXPECT_TRUE(SameRect(DirtyRectAt(3), {W() - 10, H() - 10, W(), H()}));
}

TEST_F(ViewTest, RectanglesAreSplitAtTheRingsWrapPoint) {
  // The first case spans the full width and counts its wrap in buffer rows, so buffer and view
  // must be equally wide.
  ASSERT_EQ(ScreenBufferWidth(), W());
  const int64_t q = ScreenBufferWidth();
  // A wrap at 5 * q + 100 means that view row 5 lies at the buffer's end up to column 100 and at
  // its start from there on. Columns left of 100 are therefore cut below row 5, at 6, and columns
  // right of it above row 5, at 5. A rectangle across column 100 is cut both ways into four
  // pieces, and one on rows 20 to 30 stays whole. No piece crosses the buffer's end.
  struct Case {
    int64_t wrap;  // view-linear index stored at the buffer's start
    GumpRect rect;
    std::vector<GumpRect> pieces;
  } cases[] = {
      {5 * q, {0, 0, W(), 10}, {{0, 0, W(), 5}, {0, 5, W(), 10}}},
      {5 * q + 100, {50, 0, 150, 10},
       {{50, 0, 100, 6}, {100, 0, 150, 5}, {100, 5, 150, 10}, {50, 6, 100, 10}}},
      {5 * q + 100, {0, 0, 80, 10}, {{0, 0, 80, 6}, {0, 6, 80, 10}}},
      {5 * q + 100, {120, 0, 200, 10}, {{120, 0, 200, 5}, {120, 5, 200, 10}}},
      {5 * q + 100, {0, 20, 80, 30}, {{0, 20, 80, 30}}},
  };
  for (const Case& c : cases) {
    ClearDirtyRectangles();
    // With this offset, view index c.wrap maps to (N - wrap + wrap) modulo N, which is 0, the
    // buffer's start.
    ViewRingOffset = int32_t(N() - c.wrap);
    AddDirtyRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    EXPECT_TRUE(ListIs(c.pieces)) << c.rect.left << "," << c.rect.top;
  }
}

TEST_F(ViewTest, AFullListTurnsIntoAFullRedraw) {
  // Single pixels with a free column between them, all in row 0 because i / 300 is 0 for these i.
  // None overlaps another, so each call adds exactly one rectangle and the 256th fills the list.
  for (int32_t i = 0; i < 256; ++i) AddDirtyRect(i * 2 % W(), i / 300 * 2, i * 2 % W() + 1, i / 300 * 2 + 1);
  EXPECT_EQ(DirtyRectCount(), 256);
  EXPECT_FALSE(IsFullRedrawPending());
  AddDirtyRect(0, 100, 1, 101);
  EXPECT_TRUE(IsFullRedrawPending());
  EXPECT_TRUE(ListIs({{0, 0, W(), H()}}));
  // While the preview's parts go the list holds 1024.
  ClearDirtyRectangles();
  // A value other than 0 raises the limit. The 1024 pixels lie in rows 0, 2, 4 and 6, up to 320 to
  // a row, again without overlap. The value is global and goes back to 0 after the overflow.
  PreviewRemovalCapacity = 1;
  for (int32_t i = 0; i < 1024; ++i) AddDirtyRect(i % 320 * 2, i / 320 * 2, i % 320 * 2 + 1, i / 320 * 2 + 1);
  EXPECT_EQ(DirtyRectCount(), 1024);
  EXPECT_FALSE(IsFullRedrawPending());
  AddDirtyRect(0, 100, 1, 101);
  PreviewRemovalCapacity = 0;
  EXPECT_TRUE(IsFullRedrawPending());
}

// While the whole view is pending, scrolling would move pixels that are about to be redrawn
// anyway, so the ring offset stays at 0 and new rectangles are dropped. During the fade neither a
// rectangle nor a full redraw gets into the list.
TEST_F(ViewTest, PendingRedrawAndTheDeathFadeFreezeTheList) {
  RequestFullViewRedraw();
  ASSERT_TRUE(IsFullRedrawPending());
  ViewRingOffset = 0;
  ScrollView(22, 11);
  EXPECT_EQ(ViewRingOffset, 0);
  AddDirtyRect(1, 1, 5, 5);
  EXPECT_TRUE(ListIs({{0, 0, W(), H()}}));
  ClearDirtyRectangles();
  DeathFadeStep = 3;
  AddDirtyRect(1, 1, 5, 5);
  RequestFullViewRedraw();
  EXPECT_EQ(DirtyRectCount(), 0);
  EXPECT_FALSE(IsFullRedrawPending());
  DeathFadeStep = 0;
  // The logout path always lists the view.
  RequestFullViewRedraw();
  ClearBackgroundAndRedraw();
  EXPECT_TRUE(IsFullRedrawPending());
}

// The full redraw follows the game area's size: one requested at 640x480
// and still pending when the area grows to 800x600 (as the login switches
// it) gives way to one of the whole new area, which the next frame draws.
TEST_F(ViewTest, AFullRedrawPendingWhenTheGameAreaChangesSizeCoversTheNewSize) {
  struct Case {
    int32_t fromW, fromH, toW, toH;
  } cases[] = {{640, 480, 800, 600}, {800, 600, 640, 480}};
  // Art bytes hold two bytes a pixel, low byte first. The land is one plain green that is not 0,
  // so a view pixel of 0 counts as one that no land reached.
  std::vector<uint8_t> land;
  for (int32_t i = 0; i < kLandArtPixels; ++i) {
    land.push_back(uint8_t(0x03E0 & 0xFF));
    land.push_back(uint8_t(0x03E0 >> 8));
  }
  testdata::RegisterArt(5, land);
  LandAround(40, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toW);
    SetScreenResolution(c.fromW, c.fromH);
    ClearDirtyRectangles();
    RenderWorldView();
    // The request is pending on purpose when the size changes.
    RequestFullViewRedraw();
    ASSERT_TRUE(ListIs({{0, 0, c.fromW, c.fromH}}));
    SetScreenResolution(c.toW, c.toH);
    RequestFullViewRedraw();
    EXPECT_TRUE(IsFullRedrawPending());
    EXPECT_TRUE(ListIs({{0, 0, c.toW, c.toH}}));
    // A request at the size listed stays the one listed.
    RequestFullViewRedraw();
    EXPECT_TRUE(ListIs({{0, 0, c.toW, c.toH}}));
    Look();
    RenderWorldView();
    // The view is land, the right and bottom bands beyond 640x480 too (but
    // for a corner past the land's reach).
    int64_t black = 0, bandBlack = 0, band = 0;
    // The corner past the land may stay black, hence limits instead of 0. At 800 x 600 the band
    // outside 640 x 480 has 172800 pixels, of which 3456 may be black. At 640 x 480 there is no
    // band, and 0 <= 0 still passes because the second check allows equality.
    for (int32_t y = 0; y < c.toH; ++y)
      for (int32_t x = 0; x < c.toW; ++x) {
        const bool dark = ViewPixel(x, y) == 0;
        black += dark;
        if (x >= 640 || y >= 480) {
          ++band;
          bandBlack += dark;
        }
      }
    EXPECT_LT(black, int64_t(c.toW) * c.toH / 100);
    EXPECT_LE(bandBlack, band / 50);
  }
  SetScreenResolution(640, 480);
}

// A scroll by (22, 11) moves the picture right and down by turning the ring, not by copying
// pixels. What needs drawing is 22 columns at full height, 11 rows over the remaining width, and
// the 10 x 10 rectangle listed before. At 640 x 480 that is 10560 + 6798 + 100 = 17458 pixels.
TEST_F(ViewTest, ScrollingListsOnlyTheUncoveredStrips) {
  RedrawWhole();
  ASSERT_EQ(DirtyRectCount(), 0);
  AddDirtyRect(100, 100, 110, 110);
  ScrollView(22, 11);
  // The offset started at 0. View pixel (22, 11) now maps to buffer index 0, where view pixel (0,
  // 0) was before, so the old picture appears shifted without being touched.
  EXPECT_EQ(ViewRingOffset, int32_t(N() - 22 - 11 * ScreenBufferWidth()));
  int64_t area = 0;
  for (const GumpRect& r : Listed()) area += int64_t(r.right - r.left) * (r.bottom - r.top);
  EXPECT_EQ(area, int64_t(22) * H() + int64_t(W() - 22) * 11 + 100);
  bool moved = false;
  // A rectangle listed before the scroll has to travel with the picture it belongs to: 100 + 22 =
  // 122 and 100 + 11 = 111. If it stayed behind, the wrong pixels would be redrawn.
  for (const GumpRect& r : Listed()) moved |= SameRect(r, {122, 111, 132, 121});
  EXPECT_TRUE(moved);
}

TEST_F(ViewTest, AScrolledAndRedrawnViewEqualsTheWorldDrawnWhole) {
  // A land tile of distinct pixels, a static and a light over the view.
  std::vector<uint8_t> land;
  for (int32_t i = 0; i < kLandArtPixels; ++i) {
    // Neighbouring values are 37 apart, so a tile drawn one pixel off shows as a difference. The
    // last bit is set to keep every pixel from being 0, which would look like undrawn ground.
    const uint16_t p = uint16_t((i * 37 + 11) & 0x7FFF) | 1;
    land.push_back(uint8_t(p));
    land.push_back(uint8_t(p >> 8));
  }
  testdata::RegisterArt(5, land);
  testdata::RegisterSolidStaticArt(0x100, 10, 30, 0x7C00);
  testdata::RegisterSolidStaticArt(kTorch, 2, 2, kWhite);
  testdata::StaticTileRecord torch;
  torch.flags = 0x800000;
  scene->Tiles().SetStatic(kTorch, torch);
  scene->CommitTiles();
  LoadShapes({{1, testdata::SolidLightShape(90, 70, 12)}});
  LandAround(26, 5);
  scene->Static(kX + 1, kY, 0, 0x100);
  Torch(kX - 2, kY + 1, 0, 1);
  GlobalLightLevel = 9;
  Look();
  for (const auto& [dx, dy] : std::vector<std::pair<int32_t, int32_t>>{{22, 11}, {-22, -11}, {-44, 22}}) {
    // Put the wrap somewhere inside the view first.
    RedrawWhole();
    // Scrolling and the world corner go together with opposite signs: the picture moves right by
    // 300, so the view's corner moves left by 300 in the world. Changing one without the other
    // would draw the uncovered strips from the wrong part of the world.
    ScrollView(300, 133);
    SetWorldViewCorner(WorldViewCorner().x - 300, WorldViewCorner().y - 133);
    RenderWorldView();
    ScrollView(dx, dy);
    SetWorldViewCorner(WorldViewCorner().x - dx, WorldViewCorner().y - dy);
    RenderWorldView();
    const std::vector<uint16_t> scrolled = View();
    // Drawn again at the same corner, so the two pictures can differ only through what the scroll
    // and the partial drawing did. A seam at the wrap or a light applied twice in a strip would
    // show here.
    RedrawWhole();
    const std::vector<uint16_t> whole = View();
    int64_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != scrolled[i];
    EXPECT_EQ(differing, 0) << dx << "," << dy;
  }
}

// What the view shows, drawn the plain way: every cell in the walk's
// order, each cell's list from its head, every shown object whose screen
// rectangle meets the view drawn whole over what the earlier ones drew. No
// light: the scene is lit full.
std::vector<uint16_t> DrawnCellByCell(int32_t w, int32_t h) {
  std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
  // Drawing goes into a plain w x h buffer whose first pixel is view (0, 0), so the reference
  // picture involves no ring and no dirty rectangles.
  SetBlitTarget(pixels.data(), w, h);
  const WorldScreenPoint corner = WorldViewCorner();
  const uint16_t* order = CellOrder();
  for (int32_t i = 0; i < kCellOrderCount; ++i) {
    // An entry packs a cell as row * 64 + column, counted from the grid window's corner: 130 is
    // row 2, column 2. The walk's order settles which object covers which, so it must not be
    // replaced by plain rows.
    const int32_t cx = GridWindowX() + (order[i] & 63), cy = GridWindowY() + (order[i] >> 6);
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      const WorldRect& s = e->screenRect;
      // Screen rectangles are in world pixels and are therefore compared with the view's corner.
      // An object that just touches the border passes the test, which costs nothing since drawing
      // is clipped to the view.
      if (e->IsHiddenFromView() || s.left > corner.x + w || s.right < corner.x ||
          s.top > corner.y + h || s.bottom < corner.y)
        continue;
      DrawWorldObject(e, WorldRect{0, 0, w, h});
    }
  }
  return pixels;
}

int64_t Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  // Pictures of different sizes give -1, so a caller that expects 0 fails instead of comparing
  // part of them.
  if (a.size() != b.size()) return -1;
  int64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(ViewTest, AfterEachChangeToTheCellsAScrollDrawsWhatTheCellsHold) {
  testdata::RegisterArt(5, std::vector<uint8_t>(size_t(kLandArtPixels) * 2, 0x35));
  testdata::RegisterSolidStaticArt(0x100, 10, 30, 0x7C00);
  testdata::RegisterSolidStaticArt(0x101, 40, 120, 0x03E0);
  testdata::RegisterSolidStaticArt(0x102, 16, 16, 0x001F);
  GlobalLightLevel = 0;
  PersonalLightLevel = 0;
  // Each change is made to the world below after a first picture, with the
  // wrap inside the view; the scroll that follows must show what the cells
  // then hold, in the strips it uncovers and in the rectangles the change
  // lists. The objects stand near the view's left and top edges, which a
  // scroll by (-22, -11) uncovers.
  struct Change {
    const char* what;
    // Gets the scene's four objects in the order they are placed below: 0 and 1 share a cell, 2 is
    // in another, and 3 is an item rather than a static.
    std::function<void(std::vector<CStaticObject*>&)> make;
  };
  const std::vector<Change> changes = {
      {"an object enters a cell, reaching past its bound",
       [](std::vector<CStaticObject*>&) {
         // This art is 40 x 120, against 10 x 30 and 16 x 16 for what the scene already holds, so
         // the cell's drawn extent must grow when it enters. With an outdated extent, a strip
         // above the old objects would leave it out.
         CStaticObject* s = CreateStaticObject(0x101);
         s->PlaceAt({int16_t(kX - 6), int16_t(kY - 4), 0});
       }},
      {"an object enters an empty cell",
       [](std::vector<CStaticObject*>&) {
         CStaticObject* s = CreateStaticObject(0x101);
         s->PlaceAt({int16_t(kX - 4), int16_t(kY - 4), 0});
       }},
      {"an object leaves its cell",
       [](std::vector<CStaticObject*>& o) {
         o[0]->RemoveFromWorld();
         o[0]->Release();
       }},
      {"the last object of a cell goes", [](std::vector<CStaticObject*>& o) { o[2]->Release(); }},
      {"an object moves within its cell",
       [](std::vector<CStaticObject*>& o) { o[1]->PlaceAt({o[1]->x, o[1]->y, 20}); }},
      {"an object's rectangle changes in its cell",
       [](std::vector<CStaticObject*>& o) {
         // The object leaves its cell before the graphic changes and enters again after it, so the
         // cell is told of the new, larger rectangle. Changing the graphic alone would leave the
         // cell with the old one.
         o[0]->UnlinkFromGrid();
         o[0]->graphic = o[0]->displayGraphic = 0x101;
         o[0]->LinkIntoGrid();
       }},
      {"an item moves to another cell",
       [](std::vector<CStaticObject*>& o) { o[3]->PlaceAt({int16_t(kX - 8), int16_t(kY - 1), 0}); }},
      // Cells move in the walk's order at the grid's edges: the view is
      // drawn again over the new window.
      {"the grid window moves",
       [](std::vector<CStaticObject*>&) {
         // The centre is set first because ScrollCellGrid moves the window to follow it.
         g_WorldCentre = {kX + 2, kY + 1, 0};
         ScrollCellGrid();
         AddDirtyRect(0, 0, GetScreenWidth(), GetScreenHeight());
       }},
  };
  for (const Change& change : changes) {
    // Each change starts from a world built anew, with the old objects released and the grid
    // window back at its place, so that no change sees the effects of the one before.
    scene = std::make_unique<WorldScene>();
    ReleaseAllWorldObjects();
    g_WorldCentre = {kX, kY, 0};
    ScrollCellGrid();
    // Land all round but for one tile near the top, whose cell stays empty
    // (nothing that moves comes near it: where nothing draws, a listed
    // rectangle keeps what it showed).
    for (int32_t y = kY - 24; y <= kY + 24; ++y)
      for (int32_t x = kX - 24; x <= kX + 24; ++x)
        if (x != kX - 4 || y != kY - 4) scene->Land(x, y, 0, 5);
    std::vector<CStaticObject*> objects = {scene->Static(kX - 5, kY - 5, 0, 0x100),
                                           scene->Static(kX - 5, kY - 5, 5, 0x102),
                                           scene->Static(kX - 9, kY - 2, 0, 0x100),
                                           scene->Item(ItemSerial(7), kX - 7, kY - 3, 0, 0x102)};
    Look();
    RedrawWhole();
    ScrollView(300, 133);
    SetWorldViewCorner(WorldViewCorner().x - 300, WorldViewCorner().y - 133);
    RenderWorldView();
    // The change happens after a finished picture and before the scroll. The rectangles it lists
    // must therefore be moved by the scroll before they are drawn.
    change.make(objects);
    ScrollView(-22, -11);
    SetWorldViewCorner(WorldViewCorner().x + 22, WorldViewCorner().y + 11);
    RenderWorldView();
    const std::vector<uint16_t> scrolled = View();
    // Taken after the scroll, since it reads the current corner and cells. The full redraw below
    // is held against the same picture, which tells a wrong partial redraw from a wrong way of
    // drawing.
    const std::vector<uint16_t> expected = DrawnCellByCell(W(), H());
    EXPECT_EQ(Differing(scrolled, expected), 0) << change.what;
    RedrawWhole();
    EXPECT_EQ(Differing(View(), expected), 0) << change.what << ", drawn whole";
  }
}

// ---- land triangles ----

class TriangleTest : public ::testing::Test {
 protected:
  // Size of the target in all the triangle tests. They draw into plain vectors and set up no
  // display or world.
  static constexpr int32_t kW = 200, kH = 200;
  std::vector<uint8_t> Texture(int32_t size, uint16_t colour) {
    std::vector<uint8_t> t;
    for (int32_t i = 0; i < size * size; ++i) {
      t.push_back(uint8_t(colour));
      t.push_back(uint8_t(colour >> 8));
    }
    return t;
  }
};

TEST_F(TriangleTest, APatchOfSlopedTilesHasNoGapsAndNoOverlaps) {
  // 3 x 3 tiles laid out like the land, corners at varying heights.
  const int32_t heights[4][4] = {{0, 3, 5, 2}, {4, 8, 1, 0}, {2, 6, 9, 3}, {0, 1, 4, 7}};
  // Lays corners out as the land does: a step in i goes 22 right and 22 down, a step in j 22 left
  // and 22 down, and each unit of height lifts the corner 4 pixels. corner(1, 0) has height 3 and
  // lands at (82, 50).
  auto corner = [&](int32_t i, int32_t j) {
    return StretchedVertex{60 + (i - j) * 22, 40 + (i + j) * 22 - 4 * heights[j][i], 1};
  };
  const std::vector<uint8_t> texture = Texture(64, kWhite);
  const int32_t levels[3] = {0, 0, 0};
  std::vector<int32_t> count(size_t(kW) * kH, 0);
  std::vector<uint16_t> buffer(size_t(kW) * kH);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 3; ++i) {
      StretchedVertex v[4] = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)};
      v[1].corner = 2;
      v[2].corner = 3;
      v[3].corner = 4;
      // Both triangles of a tile use the diagonal from v[0] to v[2], and neighbouring tiles use
      // the same corners. Each shared edge is thus drawn from both sides, in opposite vertex order
      // in places, which is where gaps and double pixels would arise.
      const StretchedVertex a[3] = {v[0], v[1], v[2]}, b[3] = {v[2], v[3], v[0]};
      for (const StretchedVertex* tri : {a, b}) {
        // Cleared for every triangle, so that each adds at most one to a pixel's count. In a
        // shared buffer, a pixel drawn twice would look like one drawn once.
        std::fill(buffer.begin(), buffer.end(), 0);
        SetBlitTarget(buffer.data(), kW, kH);
        DrawStretchedLandTriangle(buffer.data(), texture.data(), 0, tri, levels, {0, 0, kW, kH});
        for (size_t p = 0; p < buffer.size(); ++p) count[p] += buffer[p] != 0;
      }
    }
  }
  // No pixel twice; in every column the patch is one unbroken run.
  int32_t columns = 0;
  for (int32_t x = 0; x < kW; ++x) {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < kH; ++y) {
      EXPECT_LE(count[size_t(y) * kW + size_t(x)], 1) << x << "," << y;
      if (count[size_t(y) * kW + size_t(x)]) {
        if (first < 0) first = y;
        last = y;
      }
    }
    if (first < 0) continue;
    ++columns;
    for (int32_t y = first; y <= last; ++y) EXPECT_EQ(count[size_t(y) * kW + size_t(x)], 1) << x << "," << y;
  }
  // Keeps the test from passing on an empty picture. The patch runs from x = -6 to 126, so about
  // 126 of its columns fall inside the buffer.
  EXPECT_GT(columns, 120);
}

// The triangle drawn the plain way: both edges interpolated with divisions
// on every row, every texel and light level clamped on every pixel.
template <bool kGrey>
void PlainTriangle(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                   const StretchedVertex in[3], const int32_t levels[3], const GumpRect& clip,
                   int32_t pitch, int32_t height) {
  // Corner positions are whole pixels. Texture coordinates and light are fixed point with 12
  // fraction bits, so 1.0 is 4096, and so is the x of an edge in E.
  struct V {
    int32_t x, y;
    int64_t u, v, l;
  };
  struct E {
    int64_t x, u, v, l;
  };
  constexpr int32_t kCorner[2][4][2] = {{{0, 0}, {63, 0}, {63, 63}, {0, 63}},
                                        {{0, 0}, {127, 0}, {127, 127}, {0, 127}}};
  // Interpolates from the upper end to the lower one whatever order the ends are given in, so two
  // triangles that share an edge compute the same x on it. A level edge returns its upper argument
  // to avoid dividing by 0. From x = 10 to 20 over 4 rows, row 1 gives 40960 + 10240 = 51200,
  // which is 12.5.
  const auto at = [](const V& a, const V& b, int32_t y) {
    const V& p = a.y <= b.y ? a : b;
    const V& q = a.y <= b.y ? b : a;
    const int64_t span = q.y - p.y;
    if (span == 0) return E{int64_t(p.x) << 12, p.u, p.v, p.l};
    const int64_t t = y - p.y;
    return E{(int64_t(p.x) << 12) + ((int64_t(q.x - p.x) << 12) * t) / span,
             p.u + ((q.u - p.u) * t) / span, p.v + ((q.v - p.v) * t) / span,
             p.l + ((q.l - p.l) * t) / span};
  };
  const int32_t size = sizeIndex == 1 ? 128 : 64, slot = sizeIndex == 1 ? 1 : 0;
  const GumpRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                   std::min(clip.bottom, height)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  V v[3];
  for (int32_t i = 0; i < 3; ++i) {
    // The corner number, 1 to 4, picks the texture corner. Values outside that range are pulled to
    // its ends, as are light levels outside 0 to 31, because both index tables.
    const int32_t k = std::clamp<int32_t>(in[i].corner, 1, 4) - 1;
    v[i] = {in[i].x, in[i].y, int64_t(kCorner[slot][k][0]) << 12, int64_t(kCorner[slot][k][1]) << 12,
            int64_t(std::clamp(levels[i], 0, 31)) << 12};
  }
  // When the corners have different heights, top and bottom are different indexes and the third is
  // 3 - top - bottom. When all heights are equal both stay 0 and that formula would give index 3,
  // so the return before it must stay.
  int32_t top = 0, bottom = 0;
  for (int32_t i = 1; i < 3; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > v[bottom].y) bottom = i;
  }
  if (v[top].y == v[bottom].y) return;
  const V &T = v[top], &M = v[3 - top - bottom], &B = v[bottom];
  const uint16_t* grey = kGrey ? GetGreyTable() : nullptr;
  // The top row is included and the bottom row is not. A triangle that continues below starts on
  // that row, so neither a gap nor a double row appears between them.
  for (int32_t y = std::max(T.y, c.top); y < std::min(B.y, c.bottom); ++y) {
    // One side is the long edge from top to bottom, the other changes from the upper short edge to
    // the lower one at the middle corner's row. Which is on the left depends on the triangle,
    // hence the swap.
    E a = at(T, B, y), b = y < M.y ? at(T, M, y) : at(M, B, y);
    if (a.x > b.x) std::swap(a, b);
    // Both ends are rounded up and the right one is left out, so an edge at 12.5 ends one triangle
    // at pixel 12 and starts its neighbour at pixel 13.
    const int32_t xl = int32_t((a.x + 4095) >> 12), xr = int32_t((b.x + 4095) >> 12);
    if (xl >= xr) continue;
    // The step comes from a truncated reciprocal of the width plus one, not from an exact
    // division: 3 pixels give 4096 / 4 = 1024, a quarter of the difference per pixel. The pictures
    // are compared bit for bit, so this rounding is part of the expected result.
    const int64_t recip = 4096 / (int64_t(xr - xl) + 1);
    const int64_t du = ((b.u - a.u) * recip) >> 12, dv = ((b.v - a.v) * recip) >> 12,
                  dl = ((b.l - a.l) * recip) >> 12;
    const int32_t from = std::max(xl, c.left), to = std::min(xr, c.right);
    // When the clip cuts off the start of a row, the values are advanced by the skipped pixels.
    // Without that, the texture would slide along with the clip's edge.
    int64_t u = a.u + du * (from - xl), tv = a.v + dv * (from - xl), l = a.l + dl * (from - xl);
    for (int32_t x = from; x < to; ++x, u += du, tv += dv, l += dl) {
      const int32_t tu = std::clamp<int32_t>(int32_t(u >> 12), 0, size - 1);
      const int32_t tw = std::clamp<int32_t>(int32_t(tv >> 12), 0, size - 1);
      const uint8_t* t = texture + (size_t(tw) * size_t(size) + size_t(tu)) * 2;
      uint16_t texel = uint16_t(t[0] | t[1] << 8);
      // The grey mapping comes before the darkening, and its index is masked to 15 bits to stay
      // inside the table. Without a table the texel keeps its colour.
      if (kGrey) texel = grey ? grey[texel & 0x7FFF] : texel;
      const uint8_t* dark = DarknessTable[std::clamp<int32_t>(int32_t(l >> 12), 0, 31)];
      destination[int64_t(y) * pitch + x] =
          uint16_t(dark[(texel >> 10) & 31] << 10 | dark[(texel >> 5) & 31] << 5 | dark[texel & 31]);
    }
  }
}

// Thousands of triangles, tile-sized and stretched, partly outside the clip,
// with corners and light levels out of range, both texture sizes and the
// grey form: every pixel as the plain way draws it.
TEST_F(TriangleTest, TheSteppedEdgesDrawWhatThePlainInterpolationDraws) {
  // A fixed seed makes each run draw the same triangles, so the number in a failure message leads
  // back to the same case. The low 8 bits are dropped because they repeat quickly in this kind of
  // generator.
  uint32_t seed = 99;
  const auto next = [&seed](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(n));
  };
  std::vector<uint8_t> textures[2];
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t size = k ? 128 : 64;
    for (int32_t i = 0; i < size * size; ++i) {
      const uint16_t colour = uint16_t(next(0x8000));
      textures[k].push_back(uint8_t(colour));
      textures[k].push_back(uint8_t(colour >> 8));
    }
  }
  std::vector<uint16_t> fast(size_t(kW) * kH), plain(fast.size());
  for (int32_t n = 0; n < 4000; ++n) {
    // Every fourth triangle is stretched over up to 400 pixels, twice the target's width. The
    // origin lies between -30 and 169, so many reach over an edge of the target.
    const int32_t reach = n % 4 == 0 ? 400 : 60;
    const int32_t ox = next(kW) - 30, oy = next(kH) - 30;
    StretchedVertex tri[3];
    int32_t levels[3];
    for (int32_t i = 0; i < 3; ++i) {
      // Every seventh triangle takes corner numbers from -2 to 5 and every fifth takes light
      // levels from -10 to 39, to reach the clamping at both ends.
      tri[i] = {ox + next(reach) - reach / 4, oy + next(reach) - reach / 4,
                int8_t(n % 7 == 0 ? next(8) - 2 : 1 + next(4))};
      levels[i] = n % 5 == 0 ? next(50) - 10 : next(32);
    }
    const int32_t sizeIndex = next(2);
    const bool grey = next(3) == 0;
    const GumpRect clip = n % 3 == 0 ? GumpRect{next(50), next(50), kW - next(50), kH - next(50)}
                                     : GumpRect{0, 0, kW, kH};
    // The fill marks untouched pixels. Since the whole buffers are compared, a write outside the
    // triangle or its clip fails the test just like a wrong colour inside.
    std::fill(fast.begin(), fast.end(), 0x1234);
    std::fill(plain.begin(), plain.end(), 0x1234);
    SetBlitTarget(fast.data(), kW, kH);
    if (grey)
      DrawStretchedLandTriangleGray(fast.data(), textures[sizeIndex].data(), sizeIndex, tri, levels, clip);
    else
      DrawStretchedLandTriangle(fast.data(), textures[sizeIndex].data(), sizeIndex, tri, levels, clip);
    if (grey)
      PlainTriangle<true>(plain.data(), textures[sizeIndex].data(), sizeIndex, tri, levels, clip, kW, kH);
    else
      PlainTriangle<false>(plain.data(), textures[sizeIndex].data(), sizeIndex, tri, levels, clip, kW, kH);
    ASSERT_EQ(fast, plain) << "triangle " << n << ": (" << tri[0].x << "," << tri[0].y << ") ("
                           << tri[1].x << "," << tri[1].y << ") (" << tri[2].x << "," << tri[2].y
                           << ")";
  }
}

// Whole tiles through the cache of drawn tiles: the same pixels as the two
// triangles drawn one after the other, the first time (drawn into the cache)
// and again at other places and clips (copied from it), tall tiles that
// bypass the cache included.
TEST_F(TriangleTest, ACachedTileDrawsWhatItsTwoTrianglesDraw) {
  // Emptied first, so that the first placement of a tile really is drawn and not copied from
  // something an earlier test left.
  ForgetDrawnLandTiles();
  uint32_t seed = 5;
  const auto next = [&seed](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(n));
  };
  std::vector<uint8_t> texture;
  for (int32_t i = 0; i < 64 * 64; ++i) {
    const uint16_t colour = uint16_t(next(0x8000));
    texture.push_back(uint8_t(colour));
    texture.push_back(uint8_t(colour >> 8));
  }
  std::vector<uint16_t> cached(size_t(kW) * kH), plain(cached.size());
  for (int32_t n = 0; n < 600; ++n) {
    int8_t h[4];
    // Most tiles get heights 0 to 7, every ninth -20 to 39 for the tall ones. One light level in
    // every fourth tile is 40, above the table's last row.
    for (int8_t& k : h) k = int8_t(n % 9 == 0 ? next(60) - 20 : next(8));
    const int32_t lights[4] = {next(16), next(16), n % 4 == 0 ? 40 : next(16), next(16)};
    const bool split = next(2) == 0, grey = next(4) == 0;
    // The two ways to cut a tile: corners 0-1-2 with 2-3-0, or 0-1-3 with 1-2-3. Heights and
    // lights are picked through the same indexes, so each corner keeps its own values in both
    // triangles.
    const int32_t ta[3] = {0, 1, split ? 2 : 3}, tb[3] = {split ? 2 : 1, split ? 3 : 2, split ? 0 : 3};
    for (int32_t place = 0; place < 3; ++place) {
      // Heights, lights and cut stay fixed over the three places while the position changes, so
      // the second and third draw the same tile somewhere else. The offsets, -22 to 177 and -11 to
      // 188, push some of them over the target's borders.
      const int32_t L = next(kW) - 22, D = next(kH) - 11;
      StretchedVertex v[4] = {{L + 22, D - 4 * h[0] - 1, 1},
                              {L + 46, D - 4 * h[1] + 22, 2},
                              {L + 23, D - 4 * h[2] + 45, 3},
                              {L, D - 4 * h[3] + 22, 4}};
      const StretchedVertex a[3] = {v[ta[0]], v[ta[1]], v[ta[2]]};
      const StretchedVertex b[3] = {v[tb[0]], v[tb[1]], v[tb[2]]};
      const int32_t la[3] = {lights[ta[0]], lights[ta[1]], lights[ta[2]]};
      const int32_t lb[3] = {lights[tb[0]], lights[tb[1]], lights[tb[2]]};
      const GumpRect clip = place == 2 ? GumpRect{next(80), next(80), kW - next(80), kH - next(80)}
                                       : GumpRect{0, 0, kW, kH};
      std::fill(cached.begin(), cached.end(), 0x1234);
      std::fill(plain.begin(), plain.end(), 0x1234);
      // The target is switched before each of the two pictures because DrawStretchedLandTile draws
      // only when its destination is the target's base.
      SetBlitTarget(cached.data(), kW, kH);
      DrawStretchedLandTile(cached.data(), texture.data(), 0, grey, a, la, b, lb, clip);
      SetBlitTarget(plain.data(), kW, kH);
      if (grey) {
        DrawStretchedLandTriangleGray(plain.data(), texture.data(), 0, a, la, clip);
        DrawStretchedLandTriangleGray(plain.data(), texture.data(), 0, b, lb, clip);
      } else {
        DrawStretchedLandTriangle(plain.data(), texture.data(), 0, a, la, clip);
        DrawStretchedLandTriangle(plain.data(), texture.data(), 0, b, lb, clip);
      }
      ASSERT_EQ(cached, plain) << "tile " << n << " place " << place;
    }
  }
  // Two triangles apart on the same rows leave uncovered pixels between
  // them: those keep what the target had, clipped or not.
  {
    // On row 12 the first triangle ends before x = 30 and the second begins after x = 50, so
    // column 40 belongs to neither. A cached copy of the whole bounding box would overwrite it.
    const StretchedVertex a[3] = {{10, 10, 1}, {30, 10, 2}, {10, 40, 4}};
    const StretchedVertex b[3] = {{50, 10, 1}, {70, 10, 2}, {70, 40, 3}};
    const int32_t l[3] = {3, 9, 14};
    for (const GumpRect clip : {GumpRect{0, 0, kW, kH}, GumpRect{20, 15, 60, 30}}) {
      std::fill(cached.begin(), cached.end(), 0x1234);
      std::fill(plain.begin(), plain.end(), 0x1234);
      SetBlitTarget(cached.data(), kW, kH);
      DrawStretchedLandTile(cached.data(), texture.data(), 0, false, a, l, b, l, clip);
      SetBlitTarget(plain.data(), kW, kH);
      DrawStretchedLandTriangle(plain.data(), texture.data(), 0, a, l, clip);
      DrawStretchedLandTriangle(plain.data(), texture.data(), 0, b, l, clip);
      ASSERT_EQ(cached, plain) << "apart, clip " << clip.left;
      EXPECT_EQ(cached[size_t(12) * kW + 40], 0x1234);
    }
  }
  // A tile drawn outside the target's rows writes nothing; a destination
  // other than the target's base draws nothing.
  std::fill(cached.begin(), cached.end(), 0x1234);
  SetBlitTarget(cached.data(), kW, kH);
  const StretchedVertex a[3] = {{22, -80, 1}, {46, -57, 2}, {23, -34, 3}};
  const StretchedVertex b[3] = {{23, -34, 3}, {0, -57, 4}, {22, -80, 1}};
  const int32_t l[3] = {0, 0, 0};
  DrawStretchedLandTile(cached.data(), texture.data(), 0, false, a, l, b, l, {0, 0, kW, kH});
  std::vector<uint16_t> other(cached.size(), 0x1234);
  const StretchedVertex c[3] = {{22, 10, 1}, {46, 33, 2}, {23, 56, 3}};
  DrawStretchedLandTile(other.data(), texture.data(), 0, false, c, l, c, l, {0, 0, kW, kH});
  EXPECT_TRUE(std::all_of(cached.begin(), cached.end(), [](uint16_t p) { return p == 0x1234; }));
  EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint16_t p) { return p == 0x1234; }));
  // Leaves no drawn tile behind that came from this test's local texture.
  ForgetDrawnLandTiles();
}

// The colour has red and blue at 31 and green at 0, so the expected pixel has just two darkened
// channels. The grey draw goes over the first picture with its clip ending at x = 30: column 20
// changes, and column 40 keeps the coloured pixel.
TEST_F(TriangleTest, TexelsAreShadedAndTheGreyFormMapsThemFirst) {
  const uint16_t colour = 0x7C1F;
  const std::vector<uint8_t> texture = Texture(128, colour);
  const StretchedVertex tri[3] = {{10, 10, 1}, {60, 10, 2}, {10, 60, 4}};
  const int32_t levels[3] = {8, 8, 8};
  std::vector<uint16_t> buffer(size_t(kW) * kH, 0);
  SetBlitTarget(buffer.data(), kW, kH);
  DrawStretchedLandTriangle(buffer.data(), texture.data(), 1, tri, levels, {0, 0, kW, kH});
  EXPECT_EQ(buffer[20 * kW + 20], uint16_t(D(8, 31) << 10 | D(8, 31)));
  EXPECT_EQ(buffer[5 * kW + 20], 0);
  DrawStretchedLandTriangleGray(buffer.data(), texture.data(), 1, tri, levels, {0, 0, 30, kH});
  const uint16_t g = GetGreyTable()[colour];
  EXPECT_EQ(buffer[20 * kW + 20],
            uint16_t(D(8, (g >> 10) & 31) << 10 | D(8, (g >> 5) & 31) << 5 | D(8, g & 31)));
  EXPECT_EQ(buffer[20 * kW + 40], uint16_t(D(8, 31) << 10 | D(8, 31)));  // clipped off
  // A flat triangle draws nothing.
  std::fill(buffer.begin(), buffer.end(), 0);
  const StretchedVertex flat[3] = {{10, 10, 1}, {60, 10, 2}, {90, 10, 3}};
  DrawStretchedLandTriangle(buffer.data(), texture.data(), 0, flat, levels, {0, 0, kW, kH});
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint16_t p) { return p == 0; }));
}

// ---- light ----

TEST_F(ViewTest, AmbientDarknessFollowsTheLevelsAndTheOptions) {
  // Darkness is the global level less the personal one and not below 0: 13 - 10 gives 3, 5 - 10
  // gives 0. With DarkNights on, a level of 12 stays 12 in the plain pass but 14 becomes 24, while
  // the coloured pass has 30 for both.
  struct Case {
    int32_t global, personal;
    bool darkNights;
    int32_t mono, coloured;
  } cases[] = {
      {20, 0, false, 20, 20}, {20, 0, true, 24, 30}, {5, 10, false, 0, 0}, {5, 10, true, 0, 0},
      {13, 10, true, 3, 3},   {14, 0, true, 24, 30}, {12, 0, true, 12, 30},
      // A personal light above the night never darkens it.
      {13, 20, true, 0, 0},
  };
  for (const Case& c : cases) {
    GlobalLightLevel = c.global;
    PersonalLightLevel = c.personal;
    SetBoolOption(u"DarkNights", c.darkNights);
    EXPECT_EQ(AmbientDarkness(false), c.mono) << c.global << "/" << c.personal << c.darkNights;
    EXPECT_EQ(AmbientDarkness(true), c.coloured) << c.global << "/" << c.personal << c.darkNights;
  }
  // A dead player sees the world without darkness in both passes. DarkNights is still on from the
  // last case here, and the 0 holds regardless.
  g_PlayerObject->SetDeadFlag(1);
  EXPECT_EQ(AmbientDarkness(false), 0);
  EXPECT_EQ(AmbientDarkness(true), 0);
  g_PlayerObject->SetDeadFlag(0);
}

TEST_F(ViewTest, ColourCodesFollowTheGraphic) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1, 0},      {4012, 30},  {4017, 60},  {5703, 61},  {6587, 40},  {2560, 30}, {2590, 0},
      {3555, 31},  {7886, 1},   {8148, 2},   {3630, 62},  {3634, 40},  {3680, 6},  {4900, 31},
      {14620, 1},  {14700, 6},  {15880, 1},  {15920, 31}, {2842, 0},   {6550, 60}};
  for (const auto& [graphic, code] : cases) EXPECT_EQ(LightColourCode(graphic), code) << graphic;
}

TEST_F(ViewTest, ATorchLightsItsShapeInBothPasses) {
  testdata::RegisterSolidLandArt(3, kWhite);
  testdata::RegisterSolidStaticArt(kTorch, 1, 1, kWhite);
  testdata::StaticTileRecord torch;
  torch.flags = 0x800000;
  scene->Tiles().SetStatic(kTorch, torch);
  scene->CommitTiles();
  LandAround(12, 3);
  LoadShapes({{1, testdata::SolidLightShape(20, 20, 10)}, {2, testdata::SolidLightShape(4, 4, 40)}});
  Torch(kX, kY, 0, 1);
  Look();
  GlobalLightLevel = 20;
  RedrawWhole();
  ASSERT_NE(g_LightListHead, nullptr);
  EXPECT_EQ(g_LightListHead->placed, 1);
  EXPECT_FALSE(g_LightListHead->IsHiddenFromView());
  LightShape shape;
  EXPECT_TRUE(GetLightShape(1, shape));
  // The shape's top-left is (anchor x - 10, anchor y - 10 - 22), the anchor
  // (322, 263) for the tile whose square starts at (300, 220).
  EXPECT_EQ(ViewPixel(322, 241), Grey555(D(10, 31)));
  // The 20 x 20 shape covers columns 312 to 331 and rows 231 to 250. Inside, darkness 20 less
  // intensity 10 leaves 10. The checks at 311, 332 and row 251 are one pixel outside and stay at
  // 20, so a shape shifted by one pixel fails.
  EXPECT_EQ(ViewPixel(312, 231), Grey555(D(10, 31)));
  EXPECT_EQ(ViewPixel(311, 241), Grey555(D(20, 31)));
  EXPECT_EQ(ViewPixel(332, 241), Grey555(D(20, 31)));
  EXPECT_EQ(ViewPixel(322, 251), Grey555(D(20, 31)));
  EXPECT_EQ(ViewPixel(100, 300), Grey555(D(20, 31)));
  // The coloured pass: code 30 takes T1[10] = 23 off red and 11 off green.
  SetBoolOption(u"ColoredLighting", true);
  RedrawWhole();
  // Each channel loses its own amount from darkness 20: red 20 - 23 stops at 0, green is 20 - 11 =
  // 9, and blue keeps 20. Ground outside the shape is the same as in the plain pass.
  EXPECT_EQ(ViewPixel(322, 241), uint16_t(D(0, 31) << 10 | D(9, 31) << 5 | D(20, 31)));
  EXPECT_EQ(ViewPixel(100, 300), Grey555(D(20, 31)));
}

TEST_F(ViewTest, InTheDisplayFormat565TheLightPassConverts) {
  testdata::RegisterSolidLandArt(3, kWhite);
  scene->CommitTiles();
  LandAround(12, 3);
  Look();
  SetUse565(true);
  RedrawWhole();
  // White moves from 555 to 565 with green shifted to its five upper bits: 31 << 11, 31 << 6 and
  // 31 make 0xFFDF. Green's lowest bit stays 0, which is why it is not 0xFFFF.
  EXPECT_EQ(ViewPixel(322, 241), 0xFFDF);
}

TEST_F(ViewTest, RoofsMissingShapesAndBadRecordsLightNothing) {
  testdata::RegisterSolidLandArt(3, kWhite);
  testdata::RegisterSolidStaticArt(kTorch, 1, 1, kWhite);
  testdata::RegisterSolidStaticArt(0x300, 1, 1, kWhite);
  testdata::StaticTileRecord torch;
  torch.flags = 0x800000;
  scene->Tiles().SetStatic(kTorch, torch);
  scene->Tiles().SetStatic(0x300, {});
  scene->CommitTiles();
  LandAround(12, 3);
  testdata::LightShapeRecord lying = testdata::SolidLightShape(20, 20, 31);
  lying.intensities.resize(100);  // the index says 20 x 20
  std::map<int32_t, testdata::LightShapeRecord> shapes{{1, testdata::SolidLightShape(20, 20, 31)}};
  testdata::LightFileBytes bytes = testdata::EncodeLightFiles({{1, shapes[1]}, {2, lying}});
  // Entry 2 claims 20 x 20 but holds 100 bytes.
  bytes.index[2 * 12 + 4] = 100;
  // An index entry is twelve bytes with the length at offset 4, low byte first. The two bytes set
  // here make 100, where a 20 x 20 shape needs 400, so the shape must be refused rather than read
  // past its end.
  bytes.index[2 * 12 + 5] = 0;
  SetLightData(bytes.index, bytes.shapes);
  LightShape shape;
  EXPECT_TRUE(GetLightShape(1, shape));
  EXPECT_FALSE(GetLightShape(2, shape));
  EXPECT_FALSE(GetLightShape(100, shape));
  Look();
  GlobalLightLevel = 20;
  CStaticObject* t = Torch(kX, kY, 0, 1);
  // A floor 5 z above on the tile to the south-east keeps the light in.
  CStaticObject* roof = scene->Static(kX + 1, kY + 1, 5, 0x300);
  RedrawWhole();
  EXPECT_EQ(ViewPixel(322, 241), Grey555(D(20, 31)));
  roof->RemoveFromWorld();
  RedrawWhole();
  // Without the floor, intensity 31 is more than darkness 20 and the result stops at 0, so the
  // ground shows its full white.
  EXPECT_EQ(ViewPixel(322, 241), kWhite);
  // Light id 100 adds no rectangle and no light; nor does a bad record.
  for (int32_t id : {100, 2}) {
    // Changes the id of a source that is already placed, so both the rectangle and the next
    // drawing have to look the shape up again.
    t->direction = uint8_t(id);
    ClearDirtyRectangles();
    InvalidateLightSourceRect(t);
    EXPECT_EQ(DirtyRectCount(), 0) << id;
    RedrawWhole();
    EXPECT_EQ(ViewPixel(322, 241), Grey555(D(20, 31))) << id;
  }
  // Without light files every source is ignored.
  t->direction = 1;
  SetLightData({}, {});
  RedrawWhole();
  EXPECT_EQ(ViewPixel(322, 241), Grey555(D(20, 31)));
  FreeLightData();
  LoadLightData();  // no files in the data root
  EXPECT_FALSE(GetLightShape(1, shape));
}

TEST_F(ViewTest, AnEquippedLightFollowsItsMobile) {
  testdata::RegisterSolidLandArt(3, kWhite);
  constexpr int32_t kLantern = 0xA22;
  testdata::StaticTileRecord lantern;
  lantern.flags = 0x800000;
  lantern.hue = 1;  // the light field gives the id of a held light
  scene->Tiles().SetStatic(kLantern, lantern);
  scene->CommitTiles();
  LandAround(12, 3);
  LoadShapes({{1, testdata::SolidLightShape(20, 20, 31)}});
  Look();
  GlobalLightLevel = 20;
  auto* mobile = new CMobile(0x55, 400, 0);
  mobile->PlaceAt({int16_t(kX + 2), int16_t(kY), 0});
  CItem* item = CreateItem(ItemSerial(7), kLantern, 0);
  ASSERT_TRUE(item->EquipOnMobile(mobile, 2));
  // Creating and equipping the item may have listed rectangles of their own. The count that
  // follows is about the light's rectangle alone.
  ClearDirtyRectangles();
  InvalidateLightSourceRect(item);
  // The mobile's anchor is one column right of its tile's centre.
  ASSERT_EQ(DirtyRectCount(), 1);
  EXPECT_TRUE(SameRect(DirtyRectAt(0), {357, 252, 377, 272}));
  RedrawWhole();
  EXPECT_EQ(ViewPixel(367, 262), kWhite);
  mobile->MoveTo({int16_t(kX + 2), int16_t(kY + 2), 0});
  RedrawWhole();
  EXPECT_EQ(ViewPixel(367, 262), Grey555(D(20, 31)));
  // Two steps in y move a position 44 left and 44 down, and the light goes along. The check before
  // this one makes sure that nothing of it stays at the old place.
  EXPECT_EQ(ViewPixel(367 - 44, 262 + 44), kWhite);
}

// ---- the see-through circle ----

TEST_F(ViewTest, CircleSettersClampAndChooseTheBlend) {
  // Radius 1 is raised to 2. A squared radius that is a power of two can be divided by with a
  // shift: 2 squared is 4, and 300 is lowered to 256, whose square is 65536, a shift of 16. The
  // square of 100 is 10000, which needs the division.
  SetCircleTransRadius(1);
  EXPECT_EQ(GetCircleTrans().radius, 2);
  EXPECT_EQ(GetCircleTrans().radiusSquared, 4);
  EXPECT_EQ(GetCircleTrans().blend, &BlendCircleTransPixelShift);
  SetCircleTransRadius(300);
  EXPECT_EQ(GetCircleTrans().radiusSquared, 65536);
  EXPECT_EQ(GetCircleTrans().shift, 16);
  SetCircleTransRadius(100);
  EXPECT_EQ(GetCircleTrans().blend, &BlendCircleTransPixelDiv);
  SetCircleTransPos(-5, 10000);
  EXPECT_EQ(GetCircleTrans().centreX, 0);
  EXPECT_EQ(GetCircleTrans().centreY, H() - 1);
  // The circle is global, so the centre and radius are put back for the tests that follow.
  SetCircleTransPos(W() / 2, H() / 2);
  SetCircleTransRadius(64);
}

// The see-through circle follows the player: a step of the player redraws
// the circle's box when the option is on, and only then.
TEST_F(ViewTest, APlayersStepRedrawsTheSeeThroughCircle) {
  SetCircleTransPos(W() / 2, H() / 2);
  SetCircleTransRadius(64);
  // A copy, so that what is compared later is the box as it was before the steps.
  const GumpRect box = GetCircleTrans().box;
  struct Case {
    bool option;
    bool player;
    int32_t rects;
  } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
  auto* other = new CMobile(0x70, 400, 0);
  other->PlaceAt({int16_t(kX + 3), int16_t(kY), 0});
  for (const Case& c : cases) {
    SetBoolOption(u"UseCircleTrans", c.option);
    ClearDirtyRectangles();
    // Called directly in place of a real step. With the option on, another mobile lists nothing,
    // which shows that the circle belongs to the player and not to mobiles in general.
    InvalidateMobileLights(c.player ? g_PlayerObject : other);
    ASSERT_EQ(DirtyRectCount(), c.rects) << c.option << c.player;
    if (c.rects == 0) continue;
    const GumpRect r = DirtyRectAt(0);
    EXPECT_EQ(r.left, box.left);
    EXPECT_EQ(r.top, box.top);
    EXPECT_EQ(r.right, box.right);
    EXPECT_EQ(r.bottom, box.bottom);
  }
  SetBoolOption(u"UseCircleTrans", false);
  ClearDirtyRectangles();
}

TEST_F(ViewTest, OnlyStaticsAboveThePlayerInTheBoxAreSeenThrough) {
  testdata::StaticTileRecord wall;
  wall.height = 20;
  scene->Tiles().SetStatic(0x400, wall);
  scene->Tiles().SetStatic(6040, wall);
  testdata::RegisterSolidStaticArt(0x400, 44, 90, 0x7C00);
  testdata::RegisterSolidStaticArt(6040, 44, 90, 0x7C00);
  scene->CommitTiles();
  SetCircleTransPos(W() / 2, H() / 2);
  SetCircleTransRadius(64);
  // A tile's square is 44 pixels wide, so starting it 22 left of and above the middle puts its
  // centre on the circle's centre.
  scene->LookAt(kX, kY, 0, W() / 2 - 22, H() / 2 - 22);
  // With height 20, this wall's top is at z = 20, while the next one starts at -16 and ends at 4.
  // They share tile and graphic, so height alone decides between them.
  CStaticObject* high = scene->Static(kX + 1, kY + 1, 0, 0x400);
  CStaticObject* low = scene->Static(kX + 1, kY + 1, -16, 0x400);
  // Same place, height and art size as the first wall, so it can only be its graphic that keeps it
  // solid. The item below likewise differs from that wall by being an item and not a static.
  CStaticObject* excluded = scene->Static(kX + 1, kY + 1, 0, 6040);
  // Nine steps in x and nine back in y move it 18 * 22 = 396 pixels to the right at the same
  // screen height, far outside the box of a circle of radius 64.
  CStaticObject* far = scene->Static(kX + 9, kY - 9, 0, 0x400);
  CItem* item = scene->Item(ItemSerial(3), kX + 1, kY + 1, 0, 0x400);
  EXPECT_TRUE(IsInCircleTrans(high));
  EXPECT_FALSE(IsInCircleTrans(low));
  EXPECT_FALSE(IsInCircleTrans(excluded));
  EXPECT_FALSE(IsInCircleTrans(far));
  EXPECT_FALSE(IsInCircleTrans(item));
}

TEST_F(ViewTest, TheCircleBlendsFromTheBackgroundAtTheCentreToTheSpriteAtTheRim) {
  SetCircleTransRadius(8);  // r2 = 64, a power of two
  SetCircleTransPos(50, 50);
  testdata::RegisterSolidStaticArt(0x500, 40, 1, 0x7C00);
  // Static art follows the 0x4000 land entries in the art index, hence the offset.
  const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + 0x500));
  ASSERT_NE(art, nullptr);
  std::vector<uint16_t> buffer(100 * 100, 0x001F);
  SetBlitTarget(buffer.data(), 100, 100);
  DrawRleSpriteThroughCircle(SpanCopy, art, {0, 0, 100, 100}, 30, 50);
  EXPECT_EQ(buffer[50 * 100 + 50], 0x001F);  // centre: the background
  EXPECT_EQ(buffer[50 * 100 + 58], 0x7C00);  // rim: the sprite
  EXPECT_EQ(buffer[50 * 100 + 66], 0x7C00);  // outside
  // The sprite is one row from x = 30 to 69 through the centre. At x = 54 the distance is 4,
  // squared 16, so the sprite has weight 16 of 64 and the background 48. Red becomes 31 * 16 / 64
  // = 7 and blue 31 * 48 / 64 = 23, both rounded down.
  EXPECT_EQ(buffer[50 * 100 + 54], BlendCircleTransPixelShift(0x7C00, 0x001F, 16));
  EXPECT_EQ(buffer[50 * 100 + 54], uint16_t((31 * 16 / 64) << 10 | (31 * 48 / 64)));
  SetCircleTransRadius(64);
  SetCircleTransPos(W() / 2, H() / 2);
}

// ---- seasons ----

TEST_F(ViewTest, SeasonsSwapLandAndStatics) {
  // In these cases mode 3 changes land, while modes 0 and 2 change statics. Mode 4 also looks at
  // the player: at x = 6143 it holds and 3127 becomes 7086, at 6144 it falls back to season 1 and
  // nothing is swapped. With no player the season stays 4 but static 3127 keeps its graphic.
  struct Case {
    int32_t mode;
    int32_t playerX;  // -1: no player
    int32_t land, landShown, staticGraphic, staticShown, effective;
  } cases[] = {
      {3, -1, 197, 283, 3239, 3239, 3},       {3, -1, 200, 200, 3340, 3340, 3},
      {3, -1, 1540, 285, 3127, 3127, 3},      {0, -1, 197, 197, 3239, 3204, 0},
      {0, -1, 1, 1, 3347, 3375, 0},           {2, -1, 197, 197, 3212, 3270, 2},
      {2, -1, 5, 5, 3481, 3483, 2},           {1, -1, 197, 197, 3239, 3239, 1},
      {4, 6144, 197, 197, 3127, 3127, 1},     {4, 6143, 197, 197, 3127, 7086, 4},
      {4, 6143, 0x4000, 0x4000, 7038, 7732, 4}, {4, -1, 5, 5, 3127, 3127, 4},
  };
  for (const Case& c : cases) {
    // The player of the last case is removed first, so a case with -1 really runs without one.
    DeletePlayerObject();
    if (c.playerX >= 0) {
      MakePlayer();
      g_PlayerObject->x = int16_t(c.playerX);
    }
    SetSeasonMode(c.mode);
    EXPECT_EQ(GetSeasonalArtId(c.land), c.landShown) << c.mode << ":" << c.land;
    EXPECT_EQ(GetSeasonalStaticId(c.staticGraphic), c.staticShown) << c.mode << ":" << c.staticGraphic;
    EXPECT_EQ(GetEffectiveSeason(), c.effective) << c.mode;
  }
  EXPECT_EQ(GetSeasonalArtId(0x4000), 0x4000);
  // Statics are created with the season's graphic.
  DeletePlayerObject();
  SetSeasonMode(0);
  CStaticObject* s = CreateStaticObject(3239);
  EXPECT_EQ(s->graphic, 3204);
  s->Release();
}

// ---- the equipment layer order ----

class LayerOrderTest : public worldtest::WorldTest {
 protected:
  // One graphic per animation id, items in the layers.
  CItem* Wear(int32_t layer, int32_t anim, int32_t graphic = -1) {
    // By default each layer has its own graphic, so wearing something else in a layer rewrites
    // that one tile record and leaves the other layers' animation ids alone.
    if (graphic < 0) graphic = 0x1000 + layer;
    testdata::StaticTileRecord r;
    r.animId = uint16_t(anim);
    tiles.SetStatic(graphic, r);
    ParseTileData(tiles.Bytes());
    CItem* item = CreateItem(ItemSerial(uint32_t(100 + layer)), graphic, 0);
    layers[layer] = item;
    // Each item made is kept here for TearDown to release. The layers array holds only the latest
    // item of a layer and cannot serve for that once a layer has been worn twice.
    items.emplace_back(item);
    return item;
  }
  void TearDown() override {
    for (CItem* i : items) i->Release();
    WorldTest::TearDown();
  }
  std::vector<int32_t> Order() {
    uint8_t order[kLayerOrderLength];
    BuildPaperdollLayerOrder(order, layers);
    return std::vector<int32_t>(order, order + kLayerOrderLength);
  }
  static std::vector<int32_t> Fixed(int32_t n) {
    // The second order differs from the first by layer 19, which moves from before 13 to after 15.
    // The third also brings 13 forward to right after 20. Callers count from 1.
    static const std::vector<int32_t> orders[3] = {
        {20, 5, 4, 3, 24, 19, 13, 17, 8, 14, 15, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 9, 25},
        {20, 5, 4, 3, 24, 13, 17, 8, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 9, 25},
        {20, 13, 5, 4, 3, 24, 17, 8, 14, 15, 19, 7, 23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 9, 25}};
    return orders[n - 1];
  }
  // Returns the vector's size when the layer is not there, so a comparison of two positions can
  // still be made without reading outside.
  static int32_t IndexOf(const std::vector<int32_t>& v, int32_t layer) {
    return int32_t(std::find(v.begin(), v.end(), layer) - v.begin());
  }
  testdata::TileDataWriter tiles;
  CItem* layers[kMobileLayers] = {};
  std::vector<CItem*> items;
};

// The layers add up over the steps: id 528 in layer 19 picks the second order, 538 in layer 13
// leaves it, and 922 there picks the third once flag 0x20 is set. The third is therefore tested
// before the second.
TEST_F(LayerOrderTest, TheWornItemsChooseTheOrder) {
  EXPECT_EQ(Order(), Fixed(1));
  Wear(19, 528);
  EXPECT_EQ(Order(), Fixed(2));
  Wear(13, 538);
  EXPECT_EQ(Order(), Fixed(2));
  Wear(13, 922);
  EXPECT_EQ(Order(), Fixed(2)) << "order 3 needs the newer features";
  SetCharacterListFlags(0x20);
  EXPECT_EQ(Order(), Fixed(3)) << "even with the layer-19 id 528";
  // The flags are global, and the next test expects the first order as its base.
  SetCharacterListFlags(0);
}

// Each group puts on items and checks where a layer ends up. In the first fixed order 5 comes
// before 4, and id 920 in layer 4 turns the pair round. The later group moves 17 behind 12, 20
// from the front to behind 22, and 10 behind 6.
TEST_F(LayerOrderTest, ItemsMoveWithinTheOrder) {
  Wear(5, 400);
  Wear(4, 920);
  std::vector<int32_t> o = Order();
  EXPECT_EQ(IndexOf(o, 4) + 1, IndexOf(o, 5));
  Wear(4, 491);
  Wear(3, 400);
  o = Order();
  EXPECT_LT(IndexOf(o, 3), IndexOf(o, 4)) << "a skirt goes over the shoes";
  Wear(4, 996);
  o = Order();
  EXPECT_EQ(IndexOf(o, 3) + 1, IndexOf(o, 4));
  Wear(17, 568);
  Wear(20, 896);
  Wear(6, 425);
  Wear(10, 471);
  o = Order();
  EXPECT_EQ(IndexOf(o, 12) + 1, IndexOf(o, 17));
  EXPECT_EQ(IndexOf(o, 22) + 1, IndexOf(o, 20));
  EXPECT_EQ(IndexOf(o, 6) + 1, IndexOf(o, 10));
  EXPECT_EQ(int32_t(o.size()), kLayerOrderLength);
  uint8_t order[kLayerOrderLength];
  for (int32_t i = 0; i < kLayerOrderLength; ++i) order[i] = uint8_t(Fixed(1)[size_t(i)]);
  MoveLayerAfter(order, 30, 5);  // not in the order
  // Moving a layer behind itself must leave the order as it was. Taking it out first and then
  // searching for it would lose it.
  MoveLayerAfter(order, 5, 5);
  EXPECT_EQ(std::vector<int32_t>(order, order + kLayerOrderLength), Fixed(1));
}

TEST_F(LayerOrderTest, CoveredLayersAreHidden) {
  struct Case {
    // A graphic of -1 stands for one that does not matter. Neighbouring cases often differ in one
    // value: layer 23 hides 4 with id 400 but not with 455, and layer 22 hides 6 with graphic
    // 0x204E but not with an ordinary one.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> worn;  // layer, anim, graphic
    int32_t layer;
    bool hidden;
  } cases[] = {
      {{{3, 400, -1}}, 3, false},
      {{{3, 400, -1}, {4, 401, 0x1411}}, 3, true},
      {{{3, 400, -1}, {24, 402, -1}}, 3, true},
      {{{4, 400, -1}, {24, 402, -1}}, 4, true},
      {{{4, 491, -1}, {23, 400, -1}}, 4, true},
      {{{4, 491, -1}, {23, 455, -1}}, 4, false},
      {{{4, 491, -1}, {23, 455, -1}, {22, 400, -1}}, 4, true},
      {{{4, 491, -1}, {22, 553, -1}}, 4, false},
      {{{4, 400, -1}, {22, 400, -1}}, 4, false},
      {{{6, 400, -1}, {22, 400, 0x204E}}, 6, true},
      {{{11, 400, -1}, {22, 400, 0x2685}}, 11, true},
      {{{6, 400, -1}, {22, 400, -1}}, 6, false},
      {{{13, 400, -1}, {22, 400, -1}}, 13, true},
      {{{19, 400, -1}, {22, 400, -1}}, 19, true},
      {{{17, 568, -1}, {22, 400, -1}}, 17, true},
      {{{17, 400, -1}, {22, 400, -1}}, 17, false},
      {{{23, 484, -1}, {4, 512, -1}}, 23, true},
      {{{23, 484, -1}, {4, 400, -1}}, 23, false},
      {{{25, 400, -1}, {22, 400, -1}}, 25, false},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(layers), std::end(layers), nullptr);
    // Counts up within a case, so two items with different animation ids never share a tile
    // record. It starts over for the next case, whose items write the records anew.
    int32_t graphic = 0x2000;
    for (const auto& [layer, anim, g] : c.worn) Wear(layer, anim, g >= 0 ? g : graphic++);
    EXPECT_EQ(IsEquipLayerHidden(c.layer, layers), c.hidden) << "layer " << c.layer;
  }
}

// ---- the fade's darkening ----

TEST(DarkenPixels, EachNonZeroChannelDropsByOne) {
  // The pixels are 1, 1, 1, then white, then red 1 alone, then black. White goes to 30 in each
  // channel, 0x7BDE. A channel at 0 has to stay there, since subtracting from it would borrow from
  // the channel next to it.
  uint16_t p[4] = {0x0421, 0x7FFF, 0x0400, 0};
  DarkenPixels(p, 4);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0x7BDE);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 0);
  DarkenPixels(p, 1);
  EXPECT_EQ(p[0], 0);
  SetUse565(true);
  uint16_t q[2] = {0xFFFF, 0x0841};  // 565 white; channels 1, 1 (green's top bits), 1
  DarkenPixels(q, 2);
  // The format is global, so it is put back before the checks. In 565, green is treated as its
  // five upper bits: white becomes 30 << 6 there, with the lowest green bit cleared.
  SetUse565(false);
  EXPECT_EQ(q[0], uint16_t(30 << 11 | 30 << 6 | 30));
  EXPECT_EQ(q[1], 0);
}

}  // namespace
