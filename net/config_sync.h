// Configuration-file sync with the server.
#pragma once

class CConfigSync {
 public:
  static bool UsesServerFiles();
  // Switches between the per-character files and the server's copies.
  static void SetUsesServerFiles(bool on);
  static void Poll(int flag);
};
