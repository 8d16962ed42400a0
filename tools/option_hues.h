// What the options window takes from a hue picker it opened.
#pragma once

#include <cstdint>

// The hue picked for the pending colour control, -1 when the picker was
// cancelled; the pending control is forgotten in every case.
void ApplyPickedOptionHue(int32_t hue);
