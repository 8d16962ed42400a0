// FileManager: opens data and settings files by name through the search paths.
#pragma once

#include <cstddef>
#include <cstdio>

class FileManager {
 public:
  static void init();
  static void shutdown();
  // The stream of the first search path holding the name, or null.
  static FILE* openFile(const char* name, const char* mode);
  static size_t readFile(void* buffer, size_t size, size_t count, FILE* stream);
  static void closeFile(FILE* stream);
  // The data root: the "-r" directory, else the current directory.
  static const char* getRootDir();
  // The install (CD) directory.
  static const char* getCdDir();
};
