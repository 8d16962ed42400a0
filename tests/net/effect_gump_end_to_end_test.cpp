// Targets, server gumps, light, sound, music, effects, weather and the
// season against the scripted shard in the game phase: each request takes
// effect and the shard receives the exact answers.
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/config.h"
#include "net/cipher.h"
#include "net/target_request.h"
#include "tests/net/item_fixture.h"
#include "tests/support/game_session.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "ui/server_gumps.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/weather.h"

namespace {

using namespace itemtest;

shard::Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// A zlib block: the inflated length, then the data.
Bytes Block(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9),
            Z_OK);
  packed.resize(size);
  return Append(Be32(static_cast<uint32_t>(plain.size())), packed);
}

class EffectGumpEndToEnd : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
    ResetMusicRequestsForTests();
    SetSeasonMode(0);
    SetTargetCursorOff();
    ClearPendingTargetCallback();
  }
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

TEST_F(EffectGumpEndToEnd, RequestsTakeEffectAndAnswersReachTheShard) {
  constexpr uint32_t kPlayer = 0x00001234, kItem = 0x40000100;
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  // The shard speaks once it holds the client's seed.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  auto send = [&](const shard::Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };

  // 1. The player and an item.
  ASSERT_TRUE(send(Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                  .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                  .u16(0)),
                   [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  ASSERT_TRUE(send(Wire(0x1A, Body{}.u32(kItem).u16(0x0EED).u16(2001).u16(2101).u8(0)),
                   [&] { return FindObjectBySerial(kItem) != nullptr; }));

  // 2. A target request; the player picks the item.
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(1).u32(0x01020304).u8(1).u32(0).u32(0).u32(0)),
                   [&] { return TargetingFlag; }));
  ASSERT_EQ(GetPendingTargetCallback(), &SendTargetResponse);
  GetPendingTargetCallback()(FindObjectBySerial(kItem));
  EXPECT_FALSE(TargetingFlag);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x6C) == 1; }));
  EXPECT_EQ(link.Received(0x6C)[0],
            (Bytes{0x6C, 0, 1, 2, 3, 4, 1, 0x40, 0, 1, 0, 0x07, 0xD1, 0x08, 0x35, 0, 0, 0x0E,
                   0xED}));

  // 3. The shard withdraws a second request under another id.
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(0).u32(7).u8(0).u32(0).u32(0).u32(0)),
                   [&] { return TargetingFlag; }));
  ASSERT_TRUE(send(Wire(0x6C, Body{}.u8(0).u32(9).u8(3).u32(0).u32(0).u32(0)),
                   [&] { return link.Count(0x6C) == 2; }));
  EXPECT_EQ(link.Received(0x6C)[1],
            (Bytes{0x6C, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_FALSE(TargetingFlag);

  // 4. A compressed gump with two lines.
  const std::string layout = "{ resizepic 0 0 5054 200 100 }";
  const Bytes layoutBlock = Block(Bytes(layout.begin(), layout.end()));
  const Bytes textBlock = Block(Bytes{0, 2, 0, 'h', 0, 'i', 0, 1, 0x20, 0xAC});
  Bytes gump = Append(Append(Append(Append(Be32(0x40000200), Be32(0x77)), Be32(50)), Be32(60)),
                      Be32(static_cast<uint32_t>(layoutBlock.size())));
  gump = Append(Append(Append(Append(gump, layoutBlock), Be32(2)),
                       Be32(static_cast<uint32_t>(textBlock.size()))),
                textBlock);
  Body gumpBody;
  gumpBody.b = gump;
  auto findGump = [] {
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (auto* generic = dynamic_cast<CGenericGump*>(g)) return generic;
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
  ClearPendingCalls();
  ASSERT_TRUE(send(Wire(0x4F, Body{}.u8(12)), [] { return GlobalLightLevel == 12; }));
  ASSERT_TRUE(send(Wire(0x54, Body{}.u8(0).u16(0x10).u16(0).u16(2000).u16(2100).u16(0)),
                   [] { return CurrentAmbient().id == 0x10; }));
  ASSERT_TRUE(send(Wire(0x6D, Body{}.u16(0x0005)), [] {
    return GetMusicRequests().size() == 1 && GetMusicRequests()[0].track == 5;
  }));
  ASSERT_TRUE(send(Wire(0x70, Body{}.u8(2).u32(0).u32(0).u16(0x3728).u16(2000).u16(2100).u8(0)
                                  .u16(2001).u16(2101).u8(0).u8(10).u8(20).u8(0).u8(0).u8(1)
                                  .u8(0)),
                   [] { return HasPendingCall("CreateEffectFromPacket"); }));
  EXPECT_TRUE(HasPendingCall(
      "CreateEffectFromPacket:2:obj0:obj0:14120:2000,2100,0:2001,2101,0:10:20:0:0:1:0"));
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
  for (char c : std::string("Hat")) menu.u8(static_cast<uint8_t>(c));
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

}  // namespace
