// Files: the client names files with backslashes and in any letter case
// (data directories copied from Windows are mixed case). Paths given here
// are translated and resolved against what is really on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Backslashes become slashes; every component that does not exist as
// written is matched ignoring ASCII case against its directory. A component
// that matches nothing is kept as written (so a file can be created there).
std::string ResolvePath(std::string_view clientPath);

bool FileExists(std::string_view clientPath);      // a regular file
bool DirectoryExists(std::string_view clientPath);
bool MakeDirectories(std::string_view clientPath);  // mkdir -p, 0755
bool RemoveFile(std::string_view clientPath);
bool RenameFile(std::string_view from, std::string_view to);
std::optional<uint64_t> FileSize(std::string_view clientPath);
std::string CurrentDirectory();
// Names (not paths) of the entries of a directory, "." and ".." left out.
std::vector<std::string> ListDirectory(std::string_view clientPath);

// Reads a whole file, at most `maxBytes`; nullopt when it cannot be read or
// is larger than the cap.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view clientPath,
                                                  size_t maxBytes);

enum class OpenMode {
  Read,        // existing file, read only
  ReadWrite,   // existing file, read and write
  Create,      // create or truncate, read and write
  Append,      // create when missing, writes go to the end
  OpenAlways,  // create when missing, keep contents, read and write
  AppendPrivate,  // as Append, but a new file is readable by its owner alone
};

// An open file. Moves, never copies; closes on destruction.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static std::optional<File> Open(std::string_view clientPath, OpenMode mode);

  bool IsOpen() const { return fd_ >= 0; }
  // Returns the bytes read (0 at end of file), or -1 on error.
  long long Read(void* buffer, size_t bytes);
  // Returns true when every byte was written.
  bool Write(const void* data, size_t bytes);
  bool Seek(int64_t offset);  // from the start
  int64_t Tell() const;
  std::optional<uint64_t> Size() const;
  bool Truncate(uint64_t size);
  void Close();
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// A read-only memory map of a whole file. An empty file maps to an empty
// view. Moves, never copies; unmaps on destruction.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  static std::optional<MappedFile> Open(std::string_view clientPath);

  std::span<const uint8_t> Bytes() const { return {data_, size_}; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  void Close();

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::string path_;
};

}  // namespace platform
