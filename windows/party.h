// The party window and its members' table (world/party_table.h).
#pragma once

#include <cstdint>

#include "world/party_table.h"

// The party window shows (or hides) its kick and add-member buttons.
void ShowPartyLeaderButtons(bool shown);

#include "ui/gump.h"

class CButtonGump;
class CToggleControlGump;

// The party window: the ten member rows with tell and kick buttons, a
// message-the-party button, the "party can loot me" check box, leave or
// disband, add a member, and close.
class CPartyGump : public CGump {
 public:
  CPartyGump();
  ~CPartyGump() override;

  // The leader's buttons appear (only while the player leads) or go.
  void AddKickButtons();
  void RemoveKickButtons();
  void AddAddMemberButton();
  void RemoveAddMemberButton();
  // The ten rows into frame 0.
  void DrawRows();
  // The nine-piece frame over the window, into frame 0.
  void PaintFrame();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleButtonPressed(int32_t buttonId) override;
  bool IsPartyGump() const override { return true; }

  int32_t buttonHeld = 0;
  int32_t clickState = 1;
  uint32_t clickTime = 0;
  CToggleControlGump* lootCheckBox = nullptr;
  CButtonGump* kickButtons[CPartyTable::kMaxMembers] = {};
  CButtonGump* addMemberButton = nullptr;
};

// The one party window, null while none is open.
extern GumpHandle PartyWindowGump;
// The check box state the party window saw last (1 at start).
extern int32_t g_PartyLootStateSeen;
// Raises and keeps on screen the open party window, or opens one centred.
CPartyGump* OpenPartyGump();
// Raises the party chat window, or opens one while the player is a party
// member; null otherwise.
CGump* OpenPartyChatGump();
