// The view range.
#pragma once

void TickViewRange();

// Out-of-range colouring on or off.
void SetRangeDisplay(bool on);
// Back to the default view range (a world reset or a shard switch).
void ResetViewRange();
