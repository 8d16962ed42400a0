// The game windows' side of the environment (world/window_manager.h).
#pragma once

// Installs the game windows as GetEnvironment().windows.
void InstallWindowManager();
