/*
 * Runs the client against scripted shards in lockstep. Input is posted as messages to the display,
 * and a pass then moves one shared tick count, runs a frame and polls the given shards. The client
 * sees that tick count only while a FakeClock exists, so a test needs one before its first pass.
 * The packet builders write numbers high byte first and fill in the length last, once the size is
 * known.
 */
#include "tests/app/front_end_steps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frame_loop.h"
#include "core/clock.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "ui/screen.h"

namespace front_end_test {

namespace {
// Not rewound by FakeClock, so a later test goes on from where the last one stopped; measure
// differences, not absolute times.
uint32_t g_now = 100000;
ClockFn g_savedClock = nullptr;
uint32_t Now() { return g_now; }
// One tick of 1 ms becomes 10000 units. Widening comes first because the product passes 32 bits
// once g_now exceeds 429496.
uint64_t SystemNow() { return uint64_t(g_now) * 10000; }

void Post(uint32_t kind, int32_t x, int32_t y, uint64_t wParam) {
  platform::Message m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.wParam = wParam;
  platform::GetDisplay().PostMessage(m);
}

void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// Needs bytes 1 and 2 reserved and the packet complete. Two shards give 6 + 2 * 40 = 86 bytes,
// stored as 00 56.
void FinishVariable(Bytes& p) {
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
}
}  // namespace

// The replaced clock is kept in a single global, so two FakeClock objects must not overlap: the
// second would save Now as the clock to restore.
FakeClock::FakeClock() {
  g_savedClock = g_ClockFn;
  g_ClockFn = &Now;
  platform::SetSystemTimeSource(&SystemNow);
  ResetGameTickState();
  // The interval equals the 33 ms step of Pass, which makes one game tick fall due per pass.
  g_TickInterval = 33;
  g_StepTime = g_now;
}
FakeClock::~FakeClock() {
  g_ClockFn = g_savedClock;
  platform::SetSystemTimeSource(nullptr);
  ResetGameTickState();
}
uint32_t FakeNow() { return g_now; }

// The shards are polled after the frame, so they can read what it sent, while the client sees
// their answer in the next pass at the earliest.
void Pass(std::initializer_list<shard::ScriptedShard*> shards) {
  g_now += 33;
  int quitCode = 0;
  RunFramePass(quitCode);
  for (shard::ScriptedShard* s : shards) s->Poll(1);
}

// Tests the condition before each pass and once after the last, so a condition that already holds
// costs no pass. The default 300 passes are 9.9 s of fake time.
bool PassUntil(std::initializer_list<shard::ScriptedShard*> shards,
               const std::function<bool()>& done, int maxPasses) {
  for (int i = 0; i < maxPasses; ++i) {
    if (done()) return true;
    Pass(shards);
  }
  return done();
}

void PostPress(int32_t x, int32_t y) {
  // The move puts the pointer in place before the button goes down there.
  Post(platform::kMsgMouseMove, x, y, 0);
  Post(platform::kMsgLeftButtonDown, x, y, 0);
}
void PostRelease(int32_t x, int32_t y) { Post(platform::kMsgLeftButtonUp, x, y, 0); }
void PostMove(int32_t x, int32_t y) { Post(platform::kMsgMouseMove, x, y, 0); }
void PostChars(std::u16string_view text) {
  for (char16_t c : text) Post(platform::kMsgChar, 0, 0, c);
}

// Shorter text is padded with zeros and longer text is cut with no terminator: "Lyra" in 30 bytes
// is 4 letters and 26 zeros.
void PutText(Bytes& b, std::string_view text, size_t size) {
  Bytes f(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size), f.begin());
  b.insert(b.end(), f.begin(), f.end());
}

void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, uint16_t(v >> 16));
  PutU16(b, uint16_t(v));
}

Bytes ServerList(const std::vector<std::pair<uint16_t, std::string>>& shards) {
  Bytes p{0xA8, 0, 0, 0x5D};
  PutU16(p, uint16_t(shards.size()));
  for (const auto& [id, name] : shards) {
    PutU16(p, id);
    PutText(p, name, 32);
    p.insert(p.end(), {10, 0, 1, 0, 0, 127});  // 127.0.0.1, low octet first
  }
  FinishVariable(p);
  return p;
}

Bytes Relay(uint32_t ip, uint16_t port, uint32_t key) {
  Bytes p{0x8C};
  PutU32(p, ip);
  PutU16(p, port);
  PutU32(p, key);
  return p;
}

// Five slots are written whatever the number of names: missing ones are blank, and a sixth name
// would be dropped. One starting location, number 3, follows.
Bytes CharacterList(const std::vector<std::string>& names) {
  Bytes p{0xA9, 0, 0, 5};
  for (size_t i = 0; i < 5; ++i) {
    PutText(p, i < names.size() ? names[i] : "", 30);
    PutText(p, "", 30);
  }
  p.insert(p.end(), {1, 3});
  PutText(p, "Harbour", 31);
  PutText(p, "The Inn", 31);
  PutU32(p, 0);
  FinishVariable(p);
  return p;
}

std::string WriteStageFrame(const std::string& stage) {
  const char* dir = std::getenv("VL_TEST_OUTPUT_DIR");
  // An empty variable counts as unset.
  const std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  const std::string path = (base / (stage + ".png")).string();
  WriteLastFrameScreenshot(path);
  return path;
}

bool AnyFileHolds(const std::string& dir, std::string_view needle) {
  // With the error code a missing directory gives an empty walk, hence false, instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The file is read whole so that the needle cannot be split between two reads.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace front_end_test
