// The splash screen.
#pragma once

#include <cstdint>

void ShowSplash(int32_t artId, uint32_t durationMs, void (*callback)());
