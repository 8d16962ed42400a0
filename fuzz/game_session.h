// The game after a login, for the fuzz targets that reach it: the client is
// started once on a sample world in the sandbox (headless, every hook
// installed, through WinMain with a quit already queued, so start-up runs
// whole and the frame loop ends at once); then each input logs the
// character in again through the real packet switch (0x1B, then 0x55) and
// plays a stream of server packets and player events through the main
// window, with game ticks and frame draws on a fake clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "fuzz/fuzz_support.h"
#include "net/connection.h"
#include "net/huffman.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace fuzz::game {

constexpr uint32_t kPlayerSerial = 0x00000F00;
constexpr uint16_t kPlayerX = 60, kPlayerY = 60;

// The fake clock every time source reads: milliseconds since the start.
inline uint32_t& FakeMs() {
  static uint32_t ms = 1'000'000;
  return ms;
}
inline uint32_t FakeClock() { return FakeMs(); }
inline uint64_t FakeSystemTime() {
  // 2006-01-01 in 100-ns intervals since 1601, plus the fake milliseconds.
  return 127'805'472'000'000'000ull + uint64_t{FakeMs()} * 10'000;
}
inline int64_t FakeCalendar() { return 1'136'073'600 + FakeMs() / 1000; }

// A server packet of the table's length (or with its length for a variable
// one), the body's bytes first and zeros after.
inline std::vector<uint8_t> ServerPacket(uint8_t id, std::vector<uint8_t> body) {
  std::vector<uint8_t> p{id};
  const uint16_t table = PacketTableLength(id);
  if (table == kVariablePacketLength) {
    const size_t n = body.size() + 3;
    p.push_back(static_cast<uint8_t>(n >> 8));
    p.push_back(static_cast<uint8_t>(n));
    p.insert(p.end(), body.begin(), body.end());
  } else {
    p.insert(p.end(), body.begin(), body.end());
    p.resize(table ? table : p.size(), 0);
  }
  return p;
}
inline void PutU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v >> 16));
  PutU16(b, static_cast<uint16_t>(v));
}

// The login confirmation of the sample world's character, as 0x1B brings it.
inline std::vector<uint8_t> LoginConfirm() {
  std::vector<uint8_t> b;
  PutU32(b, kPlayerSerial);
  PutU32(b, 0);
  PutU16(b, 0x0190);  // body
  PutU16(b, kPlayerX);
  PutU16(b, kPlayerY);
  PutU16(b, 0);  // z
  b.push_back(2);  // direction
  b.push_back(0);  // area key
  PutU32(b, 0xFFFFFFFF);
  PutU16(b, 0);
  PutU16(b, 0);
  PutU16(b, 128);  // the map area
  PutU16(b, 128);
  return ServerPacket(0x1B, b);
}

// The stream's receiver, framing packets as the connection frames them.
inline CPacketReceiver& Receiver() {
  static CPacketReceiver* receiver = new CPacketReceiver();
  return *receiver;
}

// Hands every whole packet of `bytes` (with what earlier calls left) to the
// main connection's switch, at most `budget` packets in all.
inline void Feed(std::span<const uint8_t> bytes, size_t& budget) {
  CPacketReceiver& receiver = Receiver();
  receiver.AppendReceived(bytes);
  receiver.ProcessInput(false, [&budget](std::span<const uint8_t> packet) {
    CConnection* main = GetMainConnection();
    if (main == nullptr || budget == 0) return false;
    --budget;
    main->HandlePacket(packet);
    return true;
  });
}

// A fresh main connection in the shard list (the previous one and its entry
// go), then the login through the switch: 0x1B, then 0x55.
inline void LogIn() {
  login_test::FreeShardListAndConnections();
  CreateMainConnection();
  auto* entry = new ShardEntry();
  entry->name = "Fuzz";
  std::snprintf(entry->characterName, sizeof entry->characterName, "%s", "Tester");
  entry->connection = GetMainConnection();
  g_ShardList.push_back(entry);
  g_CurrentShardEntry = entry;
  g_InGameServer = true;
  Receiver().Reset();
  size_t budget = 2;
  const std::vector<uint8_t> confirm = LoginConfirm();
  Feed(confirm, budget);
  const std::vector<uint8_t> done = ServerPacket(0x55, {});
  Feed(done, budget);
}

// Once per process: the sample world, the fake clocks, and start-up.
inline void Start() {
  static const bool started = [] {
    const std::string& dir = Sandbox();
    if (!testsupport::WriteSampleDataDirectory(dir)) std::abort();
    // Unicode fonts, so that server texts, HTML and text entries lay out
    // and draw as they do on a real data set.
    const std::vector<uint8_t> font = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    for (int32_t i = 0; i < kUnicodeFontCount; ++i) {
      const std::string name = i == 0 ? "unifont.mul" : "unifont" + std::to_string(i) + ".mul";
      if (!testsupport::WriteBytes(dir + "/" + name, font)) std::abort();
    }
    g_ClockFn = &FakeClock;
    platform::SetSystemTimeSource(&FakeSystemTime);
    platform::SetCalendarSource(&FakeCalendar);
    platform::Message quit;
    quit.kind = platform::kMsgQuit;
    platform::GetDisplay().PostMessage(quit);
    std::string line = "--headless -r " + dir;
    WinMain(nullptr, nullptr, line.data(), 1);
    // The frame loop's end took the player, the speech entry and the
    // connections; the session goes on without the loop.
    if (!g_SpeechEntry) g_SpeechEntry = new CSpeechEntry();
    CreatePlayerObject();
    CloseAllGumpsExceptView();
    LogIn();
    // A target that never reached the game would fuzz the login screen.
    if (!InWorldFlag || !g_PlayerObject || g_PlayerObject->serial != kPlayerSerial) std::abort();
    return true;
  }();
  (void)started;
}

// Player events go through the window procedure as the frame loop gives
// them; a point is kept inside the window.
inline void PostEvent(Input& in) {
  static constexpr uint32_t kMouse[] = {
      platform::kMsgMouseMove,         platform::kMsgLeftButtonDown,
      platform::kMsgLeftButtonUp,      platform::kMsgLeftButtonDoubleClick,
      platform::kMsgRightButtonDown,   platform::kMsgRightButtonUp,
      platform::kMsgMouseWheel,        platform::kMsgMiddleButtonDown,
  };
  platform::Message m;
  const uint8_t what = in.U8();
  const int32_t width = std::max(GetClientWidth(), 1), height = std::max(GetClientHeight(), 1);
  switch (what % 4) {
    case 0:
    case 1:
      m.kind = kMouse[(what >> 2) % std::size(kMouse)];
      m.x = in.U16() % width;
      m.y = in.U16() % height;
      m.wheelDelta = static_cast<int8_t>(in.U8()) * 8;
      break;
    case 2:
      m.kind = (what & 4) ? platform::kMsgKeyUp : platform::kMsgKeyDown;
      m.wParam = in.U8();
      break;
    default:
      m.kind = platform::kMsgChar;
      m.wParam = in.U16();
      break;
  }
  m.time = ClockNow();
  platform::GetDisplay().PostMessage(m);
  platform::Message next;
  while (platform::GetDisplay().PeekMessage(next)) {
    if (next.kind == platform::kMsgQuit) continue;
    MainWindowProc(next);
  }
}

// One input: the login again, then operations until the input ends, each
// chosen by a byte: packet bytes (a 16-bit count, then that many bytes of
// the stream), a player event, or a step of the clock with a game tick.
inline void RunOperations(Input& in) {
  size_t budget = 1024;
  int operations = 0;
  // A draw of the whole screen costs more than anything else an input does:
  // a few ticks per input reach every timer, the rest are skipped.
  int ticks = 0;
  constexpr int kMaxTicks = 12;
  while (in.Left() > 0 && ++operations <= 512) {
    const uint8_t op = in.U8();
    switch (op % 4) {
      case 0: {
        const size_t n = in.U16() % 4096;
        Feed(in.Bytes(n), budget);
        break;
      }
      case 1:
        PostEvent(in);
        break;
      case 2:
        FakeMs() += 1 + (op >> 2) * 8u;
        if (++ticks <= kMaxTicks) RunGameTick(0);
        break;
      default:
        FakeMs() += 50;
        if (++ticks <= kMaxTicks) AdvanceFixedStep();
        break;
    }
  }
}

inline void Play(Input& in) {
  LogIn();
  RunOperations(in);
}

// What an input may leave that the next must not see: windows, targeting,
// packets half framed, kept message boxes and calls.
inline void EndPlay() {
  Receiver().Reset();
  if (CapturedGump.Get()) SetCapturedGump(nullptr);
  CloseAllGumpsExceptView();
  EndInput();
}

}  // namespace fuzz::game
