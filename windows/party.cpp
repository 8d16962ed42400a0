#include "windows/party.h"

bool CPartyTable::Contains(uint32_t serial) { return FindMember(serial) >= 0; }
