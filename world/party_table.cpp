// The party table's storage.
#include <cstring>

#include "world/party_table.h"

CPartyTable::Member CPartyTable::members[CPartyTable::kMaxMembers];
uint32_t CPartyTable::invitingLeader = 0;
bool CPartyTable::allowLooting = false;
bool CPartyTable::playerLeads = false;
bool CPartyTable::invitationPending = false;

// Resets serials and names only; invitingLeader and the flags keep their values.
void CPartyTable::ClearMembers() {
  for (Member& m : members) m = Member{};
}

bool CPartyTable::Contains(uint32_t serial) { return FindMember(serial) >= 0; }

int CPartyTable::FindMember(uint32_t serial) {
  // Without this check, 0 would match the first empty entry.
  if (serial == 0) return -1;
  for (int i = 0; i < kMaxMembers; ++i)
    if (members[i].serial == serial) return i;
  return -1;
}

void CPartyTable::SetMemberName(int index, const char* name) {
  if (index < 0 || index >= kMaxMembers) return;
  char* to = members[index].name;
  // Zeroing all 32 bytes and copying at most 31 keeps the name terminated; a null name leaves it
  // empty.
  std::memset(to, 0, kNameBytes);
  if (name) std::strncpy(to, name, kNameBytes - 1);
}
