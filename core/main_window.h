// The main window: its creation, the window procedure that routes keys,
// buttons, the wheel, paste, display switches and commands to the rest of
// the client, the cursor-poll timer, the game-area and client sizes, message
// boxes and starting other programs and the web browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Message;
}

// Set when the main window is destroyed (and while many objects are deleted
// at once); connections, destructors and the cursor skip their work then.
extern bool g_Quitting;
// Window commands (the low word of a command message).
constexpr uint32_t kCmdToggleFullScreen = 40089;
constexpr uint32_t kCmdToggleFootsteps = 40143;
// Messages of our own besides the platform's: the creation notice and the
// cursor timer's request for a cursor update on the UI thread.
constexpr uint32_t kMsgCreate = 0x0001;
constexpr uint32_t kMsgCursorPoll = 0x0401;

// Id of the 25-ms cursor timer; 0 while none runs.
extern uint32_t g_CursorTimerId;
// Set while the display switches between windowed and full screen.
extern bool DisplaySwitchFlag;
// The Ctrl, Shift and Alt states read at the last key-down.
extern bool CtrlKeyDown;
extern bool ShiftKeyDown;
extern bool AltKeyDown;
// The client (back-buffer) size: the game area unless resizing is allowed.
extern int32_t g_ClientWidth;
extern int32_t g_ClientHeight;

bool CreateMainWindow(void* instance, char* commandLine, int showCommand);
// The window procedure: every dispatched message goes through it.
int64_t MainWindowProc(const platform::Message& msg);
// The cursor timer's callback (runs on the timer's thread).
void CursorPollTimerProc(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                         uintptr_t reserved2);
void KillCursorTimer();
// The busy flag shared with the audio code: the cursor timer only tries it
// and skips its tick while the audio code holds it.
bool TryTakeBusyFlag();
void ReleaseBusyFlag();

void LoadAcceleratorTable();
// Translates a key through the accelerator table and dispatches the
// command it names; true when it matched.
bool TranslateAccelerator(const platform::Message& msg);

// "Veltra Online", or "Veltra Online - " and the text.
void SetWindowTitleSuffix(const char* text);
void ToggleFullScreen();
void SetFullScreenOn();
void SwitchToFullScreen();
void SwitchToWindowed();
// Types the clipboard's text through HandleKeyCommand, within the limits of
// the focused gump or the speech line.
void PasteClipboard();

// A message box with an OK button; with exitFlag non-zero the process then
// ends with code 1.
void ShowMessageA(const char* text, const char* caption, int exitFlag);
void ShowMessageW(const char16_t* text, const char16_t* caption, int exitFlag);
// Sizes the window so that its client area is width by height.
void SetWindowClientSize(int x, int y, int width, int height);

// The game area: 640x480 or 800x600.
int GetScreenWidth();
int GetScreenHeight();
int GetScreenHalfWidth();
int GetScreenHalfHeight();
void SetScreenResolution(int width, int height);
int GetClientWidth();
int GetClientHeight();

// Starts a program with its arguments, never through a shell, in the
// working directory when one is given. Returns the process id, or -1.
int64_t LaunchProcess(const std::string& program, const std::vector<std::string>& args,
                      const char* workingDirectory);
// True when the last failed start failed on its working directory.
bool LastLaunchFailedOnDirectory();
// Starts the web browser on an absolute http or https URL; any other URL
// starts nothing. Returns a positive value when started, -1 otherwise.
int64_t LaunchBrowserWithUrl(const char* url, const char* workingDirectory);
// False (after "Web browser not found!") when the browser did not start.
bool OpenUrlInBrowser(const char* url);

// Messages left to the default handling, for tests and diagnostics.
uint32_t DefaultProcMessageCount();
