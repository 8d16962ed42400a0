// A read-only memory mapping of a whole file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CMappedFile {
 public:
  explicit CMappedFile(const char* path);
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Maps the whole file; the view, or null when it cannot be mapped.
  const uint8_t* Map(bool showErrors);
  void Unmap();
  // Bytes of the mapped view (0 when unmapped).
  int32_t GetSize() const;

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> state_;
};
