// The party: its members as the server lists them.
#pragma once

#include <cstdint>

class CPartyTable {
 public:
  static constexpr int kMaxMembers = 10;
  static constexpr int kNameBytes = 32;
  struct Member {
    uint32_t serial = 0;
    char name[kNameBytes] = {};
  };

  // Forgets every member and the leader.
  static void ClearMembers();
  // Whether one of the members has this serial (0, an empty slot, never is).
  static bool Contains(uint32_t serial);

  // The member entries, the leader first; serial 0 marks an empty entry.
  static Member members[kMaxMembers];
  // The leader whose invitation waits for an answer.
  static uint32_t invitingLeader;
  static bool allowLooting;
  static bool playerLeads;
  static bool invitationPending;

  // The entry of a serial, -1 when it is not a member (serial 0 never is).
  static int FindMember(uint32_t serial);
  // Stores a name cut to the entry's field, terminated.
  static void SetMemberName(int index, const char* name);
};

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
