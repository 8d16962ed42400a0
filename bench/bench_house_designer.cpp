// The house designer's per-frame questions and its pointer preview, over a
// 32 x 32 house of 1,500 components of which 200 carry markers, each beside
// a reference in the same run:
// - GetMarkerHue plus IsHiddenAbovePlayer for 3,000 drawn objects (the
//   house's components and 1,500 other objects), one frame a pass, beside
//   the naive form that scans the marker list and the component list;
// - PreviewPlacementAt across 50 tiles, with the dirty rectangles a move
//   adds, beside the same walk over the components that only reads them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/startup.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tools/house_designer.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/multi.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

constexpr uint32_t kHouse = 0x40000700, kPlayer = 0x1000;
constexpr int32_t kX = 1000, kY = 1000;
constexpr uint16_t kFloor = 1200, kWall = 1300, kBase = 12788;

struct Scene {
  testsupport::TempDir dir;
  CItem* house = nullptr;
  std::vector<CWorldObject*> drawn;  // 3,000 objects
  std::vector<CItem*> others;
};

void AddPiece(CItem* house, int16_t dx, int16_t dy, int16_t dz, uint16_t graphic) {
  int32_t radius = house->multiComponents->radius;
  AddMultiComponent(house, dx, dy, dz, graphic, &radius, false, 1, 0);
  house->multiComponents->radius = radius;
}

// Designing on level 1 of a 32 x 32 house: 200 walls stacked on the centre
// tile (ten graphics at twenty heights of the level's band) and 1,300
// floors and walls over the footprint; 1,500 other objects around.
Scene& TheScene() {
  static Scene* scene = [] {
    auto* s = new Scene();
    // An 800 x 600 view centred on the house, so that redraws are counted.
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(800, 600);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    EnsureBackBuffer();
    FreeTileData();
    InitTerrainModule();
    ClearCellGrid();
    g_WorldCentre = {kX, kY, 0};
    ScrollCellGrid();
    testdata::TileDataWriter tiles;
    testdata::StaticTileRecord flat, tall;
    tall.height = 20;
    tiles.SetStatic(kFloor, flat);
    tiles.SetStatic(kBase, flat);
    for (uint16_t g = kWall; g < kWall + 12; ++g) tiles.SetStatic(g, tall);
    ParseTileData(tiles.Bytes());
    testdata::RegisterSolidStaticArt(kFloor, 44, 44, 0x4210);
    for (uint16_t g = kWall; g < kWall + 12; ++g) testdata::RegisterSolidStaticArt(g, 22, 60, 0x2108);
    SetWorldViewCorner((kX - kY + FacetWidth()) * 22 - 22 - 400, (kX + kY) * 22 - 300);
    testsupport::WriteMultiFiles(s->dir.File("multi.idx"), s->dir.File("multi.mul"),
                                 {{{kBase, 0, 0, 0, 1}, {kBase, -15, -15, 0, 1},
                                   {kBase, 16, 15, 0, 1}}});
    MapDataFile(kSlotMultiIdx, s->dir.File("multi.idx").c_str());
    MapDataFile(kSlotMulti, s->dir.File("multi.mul").c_str());
    g_PlayerSerial = kPlayer;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({int16_t(kX), int16_t(kY), 7});
    s->house = CreateItem(kHouse, 0x0EED, 0);
    s->house->SetMulti({int16_t(kX), int16_t(kY), 0}, 0);
    for (int16_t z = 7; z < 27; ++z)
      for (uint16_t g = 0; g < 10; ++g) AddPiece(s->house, 0, 0, z, uint16_t(kWall + g));
    for (int32_t i = 0; s->house->multiComponents->Count() < 1500; ++i) {
      const int16_t dx = int16_t(i % 31 - 15), dy = int16_t(i / 31 % 31 - 15);
      if (dx == 0 && dy == 0) continue;
      AddPiece(s->house, dx, dy, int16_t(i < 961 ? 7 : 27), i % 5 == 0 ? kWall : kFloor);
    }
    const CStaticObject::Position at{s->house->x, s->house->y, s->house->z};
    s->house->MoveMultiComponents(at);
    CHouseDesigner::ReloadCategories(kHouse);
    for (MultiComponentNode* n = s->house->multiComponents->head; n; n = n->next)
      if (n->object) s->drawn.push_back(n->object);
    for (int32_t i = 0; s->drawn.size() < 3000; ++i) {
      CItem* item = CreateItem(0x40010000u + uint32_t(i), kFloor, 0);
      item->PlaceAt({int16_t(kX - 20 + i % 40), int16_t(kY - 20 + i / 40 % 40),
                     int16_t(i % 3 * 20)});
      s->others.push_back(item);
      s->drawn.push_back(item);
    }
    // A tall piece aimed at the centre tile marks its 200 walls.
    CHouseDesigner::SetMode(2);
    CHouseDesigner::SetSelection(kWall + 11);
    CHouseDesigner::PreviewPlacementAt(kX, kY, true);
    RenderWorldView();  // the full redraw that beginning asked for
    ClearDirtyRectangles();
    return s;
  }();
  return *scene;
}

void BM_MarkerAndHiddenQueries(benchmark::State& state) {
  Scene& s = TheScene();
  if (CHouseDesigner::Markers().size() != 200 || !CHouseDesigner::IsActiveForPlayer()) {
    state.SkipWithError("the scene is not set up");
    return;
  }
  for (auto _ : state) {
    RenderWorldView();  // a new frame: nothing dirty, the frame number moves on
    int32_t n = 0;
    for (const CWorldObject* o : s.drawn)
      n += CHouseDesigner::GetMarkerHue(o) + CHouseDesigner::IsHiddenAbovePlayer(o);
    benchmark::DoNotOptimize(n);
  }
  state.counters["objects"] = double(s.drawn.size());
}
BENCHMARK(BM_MarkerAndHiddenQueries)->Unit(benchmark::kMicrosecond);

// The naive form: every object scans the markers, then the house's list.
void BM_ReferenceNaiveListScans(benchmark::State& state) {
  Scene& s = TheScene();
  const std::vector<HouseMarker>& markers = CHouseDesigner::Markers();
  const CMultiComponentList* list = s.house->multiComponents;
  for (auto _ : state) {
    int32_t n = 0;
    for (const CWorldObject* o : s.drawn) {
      const auto* statik = static_cast<const CStaticObject*>(o);
      int32_t hue = -1;
      for (const HouseMarker& m : markers)
        if (m.x == o->x && m.y == o->y && m.z == o->z && m.graphic == statik->graphic) {
          hue = m.hue;
          break;
        }
      bool component = false;
      for (const MultiComponentNode* c = list->head; c && !component; c = c->next)
        component = c->object == o;
      n += hue + (!component && o->z > g_PlayerObject->z + 5);
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReferenceNaiveListScans)->Unit(benchmark::kMicrosecond);

// The pointer crossing 50 tiles of the house with a tall piece: markers
// come and go on the stacked centre tile and the tiles crossed.
void BM_PreviewPlacementAcross50Tiles(benchmark::State& state) {
  TheScene();
  CHouseDesigner::SetMode(2);
  CHouseDesigner::SetSelection(kWall + 11);
  int64_t rects = 0, moves = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < 50; ++i) {
      ClearDirtyRectangles();
      // Every tenth move comes back to the stacked tile.
      const int32_t tx = i % 10 == 0 ? kX : kX - 12 + i / 2, ty = i % 10 == 0 ? kY : kY - 12 + i % 25;
      CHouseDesigner::PreviewPlacementAt(tx, ty, false);
      rects += DirtyRectCount();
      ++moves;
    }
  }
  ClearDirtyRectangles();
  state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
  state.counters["dirty_rects_per_move"] = double(rects) / double(moves ? moves : 1);
}
BENCHMARK(BM_PreviewPlacementAcross50Tiles)->Unit(benchmark::kMicrosecond);

// The same 50 moves' walk over the components that only reads them.
void BM_ReferenceComponentWalk50(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 0; i < 50; ++i)
      for (const MultiComponentNode* c = s.house->multiComponents->head; c; c = c->next)
        n += c->object && c->object->x == kX - 12 + i / 2 && c->object->z >= 7;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReferenceComponentWalk50)->Unit(benchmark::kMicrosecond);

}  // namespace
