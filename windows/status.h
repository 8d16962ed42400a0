// Status windows and health bars.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CMobile;
class CStatusGump : public CGump {
 public:
  CStatusGump() = default;
  // The status window of a mobile: the full form (`barForm` 0) or the bar
  // form (1); bound to the mobile.
  CStatusGump(CMobile* mobile, int32_t barForm);
  // Takes the bar out of the docking group it belongs to.
  void LeaveDockingGroup();
  // Renders the parts named by the flags again.
  virtual void Redraw(int32_t parts);
  bool IsStatusGump() const override { return true; }
  // A party member's bar: its party buttons, and its place among the
  // party bars.
  void AddPartyMemberButtons();
  void MoveToPartyBars();
  uint8_t partyBar = 0;
  // Sets the art of the three stat-lock buttons from `statLocks`, and
  // shows the buttons.
  void UpdateStatLockButtons();
  void ShowStatLockButtons();
  uint8_t statLocks[3] = {};
};

// Every status window bound to the mobile takes the whole status record
// (net/status_record.h), starts its rename field when `beginRename`, and is
// redrawn.
void DeliverStatusRecord(uint32_t serial, bool beginRename);
// The first status window bound to the mobile stores the mobile's current
// hits, mana and stamina and is redrawn.
void StoreStatusWindowAttributes(uint32_t serial);
