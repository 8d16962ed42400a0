// For tests only: the draw walk's pass over objects that later draws of the
// same walk overwrite whole can be turned off, so that a test can compare
// what the walk draws with the plain back-to-front walk. It is on unless a
// test turns it off; no setting reaches it.
#pragma once

#include <cstdint>

void SetDrawWalkOcclusion(bool on);
bool DrawWalkOcclusion();
// How many draws the last walk passed over.
int32_t DrawWalkPassedOver();
