// A packet that reaches the game socket while the frame loop rests ends the
// rest, and the pass that follows reads and handles it: the loop does not
// wait for its next step to look at the socket.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "app/frame_loop.h"
#include "core/clock.h"
#include "core/options.h"
#include "net/cipher.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RestPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
    EnsureBackBuffer();
    savedLight_ = GlobalLightLevel;
  }
  void TearDown() override {
    g_TickInterval = 50;
    g_StepTime = ClockNow();
    GlobalLightLevel = savedLight_;
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }

  front_end_test::FakeClock clock_;
  CipherSettings savedSettings_;
  int32_t savedLight_ = 0;
};

TEST_F(RestPacketTest, APacketArrivingDuringTheRestIsHandledInThatPass) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  // The login's own traffic is over before the rest begins.
  front_end_test::PassUntil({&link.Shard()}, [] { return false; }, 5);
  GlobalLightLevel = 3;
  // The next step is ten minutes away on a clock that does not move: only
  // the packet can end this rest, and a rest that missed it would not end.
  g_TickInterval = 600000;
  g_StepTime = ClockNow();
  ASSERT_GT(RestTimeoutMs(), 500000);

  std::thread server([&link] { link.Shard().Send(Bytes{0x4F, 9}); });  // the light level
  const platform::WakeReason why = RestUntilWorkIsDue();
  server.join();
  EXPECT_EQ(why, platform::WakeReason::Socket);
  EXPECT_EQ(GlobalLightLevel, 3);  // not read yet
  int quitCode = 0;
  EXPECT_TRUE(RunFramePass(quitCode));
  EXPECT_EQ(GlobalLightLevel, 9);
}

}  // namespace
