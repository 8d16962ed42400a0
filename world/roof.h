// The roof cut-off and the underground view.
#pragma once

#include <cstdint>

// The underground view: on while the player stands below the land, with the
// z above which nothing is drawn.
void SetUndergroundView(bool on, int32_t cutZ);
bool IsUndergroundViewOn();
int32_t GetUndergroundCutZ();
// Recomputes the z above which roofs are cut away.
void UpdateRoofCutoff();
// Roof pieces drawn low: the cut-off keeps them 6 below the cut, not 3, and
// the house designer lays them lower.
bool IsLowRoofPiece(int32_t graphic);
