// A book and a spellbook against the scripted shard in the game phase: the
// shard opens a writable book and sends a page, the player types into it,
// changes the title and closes it, and the shard receives the header and
// the page once each; then the shard opens a spellbook with its contents,
// a double click on its first index line casts the spell and the book
// shrinks to its minimised art.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "core/features.h"
#include "core/hues.h"
#include "core/session.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/packets.h"
#include "platform/files.h"
#include "tests/app/headless_session.h"
#include "tests/support/game_session.h"
#include "tests/support/image_check.h"
#include "tests/support/in_world_shard.h"
#include "tests/windows/bulletin_fixture.h"
#include "ui/unicode_input.h"
#include "windows/spellbook.h"
#include "world/spells.h"
#include "tests/support/test_output.h"

namespace {

using namespace bbtest;
using headless::Drain;
using headless::PostChar;

constexpr uint32_t kPlayer = 0x00001234, kBook = 0x40000200, kSpellbook = 0x40000201;
// The three colours are distinct and leave bit 15 clear, so a pixel masked with 0x7FFF tells which
// art was drawn there.
constexpr uint16_t kBookColour = 0x1CE7, kSpellbookColour = 0x2529, kSmallBookColour = 0x3DEF;

shard::Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

// Gives the bytes a packet has on the wire, for comparison with what the shard received. The
// buffer starts 8 bytes larger than the packet and is then cut to the length CopyForWire returns.
shard::Bytes WireOf(const PacketBuffer& p) {
  shard::Bytes out(p.Size() + 8);
  out.resize(p.CopyForWire(out));
  return out;
}

// Prepares the art, spell table and cipher settings for the session. These are globals shared with
// other tests, so whatever SetUp changes here needs its counterpart in TearDown.
class BookShardTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    testdata::RegisterSolidGumpArt(510, 400, 230, kBookColour);
    testdata::RegisterSolidGumpArt(511, 20, 20, 0x0841);
    testdata::RegisterSolidGumpArt(512, 20, 20, 0x0842);
    testdata::RegisterSolidGumpArt(2220, 380, 200, kSpellbookColour);
    testdata::RegisterSolidGumpArt(2234, 40, 30, kSmallBookColour);
    for (int32_t id = 1; id <= 8; ++id)
      testdata::RegisterSolidGumpArt(GetSpellPageGump(id), 30, 30, 0x0C00);
    BuildSpellTable();
    // Clears the last cast, so a spell from an earlier test cannot carry over.
    g_LastCastSpell = -1;
    // The spell names' hue 648.
    for (uint16_t& c : HueTable[647].colours) c = 0x7FFF;
  }
  void TearDown() override {
    ShutdownGumpSystem();
    // Entry 647 holds hue 648, as the table index is one below the hue number. SetUp painted it in
    // one colour, and this blanks it again.
    HueTable[647] = HueEntry{};
    // Undoes the 0x20 that step 3 sets; it would otherwise reach later tests.
    SetCharacterListFlags(0);
    g_LastCastSpell = -1;
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    BoardTest::TearDown();
  }
  // Posts the move, press and release and then drains them, so the effects can be checked as soon
  // as this returns. Two calls at the same point act as a double click.
  static void Click(int32_t x, int32_t y) {
    headless::Post(platform::kMsgMouseMove, x, y);
    headless::Post(platform::kMsgLeftButtonDown, x, y);
    headless::Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
  }
  // Counts the pixels that differ from the paper colour, ignoring bit 15. Both corners are
  // included: 224 to 300 by 32 to 60 covers 77 * 29 = 2233 pixels. A result above 0 shows that
  // something was drawn on the paper.
  static int InkIn(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t paper) {
    int n = 0;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) n += (At(x, y) & 0x7FFF) != (paper & 0x7FFF);
    return n;
  }
  CipherSettings savedSettings_{};
};

// Returns the first window in the top-level list that is a T or derives from it, or null. The send
// conditions use it to wait for a window to open.
template <typename T>
T* TopLevel() {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (T* t = dynamic_cast<T*>(g)) return t;
  return nullptr;
}

// One continuous session in which each step relies on the windows and objects of the one before.
// ASSERT therefore guards what later lines dereference or wait for, since it ends the test at
// once, while EXPECT lets the session run on.
TEST_F(BookShardTest, ABookAndASpellbookAgainstTheShard) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  // The shard sends nothing until the client's seed has arrived.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  // Sends a packet and pumps both sides until the client shows its effect. The result is false if
  // that state is not reached, so a lost or refused packet fails at its own line.
  auto send = [&](const shard::Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };
  ASSERT_TRUE(send(Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                  .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                  .u16(0)),
                   [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  // Both books lie at 2001 or 2002, 2101, close to the player at 2000, 2100.
  ASSERT_TRUE(send(Wire(0x1A, Body{}.u32(kBook).u16(0x0FF0).u16(2001).u16(2101).u8(0)),
                   [&] { return FindObjectBySerial(kBook) != nullptr; }));
  ASSERT_TRUE(send(Wire(0x1A, Body{}.u32(kSpellbook).u16(3643).u16(2002).u16(2101).u8(0)),
                   [&] { return FindObjectBySerial(kSpellbook) != nullptr; }));
  // Graphic 3643 has to make the object a spellbook before step 3 opens it as one.
  ASSERT_TRUE(FindObjectBySerial(kSpellbook)->IsSpellbook());

  // 1. A writable book the client holds whole, of 3 pages, and page 1.
  Body header;
  header.u32(kBook).u8(1).u8(1).u16(3);
  const std::string title = "Herbs", author = "Mara";
  // Title and author are fixed fields of 60 and 30 bytes, filled up with zeros: "Herbs" is 5
  // letters and 55 zeros.
  for (size_t i = 0; i < 60; ++i) header.u8(i < title.size() ? uint8_t(title[i]) : 0);
  for (size_t i = 0; i < 30; ++i) header.u8(i < author.size() ? uint8_t(author[i]) : 0);
  ASSERT_TRUE(send(Wire(0x93, header), [] { return TopLevel<CBookGump>() != nullptr; }));
  CBookGump* book = TopLevel<CBookGump>();
  // The right click in step 2 destroys the window and leaves the plain pointer dangling; the
  // handle then reads null.
  GumpHandle bookHandle(book);
  EXPECT_TRUE(book->Editable());
  Body page;
  page.u32(kBook).u16(1).u16(1).u16(1);
  for (char c : std::string("Sage")) page.u8(uint8_t(c));
  page.u8(0);
  ASSERT_TRUE(send(Wire(0x66, page), [&] { return book->FindPage(1) != nullptr; }));
  Redraw();
  EXPECT_EQ(At(book->x + 300, book->y + 150) & 0x7FFF, kBookColour);
  EXPECT_GT(InkIn(book->x + 224, book->y + 32, book->x + 300, book->y + 60, kBookColour), 0)
      << "page 1's line in the right page";
  const std::string outDir = testsupport::TestOutputDir();
  EXPECT_TRUE(testdata::WritePng555(outDir + "/book_window.png", Frame()));

  // 2. Two characters at the start of page 1, a changed title, a right click.
  Click(book->x + 226, book->y + 34);
  // Page text is typed into the book window itself, whereas the title has an input of its own that
  // takes the focus below.
  EXPECT_EQ(FocusedGump.Get(), book);
  PostChar(u'A');
  PostChar(u'b');
  Drain();
  // The letters land before "Sage", which shows that the click put the caret at the start of the
  // line.
  EXPECT_EQ(book->PageLines(1), std::vector<std::u16string>{u"AbSage"});
  Click(book->x + 40, book->y + 64);
  EXPECT_EQ(FocusedGump.Get(), book->titleInput);
  PostChar(u'Z');
  Drain();
  // Where the Z lands depends on the caret, so the test reads the new title back and builds the
  // expected header from it.
  const std::u16string newTitle = book->titleInput->Text();
  EXPECT_NE(newTitle, u"Herbs");
  EXPECT_TRUE(book->titleChanged);
  headless::Post(platform::kMsgRightButtonDown, book->x + 300, book->y + 150);
  headless::Post(platform::kMsgRightButtonUp, book->x + 300, book->y + 150);
  Drain();
  EXPECT_EQ(bookHandle.Get(), nullptr) << "the right click closed the book";
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x66) >= 1 && link.Count(0x93) >= 1; }));
  PacketBuffer expectedHeader;
  // 59 bytes leave room for the terminating zero in the 60-byte title field.
  BuildBookHeader(expectedHeader, kBook, EncodeUtf8Bounded(newTitle, 59), "Mara");
  PacketBuffer expectedPage;
  const std::u16string_view line = u"AbSage";
  BuildBookPageText(expectedPage, kBook, 1, std::span<const std::u16string_view>(&line, 1));
  // Comparing the whole list with a single packet also proves that the header was sent just once;
  // the page check below does the same.
  EXPECT_EQ(link.Received(0x93), std::vector<shard::Bytes>{WireOf(expectedHeader)});
  EXPECT_EQ(link.Received(0x66), std::vector<shard::Bytes>{WireOf(expectedPage)});

  // 3. The spellbook opened by the shard, then its contents (spells 1 and 2).
  SetCharacterListFlags(0x20);
  ASSERT_TRUE(send(Wire(0x24, Body{}.u32(kSpellbook).u16(0xFFFF)),
                   [] { return TopLevel<CSpellbookGump>() != nullptr; }));
  CSpellbookGump* spellbook = TopLevel<CSpellbookGump>();
  Body contents;
  // The byte 0x03 has bits 0 and 1 set, which stand for spells 1 and 2. The seven zero bytes after
  // it complete a 64-bit mask without further spells, hence a spellCount of 2.
  contents.u16(0x1B).u16(1).u32(kSpellbook).u16(3643).u16(1).u8(0x03);
  for (int i = 0; i < 7; ++i) contents.u8(0);
  ASSERT_TRUE(send(Wire(0xBF, contents), [&] { return spellbook->spellCount == 2; }));
  Redraw();
  EXPECT_EQ(At(spellbook->x + 200, spellbook->y + 150) & 0x7FFF, kSpellbookColour);
  EXPECT_GT(InkIn(spellbook->x + 56, spellbook->y + 36, spellbook->x + 150, spellbook->y + 70,
                  kSpellbookColour),
            0)
      << "the index lines";
  EXPECT_TRUE(testdata::WritePng555(outDir + "/spellbook_window.png", Frame()));

  // 4. A double click on the first index line casts spell 1 (the newer form).
  const size_t before = link.Count(0xBF);
  const int32_t lx = spellbook->x + 58, ly = spellbook->y + 50;
  Click(lx, ly);
  Click(lx, ly);
  // Waits for the count to grow rather than for a fixed number, so 0xBF packets sent earlier do
  // not matter.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xBF) > before; }));
  // Nine bytes, as the length field 0x0009 says: the id, the length, subcommand 0x001C, the word
  // 0x0002 and spell number 1.
  const shard::Bytes cast{0xBF, 0x00, 0x09, 0x00, 0x1C, 0x00, 0x02, 0x00, 0x01};
  EXPECT_EQ(link.Received(0xBF).back(), cast);
  EXPECT_TRUE(spellbook->minimized);
  Redraw();
  // The small art is 40 by 30, so 5, 5 lies inside it, while 200, 150 lies outside and must no
  // longer show the large book.
  EXPECT_EQ(At(spellbook->x + 5, spellbook->y + 5) & 0x7FFF, kSmallBookColour);
  EXPECT_NE(At(spellbook->x + 200, spellbook->y + 150) & 0x7FFF, kSpellbookColour);
  EXPECT_TRUE(testdata::WritePng555(outDir + "/spellbook_minimised.png", Frame()));
  EXPECT_FALSE(link.Shard().Broken());
}

}  // namespace
