// Macros.
#pragma once

#include <cstdint>

// Set by the arm/disarm action; the world step counts it down.
extern int32_t ArmDisarmCooldown;
void RunMacros();
// Read and free the key names and the macro list.
void LoadMacros();
void FreeMacros();
