// The bulletin board windows on the headless display: solid arts of known
// sizes, a Unicode font 1 whose printable glyphs advance 10 pixels, block
// ASCII fonts, a fake clock and the main connection's send buffer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/options.h"
#include "core/window_state.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/net/item_fixture.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "windows/object_windows.h"

namespace bbtest {

using namespace itemtest;

// The clock stands still until a test writes g_Now. SetUp sets it back to 100000, so time a test
// adds does not reach the next one.
inline uint32_t g_Now = 100000;
inline uint32_t FakeNow() { return g_Now; }

inline constexpr uint16_t kBoardColour = 0x0421, kFoldedColour = 0x7C00, kOpenColour = 0x03E0;
inline constexpr uint16_t kLineArtColour = 0x001F, kMessageColour = 0x0C63;
inline constexpr uint16_t kReplyColour = 0x4210, kPostColour = 0x5294;

struct Art {
  int32_t id, w, h;
  uint16_t colour;
};
// The arts are solid, so one pixel tells which was drawn. Their colours all have the top bit
// clear, so none can equal the 0x8842 that the message tests look for as text and caret.
inline const Art kArts[] = {
    {2170, 400, 350, kBoardColour}, {55, 12, 12, kFoldedColour}, {56, 12, 12, kOpenColour},
    {5401, 14, 14, 0x1111},         {5411, 6, 18, kLineArtColour}, {2088, 14, 16, 0x1112},
    {2080, 280, 100, kMessageColour}, {2081, 280, 50, kMessageColour},
    {2082, 280, 50, kMessageColour}, {2083, 280, 40, kMessageColour}, {2094, 20, 10, 0x1113},
    {2095, 20, 10, 0x1114},         {2084, 14, 14, 0x1115},         {2085, 14, 14, 0x1116},
    {2091, 200, 4, 0x1117},         {2101, 4, 1, 0x1118},           {2179, 80, 20, 0x1119},
    {2180, 30, 20, kReplyColour},   {2182, 30, 20, kPostColour},
};

// Printable characters are 9-pixel solid glyphs (advance 10); U+0100 has
// no glyph and no advance.
inline const Bytes& TestUnicodeFont() {
  // Encoded on the first call and kept for the life of the program, so the returned reference
  // stays valid. The loop starts at '!', so the space gets no glyph here.
  static const Bytes font = [] {
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 0, 9, 10);
    return testdata::EncodeUnicodeFont(glyphs);
  }();
  return font;
}

// Tests call Open for the board window, Post for messages in it, and then read either the pixels
// of the last frame or the bytes waiting in the send buffer.
class BoardTest : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    // Kept so that TearDown can put the real clock function back; the pointer is global and
    // outlives the test.
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeNow;
    g_Now = 100000;
    login_test::ResetLoginState();
    CreateMainConnection();
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(640, 480);
    EnsureBackBuffer();
    ClearBackBuffer();
    testdata::ClearRegisteredArt();
    for (const Art& a : kArts) testdata::RegisterSolidGumpArt(a.id, a.w, a.h, a.colour);
    // All ten slots hold the same font, so text measures the same whichever slot a window picks.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(
        10, testdata::MakeBlockAsciiFont([](int) { return 6; }, 12, 2, 0x7FFF));
    InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
    for (int32_t i = 0; i <= 2; ++i) InstallUnicodeFont(i, TestUnicodeFont());
    SelectUnicodeFont(0);
    g_BulletinRequestPending = false;
    g_BulletinRequestParent = 0;
    boardItem = MakeContainer(ItemSerial(80));
  }
  // Roughly the reverse of SetUp: the windows go first, while the fonts and arts they draw with
  // still exist, and the base fixture goes last.
  void TearDown() override {
    ShutdownGumpSystem();
    ReleaseUnicodeFonts();
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    g_BulletinRequestPending = false;
    g_BulletinRequestParent = 0;
    login_test::ResetLoginState();
    g_ClockFn = savedClock_;
    ItemPacketTest::TearDown();
  }

  // The window is not owned by the fixture. The handle reads null once the window is deleted, so
  // later code should go through `board` and not keep the raw pointer.
  CBulletinBoardGump* Open() {
    auto* b = new CBulletinBoardGump(boardItem, u"News");
    b->Link(nullptr);
    board = b;
    return b;
  }
  // A message item put into the board and its summary line.
  CItem* Post(uint32_t n, CItem* parent = nullptr, std::u16string_view subject = u"S") {
    auto* item = new CItem(ItemSerial(n), kPlainGraphic, 0);
    item->AddToContainer(boardItem, 10, 10, 0);
    // With no board window open the item is still put into the board, but gets no summary line. A
    // null parent starts a thread; a parent makes the line a reply to it.
    if (CGump* g = board.Get()) static_cast<CBulletinBoardGump*>(g)->AddMessageLine(
        item, parent, u"P", subject, u"T");
    return item;
  }
  static CBBLineGump* LineOf(CItem* item) {
    return static_cast<CBBLineGump*>(item->boardLine.Get());
  }
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  // The bytes sent since `mark` (a size of Sent()).
  static Bytes SentSince(size_t mark) {
    // Should the buffer now be shorter than the mark, the result is empty instead of a range that
    // starts past the end.
    const Bytes all = Sent();
    return mark <= all.size() ? Bytes(all.begin() + long(mark), all.end()) : Bytes{};
  }
  static void Redraw() { RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1); }
  static uint16_t At(int x, int y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    // The frame is stored row by row: at width 640, pixel (30, 2) is entry 2 * 640 + 30 = 1310. It
    // shows the last frame presented, so call Redraw first after a change.
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  static GumpImage Frame() {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    // The height is derived from the pixel count, 307200 / 640 = 480, so a frame must have been
    // presented before.
    GumpImage out(uint16_t(d->LastFrameWidth()),
                  uint16_t(d->LastFrame().size() / size_t(d->LastFrameWidth())));
    out.pixels = d->LastFrame();
    return out;
  }

  CContainerItem* boardItem = nullptr;
  GumpHandle board;
  ClockFn savedClock_ = nullptr;
};

}  // namespace bbtest
