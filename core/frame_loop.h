// The frame loop and the fixed-step game tick.
#pragma once

#include <cstdint>

// Tick interval in milliseconds (set by the session start, 50).
extern uint32_t g_TickInterval;
// Clock value at which the current fixed step began.
extern uint32_t g_StepTime;

// The game clock that the server's time packet sets; 20 real seconds make
// one game minute.
struct GameClock {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t seconds = 0;
};
extern GameClock g_GameClock;
// Advances the game clock by one real second.
void AdvanceGameClock();

// The speech budget shared with the speech throttle: spent amount (never
// below 0) and the clock value of its last decay; the rate is "SpamLimit".
struct SpeechBudget {
  int32_t spent = 0;
  uint32_t lastDecay = 0;
};
extern SpeechBudget g_SpeechBudget;
// Reduces the spent budget by the time since the last decay times the rate.
void DecaySpeechBudget(uint32_t now, uint32_t ratePerSecond);

// Frame times of the current game tick (milliseconds, calendar seconds).
uint32_t GetFrameTimeMs();
int64_t GetFrameTimeSec();

// Sub-steps of the last RunGameTick call, for tests and diagnostics.
enum TickStep : uint32_t {
  kTickTimers = 1,
  kTickWorld = 2,
  kTickEffects = 4,
  kTickFrame = 8,
  kTickSecond = 16,
  kTickDrew = 32,
  kTickVideoRedraw = 64,
};
uint32_t LastTickSteps();
// How many times RunGameTick has run.
uint32_t GameTickCount();

void RunGameTick(int skipDraw);
// Forgets the last-run times of the sub-steps, as at start.
void ResetGameTickState();

// One pass of the frame loop; false when the quit message arrived, with its
// code in `quitCode`.
bool RunFramePass(int& quitCode);
// The fixed step of a pass (the part after messages and the network).
void AdvanceFixedStep();
// Runs passes until the quit message; returns its code.
int RunFrameLoop();
