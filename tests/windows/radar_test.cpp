// The radar over small facets written with the data writers: land colours
// and slopes, statics and items by height, trees, the facet wrap and the
// void beyond it, cells near the origin, malformed records, when it renders,
// the blink, the pointer, and the frame it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/hues.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/image_check.h"
#include "tests/support/startup_data.h"
#include "tests/world/terrain_fixture.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "windows/game_windows.h"
#include "windows/radar.h"

namespace {

using testsupport::MapWriter;
using testsupport::StaticPlacement;

constexpr uint16_t C(int r, int g, int b) { return uint16_t(r << 10 | g << 5 | b); }
constexpr uint16_t kGrey243 = C(30, 30, 30);
constexpr uint16_t kRim = C(20, 14, 8);
constexpr int32_t kSmallSide = 40, kLargeSide = 80;

// Land tiles and their table colours.
constexpr uint16_t kPlain = 5, kWhiteTile = 7, kBlackTile = 9, kShore = 168, kOther = 6;
constexpr uint16_t kPlainColour = C(20, 20, 20), kOtherColour = C(0, 0, 25);
// Statics: a box, a roof (height 4), a wall (height 20), a tree, a lamp
// of height 10.
constexpr uint16_t kBox = 0x100, kRoofTile = 0x101, kWallTile = 0x102, kTree = 0x103,
                   kLamp = 0x104, kBrightRock = 4846;
constexpr uint16_t kBoxColour = C(5, 25, 5), kRoofColour = C(10, 10, 10), kWallColour = C(25, 5, 5),
                   kTreeColour = C(10, 10, 10), kLampColour = C(10, 0, 0), kRockColour = C(10, 10, 0);

class RadarTest : public worldtest::TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    platform::InitDisplay(true);
    InitGumpSystem();
    testsupport::UseDataRoot(dir_.Path());
    testdata::RegisterGumpArt(5010, testdata::EncodeGumpArt(kSmallSide, kSmallSide,
                                                            testsupport::RadarFramePixels(kSmallSide, kRim)));
    testdata::RegisterGumpArt(5011, testdata::EncodeGumpArt(kLargeSide, kLargeSide,
                                                            testsupport::RadarFramePixels(kLargeSide, kRim)));
    RegisterRadarWindow();
    SetSeasonMode(0);
    SetBoolOption(u"TreeCanopies", true);
    testdata::TileDataWriter w;
    w.SetStatic(kBox, {0, 0, 0, 0, 0, 0, 0, 0, "box"});
    w.SetStatic(kRoofTile, {0x10000000, 0, 0, 0, 0, 0, 0, 4, "roof"});
    w.SetStatic(kWallTile, {0x10, 0, 0, 0, 0, 0, 0, 20, "wall"});
    w.SetStatic(kTree, {0x20000, 0, 0, 0, 0, 0, 0, 0, "tree"});
    w.SetStatic(kLamp, {0, 0, 0, 0, 0, 0, 0, 10, "lamp"});
    w.SetStatic(kBrightRock, {0, 0, 0, 0, 0, 0, 0, 0, "rock"});
    ParseTileData(w.Bytes());
    colours_.assign(0x10000, 0);
    colours_[kPlain] = kPlainColour;
    colours_[kOther] = kOtherColour;
    colours_[kWhiteTile] = 0x7FFF;
    colours_[kShore] = kPlainColour;
    colours_[2] = C(1, 2, 3);  // never shown: tile 2 is always light grey
    colours_[0x4000 + kBox] = kBoxColour;
    colours_[0x4000 + kRoofTile] = kRoofColour;
    colours_[0x4000 + kWallTile] = kWallColour;
    colours_[0x4000 + kTree] = kTreeColour;
    colours_[0x4000 + kLamp] = kLampColour;
    colours_[0x4000 + kBrightRock] = kRockColour;
  }
  void TearDown() override {
    delete GetRadarGump();
    ShutdownGumpSystem();
    ClearGumpFactoryRegistrations();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    SetSeasonMode(0);
    SetBoolOption(u"TreeCanopies", true);
    TerrainTest::TearDown();
  }
  // Writes the colours, mounts the facet and opens a radar at the centre.
  CRadarGump* Open(int32_t facet, const MapWriter& map, const std::vector<StaticPlacement>& statics,
                   int32_t cx, int32_t cy, int32_t art = 5010) {
    EXPECT_TRUE(testsupport::WriteRadarColours(dir_.File("radarcol.mul"), colours_));
    Mount(facet, map, statics);
    MoveCentre(cx, cy);
    return new CRadarGump(10, 10, art);
  }
  // The map pixel of a world cell, without the display's high bit.
  static uint16_t At(const CRadarGump& r, int32_t x, int32_t y) {
    const int32_t c = x - (g_WorldCentre.x - r.MapWidth() / 2);
    const int32_t row = y - (g_WorldCentre.y - r.MapHeight() / 2);
    EXPECT_TRUE(c >= 0 && row >= 0 && c < r.MapWidth() && row < r.MapHeight()) << x << "," << y;
    return uint16_t(r.MapPixels()[size_t(row) * size_t(r.MapWidth()) + size_t(c)] & 0x7FFF);
  }
  static GumpImage MapImage(const CRadarGump& r) {
    GumpImage out(uint16_t(r.MapWidth()), uint16_t(r.MapHeight()));
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = r.MapPixels()[i] & 0x7FFF;
    return out;
  }
  std::vector<uint16_t> colours_;
};

MapWriter PlainLand(int32_t blocksHigh, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MapWriter map(blocksHigh);
  map.Fill(x0, y0, x1, y1, kPlain, 0);
  return map;
}

TEST_F(RadarTest, LandColoursAndSlopeShading) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  map.Set(91, 91, 2, 0);
  map.Set(92, 91, kWhiteTile, 0);
  // One raised cell shades its four neighbours: up-left and right dimmer
  // (classes 1 and 3), itself and the one below brighter (classes 5, 7).
  map.Set(96, 96, kPlain, 10);
  // The same around an excepted shore tile, and a black tile brightened.
  map.Fill(102, 102, 103, 103, kShore, 0);
  map.Set(103, 103, kShore, 10);
  map.Set(106, 106, kBlackTile, 10);
  CRadarGump* r = Open(2, map, {}, 100, 100);
  ASSERT_EQ(r->MapWidth(), 20);
  ASSERT_EQ(r->MapHeight(), 20);
  GumpImage expected(20, 20, kPlainColour);
  auto set = [&](int32_t x, int32_t y, uint16_t c) { expected.At(x - 90, y - 90) = c; };
  set(91, 91, kGrey243);
  set(92, 91, kGrey243);
  set(95, 95, C(16, 16, 16));  // 1000 - 20 x 10
  set(96, 95, C(16, 16, 16));
  set(96, 96, C(24, 24, 24));  // 1000 + 20 x 10
  set(95, 96, C(24, 24, 24));
  // The four shore cells that the raised shore cell shades keep their colour.
  set(105, 105, C(16, 16, 16));
  set(106, 105, C(16, 16, 16));
  set(106, 106, 0);  // black stays black, nothing divided by zero
  set(105, 106, C(24, 24, 24));
  EXPECT_EQ(testdata::CompareImages(MapImage(*r), expected, "radar_land"), "");
}

TEST_F(RadarTest, StaticsByHeightRoofsUpLeftWallsOneLower) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  const std::vector<StaticPlacement> statics = {
      {kBox, 92, 92, 5, 0},        // above the land
      {kBox, 93, 92, -5, 0},       // below it: hidden
      {kRoofTile, 96, 96, 0, 0},   // drawn at (95, 95), brightened by height 4
      {kWallTile, 98, 92, 0, 0},   // effective z -1: under the land
      {kWallTile, 99, 92, 1, 0},   // effective z 0: shown
      {kLamp, 100, 92, 0, 0},      // height 10: x 1.6, limited to 31
      {kBrightRock, 101, 92, 0, 0},  // x 1.28
      {kBox, 102, 92, 0, 2},       // hue 2: ramp of hue entry 1 by red (5)
  };
  for (int i = 0; i < 32; ++i) HueTable[1].colours[i] = C(0, i, 31 - i);
  CRadarGump* r = Open(2, map, statics, 100, 100);
  EXPECT_EQ(At(*r, 92, 92), kBoxColour);
  EXPECT_EQ(At(*r, 93, 92), kPlainColour);
  EXPECT_EQ(At(*r, 95, 95), C(12, 12, 12));
  EXPECT_EQ(At(*r, 96, 96), kPlainColour);
  EXPECT_EQ(At(*r, 98, 92), kPlainColour);
  EXPECT_EQ(At(*r, 99, 92), kWallColour);
  EXPECT_EQ(At(*r, 100, 92), C(16, 0, 0));
  EXPECT_EQ(At(*r, 101, 92), C(12, 12, 0));
  EXPECT_EQ(At(*r, 102, 92), C(0, 5, 26));
  EXPECT_EQ(r->Heights()[size_t(95 - 90) * 20 + (95 - 90)], 0 + 4 + 1);
  HueTable[1] = HueEntry{};
}

// A table entry of 0 is black: a static or an item with it covers the land
// under it like any other colour.
TEST_F(RadarTest, ATableColourOfZeroDrawsBlack) {
  constexpr uint16_t kDark = 0x105;  // no table colour
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  CItem* item = CreateItem(ItemSerial(4), kDark, 0);
  item->PlaceAt({94, 94, 5});
  CRadarGump* r = Open(2, map, {{kDark, 92, 92, 5, 0}, {kDark, 93, 92, -5, 0}}, 100, 100);
  EXPECT_EQ(At(*r, 92, 92), 0);
  EXPECT_EQ(r->Heights()[size_t(92 - 90) * 20 + (92 - 90)], 5);
  EXPECT_EQ(At(*r, 93, 92), kPlainColour);  // below the land: hidden
  EXPECT_EQ(At(*r, 94, 94), 0);
  EXPECT_EQ(r->Heights()[size_t(94 - 90) * 20 + (94 - 90)], 5);
}

TEST_F(RadarTest, AHighRoofStaysAboveALowerItem) {
  // z 120 + height 4 + 1 = 125 would still fit a byte; 127 + 250 + 1 would
  // not, so the item below must lose.
  testdata::TileDataWriter w;
  w.SetStatic(kRoofTile, {0x10000000, 0, 0, 0, 0, 0, 0, 250, "tall roof"});
  w.SetStatic(kBox, {0, 0, 0, 0, 0, 0, 0, 0, "box"});
  ParseTileData(w.Bytes());
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  CItem* item = CreateItem(ItemSerial(1), kBox, 0);
  item->PlaceAt({95, 95, 100});
  CRadarGump* r = Open(2, map, {{kRoofTile, 96, 96, 127, 0}}, 100, 100);
  EXPECT_EQ(At(*r, 95, 95), kRoofColour);
}

TEST_F(RadarTest, TreesAreSeventeenPixelsOrOneInWinterWithoutCanopies) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  const std::vector<StaticPlacement> statics = {{kTree, 100, 100, 0, 0}};
  auto count = [](const CRadarGump& r) {
    return std::count(r.Heights().begin(), r.Heights().end(), INT16_MAX);
  };
  CRadarGump* r = Open(2, map, statics, 100, 100);
  EXPECT_EQ(count(*r), 17);
  // (100 + 0 + 100 + 0x103) mod 3 = 0: pattern 0 has (1, -2) but not (-1, -2).
  EXPECT_EQ(At(*r, 99, 98), kPlainColour);
  EXPECT_EQ(At(*r, 100, 100), kTreeColour);
  EXPECT_EQ(At(*r, 101, 98), C(4, 4, 4));  // 1000 - 400 - 200
  delete r;
  SetSeasonMode(3);
  SetBoolOption(u"TreeCanopies", false);
  r = new CRadarGump(10, 10, 5010);
  EXPECT_EQ(count(*r), 0);
  EXPECT_EQ(At(*r, 100, 100), kTreeColour);
  EXPECT_EQ(At(*r, 101, 98), kPlainColour);
  SetBoolOption(u"TreeCanopies", true);
  delete r;
  r = new CRadarGump(10, 10, 5010);
  EXPECT_EQ(count(*r), 17);
}

TEST_F(RadarTest, GraphicsBeyondTheTableAndFarRecordsDrawNothing) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  const std::vector<StaticPlacement> statics = {
      {0xFFF0, 92, 92, 10, 0}, {kBox, 96, 96, 10, 0}, {kBox, 97, 96, 10, 0}, {kBox, 98, 96, 10, 0}};
  ASSERT_TRUE(testsupport::WriteRadarColours(dir_.File("radarcol.mul"), colours_));
  // Rewrite the in-block x of the records of block (12, 12): 200 (outside
  // every map) and 9 (one block to the east).
  const std::string m = dir_.File("map.mul"), i = dir_.File("staidx.mul"), d = dir_.File("statics.mul");
  ASSERT_TRUE(map.Write(m));
  ASSERT_TRUE(testsupport::WriteStatics(i, d, 200, statics));
  std::vector<uint8_t> bytes = testsupport::ReadBytes(d);
  ASSERT_EQ(bytes.size(), 28u);
  bytes[7 + 2] = 200;
  bytes[14 + 2] = 9;
  ASSERT_TRUE(testsupport::WriteBytes(d, bytes));
  Map(GetFacetMapFileId(2), m);
  Map(GetFacetStaticsIndexFileId(2), i);
  Map(GetFacetStaticsFileId(2), d);
  SetCurrentFacet(2);
  SetFacet(2);
  MoveCentre(100, 100);
  CItem* item = CreateItem(ItemSerial(2), 0xFFF0, 0);
  item->PlaceAt({93, 93, 20});
  CItem* far = CreateItem(ItemSerial(3), kBox, 0);
  far->PlaceAt({30000, -30000, 20});
  CRadarGump r(10, 10, 5010);
  EXPECT_EQ(At(r, 92, 92), kPlainColour);
  // An item keeps 14 bits of its graphic (0x3FF0), which lies inside the
  // table: its entry of 0 is black.
  EXPECT_EQ(item->graphic, 0x3FF0);
  EXPECT_EQ(At(r, 93, 93), 0);
  EXPECT_EQ(At(r, 96, 96), kPlainColour);  // moved 200 cells east
  EXPECT_EQ(At(r, 105, 96), kBoxColour);   // moved to x 9 of the block
  EXPECT_EQ(At(r, 98, 96), kBoxColour);
}

TEST_F(RadarTest, TheWrapBringsTheWestEdgeBesideTheEast) {
  colours_[0] = C(3, 0, 0);
  MapWriter map(512);
  map.Fill(0, 96, 7, 103, kOther, 0);
  CRadarGump* r = Open(0, map, {}, 5118, 100, 5011);
  ASSERT_EQ(r->MapWidth(), 40);
  // Columns for x 5120 on are cells 0.. of the facet; beside them the
  // unwritten east edge reads tile 0.
  EXPECT_EQ(At(*r, 5119, 100), C(3, 0, 0));
  for (int32_t x = 5120; x < 5128; ++x) EXPECT_EQ(At(*r, x, 100), kOtherColour) << x;
  EXPECT_EQ(At(*r, 5128, 100), C(3, 0, 0));
}

TEST_F(RadarTest, BeyondTheWrapWidthTheOuterAreaIsVoid) {
  MapWriter map(512);
  map.Set(0, 0, kOther, 0);
  CRadarGump* r = Open(0, map, {}, 5125, 5);
  const uint16_t key = r->KeyColour();
  auto raw = [&](int32_t x, int32_t y) {
    return r->MapPixels()[size_t(y - (5 - 10)) * 20 + size_t(x - (5125 - 10))];
  };
  EXPECT_EQ(raw(5119, 3), key);  // west of the outer area
  EXPECT_EQ(raw(5125, -1), key);  // north of the facet
  EXPECT_NE(raw(5125, 3), key);  // inside the outer area
  // The void shows as the frame's key colour in the display.
  const GumpImage* display = r->Display();
  EXPECT_EQ(std::count(display->pixels.begin(), display->pixels.end(), key) > 0, true);
}

TEST_F(RadarTest, APlayerAtTheOriginSeesTheFarCornerOfTheFacet) {
  MapWriter map(1448 / 8);
  map.Set(0, 0, kOther, 0);
  map.Set(1447, 1447, kOther, 0);
  map.Set(1447, 0, kOther, 0);
  CRadarGump* r = Open(4, map, {{kBox, 1, 1, 5, 0}}, 0, 0);
  EXPECT_EQ(At(*r, 0, 0), kOtherColour);
  EXPECT_EQ(At(*r, -1, -1), kOtherColour);
  EXPECT_EQ(At(*r, -1, 0), kOtherColour);
  EXPECT_EQ(At(*r, 1, 1), kBoxColour);
  EXPECT_EQ(At(*r, -2, -2), 0);  // unwritten
}

TEST_F(RadarTest, RendersOnlyWhenSomethingChangedAndBlinksEveryFifthTick) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  CRadarGump* r = Open(2, map, {}, 100, 100);
  EXPECT_EQ(r->RenderCount(), 1);
  r->Render();
  Advance(600);
  r->RefreshIfDue();
  EXPECT_EQ(r->RenderCount(), 1);
  MoveCentre(101, 100);  // one cell
  r->RefreshIfDue();
  EXPECT_EQ(r->RenderCount(), 2);
  MoveCentre(102, 100);
  Advance(100);
  r->RefreshIfDue();  // not yet due
  EXPECT_EQ(r->RenderCount(), 2);
  Advance(400);
  r->RefreshIfDue();
  EXPECT_EQ(r->RenderCount(), 3);
  GlobalLightLevel = 5;
  r->Render();
  EXPECT_EQ(r->RenderCount(), 4);
  RedrawRadar();  // the world model's re-render
  EXPECT_EQ(r->RenderCount(), 5);
  GlobalLightLevel = 0;
  r->Render();

  const GumpImage* display = r->Display();
  auto centre = [&] { return display->At(kSmallSide / 2, kSmallSide / 2); };
  EXPECT_EQ(centre(), 0x7FFF);
  std::vector<uint16_t> seen;
  for (int i = 0; i < 20; ++i) {
    r->BlinkPlayerMark();
    seen.push_back(centre());
  }
  const uint16_t under = seen[4];
  EXPECT_NE(under, 0x7FFF);
  for (int i = 0; i < 20; ++i) {
    const bool white = ((i + 1) / 5) % 2 == 0;
    EXPECT_EQ(seen[size_t(i)], white ? 0x7FFF : under) << i;
  }
}

TEST_F(RadarTest, TheLightLevelIsClampedAndDarkensTheMap) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  CRadarGump* r = Open(2, map, {}, 100, 100);
  GlobalLightLevel = 200;
  PersonalLightLevel = 0;
  r->Render();
  EXPECT_EQ(At(*r, 100, 100), C(0, 0, 0));  // level 31: 20 x 1 / 32
  GlobalLightLevel = 16;
  r->Render();
  EXPECT_EQ(At(*r, 100, 100), C(10, 10, 10));
  PersonalLightLevel = 40;  // a bonus above the level: full light
  GlobalLightLevel = 17;
  r->Render();
  EXPECT_EQ(At(*r, 100, 100), kPlainColour);
}

TEST_F(RadarTest, TheFrameShowsTheMapDiamondAndTheMark) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  CRadarGump* r = Open(2, map, {}, 100, 100);
  r->Link(nullptr);
  EnsureBackBuffer();
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  GumpImage shown(kSmallSide, kSmallSide);
  for (int32_t y = 0; y < kSmallSide; ++y)
    for (int32_t x = 0; x < kSmallSide; ++x)
      shown.At(x, y) = uint16_t(d->LastFrame()[size_t(y + 10) * size_t(d->LastFrameWidth()) +
                                               size_t(x + 10)] & 0x7FFF);
  // Expected: the frame art, its key area filled with the land, the mark.
  GumpImage expected(kSmallSide, kSmallSide);
  const std::vector<uint16_t> art = testsupport::RadarFramePixels(kSmallSide, kRim);
  for (int32_t y = 0; y < kSmallSide; ++y)
    for (int32_t x = 0; x < kSmallSide; ++x) {
      uint16_t p = art[size_t(y) * kSmallSide + size_t(x)];
      if (p == 0x0421) p = kPlainColour;
      expected.At(x, y) = p;
    }
  expected.At(kSmallSide / 2, kSmallSide / 2) = 0x7FFF;
  // Pixels the diagonals miss keep the key colour: find them in the image.
  const GumpImage* display = r->Display();
  for (int32_t y = 0; y < kSmallSide; ++y)
    for (int32_t x = 0; x < kSmallSide; ++x)
      if (display->At(x, y) == 0x0421) expected.At(x, y) = 0x0421;
  EXPECT_EQ(testdata::CompareImages(shown, expected, "radar_frame"), "");
  // Most of the key area is covered.
  const auto key = std::count(display->pixels.begin(), display->pixels.end(), uint16_t(0x0421));
  EXPECT_LT(key, 40);
}

TEST_F(RadarTest, ADoubleClickSwapsTheSizeInPlaceAndADragKeepsItOnScreen) {
  MapWriter map = PlainLand(200, 80, 80, 119, 119);
  ASSERT_TRUE(testsupport::WriteRadarColours(dir_.File("radarcol.mul"), colours_));
  Mount(2, map, {});
  MoveCentre(100, 100);
  CGump* small = OpenGumpByArtId(nullptr, 5010, nullptr, 0, 0);
  ASSERT_NE(small, nullptr);
  small->MoveTo(50, 60, 1, nullptr, 0);
  ASSERT_EQ(GetRadarGump(), small);
  small->HandleLeftButtonDown(20, 20);
  small->HandleLeftButtonUp(20, 20);
  Advance(GetDoubleClickTime() / 2);
  small->HandleLeftButtonDown(20, 20);
  small->HandleLeftButtonUp(20, 20);
  CRadarGump* large = GetRadarGump();
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->artId, 5011);
  EXPECT_EQ(large->MapWidth(), kLargeSide / 2);
  EXPECT_EQ(large->x, 50);
  EXPECT_EQ(large->y, 60);

  // A held press turns into a drag once the double-click time has passed.
  large->HandleLeftButtonDown(30, 30);
  Advance(GetDoubleClickTime() + 1);
  large->HandleMouseTick();
  large->HandleCapturedMouseMove(-5000, -5000);
  EXPECT_EQ(large->x, 160 - kLargeSide);
  EXPECT_EQ(large->y, 160 - kLargeSide);
  large->HandleCapturedMouseMove(30 + 9000, 30 + 9000);
  EXPECT_EQ(large->x, GetScreenWidth() - 160);
  EXPECT_EQ(large->y, GetScreenHeight() - 160);
  large->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(GetRadarGump(), large);  // a drag never swaps
}

TEST(RadarColours, AShortFileFillsWhatItHas) {
  std::vector<uint16_t> table;
  EXPECT_TRUE(ParseRadarColours(testsupport::EncodeRadarColours(std::vector<uint16_t>(65536, 7)), table));
  EXPECT_EQ(table.size(), 65536u);
  EXPECT_FALSE(ParseRadarColours(std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0x9A}, table));
  EXPECT_EQ(table[0], 0x1234);
  EXPECT_EQ(table[1], 0x5678);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table.size(), 65536u);
  EXPECT_FALSE(ParseRadarColours({}, table));
  EXPECT_EQ(std::count(table.begin(), table.end(), 0), 65536);
}

}  // namespace
