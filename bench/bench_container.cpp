// The container window with 200 items of 44 x 44 static art: a full
// RedrawItems beside the bare clipped blits of the same items, a hover
// change (two item rectangles), and ItemAt over the last item beside a walk
// that tests only the items' rectangles.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/startup.h"
#include "core/options.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/sprite.h"
#include "windows/container.h"
#include "world/world_objects.h"

namespace {

// At 14 per row these fill 14 full rows and put 4 items in a fifteenth.
constexpr int32_t kItems = 200;
constexpr uint16_t kFirstGraphic = 0x1000;

// The pack, its items and the window that shows them, built once and shared by the benchmarks
// below. They change hover state and window pixels but must not move, add or remove items, since
// the later ones rely on the same layout.
struct Scene {
  CContainerItem* pack = nullptr;
  CContainerGump* window = nullptr;
  std::vector<CItem*> items;
  Scene() {
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    testdata::RegisterSolidGumpArt(60, 700, 700, 0x2108);
    // The picture is a disc of radius 22. The corners keep the value 0, so the item's rectangle is
    // larger than its visible shape and a hit test on the rectangle alone differs from one on the
    // pixels.
    std::vector<uint16_t> pixels(44 * 44, 0);
    for (int32_t y = 0; y < 44; ++y)
      for (int32_t x = 0; x < 44; ++x)
        if ((x - 22) * (x - 22) + (y - 22) * (y - 22) < 22 * 22) pixels[size_t(y) * 44 + x] = 0x1234;
    // Eight ids share one picture, so neighbouring items look up different art entries while
    // costing the same to draw.
    for (int32_t i = 0; i < 8; ++i) testdata::RegisterStaticArt(kFirstGraphic + i, 44, 44, pixels);
    pack = new CContainerItem(0x40000001, 0x0E75, 0);
    for (int32_t i = 0; i < kItems; ++i) {
      CItem* item = CreateItem(0x40001000u + uint32_t(i), uint16_t(kFirstGraphic + i % 8), 0);
      item->amount = 1;
      // A grid without overlaps, so that only the last item is under its centre.
      item->AddToContainer(pack, int16_t(20 + (i % 14) * 46), int16_t(20 + (i / 14) * 46), 0);
      items.push_back(item);
    }
    window = new CContainerGump(0, 0, nullptr, pack, 1, 700, 700, 60, false);
    window->Link(nullptr);
  }
  // The window shows the pack, so it goes first; the gump system is shut down only after both.
  ~Scene() {
    delete window;
    pack->Release();
    ShutdownGumpSystem();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_ContainerFullRedraw(benchmark::State& state) {
  Scene& s = TheScene();
  const GumpRect all{0, 0, 700, 700};
  for (auto _ : state) {
    s.window->RedrawItems(all);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ContainerFullRedraw);

void BM_ReferenceBareBlits(benchmark::State& state) {
  Scene& s = TheScene();
  GumpImage* image = s.window->FrameImage(0);
  const GumpRect all{0, 0, 700, 700};
  // Art is looked up before the loop, which leaves only the blits in the timed part.
  std::vector<const ArtRleImage*> arts;
  for (CItem* item : s.items) arts.push_back(static_cast<const ArtRleImage*>(GetArtImage(item->GetArt())));
  for (auto _ : state) {
    // The blit target is shared state that other drawing may have changed. Here it is the window's
    // own image, so both redraw figures write to the same memory.
    SetBlitTarget(image->pixels.data(), image->width, image->height);
    for (size_t i = 0; i < s.items.size(); ++i)
      BlitRleImageClipped(SpanCopy, arts[i], all, s.items[i]->x, s.items[i]->y);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceBareBlits);

void BM_ContainerHoverChange(benchmark::State& state) {
  Scene& s = TheScene();
  // Items 10 and 11 are neighbours in the top row, at x 480 and 526.
  CItem* a = s.items[10];
  CItem* b = s.items[11];
  bool flip = false;
  for (auto _ : state) {
    CItem* from = flip ? a : b;
    CItem* to = flip ? b : a;
    // The hovered item must change before the two redraws: the first then paints the old item as
    // no longer hovered and the second paints the new one as hovered.
    s.window->hoveredItem = LiveRef<CWorldObject>(to);
    s.window->RedrawItems(s.window->ItemRect(from));
    s.window->RedrawItems(s.window->ItemRect(to));
    flip = !flip;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ContainerHoverChange);

void BM_ContainerItemAtLastItem(benchmark::State& state) {
  Scene& s = TheScene();
  // The content list's last item: found after every other one was tried.
  CItem* last = s.pack->contents;
  while (last->contentNext) last = last->contentNext;
  const int32_t x = last->x + 22, y = last->y + 22;
  for (auto _ : state) benchmark::DoNotOptimize(s.window->ItemAt(x, y));
}
BENCHMARK(BM_ContainerItemAtLastItem);

void BM_ReferenceRectangleWalk(benchmark::State& state) {
  Scene& s = TheScene();
  CItem* last = s.pack->contents;
  while (last->contentNext) last = last->contentNext;
  // Adding 22 gives the centre of the 44 x 44 picture, the same point that the ItemAt benchmark
  // probes.
  const int32_t x = last->x + 22, y = last->y + 22;
  for (auto _ : state) {
    CItem* found = nullptr;
    for (CItem* item = s.pack->contents; item; item = item->contentNext) {
      // This art lookup is timed on purpose of comparison: a rectangle test needs the picture's
      // size for each item it passes.
      const ArtRleImage* art = static_cast<const ArtRleImage*>(GetArtImage(item->GetArt()));
      if (art && x >= item->x && y >= item->y && x < item->x + art->width &&
          y < item->y + art->height && item == last) {
        found = item;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ReferenceRectangleWalk);

}  // namespace
