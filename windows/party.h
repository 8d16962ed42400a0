// The party: its members as the server lists them.
#pragma once

class CPartyTable {
 public:
  // Forgets every member and the leader.
  static void ClearMembers();
};
