/*
 * Runs the client as a child process and drives it over a socket pair, whose far end the child
 * finds through its environment. The constructor forks and executes it; after that, each exchange
 * goes through Request, which sends one operation and blocks until its answer has come, keeping
 * the two sides in step. Once a transfer fails or WaitForExit has run, further requests return
 * false at once. The destructor kills and reaps a child that is still owned.
 */
#include "tests/support/client_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/display.h"
#include "tests/support/process_helpers.h"

extern char** environ;

namespace testsupport {
namespace {

void PutLe(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Bytes beyond the end read as 0, so callers check the size first where a short answer matters.
uint64_t GetLe(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes && at + size_t(i) < b.size(); ++i)
    v |= uint64_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

// A stream read may return fewer bytes than asked for, hence the loop. End of file, when the
// child's end is closed, counts as failure.
bool ReadAll(int fd, void* to, size_t n) {
  auto* p = static_cast<uint8_t*>(to);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}
// MSG_NOSIGNAL turns a write to a vanished child into an error instead of a SIGPIPE that would end
// the test.
bool WriteAll(int fd, const void* from, size_t n) {
  const auto* p = static_cast<const uint8_t*>(from);
  while (n > 0) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

}  // namespace

// Both ends of the pair are close-on-exec; the copy dup2 makes in the child is not, so that is the
// one the new program keeps. After a failed socketpair or fork, fd_ is not assigned.
ClientProcess::ClientProcess(const Options& options) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  errPath_ = options.workDir + "/stderr.txt";
  // Everything the child needs is prepared before the fork.
  const bool headless = options.display.empty();
  std::vector<std::string> args{options.executable};
  if (headless) args.push_back("--headless");
  args.insert(args.end(), {"-r", options.dataDir});
  args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // Host settings are taken out here and the test's own values added after the loop. The '=' is
    // compared too, so LANG drops LANG=C but not LANGUAGE=de.
    for (const char* drop : {"VL_HEADLESS", "VL_HEADLESS_CONTROL", "VL_LOCK_DIR",
                             "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "ASAN_OPTIONS",
                             "SDL_AUDIODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
                             // The program reads the host's locale as the player's
                             // language; a test chooses its language itself.
                             "LC_ALL", "LC_MESSAGES", "LANG"})
      if (v.substr(0, std::strlen(drop) + 1) == std::string(drop) + "=") goto skip;
    env.emplace_back(v);
  skip:;
  }
  const int childEnd = 100;  // a fixed number the child's environment names
  env.push_back("VL_HEADLESS_CONTROL=" + std::to_string(childEnd));
  if (headless) {
    env.push_back("VL_HEADLESS=1");
  } else {
    env.push_back("DISPLAY=" + options.display);
  }
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("VL_LOCK_DIR=" + options.workDir + "/locks");
  env.push_back("XDG_CONFIG_HOME=" + options.workDir + "/config");
  env.push_back("XDG_RUNTIME_DIR=" + options.workDir + "/run");
  env.push_back("HOME=" + options.workDir);
  env.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=0");
  // These calls throw on failure. They also create workDir itself, which the child needs for its
  // error file and its chdir.
  std::filesystem::create_directories(options.workDir + "/locks");
  std::filesystem::create_directories(options.workDir + "/config");
  std::filesystem::create_directories(options.workDir + "/run");
  // The pointers refer to the strings in `args` and `env`, so neither vector may change between
  // here and execve.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string workDir = options.workDir;

  pid_ = ::fork();
  // The kernel kills the child when the thread that forked it ends, so that thread must outlast
  // the object's use. Exit code 126 means the setup failed, 127 that execve did.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::dup2(fds[1], childEnd) < 0) ::_exit(126);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    // The chdir comes before execve, so a relative executable path is resolved from workDir.
    if (err < 0 || null < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::dup2(null, STDIN_FILENO);
    ::dup2(err, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent's copy of the child's end is closed by now; if it stayed open, reads on fds[0]
  // would not see end of file when the child dies.
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  fd_ = fds[0];
}

// SIGKILL can't be caught, so even a stuck child ends and can be reaped. After WaitForExit pid_ is
// -1 and nothing is killed.
ClientProcess::~ClientProcess() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Sends the operation byte, a 4-byte little-endian length and the payload, then reads a length and
// that many bytes. Advance(16) goes out as 't', 4 0 0 0, 16 0 0 0. After a failed transfer the
// position in the stream is unknown, so the socket is closed for good. `answer` may be null and is
// untouched on failure; the bytes are read all the same, so that the next answer starts in the
// right place.
bool ClientProcess::Request(uint8_t op, const std::vector<uint8_t>& payload,
                            std::vector<uint8_t>* answer) {
  if (fd_ < 0) return false;
  std::vector<uint8_t> head{op};
  PutLe(head, payload.size(), 4);
  head.insert(head.end(), payload.begin(), payload.end());
  uint8_t len[4];
  if (!WriteAll(fd_, head.data(), head.size()) || !ReadAll(fd_, len, 4)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  const uint32_t n = uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 |
                     uint32_t(len[3]) << 24;
  std::vector<uint8_t> bytes(n);
  if (n > 0 && !ReadAll(fd_, bytes.data(), n)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (answer) *answer = std::move(bytes);
  return true;
}

// The payload is 32 bytes, with wParam and lParam ahead of the coordinates, unlike the parameters.
// Negative values travel as two's complement. A failure shows only in a later call that returns a
// result.
void ClientProcess::Post(uint32_t kind, int32_t x, int32_t y, uint64_t wParam, int64_t lParam,
                         int32_t wheel) {
  std::vector<uint8_t> p;
  PutLe(p, kind, 4);
  PutLe(p, wParam, 8);
  PutLe(p, static_cast<uint64_t>(lParam), 8);
  PutLe(p, static_cast<uint32_t>(x), 4);
  PutLe(p, static_cast<uint32_t>(y), 4);
  PutLe(p, static_cast<uint32_t>(wheel), 4);
  Request('m', p, nullptr);
}

void ClientProcess::Move(int32_t x, int32_t y) { Post(platform::kMsgMouseMove, x, y); }
// The move goes first so that the pointer is reported at the spot before the button goes down.
void ClientProcess::Press(int32_t x, int32_t y) {
  Move(x, y);
  Post(platform::kMsgLeftButtonDown, x, y, 1);
}
void ClientProcess::Release(int32_t x, int32_t y) { Post(platform::kMsgLeftButtonUp, x, y); }
void ClientProcess::DoubleClick(int32_t x, int32_t y) {
  // As the window system reports one: down, up, the double click, up.
  Press(x, y);
  Release(x, y);
  Post(platform::kMsgLeftButtonDoubleClick, x, y, 1);
  Release(x, y);
}
// Sends one message per UTF-16 unit, so a surrogate pair takes two; no key-down or key-up goes
// with them.
void ClientProcess::Type(std::u16string_view text) {
  for (char16_t c : text) Post(platform::kMsgChar, 0, 0, c);
}
void ClientProcess::KeyDown(uint32_t virtualKey) {
  Post(platform::kMsgKeyDown, 0, 0, virtualKey, 1);
}
// Bit 0 is a repeat count of 1, and bits 30 and 31 are set as in a Win32 key-up, which gives
// 0xC0000001.
void ClientProcess::KeyUp(uint32_t virtualKey) {
  Post(platform::kMsgKeyUp, 0, 0, virtualKey, int64_t(1) | int64_t(3) << 30);
}
// Sends the key's state as its own operation and posts no key message.
void ClientProcess::HoldKey(uint32_t virtualKey, bool down) {
  std::vector<uint8_t> p;
  PutLe(p, virtualKey, 4);
  p.push_back(down ? 1 : 0);
  Request('k', p, nullptr);
}

bool ClientProcess::RunFree() { return Request('r', {}, nullptr); }

void ClientProcess::Advance(uint32_t ms) {
  std::vector<uint8_t> p;
  PutLe(p, ms, 4);
  Request('t', p, nullptr);
}

// The time is advanced before the pass. Advance returns nothing, but its failure closes the
// socket, so the request below fails too.
bool ClientProcess::Step(uint32_t ms) {
  if (ms) Advance(ms);
  return Request('s', {}, nullptr);
}

// The condition is checked before each step, so one that already holds costs no step, and once
// more after the last: maxPasses 3 allows 3 steps and 4 checks. `between` runs before each check.
bool ClientProcess::StepUntil(const std::function<bool()>& done,
                              const std::function<void()>& between, int maxPasses, uint32_t ms) {
  for (int i = 0; i < maxPasses; ++i) {
    if (between) between();
    if (done()) return true;
    if (!Step(ms)) return false;
  }
  if (between) between();
  return done();
}

// A 20-byte header (width, height, format, 8-byte present count) precedes the 16-bit pixels, so
// 640 x 480 needs 614420 bytes. A failed or short answer gives a default frame.
ClientFrame ClientProcess::Frame() {
  ClientFrame f;
  std::vector<uint8_t> a;
  if (!Request('f', {}, &a) || a.size() < 20) return f;
  f.width = int(GetLe(a, 0, 4));
  f.height = int(GetLe(a, 4, 4));
  f.rgb555 = GetLe(a, 8, 4) == 0;
  f.presents = GetLe(a, 12, 8);
  const size_t n = size_t(f.width) * size_t(f.height);
  if (a.size() < 20 + n * 2) return ClientFrame{};
  f.pixels.resize(n);
  for (size_t i = 0; i < n; ++i) f.pixels[i] = uint16_t(GetLe(a, 20 + i * 2, 2));
  return f;
}

ClientWindow ClientProcess::Window() {
  ClientWindow w;
  std::vector<uint8_t> a;
  if (!Request('i', {}, &a) || a.size() < 16) return w;
  w.clientWidth = int(GetLe(a, 0, 4));
  w.clientHeight = int(GetLe(a, 4, 4));
  w.open = GetLe(a, 8, 4) != 0;
  size_t at = 12;
  auto text = [&](std::string& out) {
    const size_t n = size_t(GetLe(a, at, 4));
    at += 4;
    if (at + n > a.size()) return false;
    out.assign(reinterpret_cast<const char*>(a.data() + at), n);
    at += n;
    return true;
  };
  if (!text(w.title)) return w;
  // A missing count reads as 0, and a list that is cut off keeps the boxes read so far.
  const size_t boxes = size_t(GetLe(a, at, 4));
  at += 4;
  for (size_t i = 0; i < boxes && at < a.size(); ++i) {
    std::string box;
    if (!text(box)) break;
    w.messageBoxes.push_back(box);
  }
  return w;
}

// An odd last byte is ignored; a failed request gives an empty vector.
std::vector<int16_t> ClientProcess::Mix(uint32_t frames) {
  std::vector<uint8_t> p, a;
  PutLe(p, frames, 4);
  std::vector<int16_t> out;
  if (!Request('a', p, &a)) return out;
  for (size_t i = 0; i + 1 < a.size(); i += 2) out.push_back(int16_t(GetLe(a, i, 2)));
  return out;
}

// The socket is closed first so that the child sees its control connection end. pid_ is dropped
// whatever the outcome, so a second call returns nullopt and the destructor neither kills nor
// waits.
std::optional<int> ClientProcess::WaitForExit(int timeoutMs) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ <= 0) return std::nullopt;
  const std::optional<int> code = testsupport::WaitForExit(pid_, timeoutMs);
  pid_ = -1;
  return code;
}

// Holds standard output as well, since the child sends both to this file.
std::string ClientProcess::ErrorOutput() const {
  std::ifstream in(errPath_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string BuiltClientExecutable() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "vl";
  return (self.parent_path() / "vl").string();
}

// The path is returned even for an empty frame, for which nothing is written. An unset or empty
// VL_TEST_OUTPUT_DIR selects the temporary directory.
std::string SaveClientFrame(const ClientFrame& frame, const std::string& name) {
  const char* dir = std::getenv("VL_TEST_OUTPUT_DIR");
  const std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  const std::string path = (base / (name + ".png")).string();
  if (frame.pixels.empty()) return path;
  platform::WriteFramePng(path, frame.pixels.data(), frame.width, frame.height, frame.width,
                          frame.rgb555 ? platform::PixelLayout::Rgb555
                                       : platform::PixelLayout::Rgb565);
  return path;
}

}  // namespace testsupport
