// Enter on a full page of a writable book: the page's last line moves to
// the front of the next page, also when that next page is the book's last,
// and only the last page's own overflow is dropped. What the server is sent
// on closing holds the moved line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/builders.h"
#include "net/packets.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/unicode_font.h"
#include "windows/object_windows.h"

namespace {

using namespace worldinput;
using Lines = std::vector<std::u16string>;

constexpr uint32_t kBook = 0x40000600;

Bytes Wire(const PacketBuffer& p) {
  Bytes out(p.Size() + 8);
  out.resize(p.CopyForWire(out));
  return out;
}

const std::vector<uint8_t>& BookFont() {
  static const std::vector<uint8_t> bytes = [] {
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 2, 8, 10);
    return testdata::EncodeUnicodeFont(glyphs);
  }();
  return bytes;
}

// Lines "a1", "a2", ... of one letter.
Lines Numbered(char16_t letter, int32_t n) {
  Lines lines;
  for (int32_t i = 1; i <= n; ++i) {
    std::u16string line(1, letter);
    for (char c : std::to_string(i)) line += char16_t(c);
    lines.push_back(line);
  }
  return lines;
}

class BookEnter : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    testdata::RegisterSolidGumpArt(510, 400, 230, 0x6318);
    testdata::RegisterSolidGumpArt(511, 20, 20, 0x1111);
    testdata::RegisterSolidGumpArt(512, 20, 20, 0x2222);
    ReleaseUnicodeFonts();
    for (int f : {0, 1}) ASSERT_TRUE(InstallUnicodeFont(f, BookFont()));
    SelectUnicodeFont(0);
    item_ = Item(kBook, kX + 1, kY);
  }
  void TearDown() override {
    ReleaseUnicodeFonts();
    WorldInputTest::TearDown();
  }
  // A book the client holds whole and the player may edit.
  CBookGump* Open(uint16_t pages) {
    auto* book = new CBookGump(50, 40, 510, item_, u"Herbs", u"Mara", pages, true, 1, 1);
    book->Link(nullptr);
    return book;
  }
  static Bytes PageText(uint16_t page, const Lines& lines) {
    std::vector<std::u16string_view> views(lines.begin(), lines.end());
    PacketBuffer p;
    BuildBookPageText(p, kBook, page, views);
    return Wire(p);
  }
  CItem* item_ = nullptr;
};

TEST_F(BookEnter, AFullPagesLastLineMovesOnToTheNextPageUpToTheLast) {
  struct Case {
    const char* name;
    uint16_t pages;
    int32_t page;  // the full page the caret is on
    Lines next;    // the page after it before Enter
  };
  const Case cases[] = {
      {"page 1 of 2: the next page is the last", 2, 1, {u"next"}},
      {"page 3 of 4, on the right: the next page is the last", 4, 3, {u"tail"}},
      {"page 4 of 5, on the left: the last page is empty", 5, 4, {}},
      {"page 2 of 4: a page before the last", 4, 2, {u"tail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBookGump* book = Open(c.pages);
    while (book->leftPage + 1 < c.page) book->NextSpread();
    ASSERT_TRUE(book->leftPage == c.page || book->leftPage + 1 == c.page);
    const int32_t capacity = book->PageCapacity();
    const Lines full = Numbered(u'a', capacity);
    book->StorePage(c.page, full);
    book->StorePage(c.page + 1, c.next);
    link->Flush();
    link->ClearReceived();
    // Enter in the middle of the page's first line.
    book->caretSide = c.page - book->leftPage;
    book->caretLine = 0;
    book->caretColumn = 1;
    book->HandleKey(13);

    Lines page = full;
    page[0] = u"a";
    page.insert(page.begin() + 1, u"1");
    const std::u16string moved = page.back();
    page.pop_back();
    EXPECT_EQ(book->PageLines(c.page), page);
    Lines next = c.next;
    next.insert(next.begin(), moved);
    EXPECT_EQ(book->PageLines(c.page + 1), next) << "the pushed line is kept";
    // The caret is at the start of the new line.
    EXPECT_EQ(book->leftPage + book->caretSide, c.page);
    EXPECT_EQ(book->caretLine, 1);
    EXPECT_EQ(book->caretColumn, 0);

    delete book;
    link->Flush();
    const std::vector<Bytes> sent = link->Received(0x66);
    EXPECT_EQ(sent, (std::vector<Bytes>{PageText(uint16_t(c.page), page),
                                         PageText(uint16_t(c.page + 1), next)}));
  }
}

TEST_F(BookEnter, TheLastPageDropsOnlyItsOwnOverflow) {
  CBookGump* book = Open(2);
  book->NextSpread();
  ASSERT_EQ(book->leftPage, 2);
  const int32_t capacity = book->PageCapacity();
  const Lines full = Numbered(u'z', capacity);
  book->StorePage(2, full);
  book->caretSide = 0;
  book->caretLine = 0;
  book->caretColumn = 1;
  book->HandleKey(13);
  Lines page = full;
  page[0] = u"z";
  page.insert(page.begin() + 1, u"1");
  page.pop_back();
  EXPECT_EQ(book->PageLines(2), page);
  delete book;
}

}  // namespace
