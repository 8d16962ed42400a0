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

// Where the view shows the top corner of tile (x, y) at height z now, in
// view (game-area) coordinates.
void TileTopInView(int32_t x, int32_t y, int32_t z, int32_t& vx, int32_t& vy);

// The standing (and sitting) frames of a body in every facing: one block of
// width x height pixels whose bottom row lies `below` pixels under the foot
// point, registered through the animation files; ClearRegisteredArt drops
// them.
void RegisterStandingBody(int32_t body, int32_t width, int32_t height, int32_t below);

// The gump system for a test that fixes effects on mobiles; the effects
// and the gumps go when it ends.
class EffectGumpsScope {
 public:
  EffectGumpsScope();
  ~EffectGumpsScope();
  EffectGumpsScope(const EffectGumpsScope&) = delete;
  EffectGumpsScope& operator=(const EffectGumpsScope&) = delete;
};

// A dense world for the world view's benchmarks and tests: land on every
// cell of the 64 x 64 grid around (1000, 1000), three statics and an item on
// each, 30 dressed mobiles, `lights` torches, the player in the middle and
// the view (w x h) looking at the player. With `sloped` the land is sloped
// and textured. Art, tile data and animations are registered; the objects
// stay until the grid is cleared.
struct DenseWorldOptions {
  int32_t viewW = 800, viewH = 600;
  bool sloped = false;
  int32_t lights = 4;
};
void BuildDenseWorld(const DenseWorldOptions& options);

}  // namespace testdata
