// Start-up and shutdown of the client.
#pragma once

#include <cstdint>

int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// The raw command line the process was started with (WinMain stores it
// first thing); "" before that.
void SetRawCommandLine(const char* commandLine);
const char* RawCommandLine();

void GetParentProcessName();
const char* ParentProcessName();

void SetExitingFlag();
bool IsExiting();

void OnSplashDone();

// Adds a destroyer to the runtime's exit list; destroyers run in reverse
// order of registration when the process ends.
void RegisterDestroyer(const char* name, void (*destroyer)());

// Diagnostics: called with the name of each start-up step as it begins and
// of each destroyer as it runs. Tests use it to see the order.
using StartupObserver = void (*)(const char* event, const char* name);
void SetStartupObserver(StartupObserver observer);
