// The fixed step and the sub-steps of the game tick, on fake clocks.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/clock.h"
#include "app/frame_loop.h"
#include "core/options.h"
#include "platform/clock.h"

namespace {

// The tick pointer and the system time move together; both start far above
// 0 because the sub-steps' last-run times start at 0.
uint32_t g_FakeMs = 0;
uint32_t FakeTick() { return g_FakeMs; }
uint64_t FakeSystemTime() { return uint64_t{g_FakeMs} * 10000; }
int64_t FakeCalendar() { return 1'700'000'000 + g_FakeMs / 1000; }

class GameTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_ClockFn;
    g_ClockFn = FakeTick;
    platform::SetSystemTimeSource(FakeSystemTime);
    platform::SetCalendarSource(FakeCalendar);
    g_FakeMs = 10'000'000;
    ResetGameTickState();
    g_TickInterval = 50;
    g_StepTime = g_FakeMs;
    SetBoolOption(u"FrameSkipping", false);
    SetBoolOption(u"ReduceFramerate", false);
    g_GameClock = GameClock{};
  }
  void TearDown() override {
    g_ClockFn = saved_;
    platform::SetSystemTimeSource(nullptr);
    platform::SetCalendarSource(nullptr);
  }
  ClockFn saved_ = nullptr;
};

constexpr uint32_t kAllSteps = kTickTimers | kTickWorld | kTickEffects | kTickFrame | kTickSecond;

TEST_F(GameTickTest, FirstCallRunsEveryTimedStepAndDraws) {
  RunGameTick(0);
  EXPECT_EQ(LastTickSteps(), kAllSteps | kTickDrew);
  EXPECT_EQ(GetFrameTimeMs(), g_FakeMs);
  EXPECT_EQ(GetFrameTimeSec(), FakeCalendar());
}

TEST_F(GameTickTest, SixtyMillisecondsRunOneTickAndMoveTheStepByFifty) {
  const uint32_t start = g_StepTime;
  g_FakeMs += 40;
  const uint32_t before = GameTickCount();
  AdvanceFixedStep();
  EXPECT_EQ(GameTickCount(), before);  // not due yet
  g_FakeMs += 20;
  AdvanceFixedStep();
  EXPECT_EQ(GameTickCount(), before + 1);
  EXPECT_EQ(g_StepTime, start + 50);
  g_FakeMs += 39;  // the next step is due 40 ms after the last tick, not 50
  AdvanceFixedStep();
  EXPECT_EQ(GameTickCount(), before + 1);
  g_FakeMs += 1;
  AdvanceFixedStep();
  EXPECT_EQ(GameTickCount(), before + 2);
  EXPECT_EQ(g_StepTime, start + 100);
}

// The loop rests until the next fixed step is due, and not at all once it
// is due or late.
TEST_F(GameTickTest, TheRestLastsUntilTheNextStepIsDue) {
  struct Case {
    uint32_t sinceStep;
    int rest;
  } cases[] = {{0, 50}, {1, 49}, {49, 1}, {50, 0}, {60, 0}, {250, 0}};
  const uint32_t step = g_StepTime;
  for (const Case& c : cases) {
    g_FakeMs = step + c.sinceStep;
    EXPECT_EQ(RestTimeoutMs(), c.rest) << c.sinceStep << " ms after the step";
  }
}

TEST_F(GameTickTest, StallDropsTheBacklog) {
  for (bool skipping : {false, true}) {
    SCOPED_TRACE(skipping ? "FrameSkipping on" : "FrameSkipping off");
    SetBoolOption(u"FrameSkipping", skipping);
    RunGameTick(0);  // everything ran just now
    g_StepTime = g_FakeMs;
    g_FakeMs += 250;
    const uint32_t before = GameTickCount();
    AdvanceFixedStep();
    EXPECT_EQ(g_StepTime, g_FakeMs);
    if (skipping) {
      // The first tick ran the due steps without drawing; the second finds
      // nothing due, so no frame is drawn for this step.
      EXPECT_EQ(GameTickCount(), before + 2);
      EXPECT_EQ(LastTickSteps(), 0u);
    } else {
      EXPECT_EQ(GameTickCount(), before + 1);
      EXPECT_TRUE(LastTickSteps() & kTickDrew);
    }
  }
}

TEST_F(GameTickTest, SubStepsKeepTheirPeriodsAcrossTheClockWrap) {
  g_FakeMs = 0xFFFFFFF0u;  // 16 ms before the 32-bit wrap
  RunGameTick(0);
  ASSERT_EQ(LastTickSteps() & kAllSteps, kAllSteps);
  struct Case {
    uint32_t advance;
    uint32_t expected;
  } cases[] = {
      {50, kTickFrame | kTickDrew},                             // 50 ms: frame only
      {50, kTickWorld | kTickEffects | kTickFrame | kTickDrew},  // 100 ms
      {50, kTickFrame | kTickDrew},                             // 150
      {50, kTickWorld | kTickEffects | kTickFrame | kTickDrew},  // 200
  };
  for (const auto& c : cases) {
    g_FakeMs += c.advance;
    RunGameTick(0);
    EXPECT_EQ(LastTickSteps(), c.expected) << "at " << g_FakeMs;
  }
}

TEST_F(GameTickTest, ReduceFramerateDrawsOnlyWithTheWorldStep) {
  SetBoolOption(u"ReduceFramerate", true);
  RunGameTick(0);
  EXPECT_TRUE(LastTickSteps() & kTickDrew);
  g_FakeMs += 50;
  RunGameTick(0);
  EXPECT_EQ(LastTickSteps(), uint32_t{kTickFrame});
  g_FakeMs += 50;
  RunGameTick(1);  // skipDraw: the world step runs but nothing is drawn
  EXPECT_EQ(LastTickSteps() & kTickDrew, 0u);
}

TEST_F(GameTickTest, GameClockAdvancesOncePerWholeSecond) {
  g_GameClock = GameClock{23, 59, 19};
  RunGameTick(0);
  EXPECT_EQ(g_GameClock.hour, 0);
  EXPECT_EQ(g_GameClock.minute, 0);
  EXPECT_EQ(g_GameClock.seconds, 0);
  g_FakeMs += 999;
  RunGameTick(0);
  EXPECT_EQ(g_GameClock.seconds, 0);
  g_FakeMs += 34;  // the second is counted by the next frame step after it
  RunGameTick(0);
  EXPECT_EQ(g_GameClock.seconds, 1);
}

TEST(GameClock, WrapsSecondsMinutesAndHours) {
  struct Case {
    GameClock before, after;
  } cases[] = {
      {{5, 10, 3}, {5, 10, 4}},
      {{5, 10, 19}, {5, 11, 0}},
      {{5, 59, 19}, {6, 0, 0}},
      {{23, 59, 19}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    g_GameClock = c.before;
    AdvanceGameClock();
    EXPECT_EQ(g_GameClock.hour, c.after.hour);
    EXPECT_EQ(g_GameClock.minute, c.after.minute);
    EXPECT_EQ(g_GameClock.seconds, c.after.seconds);
  }
}

TEST(SpeechBudget, DecaysByElapsedTimeTimesRateAndNeverGoesNegative) {
  struct Case {
    int32_t spent;
    uint32_t elapsed;
    uint32_t rate;
    int32_t expected;
  } cases[] = {
      {100, 1000, 30, 70},
      {100, 5000, 30, 0},
      {100, 0, 30, 100},
      // About 40 hours idle: the product no longer fits 32 bits.
      {100, 144'000'000, 30, 0},
      {0x7FFFFFFF, 0xFFFFFFFFu, 1000, 0},
  };
  for (const auto& c : cases) {
    g_SpeechBudget = SpeechBudget{c.spent, 5000};
    DecaySpeechBudget(5000 + c.elapsed, c.rate);
    EXPECT_EQ(g_SpeechBudget.spent, c.expected) << c.elapsed;
    EXPECT_EQ(g_SpeechBudget.lastDecay, 5000 + c.elapsed);
  }
}

TEST(TickDiff, IsTheDifferenceModuloTwoToThe32) {
  struct Case {
    uint32_t a, b, expected;
  } cases[] = {{5, 0xFFFFFFFEu, 7}, {10, 3, 7}, {0, 0, 0}, {0, 0xFFFFFFFFu, 1}};
  for (const auto& c : cases) EXPECT_EQ(TickDiff(c.a, c.b), c.expected);
}

TEST(ClientVersion, ReadsFiveZeroTwoA) { EXPECT_STREQ(GetClientVersionString(), "5.0.2a"); }

}  // namespace
