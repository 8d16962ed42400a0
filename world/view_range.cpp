// The update range requests and the out-of-range display.
#include "world/view_range.h"

#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "ui/dialogs.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

// Holds one pending range request and the state of the out-of-range colouring, all in g_range.
// Each tick, or a player's choice, proposes a range; a proposal that differs from the current one
// is stored as pending and goes out once the send conditions allow. The server's answer then sets
// the player's range, repaints what changed and clears lastSent so that the same value may be
// asked for again.
struct ViewRangeState {
  int32_t desired = kMaxViewRange;
  bool pending = false;
  int32_t pendingRange = 0;
  // -1 means no request blocks a repeat of its own value.
  int32_t lastSent = -1;
  uint32_t lastSendTime = 0;
  bool automatic = true;
  bool display = true;
  bool displayReset = true;
  int32_t displayX = -1, displayY = -1;
};
ViewRangeState g_range;

// The pending range counts first, so proposing it again on the next tick changes nothing.
int32_t CurrentRange() {
  if (g_range.pending) return g_range.pendingRange;
  if (g_PlayerObject) return g_PlayerObject->GetUpdateRange();
  return g_range.desired;
}

void ChooseRange(int32_t candidate, bool userAction) {
  // Comes before the equality test, so choosing even the current range ends the automatic mode
  // until ResetViewRange.
  if (userAction) g_range.automatic = false;
  candidate = std::clamp(candidate, kMinViewRange, kMaxViewRange);
  if (candidate == CurrentRange()) return;
  g_range.pending = true;
  g_range.pendingRange = candidate;
  g_range.desired = candidate;
  SendViewRangeIfDue();
}

void SetDisplay(bool on) {
  if (on == g_range.display) return;
  g_range.display = on;
  if (CPlayerMobile* player = g_PlayerObject) {
    const int32_t r = player->GetUpdateRange();
    // Centre and range are the same on both sides, since only the colouring changes.
    RedrawRangeChanges(g_WorldCentre.x, g_WorldCentre.y, r, g_WorldCentre.x, g_WorldCentre.y, r,
                       true);
  }
}

}  // namespace

// Leaves the display switch as the player set it; only the followed centre is forgotten.
void ResetViewRange() {
  g_range.lastSent = -1;
  g_range.displayX = g_range.displayY = -1;
  g_range.desired = kMaxViewRange;
  g_range.pending = false;
  g_range.pendingRange = 0;
  g_range.lastSendTime = 0;
  g_range.displayReset = true;
  g_range.automatic = true;
  if (g_PlayerObject) g_PlayerObject->ResetUpdateRange();
}

void SendViewRangeIfDue() {
  if (!g_InGameServer || !g_range.pending) return;
  // A repeat of the last value sent stays pending until ApplyServerViewRange sets lastSent back to
  // -1.
  if (g_range.lastSent != -1 && g_range.pendingRange == g_range.lastSent) return;
  const uint32_t now = ClockNow();
  // Too early keeps the request pending for a later tick; a newer choice overwrites it meanwhile,
  // so only the latest is sent.
  if (TickDiff(now, g_range.lastSendTime) <= 750) return;
  PacketBuffer p;
  BuildViewRange(p, static_cast<uint8_t>(g_range.pendingRange));
  SendToMainConnection(p);
  g_range.lastSent = g_range.pendingRange;
  g_range.lastSendTime = now;
  g_range.pending = false;
}

void TickViewRange() {
  if (!g_InGameServer) return;
  if (g_range.automatic) {
    // ceil(width / 44 + 3)
    const int32_t width = std::max(GetScreenWidth(), 0);
    // Integer rounding up: width 440 gives 10 + 3 = 13, 441 gives 14. Width 0 gives 3, which
    // ChooseRange raises to 5.
    ChooseRange((width + 43) / 44 + 3, false);
  }
  SendViewRangeIfDue();
}

void ApplyServerViewRange(int32_t range, int32_t keepDesired) {
  // Larger ranges would keep objects outside the grid window, and 0 would
  // release everything: the server's value is held to what we ask for.
  range = std::clamp(range, kMinViewRange, kMaxViewRange);
  if (CPlayerMobile* player = g_PlayerObject) {
    g_range.lastSent = -1;
    // Read before SetUpdateRange replaces it, as the shrink test and the redraw both need the old
    // range.
    const int32_t old = player->GetUpdateRange();
    player->SetUpdateRange(range);
    if (range < old) RefreshMultiPartsAndRange();
    if (g_range.display && g_PlayerObject)
      RedrawRangeChanges(g_WorldCentre.x, g_WorldCentre.y, old, g_WorldCentre.x, g_WorldCentre.y,
                         range, false);
  }
  if (keepDesired == 0) g_range.desired = range;
}

void SetViewRange(int32_t range) { ChooseRange(range, true); }
// Steps from the desired range, not the player's current one; 17 plus 5 is clamped to 18.
void AdjustViewRange(int32_t delta) { ChooseRange(g_range.desired + delta, true); }
void IncreaseViewRange() { ChooseRange(g_range.desired + 1, true); }
void DecreaseViewRange() { ChooseRange(g_range.desired - 1, true); }
void SetViewRangeMinimum() { ChooseRange(kMinViewRange, true); }
void SetViewRangeMaximum() { ChooseRange(kMaxViewRange, true); }

void ReportViewRange() {
  const CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  char text[256];
  const int32_t current = player->GetUpdateRange();
  if (current == g_range.desired)
    std::snprintf(text, sizeof text, "Current update range is %d", current);
  else
    std::snprintf(text, sizeof text, "Desired update range is %d, current is %d", g_range.desired,
                  current);
  ShowSystemText(0, 3, text);
}

void ShowRangeDisplay() { SetDisplay(true); }
void HideRangeDisplay() { SetDisplay(false); }
void ToggleRangeDisplay() { SetDisplay(!g_range.display); }
void SetRangeDisplay(bool on) { SetDisplay(on); }
bool IsRangeDisplayOn() { return g_range.display; }

void FollowRangeDisplay() {
  if (!g_range.display) return;
  // After a reset there is no earlier centre, so old and new are made equal and the redraw still
  // runs once.
  if (g_range.displayReset) {
    g_range.displayX = g_WorldCentre.x;
    g_range.displayY = g_WorldCentre.y;
  } else if (g_range.displayX == g_WorldCentre.x && g_range.displayY == g_WorldCentre.y) {
    return;
  }
  if (CPlayerMobile* player = g_PlayerObject) {
    const int32_t r = player->GetUpdateRange();
    RedrawRangeChanges(g_range.displayX, g_range.displayY, r, g_WorldCentre.x, g_WorldCentre.y, r,
                       false);
  }
  g_range.displayReset = false;
  g_range.displayX = g_WorldCentre.x;
  g_range.displayY = g_WorldCentre.y;
}

int32_t GetDesiredViewRange() { return g_range.desired; }
bool IsViewRangeAutomatic() { return g_range.automatic; }
