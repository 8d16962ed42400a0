// Buff timers on a fake calendar clock and the buff repository against a
// recording buff-icon window.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "windows/buff_icons.h"
#include "world/timers.h"

namespace {

// Drives buff timers and the buff repository from a clock that moves only when a test assigns it.
// An update from the server changes the repository's records, the timer kept under the buff's type
// and, when a window is set, its icons. Timers take their start from the clock, so a test sets the
// time before it makes or restarts one. The repository, the timer manager and the window pointer
// are global, and the fixture resets them around each test.
int64_t g_seconds = 1000;
int64_t FakeCalendar() { return g_seconds; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seconds = 1000;
    platform::SetCalendarSource(&FakeCalendar);
    g_TimerManager.ResetForTests();
    CDataRepository::Clear();
  }
  // The windows are locals of the test bodies and are already destroyed here, so the pointer must
  // be cleared before Clear, which empties the icons of the window it names.
  void TearDown() override {
    g_BuffIconsGump = nullptr;
    CDataRepository::Clear();
    g_TimerManager.ResetForTests();
    platform::SetCalendarSource(nullptr);
  }
};

// The timer starts at 1000 with 10 seconds. At 1004 only 4 have passed and it still shows 10; 1005
// takes it to 5, 1008 is too soon for another step, and 1010 takes it to 0.
TEST_F(TimerTest, TypeOneStepsEveryFiveSecondsAndStaysAfterRunningOut) {
  const int32_t id = g_TimerManager.AddTimer(CTimer(1, 10, 1005));
  struct Step {
    int64_t at;
    double left;
  };
  for (Step s : {Step{1004, 10}, Step{1005, 5}, Step{1008, 5}, Step{1010, 0}, Step{1016, 0}}) {
    g_TimerManager.CheckTimers(s.at);
    EXPECT_EQ(g_TimerManager.GetTimeLeft(id), s.left) << s.at;
  }
  CTimer t(1, 10, 1);
  EXPECT_FALSE(t.CheckExpired(1010));  // elapsed 10: not yet out
  EXPECT_TRUE(t.CheckExpired(1016));
  // Running out does not remove a type 1 timer from the manager.
  EXPECT_EQ(g_TimerManager.Timers().size(), 1u);
}

TEST_F(TimerTest, SecondsBeyondThirtyTwoBits) {
  // The clock is set before the timer is made, so the start time itself needs more than 32 bits; a
  // truncated start would spoil the 30 - 10 = 20 below.
  g_seconds = int64_t{1} << 33;
  CTimer t(0, 30, 1);
  EXPECT_FALSE(t.CheckExpired(g_seconds + 10));
  EXPECT_EQ(t.GetTimeLeft(), 20);
}

TEST_F(TimerTest, RestartRemoveFindAndOtherTypes) {
  const int32_t a = g_TimerManager.AddTimer(CTimer(1, 10, 7));
  const int32_t b = g_TimerManager.AddTimer(CTimer(2, 10, 7));
  EXPECT_EQ(g_TimerManager.FindTimerId(7), a);  // the lower id
  // A restart at 1003 stores the new length but leaves the shown time at 10. The check at 1008
  // comes 5 seconds later and gives 20 - 5 = 15.
  g_seconds = 1003;
  g_TimerManager.RestartTimer(a, 20);
  EXPECT_EQ(g_TimerManager.GetTimeLeft(a), 10);  // until the next gated check
  g_TimerManager.CheckTimers(1008);
  EXPECT_EQ(g_TimerManager.GetTimeLeft(a), 15);
  EXPECT_EQ(g_TimerManager.GetTimeLeft(b), 10);  // type 2 never changes
  g_TimerManager.RemoveTimer(a);
  g_TimerManager.RemoveTimer(b);
  // Removing an id that was never handed out is harmless.
  g_TimerManager.RemoveTimer(99);
  EXPECT_FALSE(g_TimerManager.DoesTimerExist(7));
  EXPECT_EQ(g_TimerManager.FindTimerId(7), -1);
  // Ids are not reused: with both timers removed, the next one still gets an id above the last.
  EXPECT_GT(g_TimerManager.AddTimer(CTimer(1, 1, 7)), b);
}

BuffUpdate Update(int32_t type, int32_t duration, int32_t entryId = 5, int32_t component = 0) {
  BuffUpdate u;
  u.entryId = entryId;
  // The fields below are assigned after this call, so the caller's values win over anything it
  // fills in.
  InitBuffUpdate(&u);
  u.buffType = type;
  u.duration = duration;
  u.component = component;
  u.titleCliloc = 1075655;
  u.descriptionCliloc = 1075656;
  return u;
}

TEST(BuffIconTable, ArtOfEveryKey) {
  struct Case {
    int32_t key, art;
  };
  for (Case c : {Case{1001, 30028}, {1003, -1}, {1009, 30010}, {1048, 30018}, {1000, -1},
                 {1049, -1}, {0, -1}, {3000, -1}, {-1, -1}})
    EXPECT_EQ(CBuffIconTable::GetIconArt(c.key), c.art) << c.key;
}

TEST_F(TimerTest, AddsRefreshesAndRemovesWithTheWindowOpen) {
  CBuffIconsGump window;
  g_BuffIconsGump = &window;
  CDataRepository::UpdateFromServer(Update(1001, 30), 0);
  CDataRepository::UpdateFromServer(Update(1009, 0), 0);
  ASSERT_EQ(window.icons.size(), 2u);
  EXPECT_EQ(window.icons[0].iconArt, 30028);
  EXPECT_NE(window.icons[0].timerId, -1);
  EXPECT_TRUE(g_TimerManager.DoesTimerExist(1001));
  EXPECT_FALSE(g_TimerManager.DoesTimerExist(1009));

  // A second add replaces the record, moves it to the end and restarts the timer.
  const int32_t timer = g_TimerManager.FindTimerId(1001);
  BuffUpdate again = Update(1001, 60);
  again.titleCliloc = 42;
  CDataRepository::UpdateFromServer(again, 0);
  EXPECT_EQ(CDataRepository::Records().back().masterId, 1001);
  EXPECT_EQ(CDataRepository::Records().size(), 2u);
  EXPECT_EQ(window.icons.size(), 2u);
  // The record moved to the end of the repository, but the icon is updated in place and keeps
  // index 0.
  EXPECT_EQ(window.icons[0].titleCliloc, 42);
  EXPECT_EQ(g_TimerManager.FindTimerId(1001), timer);
  EXPECT_EQ(g_TimerManager.Timers().at(timer).length, 60);

  // Duration 0 drops the timer; the icon stays.
  CDataRepository::UpdateFromServer(Update(1001, 0), 0);
  EXPECT_FALSE(g_TimerManager.DoesTimerExist(1001));
  EXPECT_EQ(window.icons.size(), 2u);

  // A final argument of 1 removes the buff's record and its icon.
  CDataRepository::UpdateFromServer(Update(1009, -1), 1);
  EXPECT_EQ(window.icons.size(), 1u);
  EXPECT_EQ(CDataRepository::Records().size(), 1u);
  // Types outside 1001..1048 change nothing.
  CDataRepository::UpdateFromServer(Update(1000, 10), 0);
  CDataRepository::UpdateFromServer(Update(1049, 10), 0);
  EXPECT_EQ(CDataRepository::Records().size(), 1u);
  EXPECT_GT(window.redrawCount, 0);
}

TEST_F(TimerTest, RebuildFindsEachBuffsTimerByItsType) {
  // Adds while the window is closed; the entry id differs from the type.
  CDataRepository::UpdateFromServer(Update(1005, 30, 77, 1009), 0);
  CDataRepository::UpdateFromServer(Update(1006, 20, 78), 0);
  CBuffIconsGump window;
  g_BuffIconsGump = &window;
  CDataRepository::RebuildBuffGump();
  ASSERT_EQ(window.icons.size(), 2u);
  // The component's art while open; the type's art after a rebuild.
  EXPECT_EQ(window.icons[0].iconArt, 30046);
  EXPECT_EQ(window.icons[0].masterId, 1005);
  // The timer is looked up by type 1005, neither by entry id 77 nor by component 1009; either of
  // those would miss it.
  EXPECT_EQ(window.icons[0].timerId, g_TimerManager.FindTimerId(1005));
  EXPECT_EQ(window.icons[1].timerId, g_TimerManager.FindTimerId(1006));
  EXPECT_FALSE(window.redrawSuspended);
}

// Clear empties records and icons but leaves timers running. The next add of the same type must
// therefore find the old timer and restart it under its id, or a second one would pile up.
TEST_F(TimerTest, LogoutKeepsTimersAndTheNextAddRestartsThem) {
  CBuffIconsGump window;
  g_BuffIconsGump = &window;
  CDataRepository::UpdateFromServer(Update(1001, 30), 0);
  const int32_t timer = g_TimerManager.FindTimerId(1001);
  CDataRepository::Clear();
  EXPECT_TRUE(CDataRepository::Records().empty());
  EXPECT_TRUE(window.icons.empty());
  EXPECT_TRUE(g_TimerManager.DoesTimerExist(1001));
  CDataRepository::UpdateFromServer(Update(1001, 40), 0);
  EXPECT_EQ(g_TimerManager.FindTimerId(1001), timer);
  EXPECT_EQ(g_TimerManager.Timers().size(), 1u);
  // A remove of a type never added changes nothing else.
  CDataRepository::UpdateFromServer(Update(1002, -1), 1);
  EXPECT_EQ(window.icons.size(), 1u);
}

}  // namespace
