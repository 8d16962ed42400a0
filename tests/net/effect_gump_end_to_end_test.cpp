// Targets, server gumps, light, sound, music, effects, weather and the
// season against the scripted shard in the game phase: each request takes
// effect and the shard receives the exact answers.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/config.h"
#include "net/cipher.h"
#include "world/target_request.h"
#include "tests/net/item_fixture.h"
#include "tests/support/game_session.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "ui/server_gumps.h"
#include "windows/server_menus.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/effects.h"
#include "world/targeting.h"
#include "world/view_projection.h"
#include "ui/blit.h"
#include "core/hues.h"
#include "core/options.h"
#include "tests/support/art_writer.h"
#include "ui/gump_manager.h"
#include "world/weather.h"

namespace {

using namespace itemtest;

// Turns the fields collected in a Body into the packet bytes that the scripted shard sends.
shard::Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

// Takes the first argument by value, so nested calls can build a packet without changing their
// inputs.
Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Network byte order: 0x77 becomes 00 00 00 77.
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// A zlib block: the inflated length, then the data.
Bytes Block(const Bytes& plain) {
  // compressBound gives the worst-case size, which the buffer needs before compressing. compress2
  // then overwrites size with the real one.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9),
            Z_OK);
  // Drops the unused tail, which would otherwise be sent and counted in the block's length.
  packed.resize(size);
  return Append(Be32(static_cast<uint32_t>(plain.size())), packed);
}

// Puts the cipher, targeting, music and season globals into a known state around each test,
// because the scripted shard and the checks both depend on them.
class EffectGumpEndToEnd : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    // Saved after the login reset and restored after the reset in TearDown, so the test cipher is
    // in force for the whole session and does not outlast it.
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
    ResetMusicRequestsForTests();
    SetSeasonMode(0);
    SetTargetCursorOff();
    ClearPendingTargetCallback();
  }
  // Clears what the requests leave behind in globals: a pending target, the season, the ambient
  // sound and the recorded music requests.
  void TearDown() override {
    SetTargetCursorOff();
    ClearPendingTargetCallback();
    SetSeasonMode(0);
    SetAmbientSound(0);
    ResetMusicRequestsForTests();
    ItemPacketTest::TearDown();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  CipherSettings savedSettings_;
};

// One session runs six steps in order, and later steps lean on earlier ones: the target answer
// needs the item, and the season change must keep both the player and the item.
TEST_F(EffectGumpEndToEnd, RequestsTakeEffectAndAnswersReachTheShard) {
  constexpr uint32_t kPlayer = 0x00001234, kItem = 0x40000100;
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  // The shard speaks once it holds the client's seed.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  // Sends one packet and pumps both ends until its effect is visible. Waiting for the effect after
  // each packet keeps the steps from overlapping.
  auto send = [&](const shard::Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };

  // 1. The player and an item.
  ASSERT_TRUE(send(Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                  .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                  .u16(0)),
                   [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  // The graphic 0x0EED and the position 2001, 2101 come back in the target answer below.
  ASSERT_TRUE(send(Wire(0x1A, Body{}.u32(kItem).u16(0x0EED).u16(2001).u16(2101).u8(0)),
                   [&] { return FindObjectBySerial(kItem) != nullptr; }));

  // 2. A target request; the player picks the item.
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(1).u32(0x01020304).u8(1).u32(0).u32(0).u32(0)),
                   [&] { return TargetingFlag; }));
  ASSERT_EQ(GetPendingTargetCallback(), &SendTargetResponse);
  // Calling the stored callback with the object stands in for the player's click on it.
  GetPendingTargetCallback()(FindObjectBySerial(kItem));
  EXPECT_FALSE(TargetingFlag);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x6C) == 1; }));
  // The answer repeats the cursor id 01020304 and the flag 1, then gives the serial 40000100, x
  // 07D1 (2001), y 0835 (2101), z 0 and the graphic 0EED. The type byte is 0 because an object was
  // picked, although the request said 1.
  EXPECT_EQ(link.Received(0x6C)[0],
            (Bytes{0x6C, 0, 1, 2, 3, 4, 1, 0x40, 0, 1, 0, 0x07, 0xD1, 0x08, 0x35, 0, 0, 0x0E,
                   0xED}));

  // 3. The shard withdraws a second request under another id.
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(0).u32(7).u8(0).u32(0).u32(0).u32(0)),
                   [&] { return TargetingFlag; }));
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(0).u32(9).u8(3).u32(0).u32(0).u32(0)),
                   [&] { return link.Count(0x6C) == 2; }));
  // The cancel answer carries id 7, that of the pending request, and not 9 from the withdrawal.
  // Serial and graphic are zero, and both coordinates are FFFF.
  EXPECT_EQ(link.Received(0x6C)[1],
            (Bytes{0x6C, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_FALSE(TargetingFlag);

  // 4. A compressed gump with two lines.
  const std::string layout = "{ resizepic 0 0 5054 200 100 }";
  const Bytes layoutBlock = Block(Bytes(layout.begin(), layout.end()));
  // Each line is a 16-bit character count followed by big-endian UTF-16: two characters for "hi",
  // then one, 20AC, the euro sign.
  const Bytes textBlock = Block(Bytes{0, 2, 0, 'h', 0, 'i', 0, 1, 0x20, 0xAC});
  // Serial, gump id, x and y come first. The length that follows is that of the whole block, so it
  // includes the four bytes of inflated size.
  Bytes gump = Append(Append(Append(Append(Be32(0x40000200), Be32(0x77)), Be32(50)), Be32(60)),
                      Be32(static_cast<uint32_t>(layoutBlock.size())));
  // The text block is preceded by the number of lines and its own length, in that order.
  gump = Append(Append(Append(Append(gump, layoutBlock), Be32(2)),
                       Be32(static_cast<uint32_t>(textBlock.size()))),
                textBlock);
  Body gumpBody;
  gumpBody.b = gump;
  auto findGump = [] {
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (auto* generic = dynamic_cast<CGenericGump*>(g)) return generic;
    // The cast is needed because both returns of the lambda must deduce the same type; a bare
    // nullptr would not compile.
    return static_cast<CGenericGump*>(nullptr);
  };
  ASSERT_TRUE(send(Wire(0xDD, gumpBody), [&] { return findGump() != nullptr; }));
  CGenericGump* generic = findGump();
  EXPECT_EQ(generic->serial, 0x40000200u);
  EXPECT_EQ(generic->gumpId, 0x77u);
  EXPECT_EQ(generic->x, 50);
  EXPECT_EQ(generic->y, 60);
  EXPECT_EQ(generic->layout, layout);
  EXPECT_EQ(generic->lines, (std::vector<std::u16string>{u"hi", u"\u20ac"}));

  // 5. Light, sound, music, an effect, the weather and the season.
  ASSERT_TRUE(send(Wire(0x4F, Body{}.u8(12)), [] { return GlobalLightLevel == 12; }));
  // A first byte of 0 makes this the ambient sound, so the check reads CurrentAmbient.
  ASSERT_TRUE(send(Wire(0x54, Body{}.u8(0).u16(0x10).u16(0).u16(2000).u16(2100).u16(0)),
                   [] { return CurrentAmbient().id == 0x10; }));
  // The fixture cleared the recorded requests, so exactly one may be present.
  ASSERT_TRUE(send(Wire(0x6D, Body{}.u16(0x0005)), [] {
    return GetMusicRequests().size() == 1 && GetMusicRequests()[0].track == 5;
  }));
  ASSERT_TRUE(send(Wire(0x70, Body{}.u8(2).u32(0).u32(0).u16(0x3728).u16(2000).u16(2100).u8(0)
                                  .u16(2001).u16(2101).u8(0).u8(10).u8(20).u8(0).u8(0).u8(1)
                                  .u8(0)),
                   [] {
                     for (CGump* g = g_TopLevelHead; g; g = g->next)
                       if (g->IsMissileGump()) return true;
                     return false;
                   }));
  // The wait above has already shown that an effect exists, so this loop cannot pass by finding
  // none.
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    if (!g->IsMissileGump()) continue;
    auto* effect = static_cast<CMissileGump*>(g);
    EXPECT_EQ(effect->graphic, 0x3728);
    EXPECT_EQ(effect->stepsLeft, 20);
    // This kind of effect stays at its first position. The second one in the packet, 2001, 2101,
    // is not used as the destination.
    EXPECT_EQ(effect->destX, 2000);
    EXPECT_EQ(effect->destY, 2100);
  }
  CloseMissileGumps();
  ASSERT_TRUE(send(Wire(0x65, Body{}.u8(2).u8(30).u8(5)),
                   [] { return GetWeatherView().kind == 2 && GetWeatherView().target == 30; }));
  ClearWeather();
  ASSERT_TRUE(send(Wire(0xBC, Body{}.u8(2).u8(1)), [] { return GetSeasonMode() == 2; }));
  // The season rebuilt the world around the player: the light starts over.
  EXPECT_EQ(GlobalLightLevel, 0);
  EXPECT_FALSE(g_PlayerObject->notPlaced);
  EXPECT_NE(FindObjectBySerial(kItem), nullptr);

  // 6. A list menu reaches the menu window with its serial and id.
  Body menu = Body{}.u32(0x40000300).u16(0x44).u8(3);
  // The title follows its length byte, 3, without a terminator.
  for (char c : std::string("Hat")) menu.u8(static_cast<uint8_t>(c));
  // One entry: the count, two 16-bit zeros, then the name with its own length byte.
  menu.u8(1).u16(0).u16(0).u8(1).u8('a');
  auto findMenu = [] {
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (auto* m = dynamic_cast<CStringPickerGump*>(g)) return m;
    return static_cast<CStringPickerGump*>(nullptr);
  };
  ASSERT_TRUE(send(Wire(0x7C, menu), [&] { return findMenu() != nullptr; }));
  EXPECT_EQ(findMenu()->title, "Hat");
  EXPECT_EQ(findMenu()->menuSerial, 0x40000300u);
  EXPECT_EQ(findMenu()->menuId, 0x44);
  ASSERT_EQ(findMenu()->items.size(), 1u);
  EXPECT_EQ(findMenu()->items[0].name, "a");
  EXPECT_FALSE(link.Shard().Broken());
}


// Follows effects from packet to pixels to expiry, then uses the same mobile for target cycling
// and answers a shard cursor by clicking the target window.
TEST_F(EffectGumpEndToEnd, EffectsPlayAndTheChosenTargetAnswersACursor) {
  constexpr uint32_t kPlayer = 0x00001234, kMobile = 0x00000456;
  constexpr uint16_t kArt = 0x0100;
  // Static art is registered 0x4000 above its graphic. The picture is 4 by 3 pixels of a single
  // colour, 12 pixels in all, which the frame count relies on.
  testdata::RegisterArt(0x4000 + kArt,
                        testdata::EncodeStaticArt(4, 3, std::vector<uint16_t>(12, 0x7C00)));
  const HueEntry savedHue = HueTable[32];
  // Hue 33 of the packet is entry 32 of the table. Making all its colours 0x03E0 lets a hued pixel
  // be told from the 0x7C00 of the plain art.
  for (uint16_t& colour : HueTable[32].colours) colour = 0x03E0;
  SetBoolOption(u"NotorietyQuery", false);
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  auto send = [&](const shard::Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };
  // Lists the running effects in gump order, newest first; the indexes used below depend on that.
  auto effects = [] {
    std::vector<CMissileGump*> out;
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
    return out;
  };

  // The player and a mobile two tiles east.
  ASSERT_TRUE(send(Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                  .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                  .u16(0)),
                   [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  ASSERT_TRUE(send(Wire(0x78, Body{}.u32(kMobile).u16(400).u16(2002).u16(2100).u8(0).u8(2)
                                  .u16(0).u8(0).u8(1).u32(0)),
                   [&] { return FindObjectBySerial(kMobile) != nullptr; }));
  auto* mobile = static_cast<CMobile*>(FindObjectBySerial(kMobile));
  int32_t px = 0, py = 0;
  // With the corner at 0, 0 the call gives the player's tile in absolute pixels. Moving the corner
  // to 300 less on both axes puts that tile in the middle of the 600 by 600 frame.
  SetWorldViewCorner(0, 0);
  TileScreenPoint(2000, 2100, 0, px, py);
  SetWorldViewCorner(px - 300, py - 300);

  // A flight between two tiles 100 pixels apart at speed 0 (N = 10), a hued
  // effect at a place, one on the mobile, and a particle effect of graphic 1.
  Body effect = Body{}.u8(0).u32(0).u32(0).u16(kArt).u16(2000).u16(2100).u8(0).u16(2002).u16(2102)
                    .u8(uint8_t(-3)).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  // Kind 2 stays at 2001, 2101 for a duration of 5. The hue is the 32-bit value 33 near the end.
  Body hued = Body{}.u8(2).u32(0).u32(0).u16(kArt).u16(2001).u16(2101).u8(0).u16(0).u16(0).u8(0)
                  .u8(10).u8(5).u8(0).u8(0).u8(0).u8(0).u32(33).u32(0);
  // Kind 3 takes its place from the mobile's serial, so the coordinates are zero. Its duration is
  // 7.
  Body onMobile = Body{}.u8(3).u32(kMobile).u32(0).u16(kArt).u16(0).u16(0).u8(0).u16(0).u16(0)
                      .u8(0).u8(10).u8(7).u8(0).u8(0).u8(0).u8(0).u32(0).u32(0);
  Body particle = onMobile;
  // The kind byte and two serials fill bytes 0 to 8, so the 16-bit graphic sits at 9 and 10.
  particle.b[9] = 0;
  particle.b[10] = 1;  // graphic 1
  // 0xC7 has 13 more bytes than 0xC0, all left at zero here.
  for (Body* b : {&onMobile, &particle})
    for (int i = 0; i < 13; ++i) b->u8(0);
  ASSERT_TRUE(send(Wire(0x70, effect), [&] { return effects().size() == 1; }));
  ASSERT_TRUE(send(Wire(0xC0, hued), [&] { return effects().size() == 2; }));
  // Nothing is awaited for this packet because it should produce no effect. It goes ahead of the
  // one on the mobile, so once that one appears this one has been handled too.
  link.Shard().Send(Wire(0xC7, particle));
  ASSERT_TRUE(send(Wire(0xC7, onMobile), [&] { return FirstAttachedEffect(mobile) != nullptr; }));
  // Flight, hued effect and the one on the mobile make three; a fourth would mean that graphic 1
  // had created an effect.
  ASSERT_EQ(effects().size(), 3u);
  EXPECT_EQ(FirstAttachedEffect(mobile), effects()[0]);
  // Newest first, so index 0 is the effect on the mobile, 1 the hued one and 2 the flight.
  CMissileGump* placed = effects()[1];
  EXPECT_EQ(placed->hue, 33u);

  // One frame of the world part: the hued art stands on its screen point.
  int32_t sx = 0, sy = 0;
  TileScreenPoint(2001, 2101, 0, sx, sy);
  std::vector<uint16_t> frame(size_t(600) * 600, 0);
  SetBlitTarget(frame.data(), 600, 600);
  ASSERT_NE(placed->worldPart, nullptr);
  placed->worldPart->Draw(WorldRect{0, 0, 600, 600});
  // The frame is a local vector, so the blitter must not keep pointing at it.
  SetBlitTarget(nullptr, 0, 0);
  // All 12 pixels of the art must be drawn, each of them in the hue's colour.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), uint16_t(0x03E0)), 12);
  // The art stands on its point: its lowest row is sy - 1, and row sy stays empty.
  EXPECT_EQ(frame[size_t(sy - 1) * 600 + size_t(sx)], 0x03E0);
  EXPECT_EQ(frame[size_t(sy) * 600 + size_t(sx)], 0);

  // The flight lives N + 1 updates, the fixed effects their durations.
  std::vector<GumpHandle> handles;
  // Handles are used because an effect is destroyed when it ends. Get then returns null, where a
  // raw pointer would dangle.
  for (CMissileGump* e : effects()) handles.emplace_back(e);
  std::vector<int32_t> ends(handles.size(), 0);
  // Twenty updates outlast the longest effect, which ends at 11. Only the first update at which a
  // handle is empty is recorded.
  for (int32_t n = 1; n <= 20; ++n) {
    UpdateGumpsPerFrame();
    for (size_t i = 0; i < handles.size(); ++i)
      if (ends[i] == 0 && handles[i].Get() == nullptr) ends[i] = n;
  }
  std::sort(ends.begin(), ends.end());
  // Sorted, the ends are 5 for the hued effect, 7 for the one on the mobile and 11 for the flight,
  // which is 10 steps plus one.
  EXPECT_EQ(ends, (std::vector<int32_t>{5, 7, 11}));
  EXPECT_TRUE(effects().empty());

  // Target cycling picks the mobile: reticles and the window appear, and
  // the shard is asked for its status.
  mobile->screenRect = WorldRect{px - 300 + 380, py - 300 + 250, px - 300 + 420,
                                 py - 300 + 330};
  // The lists are rebuilt only after the mobile has its screen rectangle, which the test sets by
  // hand inside the view.
  RebuildTargetLists();
  ASSERT_TRUE(TargetNextInCategory(4));
  ASSERT_EQ(GetTargetCategoryCursor(4)->serial, kMobile);
  SetCurrentTarget(mobile);
  // The last four bytes are the mobile's serial, 00000456.
  const Bytes statusRequest{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0x04, 0x56};
  // Looks for the exact packet among those received, as other 0x34 requests may arrive as well.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] {
    const auto got = link.Received(0x34);
    return std::find(got.begin(), got.end(), statusRequest) != got.end();
  }));
  EXPECT_EQ(GetReticlesSerial(), kMobile);
  CGump* window = nullptr;
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (g->IsTargetStatusGump()) window = g;
  ASSERT_NE(window, nullptr);

  // A cursor from the shard; a click on the window answers it.
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(0).u32(0x0A0B0C0D).u8(1).u32(0).u32(0).u32(0)),
                   [&] { return TargetingFlag; }));
  window->HandleLeftButtonDown(5, 5);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x6C) == 1; }));
  // The window answers for its mobile: cursor id 0A0B0C0D, flag 1, serial 00000456, x 07D2 (2002),
  // y 0834 (2100), z 0 and the body 0190 (400).
  EXPECT_EQ(link.Received(0x6C)[0], (Bytes{0x6C, 0, 0x0A, 0x0B, 0x0C, 0x0D, 1, 0, 0, 0x04, 0x56,
                                           0x07, 0xD2, 0x08, 0x34, 0, 0, 0x01, 0x90}));
  // Answering the cursor must leave the target window open.
  EXPECT_NE(FindTargetGumpForMobile(kMobile), nullptr);
  window->HandleLeftButtonUp(5, 5);
  ClearTargetingState();
  CloseAllTargetGumps();
  // The hue table and the registered art are global, so both are put back for later tests.
  HueTable[32] = savedHue;
  testdata::ClearRegisteredArt();
  EXPECT_FALSE(link.Shard().Broken());
}

}  // namespace
