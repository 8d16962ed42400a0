// Configuration-file sync with the server.
#pragma once

class CConfigSync {
 public:
  static bool UsesServerFiles();
  static void Poll(int flag);
};
