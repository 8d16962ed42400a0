// Status windows and health bars.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CStatusGump : public CGump {
 public:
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

// The mobiles whose status the bars follow: slots 0-9 party members, 10-19
// others; 0 is a free slot.
extern uint32_t g_FollowedMobiles[20];
