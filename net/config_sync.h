// Configuration-file sync with the server.
#pragma once

#include <cstdint>

// Whether the server keeps the files is UsesServerFiles (core/features.h).
#include "core/features.h"

class CConfigSync {
 public:
  static void Poll(int flag);
  // The player's choice whether the configuration files come from the server.
  static uint8_t GetSyncChoice();
  static void SetSyncChoice(uint8_t choice);
};
