// The party: its members as the server lists them.
#pragma once

#include <cstdint>

class CPartyTable {
 public:
  static constexpr int kMembers = 10;
  // Forgets every member and the leader.
  static void ClearMembers();
  // Whether one of the member serials is this one.
  static bool Contains(uint32_t serial);

  // Entry 0 is the leader; serial 0 marks an empty entry.
  static uint32_t memberSerials[kMembers];
  static char memberNames[kMembers][32];
  static uint32_t inviter;
  static uint8_t invitationPending;
  static uint8_t mayLoot;
  static uint8_t isLeader;
};
