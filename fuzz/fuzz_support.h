// Shared pieces of the fuzz targets: taking typed values off the front of
// the input, and a private sandbox (working directory, data root, headless
// display, per-user directories) set up once per process, so that no target
// touches the real home, lock or configuration directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/startup.h"
#include "platform/display.h"
#include "tests/support/startup_data.h"

namespace fuzz {

// Reads from the front of the input; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  bool Bool() { return U8() & 1; }
  // Up to `n` bytes (fewer at the end).
  std::span<const uint8_t> Bytes(size_t n) {
    const size_t take = n < size_ - pos_ ? n : size_ - pos_;
    std::span<const uint8_t> out(data_ + pos_, take);
    pos_ += take;
    return out;
  }
  std::span<const uint8_t> Rest() { return Bytes(size_ - pos_); }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The sandbox directory, removed with what the target left in it when the
// process ends.
inline std::string& SandboxPath() {
  static std::string path;
  return path;
}

// A temporary directory made the working directory, the data root and the
// home of the per-user directories; the headless display; the subsystems'
// handlers registered, as start-up does in the client. Once per process.
inline const std::string& Sandbox() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vl-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    const std::string path = made;
    SandboxPath() = path;
    std::atexit([] {
      if (::chdir("/") != 0) return;
      std::error_code ec;
      std::filesystem::remove_all(SandboxPath(), ec);
    });
    ::setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    ::setenv("VL_LOCK_DIR", (path + "/locks").c_str(), 1);
    ::setenv("VL_HEADLESS", "1", 1);
    if (::chdir(path.c_str()) != 0) std::abort();
    testsupport::UseDataRoot(path);
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    RegisterSubsystemHooks();
    return path;
  }();
  return dir;
}

// What one input leaves that must not pile up over millions of inputs (the
// headless display keeps every message box it was asked to show).
inline void EndInput() { testsupport::ClearHeadlessMessageBoxes(); }

}  // namespace fuzz
