#include "windows/party.h"

CPartyTable PartyTable;

CPartyTable::CPartyTable() = default;

bool CPartyTable::Contains(uint32_t serial) {
  if (serial == 0) return false;
  for (const Member& m : PartyTable.members)
    if (m.serial == serial) return true;
  return false;
}

void CPartyTable::ClearMembers() {
  for (Member& m : PartyTable.members) {
    m.serial = 0;
    m.name[0] = 0;
  }
}
