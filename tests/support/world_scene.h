// A scene builder for drawing tests: art, tile data and objects placed
// through the world model, drawn into a buffer of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/tiledata_writer.h"
#include "world/world_objects.h"

namespace testdata {

class WorldScene {
 public:
  static constexpr int32_t kViewW = 320, kViewH = 240;
  // Background colour of the buffer.
  static constexpr uint16_t kBack = 0x0421;

  WorldScene();
  ~WorldScene();

  TileDataWriter& Tiles() { return tiles_; }
  // Loads the tile data written so far into the world model.
  void CommitTiles();
  // Puts tile (x, y) at height z with its square's top-left at view (vx, vy).
  void LookAt(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy);

  CLandTile* Land(int32_t x, int32_t y, int32_t z, uint32_t graphic);
  CStaticObject* Static(int32_t x, int32_t y, int32_t z, int32_t graphic);
  CItem* Item(uint32_t serial, int32_t x, int32_t y, int32_t z, int32_t graphic);

  // Clears the buffer and draws the whole view (or `r`).
  void Draw();
  void Draw(const WorldRect& r);
  uint16_t At(int32_t x, int32_t y) const { return pixels_[size_t(y) * kViewW + size_t(x)]; }
  std::vector<uint16_t>& Pixels() { return pixels_; }

 private:
  TileDataWriter tiles_;
  std::vector<uint16_t> pixels_;
  std::vector<CLandTile*> land_;
};

}  // namespace testdata
