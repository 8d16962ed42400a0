// The view range.
#pragma once

void TickViewRange();

// Out-of-range colouring on or off.
void SetRangeDisplay(bool on);
