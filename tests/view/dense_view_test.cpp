// The full redraw of the dense world the benchmarks draw, pinned to fixed
// pictures: flat and sloped land, the mono and the coloured light pass, few
// and many torches, 555 and 565. A faster redraw must draw the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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
#include "view/light.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/world_draw.h"

namespace {

class DenseViewTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    savedW_ = GetScreenWidth();
    savedH_ = GetScreenHeight();
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetBoolOption(u"DarkNights", false);
    SetScreenResolution(800, 600);
    InitGumpSystem();
    EnsureBackBuffer();
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    ViewRingOffset = 0;
    lights_ = testdata::EncodeLightFiles({{1, testdata::SolidLightShape(120, 100, 20)},
                                          {2, testdata::SolidLightShape(60, 50, 31)}});
    SetLightData(lights_.index, lights_.shapes);
  }
  void TearDown() override {
    SetLightData({}, {});
    SetBoolOption(u"ColoredLighting", true);
    SetUse565(false);
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    ViewRingOffset = 0;
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
    g_RoofState = RoofState{};
    SetScreenResolution(savedW_, savedH_);
    WorldTest::TearDown();
  }
  // FNV-1a over the view's pixels, row by row through the ring.
  static uint64_t ViewHash() {
    const int64_t q = ScreenBufferWidth(), n = q * ScreenBufferHeight();
    const uint16_t* pixels = ScreenBufferPixels();
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < GetScreenHeight(); ++y)
      for (int32_t x = 0; x < GetScreenWidth(); ++x) {
        const uint16_t p = pixels[size_t((ViewRingOffset + y * q + x) % n)];
        h = (h ^ (p & 0xFF)) * 1099511628211ull;
        h = (h ^ (p >> 8)) * 1099511628211ull;
      }
    return h;
  }
  testdata::LightFileBytes lights_;
  int32_t savedW_ = 640, savedH_ = 480;
};

TEST_F(DenseViewTest, TheFullRedrawOfTheDenseWorldDrawsTheFixedPictures) {
  struct Case {
    bool sloped, bare, coloured, use565;
    int32_t torches, level;
    uint64_t hash;
  };
  // Bare: only the land, the mobiles and the torches stay.
  const Case cases[] = {
      {false, false, false, false, 4, 12, 0x2ab4fc410e441633ull},
      {true, false, false, false, 4, 12, 0x2ab4fc410e441633ull},
      {false, true, false, false, 4, 12, 0x46eedcd2583dae20ull},
      {true, true, false, false, 4, 12, 0x4f690c301530b065ull},
      {true, true, true, false, 4, 12, 0xf43073698da46895ull},
      {false, false, false, true, 4, 12, 0x70664136a9887f83ull},
      {true, true, true, true, 4, 12, 0x5038905799a1fa26ull},
      {false, false, false, false, 50, 20, 0x3286fe5662a4acc7ull},
      {false, false, true, false, 50, 20, 0xde5e2b269e41bd4ull},
      {true, true, true, false, 50, 25, 0x9a0f1da81fa1df2ull},
      {false, false, true, true, 50, 20, 0xbca5df66c13ebe49ull},
      {false, false, false, false, 50, 0, 0xee63e59e738b5d30ull},
      {false, false, false, false, 0, 0, 0xee63e59e738b5d30ull},
      {false, false, false, true, 0, 0, 0x8ad74078d6d40c09ull},
  };
  for (const Case& c : cases) {
    ReleaseAllWorldObjects();
    testdata::BuildDenseWorld({800, 600, c.sloped, c.torches});
    // The torches stand above the statics (which would roof them in), and
    // half of them cast the small, bright shape.
    std::vector<CStaticObject*> torches, others;
    for (CStaticObject* o = g_LightListHead; o; o = o->lightNext) torches.push_back(o);
    for (size_t k = 0; k < torches.size(); ++k) {
      torches[k]->direction = uint8_t(1 + (k & 1));
      torches[k]->PlaceAt({torches[k]->x, torches[k]->y, 20});
    }
    if (c.bare) {
      for (int32_t cy = 0; cy < 64; ++cy)
        for (int32_t cx = 0; cx < 64; ++cx)
          for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext)
            if (e->IsGameObject() && std::find(torches.begin(), torches.end(), e) == torches.end())
              others.push_back(static_cast<CStaticObject*>(e));
      for (CStaticObject* o : others) o->RemoveFromWorld();
    }
    g_RoofState.roofCutZ = 127;
    GlobalLightLevel = c.level;
    PersonalLightLevel = 0;
    SetBoolOption(u"ColoredLighting", c.coloured);
    SetUse565(c.use565);
    ClearDirtyRectangles();
    RequestFullViewRedraw();
    RenderWorldView();
    const uint64_t h = ViewHash();
    EXPECT_EQ(h, c.hash) << "sloped " << c.sloped << " bare " << c.bare << " coloured " << c.coloured << " 565 "
                         << c.use565 << " torches " << c.torches << " level " << c.level;
  }

  // Art that reaches into the view from tiles outside it: a tall static
  // and a tall mobile below the view, wide statics left and right of it.
  // The land of every tile they stand on lies wholly outside the view, and
  // they stand in front, so nothing drawn later covers them all. Then the
  // tall static moves to another such tile, the left one goes and the
  // mobile takes a taller body (the cells they leave and enter change), and
  // last the view scrolls a step, so that only the uncovered strips (right
  // and bottom) are drawn.
  struct Reach {
    bool sloped, coloured;
    int32_t torches, level;
    uint64_t full, changed, scrolled;
  };
  const Reach reaching[] = {
      {false, false, 4, 0, 0x8d685c3dff596b3cull, 0xaeb20f8f98cfb0bdull, 0xc82a1b18ddb50111ull},
      {true, false, 4, 0, 0x8d685c3dff596b3cull, 0xaeb20f8f98cfb0bdull, 0xc82a1b18ddb50111ull},
      {false, false, 50, 20, 0x1fcb7ecdc98ff21dull, 0xbf2737d1dd50db40ull, 0x9f06663838e6e60aull},
      {true, true, 50, 20, 0x36b94ec0a285742dull, 0xeefcb27319816c4ull, 0xdeeb640e2fb9b0b2ull},
  };
  constexpr uint16_t kTall = 0x7C00, kLeft = 0x7E00, kRight = 0x7F00;
  // How many view pixels show the colour (the view starts at the ring's start).
  auto count = [](uint16_t colour) {
    const uint16_t* pixels = ScreenBufferPixels();
    int32_t n = 0;
    for (int32_t y = 0; y < GetScreenHeight(); ++y)
      for (int32_t x = 0; x < GetScreenWidth(); ++x)
        n += pixels[size_t(y) * size_t(ScreenBufferWidth()) + size_t(x)] == colour;
    return n;
  };
  auto redraw = [] {
    ClearDirtyRectangles();
    RequestFullViewRedraw();
    RenderWorldView();
    return ViewHash();
  };
  for (const Reach& c : reaching) {
    ReleaseAllWorldObjects();
    testdata::BuildDenseWorld({800, 600, c.sloped, c.torches});
    std::vector<CStaticObject*> torches;
    for (CStaticObject* o = g_LightListHead; o; o = o->lightNext) torches.push_back(o);
    for (CStaticObject* o : torches) o->PlaceAt({o->x, o->y, 20});
    testdata::RegisterSolidStaticArt(0x300, 40, 360, kTall);
    testdata::RegisterSolidStaticArt(0x301, 400, 300, kLeft);
    testdata::RegisterSolidStaticArt(0x302, 400, 300, kRight);
    testdata::RegisterStandingBody(401, 30, 300, 0);
    testdata::RegisterStandingBody(402, 36, 420, 0);
    // Tile (x, y) at height 0 has its top corner at view (22 (x - y) + 400,
    // 22 (x + y - 2000) + 300): these tiles' land lies below, left of and
    // right of the view.
    CStaticObject* tall = CreateStaticObject(0x300);
    tall->PlaceAt({1010, 1010, 0});
    CStaticObject* left = CreateStaticObject(0x301);
    left->PlaceAt({994, 1018, 0});
    CStaticObject* right = CreateStaticObject(0x302);
    right->PlaceAt({1018, 994, 0});
    auto* giant = new CMobile(0x200u, 401, 0);
    giant->direction = 2;
    giant->standing = 1;
    giant->PlaceAt({1012, 1010, 0});
    g_RoofState.roofCutZ = 127;
    GlobalLightLevel = c.level;
    PersonalLightLevel = 0;
    SetBoolOption(u"ColoredLighting", c.coloured);
    SetUse565(false);
    const std::string what = std::string("sloped ") + (c.sloped ? "1" : "0") + " coloured " +
                             (c.coloured ? "1" : "0") + " level " + std::to_string(c.level);
    EXPECT_EQ(redraw(), c.full) << "full: " << what;
    if (c.level == 0) {
      for (const uint16_t colour : {kTall, kLeft, kRight}) EXPECT_GT(count(colour), 0) << colour << " " << what;
    }
    // Without the mobile the picture differs: its body reaches in.
    giant->UnlinkFromGrid();
    EXPECT_NE(redraw(), c.full) << "no mobile: " << what;
    giant->LinkIntoGrid();

    tall->PlaceAt({1011, 1011, 0});
    left->RemoveFromWorld();
    giant->graphic = 402;
    giant->LinkIntoGrid();
    EXPECT_EQ(redraw(), c.changed) << "changed: " << what;
    if (c.level == 0) {
      EXPECT_GT(count(kTall), 0) << "moved: " << what;
      EXPECT_EQ(count(kLeft), 0) << "removed: " << what;
    }

    ScrollView(-22, -11);
    const WorldScreenPoint corner = WorldViewCorner();
    SetWorldViewCorner(corner.x + 22, corner.y + 11);
    RenderWorldView();
    EXPECT_EQ(ViewHash(), c.scrolled) << "scrolled: " << what;
    ViewRingOffset = 0;
  }
}

}  // namespace

namespace {

// ---- the light pass's shading, vector form against the table ----

// Every 16-bit pixel (the top bit set too) and darkness values of a
// generator, in runs of every length up to 40 and one long run, so that
// both the vector body and the tail see every case.
struct ShadeInput {
  std::vector<uint16_t> pixels;
  std::vector<uint8_t> r, g, b;
  ShadeInput() {
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (uint32_t p = 0; p < 65536; ++p) {
      pixels.push_back(uint16_t(p));
      r.push_back(uint8_t(next() % 32));
      g.push_back(uint8_t(next() % 32));
      b.push_back(uint8_t(next() % 32));
    }
  }
  template <typename Fn>
  void ForEachRun(Fn&& fn) const {
    size_t at = 0;
    for (int32_t n = 0; n <= 40; ++n, at += size_t(n)) fn(at, n);
    fn(size_t(0), int32_t(pixels.size()));
  }
};

TEST(LightShading, TheVectorFormsShadeAsTheTableDoes) {
  const ShadeInput in;
  for (const bool to565 : {false, true}) {
    in.ForEachRun([&](size_t at, int32_t n) {
      std::vector<uint16_t> fast(in.pixels.begin() + at, in.pixels.begin() + at + n), plain = fast;
      ShadePixelsMono(fast.data(), in.r.data() + at, n, to565);
      ShadePixelsMonoPlain(plain.data(), in.r.data() + at, n, to565);
      ASSERT_EQ(fast, plain) << "mono, " << n << " at " << at << " 565 " << to565;
      fast.assign(in.pixels.begin() + at, in.pixels.begin() + at + n);
      plain = fast;
      ShadePixelsColoured(fast.data(), in.r.data() + at, in.g.data() + at, in.b.data() + at, n, to565);
      ShadePixelsColouredPlain(plain.data(), in.r.data() + at, in.g.data() + at, in.b.data() + at, n,
                               to565);
      ASSERT_EQ(fast, plain) << "coloured, " << n << " at " << at << " 565 " << to565;
    });
    // One darkness for all: every level over every pixel, and over runs of
    // every length, in each vector width this machine has.
    using Uniform = void (*)(uint16_t*, int32_t, int32_t, bool);
    std::vector<std::pair<const char*, Uniform>> uniforms = {{"chosen", ShadePixelsUniform},
                                                             {"narrow", ShadePixelsUniformNarrow}};
    if (HaveWideUniformShading()) uniforms.emplace_back("wide", ShadePixelsUniformWide);
    for (int32_t level = 0; level < 32; ++level) {
      const std::vector<uint8_t> dark(in.pixels.size(), uint8_t(level));
      std::vector<uint16_t> plain = in.pixels;
      ShadePixelsMonoPlain(plain.data(), dark.data(), int32_t(plain.size()), to565);
      for (const auto& [name, uniform] : uniforms) {
        std::vector<uint16_t> fast = in.pixels;
        uniform(fast.data(), level, int32_t(fast.size()), to565);
        ASSERT_EQ(fast, plain) << name << ", level " << level << " 565 " << to565;
        in.ForEachRun([&](size_t at, int32_t n) {
          std::vector<uint16_t> run(in.pixels.begin() + at, in.pixels.begin() + at + n);
          uniform(run.data(), level, n, to565);
          ASSERT_TRUE(std::equal(run.begin(), run.end(), plain.begin() + std::ptrdiff_t(at)))
              << name << ", level " << level << ", " << n << " at " << at;
        });
      }
    }
  }
  // Fixed values: channels 31, 16, 1 at darkness 16 give 15, 8, 0.
  uint16_t p = uint16_t(31 << 10 | 16 << 5 | 1);
  ShadePixelsUniform(&p, 16, 1, false);
  EXPECT_EQ(p, uint16_t(15 << 10 | 8 << 5 | 0));
}

TEST(LightShading, TheVectorShapeSubtractionMatchesThePlainOne) {
  // Every shape byte (negative ones light nothing, above 31 as 31) over
  // every darkness, in runs of every length up to 40.
  std::vector<uint8_t> shape, dark;
  for (int32_t d = 0; d < 32; ++d)
    for (int32_t s = 0; s < 256; ++s) {
      shape.push_back(uint8_t(s));
      dark.push_back(uint8_t(d));
    }
  size_t at = 0;
  for (int32_t n = 0; n <= 40; ++n, at += size_t(n)) {
    std::vector<uint8_t> fast(dark.begin() + at, dark.begin() + at + n), plain = fast;
    LowerDarknessByShape(fast.data(), shape.data() + at, n);
    LowerDarknessByShapePlain(plain.data(), shape.data() + at, n);
    ASSERT_EQ(fast, plain) << n << " at " << at;
  }
  std::vector<uint8_t> fast = dark, plain = dark;
  LowerDarknessByShape(fast.data(), shape.data(), int32_t(fast.size()));
  LowerDarknessByShapePlain(plain.data(), shape.data(), int32_t(plain.size()));
  EXPECT_EQ(fast, plain);
  const uint8_t s[4] = {0x05, 0x40, 0xF0, 0x1F};
  uint8_t d[4] = {20, 20, 20, 20};
  LowerDarknessByShapePlain(d, s, 4);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 4), (std::vector<uint8_t>{15, 0, 20, 0}));
}

}  // namespace
