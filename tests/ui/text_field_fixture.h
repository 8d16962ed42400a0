// Fonts, a fake clock and a recording window for the text-field and list
// tests. Both font families measure alike: letters and digits advance 6
// pixels, '*' 10, the space 8, so one table of cases runs through the 8-bit
// and the UTF-16 forms.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "core/clock.h"
#include "world/target_request.h"
#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/ascii_font.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"

namespace text_field_test {

// Gives each test a repeatable world to measure and click in. SetUp points g_ClockFn at FakeNow
// with the time back at 1000, so time stands still until a test calls Advance, and TearDown puts
// the saved clock back. SetUp also installs the two font families and resets global messages and
// targeting state. NoticeWindow turns callbacks from children into words in one list, so a test
// can compare the order of different notices as well as count them.
inline uint32_t g_FakeNow = 1000;
inline uint32_t FakeNow() { return g_FakeNow; }

inline constexpr uint16_t kInk = 0x7FFF;

// Records every notice a control or list raises, in order.
class NoticeWindow : public control_test::RecordingWindow {
 public:
  NoticeWindow(int32_t x, int32_t y, int32_t w, int32_t h)
      : RecordingWindow(x, y, w, h) {}
  void HandleChildChanged(CGump* child) override {
    notices.push_back("changed");
    changed.push_back(child);
  }
  void HandleTabKey() override { notices.push_back("tab"); }
  void HandleEnterKey() override { notices.push_back("enter"); }
  void HandleEscapeKey() override { notices.push_back("escape"); }
  void HandleChildMouseDown(CGump*) override { notices.push_back("down"); }
  void HandleChildMouseUp(CGump*) override { notices.push_back("up"); }
  void HandleDropDownRequest(CGump* child) override {
    notices.push_back("dropdown");
    dropDownFrom = child;
  }
  void HandleChoiceClosed() override { notices.push_back("closed"); }
  // Matches whole words: after "down", "up", "down", Count("down") gives 2.
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& s : notices) n += s == what;
    return n;
  }
  std::vector<std::string> notices;
  std::vector<CGump*> changed;
  CGump* dropDownFrom = nullptr;
};

class TextFieldTest : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Saved before the first ASSERT, because GoogleTest still runs TearDown after a fatal failure
    // in SetUp, and TearDown would otherwise install the null default.
    savedClock_ = g_ClockFn;
    g_FakeNow = 1000;
    g_ClockFn = &FakeNow;
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(
        10, testdata::MakeBlockAsciiFont(
                [](int c) {
                  if (c == ' ') return 8;
                  if (c == '*') return 10;
                  if (c == '~') return 0;  // no glyph
                  return 6;
                },
                10, 2, kInk));
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 10);
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'}'; ++c) glyphs[c] = testdata::SolidGlyph(0, 2, 5, 10);
    // Must follow the loop, which has just given '*' the common width of 5. A glyph 9 wide
    // advances 10.
    glyphs[u'*'] = testdata::SolidGlyph(0, 2, 9, 10);
    glyphs[u'\u4E00'] = testdata::SolidGlyph(0, 2, 5, 10);
    font1_ = testdata::EncodeUnicodeFont(glyphs);
    std::map<char16_t, testdata::UnicodeGlyph> narrow;
    // This font goes into slot 0 and stays selected, so text measured without choosing font 1
    // comes out narrower and the mistake shows.
    for (char16_t c = u'!'; c <= u'}'; ++c) narrow[c] = testdata::SolidGlyph(0, 2, 1, 4);
    font0_ = testdata::EncodeUnicodeFont(narrow);
    ASSERT_TRUE(InstallUnicodeFont(0, font0_));
    ASSERT_TRUE(InstallUnicodeFont(1, font1_));
    SelectUnicodeFont(0);
    SetSpaceWidth(8);
    SetFlatHue(902, kInk);
    // Both entries are filled with one colour throughout, so a single drawn pixel tells which
    // entry was used.
    for (uint16_t& c : HueTable[902].colours) c = 0x03E0;  // entry 902: green
    for (uint16_t& c : HueTable[88].colours) c = 0x001F;   // entry 88: blue
    testsupport::ClearShownMessages();
    ClearPendingTargetCallback();
    TargetingFlag = false;
  }
  void TearDown() override {
    ClearPendingTargetCallback();
    SetTargetCursorOff();
    ControlTest::TearDown();
    ReleaseUnicodeFonts();
    ShutdownAsciiFonts();
    g_ClockFn = savedClock_;
  }
  static void Advance(uint32_t ms) { g_FakeNow += ms; }

  std::vector<uint8_t> font0_, font1_;
  ClockFn savedClock_ = nullptr;
};

// Keys for a text typed character by character.
inline std::vector<int32_t> Keys(std::u16string_view text) {
  std::vector<int32_t> keys;
  // One key per UTF-16 unit: u"a*" gives 97 and 42, and a surrogate pair would give two keys.
  for (char16_t c : text) keys.push_back(int32_t(c));
  return keys;
}

}  // namespace text_field_test
