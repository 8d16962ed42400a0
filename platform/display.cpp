// Chooses the display device, owns it, and turns termination signals into
// a flag that the devices' message queues report.
#include "platform/display.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/named_objects.h"
#include "platform/registry.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::unique_ptr<Display> g_display;

std::atomic<int> g_termination{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");

extern "C" void OnTerminationSignal(int) { g_termination.store(1); }

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Caller holds g_mutex.
void InitLocked(bool headless) {
  g_display.reset();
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
}

HeadlessDisplay* GetHeadlessDisplay() {
  std::lock_guard lock(g_mutex);
  return dynamic_cast<HeadlessDisplay*>(g_display.get());
}

int ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  return GetDisplay().ShowMessageBox(caption, text, icon);
}

void InstallTerminationHandlers() {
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
