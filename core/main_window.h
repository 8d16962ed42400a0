// The main window and its message handling.
#pragma once

#include <cstdint>

namespace platform {
struct Message;
}

// Id of the 25-ms cursor timer; 0 while none runs.
extern uint32_t g_CursorTimerId;
// Set when the main window is destroyed or no login server is configured;
// connection and drawing work is skipped while it is set.
extern bool g_Quitting;

bool CreateMainWindow(void* instance, char* commandLine, int showCommand);
// The window procedure: every dispatched message goes through it.
int64_t MainWindowProc(const platform::Message& msg);
void KillCursorTimer();
void LoadAcceleratorTable();
// Translates a message through the accelerator table; true when it matched.
bool TranslateAccelerator(const platform::Message& msg);
int GetClientWidth();
int GetClientHeight();
