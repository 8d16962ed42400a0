// The file manager: search paths and the open-file table.
#pragma once

class FileManager {
 public:
  static void init();
  static void shutdown();
  // The data root: the "-r" directory, else the current directory.
  static const char* getRootDir();
  // The install (CD) directory.
  static const char* getCdDir();
};
