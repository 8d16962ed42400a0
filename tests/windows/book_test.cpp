// The book window: spreads and turns by corner clicks on the fake clock,
// pages from the server, the editor's key sequences, and the changes
// written back on turning and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hues.h"
#include "core/text.h"
#include "net/builders.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"
#include "windows/object_windows.h"

namespace {

using namespace worldinput;

// Runs a real book window on a controlled clock and a recording link, with solid-colour art and a
// font of identical blocks, so positions can be computed from text widths. Most tests open a book,
// fill pages directly or through a 0x66 packet, place the caret by side, line and column, feed
// keys or clicks, and compare page text, caret and sent packets. Spreads start at even pages, and
// leftPage 0 is the title spread with page 1 on its right. Edited pages go out when the spread is
// turned or the window is deleted, so tests clear the link first where only later packets count.
constexpr uint32_t kBook = 0x40000500;
constexpr int32_t kLeft = 50, kTop = 40;
constexpr int32_t kBookW = 400, kBookH = 230, kCorner = 20;
constexpr uint16_t kPaper = 0x6318;

// Copies into a buffer with eight spare bytes and cuts it to the length CopyForWire reports, so
// expected and received packets compare byte for byte.
Bytes Wire(const PacketBuffer& p) {
  Bytes out(p.Size() + 8);
  out.resize(p.CopyForWire(out));
  return out;
}

// High byte first: 0x0102 becomes 01 02.
Bytes U16(uint16_t v) { return Bytes{uint8_t(v >> 8), uint8_t(v)}; }
// The left side is taken by value, so the pieces of a packet can be chained in one expression
// without changing the originals.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A received 0x66 as the handlers see it (length in host order).
Bytes PagesPacket(uint32_t book, uint16_t number, const std::vector<std::string>& lines) {
  Bytes body{uint8_t(book >> 24), uint8_t(book >> 16), uint8_t(book >> 8), uint8_t(book)};
  // After the serial come an entry count of 1, the page number and the line count, which must
  // match the NUL-ended lines that follow.
  body = body + U16(1) + U16(number) + U16(uint16_t(lines.size()));
  for (const std::string& l : lines) {
    body.insert(body.end(), l.begin(), l.end());
    body.push_back(0);
  }
  Bytes p{0x66, 0, 0};
  // The length counts the id and the length field itself. For "Hello" and "World" the body is 4 +
  // 6 + 12 = 22 bytes, so 25 is stored.
  StoreHostU16(p.data() + 1, uint16_t(body.size() + 3));
  return p + body;
}

std::map<char16_t, testdata::UnicodeGlyph> BookGlyphs() {
  std::map<char16_t, testdata::UnicodeGlyph> glyphs;
  // Only the printable characters from ! to ~ have glyphs. The space has none and can still be
  // typed, while 0x4E00 is used below as a character the editor refuses.
  for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 2, 8, 10);
  return glyphs;
}
const std::vector<uint8_t>& BookFont() {
  // Built on first use and kept for the whole run, so the bytes stay alive as long as a font may
  // be installed from them.
  static const std::vector<uint8_t> bytes = testdata::EncodeUnicodeFont(BookGlyphs());
  return bytes;
}

class BookTest : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    // The page and corner colours differ, so one pixel shows whether a corner is drawn: 0x2222 is
    // the top-right one.
    testdata::RegisterSolidGumpArt(510, kBookW, kBookH, kPaper);
    testdata::RegisterSolidGumpArt(511, kCorner, kCorner, 0x1111);
    testdata::RegisterSolidGumpArt(512, kCorner, kCorner, 0x2222);
    ReleaseUnicodeFonts();
    // Fonts 0 and 1 get the same glyphs, so text widths do not depend on which of them is
    // selected.
    for (int f : {0, 1}) ASSERT_TRUE(InstallUnicodeFont(f, BookFont()));
    SelectUnicodeFont(0);
    item = Item(kBook, kX + 1, kY);
  }
  void TearDown() override {
    ReleaseUnicodeFonts();
    WorldInputTest::TearDown();
  }
  // The caller deletes the window. A second of 0 makes the book read-only and 1 makes it editable;
  // form picks the header packet, 0x93 for 1 and 0xD4 for 2.
  CBookGump* Open(uint16_t pages, bool holdsAll, uint8_t second = 1, int32_t form = 1,
                  std::u16string_view title = u"Herbs", std::u16string_view author = u"Mara") {
    auto* book = new CBookGump(kLeft, kTop, 510, item, title, author, pages, holdsAll, second, form);
    book->Link(nullptr);
    return book;
  }
  void Clear() {
    // Flushing has to come first: clearing alone would let packets still queued turn up in the
    // next comparison.
    link->Flush();
    link->ClearReceived();
  }
  // Screen points of the book's corners.
  static void TopRight(int32_t& x, int32_t& y) {
    // Five pixels in from the edge, well inside the 20-pixel corner art.
    x = kLeft + kBookW - 5;
    y = kTop + 5;
  }
  static void TopLeft(int32_t& x, int32_t& y) {
    x = kLeft + 5;
    y = kTop + 5;
  }
  static void Press(int32_t x, int32_t y) {
    Move(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  static void SingleClick(int32_t x, int32_t y) {
    Press(x, y);
    // Letting the double-click time run out carries out the waiting single click and keeps the
    // next press from pairing with this one.
    Tick(DoubleClickTime() + 1);
  }
  static void DoubleClick(int32_t x, int32_t y) {
    // No time passes between the two presses, so they count as a double click.
    Press(x, y);
    Press(x, y);
  }
  static Bytes PageRequest(uint16_t page) {
    PacketBuffer p;
    BuildBookPageRequest(p, kBook, page);
    return Wire(p);
  }
  static Bytes PageText(uint16_t page, const std::vector<std::u16string>& lines) {
    // The views only point into lines, which has to stay alive until the packet is built.
    std::vector<std::u16string_view> views(lines.begin(), lines.end());
    PacketBuffer p;
    BuildBookPageText(p, kBook, page, views);
    return Wire(p);
  }
  static void Type(CBookGump* book, std::u16string_view text) {
    // Characters and control keys enter through the same call, so a typed letter takes the path
    // that Enter and Backspace take.
    for (char16_t c : text) book->HandleKey(c);
  }
  static void Fill(CBookGump* book, int32_t page, const std::vector<std::u16string>& lines) {
    // Sets the page's lines without going through the editor, so no wrapping or caret movement is
    // involved.
    book->StorePage(page, lines);
  }
  static void Caret(CBookGump* book, int32_t side, int32_t line, int32_t column) {
    // Nothing is clamped here; a later test sets column 40 on purpose to see the book pull it
    // back.
    book->caretSide = side;
    book->caretLine = line;
    book->caretColumn = column;
  }
  static int32_t Width(std::u16string_view text) {
    // The selected font is global, so it is put back after measuring with font 1, the one the
    // expected widths are based on.
    const int32_t previous = GetUnicodeFontIndex();
    SelectUnicodeFont(1);
    const int32_t w = MeasureUnicodeString(text);
    SelectUnicodeFont(previous);
    return w;
  }
  CItem* item = nullptr;
};

// ---- spreads and turns -----------------------------------------------------------------

TEST_F(BookTest, SpreadsTurnByCornerClicks) {
  struct Case {
    uint16_t pages;
    bool holdsAll;
    int32_t afterSingle;  // the left page after a single click on the top-right corner
    int32_t afterDouble;  // after a double click there (from the title spread)
  };
  // The last spread starts at the largest even number not above the page count: 4 for five pages,
  // 6 for six. A one-page book fits on the title spread and cannot turn at all.
  const Case cases[] = {
      {1, true, 0, 0}, {1, false, 0, 0}, {5, true, 2, 4},
      {5, false, 2, 4}, {6, true, 2, 6}, {6, false, 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + (c.holdsAll ? " held" : " by spread"));
    Clear();
    CBookGump* book = Open(c.pages, c.holdsAll, 0);
    GumpHandle handle(book);
    EXPECT_EQ(book->leftPage, 0);
    EXPECT_EQ(book->width, kBookW);
    // Opening asks for page 1 only when the window does not hold the book.
    std::vector<Bytes> sent = SentPackets(0x66);
    if (c.holdsAll) {
      EXPECT_TRUE(sent.empty());
    } else {
      EXPECT_EQ(sent, std::vector<Bytes>{PageRequest(1)});
    }
    Clear();

    int32_t x = 0, y = 0;
    TopRight(x, y);
    // A single click turns only once the double-click time has passed.
    Press(x, y);
    // Half the double-click time leaves the click waiting; the next tick brings the total to one
    // and a half times and the turn happens.
    Tick(DoubleClickTime() / 2);
    EXPECT_EQ(book->leftPage, 0);
    Tick(DoubleClickTime());
    EXPECT_EQ(book->leftPage, c.afterSingle);
    sent = SentPackets(0x66);
    // Turning to spread 2 asks for both of its pages, 2 before 3. A held book, or one that did not
    // turn, asks for nothing.
    if (!c.holdsAll && c.afterSingle == 2) {
      EXPECT_EQ(sent, (std::vector<Bytes>{PageRequest(2), PageRequest(3)}));
    } else {
      EXPECT_TRUE(sent.empty());
    }
    // Back to the title spread by a double click on the top-left corner.
    TopLeft(x, y);
    DoubleClick(x, y);
    EXPECT_EQ(book->leftPage, 0);
    EXPECT_TRUE(book->titleInput->visible);
    // A double click on the top-right corner jumps to the last spread.
    TopRight(x, y);
    DoubleClick(x, y);
    // Waits past the double-click time so that a single-click turn left over from the first press
    // would show up as a wrong spread.
    Tick(DoubleClickTime() + 1);
    EXPECT_EQ(book->leftPage, c.afterDouble);
    if (c.afterDouble != 0) {
      EXPECT_FALSE(book->titleInput->visible);
    }
    delete handle.Get();
  }
}

TEST_F(BookTest, TheTitleSpreadAndServerPagesRender) {
  CBookGump* book = Open(3, true, 0);
  const GumpImage* image = book->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->At(200, 100), kPaper);
  // Three pages: the top-right corner shows, the top-left does not.
  EXPECT_EQ(image->At(kBookW - 5, 5), 0x2222);
  EXPECT_EQ(image->At(5, 5), kPaper);
  // Counts pixels of one exact colour, with both edges of the area included. The image pointer is
  // fetched once, so the second count also relies on the packet redrawing that same image.
  auto inked = [&](const GumpRect& area) {
    int n = 0;
    for (int32_t yy = area.top; yy <= area.bottom; ++yy)
      for (int32_t xx = area.left; xx <= area.right; ++xx) n += image->At(xx, yy) == 0xC8C6;
    return n;
  };
  EXPECT_EQ(inked(CBookGump::kRightArea), 0);
  // Page 1 lies on the right of the title spread, so its text must appear in the right area.
  HandleBookPagesPacket(PagesPacket(kBook, 1, {"Hello", "World"}));
  EXPECT_GT(inked(CBookGump::kRightArea), 0);
  EXPECT_EQ(book->PageLines(1), (std::vector<std::u16string>{u"Hello", u"World"}));
  // The presented frame shows the book at its place.
  EnsureBackBuffer();
  // The buffer must exist and be cleared before the redraw; otherwise the pixel read below could
  // come from an earlier frame.
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  int32_t fw = 0, fh = 0;
  const uint16_t* frame = KeptFramePixels(fw, fh);
  ASSERT_NE(frame, nullptr);
  // The frame is stored row by row, fw pixels to a row; this is point (200, 100) of the book, at
  // (250, 140) on the screen.
  EXPECT_EQ(frame[size_t(kTop + 100) * size_t(fw) + size_t(kLeft + 200)], kPaper);
  delete book;
  // Pages for a closed book are ignored.
  HandleBookPagesPacket(PagesPacket(kBook, 1, {"Late"}));
  EXPECT_EQ(FindBookWindow(item), nullptr);
}

// ---- the editor ------------------------------------------------------------------------

TEST_F(BookTest, TypingWrapsWordsAndCarriesTheCaret) {
  CBookGump* book = Open(6, true);
  ASSERT_TRUE(book->Editable());
  const int32_t capacity = book->PageCapacity();
  // The wrapped word needs a second line on the same page, so a capacity of 1 would make the
  // checks below meaningless.
  ASSERT_GE(capacity, 2);
  // Words until the line is past 156 pixels: the last word moves down.
  std::u16string typed;
  while (Width(typed) <= CBookGump::kWrapWidth) typed += typed.empty() ? u"AAAA" : u" AAAA";
  // On the title spread, side 1 is page 1.
  Caret(book, 1, 0, 0);
  Type(book, typed);
  std::vector<std::u16string> lines = book->PageLines(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], u"AAAA");
  // Joining the two lines gives back the typed text exactly, so wrapping neither drops nor adds a
  // space.
  EXPECT_EQ(lines[0] + lines[1], typed);
  // The space before the moved word stays at the end of the upper line, which may therefore be one
  // space too wide.
  EXPECT_LE(Width(lines[0]), CBookGump::kWrapWidth + Width(u" "));
  EXPECT_EQ(book->caretLine, 1);
  // The caret moves down with the word it was typing and stands after its fourth letter.
  EXPECT_EQ(book->caretColumn, 4);

  // A full last line on the right page: the caret goes on to the next spread.
  book->NextSpread();
  ASSERT_EQ(book->leftPage, 2);
  std::u16string full;
  while (Width(full + u" AAAA") <= CBookGump::kWrapWidth) full += full.empty() ? u"AAAA" : u" AAAA";
  // Page 3 has no free line and its last line has no room for another word, so the next word has
  // to leave the page.
  std::vector<std::u16string> page3(size_t(capacity), u"x");
  page3.back() = full;
  Fill(book, 3, page3);
  Caret(book, 1, capacity - 1, int32_t(full.size()));
  Type(book, u" BBBB");
  EXPECT_EQ(book->leftPage, 4);
  EXPECT_EQ(book->caretSide, 0);
  EXPECT_EQ(book->caretLine, 0);
  EXPECT_EQ(book->caretColumn, 4);
  EXPECT_EQ(book->PageLines(4), std::vector<std::u16string>{u"BBBB"});
  // As with wrapping inside a page, the space stays behind and only the word moves on.
  EXPECT_EQ(book->PageLines(3).back(), full + u" ");
  delete book;
}

TEST_F(BookTest, KeySequencesLeaveTheseLines) {
  using Lines = std::vector<std::u16string>;
  // The low byte is the Windows virtual-key code. The 0xE0 above it keeps keys apart from
  // characters: 0xE02E is Delete, while plain 0x2E is a full stop.
  constexpr int32_t kDel = 0xE02E, kLeftKey = 0xE025, kRightKey = 0xE027, kUp = 0xE026,
                    kDown = 0xE028, kHome = 0xE024, kEnd = 0xE023, kPgUp = 0xE021,
                    kPgDn = 0xE022;
  struct Case {
    const char* name;
    Lines page2, page3;           // the spread p = 2
    // Side 0 is page 2 and side 1 is page 3; line and column count from 0.
    int32_t side, line, column;   // the caret before
    std::vector<int32_t> keys;
    Lines after2, after3;
    int32_t endSide, endLine, endColumn;
  };
  // Vertical moves cut the column to the new line's length: Up from column 3 of "ccc" lands on
  // column 2 of "bb". Joining leaves the caret at the seam, so "two" and "three" become "twothree"
  // with the caret at column 3.
  const Case cases[] = {
      {"Backspace deletes before the caret", {u"abc"}, {}, 0, 0, 2, {8}, {u"ac"}, {}, 0, 0, 1},
      {"Backspace at a line start joins it above", {u"ab", u"cd"}, {}, 0, 1, 0, {8},
       {u"abcd"}, {}, 0, 0, 2},
      {"Backspace at the right page's start joins the left page's last line",
       {u"one", u"two"}, {u"three"}, 1, 0, 0, {8}, {u"one", u"twothree"}, {}, 0, 1, 3},
      {"Delete takes the character after the caret", {u"abc"}, {}, 0, 0, 1, {kDel}, {u"ac"}, {},
       0, 0, 1},
      {"Enter splits the line", {u"abcd"}, {}, 0, 0, 2, {13}, {u"ab", u"cd"}, {}, 0, 1, 0},
      {"Left at a line start goes to the end of the line above", {u"ab", u"cd"}, {}, 0, 1, 0,
       {kLeftKey}, {u"ab", u"cd"}, {}, 0, 0, 2},
      {"Right at a line end goes to the next line", {u"ab", u"cd"}, {}, 0, 0, 2, {kRightKey},
       {u"ab", u"cd"}, {}, 0, 1, 0},
      {"Home and End", {u"abcd"}, {}, 0, 0, 2, {kHome}, {u"abcd"}, {}, 0, 0, 0},
      {"End", {u"abcd"}, {}, 0, 0, 1, {kEnd}, {u"abcd"}, {}, 0, 0, 4},
      {"Up from the right page's first line", {u"a", u"bb"}, {u"ccc"}, 1, 0, 3, {kUp},
       {u"a", u"bb"}, {u"ccc"}, 0, 1, 2},
      {"Down from the left page's end", {u"aaa"}, {u"cc"}, 0, 0, 3, {kDown}, {u"aaa"}, {u"cc"},
       1, 0, 2},
      {"Page Up goes to the first line, then the left page", {u"a"}, {u"b", u"c"}, 1, 1, 0,
       {kPgUp, kPgUp}, {u"a"}, {u"b", u"c"}, 0, 0, 0},
      {"Page Down goes to the last line, then the right page", {u"a", u"b"}, {u"c"}, 0, 0, 0,
       {kPgDn, kPgDn}, {u"a", u"b"}, {u"c"}, 1, 0, 0},
      {"a character without a glyph is ignored", {u"ab"}, {}, 0, 0, 1, {0x4E00}, {u"ab"}, {}, 0,
       0, 1},
      {"keys outside the editor's set are ignored", {u"ab"}, {}, 0, 0, 1, {27, 9, 0xE02D},
       {u"ab"}, {}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBookGump* book = Open(6, true);
    // From the title spread one turn reaches pages 2 and 3, with page 1 and the later pages left
    // empty.
    book->NextSpread();
    ASSERT_EQ(book->leftPage, 2);
    Fill(book, 2, c.page2);
    Fill(book, 3, c.page3);
    Caret(book, c.side, c.line, c.column);
    for (int32_t key : c.keys) book->HandleKey(key);
    EXPECT_EQ(book->PageLines(2), c.after2);
    EXPECT_EQ(book->PageLines(3), c.after3);
    // These keys may cross between the two pages but must not turn the spread.
    EXPECT_EQ(book->leftPage, 2);
    EXPECT_EQ(book->caretSide, c.endSide);
    EXPECT_EQ(book->caretLine, c.endLine);
    EXPECT_EQ(book->caretColumn, c.endColumn);
    delete book;
  }
}

TEST_F(BookTest, EnterPushesAFullPagesLastLineOnAndBackspaceOnTheTitleSpreadStops) {
  CBookGump* book = Open(3, true);
  const int32_t capacity = book->PageCapacity();
  std::vector<std::u16string> full;
  // Each line gets its own last letter, "La", "Lb" and so on, so the line pushed to the next page
  // can be recognised.
  for (int32_t i = 0; i < capacity; ++i) full.push_back(u"L" + std::u16string(1, char16_t(u'a' + i)));
  Fill(book, 1, full);
  Fill(book, 2, {u"next"});
  // Column 2 is the end of "La", so Enter leaves that line whole and opens an empty one below it.
  Caret(book, 1, 0, 2);
  book->HandleKey(13);
  std::vector<std::u16string> page1 = book->PageLines(1);
  // One line came in and one went out, so the page is still exactly full.
  ASSERT_EQ(int32_t(page1.size()), capacity);
  EXPECT_EQ(page1[0], u"La");
  EXPECT_EQ(page1[1], u"");
  EXPECT_EQ(book->PageLines(2), (std::vector<std::u16string>{full.back(), u"next"}));
  EXPECT_EQ(book->caretLine, 1);
  // At the start of page 1 on the title spread nothing is joined.
  Caret(book, 1, 0, 0);
  // Page 1 has no page before it, so Backspace at its start has nothing to join and must change
  // nothing.
  book->HandleKey(8);
  EXPECT_EQ(book->PageLines(1), page1);
  // Overflow past the book's last page is dropped.
  Fill(book, 3, full);
  // Spread 2 has page 3, the book's last, on its right; the line pushed out there has nowhere to
  // go, and the page keeps its size.
  book->NextSpread();
  Caret(book, 1, 0, 0);
  book->HandleKey(13);
  EXPECT_EQ(int32_t(book->PageLines(3).size()), capacity);
  delete book;
}

TEST_F(BookTest, ClickingIntoAPagePlacesTheCaret) {
  CBookGump* book = Open(3, true);
  Fill(book, 1, {u"AAAA", u"BBBB"});
  // One pixel past two glyphs, so the nearest caret position is column 2.
  const int32_t px = kLeft + CBookGump::kRightArea.left + Width(u"AA") + 1;
  const int32_t py = kTop + 32 + book->lineHeight + 1;
  Press(px, py);
  EXPECT_EQ(FocusedGump.Get(), book);
  EXPECT_EQ(book->caretSide, 1);
  EXPECT_EQ(book->caretLine, 1);
  EXPECT_EQ(book->caretColumn, 2);
  Type(book, u"x");
  // The typed letter lands between the second and third B, which shows that the click set the
  // position the editor really uses.
  EXPECT_EQ(book->PageLines(1), (std::vector<std::u16string>{u"AAAA", u"BBxBB"}));
  delete book;
  // A read-only book takes no focus and ignores keys.
  CBookGump* readOnly = Open(3, true, 0);
  Fill(readOnly, 1, {u"AAAA"});
  Press(px, kTop + 33);
  // Without the focus, and with HandleKey called directly, the page text must still stay as it
  // was.
  EXPECT_NE(FocusedGump.Get(), readOnly);
  Type(readOnly, u"x");
  EXPECT_EQ(readOnly->PageLines(1), std::vector<std::u16string>{u"AAAA"});
  delete readOnly;
}

// ---- changes written back --------------------------------------------------------------

TEST_F(BookTest, ClosingSendsTheHeaderOnceThenEachChangedPageInOrder) {
  for (int32_t form : {1, 2}) {
    SCOPED_TRACE(form);
    CBookGump* book = Open(4, true, 1, form);
    Fill(book, 3, {u"three"});
    Fill(book, 1, {u"one"});
    book->titleInput->SetText(u"New title");
    // Tells the book by hand that the title box changed, since a header is expected only for an
    // edited title.
    book->HandleChildChanged(book->titleInput);
    Caret(book, 1, 0, 3);
    Type(book, u"!");
    book->NextSpread();  // sends the title and page 1
    book->caretSide = 1;
    book->caretLine = 0;
    book->caretColumn = 0;
    Type(book, u">");
    // Discards the header and page 1 that the turn sent, leaving page 3 as the only change still
    // unsent.
    Clear();
    // Sending clears the page's changed state, so neither the second call nor the destructor
    // repeats it.
    book->SendChanges();  // page 3 only
    book->SendChanges();  // nothing more
    delete book;          // nothing more
    const std::vector<Bytes> pages = SentPackets(0x66);
    EXPECT_EQ(pages, std::vector<Bytes>{PageText(3, {u">three"})});
    // Neither header form goes out again, because the title was already sent on the turn.
    EXPECT_EQ(SentPackets(0x93).size() + SentPackets(0xD4).size(), 0u);
  }
  // The first turn wrote the header, in the book's own form, before page 1.
  for (int32_t form : {1, 2}) {
    SCOPED_TRACE(form);
    CBookGump* book = Open(4, true, 1, form);
    Fill(book, 1, {u"one"});
    book->titleInput->SetText(u"New title");
    book->HandleChildChanged(book->titleInput);
    Caret(book, 1, 0, 3);
    Type(book, u"!");
    Clear();
    // No turn happens here, so the deletion has to write both the header and page 1.
    delete book;
    link->Flush();
    PacketBuffer header;
    // The author was not edited but travels with the new title, as one header carries both.
    if (form == 1) BuildBookHeader(header, kBook, "New title", "Mara");
    else BuildBookHeaderLong(header, kBook, "New title", "Mara");
    const std::vector<Bytes> all = link->Received(0x66);
    const std::vector<Bytes> headers = link->Received(form == 1 ? 0x93 : 0xD4);
    EXPECT_EQ(headers, std::vector<Bytes>{Wire(header)});
    EXPECT_EQ(all, std::vector<Bytes>{PageText(1, {u"one!"})});
  }
  // A book the player may not edit sends nothing when closed.
  CBookGump* readOnly = Open(4, true, 0);
  Fill(readOnly, 1, {u"one"});
  Clear();
  delete readOnly;
  EXPECT_EQ(SentPackets(0x66).size() + SentPackets(0x93).size(), 0u);
}

TEST_F(BookTest, TitlesAreCutAtAWholeCharacter) {
  struct Case {
    std::u16string title;
    std::string sent;
  };
  // The limit is 59 bytes and the euro sign takes three: after 56 letters it just fits, after 57
  // it would need 60 and is left out whole. An unpaired surrogate becomes the three bytes of
  // U+FFFD. The literals are split before the b because it is a hex digit and would be read as
  // part of the escape.
  const std::u16string a56(56, u'a'), a57(57, u'a');
  const Case cases[] = {
      {a56 + u"\u20AC", std::string(56, 'a') + "\xE2\x82\xAC"},  // 59 bytes: kept whole
      {a57 + u"\u20AC", std::string(57, 'a')},                   // 60 bytes: cut before it
      {u"a\xD83D\xDE00", "a\xF0\x9F\x98\x80"},                   // a pair is one character
      {u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},                    // an unpaired surrogate
  };
  for (const Case& c : cases) {
    // Tests the encoder alone first, so that a failure further down points at the window.
    EXPECT_EQ(EncodeUtf8Bounded(c.title, 59), c.sent);
    CBookGump* book = Open(1, true, 1, 1, u"", u"");
    // The box must accept more than the longest title here, 58 characters, so that the cut is made
    // by the encoder and not by the input.
    book->titleInput->SetMaximum(100);
    book->titleInput->SetText(c.title);
    book->HandleChildChanged(book->titleInput);
    Clear();
    delete book;
    PacketBuffer header;
    BuildBookHeader(header, kBook, c.sent, "");
    EXPECT_EQ(SentPackets(0x93), std::vector<Bytes>{Wire(header)});
  }
}

TEST_F(BookTest, PageLinesGoOutInAtMost239BytesCutAtAWholeCharacter) {
  struct Case {
    std::u16string line;
    size_t bytes;  // the line's bytes on the wire, its NUL not counted
  };
  // The euro sign takes three bytes: after 237 letters it would reach 240 and is dropped whole,
  // leaving 237, while after 236 it ends exactly at 239.
  const Case cases[] = {
      {std::u16string(240, u'a'), 239},
      {std::u16string(239, u'a'), 239},
      {std::u16string(237, u'a') + u"\u20AC", 237},
      {std::u16string(236, u'a') + u"\u20AC", 239},
  };
  for (const Case& c : cases) {
    // The packet builder takes a span of views, so the single view needs a name whose address can
    // be passed.
    const std::u16string_view line = c.line;
    PacketBuffer p;
    BuildBookPageText(p, kBook, 1, std::span<const std::u16string_view>(&line, 1));
    const Bytes wire = Wire(p);
    // id, length, serial, entry count, page, line count: 13 bytes, then the line and its NUL.
    ASSERT_EQ(wire.size(), 13 + c.bytes + 1);
    // Cutting a long line must not cost it its closing NUL.
    EXPECT_EQ(wire.back(), 0);
  }
}

// ---- the caret and the lines the server sent ---------------------------------------------

std::vector<std::u16string> Numbered(char16_t letter, int32_t n) {
  // Gives "l1", "l2" and so on, so a lost, doubled or reordered line shows up in a comparison.
  std::vector<std::u16string> lines;
  for (int32_t i = 1; i <= n; ++i) {
    std::u16string line(1, letter);
    for (char c : std::to_string(i)) line += char16_t(c);
    lines.push_back(line);
  }
  return lines;
}

// Every line the pages from `first` on hold, in order.
std::vector<std::u16string> BookText(const CBookGump* book, int32_t first) {
  // Page breaks vanish in the result and empty pages add nothing, so tests can check that no line
  // is lost without fixing which page it ends on.
  std::vector<std::u16string> all;
  for (int32_t p = first; p <= book->pageCount; ++p)
    for (const std::u16string& l : book->PageLines(p)) all.push_back(l);
  return all;
}

TEST_F(BookTest, BackspaceAfterATurnStaysInsideTheNewPagesText) {
  CBookGump* book = Open(4, true);
  HandleBookPagesPacket(PagesPacket(kBook, 1, {"hello"}));
  HandleBookPagesPacket(PagesPacket(kBook, 3, {"", "abc"}));
  // Clicks two pixels after the last letter, which puts the caret at the line's end, column 5.
  SingleClick(kLeft + CBookGump::kRightArea.left + Width(u"hello") + 2, kTop + 33);
  ASSERT_EQ(FocusedGump.Get(), book);
  ASSERT_EQ(book->caretColumn, 5);
  book->NextSpread();
  ASSERT_EQ(book->leftPage, 2);
  EXPECT_EQ(book->caretSide, 1);
  EXPECT_EQ(book->caretLine, 0);
  // The caret keeps its side and line over the turn, but page 3 starts with an empty line, so
  // column 5 has to shrink to 0. Left at 5, the next Backspace would reach outside the text.
  EXPECT_EQ(book->caretColumn, 0);
  // Joins page 3's empty first line to page 2, which holds nothing.
  book->HandleKey(8);
  EXPECT_EQ(BookText(book, 1), (std::vector<std::u16string>{u"hello", u"abc"}));
  // A jump back keeps the caret within the line it lands on.
  Caret(book, 1, 0, 40);
  int32_t x = 0, y = 0;
  TopLeft(x, y);
  DoubleClick(x, y);
  ASSERT_EQ(book->leftPage, 0);
  // Column 40 is cut to the length of "hello", and the Backspace that follows removes its last
  // letter.
  EXPECT_EQ(book->caretColumn, 5);
  book->HandleKey(8);
  EXPECT_EQ(book->PageLines(1), std::vector<std::u16string>{u"hell"});
  delete book;
}

TEST_F(BookTest, EnterMovesEveryServerLineOnInsteadOfDroppingIt) {
  // The capacity depends on the font, so a throwaway book is opened just to ask for it.
  const int32_t capacity = [&] {
    CBookGump* probe = Open(2, true);
    const int32_t c = probe->PageCapacity();
    delete probe;
    return c;
  }();
  // The server may fill a page with more lines than the editor shows. If the two limits were
  // equal, the overfull pages below would not test anything.
  ASSERT_LT(capacity, CBookGump::kPageLines);
  struct Case {
    const char* name;
    std::vector<std::u16string> page3, page4;
  };
  const Case cases[] = {
      {"a page the server filled with 20 lines, the next one empty", Numbered(u'l', 20), {}},
      {"a full page before a page the server filled with 20 lines", Numbered(u'a', capacity),
       Numbered(u'b', 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBookGump* book = Open(8, true);
    // Side 1 of spread 2 is page 3. Eight pages leave plenty of room after it for the lines pushed
    // on.
    book->NextSpread();
    Fill(book, 3, c.page3);
    Fill(book, 4, c.page4);
    std::vector<std::u16string> expected = c.page3;
    // Builds the expected text as one list: page 3 with a gap after its first line, then page 4.
    expected.insert(expected.begin() + 1, u"");
    expected.insert(expected.end(), c.page4.begin(), c.page4.end());
    Caret(book, 1, 0, 2);
    book->HandleKey(13);
    expected[0].resize(2);
    // The caret is at the end of a two-character line such as "l1", so the part moved down is
    // empty. substr accepts a position equal to the length and returns an empty string.
    expected[1] = c.page3[0].substr(2);
    EXPECT_EQ(BookText(book, 3), expected);
    // Moved lines must also not pile up on one page beyond the limit of a page.
    for (int32_t p = 3; p <= book->pageCount; ++p)
      EXPECT_LE(book->PageLines(p).size(), size_t(CBookGump::kPageLines));
    delete book;
  }
}

// Random keys, clicks and turns: nothing throws, and the caret always lies
// inside its page's text (a line at most one past the last, a column at most
// the line's length).
TEST_F(BookTest, RandomEditingKeepsTheCaretInsideTheText) {
  constexpr int32_t kKeys[] = {8, 13, 'a', 'b', ' ', 0xE02E, 0xE025, 0xE027, 0xE026,
                               0xE028, 0xE024, 0xE023, 0xE021, 0xE022};
  // Fixed seeds make every run repeat the same steps, so the seed in the trace and the step in the
  // message are enough to replay a failure.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    uint32_t state = seed;
    const auto next = [&state](uint32_t n) {
      // Takes the result from the upper bits, as the low bits of such a generator repeat after
      // very few steps.
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    CBookGump* book = Open(6, true);
    HandleBookPagesPacket(PagesPacket(kBook, 1, {"hello", "there"}));
    HandleBookPagesPacket(PagesPacket(kBook, 3, {"", "abc"}));
    HandleBookPagesPacket(PagesPacket(kBook, 4, {"one two three", "", "x"}));
    for (int step = 0; step < 600; ++step) {
      // Out of 20 draws, one turns forward, one turns back, one double-clicks a corner, one clicks
      // into the page area, and the other 16 press a key.
      const uint32_t what = next(20);
      if (what == 0) book->NextSpread();
      else if (what == 1) book->PreviousSpread();
      else if (what == 2) {
        int32_t x = 0, y = 0;
        if (next(2)) TopLeft(x, y);
        else TopRight(x, y);
        DoubleClick(x, y);
      } else if (what == 3)
        Press(kLeft + 38 + int32_t(next(350)), kTop + 32 + int32_t(next(180)));
      else book->HandleKey(kKeys[next(std::size(kKeys))]);
      // Read again after each step, since a key or turn may have changed the page, the side or the
      // text.
      const std::vector<std::u16string> lines = book->PageLines(book->leftPage + book->caretSide);
      ASSERT_GE(book->caretLine, 0) << step;
      ASSERT_LE(book->caretLine, int32_t(lines.size())) << step;
      // A caret on the line just after the text has no characters beside it, so only column 0 is
      // allowed there.
      const size_t length =
          book->caretLine < int32_t(lines.size()) ? lines[size_t(book->caretLine)].size() : 0;
      ASSERT_GE(book->caretColumn, 0) << step;
      ASSERT_LE(size_t(book->caretColumn), length) << step;
    }
    delete book;
  }
}

// ---- bad inputs ------------------------------------------------------------------------

TEST_F(BookTest, AHugeBookAllocatesOnlyThePagesItUses) {
  CBookGump* book = Open(65535, true);
  // 65535 is the largest count the 16-bit field can hold. No page exists until something is stored
  // in it.
  EXPECT_EQ(book->FindPage(1), nullptr);
  HandleBookPagesPacket(PagesPacket(kBook, 65535, {"last"}));
  EXPECT_EQ(book->PageLines(65535), std::vector<std::u16string>{u"last"});
  // Storing the last page must not create the ones before it.
  EXPECT_EQ(book->FindPage(65534), nullptr);
  int32_t x = 0, y = 0;
  TopRight(x, y);
  DoubleClick(x, y);
  // Jumping to the end goes straight to the largest even page, 65534, with page 65535 on its
  // right.
  EXPECT_EQ(book->leftPage, 65534);
  delete book;
}

TEST_F(BookTest, AFontWithoutTheMeasuredGlyphsStillGivesALineHeight) {
  // The fixture's fonts must go first, or their full glyph set would still be there to measure.
  ReleaseUnicodeFonts();
  static const std::vector<uint8_t> dotsOnly =
      testdata::EncodeUnicodeFont({{u'.', testdata::SolidGlyph(0, 0, 1, 1)}});
  ASSERT_TRUE(InstallUnicodeFont(1, dotsOnly));
  CBookGump* book = Open(3, true);
  // Both must be at least 1 so that the click and the typing below have a line to land on. Those
  // two steps have no check of their own beyond running through.
  EXPECT_GE(book->lineHeight, 1);
  EXPECT_GE(book->PageCapacity(), 1);
  Press(kLeft + CBookGump::kRightArea.left + 3, kTop + 100);
  Type(book, u"..");
  delete book;
}

// ---- the title spread at opening and Delete at the end of the text ----------------------

TEST_F(BookTest, ABookOpensShowingItsTitleAndAuthor) {
  // Ink on the screen inside a field of the book, the paper elsewhere.
  auto inkIn = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Each call draws a fresh frame, so the count reflects the window open at that moment and not
    // one deleted before.
    EnsureBackBuffer();
    ClearBackBuffer();
    RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
    int32_t fw = 0, fh = 0;
    const uint16_t* frame = KeptFramePixels(fw, fh);
    int n = 0;
    // A missing frame gives -1, which fails both the checks for some ink and the check for none.
    if (!frame) return -1;
    // The bounds are in book coordinates and include both ends. The mask drops the top bit before
    // the comparison, so a pixel that differs from the paper only there is not counted as ink.
    for (int32_t y = kTop + top; y <= kTop + bottom; ++y)
      for (int32_t x = kLeft + left; x <= kLeft + right; ++x)
        n += (frame[size_t(y) * size_t(fw) + size_t(x)] & 0x7FFF) != kPaper;
    return n;
  };
  // The fields write in their hue 0's colour; white, whatever another test
  // left in the table.
  const HueEntry savedHue = HueTable[0];
  for (uint16_t& c : HueTable[0].colours) c = 0x7FFF;
  for (const uint8_t writable : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(writable ? "a writable book" : "a read-only book");
    CBookGump* book = Open(3, true, writable);
    const int32_t l = book->lineHeight;
    // The title area is two rows of line height plus 4, and the author's is one. With a line
    // height of 10 the title would span y 62 to 89, the -1 making the last row inclusive.
    EXPECT_GT(inkIn(38, 62, 194, 62 + 2 * (l + 4) - 1), 0) << "the title";
    EXPECT_GT(inkIn(38, 156, 194, 156 + l + 4 - 1), 0) << "the author";
    delete book;
  }
  // A book without a title shows none: the ink above was the title's.
  CBookGump* blank = Open(3, true, 1, 1, u"", u"");
  EXPECT_EQ(inkIn(38, 62, 194, 62 + 2 * (blank->lineHeight + 4) - 1), 0);
  delete blank;
  // Puts the shared hue table back so that later tests see the colours they would have had.
  HueTable[0] = savedHue;
}

TEST_F(BookTest, DeleteIsRightThenBackspaceAtTheEndOfTheTextToo) {
  using Lines = std::vector<std::u16string>;
  constexpr int32_t kDel = 0xE02E;
  struct Case {
    const char* name;
    Lines page2;
    int32_t line, column;  // the caret on the left page before
    Lines after;
    int32_t endLine, endColumn;
  };
  // Delete works as Right followed by Backspace. In "abc" at column 1 the caret steps to 2 and b
  // is removed, giving "ac" at column 1. At a line's end the step goes to the next line's start,
  // so the lines join. At the end of the text no step is possible, and Backspace takes the c.
  const Case cases[] = {
      {"inside a line: the character after the caret", {u"abc"}, 0, 1, {u"ac"}, 0, 1},
      {"at a line's end: the next line joins it", {u"ab", u"cd"}, 0, 2, {u"abcd"}, 0, 2},
      {"at the end of the text Right stays, Backspace takes the last character", {u"abc"}, 0,
       3, {u"ab"}, 0, 2},
      {"at the end of a later line", {u"ab", u"cd"}, 1, 2, {u"ab", u"c"}, 1, 1},
      {"on the line after the text: the caret goes up to the end of the text", {u"abc"}, 1, 0,
       {u"abc"}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBookGump* book = Open(6, true);
    // Spread 2 shows pages 2 and 3; page 3 stays empty, so the end of page 2 is also the end of
    // the text.
    book->NextSpread();
    Fill(book, 2, c.page2);
    Caret(book, 0, c.line, c.column);
    book->HandleKey(kDel);
    EXPECT_EQ(book->PageLines(2), c.after);
    // Right at the end of the left page must not leave the caret on the empty right page.
    EXPECT_EQ(book->caretSide, 0);
    EXPECT_EQ(book->caretLine, c.endLine);
    EXPECT_EQ(book->caretColumn, c.endColumn);
    delete book;
  }
}

}  // namespace
