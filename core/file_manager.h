// The file manager: the data root, the search paths and the table of every
// file opened by name, so that a later open of the same name reopens the
// same full path. Streams are C stdio streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SearchPathEntry {
  char path[512];  // a directory ending in a backslash
};

struct OpenFileEntry {
  char name[1024];  // the name the caller asked for (matched ignoring case)
  char path[1024];  // the full path that opened
  char mode[8];     // the mode of the first open
  std::FILE* stream;
  uint8_t isOpen;
  int32_t openCount;
  int32_t size;  // bytes on disk when opened; 0 when unknown
  int32_t readCount;
};

class FileManager {
 public:
  static constexpr int kMaxSearchPaths = 10;
  static constexpr int kMaxOpenFiles = 1000;

  static void init();
  static void shutdown();

  static void addSearchPath(const char* path);
  // Changes whenever the data root or the search paths change (init,
  // shutdown, an added path), so that callers can forget what they learnt
  // about files that were not there.
  static uint32_t generation();
  static const SearchPathEntry* getSearchPath(int index);
  static int getSearchPathCount();
  static const char* getRootDir();
  static const char* getCdDir();

  // A new[] copy of the current directory with a trailing backslash, or
  // null; the caller delete[]s it.
  static char* getCurrentDirAlloc();
  static char* getCurrentDir(char* buffer, size_t size);
  // Copies `allocated` into `buffer` when it fits and delete[]s it.
  static char* takeString(char* buffer, char* allocated, size_t size);
  static char* readInstallRegistryValue(const char* valueName, char* buffer, size_t size);
  static const char* findInSearchPath(const SearchPathEntry* entry, const char* name);

  static std::FILE* openFile(const char* name, const char* mode);
  static std::FILE* openFilePath(const char* path, const char* mode);
  static void closeFile(std::FILE* stream);
  static size_t readFile(void* buffer, size_t size, size_t count, std::FILE* stream);
  static size_t writeFile(const void* buffer, size_t size, size_t count, std::FILE* stream);
  static int seekFile(std::FILE* stream, long offset, int whence);
  static int32_t getFileSize(std::FILE* stream);

  // Reads the whole file `name`. With *buffer null a buffer of the file's
  // size is new[]ed (the caller delete[]s it) and `capacity` is ignored;
  // otherwise the file must fit in `capacity` bytes or nothing is read.
  // Returns the bytes read; 0 when the file does not open, is empty or does
  // not fit.
  static int32_t readWholeFile(const char* name, uint8_t** buffer, size_t capacity);

  static void recordOpenFile(const char* name, const char* path, const char* mode,
                             std::FILE* stream);

  // The full path of an open stream of the table; "" when it has none.
  static const char* getStreamPath(std::FILE* stream);

  // The table, for diagnostics and tests.
  static int getOpenFileCount();
  static const OpenFileEntry* getOpenFileEntry(int index);
};
