// The client as a program of its own for end-to-end tests: the built
// executable started headless on a data directory, its message loop driven
// through the headless display's control channel (posted input, the fake
// clock, one loop pass at a time), its frames, window and mixer read back,
// and its exit status and standard error kept.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ClientFrame {
  int width = 0, height = 0;
  bool rgb555 = false;
  uint64_t presents = 0;
  std::vector<uint16_t> pixels;
  uint16_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct ClientWindow {
  int clientWidth = 0, clientHeight = 0;
  bool open = false;
  std::string title;
  std::vector<std::string> messageBoxes;  // "caption\ttext"
};

class ClientProcess {
 public:
  struct Options {
    std::string executable;
    std::string dataDir;   // "-r DIR"
    std::string workDir;   // the working directory; its "stderr.txt" keeps the error output
    std::vector<std::string> extraArgs;
    // An X display (":N") to show the window on instead of running
    // headless; the control channel then runs free from the start and
    // only posts input ('f' gives an empty frame).
    std::string display;
  };
  explicit ClientProcess(const Options& options);
  // Kills a client still running.
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  bool Running() const { return pid_ > 0 && fd_ >= 0; }

  // ---- input, as the window system would hand it over ----
  void Post(uint32_t kind, int32_t x, int32_t y, uint64_t wParam = 0, int64_t lParam = 0,
            int32_t wheel = 0);
  void Move(int32_t x, int32_t y);
  void Press(int32_t x, int32_t y);
  void Release(int32_t x, int32_t y);
  void DoubleClick(int32_t x, int32_t y);
  void Type(std::u16string_view text);
  void KeyDown(uint32_t virtualKey);
  void KeyUp(uint32_t virtualKey);
  void HoldKey(uint32_t virtualKey, bool down);

  // ---- the loop and the clock ----
  // From now on the client runs on its own on a clock that moves in real
  // time, resting as it does on a screen; Step no longer paces it.
  bool RunFree();
  void Advance(uint32_t ms);
  // One pass of the message loop (after moving the clock `ms` on).
  bool Step(uint32_t ms = 17);
  // Passes until `done` holds, at most `maxPasses`; between passes `between`
  // runs (the test's servers poll there). Whether it held.
  bool StepUntil(const std::function<bool()>& done, const std::function<void()>& between,
                 int maxPasses = 600, uint32_t ms = 17);

  // ---- what it shows and plays ----
  ClientFrame Frame();
  ClientWindow Window();
  std::vector<int16_t> Mix(uint32_t frames);

  // Closes the control channel's end and waits for the exit: its status, or
  // 128 + the signal; nullopt when it did not end.
  std::optional<int> WaitForExit(int timeoutMs = 60000);
  // The standard error written so far.
  std::string ErrorOutput() const;
  pid_t Pid() const { return pid_; }

 private:
  bool Request(uint8_t op, const std::vector<uint8_t>& payload, std::vector<uint8_t>* answer);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string errPath_;
};

// The client built beside the running test binary ("vl" in its folder).
std::string BuiltClientExecutable();

// A frame written as PNG under $VL_TEST_OUTPUT_DIR (else the temporary
// directory) as `<name>.png`; the path.
std::string SaveClientFrame(const ClientFrame& frame, const std::string& name);

}  // namespace testsupport
