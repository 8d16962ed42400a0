// The update range: the distance within which the server sends objects.
// The client asks for a range (5..18), derived from the game area's width
// until the player's macros choose one, at most once per 751 ms.
#pragma once

#include <cstdint>

inline constexpr int32_t kMinViewRange = 5, kMaxViewRange = 18;

void TickViewRange();

// Out-of-range colouring on or off.
void SetRangeDisplay(bool on);
// Back to the default view range (a world reset or a shard switch).
void ResetViewRange();
// True while objects out of update range are drawn grey.
bool IsRangeDisplayOn();
// The view range the server uses (0xC8; the handler passes `keepDesired`
// 1), clamped to 5..18 before it reaches the player.
void ApplyServerViewRange(int32_t range, int32_t keepDesired);

// The macros' range actions.
void SetViewRange(int32_t range);
void AdjustViewRange(int32_t delta);
void IncreaseViewRange();
void DecreaseViewRange();
void SetViewRangeMinimum();
void SetViewRangeMaximum();
// Tells the player the current (and desired) range.
void ReportViewRange();
void ShowRangeDisplay();
void HideRangeDisplay();
void ToggleRangeDisplay();
// Sends the pending range request when one is due.
void SendViewRangeIfDue();
// The world centre moved: the range display follows it.
void FollowRangeDisplay();

// The range the client wants, and whether it follows the game area.
int32_t GetDesiredViewRange();
bool IsViewRangeAutomatic();
