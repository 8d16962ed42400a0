// Start-up and shutdown of the client.
#pragma once

#include <cstdint>

#include "core/process.h"

int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

void OnSplashDone(int32_t artId);

// Registers every subsystem's handlers with the settings store and the data
// readers below them, and the main window's display switch; start-up runs
// it first. Calling it again changes nothing.
// Every subsystem's handlers registered with the lower layers, as start-up
// does before anything runs (tests call it too).
void RegisterSubsystemHooks();
// Only the handlers the gump framework reaches the folders above it through
// (part of the above): for programs that run the gumps without the rest of
// the start-up, the fuzz targets and the benchmarks.
void RegisterGumpFrameworkHandlers();
void InstallApplicationHooks();
// Starts the services that follow the chosen language (translation).
void InitLanguageServices();

// Adds a destroyer to the runtime's exit list; destroyers run in reverse
// order of registration when the process ends.
void RegisterDestroyer(const char* name, void (*destroyer)());

// Diagnostics: called with the name of each start-up step as it begins and
// of each destroyer as it runs. Tests use it to see the order.
using StartupObserver = void (*)(const char* event, const char* name);
void SetStartupObserver(StartupObserver observer);
