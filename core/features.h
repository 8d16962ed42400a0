// Client feature flags.
#pragma once

#include <cstdint>

void SetClientFeatureFlags(uint32_t flags);
uint32_t GetClientFeatureFlags();

// Applies the flags word of the character list.
void SetCharacterListFlags(uint32_t flags);
