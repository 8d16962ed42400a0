// The keep-alive that the game tick sends while the player is logged in.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame_loop.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "tests/support/login_reset.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { login_test::ResetLoginState(); }
  void TearDown() override { login_test::ResetLoginState(); }
};

// FakeCalendar counts seconds and FakeSystem counts units of 100 ns. RunGameTick reads both
// through the installed sources, so time moves only when tickAt is called.
int64_t g_fakeCalendar = 0;
uint64_t g_fakeSystem = 0;
int64_t FakeCalendar() { return g_fakeCalendar; }
uint64_t FakeSystem() { return g_fakeSystem; }

TEST_F(Dispatch, KeepAliveGoesOut61SecondsAfterTheLast) {
  platform::SetCalendarSource(&FakeCalendar);
  platform::SetSystemTimeSource(&FakeSystem);
  ResetGameTickState();
  CreateMainConnection();
  CConnection* main = GetMainConnection();
  auto tickAt = [](int64_t sec) {
    g_fakeCalendar = sec;
    g_fakeSystem += 100 * 10000;  // 100 ms: the world step runs every time
    RunGameTick(1);
  };
  g_fakeSystem = 1000ull * 10000 * 1000;
  tickAt(1000);
  // The restart at 1100 sets the base for what follows: 1160 is 60 seconds later and sends
  // nothing, 1161 is 61 seconds later and sends the two bytes.
  tickAt(1100);  // inactive: the interval keeps restarting
  EXPECT_EQ(main->SendLength(), 0u);
  g_LoginConfirmed = true;
  tickAt(1160);
  EXPECT_EQ(main->SendLength(), 0u);
  tickAt(1161);
  ASSERT_EQ(main->SendLength(), 2u);
  EXPECT_EQ(Bytes(main->PendingSend().begin(), main->PendingSend().end()), (Bytes{0x73, 0}));
  // The next base is the send at 1161, so 1221 is again one second early. Nothing empties the
  // buffer, which is why the length grows from 2 to 4.
  tickAt(1221);
  EXPECT_EQ(main->SendLength(), 2u);
  tickAt(1222);
  EXPECT_EQ(main->SendLength(), 4u);
  platform::SetCalendarSource(nullptr);
  platform::SetSystemTimeSource(nullptr);
  ResetGameTickState();
}

}  // namespace
