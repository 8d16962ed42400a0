// The draw walk passes over a draw whose every pixel a later draw of the same
// walk overwrites whatever lies under it: random small scenes drawn with
// and without the passing over must come out the same to the bit, and two
// built cases show a partly covered object still drawn and a translucent
// object covering nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/anim_data.h"
#include "core/equip_conv.h"
#include "core/hues.h"
#include "core/options.h"
#include "tests/support/art_writer.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/circle_trans.h"
#include "view/draw_walk_testing.h"
#include "view/object_draw.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;

constexpr int32_t kX = 1000, kY = 1000;  // the fixture's centre
constexpr uint16_t kRed = 0x7C00, kBlue = 0x001F, kGreen = 0x03E0;

// The kinds of static art the scenes use.
enum Art : int32_t {
  kTall = 0x100,      // 44 x 80, every row one run
  kSmall = 0x101,     // 20 x 40, every row one run
  kHoles = 0x102,     // 30 x 30 with clear pixels: rows of several runs
  kTriangle = 0x103,  // 40 x 40, rows of one run of growing width
  kItemArt = 0x104,   // 12 x 12
  kArtCount = 5,
};
// The tile flags each art is given, one graphic per pair: none, translucent,
// partially hued, foliage, stackable (piles), never drawn.
constexpr uint32_t kFlagSets[] = {0, 0x8, 0x40000, 0x20000, 0x800, 0x10000};
constexpr int32_t kFlagCount = int32_t(std::size(kFlagSets));
int32_t Graphic(int32_t art, int32_t flags) { return 0x200 + (art - kTall) * kFlagCount + flags; }

std::vector<uint16_t> Pattern(int32_t w, int32_t h, uint32_t seed, bool holes) {
  std::vector<uint16_t> px(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint16_t v = uint16_t(((uint32_t(x) * 37u + uint32_t(y) * 101u + seed * 977u) & 0x7FFF) | 1u);
      if (holes && ((x / 3 + y / 4) % 3 == 0)) v = 0;
      px[size_t(y) * size_t(w) + size_t(x)] = v;
    }
  return px;
}

class DrawWalkTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    savedCircle_ = GetCircleTrans();
    savedUseCircle_ = GetBoolOption(u"UseCircleTrans");
    savedTypes_ = g_MobTypeTable;
    const std::string text = "400 HUMAN 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &types_;
    for (int32_t h : {5, 10, 53, 995}) {
      saved_.push_back(HueTable[h]);
      for (int32_t i = 0; i < 32; ++i) HueTable[h].colours[i] = uint16_t((h * 131 + i * 0x421) & 0x7FFF);
    }
    scene = std::make_unique<WorldScene>();
    testdata::RegisterSolidLandArt(0, 0x7FFF);
    std::vector<uint16_t> land(kLandArtPixels);
    for (size_t i = 0; i < land.size(); ++i) land[i] = uint16_t((i * 37 + 5) & 0x7FFF) | 1;
    testdata::RegisterArt(3, testdata::EncodeLandArtPixels(land));
    testdata::RegisterSolidLandArt(4, kGreen);
    std::vector<uint16_t> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t((i * 7) & 0x7FFF) | 1;
    testdata::RegisterTexture(1, 64, texels);
    testdata::LandTileRecord textured;
    textured.texture = 1;
    scene->Tiles().SetLand(3, textured);
    scene->Tiles().SetLand(4, textured);
    const int32_t sizes[kArtCount][2] = {{44, 80}, {20, 40}, {30, 30}, {40, 40}, {12, 12}};
    for (int32_t a = 0; a < kArtCount; ++a) {
      const int32_t w = sizes[a][0], h = sizes[a][1];
      std::vector<uint16_t> px = Pattern(w, h, uint32_t(a), kTall + a == kHoles);
      if (kTall + a == kTriangle)
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            if (x > y) px[size_t(y) * size_t(w) + size_t(x)] = 0;
      for (int32_t f = 0; f < kFlagCount; ++f) {
        testdata::RegisterStaticArt(Graphic(kTall + a, f), w, h, px);
        testdata::StaticTileRecord record;
        record.flags = kFlagSets[f];
        record.height = uint8_t(h / 4);
        scene->Tiles().SetStatic(Graphic(kTall + a, f), record);
      }
    }
    scene->CommitTiles();
    testdata::RegisterStandingBody(400, 24, 60, 0);
    player = MakePlayer();
    scene->LookAt(kX, kY, 0, 150, 110);
    UpdateRoofCutoff();
  }
  void TearDown() override {
    SetDrawWalkOcclusion(true);
    SetBoolOption(u"UseCircleTrans", savedUseCircle_);
    SetCircleTransRadius(savedCircle_.radius);
    SetCircleTransPos(savedCircle_.centreX, savedCircle_.centreY);
    ClearScene();
    scene.reset();
    testdata::ClearRegisteredArt();
    size_t k = 0;
    for (int32_t h : {5, 10, 53, 995}) HueTable[h] = saved_[k++];
    g_RoofState = RoofState{};
    g_MobTypeTable = savedTypes_;
    WorldTest::TearDown();
  }

  void ClearScene() {
    for (CStretchedLandTile* t : stretched_) {
      if (IsValidObject(t)) {
        t->UnlinkFromGrid();
        t->Release();
      }
    }
    stretched_.clear();
    ReleaseAllWorldObjects();
  }
  CStretchedLandTile* Stretched(int32_t x, int32_t y, const int8_t corners[4]) {
    CStretchedLandTile* t = CreateStretchedLandTile();
    t->Init(3, int16_t(x), int16_t(y), 0, corners);
    t->LinkIntoGrid();
    stretched_.push_back(t);
    return t;
  }

  void BuildRandomScene(std::mt19937& rng);

  // The view drawn over `r` with the passing over on or off.
  std::vector<uint16_t> DrawWith(bool occlusion, const WorldRect& r) {
    SetDrawWalkOcclusion(occlusion);
    scene->Draw(r);
    SetDrawWalkOcclusion(true);
    return scene->Pixels();
  }

  std::unique_ptr<WorldScene> scene;
  CPlayerMobile* player = nullptr;
  std::vector<CStretchedLandTile*> stretched_;
  std::vector<HueEntry> saved_;
  CMobTypeTable types_;
  CMobTypeTable* savedTypes_ = nullptr;
  CircleTransRecord savedCircle_;
  bool savedUseCircle_ = false;
};

// Fills the 7 x 7 tiles around the centre at random: flat land (sometimes
// never drawn, sometimes with missing art), stretched land, stacks of
// statics of every art and flag set at random heights and hues, hidden
// foliage, items (piles, hidden ones), mobiles.
void DrawWalkTest::BuildRandomScene(std::mt19937& rng) {
  auto chance = [&](int32_t percent) { return int32_t(rng() % 100) < percent; };
  auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
  const int32_t hues[] = {5, 10, 0x8005, 70000};
  uint32_t serial = 1;
  for (int32_t y = kY - 3; y <= kY + 3; ++y) {
    for (int32_t x = kX - 3; x <= kX + 3; ++x) {
      const int32_t land = pick(10);
      if (land < 6) {
        const uint32_t graphics[] = {3, 3, 4, 2, 0x3000};
        scene->Land(x, y, 0, graphics[pick(5)]);
      } else if (land < 8) {
        const int8_t corners[4] = {int8_t(pick(8)), int8_t(pick(8)), int8_t(pick(8)), int8_t(pick(8))};
        Stretched(x, y, corners);
      }
      const int32_t statics = pick(4);
      for (int32_t k = 0; k < statics; ++k) {
        // Plain opaque statics most of the time, so that much is covered.
        const int32_t art = kTall + (chance(50) ? pick(2) : pick(kArtCount));
        const int32_t flags = chance(60) ? 0 : pick(kFlagCount);
        CStaticObject* s = scene->Static(x, y, pick(25), Graphic(art, flags));
        if (chance(15)) s->displayHue = uint16_t(hues[pick(4)]);
        if (kFlagSets[flags] == 0x20000 && chance(50)) s->seeThrough = 1;
      }
      if (chance(30)) {
        const int32_t flags = chance(50) ? 4 : pick(kFlagCount);
        CItem* item = scene->Item(ItemSerial(serial++), x, y, pick(10),
                                    Graphic(chance(70) ? kItemArt : kSmall, flags));
        item->amount = uint16_t(1 + pick(4));
        if (chance(15)) item->statusFlags |= 0x80;
        if (chance(15)) item->displayHue = uint16_t(hues[pick(3)]);
        item->UnlinkFromGrid();
        item->LinkIntoGrid();
      }
      if (chance(8)) {
        auto* m = new CMobile(0x100u + serial++, 400, 0);
        m->direction = uint8_t(pick(8));
        m->standing = 1;
        m->PlaceAt({int16_t(x), int16_t(y), int16_t(pick(10))});
      }
    }
  }
  player->PlaceAt({int16_t(kX), int16_t(kY), 0});
}

TEST_F(DrawWalkTest, RandomScenesDrawTheSameWithAndWithoutPassingOver) {
  int32_t passedOverScenes = 0, drawnScenes = 0;
  constexpr int32_t kScenes = 120;
  for (int32_t n = 0; n < kScenes; ++n) {
    SCOPED_TRACE(testing::Message() << "scene " << n);
    std::mt19937 rng(uint32_t(7919 * n + 1));
    ClearScene();
    scene = std::make_unique<WorldScene>();
    BuildRandomScene(rng);
    // The see-through circle round the player on half of the scenes.
    const bool circle = n % 2 == 1;
    SetBoolOption(u"UseCircleTrans", circle);
    SetCircleTransRadius(40 + int32_t(rng() % 40));
    SetCircleTransPos(150 + int32_t(rng() % 40) - 20, 130 + int32_t(rng() % 40) - 20);
    // The whole view, a rectangle cutting through the objects, and a strip
    // too small to be worth the passing over.
    const int32_t l = int32_t(rng() % 150), tp = int32_t(rng() % 100);
    const WorldRect rects[] = {
        {0, 0, WorldScene::kViewW, WorldScene::kViewH},
        {l, tp, l + 70 + int32_t(rng() % 100), tp + 70 + int32_t(rng() % 140)},
        {l, tp, l + 22, tp + 60},
    };
    for (const WorldRect& r : rects) {
      const std::vector<uint16_t> plain = DrawWith(false, r);
      const std::vector<uint16_t> passed = DrawWith(true, r);
      if (DrawWalkPassedOver() > 0) ++passedOverScenes;
      if (std::count(plain.begin(), plain.end(), WorldScene::kBack) < std::ptrdiff_t(plain.size()))
        ++drawnScenes;
      ASSERT_EQ(plain, passed) << "rectangle " << r.left << "," << r.top << " " << r.right << ","
                               << r.bottom << (circle ? " with the circle" : "");
    }
  }
  // The comparison means something only where objects were drawn and some
  // were passed over.
  EXPECT_GT(drawnScenes, 2 * kScenes);
  EXPECT_GT(passedOverScenes, kScenes);
}

// A tall static with a second one standing in front of its lower part: the
// back one shows above, the front one over the overlap; a static wholly
// behind the front one is passed over.
TEST_F(DrawWalkTest, APartlyCoveredStaticIsStillDrawn) {
  testdata::RegisterSolidStaticArt(0x500, 44, 80, kRed);
  testdata::RegisterSolidStaticArt(0x501, 44, 60, kBlue);
  testdata::RegisterSolidStaticArt(0x502, 10, 10, kGreen);
  scene->Tiles().SetStatic(0x500, {});
  scene->Tiles().SetStatic(0x501, {});
  scene->Tiles().SetStatic(0x502, {});
  scene->CommitTiles();
  scene->Land(kX, kY, 0, 4);
  scene->Land(kX + 1, kY + 1, 0, 4);
  CStaticObject* back = scene->Static(kX, kY, 0, 0x500);
  CStaticObject* front = scene->Static(kX + 1, kY + 1, 0, 0x501);
  CStaticObject* hidden = scene->Static(kX, kY, 0, 0x502);
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t backTop = back->screenRect.top - c.y, frontTop = front->screenRect.top - c.y;
  const int32_t column = back->screenRect.left - c.x + 22;
  ASSERT_LT(backTop, frontTop);
  ASSERT_GT(back->screenRect.bottom, front->screenRect.top);
  // The small one lies within the front one's pixels.
  ASSERT_GE(hidden->screenRect.top, front->screenRect.top);
  ASSERT_GE(hidden->screenRect.left, front->screenRect.left);
  ASSERT_LE(hidden->screenRect.right, front->screenRect.right);
  ASSERT_LE(hidden->screenRect.bottom, front->screenRect.bottom);
  const WorldRect all{0, 0, WorldScene::kViewW, WorldScene::kViewH};
  const std::vector<uint16_t> plain = DrawWith(false, all);
  scene->Draw(all);
  EXPECT_EQ(scene->Pixels(), plain);
  EXPECT_GE(DrawWalkPassedOver(), 1);
  EXPECT_EQ(scene->At(column, backTop), kRed);
  EXPECT_EQ(scene->At(column, frontTop - 1), kRed);
  EXPECT_EQ(scene->At(column, frontTop), kBlue);
  // A rectangle that leaves the back static's top out still draws the rest
  // of what shows of it.
  scene->Draw(WorldRect{0, backTop + 5, WorldScene::kViewW, WorldScene::kViewH});
  EXPECT_EQ(scene->At(column, backTop + 5), kRed);
  EXPECT_EQ(scene->At(column, backTop + 4), WorldScene::kBack);
  EXPECT_EQ(scene->At(column, frontTop), kBlue);
}

// A translucent static over an opaque one overwrites nothing whole: what
// lies under it is drawn and shows through it.
TEST_F(DrawWalkTest, ATranslucentStaticCoversNothing) {
  testdata::RegisterSolidStaticArt(0x500, 10, 10, kRed);
  testdata::RegisterSolidStaticArt(0x501, 44, 60, kBlue);
  testdata::StaticTileRecord translucent;
  translucent.flags = 0x8;
  scene->Tiles().SetStatic(0x500, {});
  scene->Tiles().SetStatic(0x501, translucent);
  scene->CommitTiles();
  scene->Land(kX, kY, 0, 4);
  CStaticObject* under = scene->Static(kX, kY, 0, 0x500);
  scene->Static(kX, kY, 1, 0x501);
  const WorldRect all{0, 0, WorldScene::kViewW, WorldScene::kViewH};
  const std::vector<uint16_t> plain = DrawWith(false, all);
  scene->Draw(all);
  EXPECT_EQ(scene->Pixels(), plain);
  EXPECT_EQ(DrawWalkPassedOver(), 0);
  const WorldScreenPoint c = WorldViewCorner();
  uint16_t expected = kRed;
  SpanTranslucent(&expected, &kBlue, 1);
  EXPECT_EQ(scene->At(under->screenRect.left - c.x + 5, under->screenRect.top - c.y + 5), expected);
}

}  // namespace
