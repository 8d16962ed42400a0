// The party: its members as the server lists them.
#pragma once

#include <cstdint>

class CPartyTable {
 public:
  struct Member {
    uint32_t serial = 0;  // 0: an empty slot
    char name[32] = {};
  };
  static constexpr int32_t kMembers = 10;

  // Every member empty, no invitation, and the player may invite and kick.
  CPartyTable();

  // Whether one of the members has this serial (0, an empty slot, never
  // counts as a member).
  static bool Contains(uint32_t serial);
  // Forgets every member and the leader.
  static void ClearMembers();

  Member members[kMembers];  // entry 0 is the leader
  uint32_t inviter = 0;
  uint8_t invitationPending = 0;
  uint8_t mayLootMe = 0;
  uint8_t leader = 1;
};

extern CPartyTable PartyTable;
