// The view range.
#pragma once

#include <cstdint>

void TickViewRange();

// Out-of-range colouring on or off.
void SetRangeDisplay(bool on);
// Back to the default view range (a world reset or a shard switch).
void ResetViewRange();
// True while objects out of update range are drawn grey.
bool IsRangeDisplayOn();
// The view range the server asks for (`fromServer` 1), applied within the
// client's bounds.
void ApplyServerViewRange(int32_t range, int32_t fromServer);
