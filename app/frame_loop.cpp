/*
 * Alternates rests with passes until a quit message arrives. A rest waits for the display, a
 * socket or a deadline; a pass then drains the window messages, pumps the connections and advances
 * the fixed step. That step runs the game tick, whose sub-steps each keep their own period against
 * a last-run time in g_Tick. g_StepTime joins the two halves: the fixed step moves it forward, and
 * the rest derives its deadline from it.
 */
#include "app/frame_loop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/features.h"
#include "app/main_window.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "frontend/video.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "services/gms_sock.h"
#include "services/translation.h"
#include "tools/desktop.h"
#include "windows/buff_icons.h"
#include "tools/macros.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/abilities.h"
#include "world/pathfind.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/targeting.h"
#include "world/timers.h"
#include "world/view_range.h"
#include "world/walk.h"
#include "world/weather.h"
#include "world/world_objects.h"

uint32_t g_TickInterval = 50;
uint32_t g_StepTime = 0;

namespace {

int g_PassCounter = 100;
uint32_t g_TickCount = 0;

struct TickState {
  uint32_t nowMs = 0;
  int64_t nowSec = 0;
  uint32_t lastTimers = 0;
  uint32_t lastWorld = 0;
  uint32_t lastEffects = 0;
  uint32_t lastFrame = 0;
  uint32_t lastSecond = 0;
  uint32_t steps = 0;
};
TickState g_Tick;

// The unsigned difference stays right when the millisecond clock wraps: last 0xFFFFFFF0 and now
// 0x10 give 32.
bool Due(uint32_t now, uint32_t last, uint32_t period) {
  return static_cast<uint32_t>(now - last) >= period;
}

}  // namespace

uint32_t LastTickSteps() { return g_Tick.steps; }
uint32_t GameTickCount() { return g_TickCount; }
void ResetGameTickState() {
  g_Tick = TickState{};
  SetFrameTime(0, 0);
}

void RunGameTick(int skipDraw) {
  TickState& t = g_Tick;
  t.steps = 0;
  ++g_TickCount;
  const uint32_t now = static_cast<uint32_t>(platform::SystemTime100ns() / 10000);
  t.nowMs = now;
  t.nowSec = platform::CalendarSeconds();
  SetFrameTime(t.nowMs, t.nowSec);

  if (Due(now, t.lastTimers, 500)) {
    g_TimerManager.CheckTimers(t.nowSec);
    t.lastTimers = now;
    t.steps |= kTickTimers;
  }

  // Periods are only checked once a tick, so with ticks 50 ms apart this step and the 62 ms one
  // run on every second tick, about every 100 ms.
  if (Due(now, t.lastWorld, 76)) {
    t.lastWorld = now;
    t.steps |= kTickWorld;
    const int32_t rate = GetIntOption(u"SpamLimit");
    // A negative limit becomes 0, because the bare cast would turn -1 into 4294967295.
    DecaySpeechBudget(ClockNow(), rate > 0 ? static_cast<uint32_t>(rate) : 0);
    FlushSpeechQueue();
    StepAlongPath();
    MusicTick();
    ServiceSound();
    UpdatePlayerWalk();
    TickWorldObjects();
    TickWeather();
    RunMacros();
    TickViewRange();
    if (g_AutoTargetPending) TickAutoTarget();
    UpdateWeaponAbilities();
    TickPropertyRequests();
    // Counts world steps, not milliseconds, and stops at zero.
    if (ArmDisarmCooldown != 0) --ArmDisarmCooldown;
    KeepAliveTick();
    if (!g_DesktopRestoreDone) RequestNextPendingContainer();
    // With ReduceFramerate set, drawing moves here from the faster frame step, whose own draw
    // tests the opposite condition.
    if (skipDraw == 0 && GetBoolOption(u"ReduceFramerate")) {
      RenderFrame();
      t.steps |= kTickDrew;
    }
  } else if (IsVideoPlaying()) {
    RedrawScreenRect(ScreenRect{0, 0, GetClientWidth(), GetClientHeight()}, 0);
    t.steps |= kTickVideoRedraw;
  }

  if (Due(now, t.lastEffects, 62)) {
    t.lastEffects = now;
    t.steps |= kTickEffects;
    TickMovingEffects();
  }

  if (Due(now, t.lastFrame, 33)) {
    t.lastFrame = now;
    t.steps |= kTickFrame;
    bool newSecond = false;
    if (Due(now, t.lastSecond, 1000)) {
      t.lastSecond = now;
      newSecond = true;
      t.steps |= kTickSecond;
      AdvanceGameClock();
    }
    UpdateMouseHover();
    if (g_BuffGumpReopenRequested) {
      // Cleared before the call, so a request raised while the gump opens is kept for the next
      // frame step.
      g_BuffGumpReopenRequested = false;
      OpenBuffIconsGump();
    }
    UpdateGumpsPerFrame();
    if (newSecond) AgeSavedOverheadTexts();
    if (skipDraw == 0 && !GetBoolOption(u"ReduceFramerate")) {
      RenderFrame();
      t.steps |= kTickDrew;
    }
  }
  // The original ran an anti-tamper check here; nothing defines it, so
  // there is nothing to run.
}

// With a 50 ms interval, 30 ms elapsed does nothing; 70 ms runs one tick and moves g_StepTime by
// 50, so the other 20 ms count towards the next step. From 100 ms on, the arrears are dropped by
// restarting the step at now.
void AdvanceFixedStep() {
  const uint32_t now = ClockNow();
  const uint32_t d = now - g_StepTime;
  if (d < g_TickInterval) return;
  if (d < 2 * g_TickInterval) {
    RunGameTick(0);
    g_StepTime += g_TickInterval;
    return;
  }
  if (GetBoolOption(u"FrameSkipping")) RunGameTick(1);
  RunGameTick(0);
  g_StepTime = now;
}

bool RunFramePass(int& quitCode) {
  if (--g_PassCounter <= 0) {
    g_PassCounter = 100;
    if (g_PlayerObject && g_PlayerSerial != 0 && g_PlayerSerial != g_PlayerObject->serial)
      g_PlayerObject->serial = g_PlayerSerial;
  }
  if (UsesServerFiles() && InWorldFlag) CConfigSync::Poll(0);

  platform::Display& display = platform::GetDisplay();
  platform::Message msg;
  while (display.PeekMessage(msg)) {
    if (msg.kind == platform::kMsgQuit) {
      // quitCode is written only here, and the rest of the pass, network and tick included, is
      // skipped.
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    // The result is ignored on purpose: a key that matched an accelerator
    // is still dispatched.
    TranslateAccelerator(msg);
    MainWindowProc(msg);
    // Serviced after each message so that a long queue does not hold up the sound.
    ServiceSound();
    PollTranslationReplies();
  }

  PumpConnections();
  ServiceSound();
  AdvanceFixedStep();
  return true;
}

// With a 50 ms interval and 20 ms elapsed the step is due in 30 ms; sound due in 10 ms shortens
// that to 10. A negative sound value sets no deadline.
int RestTimeoutMs() {
  const uint32_t elapsed = ClockNow() - g_StepTime;
  int32_t timeout =
      elapsed >= g_TickInterval ? 0 : static_cast<int32_t>(g_TickInterval - elapsed);
  if (const int32_t sound = SoundServiceDueInMs(); sound >= 0) timeout = std::min(timeout, sound);
  return timeout;
}

platform::WakeReason RestUntilWorkIsDue() {
  // Kept between rests so that a rest allocates nothing.
  static std::vector<platform::SocketPoll> waits;
  waits.clear();
  const bool pumpHasWork = CollectPumpWaits(waits);
  if (g_GMSSock != nullptr) {
    if (const platform::SocketPoll w = g_GMSSock->WaitSocket(); w.fd >= 0) waits.push_back(w);
  }
  // Taken before the push, this is the index the translation socket will have; SIZE_MAX means it
  // has no entry and must be ruled out before indexing.
  size_t translation = waits.size();
  if (const platform::SocketPoll w = TranslationWaitSocket(); w.fd >= 0) {
    waits.push_back(w);
  } else {
    translation = SIZE_MAX;
  }
  // Work already waiting in the pump makes the timeout 0, so the loop does not sleep on it.
  const int timeout = pumpHasWork ? 0 : RestTimeoutMs();
  const platform::WakeReason why = platform::GetDisplay().WaitForWork(waits, timeout);
  if (why == platform::WakeReason::TimedOut && timeout > 0) NoteRestCoveredPumpWait(waits);
  // Replies are otherwise read only after a window message; one that woke
  // the rest is read now, or the rest would end at once again and again.
  if (translation != SIZE_MAX && (waits[translation].readable || waits[translation].error))
    PollTranslationReplies();
  return why;
}

bool RunRestingFramePass(int& quitCode) {
  RestUntilWorkIsDue();
  return RunFramePass(quitCode);
}

int RunFrameLoop() {
  int quitCode = 0;
  while (RunRestingFramePass(quitCode)) {
  }
  return quitCode;
}
