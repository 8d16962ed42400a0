// What the options window takes from a hue picker it opened.
#pragma once

#include <cstdint>

// The hue picked for the pending colour control, -1 when the picker was
// cancelled; the pending control is forgotten in every case.
void ApplyPickedOptionHue(int32_t hue);
// Stores a picked hue into the options window's first (0) or second (1)
// hue field.
void StoreOptionsWindowHue(int32_t field, uint16_t hue);
