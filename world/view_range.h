// The view range.
#pragma once

void TickViewRange();

// Out-of-range colouring on or off.
void SetRangeDisplay(bool on);
// True while objects out of update range are drawn grey.
bool IsRangeDisplayOn();
