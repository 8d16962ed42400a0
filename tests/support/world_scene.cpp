/*
 * Builds worlds for drawing tests out of the world model's own objects. With a WorldScene a test
 * writes tile records, commits them, places objects, aims the view with LookAt, draws into the
 * scene's 16-bit buffer and reads pixels back. BuildDenseWorld instead fills the shared state
 * (registered art, tile data, cell grid, player and view corner) and leaves drawing to its caller.
 * RegisterStandingBody supplies the animation frames its mobiles need.
 */
#include "tests/support/world_scene.h"

#include <algorithm>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include <string>
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/gump_manager.h"
#include "view/sitting.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace testdata {

WorldScene::WorldScene() : pixels_(size_t(kViewW) * kViewH, kBack) {}

WorldScene::~WorldScene() {
  for (CLandTile* t : land_) {
    // Skips a tile that has already gone, for instance with a cleared grid, so that it is not
    // released twice. Objects from Static and Item are not tracked here.
    if (IsValidObject(t)) {
      t->UnlinkFromGrid();
      t->Release();
    }
  }
}

void WorldScene::CommitTiles() { ParseTileData(tiles_.Bytes()); }

void WorldScene::LookAt(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy) {
  // A tile step is 22 pixels across and 22 down, and a unit of height lifts by 4. The extra 22
  // goes from the top corner to the left edge of the 44-pixel square: with vx 100 and vy 50 the
  // top corner lies at (122, 50).
  const int32_t columnKey = x - y + FacetWidth();
  SetWorldViewCorner(columnKey * 22 - 22 - vx, (x + y) * 22 - 4 * z - vy);
}

CLandTile* WorldScene::Land(int32_t x, int32_t y, int32_t z, uint32_t graphic) {
  CLandTile* tile = CreateLandTile();
  tile->Init(graphic, int16_t(x), int16_t(y), int16_t(z));
  tile->LinkIntoGrid();
  land_.push_back(tile);
  return tile;
}

CStaticObject* WorldScene::Static(int32_t x, int32_t y, int32_t z, int32_t graphic) {
  CStaticObject* s = CreateStaticObject(graphic);
  s->PlaceAt({int16_t(x), int16_t(y), int16_t(z)});
  return s;
}

CItem* WorldScene::Item(uint32_t serial, int32_t x, int32_t y, int32_t z, int32_t graphic) {
  CItem* item = CreateItem(serial, graphic, 0);
  item->PlaceAt({int16_t(x), int16_t(y), int16_t(z)});
  return item;
}

EffectGumpsScope::EffectGumpsScope() { InitGumpSystem(); }
EffectGumpsScope::~EffectGumpsScope() {
  // The effects are gumps themselves, so they close while the gump system still runs.
  CloseMissileGumps();
  ShutdownGumpSystem();
}

void WorldScene::Draw() { Draw(WorldRect{0, 0, kViewW, kViewH}); }

void WorldScene::Draw(const WorldRect& r) {
  // The whole buffer is cleared even when a part is drawn, so pixels left undrawn read as kBack.
  // The blit target is shared, hence its setting before each drawing.
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  SetBlitTarget(pixels_.data(), kViewW, kViewH);
  DrawWorldObjectsInRect(r, false);
}

void TileTopInView(int32_t x, int32_t y, int32_t z, int32_t& vx, int32_t& vy) {
  const WorldScreenPoint corner = WorldViewCorner();
  vx = (x - y + FacetWidth()) * 22 - corner.x;
  vy = (x + y) * 22 - 4 * z - corner.y;
}

void RegisterStandingBody(int32_t body, int32_t width, int32_t height, int32_t below) {
  std::vector<uint16_t> palette(256);
  // The entries run from 1 to 24736, all different and none 0.
  for (int32_t i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 97 + 1) & 0x7FFF;
  testsupport::AnimFrame f;
  f.centreX = int16_t(width / 2);
  f.centreY = int16_t(-below);
  f.width = int16_t(width);
  f.height = int16_t(height);
  // Rows count from the foot point: height 60 with below 0 covers -60 to -1.
  for (int32_t row = below - height; row < below; ++row) {
    testsupport::AnimRun run{-width / 2, row, {}};
    for (int32_t x = 0; x < width; ++x) run.indices.push_back(uint8_t(1 + (x * 7 + row * 3) % 250));
    f.runs.push_back(run);
  }
  for (uint8_t dir = 0; dir < 8; ++dir) {
    int32_t action = 0, group = 0, frame = 0;
    // A temporary mobile lets the world's own index code choose the group for this facing, so the
    // frames land where drawing will look for them.
    CMobile* probe = new CMobile(0x7F0000u, uint16_t(body), 0);
    probe->direction = dir;
    probe->standing = 1;
    ComputeAnimationIndex(body, dir, 0, -1, &action, 0, false, &group, &frame, probe, nullptr);
    probe->Release();
    int32_t sitting = 0, sittingFrame = 0;
    bool mirrored = false;
    ComputeSittingAnimationIndex(body, dir, sitting, sittingFrame, mirrored);
    // The selector is shared state, so it is set before each registration. Sitting and standing
    // get the same frame.
    SetAnimFileSetSelector(0);
    RegisterAnimationGroup(sitting, testsupport::EncodeAnimationRecord(palette, {f}));
    SetAnimFileSetSelector(0);
    RegisterAnimationGroup(group, testsupport::EncodeAnimationRecord(palette, {f}));
  }
}

void BuildDenseWorld(const DenseWorldOptions& o) {
  constexpr int32_t kCentre = 1000;
  // Art: patterned land, three statics, an item, a torch.
  std::vector<uint16_t> land(kLandArtPixels);
  // Setting the lowest bit keeps every pixel from being 0.
  for (size_t i = 0; i < land.size(); ++i) land[i] = uint16_t((i * 37 + 5) & 0x7FFF) | 1;
  RegisterArt(3, EncodeLandArtPixels(land));
  const int32_t sizes[3][2] = {{20, 40}, {30, 60}, {44, 80}};
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<uint16_t> px(size_t(sizes[k][0]) * size_t(sizes[k][1]));
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t((i * 13 + size_t(k) * 999) & 0x7FFF) | 1;
    RegisterStaticArt(0x100 + k, sizes[k][0], sizes[k][1], px);
  }
  RegisterSolidStaticArt(0x200, 12, 12, 0x001F);
  RegisterSolidStaticArt(4012, 4, 10, 0x7FE0);
  std::vector<uint16_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t((i * 7) & 0x7FFF) | 1;
  RegisterTexture(1, 64, texels);
  TileDataWriter tiles;
  LandTileRecord landRecord;
  landRecord.texture = 1;
  tiles.SetLand(3, landRecord);
  for (int32_t k = 0; k < 3; ++k) {
    StaticTileRecord r;
    r.height = uint8_t(5);
    tiles.SetStatic(0x100 + k, r);
  }
  tiles.SetStatic(0x200, {});
  StaticTileRecord torch;
  torch.flags = 0x800000;
  tiles.SetStatic(4012, torch);
  StaticTileRecord shirt;
  // Ties the shirt to the frames registered for body 500 below.
  shirt.animId = 500;
  tiles.SetStatic(0x1517, shirt);
  ParseTileData(tiles.Bytes());
  // A mobile's body and shirt frames for every facing.
  RegisterStandingBody(400, 24, 60, 0);
  RegisterStandingBody(500, 20, 20, -20);
  // Static because g_MobTypeTable keeps pointing at it after the return; later calls reuse the
  // parsed table.
  static CMobTypeTable types;
  static const bool parsed = [] {
    const std::string text = "400 HUMAN 0\n";
    types.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return true;
  }();
  (void)parsed;
  g_MobTypeTable = &types;
  // The grid is emptied and centred before the objects that link into it are made.
  ClearCellGrid();
  g_WorldCentre = {kCentre, kCentre, 0};
  ScrollCellGrid();
  if (!g_PlayerObject) {
    g_PlayerSerial = 1;
    CreatePlayerObject();
  }
  g_PlayerObject->PlaceAt({int16_t(kCentre), int16_t(kCentre), 0});
  for (int32_t y = kCentre - 32; y < kCentre + 32; ++y) {
    for (int32_t x = kCentre - 32; x < kCentre + 32; ++x) {
      if (o.sloped) {
        CStretchedLandTile* t = CreateStretchedLandTile();
        // Heights depend on the corner's own coordinates, so neighbouring tiles agree along their
        // shared edge. Tile (1000, 1000) gets 0, 2, 0, 3.
        auto h = [](int32_t a, int32_t b) { return int8_t(((a * 7 + b * 3) % 5)); };
        const int8_t corners[4] = {h(x, y), h(x + 1, y), h(x + 1, y + 1), h(x, y + 1)};
        t->Init(3, int16_t(x), int16_t(y), 0, corners);
        t->LinkIntoGrid();
      } else {
        CLandTile* t = CreateLandTile();
        t->Init(3, int16_t(x), int16_t(y), 0);
        t->LinkIntoGrid();
      }
      for (int32_t k = 0; k < 3; ++k) {
        CStaticObject* s = CreateStaticObject(0x100 + k);
        // Stacked at 0, 5 and 10, matching the height of 5 in their tile data.
        s->PlaceAt({int16_t(x), int16_t(y), int16_t(k * 5)});
      }
      // x spans 64 values, fewer than 100, so no two cells share a serial, and all stay below the
      // shirts' 0x40100000.
      CItem* item = CreateItem(0x40000000u | uint32_t(y * 100 + x), 0x200, 0);
      item->PlaceAt({int16_t(x), int16_t(y), 0});
    }
  }
  for (int32_t i = 0; i < 30; ++i) {
    auto* m = new CMobile(0x100u + uint32_t(i), 400, 0);
    m->direction = uint8_t(i % 8);
    m->standing = 1;
    m->hue = uint16_t(i % 3 == 0 ? 0 : 20 + i);
    // Three rows of ten: mobile 13 stands at (998, 998).
    m->PlaceAt({int16_t(kCentre - 8 + i % 10 * 2), int16_t(kCentre - 6 + i / 10 * 4), 0});
    CItem* shirt = CreateItem(0x40100000u | uint32_t(i), 0x1517, 0);
    shirt->EquipOnMobile(m, 5);
  }
  for (int32_t i = 0; i < o.lights; ++i) {
    CStaticObject* t = CreateStaticObject(4012);
    t->direction = 1;
    // Steps of 5 and 7 modulo 13 give the first 13 torches different cells; torch 1 is at (999,
    // 1001).
    t->PlaceAt({int16_t(kCentre - 6 + (i * 5) % 13), int16_t(kCentre - 6 + (i * 7) % 13), 0});
  }
  // The view looks at the player's tile.
  const int32_t ck = kCentre - kCentre + FacetWidth();
  // Puts the tile's top corner at the middle of the view, (400, 300) by default.
  SetWorldViewCorner(ck * 22 - o.viewW / 2, 2 * kCentre * 22 - o.viewH / 2);
}

}  // namespace testdata
