// One frame's redraws of the status windows: the player's full window and
// twenty bars (four of them party bars) rebuilt from a full status record,
// beside the bare blits of the same arts into the same frame images.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/startup.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/blit.h"
#include "windows/party.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

// Keeps a mobile's bar from being reused for another (more than ten bars of
// non-party mobiles are open).
class HeldTargetGump : public CGump {
 public:
  // The gump must carry the mobile's serial in ownerSerial, as this is what ties it to one mobile
  // and its bar.
  explicit HeldTargetGump(uint32_t serial) : CGump(0, 0, 0, nullptr, 1, 1, 1) {
    ownerSerial = serial;
  }
  bool IsTargetGump() const override { return true; }
};

// windows[0] is the player's full window and the twenty bars follow it. The pointers are plain
// ones, and EndScene deletes nothing through them.
struct Scene {
  std::vector<CStatusGump*> windows;
  std::vector<CMobile*> mobiles;
};

// Builds from the bottom up: display and gump system, then arts and fonts, then the player, and
// the windows last, so whatever a window looks up while it is built or linked is already there.
Scene MakeScene() {
  platform::InitDisplay(true);
  SetBoolOption(u"DisableMenubar", true);
  SetScreenResolution(800, 600);
  RegisterGumpFrameworkHandlers();
  InitGumpSystem();
  testdata::ClearRegisteredArt();
  testdata::RegisterSolidGumpArt(kStatusFullArt, 410, 180, 0x0101);
  for (int32_t art : {2051, 2052, 2055}) testdata::RegisterSolidGumpArt(art, 150, 60, 0x0202);
  testdata::RegisterSolidGumpArt(2053, 114, 11, 0x0303);
  for (int32_t art : {2054, 2056, 2057, 40, 41}) testdata::RegisterSolidGumpArt(art, 109, 11, 0x0404);
  for (int32_t art : {2435, 2437, 2092, 30008, 2360, 2361, 2362})
    testdata::RegisterSolidGumpArt(art, 10, 10, 0x0505);
  // One block font fills all four slots. Its width function answers 6 for any character, so the
  // text's cost does not hang on which letters are drawn.
  const auto font = testdata::MakeBlockAsciiFont([](int) { return 6; }, 10, 2, 0x7FFF);
  InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font}));
  // The serial is set before the player object is created, and party slot 0 below takes the same
  // number.
  g_PlayerSerial = 0x1000;
  CreatePlayerObject();
  Scene s;
  CPartyTable::ClearMembers();
  CPartyTable::members[0].serial = 0x1000;
  StatusRecord r;
  std::snprintf(r.name, sizeof r.name, "Someone Named");
  r.strength = 100, r.dexterity = 90, r.intelligence = 80, r.hits = 70, r.hitsMax = 100;
  r.stamina = 50, r.staminaMax = 90, r.mana = 30, r.manaMax = 80, r.gold = 123456;
  r.weight = 200, r.weightMax = 390, r.statCap = 225, r.followers = 2, r.followersMax = 5;
  // The cast stores -5 as its 16-bit pattern, 65531, so the record carries a negative resistance.
  r.physicalResist = 40, r.fireResist = 50, r.coldResist = uint16_t(-5), r.luck = 300;
  r.damageMin = 11, r.damageMax = 17, r.tithing = 1000, r.form = 4;
  auto* full = new CStatusGump(g_PlayerObject, 0);
  full->status = r;
  full->Link(nullptr);
  s.windows.push_back(full);
  // Serials run 0x2000..0x2013. The first four mobiles enter party slots 1..4, which leaves 16
  // bars outside the party, more than the ten that may stay open without a held target. Party slot
  // and target gump are both in place before the mobile's bar is built.
  for (uint32_t i = 0; i < 20; ++i) {
    auto* m = new CMobile(0x2000 + i, 400, 0);
    s.mobiles.push_back(m);
    if (i < 4) CPartyTable::members[1 + i].serial = m->serial;
    (new HeldTargetGump(m->serial))->Link(nullptr);
    auto* bar = new CStatusGump(m, 1);
    bar->status = r;
    bar->Link(nullptr);
    s.windows.push_back(bar);
  }
  return s;
}

// The gumps go first, while the fonts and arts they draw with still exist. The party table and bar
// slots are global, so they are emptied for the next benchmark, which builds its own scene.
void EndScene(Scene&) {
  ShutdownGumpSystem();
  CPartyTable::ClearMembers();
  ClearStatusBarSlots();
  ShutdownAsciiFonts();
  testdata::ClearRegisteredArt();
}

void BM_StatusRedrawsOfOneFrame(benchmark::State& state) {
  Scene s = MakeScene();
  for (auto _ : state) {
    // The status records do not change between passes, so each iteration repeats the same redraws,
    // and building the scene stays outside the timing.
    for (CStatusGump* g : s.windows) g->Redraw(0xF);
    benchmark::ClobberMemory();
  }
  EndScene(s);
}
BENCHMARK(BM_StatusRedrawsOfOneFrame)->Unit(benchmark::kMicrosecond);

// The reference: the same arts blitted into the same frames, no text.
void BM_BareBlitsOfTheSameArts(benchmark::State& state) {
  Scene s = MakeScene();
  for (auto _ : state) {
    // Each of the 21 windows, full or bar, gets the same eight blits: one full art, one bar art
    // and three pairs of strips, 168 in a pass.
    for (CStatusGump* g : s.windows) {
      GumpImage* full = g->FrameImage(0);
      GumpImage* bar = g->FrameImage(1);
      GumpImage* text = g->FrameImage(2);
      DrawGump(SpanCopyTransparent, kStatusFullArt, 0, 0, full->pixels.data(), full->width,
               full->height);
      DrawGump(SpanCopyTransparent, 2052, 0, 0, bar->pixels.data(), bar->width, bar->height);
      // The strips are 11 pixels high and the rows 13 apart, so rows do not overlap, while art 41
      // is laid over art 40 within a row.
      for (int32_t y : {20, 33, 46}) {
        DrawGump(SpanCopyTransparent, 40, 34, y, text->pixels.data(), text->width, text->height);
        DrawGump(SpanCopyTransparent, 41, 34, y, text->pixels.data(), text->width, text->height);
      }
    }
    benchmark::ClobberMemory();
  }
  EndScene(s);
}
BENCHMARK(BM_BareBlitsOfTheSameArts)->Unit(benchmark::kMicrosecond);

}  // namespace
