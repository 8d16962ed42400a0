// The mahjong table: one frame of all 136 tile windows (one of them gliding)
// blitted from the images their Redraw built, beside blitting the same 136
// images directly; and the tile placement rule on a drag step over 136
// stacked tiles, beside one plain walk over the 136 tile records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "net/connection.h"
#include "tests/support/art_writer.h"
#include "tools/mahjong.h"
#include "ui/draw.h"
#include "world/player.h"

namespace {

// BlitImage gets these as the row advance and row count of the target buffer, and the buffers hold
// kStride * kRows 16-bit pixels.
constexpr int32_t kStride = 672, kRows = 670;
uint32_t g_now = 1000;
uint32_t FakeNow() { return g_now; }

// A table with every tile face up in rows, seated player in state 1.
CMahjongGame* OpenTable() {
  // The clock hook, the art and the player object are set up by the first call only; the later
  // benchmarks in the same process reuse them.
  static bool ready = false;
  if (!ready) {
    g_ClockFn = &FakeNow;
    testdata::RegisterSolidGumpArt(11264, 670, 670, 0x0421);
    testdata::RegisterSolidGumpArt(11340, 20, 30, 0x4000);
    // Values 1 to 9 map to art 11341 to 11349, which covers each value that LayOut hands out.
    for (int32_t v = 1; v < 10; ++v) testdata::RegisterSolidGumpArt(11340 + v, 20, 30, uint16_t(0x4100 + v));
    g_PlayerSerial = 0x1000;
    CreatePlayerObject();
    ready = true;
  }
  if (!GetMahjongGame()) OpenMahjongGame(0x40000001);
  CMahjongGame* g = GetMahjongGame();
  MahjongPlayerRecord own;
  own.serial = 0x1000;
  own.state = 1;
  own.seat = 1;
  // The list is emptied first, so repeated calls do not pile up records for the same player.
  g->ClearPlayers();
  g->AddPlayer(own);
  return g;
}

// Deals the tiles into rows of 17 and then brings their windows in line with the records. Tile 20,
// for example, falls in column 3 of row 1: position (145, 110), orientation 0, value 3.
void LayOut(CMahjongGame* g) {
  int32_t k = 0;
  for (auto& t : g->tiles) {
    t->position = {int16_t(40 + (k % 17) * 35), int16_t(40 + (k / 17) * 70), 0};
    t->orientation = uint8_t(k % 4);
    t->value = uint8_t(1 + k % 9);
    t->flags = 0x10;
    if (t->window) {
      t->window->PlaceAtTile();
      t->window->Redraw();
    }
    ++k;
  }
}

void BM_TableFrameWithOneGlide(benchmark::State& state) {
  CMahjongGame* g = OpenTable();
  LayOut(g);
  std::vector<uint16_t> screen(size_t(kStride) * kRows);
  CMahjongTileGump* glider = g->tiles[0]->window;
  for (auto _ : state) {
    // Every 1000 ms a new glide starts across the table.
    if (glider->glideStartTime == 0) {
      glider->x = 20;
      glider->y = 20;
      glider->Redraw();
    }
    // The clock moves before the windows step, so the glide advances 16 ms per frame and a 1000 ms
    // glide lasts about 63 frames.
    g_now += 16;
    for (auto& t : g->tiles) {
      CMahjongTileGump* w = t->window;
      w->StepGlide();
      const GumpImage* image = w->FrameImage(0);
      BlitImage(SpanCopyTransparent, image->pixels.data(), w->rowStride, w->height, w->x, w->y,
                screen.data(), kStride, kRows);
    }
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_TableFrameWithOneGlide);

// Pixel pointers and positions are gathered before timing, so the loop holds nothing but row
// copies. It does no clipping: each piece must lie wholly inside the screen buffer.
void BM_ReferenceDirectBlit136(benchmark::State& state) {
  CMahjongGame* g = OpenTable();
  LayOut(g);
  std::vector<uint16_t> screen(size_t(kStride) * kRows);
  struct Piece {
    const uint16_t* pixels;
    int32_t stride, height, x, y;
  };
  std::vector<Piece> pieces;
  for (auto& t : g->tiles) {
    CMahjongTileGump* w = t->window;
    pieces.push_back({w->FrameImage(0)->pixels.data(), w->rowStride, w->height, w->x, w->y});
  }
  for (auto _ : state) {
    for (const Piece& p : pieces)
      for (int32_t r = 0; r < p.height; ++r)
        SpanCopyTransparent(screen.data() + size_t(p.y + r) * kStride + p.x,
                            p.pixels + size_t(r) * p.stride, p.stride);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_ReferenceDirectBlit136);

// Puts each tile on the same point with z rising from 0, so no tile can be ruled out by its x and
// y alone.
void StackAll(CMahjongGame* g) {
  int16_t z = 0;
  for (auto& t : g->tiles) {
    t->position = {300, 300, z++};
    t->orientation = 1;
  }
}

void BM_PlaceTileDragStep(benchmark::State& state) {
  CMahjongGame* g = OpenTable();
  StackAll(g);
  int16_t step = 0;
  for (auto _ : state) {
    // The position is built afresh for each step, so nothing the call does to it carries into the
    // next. Step 22, for example, gives (297, 297).
    MahjongPosition p{int16_t(295 + step % 20), int16_t(290 + step % 15), 0};
    benchmark::DoNotOptimize(MahjongPlaceTile(1, 1, p, 200));
    benchmark::DoNotOptimize(p);
    ++step;
  }
}
BENCHMARK(BM_PlaceTileDragStep);

void BM_ReferencePlainTileWalk(benchmark::State& state) {
  CMahjongGame* g = OpenTable();
  StackAll(g);
  for (auto _ : state) {
    int32_t sum = 0;
    for (const auto& t : g->tiles) sum += t->position.x + t->position.y + t->position.z;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReferencePlainTileWalk);

}  // namespace
