// The file manager: search paths and the open-file table.
#pragma once

class FileManager {
 public:
  static void init();
  static void shutdown();
};
