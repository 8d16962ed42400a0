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
