// The per-character cache of house designs.
#pragma once

class CMulticache {
 public:
  // Drops the oldest designs beyond the option "HouseCacheSize".
  static void TrimToCapacity();
};
