// A game-room client end to end: the headless store holds a game-room id,
// the scripted shard plays the login server, and the real HTTP ping backend
// talks to a loopback listener of the test.
#include <gtest/gtest.h>

#include "frontend/shard_list.h"

#include <algorithm>
#include <string>

#include "core/options.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "platform/clock.h"
#include "platform/igr_ping.h"
#include "platform/registry.h"
#include "services/igr.h"
#include "services/metrics.h"
#include "tests/support/login_reset.h"
#include "tests/support/ping_listener.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"

namespace {

using shard::Bytes;

// The test stores the room's values under this key, and `ReadIgrRegistry` has to find them there.
constexpr std::string_view kIgrKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online\\1.0";

// A fixed time keeps the results independent of the day the test runs.
int64_t FakeCalendar() { return 1'700'000'000; }

// Appends a field of exactly `size` bytes, padded with zeros. Longer text is cut, and text that
// fills the field gets no terminator.
void PutText(Bytes& b, std::string_view t, size_t size) {
  Bytes f(size, 0);
  std::copy_n(t.begin(), std::min(t.size(), size), f.begin());
  b.insert(b.end(), f.begin(), f.end());
}

Bytes ServerList() {
  Bytes p{0xA8, 0, 0, 0x5D, 0, 1, 0, 7};
  PutText(p, "Test Shard", 32);
  for (uint8_t b : {10, 0, 1, 0, 0, 127}) p.push_back(b);
  // The length goes in last, high byte first, once all fields are present: 8 + 32 + 6 = 46 bytes.
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size());
  return p;
}

class IgrEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The login saves the chosen server into the settings file.
    ASSERT_TRUE(workingDir_.Ok());
    login_test::ResetLoginState();
    // The cipher settings are global, so they are saved here and put back in teardown.
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    platform::SetRegistryInMemory(true);
    platform::ClearRegistryMemory();
    platform::SetCalendarSource(&FakeCalendar);
    platform::UseHeadlessPing(false);
    SetIgrClock({});
    CreateIgrSessionMutex();
    SetBoolOption(u"CollectMetrics", true);
  }
  void TearDown() override {
    // Sessions are stopped and waited for first, so none is still running while the state below is
    // reset.
    StopAllIgrSessionsAndWait();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    platform::SetCalendarSource(nullptr);
    platform::ClearRegistryMemory();
    SetIgrMode(false);
    SetIgrRoomId("");
  }

 private:
  testsupport::ScopedWorkingDir workingDir_;
  CipherSettings savedSettings_;
};

TEST_F(IgrEndToEnd, LoginMetricsAndAPingSession) {
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "noid", "ROOM-0123456789ABCDEF"));
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "nourl", "https://room.example/"));
  // Reads the values just written, so it must come after both writes and before the login that
  // uses the id.
  ASSERT_TRUE(ReadIgrRegistry());
  // Starting from an empty record with one known value keeps the report independent of the
  // machine.
  GetSystemMetrics() = SystemMetricsRecord{};
  GetSystemMetrics().instanceId = 4242;

  shard::ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  shard::ScriptedShard login(options);
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  ASSERT_TRUE(ConnectLoginServer());

  // 1. The game-room login with the id's first 16 bytes.
  login.After(0xCF, {ServerList()});
  StartAccountLogin("tester", "pw", 0);
  // Waits for both the shard list screen and a second packet, since either may come first.
  ASSERT_TRUE(shard::PumpUntil(login, [&] {
    return ShardListScreen.Get() != nullptr && login.Received().size() >= 2;
  }));
  const Bytes& accountLogin = login.Received()[0];
  ASSERT_EQ(accountLogin.size(), 78u);
  EXPECT_EQ(accountLogin[0], 0xCF);
  // The id field starts at byte 62 and fills the rest of the 78-byte packet, 16 bytes; the
  // remaining five characters of the stored id are left out.
  EXPECT_EQ(std::string(accountLogin.begin() + 62, accountLogin.end()), "ROOM-0123456789A");

  // 2. The server list brings one 0xD9.
  const Bytes& metrics = login.Received()[1];
  ASSERT_EQ(metrics.size(), 268u);
  EXPECT_EQ(metrics[0], 0xD9);
  const auto report = EncodeMetricsReport(GetSystemMetrics());
  // Byte 0 is the command, so the encoded report is compared from byte 1.
  EXPECT_TRUE(std::equal(report.begin(), report.end(), metrics.begin() + 1));
  // Still two packets in all, so the metrics were not sent twice.
  EXPECT_EQ(login.Received().size(), 2u);
  EXPECT_FALSE(login.Broken());

  // 3. The shard's 0xCE (its handler's call) starts a session at the
  // listener.
  testsupport::PingListener listener(200);
  CIgrSession params;
  params.username = "tester";
  params.port = listener.Port();
  params.heartbeatInterval = 600;
  params.roomId = "ROOM-0123456789A";
  params.contextId = "context";
  params.serviceId = 3;
  params.host = "127.0.0.1";
  params.path = "/igr";
  UpdateIgrIdAndStartSession(params);
  ASSERT_TRUE(listener.WaitForRequests(1, 10000));
  // `rfind` with position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(listener.Requests()[0].rfind("POST /igr HTTP/1.0\r\n", 0), 0u);
  EXPECT_EQ(listener.Bodies()[0].rfind("command=IGRSTARTGAME&username=", 0), 0u);

  // 4. The quit wait brings the end ping and returns.
  StopAllIgrSessionsAndWait();
  ASSERT_TRUE(listener.WaitForRequests(2, 10000));
  // The second request must already be the end ping, with no heartbeat between the two.
  EXPECT_EQ(listener.Bodies()[1].rfind("command=IGRENDGAME&username=tester", 0), 0u);
}

}  // namespace
