// The control channel of the headless display: with VL_HEADLESS_CONTROL set
// to an inherited socket or pipe descriptor, the process's input, clock and
// frame pacing come from whoever holds the other end. The message loop
// blocks when its queue runs dry until the controller asks for the next
// pass; in between the controller can post messages, hold keys, move the
// clock, and read the last frame, the window state and the mixer's output.
//
// Requests are a one-byte code, a u32 payload length and the payload;
// every request but 's' is answered at once with a u32 length and the
// answer, 's' when the loop next finds its queue empty. All numbers are
// little-endian.
//   'm' post a message: u32 kind, u64 wParam, i64 lParam, i32 x, i32 y,
//       i32 wheel delta                                   -> empty
//   'k' hold or release a key: u32 virtual key, u8 down    -> empty
//   't' move the clock on: u32 milliseconds                -> empty
//   's' run the loop until it next waits for a message     -> empty
//   'f' the last frame -> u32 width, u32 height, u32 layout (0 = 555),
//       u64 presents, width x height u16 pixels
//   'i' the window -> u32 client width, u32 client height, u32 has window,
//       the title (u32 length, bytes), u32 message boxes, each a u32 length
//       and "caption\ttext"
//   'a' mix u32 frames of the headless mixer -> their 16-bit stereo samples
//       (empty when no headless mixer runs)
//   'r' run free from now on                                -> empty
//       the loop no longer waits for 's': it rests and runs as it does on
//       a screen, on a clock that moves in real time from where it stands;
//       later requests are served whenever the loop finds the channel
//       readable ('s' is then answered at once)
// The clock the channel drives is the tick count, the system time and the
// calendar; a sleep on the thread that made the display moves it as well
// as sleeping, so a wait that counts elapsed time ends. When the controller
// goes away the window is asked to close, as a termination signal does.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace platform::detail {
namespace {

// A request longer than this is malformed: the channel is dropped.
constexpr uint32_t kMaxRequestBytes = 4096;
// At most this many mixed frames per request (ten seconds at 44.1 kHz).
constexpr uint32_t kMaxMixFrames = 441000;
// The fake clock starts here: far from 0 and from the 32-bit wrap, on a
// whole second.
constexpr uint64_t kStartMs = 1'000'000'000ULL;
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta100ns = 116444736000000000ULL;
// The calendar second the fake clock starts at (2024-01-01 00:00 UTC).
constexpr int64_t kStartCalendar = 1704067200;

int g_Fd = -1;
bool g_StepPending = false;
std::thread::id g_UiThread;
std::atomic<uint64_t> g_NowMs{kStartMs};
// Set by 'r': the clock then also counts the real milliseconds since.
std::atomic<bool> g_Free{false};
// Set when a rest found the channel quiet (NoteHeadlessControlIdle).
std::atomic<bool> g_KnownIdle{false};
std::atomic<int64_t> g_FreeSinceMs{0};

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t NowMs() {
  uint64_t now = g_NowMs.load();
  if (g_Free.load()) now += static_cast<uint64_t>(std::max<int64_t>(0, SteadyMs() - g_FreeSinceMs.load()));
  return now;
}

uint32_t FakeTicks() { return static_cast<uint32_t>(NowMs()); }
uint64_t FakeSystemTime() {
  return kEpochDelta100ns + static_cast<uint64_t>(kStartCalendar) * 10'000'000ULL +
         (NowMs() - kStartMs) * 10'000ULL;
}
int64_t FakeCalendar() {
  return kStartCalendar + static_cast<int64_t>((NowMs() - kStartMs) / 1000);
}
void FakeSleep(uint32_t ms) {
  if (!g_Free.load() && std::this_thread::get_id() == g_UiThread) g_NowMs.fetch_add(ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ReadAll(void* to, size_t n) {
  auto* p = static_cast<uint8_t*>(to);
  while (n > 0) {
    const ssize_t got = ::read(g_Fd, p, n);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) {
        if (TerminationRequested()) return false;
        continue;
      }
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(const void* from, size_t n) {
  const auto* p = static_cast<const uint8_t*>(from);
  while (n > 0) {
    const ssize_t put = ::write(g_Fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

class Answer {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Text(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  bool Send() {
    std::vector<uint8_t> framed;
    const uint32_t n = static_cast<uint32_t>(bytes_.size());
    for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(n >> (8 * i)));
    framed.insert(framed.end(), bytes_.begin(), bytes_.end());
    return WriteAll(framed.data(), framed.size());
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads little-endian fields from a request, bounded by its length.
class Fields {
 public:
  explicit Fields(const std::vector<uint8_t>& b) : b_(b) {}
  uint64_t Take(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      if (at_ >= b_.size()) {
        ok_ = false;
        return 0;
      }
      v |= static_cast<uint64_t>(b_[at_++]) << (8 * i);
    }
    return v;
  }
  bool Ok() const { return ok_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
  bool ok_ = true;
};

void Drop(Display& display) {
  ::close(g_Fd);
  g_Fd = -1;
  NoteDescriptorChange();
  g_StepPending = false;
  // Nobody drives the loop any more: end the program the normal way.
  display.PostMessage(Message{.kind = display.HasMainWindow() ? uint32_t{kMsgClose}
                                                              : uint32_t{kMsgQuit}});
}

bool AnswerFrame(const Display& shown) {
  Answer a;
  const auto* headless = dynamic_cast<const HeadlessDisplay*>(&shown);
  if (!headless) {  // a window keeps no frame to read: an empty one
    for (int i = 0; i < 3; ++i) a.U32(0);
    a.U64(0);
    return a.Send();
  }
  const HeadlessDisplay& display = *headless;
  a.U32(static_cast<uint32_t>(display.LastFrameWidth()));
  a.U32(static_cast<uint32_t>(display.LastFrameHeight()));
  a.U32(display.LastFrameLayout() == PixelLayout::Rgb555 ? 0u : 1u);
  a.U64(display.PresentCount());
  for (uint16_t px : display.LastFrame()) a.U16(px);
  return a.Send();
}

bool AnswerWindow(const Display& display) {
  Answer a;
  static const std::vector<MessageBoxRecord> kNoBoxes;
  const auto* headless = dynamic_cast<const HeadlessDisplay*>(&display);
  const std::vector<MessageBoxRecord>& boxes = headless ? headless->MessageBoxes() : kNoBoxes;
  int w = 0, h = 0;
  display.GetClientSize(w, h);
  a.U32(static_cast<uint32_t>(w));
  a.U32(static_cast<uint32_t>(h));
  a.U32(display.HasMainWindow() ? 1u : 0u);
  a.Text(display.Title());
  a.U32(static_cast<uint32_t>(boxes.size()));
  for (const MessageBoxRecord& box : boxes)
    a.Text(box.caption + "\t" + box.text);
  return a.Send();
}

bool AnswerMix(uint32_t frames) {
  Answer a;
  if (HeadlessSoundDevice* mixer = GetHeadlessSoundDevice()) {
    const std::vector<int16_t> samples =
        mixer->Pull(static_cast<int32_t>(std::min(frames, kMaxMixFrames)));
    for (int16_t s : samples) a.U16(static_cast<uint16_t>(s));
  }
  return a.Send();
}

// One request; false when the channel broke or the request was malformed.
bool Serve(Display& display) {
  uint8_t head[5];
  if (!ReadAll(head, sizeof head)) return false;
  const uint32_t length = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 |
                          uint32_t(head[4]) << 24;
  if (length > kMaxRequestBytes) return false;
  std::vector<uint8_t> payload(length);
  if (length > 0 && !ReadAll(payload.data(), length)) return false;
  Fields f(payload);
  switch (head[0]) {
    case 'm': {
      Message m;
      m.kind = static_cast<uint32_t>(f.Take(4));
      m.wParam = f.Take(8);
      m.lParam = static_cast<int64_t>(f.Take(8));
      m.x = static_cast<int32_t>(f.Take(4));
      m.y = static_cast<int32_t>(f.Take(4));
      m.wheelDelta = static_cast<int32_t>(f.Take(4));
      if (!f.Ok()) return false;
      display.PostMessage(m);
      return Answer().Send();
    }
    case 'k': {
      const uint32_t key = static_cast<uint32_t>(f.Take(4));
      const bool down = f.Take(1) != 0;
      if (!f.Ok()) return false;
      // A window reads its keys from the window system.
      if (auto* headless = dynamic_cast<HeadlessDisplay*>(&display)) headless->SetKeyDown(key, down);
      return Answer().Send();
    }
    case 't': {
      const uint32_t ms = static_cast<uint32_t>(f.Take(4));
      if (!f.Ok()) return false;
      g_NowMs.fetch_add(ms);
      return Answer().Send();
    }
    case 's':
      if (g_Free.load()) return Answer().Send();
      g_StepPending = true;
      return true;
    case 'r':
      if (!g_Free.load()) {
        g_FreeSinceMs.store(SteadyMs());
        g_Free.store(true);
      }
      return Answer().Send();
    case 'f':
      return AnswerFrame(display);
    case 'i':
      return AnswerWindow(display);
    case 'a': {
      const uint32_t frames = static_cast<uint32_t>(f.Take(4));
      if (!f.Ok()) return false;
      return AnswerMix(frames);
    }
    default:
      return false;
  }
}

}  // namespace

void StartHeadlessControl() {
  if (g_Fd >= 0) return;
  const char* env = std::getenv("VL_HEADLESS_CONTROL");
  if (!env || !*env) return;
  char* end = nullptr;
  const long fd = std::strtol(env, &end, 10);
  if (end == env || *end != '\0' || fd < 0 || fd > 65535) return;
  g_Fd = static_cast<int>(fd);
  NoteDescriptorChange();
  g_UiThread = std::this_thread::get_id();
  SetTickCountSource(&FakeTicks);
  SetSystemTimeSource(&FakeSystemTime);
  SetCalendarSource(&FakeCalendar);
  SetSleepSource(&FakeSleep);
}

void StartFreeControl() {
  if (g_Fd >= 0) return;
  StartHeadlessControl();
  if (g_Fd < 0) return;
  g_FreeSinceMs.store(SteadyMs());
  g_Free.store(true);
}

bool HeadlessControlActive() { return g_Fd >= 0; }
bool HeadlessControlRunsFree() { return g_Fd >= 0 && g_Free.load(); }
int HeadlessControlDescriptor() { return g_Fd; }

void NoteHeadlessControlIdle() { g_KnownIdle.store(true); }

void ServeReadyHeadlessControl(Display& display) {
  if (g_KnownIdle.exchange(false)) return;
  while (g_Fd >= 0 && g_Free.load()) {
    pollfd p{g_Fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    if (!Serve(display)) {
      Drop(display);
      return;
    }
  }
}

void WaitForHeadlessControl(HeadlessDisplay& display) {
  if (g_Fd < 0 || g_Free.load()) return;
  if (g_StepPending) {
    g_StepPending = false;
    if (!Answer().Send()) {
      Drop(display);
      return;
    }
  }
  while (!g_StepPending && !g_Free.load()) {
    if (!Serve(display)) {
      Drop(display);
      return;
    }
  }
}

}  // namespace platform::detail
