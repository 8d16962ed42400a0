// The trade, profile and tips windows' tests: the inventory fixture with
// the windows' art, the ASCII fonts 1, 6 and 9, a Unicode font 1 and a
// configuration sandbox for "ShowTips".
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/unicode_font.h"
#include "windows/object_windows.h"
#include "windows/profile.h"
#include "windows/tips.h"

namespace tpttest {

using namespace invtest;

// Frame pieces of the resizable windows.
constexpr uint16_t kFrameTop = 0x0421, kFrameMiddle = 0x0842, kFrameBottom = 0x0C63 + 1;
constexpr uint16_t kTipHeading = 0x5000, kNoticeHeading = 0x5001;
constexpr uint16_t kBar[6] = {0x6001, 0x6002, 0x6003, 0x6004, 0x6005, 0x6006};  // arts 92..97
constexpr uint16_t kTradeArt = 0x1500, kBoxOff = 0x1501, kBoxReadOnlyOff = 0x1502;
constexpr uint16_t kBoxOn = 0x1503, kBoxReadOnlyOn = 0x1504, kSlot = 0x1505;
constexpr uint16_t kInk = 0x7FFF;

// The base fixture is set up first and torn down last, so everything added here lives inside its
// lifetime. A derived fixture that overrides SetUp or TearDown has to call these versions, or its
// windows open without this art and these fonts.
class WindowsTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    sandbox_ = std::make_unique<login_test::ConfigSandbox>();
    ShutdownAsciiFonts();
    // Ten slots are encoded but four are filled, which is why the install below must report 4. The
    // constant glyph widths let a test work out where a text ends: three letters of font 1, at 6
    // pixels each, take 18.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    slots[0] = testdata::MakePixelAsciiFont(kInk);
    slots[1] = testdata::MakeBlockAsciiFont([](int) { return 6; }, 10, 2, kInk);
    slots[6] = testdata::MakeBlockAsciiFont([](int) { return 5; }, 8, 1, kInk);
    slots[9] = testdata::MakeBlockAsciiFont([](int) { return 4; }, 8, 1, kInk);
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 4);
    // The encoded bytes are kept in a member, not a local, so they outlive SetUp and still exist
    // when TearDown releases the Unicode fonts.
    unicodeFont_ = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ASSERT_TRUE(InstallUnicodeFont(1, unicodeFont_));
    using testdata::RegisterSolidGumpArt;
    RegisterSolidGumpArt(2080, 280, 40, kFrameTop);
    RegisterSolidGumpArt(2081, 280, 20, kFrameMiddle);
    RegisterSolidGumpArt(2082, 280, 20, kFrameMiddle);
    RegisterSolidGumpArt(2083, 280, 40, kFrameBottom);
    RegisterSolidGumpArt(2093, 20, 12, 0x0111);
    RegisterSolidGumpArt(2094, 20, 10, 0x0112);
    RegisterSolidGumpArt(2095, 20, 10, 0x0113);
    RegisterSolidGumpArt(31, 10, 14, 0x0114);
    RegisterSolidGumpArt(2084, 12, 12, 0x0115);
    RegisterSolidGumpArt(2085, 12, 12, 0x0116);
    RegisterSolidGumpArt(2091, 200, 4, 0x0117);
    RegisterSolidGumpArt(2506, 40, 10, kTipHeading);
    RegisterSolidGumpArt(2514, 40, 10, kNoticeHeading);
    RegisterSolidGumpArt(2507, 30, 20, 0x0118);
    RegisterSolidGumpArt(2515, 30, 20, 0x0119);
    RegisterSolidGumpArt(2516, 30, 20, 0x011A);
    RegisterSolidGumpArt(2508, 16, 16, 0x011B);
    RegisterSolidGumpArt(2509, 16, 16, 0x011C);
    RegisterSolidGumpArt(2510, 12, 12, 0x011D);
    RegisterSolidGumpArt(2511, 12, 12, 0x011E);
    for (int32_t i = 0; i < 6; ++i) RegisterSolidGumpArt(92 + i, 12, 30, kBar[i]);
    RegisterSolidGumpArt(2150, 300, 200, kTradeArt);
    RegisterSolidGumpArt(2151, 12, 12, kBoxOff);
    RegisterSolidGumpArt(2152, 12, 12, kBoxReadOnlyOff);
    RegisterSolidGumpArt(2153, 12, 12, kBoxOn);
    RegisterSolidGumpArt(2154, 12, 12, kBoxReadOnlyOn);
    RegisterSolidGumpArt(82, 90, 70, kSlot);
  }
  // Windows go before the fonts they draw with, and the sandbox goes after both, so a window that
  // touches the configuration while closing still meets the sandbox.
  void TearDown() override {
    ShutdownGumpSystem();
    ReleaseUnicodeFonts();
    sandbox_.reset();
    InventoryTest::TearDown();
  }
  // Walks the top-level list from its head, so front() is the match nearest the head and child
  // gumps are not found. The pointers own nothing: after a window closes, call this again instead
  // of reusing an old result.
  template <typename T>
  static std::vector<T*> Windows() {
    std::vector<T*> out;
    for (CGump* g = TopLevelHead(); g && IsValidObject(g); g = g->next)
      if (T* t = dynamic_cast<T*>(g)) out.push_back(t);
    return out;
  }
  // Whether any pixel of the colour lies in the window image's rectangle.
  static bool Has(const CGump* g, uint16_t colour, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
    // Right and bottom are exclusive and the rectangle is clipped to the image, so one that lies
    // wholly outside gives false. An expectation of false therefore proves something only if the
    // rectangle overlaps the window.
    const GumpImage* image = g->FrameImage(0);
    for (int32_t y = std::max(top, 0); y < std::min<int32_t>(bottom, image->height); ++y)
      for (int32_t x = std::max(left, 0); x < std::min<int32_t>(right, image->width); ++x)
        if (image->At(x, y) == colour) return true;
    return false;
  }
  // The headless display's last frame after a full redraw.
  static void RedrawAll() {
    RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  }
  static uint16_t Shown(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    // The frame is stored row by row: with a width of 640, pixel (5, 2) is element 2 * 640 + 5 =
    // 1285. Nothing checks the range here, so callers must pass a point inside the frame.
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  // Whether the window's image pixel shows at its place in the frame.
  static bool ShownAsImage(const CGump* g, int32_t x, int32_t y) {
    return Shown(g->x + x, g->y + y) == g->FrameImage(0)->At(x, y);
  }
  std::unique_ptr<login_test::ConfigSandbox> sandbox_;
  std::vector<uint8_t> unicodeFont_;
};

}  // namespace tpttest
