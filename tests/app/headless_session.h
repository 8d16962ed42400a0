// What the end-to-end tests of tests/app share: a headless main window with
// the gump system and the pointer, the message queue posted to and drained
// through the window procedure, the per-frame pointer pass on the fake
// clock, and server packets framed as they travel on the wire.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/main_window.h"
#include "core/options.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/support/login_reset.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace headless {

using Bytes = std::vector<uint8_t>;

// A server packet as it arrives on the wire: a variable length big-endian.
inline Bytes Wire(uint8_t id, const worldtest::Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    const size_t n = body.b.size() + 3;
    p.push_back(static_cast<uint8_t>(n >> 8));
    p.push_back(static_cast<uint8_t>(n));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}
inline uint32_t U32At(const Bytes& p, size_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}
inline uint16_t U16At(const Bytes& p, size_t at) { return uint16_t(p[at] << 8 | p[at + 1]); }

// Messages go through the headless queue to the window procedure.
inline void Drain() {
  platform::Message m;
  while (platform::GetDisplay().PeekMessage(m)) MainWindowProc(m);
}
inline void Post(uint32_t kind, int32_t x, int32_t y, uint64_t wParam = 0) {
  platform::Message m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.wParam = wParam;
  platform::GetDisplay().PostMessage(m);
}
inline void PostChar(char16_t c) {
  platform::Message m;
  m.kind = platform::kMsgChar;
  m.wParam = c;
  platform::GetDisplay().PostMessage(m);
}

// A world test with the headless main window: StartSession in SetUp after
// WorldTest::SetUp (wrapped in ASSERT_NO_FATAL_FAILURE), EndSession last in
// TearDown.
class SessionTest : public worldtest::WorldTest {
 protected:
  // The main window without the pointer thread, the menu bar or tool tips,
  // the gump system, the back buffer and the cursors, and an empty queue.
  static void StartSession() {
    login_test::ResetLoginState();
    platform::InitDisplay(true);
    SetBoolOption(u"MouseThread$", false);
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
    EnsureBackBuffer();
    InitCursors();
    ResetPointerState();
    PopupHelpSettings.enabled = 0;
    Drain();
  }
  // Puts back the options StartSession changed and drops the display.
  static void EndSession() {
    login_test::ResetLoginState();
    SetBoolOption(u"UseToolTips", true);
    SetBoolOption(u"MouseThread$", true);
    platform::ResetDisplay();
  }
  static void Drain() { headless::Drain(); }
  static void Post(uint32_t kind, int32_t x, int32_t y) { headless::Post(kind, x, y); }
  // The per-frame pass of the pointer after the fake clock moved on.
  static void Frame(uint32_t ms) {
    Advance(ms);
    UpdateMouseHover();
  }
};

}  // namespace headless
