// The keyboard in the world: with the speech line up, a window that takes
// the focus keeps it, so typed characters reach a book's page and a server
// gump's text entry (and its answer) instead of the speech line; the
// pointer passing over an overhead text leaves the focus where it is.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "handlers/packet_handlers.h"
#include "tests/support/font_writer.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/server_gumps.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "view/speech.h"
#include "windows/item_props.h"
#include "windows/object_windows.h"

namespace {

using namespace invtest;

constexpr uint32_t kBook = 0x40000500, kGumpSerial = 0x40000600, kGumpId = 0x1000;
constexpr int32_t kBookW = 400, kBookH = 230;

std::map<char16_t, testdata::UnicodeGlyph> Glyphs() {
  std::map<char16_t, testdata::UnicodeGlyph> glyphs;
  for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 2, 8, 10);
  return glyphs;
}

class KeyboardFocusTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    testdata::RegisterSolidGumpArt(510, kBookW, kBookH, 0x6318);
    testdata::RegisterSolidGumpArt(511, 20, 20, 0x1111);
    testdata::RegisterSolidGumpArt(512, 20, 20, 0x2222);
    testdata::RegisterSolidGumpArt(200, 20, 10, 0x7C00);
    testdata::RegisterSolidGumpArt(201, 20, 10, 0x7C01);
    static const std::vector<uint8_t> font = testdata::EncodeUnicodeFont(Glyphs());
    ReleaseUnicodeFonts();
    for (int f : {0, 1, 2, 3}) ASSERT_TRUE(InstallUnicodeFont(f, font));
    SelectUnicodeFont(0);
    // The speech line as the world shows it: up, with its caret.
    g_SpeechEntry = new CSpeechEntry();
    g_SpeechEntry->RefreshText();
    ASSERT_NE(g_SpeechEntry->statusLine.Get(), nullptr);
  }
  void TearDown() override {
    delete g_SpeechEntry;
    g_SpeechEntry = nullptr;
    ReleaseUnicodeFonts();
    InventoryTest::TearDown();
  }
  // Characters as the main window hands them on.
  static void Type(std::u16string_view text) {
    for (char16_t c : text) HandleKeyCommand(c);
  }
  static void PressAt(int32_t x, int32_t y) {
    Move(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  CBookGump* OpenBook() {
    CItem* item = Item(kBook, kX + 1, kY);
    auto* book = new CBookGump(50, 40, 510, item, u"Herbs", u"Mara", 3, true, 1, 1);
    book->Link(nullptr);
    return book;
  }
};

TEST_F(KeyboardFocusTest, LettersTypedAfterAClickOnAPageGoIntoTheBook) {
  CBookGump* book = OpenBook();
  PressAt(50 + CBookGump::kRightArea.left + 2, 40 + CBookGump::kRightArea.top + 2);
  EXPECT_EQ(FocusedGump.Get(), book) << "the page keeps the keyboard";
  Type(u"Hi");
  EXPECT_EQ(book->PageLines(1), std::vector<std::u16string>{u"Hi"});
  EXPECT_TRUE(g_SpeechEntry->line.empty()) << "nothing reached the speech line";

  // A mobile's overhead text under the pointer comes forward and keeps
  // nothing from the book.
  auto* other = new CMobile(0x777, 400, 0);
  other->PlaceAt({int16_t(kX + 5), int16_t(kY - 5), 0});
  CBarkGump* text = other->AddOverheadText("hello there", 0, 1, nullptr, false);
  ASSERT_NE(text, nullptr);
  int32_t hx = -1, hy = -1;
  for (int32_t ly = 0; ly < text->height && hx < 0; ++ly)
    for (int32_t lx = 0; lx < text->width; ++lx)
      if (text->HitTest(lx, ly)) {
        hx = text->x + lx;
        hy = text->y + ly;
        break;
      }
  ASSERT_GE(hx, 0);
  Move(hx, hy);
  ASSERT_EQ(HoverGump.Get(), text);
  EXPECT_EQ(FocusedGump.Get(), book);
  Type(u"!");
  EXPECT_EQ(book->PageLines(1), std::vector<std::u16string>{u"Hi!"});
  EXPECT_TRUE(g_SpeechEntry->line.empty());

  // Nor does the properties popup of a coin the pointer rests on.
  ASSERT_TRUE(ItemPropertiesEnabled());
  Item(0x40000700, kX + 2, kY + 2);
  int32_t cx = 0, cy = 0;
  ItemPoint(kX + 2, kY + 2, cx, cy);
  ASSERT_FALSE(book->HitTest(cx - book->x, cy - book->y)) << "the coin lies beside the book";
  Move(cx, cy);
  for (int i = 0; i < 3; ++i) {
    Tick(200);
    TickItemProperties();
  }
  ASSERT_EQ(ItemPropertiesSerial(), 0x40000700u);
  EXPECT_EQ(FocusedGump.Get(), book);
  Type(u"?");
  EXPECT_EQ(book->PageLines(1), std::vector<std::u16string>{u"Hi!?"});
  EXPECT_TRUE(g_SpeechEntry->line.empty());
}

// The book draws its caret only while it holds the keyboard: when the
// focus goes elsewhere the page is drawn again without it.
TEST_F(KeyboardFocusTest, ABookThatLosesTheKeyboardDrawsItsPagesWithoutTheCaret) {
  constexpr uint16_t kCaret = 0x9821;
  const auto caretPixels = [](const CBookGump& b) {
    const GumpImage* image = b.FrameImage(0);
    int n = 0;
    if (image)
      for (uint16_t p : image->pixels) n += p == kCaret;
    return n;
  };
  struct Case {
    const char* how;
    void (*loseFocus)(CGump* other);
  };
  const Case cases[] = {
      {"another window takes the keyboard", [](CGump* other) { SetFocusGump(other); }},
      {"the keyboard is released", [](CGump*) { ReleaseFocus(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CBookGump* book = OpenBook();
    auto* other = new CGump(500, 400, 0, nullptr, 1, 20, 20);
    other->Link(nullptr);
    PressAt(50 + CBookGump::kRightArea.left + 2, 40 + CBookGump::kRightArea.top + 2);
    ASSERT_EQ(FocusedGump.Get(), book);
    ASSERT_GT(caretPixels(*book), 0) << "the page shows the caret while it has the keyboard";
    c.loseFocus(other);
    EXPECT_NE(FocusedGump.Get(), book);
    EXPECT_EQ(caretPixels(*book), 0) << "no caret is left on the page";
    delete other;
    delete book;
  }
}

TEST_F(KeyboardFocusTest, AServerGumpsTextEntryTakesTheLettersIntoItsAnswer) {
  const std::string layout = "{ textentry 10 10 100 20 0 5 0 }{ button 10 40 200 201 1 0 99 }";
  worldtest::Body b;
  b.u32(kGumpSerial).u32(kGumpId).u32(100).u32(300).u16(uint16_t(layout.size()));
  for (char c : layout) b.u8(uint8_t(c));
  b.u16(1).u16(3).u16('o').u16('l').u16('d');
  // A system message comes first, in front of the speech line, as the
  // server's greeting does.
  ShowSystemMessage(0, 1, "Welcome");
  HandleGenericGumpPacket(worldtest::Packet(0xB0, b));
  CGenericGump* gump = nullptr;
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (g->IsGenericGump()) gump = static_cast<CGenericGump*>(g);
  ASSERT_NE(gump, nullptr);
  EXPECT_EQ(FocusedGump.Get(), gump) << "the first entry has the caret when the gump opens";
  Type(u"new");
  EXPECT_TRUE(g_SpeechEntry->line.empty()) << "nothing reached the speech line";
  PressAt(100 + 12, 300 + 42);
  const std::vector<Bytes> answers = SentPackets(0xB1);
  ASSERT_EQ(answers.size(), 1u);
  worldtest::Body reply;
  reply.u32(kGumpSerial).u32(kGumpId).u32(99).u32(0).u32(1).u16(5).u16(6);
  for (char c : std::string("oldnew")) reply.u16(uint16_t(c));
  const Bytes& got = answers[0];
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(Bytes(got.begin() + 3, got.end()), reply.b);
}

}  // namespace
