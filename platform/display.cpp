// Chooses the display device, owns it, and turns termination signals into
// a flag that the devices' message queues report.
#include "platform/display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/named_objects.h"
#include "platform/registry.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::unique_ptr<Display> g_display;

std::atomic<int> g_termination{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");

// The rest's wake-up descriptor; made once and kept for the process's life,
// so that a signal handler may write it at any time.
std::atomic<int> g_wakeFd{-1};
std::once_flag g_wakeOnce;

void MakeWakeDescriptor() {
  std::call_once(g_wakeOnce, [] {
    g_wakeFd.store(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    detail::NoteDescriptorChange();
  });
}

void WriteWake() {
  const int fd = g_wakeFd.load();
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter is still readable, which is all a wake-up needs.
  ssize_t ignored = ::write(fd, &one, sizeof one);
  (void)ignored;
}

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  g_termination.store(1);
  WriteWake();
  errno = saved;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Caller holds g_mutex.
void InitLocked(bool headless) {
  g_display.reset();
  // A new device may watch descriptors of its own.
  detail::NoteDescriptorChange();
  const char* env = std::getenv("VL_HEADLESS");
  if (!headless && env && std::string(env) == "1") headless = true;
  if (!headless && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "no display (DISPLAY and WAYLAND_DISPLAY unset): running headless\n");
    headless = true;
  }
  if (!headless) g_display = detail::CreateSdlDisplay();  // prints why when it fails
  if (!g_display) g_display = std::make_unique<HeadlessDisplay>();
  SetRegistryInMemory(g_display->IsHeadless());
}

}  // namespace

namespace detail {

bool ConsumeTerminationRequest() { return g_termination.exchange(0) != 0; }

int WakeDescriptor() {
  MakeWakeDescriptor();
  return g_wakeFd.load();
}

void WakeRest() {
  MakeWakeDescriptor();
  WriteWake();
}

WakeReason RestOnDescriptors(std::span<const int> readFds, std::span<SocketPoll> sockets,
                             int timeoutMs) {
  // Kept between rests of the thread, so that a rest allocates nothing.
  thread_local std::vector<SocketPoll> polls;
  polls.clear();
  const int wake = WakeDescriptor();
  polls.push_back(SocketPoll{.fd = wake, .wantRead = true});
  for (int fd : readFds) polls.push_back(SocketPoll{.fd = fd, .wantRead = true});
  polls.insert(polls.end(), sockets.begin(), sockets.end());
  const int r = PollSocketsKept(polls, timeoutMs < 0 ? -1 : timeoutMs);
  const size_t first = 1 + readFds.size();
  for (size_t i = 0; i < sockets.size(); ++i) sockets[i] = polls[first + i];
  // A signal ends the wait: the loop looks at its flag at once.
  if (r < 0) return WakeReason::Input;
  if (polls[0].readable) {
    uint64_t count = 0;
    ssize_t ignored = ::read(wake, &count, sizeof count);
    (void)ignored;
  }
  bool input = polls[0].readable;
  for (size_t i = 1; i < first; ++i) input = input || polls[i].readable || polls[i].error;
  if (input) return WakeReason::Input;
  for (const SocketPoll& p : sockets)
    if (p.readable || p.writable || p.error) return WakeReason::Socket;
  return WakeReason::TimedOut;
}

void PrintMessageBox(std::string_view caption, std::string_view text) {
  std::string line;
  line.reserve(caption.size() + text.size() + 3);
  auto append = [&line](std::string_view s) {
    for (char c : s) {
      const unsigned char u = static_cast<unsigned char>(c);
      line += (u < 0x20 && c != '\n' && c != '\t') || u == 0x7F ? '?' : c;
    }
  };
  append(caption);
  line += ": ";
  append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<int> RunModalBoxInChild(const std::function<int()>& show, bool* forkFailed) {
  if (forkFailed) *forkFailed = false;
  if (TerminationRequested()) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (forkFailed) *forkFailed = true;
    return std::nullopt;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    if (forkFailed) *forkFailed = true;
    return std::nullopt;
  }
  if (child == 0) {
    // The box's process: the terminal's signals end it as they end any
    // program, and it does not outlive the client.
    ::close(fds[0]);
    ::setpgid(0, 0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGINT);
    sigaddset(&unblock, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    const unsigned char answer = static_cast<unsigned char>(show());
    ssize_t ignored = ::write(fds[1], &answer, 1);
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  ::setpgid(child, child);  // also here, so that the group exists at once
  std::optional<int> answer;
  for (;;) {
    if (TerminationRequested()) break;
    pollfd p{fds[0], POLLIN, 0};
    // Signals may be delivered to another thread: look at the flag often.
    const int r = ::poll(&p, 1, 50);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    unsigned char byte = 0;
    const ssize_t got = ::read(fds[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got == 1) answer = byte;
    break;  // the answer, or the box's end without one
  }
  ::close(fds[0]);
  ::kill(-child, SIGKILL);  // the box and any helper it started
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer;
}

}  // namespace detail

Display& GetDisplay() {
  std::lock_guard lock(g_mutex);
  if (!g_display) {
    g_display = std::make_unique<HeadlessDisplay>();
    SetRegistryInMemory(true);
  }
  return *g_display;
}

void InitDisplay(bool headless) {
  std::lock_guard lock(g_mutex);
  InitLocked(headless);
}

bool IsDisplayInitialised() {
  std::lock_guard lock(g_mutex);
  return g_display != nullptr;
}

void ResetDisplay() {
  std::unique_ptr<Display> old;
  {
    std::lock_guard lock(g_mutex);
    old = std::move(g_display);
  }
  old.reset();
  detail::NoteDescriptorChange();
}

HeadlessDisplay* GetHeadlessDisplay() {
  std::lock_guard lock(g_mutex);
  return dynamic_cast<HeadlessDisplay*>(g_display.get());
}

int ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  return GetDisplay().ShowMessageBox(caption, text, icon);
}

void InstallTerminationHandlers() {
  MakeWakeDescriptor();
  struct sigaction sa {};
  sa.sa_handler = &OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool TerminationRequested() { return g_termination.load() != 0; }

bool FindWindowByClass(std::string_view className) {
  return NamedObjectExists("window-" + std::string(className));
}

}  // namespace platform
