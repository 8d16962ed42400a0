#include "tests/support/world_scene.h"

#include <algorithm>

#include "view/blit.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace testdata {

WorldScene::WorldScene() : pixels_(size_t(kViewW) * kViewH, kBack) {}

WorldScene::~WorldScene() {
  for (CLandTile* t : land_) {
    if (IsValidObject(t)) {
      t->UnlinkFromGrid();
      t->Release();
    }
  }
}

void WorldScene::CommitTiles() { ParseTileData(tiles_.Bytes()); }

void WorldScene::LookAt(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy) {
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

void WorldScene::Draw() { Draw(WorldRect{0, 0, kViewW, kViewH}); }

void WorldScene::Draw(const WorldRect& r) {
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  SetBlitTarget(pixels_.data(), kViewW, kViewH);
  DrawWorldObjectsInRect(r, false);
}

}  // namespace testdata
