// The main window and its message handling.
#pragma once

#include <cstdint>

namespace platform {
struct Message;
}

// Set when the main window is destroyed (and while many objects are deleted
// at once); connections, destructors and the cursor skip their work then.
extern bool g_Quitting;

// Id of the 25-ms cursor timer; 0 while none runs.
extern uint32_t g_CursorTimerId;

bool CreateMainWindow(void* instance, char* commandLine, int showCommand);
// The window procedure: every dispatched message goes through it.
int64_t MainWindowProc(const platform::Message& msg);
void KillCursorTimer();
void LoadAcceleratorTable();
// Translates a message through the accelerator table; true when it matched.
bool TranslateAccelerator(const platform::Message& msg);
int GetClientWidth();
int GetClientHeight();

#include <string_view>

// The text after the client's name in the window title.
void SetWindowTitleSuffix(std::string_view suffix);
const char* GetWindowTitleSuffix();
// Opens an absolute http or https address in the web browser; refuses
// anything else.
bool OpenUrlInBrowser(std::string_view url);
