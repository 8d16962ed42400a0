// The main window: its creation, the window procedure that routes keys,
// buttons, the wheel, paste, display switches and commands to the rest of
// the client, and the cursor-poll timer.
#pragma once

#include <cstdint>

#include "audio/audio_lock.h"  // the busy flag the cursor timer tries
#include "core/launch.h"
#include "core/process.h"
#include "core/window_state.h"
#include "ui/browser.h"

namespace platform {
struct Message;
}

// Window commands (the low word of a command message).
constexpr uint32_t kCmdToggleFullScreen = 40089;
constexpr uint32_t kCmdToggleFootsteps = 40143;
// Messages of our own besides the platform's: the creation notice and the
// cursor timer's request for a cursor update on the UI thread.
constexpr uint32_t kMsgCreate = 0x0001;
constexpr uint32_t kMsgCursorPoll = 0x0401;

// Id of the 25-ms cursor timer; 0 while none runs.
extern uint32_t g_CursorTimerId;

bool CreateMainWindow(void* instance, char* commandLine, int showCommand);
// The window procedure: every dispatched message goes through it.
int64_t MainWindowProc(const platform::Message& msg);
// The cursor timer's callback (runs on the timer's thread).
void CursorPollTimerProc(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                         uintptr_t reserved2);
void KillCursorTimer();
// The main window takes the keyboard focus (start-up, after the speech line
// exists): keys go to it, and through it to the speech line.
void TakeMainWindowFocus();
// With `manual` set, a cursor timer started afterwards runs no thread: its
// ticks are the calls of CursorPollTimerProc with g_CursorTimerId (tests).
void UseManualCursorTimer(bool manual);
// Ticks after which an unanswered cursor-poll request is posted again.
inline constexpr uint32_t kCursorPollLostAfterTicks = 8;

void LoadAcceleratorTable();
// Translates a key through the accelerator table and dispatches the
// command it names; true when it matched.
bool TranslateAccelerator(const platform::Message& msg);

// Runs the display command that switches between windowed and full screen.
void PostFullScreenToggle();
void SetFullScreenOn();
void SwitchToFullScreen();
void SwitchToWindowed();
// Types the clipboard's text through HandleKeyCommand, within the limits of
// the focused gump or the speech line.
void PasteClipboard();

// Messages left to the default handling, for tests and diagnostics.
uint32_t DefaultProcMessageCount();
