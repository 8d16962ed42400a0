// Context menus in the headless frame: the request, the server's entries,
// the window's pixels, hover, placement and the choice sent back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/cliloc.h"
#include "core/language.h"
#include "tests/support/font_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/view/world_input_fixture.h"
#include "ui/button.h"
#include "ui/unicode_font.h"
#include "world/context_menu.h"

namespace {

using worldinput::Bytes;
using worldinput::U16At;
using worldinput::U32At;

constexpr uint32_t kBarrel = 0x40000077;

// One menu line as the packet carries it. The flags decide how many extras the reader expects, and
// the writer below does not check that the two agree.
struct Entry {
  uint16_t tag, textId, flags;
  std::vector<uint16_t> extras;  // the optional u16s, in packet order
};

// The count is passed apart from the entries, so a test can announce more lines than the packet
// holds.
Bytes MenuPacket(uint32_t serial, uint8_t count, const std::vector<Entry>& entries) {
  Bytes p{0xBF, 0, 0, 0, 0x14, 0, 1};
  // The serial goes out high byte first at offsets 7 to 10, followed by the count at 11 and the
  // first entry at 12.
  for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(serial >> s));
  p.push_back(count);
  const auto u16 = [&p](uint16_t v) {
    p.push_back(uint8_t(v >> 8));
    p.push_back(uint8_t(v));
  };
  for (const Entry& e : entries) {
    u16(e.tag);
    u16(e.textId);
    u16(e.flags);
    for (uint16_t x : e.extras) u16(x);
  }
  // The length covers the whole packet, so it can be filled in only once the entries are written.
  // Three entries without extras make 12 + 3 * 6 = 30 bytes.
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
  return p;
}

class ContextMenuTest : public worldinput::WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    using namespace testsupport;
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    // An entry's text id counts from 3000000 in this table: id 100 is "Open", 101 "Talk" and 102
    // "Hidden more".
    WriteBytes(dir_.File("cliloc.enu"),
               ClilocFile({{3000100, "Open"}, {3000101, "Talk"}, {3000102, "Hidden more"}}));
    // The data root must point at the files just written before the languages are initialised.
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    InitLanguages();
    // The encoded font is a member, so its bytes outlive the installed fonts, which TearDown
    // releases.
    font_ = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ASSERT_TRUE(InstallUnicodeFont(0, font_));
    ASSERT_TRUE(InstallUnicodeFont(1, font_));
    SelectUnicodeFont(1);
    testdata::RegisterSolidGumpArt(5602, 10, 8, 0x1234);
    testdata::RegisterSolidGumpArt(5606, 10, 8, 0x4321);
    for (int32_t art = 2620; art <= 2628; ++art) testdata::RegisterSolidGumpArt(art, 4, 4, 0x2108);
    barrel = Item(kBarrel, worldinput::kX + 1, worldinput::kY);
    // The tests work out line positions from this height, so it is measured after the menu's font
    // is selected. A height of 0 would leave the bands they search empty.
    int32_t w = 0, third = 0;
    MeasureUnicodeText(u"jL", w, lineHeight, third);
    ASSERT_GT(lineHeight, 0);
  }
  void TearDown() override {
    // The menu goes first, while the fonts and texts it was built with still exist; the base
    // fixture is taken down last.
    CloseContextMenu();
    ReleaseUnicodeFonts();
    FreeClilocTable();
    testsupport::UseDataRoot("");
    WorldInputTest::TearDown();
  }
  // A press at the point, then the request and the server's answer.
  CContextMenuGump* Open(int32_t px, int32_t py, const Bytes& answer) {
    OnLeftButtonDown(px, py);
    OnLeftButtonUp(px, py);
    Tick(1000);
    UpdateMouseHover();
    // The request has to come before the answer, since a menu is shown only for the serial that
    // was asked for.
    RequestContextMenu(kBarrel);
    link->Deliver(answer, [] { return IsContextMenuOpen(); });
    return GetOpenContextMenu();
  }
  std::vector<Bytes> Choices() {
    std::vector<Bytes> out;
    for (const Bytes& p : SentPackets(0xBF))
      if (p.size() > 4 && p[4] == 0x15) out.push_back(p);
    return out;
  }
  // A screen point on a shown line of the menu.
  void LinePoint(const CContextMenuGump* m, int32_t line, int32_t& sx, int32_t& sy) const {
    sx = 0;
    sy = 0;
    // Converts the menu's own origin (0, 0) to the screen, so the point stays right when the menu
    // was moved to fit.
    m->LocalToScreen(sx, sy);
    sx += kMenuMargin + 1;
    // Half a line down puts the point in the middle of the line, away from its neighbours.
    sy += kMenuMargin + line * lineHeight + lineHeight / 2;
  }
  static bool LineHasColour(const CContextMenuGump* m, int32_t line, uint16_t colour) {
    // The image is fetched anew on each call, because hovering changes what the menu shows.
    const GumpImage* image = m->FrameImage(0);
    for (int32_t y = kMenuMargin + line * m->lineHeight; y < kMenuMargin + (line + 1) * m->lineHeight;
         ++y)
      for (int32_t x = kMenuMargin; x < kMenuMargin + m->textWidth; ++x)
        if (image->At(x, y) == colour) return true;
    return false;
  }

  testsupport::TempDir dir_;
  std::vector<uint8_t> font_;
  CItem* barrel = nullptr;
  int32_t lineHeight = 0;
};

// The third entry's flag 0x02 keeps it out of the menu until the menu is expanded.
const std::vector<Entry> kThree = {
    {7, 100, 0x00, {}}, {8, 101, 0x00, {}}, {9, 102, 0x02, {}}};

TEST_F(ContextMenuTest, RequestSendsTheSerialAndAWrongSerialShowsNothing) {
  RequestContextMenu(kBarrel);
  const auto sent = SentPackets(0xBF);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), (Bytes{0xBF, 0, 9, 0, 0x13, 0x40, 0, 0, 0x77}));
  // The serial differs by one from the one requested, so the answer must be ignored. There is no
  // condition to wait for here, hence the flush before checking.
  link->Deliver(MenuPacket(kBarrel + 1, 3, kThree));
  link->Flush();
  EXPECT_FALSE(IsContextMenuOpen());
  EXPECT_EQ(GetOpenContextMenu(), nullptr);
}

TEST_F(ContextMenuTest, CollapsedThenExpanded) {
  CContextMenuGump* m = Open(100, 120, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->x, 100);
  EXPECT_EQ(m->y, 120);
  EXPECT_EQ(m->tags, (std::vector<uint16_t>{7, 8}));
  ASSERT_NE(m->expandButton, nullptr);
  EXPECT_EQ(m->textHeight, 2 * lineHeight);
  // Besides the text and its 24 pixels of border, a collapsed menu makes room for the button and
  // 12 pixels more. The expanded one below has neither.
  EXPECT_EQ(m->height, m->textHeight + 24 + m->expandButton->height + 12);
  EXPECT_EQ(m->width, m->textWidth + 24);
  EXPECT_EQ(m->expandButton->x, 22);
  EXPECT_EQ(m->expandButton->y, m->textHeight + 24 - 5);
  // The see-through stipple of the frame, and a line in the default colour.
  const GumpImage* image = m->FrameImage(0);
  // In the stipple (1, 1) is clear and its neighbour (0, 1) is drawn with the frame art's 0x2108.
  EXPECT_EQ(image->At(1, 1), 0);
  EXPECT_EQ(image->At(0, 1), 0x2108);
  EXPECT_TRUE(LineHasColour(m, 0, 0xFFFF));
  // The expand button replaces the menu by one with every line.
  int32_t bx = 0, by = 0;
  m->expandButton->LocalToScreen(bx, by);
  Click(bx + 2, by + 2);
  // The click replaced the menu, so the new one must be fetched and m is not used from here on.
  CContextMenuGump* expanded = GetOpenContextMenu();
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(expanded->tags, (std::vector<uint16_t>{7, 8, 9}));
  EXPECT_EQ(expanded->expandButton, nullptr);
  EXPECT_EQ(expanded->height, 3 * lineHeight + 24);
  // Expanding is handled locally and sends nothing to the server.
  EXPECT_TRUE(Choices().empty());
}

TEST_F(ContextMenuTest, ColoursAndExtraFields) {
  // Line 0 disabled, line 1 with both extra fields and its own colour.
  const std::vector<Entry> entries = {{1, 100, 0x01, {}},
                                      {2, 101, 0x20 | 0x40 | 0x84, {0x1111, 0x2222, 0x03E0}},
                                      {3, 102, 0x40, {0x3333}}};
  CContextMenuGump* m = Open(50, 60, MenuPacket(kBarrel, 3, entries));
  ASSERT_NE(m, nullptr);
  // Tag 3 comes out right only if the reader consumed exactly the three extras of the entry before
  // it.
  ASSERT_EQ(m->tags, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_TRUE(LineHasColour(m, 0, kMenuDisabledColour));
  EXPECT_TRUE(LineHasColour(m, 1, 0x03E0));
  EXPECT_TRUE(LineHasColour(m, 2, 0xFFFF));
  // A disabled line still sends its tag.
  int32_t sx = 0, sy = 0;
  LinePoint(m, 0, sx, sy);
  Click(sx, sy);
  const auto choices = Choices();
  ASSERT_EQ(choices.size(), 1u);
  // The tag follows the serial, which fills bytes 5 to 8. It is the entry's tag 1, not its line
  // number 0.
  EXPECT_EQ(U16At(choices[0], 9), 1);
  EXPECT_FALSE(IsContextMenuOpen());
}

TEST_F(ContextMenuTest, HoverHighlightsTheLineBand) {
  CContextMenuGump* m = Open(80, 90, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  int32_t sx = 0, sy = 0;
  LinePoint(m, 1, sx, sy);
  Move(sx, sy);
  EXPECT_EQ(m->hoveredLine, 1);
  // While the pointer is on the menu, the object it belongs to counts as hovered; leaving clears
  // this again.
  EXPECT_EQ(player->hoveredSerial, kBarrel);
  const GumpImage* image = m->FrameImage(0);
  const int32_t bandTop = kMenuMargin + lineHeight;
  EXPECT_EQ(image->At(kMenuMargin, bandTop), kMenuHighlightColour);
  EXPECT_NE(image->At(kMenuMargin, kMenuMargin), kMenuHighlightColour);
  EXPECT_NE(image->At(kMenuMargin - 1, bandTop), kMenuHighlightColour);
  // Leaving shows the normal image; coming back to the line lights it again.
  m->HandleMouseLeave();
  EXPECT_EQ(m->hoveredLine, -1);
  EXPECT_NE(m->FrameImage(0)->At(kMenuMargin, bandTop), kMenuHighlightColour);
  EXPECT_EQ(player->hoveredSerial, 0u);
  // This call takes coordinates inside the menu, whereas Move above takes a screen point.
  m->HandleMouseOver(kMenuMargin + 1, bandTop + 1);
  EXPECT_EQ(m->FrameImage(0)->At(kMenuMargin, bandTop), kMenuHighlightColour);
}

TEST_F(ContextMenuTest, MarginClickAndClickOutsideSendNothing) {
  CContextMenuGump* m = Open(80, 90, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  // Three pixels in from the corner is still margin, so the click hits the menu but no line.
  Click(m->x + 3, m->y + 3);
  EXPECT_FALSE(IsContextMenuOpen());
  EXPECT_TRUE(Choices().empty());
  m = Open(80, 90, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(ContextMenuHitTest(m->x + 1, m->y + 1));
  EXPECT_FALSE(ContextMenuHitTest(m->x - 1, m->y));
  // A press in the game area away from the menu closes it.
  OnLeftButtonDown(500, 400);
  // Checked before the button is released: the press alone closes the menu.
  EXPECT_FALSE(IsContextMenuOpen());
  OnLeftButtonUp(500, 400);
  EXPECT_TRUE(Choices().empty());
}

TEST_F(ContextMenuTest, PlacedInsideTheRightAndBottomEdges) {
  CContextMenuGump* m = Open(630, 470, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  // Opened at (630, 470) the menu would not fit, so it is moved back until 10 pixels remain to
  // each edge.
  EXPECT_EQ(m->x, GetScreenWidth() - m->width - 10);
  EXPECT_EQ(m->y, GetScreenHeight() - m->height - 10);
}

TEST_F(ContextMenuTest, AShortPacketGivesOnlyTheEntriesItHolds) {
  // The count says 255 but the data ends after two entries, so reading must stop at the end of the
  // packet.
  CContextMenuGump* m = Open(80, 90, MenuPacket(kBarrel, 255, {{4, 100, 0, {}}, {5, 101, 0, {}}}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tags, (std::vector<uint16_t>{4, 5}));
  // An entry cut off in its colour is left out.
  Bytes cut = MenuPacket(kBarrel, 2, {{4, 100, 0, {}}, {5, 101, 0x20, {}}});
  m = Open(80, 90, cut);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tags, std::vector<uint16_t>{4});
}

TEST_F(ContextMenuTest, AChoiceForAVanishedObjectOnlyCloses) {
  CContextMenuGump* m = Open(80, 90, MenuPacket(kBarrel, 3, kThree));
  ASSERT_NE(m, nullptr);
  int32_t sx = 0, sy = 0;
  LinePoint(m, 1, sx, sy);
  barrel->Release();
  // Cleared because the released item must not be used again through the fixture.
  barrel = nullptr;
  Click(sx, sy);
  EXPECT_FALSE(IsContextMenuOpen());
  EXPECT_TRUE(Choices().empty());
}

}  // namespace

namespace {

// A window over the world, which takes every button and the wheel.
class PlainWindow : public CGump {
 public:
  PlainWindow() : CGump(400, 300, 0, nullptr, 1, 100, 100) { Link(nullptr); }
  // The coordinates are relative to the window, so the test covers its full 100 by 100 area
  // without regard to any art.
  bool HitTest(int32_t px, int32_t py) override {
    return px >= 0 && py >= 0 && px < width && py < height;
  }
};

// A press of either button, or the wheel, on another window closes the
// open context menu as a press on the world does.
TEST_F(ContextMenuTest, APressOrTheWheelOnAnotherWindowClosesTheMenu) {
  auto* window = new PlainWindow();
  const char* names[] = {"left", "right", "wheel"};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(names[kind]);
    // Opened again on each pass, because the pass before closed it.
    ASSERT_NE(Open(80, 90, MenuPacket(kBarrel, 3, kThree)), nullptr);
    Move(450, 350);
    // Makes sure that the press goes to the window. If the world were on top here, the test would
    // only repeat the case of a press on the world.
    ASSERT_EQ(FindTopGumpAtPoint(450, 350), window);
    if (kind == 0) OnLeftButtonDown(450, 350);
    if (kind == 1) OnRightButtonDown(450, 350);
    if (kind == 2) OnMouseWheel(1);
    // Checked before the release, so it is the press or the wheel step itself that must close the
    // menu.
    EXPECT_FALSE(IsContextMenuOpen());
    if (kind == 0) OnLeftButtonUp(450, 350);
    if (kind == 1) OnRightButtonUp(450, 350);
    // Drops any capture left by the press, so that the next pass's press in Open is not sent to
    // this window.
    SetCapturedGump(nullptr);
  }
  delete window;
}

}  // namespace
