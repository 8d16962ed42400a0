// Configuration-file sync with the server.
#pragma once

#include <cstdint>

class CConfigSync {
 public:
  static bool UsesServerFiles();
  // Switches between the per-character files and the server's copies.
  static void SetUsesServerFiles(bool on);
  static void Poll(int flag);
  // The player's choice whether the configuration files come from the server.
  static uint8_t GetSyncChoice();
  static void SetSyncChoice(uint8_t choice);
};
