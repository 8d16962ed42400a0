// The frame loop and the fixed-step game tick.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "platform/display.h"
#include "view/speech.h"

// Tick interval in milliseconds (set by the session start, 50).
extern uint32_t g_TickInterval;
// Clock value at which the current fixed step began.
extern uint32_t g_StepTime;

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
// Milliseconds until the loop has work that no descriptor announces: the
// next fixed step, or the next sound service; 0 when it is due now.
int RestTimeoutMs();
// The rest between passes, so that an idle client does not keep a core busy
// polling; every pass still runs as soon as anything is due. It waits until
// a window or input event, a ready game, login, messenger or translation
// socket, or RestTimeoutMs, whichever comes first. A translation reply that
// ends the rest is read at once.
platform::WakeReason RestUntilWorkIsDue();
// A rest, then one pass, so what ended the rest is handled in this pass.
bool RunRestingFramePass(int& quitCode);
// Runs resting passes until the quit message; returns its code.
int RunFrameLoop();
