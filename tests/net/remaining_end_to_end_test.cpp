// End to end against the scripted shard in the game phase: the feature
// flags, version probes, clock, view range, a party list, a trade from an
// ignored mobile and a transfer log reach their receivers; the shard gets
// the answers in order and the two files hold the expected bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/features.h"
#include "core/session.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/packet_handlers.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/net/item_fixture.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "windows/party.h"

namespace {

using namespace itemtest;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// A server packet as the shard sends it: a variable length big-endian.
Bytes WireVar(uint8_t id, const Bytes& body) {
  const uint16_t n = uint16_t(body.size() + 3);
  return Bytes{id, uint8_t(n >> 8), uint8_t(n)} + body;
}

int64_t FixedCalendar() { return 1780477501; }  // Wed Jun  3 09:05:01 2026 UTC

constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kIgnored = 0x20;

class RemainingEndToEnd : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    sandbox_ = std::make_unique<login_test::ConfigSandbox>();
    g_CipherSettings = shard::TestCipherSettings();
    savedFeatures_ = GetClientFeatureFlags();
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    savedTz_ = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    platform::SetCalendarSource(&FixedCalendar);
    CPartyTable::ClearMembers();
  }
  void TearDown() override {
    platform::SetCalendarSource(nullptr);
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    SetClientFeatureFlags(savedFeatures_);
    g_IgnoreCount = 0;
    CPartyTable::ClearMembers();
    login_test::ResetLoginState();
    sandbox_.reset();
    g_CipherSettings = savedSettings_;
    ItemPacketTest::TearDown();
  }

  std::unique_ptr<login_test::ConfigSandbox> sandbox_;
  CipherSettings savedSettings_;
  uint32_t savedFeatures_ = 0;
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(RemainingEndToEnd, TheShardsPacketsReachTheirReceiversAndAreAnswered) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  g_PlayerObject->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  MakeMobile(kIgnored);
  g_IgnoreList[0].serial = kIgnored;
  g_IgnoreCount = 1;
  shard::GameShardLink* links[] = {&link};
  g_GameClock = GameClock{};

  // 1. Flags, the two probes, the clock and the view range.
  shard::ScriptedShard& s = link.Shard();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return s.Accepted() && s.Seed().has_value(); }));
  s.Send(Bytes{0xB9, 0x81, 0x23});
  s.Send(WireVar(0xBD, {}));
  s.Send(WireVar(0xBE, Be32(0xCAFE0001)));
  s.Send(Bytes{0x5B, 10, 30, 5});
  s.Send(Bytes{0xC8, 12});
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xBE) == 1; }));

  // 2. The party list with the player and the mobile.
  s.Send(WireVar(0xBF, Bytes{0, 6, 1, 2} + Be32(kPlayer) + Be32(kIgnored)));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x34) == 2; }));

  // 3. The trade from the ignored mobile and a transfer log with a crate.
  const Bytes crate = Be32(0) + Bytes{0, 0};
  const Bytes items = Le32(9) + Le32(uint32_t(crate.size()) + 4) + crate + Be32(0);
  s.Send(WireVar(0x6F, Bytes{0} + Be32(kIgnored) + Be32(0x40000001) + Be32(0x40000002) +
                           Bytes{0}));
  s.Send(WireVar(0xDB, Be32(187) + Be32(16 + uint32_t(items.size())) + Le32(31) + Le32(0) +
                           Le32(0) + items));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x6F) == 1; }));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] {
    return !testsupport::ReadBytes("translog.txt").empty();
  }));

  // The receivers got their values.
  EXPECT_EQ(GetClientFeatureFlags(), 0x0123u);
  EXPECT_EQ(g_GameClock.hour, 10);
  EXPECT_EQ(g_GameClock.minute, 30);
  EXPECT_EQ(g_GameClock.seconds, 5);
  ASSERT_NE(g_PlayerObject, nullptr);
  EXPECT_EQ(g_PlayerObject->GetUpdateRange(), 12);
  EXPECT_EQ(CPartyTable::members[0].serial, kPlayer);
  EXPECT_EQ(CPartyTable::members[1].serial, kIgnored);
  EXPECT_TRUE(CPartyTable::playerLeads);

  // The answers, in order and byte for byte.
  const std::string v = GetClientVersionString();
  const Bytes version = Bytes(v.begin(), v.end()) + Bytes{0};
  std::vector<Bytes> answers;
  for (const Bytes& p : s.Received())
    if (!p.empty() && (p[0] == 0xBD || p[0] == 0xBE || p[0] == 0x34 || p[0] == 0x6F))
      answers.push_back(p);
  const std::vector<Bytes> expected = {
      WireVar(0xBD, version),
      WireVar(0xBE, Be32(0xCAFE0001) + version),
      Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4} + Be32(kPlayer),
      Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4} + Be32(kIgnored),
      WireVar(0x6F, Bytes{1} + Be32(0x40000001) + Be32(0) + Be32(0) + Bytes{0}),
  };
  EXPECT_EQ(answers, expected);

  // The files: "entitled.def" in the data directory, "translog.txt" in the
  // working directory (the sandbox is both).
  EXPECT_EQ(testsupport::ReadBytes(platform::ResolvePath(MakeDataFilePath("entitled.def"))), (Bytes{0x23, 0x01}));
  const std::string rule(80, '-');
  const std::string log = rule +
                          "\r\nDate: Wed Jun  3 09:05:01 2026\r\nAccount: \r\nServer: Test "
                          "Shard\r\nCharacter: Alpha\r\nTransfer ID: 31\r\n" +
                          rule + "\r\n\r\nItem 9 - Transfer Crate\r\n\r\n\r\n\r\n";
  const std::vector<uint8_t> onDisk = testsupport::ReadBytes("translog.txt");
  EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), log);
}

}  // namespace
