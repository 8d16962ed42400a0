// The client as a player meets it: the built program, started headless on
// the sample world, driven through its own message loop by posted input on
// a fake clock, logs in to scripted login and game shards, enters the world
// and plays; the tests read its frames, its window, its mixer and what the
// shards received, and its exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "net/cipher.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/game_session.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace {

using shard::Bytes;
using testsupport::ClientFrame;
using testsupport::ClientProcess;
using worldtest::Body;
namespace fe = front_end_test;

constexpr uint32_t kRelayKey = 0x0BADF00D;
// The game shard listens on a loopback address of its own: the relay must
// not name the client's own host address, which the client treats as "stay
// on the login connection".
constexpr uint32_t kGameIp = 0x7F000005;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;
constexpr char16_t kAccount[] = u"walker";
constexpr char16_t kPassword[] = u"Qx7-unseen-pw";

[[maybe_unused]] Bytes Wire(uint8_t id, const Body& body) {
  return shard::WirePacket(id, body.b);
}

template <typename T>
std::string Hex(const std::optional<T>& v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", unsigned(v.value_or(0)));
  return buf;
}

// The player's place in the world: a man at the start, facing south-east.
Bytes LoginConfirm() {
  return Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(0x190).u16(kStartX).u16(kStartY).u16(0)
                        .u8(3).u8(0).u32(0).u16(0).u16(0).u16(4096).u16(4096).u32(0).u16(0));
}

// The program, its data and its shards.
class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = work_.Path() + "/data";
    ASSERT_TRUE(testsupport::WriteSampleWorld(data_));
    const CipherSettings c = shard::TestCipherSettings();
    options_.constants = c;
    login_ = std::make_unique<shard::ScriptedShard>(options_);
    shard::ScriptedShard::Options g = options_;
    g.rawSeed = true;
    g.gamePhase = true;
    g.listenIp = kGameIp;
    game_ = std::make_unique<shard::ScriptedShard>(g);
    std::string loginCfg = "LoginServer=127.0.0.1," + std::to_string(login_->Port()) + "\r\n";
    loginCfg += "CipherD1=" + Hex(c.d1) + "\r\nCipherD2=" + Hex(c.d2) + "\r\nCipherD3=" +
                Hex(c.d3) + "\r\nCipherD4=" + Hex(c.d4) + "\r\nCipherE=" + Hex(c.e) +
                "\r\nCipherF=" + Hex(c.f) + "\r\nCipherG=" + Hex(c.g) + "\r\nCipherH=" +
                Hex(c.h) + "\r\n";
    ASSERT_TRUE(testsupport::WriteText(data_ + "/login.cfg", loginCfg));
    // No intro on the first start, and the pointer follows the posted moves
    // alone (no timer thread of its own).
    ASSERT_TRUE(testsupport::WriteText(
        data_ + "/vl.cfg", "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n"));
  }

  void Start() {
    ClientProcess::Options o;
    o.executable = VL_CLIENT_EXE;
    o.dataDir = data_;
    o.workDir = work_.Path();
    client_ = std::make_unique<ClientProcess>(o);
    ASSERT_TRUE(client_->Running());
  }

  void PollShards() {
    login_->Poll(0);
    game_->Poll(0);
  }
  bool Until(const std::function<bool()>& done, int passes = 600) {
    return client_->StepUntil(done, [this] { PollShards(); }, passes);
  }
  size_t Count(const shard::ScriptedShard& s, uint8_t id) const {
    return size_t(std::count_if(s.Received().begin(), s.Received().end(),
                                [id](const Bytes& p) { return !p.empty() && p[0] == id; }));
  }
  std::string Save(const std::string& name) {
    const ClientFrame f = client_->Frame();
    std::printf("frame %s: %dx%d presents %llu\n", name.c_str(), f.width, f.height, (unsigned long long)f.presents);
    return testsupport::SaveClientFrame(f, name);
  }

  // A click as a hand makes it: the pointer comes to rest, the button goes
  // down, a few frames, and up.
  void Click(int32_t x, int32_t y) {
    client_->Move(x, y);
    Until([] { return false; }, 3);
    client_->Press(x, y);
    Until([] { return false; }, 3);
    client_->Release(x, y);
    Until([] { return false; }, 3);
  }

  // Start to the login screen: the splash runs its five seconds.
  void ReachLoginScreen() {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int i = 0; i < 400; ++i) client_->Step(17);
  }

  testsupport::TempDir work_;
  std::string data_;
  shard::ScriptedShard::Options options_;
  std::unique_ptr<shard::ScriptedShard> login_, game_;
  std::unique_ptr<ClientProcess> client_;
};

TEST_F(RealProgram, LogsInAndEntersTheWorld) {
  login_->After(0x80, {fe::ServerList({{3, "First Shard"}, {9, "Second Shard"}})});
  login_->After(0xA0, {fe::Relay(kGameIp, game_->Port(), kRelayKey)});
  game_->After(0x91, {fe::CharacterList({"Alpha", "Beta"})});
  ASSERT_NO_FATAL_FAILURE(ReachLoginScreen());
  Save("real-login");
  client_->Press(340, 355);
  client_->Release(340, 355);
  client_->Step();
  client_->Type(kAccount);
  client_->Type(u"\t");
  client_->Type(kPassword);
  client_->Type(u"\r");
  ASSERT_TRUE(Until([&] { return Count(*login_, 0x80) == 1; })) << Save("real-login-sent");
  for (int i = 0; i < 10; ++i) Until([] { return false; }, 1);
  Save("real-shards");
  Click(250, 112);
  ASSERT_TRUE(Until([&] { return Count(*login_, 0xA0) == 1; })) << Save("real-shard-pick");
  ASSERT_TRUE(Until([&] { return Count(*game_, 0x91) == 1; })) << Save("real-relay");
  for (int i = 0; i < 10; ++i) Until([] { return false; }, 1);
  Save("real-characters");
  game_->After(0x5D, {LoginConfirm(), Wire(0x55, Body{})});
  Click(300, 205);
  Click(620, 445);
  ASSERT_TRUE(Until([&] { return Count(*game_, 0x5D) == 1; })) << Save("real-play");
  for (int i = 0; i < 60; ++i) Until([] { return false; }, 1);
  Save("real-world");
  std::printf("title %s\n", client_->Window().title.c_str());
  client_->Post(platform::kMsgClose, 0, 0);
  const auto code = client_->WaitForExit();
  std::printf("%s", client_->ErrorOutput().c_str());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(client_->ErrorOutput().find("Sanitizer"), std::string::npos) << client_->ErrorOutput();
}

}  // namespace
