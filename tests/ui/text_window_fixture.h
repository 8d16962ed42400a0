// The text-window tests' world: arrow, thumb, track and frame arts, small
// Unicode fonts, and a panel that records what its children tell it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/wide_string.h"
#include "core/options.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/draw.h"
#include "ui/text_window.h"
#include "ui/unicode_font.h"

namespace textwin_test {

// Art sizes and colours.
inline constexpr int32_t kArrowW = 15, kArrowH = 16, kThumbH = 12, kTrackH = 8;
inline constexpr int32_t kEdgeW = 4, kEdgeH = 5;  // art 2700
inline constexpr int32_t kSideW = 6, kSideH = 4;  // art 2701
inline constexpr int32_t kGripW = 10, kGripH = 10;
// Each kind of art has its own colour, so one pixel is enough to tell which piece was drawn there.
inline constexpr uint16_t kUpColour = 0x0011, kDownColour = 0x0022, kThumbColour = 0x0033,
                          kTrackColour = 0x0044, kEdgeColour = 0x0055, kSideColour = 0x0066,
                          kGripColour = 0x0077;
// Every glyph of the chat fonts is a solid 4 x 6 block (advance 5, lines of
// 7 pixels); font 4 has 30-pixel glyphs, so its lines are 31 high.
inline constexpr int32_t kAdvance = 5, kGlyphH = 6;

// Encodes the font for a height on first use and keeps it for the rest of the run. The returned
// reference stays valid when other heights are added, because std::map does not move its elements.
inline const std::vector<uint8_t>& BlockFont(uint8_t glyphHeight) {
  static std::map<uint8_t, std::vector<uint8_t>> fonts;
  auto it = fonts.find(glyphHeight);
  if (it == fonts.end()) {
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 0, 4, glyphHeight);
    it = fonts.emplace(glyphHeight, testdata::EncodeUnicodeFont(glyphs)).first;
  }
  return it->second;
}

// A panel that records its children's reports.
class RecordingPanel : public CPanelGump {
 public:
  RecordingPanel(int32_t x_, int32_t y_, int32_t w, int32_t h) : CPanelGump(nullptr) {
    x = x_;
    y = y_;
    width = w;
    height = h;
  }
  void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag_) override {
    sizes.push_back({position, range, tag_});
  }
  // The view is copied into a string, since the caller's text may change once this returns. The
  // returned flag is the owner's verdict: a test sets accept to false to play an owner that
  // refuses the line.
  bool HandleLineEntered(std::u16string_view text, CGump*) override {
    entered.emplace_back(text);
    return accept;
  }
  void HandleChildEvent(std::u16string_view argument, CGump*) override {
    childEvents.emplace_back(argument);
  }
  void HandleScrollBarMove(int32_t position, int32_t range, CGump*) override {
    moves.emplace_back(position, range);
  }
  void HandleScrollBarButton(int32_t id, CGump*) override { buttons.push_back(id); }
  void HandleLeftButtonDown(int32_t px, int32_t py) override { Note("down", px, py); }
  void HandleLeftButtonUp(int32_t px, int32_t py) override { Note("up", px, py); }
  void HandleRightButtonUp(int32_t px, int32_t py) override { Note("rightup", px, py); }
  void HandleCapturedMouseMove(int32_t px, int32_t py) override { Note("move", px, py); }
  void HandleMouseTick() override { pointer.push_back("tick"); }
  // A fixed text, so a test can tell that a child asked its owner for the tooltip.
  CWideString& GetToolTipString(CWideString& result, int32_t, int32_t) override {
    result.AssignWide(u"from the owner");
    return result;
  }
  // Writes the event and its point as one string, such as "down:23,32", so a whole mouse sequence
  // can be compared as a list.
  void Note(const char* what, int32_t px, int32_t py) {
    pointer.push_back(std::string(what) + ":" + std::to_string(px) + "," + std::to_string(py));
  }
  std::vector<std::string> pointer;
  struct Size {
    int32_t position, range, tag;
  };
  std::vector<Size> sizes;
  std::vector<std::u16string> entered, childEvents;
  std::vector<std::pair<int32_t, int32_t>> moves;
  std::vector<int32_t> buttons;
  bool accept = true;
};

class TextWindowTest : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    using testdata::RegisterSolidGumpArt;
    // Ids 250 and 251 share the up colour, 252 and 253 the down colour, so a pixel tells the arrow
    // but not which of its two arts was drawn.
    RegisterSolidGumpArt(250, kArrowW, kArrowH, kUpColour);
    RegisterSolidGumpArt(251, kArrowW, kArrowH, kUpColour);
    RegisterSolidGumpArt(252, kArrowW, kArrowH, kDownColour);
    RegisterSolidGumpArt(253, kArrowW, kArrowH, kDownColour);
    RegisterSolidGumpArt(254, kArrowW, kThumbH, kThumbColour);
    RegisterSolidGumpArt(255, kArrowW, kThumbH, kThumbColour);
    RegisterSolidGumpArt(256, kArrowW, kTrackH, kTrackColour);
    RegisterSolidGumpArt(2700, kEdgeW, kEdgeH, kEdgeColour);
    RegisterSolidGumpArt(2701, kSideW, kSideH, kSideColour);
    RegisterSolidGumpArt(2703, kGripW, kGripH, kGripColour);
    ReleaseUnicodeFonts();
    for (int32_t f = 0; f < kUnicodeFontCount; ++f)
      ASSERT_TRUE(InstallUnicodeFont(f, BlockFont(f == 4 ? 30 : kGlyphH)));
    SelectUnicodeFont(1);
    SetSpaceWidth(8);
    SetTextShadow(false);
    SetUse565(false);
    PopupTextFlag = false;
    // Differs from the global space width of 8 set above, so a measured space of 6 shows that the
    // chat setting was used.
    g_Config.chatSpaceWidth = 6;
    g_Config.chatAntiAlias = false;
    // Neither option names font 4, and the selected font is 1, so a test can switch one option to
    // 4 and see its effect in the line height.
    SetFontOption(u"ChatFontNumber", 3);
    SetFontOption(u"PopupHelpTextFont", 1);
  }
  void TearDown() override {
    // Tests turn these globals on and may stop at a failed ASSERT before turning them off, so they
    // are reset here for the next test.
    SetUse565(false);
    PopupTextFlag = false;
    ControlTest::TearDown();
    ReleaseUnicodeFonts();
  }
  // Sum of the line heights less the view height: what the range must be.
  static int32_t ExpectedRange(const CTextLineListGump& list) {
    // The result is negative when the lines do not fill the view: an empty list 36 high gives -36.
    int32_t sum = 0;
    for (const TextLine& line : list.Lines()) sum += line.height;
    return sum - list.height;
  }
  static std::vector<std::u16string> Texts(const CTextLineListGump& list) {
    std::vector<std::u16string> out;
    for (const TextLine& line : list.Lines()) out.push_back(line.text);
    return out;
  }
};

}  // namespace textwin_test
