// Client feature flags.
#pragma once

#include <cstdint>

void SetClientFeatureFlags(uint32_t flags);
uint32_t GetClientFeatureFlags();
