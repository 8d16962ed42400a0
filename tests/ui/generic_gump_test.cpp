// Server-described windows: the layout parse as a tree, hostile layouts,
// the templates, drawing, the mouse and keys, the exact 0xB1 replies, the
// item and text menus, the text prompt, and the whole path from the
// scripted shard and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/hues.h"
#include "core/remap.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/packet_handlers.h"
#include "platform/display.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "tests/ui/html_fixture.h"
#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/server_gumps.h"
#include "windows/server_menus.h"
#include "world/player.h"

namespace {

using shard::Bytes;

uint32_t g_FakeNow = 1000;
uint32_t FakeClock() { return g_FakeNow; }

std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

GenericLayout Parse(std::string_view layout, std::vector<std::u16string> lines = {}) {
  return CGenericGump::ParseLayout(AsBytes(layout), lines);
}

// Big-endian appenders for expected packets.
struct Out {
  Bytes b;
  Out& u8(uint8_t v) { b.push_back(v); return *this; }
  Out& u16(uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); return *this; }
  Out& u32(uint32_t v) { u16(uint16_t(v >> 16)); return u16(uint16_t(v)); }
  Bytes Framed(uint8_t id) const {
    Bytes p{id, uint8_t((b.size() + 3) >> 8), uint8_t(b.size() + 3)};
    p.insert(p.end(), b.begin(), b.end());
    return p;
  }
};

class GenericGumpTest : public html_test::HtmlTest {
 protected:
  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeClock;
    savedCipher_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    HtmlTest::SetUp();
    // Places remembered by an earlier case would move the gumps opened here.
    ClearGumpPositionMaps();
    ASSERT_GT(InstallAsciiFonts(testdata::EncodeAsciiFonts(
                  {testdata::MakePixelAsciiFont(0x7FFF), testdata::MakePixelAsciiFont(0x7FFF),
                   testdata::MakePixelAsciiFont(0x7FFF)})),
              0);
    using testdata::RegisterSolidGumpArt;
    RegisterSolidGumpArt(100, 10, 10, 0x001F);  // checkbox off
    RegisterSolidGumpArt(101, 10, 10, 0x03E0);  // checkbox on
    RegisterSolidGumpArt(200, 20, 10, 0x7C00);  // button up
    RegisterSolidGumpArt(201, 20, 10, 0x7FE0);  // button down
    RegisterSolidGumpArt(105, 12, 12, 0x4210);  // virtue art
    for (int32_t a = 0; a < 9; ++a) RegisterSolidGumpArt(5054 + a, 4, 4, uint16_t(0x0421 * (a + 1)));
    for (int32_t e = 0; e < 40; ++e)
      for (int32_t i = 0; i < 32; ++i) HueTable[e].colours[i] = uint16_t(0x0400 + e * 32 + i);
    g_FakeNow = 1000;
  }
  void TearDown() override {
    HtmlTest::TearDown();
    ClearGumpPositionMaps();
    ShutdownAsciiFonts();
    for (int32_t e = 0; e < 40; ++e) HueTable[e] = HueEntry{};
    login_test::ResetLoginState();
    g_CipherSettings = savedCipher_;
    g_ClockFn = savedClock_;
  }
  static CGenericGump* Open(std::string_view layout, std::vector<std::u16string> lines = {},
                            uint32_t serial = 0x40000001, uint32_t type = 0x77, int32_t x = 100,
                            int32_t y = 50) {
    return new CGenericGump(x, y, layout, lines, serial, type);
  }
  static void Click(CGump* g, int32_t x, int32_t y) {
    GumpHandle h(g);
    g->HandleLeftButtonDown(x, y);
    if (h) g->HandleLeftButtonUp(x, y);
  }
  ClockFn savedClock_ = nullptr;
  CipherSettings savedCipher_;
};

// ---- layout to tree --------------------------------------------------------------------

TEST_F(GenericGumpTest, LayoutsBecomeTrees) {
  struct Case {
    const char* layout;
    size_t topLevel;
    std::function<void(const GenericLayout&)> check;
  };
  const std::vector<std::u16string> lines{u"zero", u"one"};
  const Case cases[] = {
      {"{ page 1 }{ button 20 30 200 201 1 0 7 }{ text 40 60 5 1 }", 2,
       [](const GenericLayout& l) {
         const auto& b = *l.elements[0];
         EXPECT_EQ(b.kind, kGenericButton);
         EXPECT_EQ(b.page, 1);
         EXPECT_EQ(b.x, 20);
         EXPECT_EQ(b.width, 20);
         EXPECT_EQ(b.height, 10);
         EXPECT_EQ(b.art, 200);
         EXPECT_EQ(b.secondArt, 201);
         EXPECT_EQ(b.buttonFlags, 1);
         EXPECT_EQ(b.replyId, 7);
         const auto& t = *l.elements[1];
         EXPECT_EQ(t.kind, kGenericText);
         EXPECT_EQ(t.text, u"one");
         EXPECT_EQ(t.art, 5);
         // "one": three 4-wide glyphs of advance 5, plus 2.
         EXPECT_GT(t.width, 2);
       }},
      {"{PAGE 2}{ gumppic 1 2 100 HUE=5 hue=9 }", 1,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[0]->page, 2);
         EXPECT_EQ(l.elements[0]->hue, 9);
         EXPECT_EQ(l.elements[0]->width, 10);
       }},
      {"{ group 1 }{ group 2 }{ radio 0 0 100 101 1 3 }{ endgroup }{ checkbox 0 0 100 101 0 4 }",
       2,
       [](const GenericLayout& l) {
         const auto& g1 = *l.elements[0];
         ASSERT_EQ(g1.children.size(), 1u);
         const auto& g2 = *g1.children[0];
         EXPECT_EQ(g2.parent, &g1);
         EXPECT_EQ(g2.groupId, 2);
         ASSERT_EQ(g2.children.size(), 1u);
         EXPECT_EQ(g2.children[0]->kind, kGenericRadio);
         EXPECT_EQ(g2.children[0]->state, 1);
         EXPECT_EQ(g2.children[0]->groupId, 2);
         EXPECT_EQ(l.elements[1]->kind, kGenericCheckbox);
         EXPECT_EQ(l.elements[1]->parent, nullptr);
       }},
      {"{ group 1 }{ page 2 }{ button 0 0 200 201 0 3 9 }", 2,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[1]->page, 2);
         EXPECT_EQ(l.elements[1]->buttonFlags, 2);
         EXPECT_EQ(l.elements[1]->parameter, 3);
       }},
      {"{ tooltip 5 }{ button 0 0 200 201 1 0 1 }{ tooltip 1011 }{ nomove }{ noclose }{ nodispose }"
       "{ mastergump 9 }",
       1,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[0]->tooltip, 1011);
         EXPECT_EQ(l.movable, 0);
         EXPECT_EQ(l.closable, 0);
         EXPECT_EQ(l.disposable, 0);
         EXPECT_EQ(l.masterId, 9);
       }},
      {"{ textentry 5 6 50 10 3 44 0 }{ textentrylimited 0 0 9 9 0 45 9 -4 }", 2,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[0]->kind, kGenericTextEntry);
         EXPECT_EQ(l.elements[0]->width, 52);
         EXPECT_EQ(l.elements[0]->replyId, 44);
         EXPECT_EQ(l.elements[0]->parameter, 1024);
         EXPECT_EQ(l.elements[0]->text, u"zero");
         EXPECT_EQ(l.elements[1]->text, u"");  // line 9 is out of range
         EXPECT_EQ(l.elements[1]->parameter, 0);  // a negative limit cuts to 0
         EXPECT_EQ(l.firstEntry, l.elements[0].get());
       }},
      {"{ resizepic 0 0 5054 200 100 }{ checkertrans 1 2 3 4 }{ gumppictiled 0 0 9 9 100 }"
       "{ buttontileart 0 0 200 201 1 0 5 300 61000 2 3 }",
       4,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[0]->kind, kGenericResizePic);
         EXPECT_EQ(l.elements[0]->width, 200);
         EXPECT_EQ(l.elements[1]->kind, kGenericCheckerTrans);
         EXPECT_EQ(l.elements[2]->kind, kGenericTiledGumpPic);
         EXPECT_EQ(l.elements[3]->tileArt, 300);
         EXPECT_EQ(l.elements[3]->tileHue, 61000);
         EXPECT_EQ(l.elements[3]->tileY, 3);
       }},
      {"{ group 5 }{ checkbox 0 0 100 101 0 1 }{ endgroup }{ group 5 }{ checkbox 0 0 100 101 0 2 }", 2,
       [](const GenericLayout& l) {
         // Members after the second group 5 join the first one.
         ASSERT_EQ(l.elements[0]->children.size(), 2u);
         EXPECT_EQ(l.elements[0]->children[1]->replyId, 2);
         EXPECT_TRUE(l.elements[1]->children.empty());
       }},
      {"{ checkbox 0 0 100 101 0 1 }{ endgroup }{ group 0 }{ unknown 1 2 }text{ htmlgump 1 2 30 40 0 1 0 }", 3,
       [](const GenericLayout& l) {
         EXPECT_EQ(l.elements[2]->kind, kGenericHtml);
         EXPECT_EQ(l.elements[2]->text, u"zero");
       }},
      {"{ gumppic 1 2 }{ xmfhtmltok 1 2 3 }{ checkbox 0 0 100 101 0 1 }", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const GenericLayout l = Parse(c.layout, lines);
    ASSERT_EQ(l.elements.size(), c.topLevel);
    if (c.check) c.check(l);
  }
  // A group of forty: its list grows past the array a cached block holds
  // and keeps every member in order.
  std::string many = "{ group 3 }";
  for (int i = 0; i < 40; ++i) many += "{ checkbox 0 0 100 101 0 " + std::to_string(i) + " }";
  const GenericLayout l = Parse(many, lines);
  ASSERT_EQ(l.elements.size(), 1u);
  ASSERT_EQ(l.elements[0]->children.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(l.elements[0]->children[size_t(i)]->replyId, i);
}

TEST_F(GenericGumpTest, HostileLayoutsStayBounded) {
  // A 5,000-character command is cut; its "}" still ends it.
  std::string longCommand = "{ checkbox 1 2 100 101 0 " + std::string(5000, '9') + " }{ page 3 }";
  GenericLayout l = Parse(longCommand);
  ASSERT_EQ(l.elements.size(), 1u);
  EXPECT_EQ(l.elements[0]->replyId, std::numeric_limits<int32_t>::max());
  // Numbers: saturating, and missing or non-numeric ones are 0.
  const struct {
    const char* layout;
    int32_t x, y, id;
  } numbers[] = {
      {"{ checkbox 99999999999 -99999999999 100 101 0 -5 }", 32767, -32767, -5},
      {"{ checkbox - 3 100 101 0 5 }", 0, 0, 0},
      {"{ checkbox abc }", 0, 0, 0},
      {"{ checkbox }", 0, 0, 0},
      {"{ checkbox 4 5 100 101 0", 4, 5, 0},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.layout);
    l = Parse(n.layout);
    ASSERT_EQ(l.elements.size(), 1u);
    EXPECT_EQ(l.elements[0]->x, n.x);
    EXPECT_EQ(l.elements[0]->y, n.y);
    EXPECT_EQ(l.elements[0]->replyId, n.id);
  }
  // A 200-character tile token, NUL bytes, 10,000 nested groups.
  EXPECT_EQ(Parse("{ tilepic 1 2 " + std::string(200, '7') + " }").elements.size(), 1u);
  const std::string withNul("{ checkbox 0 0 100 101 0 1 }\0{ checkbox 0 0 100 101 0 2 }", 56);
  EXPECT_EQ(Parse(withNul).elements.size(), 1u);
  std::string nested;
  for (int i = 1; i <= 10000; ++i) nested += "{group " + std::to_string(i) + "}";
  nested += "{ checkbox 0 0 100 101 0 1 }";
  l = Parse(nested);
  int depth = 0;
  const CGenericGumpElement* e = l.elements.empty() ? nullptr : l.elements[0].get();
  while (e && !e->children.empty()) {
    e = e->children[0].get();
    ++depth;
  }
  EXPECT_EQ(depth, kGenericMaxGroupDepth - 1);  // and the checkbox made nothing
  // Random bytes and mutations of a fixture layout, under the sanitizers.
  const std::string fixture =
      "{ page 0 }{ resizepic 0 0 5054 200 100 }{ group 1 }{ radio 1 1 100 101 1 2 }"
      "{ textentrylimited 1 1 20 20 0 3 0 5 }{ xmfhtmltok 1 1 9 9 0 0 0 500 @a@#501@ }"
      "{ tilepic 1 1 300,4 }{ croppedtext 0 0 5 5 0 1 }{ tooltip 7 }";
  std::mt19937 rng(36);
  for (int round = 0; round < 300; ++round) {
    std::string s = fixture;
    for (int k = 0; k < 8; ++k) s[rng() % s.size()] = char(rng() % 256);
    std::string random(64 + rng() % 200, '\0');
    for (char& c : random) c = char(rng() % 256);
    CGenericGump* g = Open(s, {u"a", u"b"});
    delete g;
    delete Open(random);
  }
}

// The layout in a heap block of exactly its size, so that a read past its
// last byte stops the test under the address sanitizer.
GenericLayout ParseExact(std::string_view layout, std::vector<std::u16string> lines = {}) {
  const std::vector<uint8_t> bytes(layout.begin(), layout.end());
  return CGenericGump::ParseLayout(bytes, lines);
}

TEST_F(GenericGumpTest, NumbersReadToTheEndsOfTheI32Range) {
  // Optionally signed decimal numbers, held at the i32 range however long.
  const struct {
    const char* number;
    int32_t value;
  } cases[] = {
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"2147483648", std::numeric_limits<int32_t>::max()},
      {"4294967296", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483649", std::numeric_limits<int32_t>::min()},
      {"-4294967297", std::numeric_limits<int32_t>::min()},
      {"99999999999999999999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999999999999999999", std::numeric_limits<int32_t>::min()},
      {"0000000000000000000000000042", 42},
      {"+17", 17},
      {"-0", 0},
      {"12x", 12},
      {"--3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The id is the sixth number, read as it stands; the tooltip's one
    // number takes the same reading.
    const std::string layout = std::string("{ checkbox 1 2 100 101 0 ") + c.number + " }{ tooltip " +
                               c.number + "}";
    const GenericLayout l = ParseExact(layout);
    ASSERT_EQ(l.elements.size(), 1u);
    EXPECT_EQ(l.elements[0]->replyId, c.value);
    EXPECT_EQ(l.elements[0]->tooltip, c.value);
  }
}

TEST_F(GenericGumpTest, NumbersReadTheSameWhereverTheirDigitsEnd) {
  // Runs of nine, ten and more digits (leading zeros count), values past
  // 2^32 and 2^64, any white space or a sign before the digits: read the
  // same as the sixth number of a command, as a command's only number, and
  // as the last bytes of the layout.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  using namespace std::string_view_literals;
  const struct {
    std::string_view number;
    int32_t value;
  } cases[] = {
      {"999999999", 999999999},
      {"-999999999", -999999999},
      {"1000000000", 1000000000},
      {"0000000005", 5},
      {"00000000007", 7},
      {"-000000000008", -8},
      {"000000000000", 0},
      {"4294967297", kMax},
      {"-4294967297", kMin},
      {"18446744073709551617", kMax},
      {"-18446744073709551617", kMin},
      {"\t\v 42", 42},
      {"\r\n-42", -42},
      {"  +42", 42},
      {"+ 42", 0},
      {"- 42", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string number(cases[i].number);
    const int32_t value = cases[i].value;
    SCOPED_TRACE(i);
    const GenericLayout inside =
        ParseExact("{ checkbox 1 2 100 101 0 " + number + " }{ tooltip " + number + "}");
    ASSERT_EQ(inside.elements.size(), 1u);
    EXPECT_EQ(inside.elements[0]->replyId, value);
    EXPECT_EQ(inside.elements[0]->tooltip, value);
    const GenericLayout atEnd = ParseExact("{ checkertrans 0 0 1 1 }{ tooltip " + number);
    ASSERT_EQ(atEnd.elements.size(), 1u);
    EXPECT_EQ(atEnd.elements[0]->tooltip, value);
    const GenericLayout lastOfSix = ParseExact("{ checkbox 1 2 100 101 0 " + number);
    ASSERT_EQ(lastOfSix.elements.size(), 1u);
    EXPECT_EQ(lastOfSix.elements[0]->replyId, value);
  }
  // A NUL ends the layout, and so the number before it.
  const GenericLayout cut = ParseExact("{ checkbox 1 2 100 101 0 4\0" "2 }{ tooltip 5 }"sv);
  ASSERT_EQ(cut.elements.size(), 1u);
  EXPECT_EQ(cut.elements[0]->replyId, 4);
  EXPECT_EQ(cut.elements[0]->tooltip, -123);
}

TEST_F(GenericGumpTest, EachGumpPictureIsSizedToItsOwnArt) {
  // Arts 100 and 132, and the missing arts -28 and 164, share no size
  // however often a layout names them in turn.
  testdata::RegisterSolidGumpArt(132, 7, 3, 0x7FFF);
  const GenericLayout l = ParseExact(
      "{ button 0 0 100 101 1 0 1 }{ button 0 0 132 101 1 0 2 }{ checkbox 0 0 100 101 0 3 }"
      "{ checkbox 0 0 -28 101 0 4 }{ gumppic 0 0 164 }{ gumppic 0 0 132 }{ radio 0 0 -28 101 0 5 }"
      "{ radio 0 0 100 101 0 6 }");
  const struct {
    int32_t width, height;
  } sizes[] = {{10, 10}, {7, 3}, {10, 10}, {0, 0}, {0, 0}, {7, 3}, {0, 0}, {10, 10}};
  ASSERT_EQ(l.elements.size(), std::size(sizes));
  for (size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.elements[i]->width, sizes[i].width);
    EXPECT_EQ(l.elements[i]->height, sizes[i].height);
  }
}

TEST_F(GenericGumpTest, CommandsEndWithTheLayoutOrTheirLengthLimit) {
  const std::vector<std::u16string> lines{u"zero", u"one"};
  // A last command without its "}": its keyword and numbers run to the
  // very last byte of the layout.
  GenericLayout l = ParseExact("{ checkbox 1 2 100 101 0 77", lines);
  ASSERT_EQ(l.elements.size(), 1u);
  EXPECT_EQ(l.elements[0]->replyId, 77);
  l = ParseExact("{ checkbox 1 2 100 101 0 -", lines);
  ASSERT_EQ(l.elements.size(), 1u);
  EXPECT_EQ(l.elements[0]->replyId, 0);
  EXPECT_EQ(ParseExact("{nomove").movable, 0);
  EXPECT_EQ(ParseExact("{ NoClose \t\r\n").closable, 0);
  l = ParseExact("{ TextEntryLimited 1 2 3 4 5 6 1 9", lines);
  ASSERT_EQ(l.elements.size(), 1u);
  EXPECT_EQ(l.elements[0]->text, u"one");
  EXPECT_EQ(l.elements[0]->parameter, 9);
  l = ParseExact("{ xmfhtmlgumpcolor", lines);
  ASSERT_EQ(l.elements.size(), 1u);
  EXPECT_TRUE(l.elements[0]->IsHtmlElement());
  // A command is cut after 1023 characters: a number across the cut keeps
  // the digits before it, and the rest up to the "}" is skipped.
  std::string cut = "{ checkbox 1 2 100 101 0 ";
  cut.resize(2 + 1020, ' ');
  cut += "123456 }{ page 4 }{ checkertrans 0 0 1 1 }";
  l = ParseExact(cut);
  ASSERT_EQ(l.elements.size(), 2u);
  EXPECT_EQ(l.elements[0]->replyId, 123);
  EXPECT_EQ(l.elements[1]->page, 4);
  // Keywords are whole words of letters in either case, ended by a blank.
  const struct {
    const char* layout;
    size_t elements;
  } words[] = {
      {"{ XMFHTMLGUMPCOLOR 1 2 3 4 500 0 0 31 }", 1},
      {"{ CheckerTrans 1 2 3 4 }", 1},
      {"{ textentrylimitedx 1 2 3 4 5 6 1 9 }", 0},
      {"{ checkertrans\t1 2 3 4 }", 0},
      {"{ check\x01rtrans 1 2 3 4 }", 0},
      {"{ checkertran 1 2 3 4 }", 0},
      {"{ checkertrans  1 2 3 4 }", 1},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.layout);
    EXPECT_EQ(ParseExact(w.layout, lines).elements.size(), w.elements);
  }
}

TEST_F(GenericGumpTest, EachTextIsSizedToItsOwnLine) {
  // Lines 1 and 33, and the missing lines -1 and 99 beside line 31, are
  // measured apart however often a layout names them.
  std::vector<std::u16string> lines(34, u"x");
  lines[1] = u"one";
  lines[33] = u"a much longer line";
  const GenericLayout l = ParseExact(
      "{ text 0 0 0 1 }{ text 0 0 0 33 }{ text 0 0 0 1 }{ text 0 0 0 -1 }{ text 0 0 0 31 }"
      "{ text 0 0 0 99 }{ text 0 0 0 33 }",
      lines);
  ASSERT_EQ(l.elements.size(), 7u);
  const auto width = [&l](size_t i) { return l.elements[i]->width; };
  EXPECT_GT(width(0), 2);
  EXPECT_GT(width(1), width(0));
  EXPECT_EQ(width(2), width(0));
  EXPECT_EQ(width(3), 2);  // the empty text
  EXPECT_GT(width(4), 2);
  EXPECT_EQ(width(5), 2);
  EXPECT_EQ(width(6), width(1));
}

// Every field of every element, in tree order, as one line of text.
void DumpTree(const GenericElementList& list,
              const CGenericGumpElement* parent, const CGenericGumpElement* firstEntry,
              std::string& out) {
  for (const auto& e : list) {
    EXPECT_EQ(e->parent, parent);
    if (e.get() == firstEntry) out += "first entry:";
    const int32_t fields[] = {e->kind,      e->page,     e->groupPage, e->groupId,  e->x,
                              e->y,         e->width,    e->height,    e->art,      e->secondArt,
                              e->buttonFlags, e->replyId, e->parameter, e->tileArt, e->tileHue,
                              e->tileX,     e->tileY,    e->state,     e->hue,      e->boxed,
                              e->tooltip,   e->depth,    int32_t(e->children.size()),
                              e->IsHtmlElement() ? 1 : 0,
                              dynamic_cast<const CVirtueGumpItem*>(e.get()) ? 1 : 0};
    for (int32_t f : fields) out += std::to_string(f) + ',';
    if (e->IsHtmlElement()) {
      const auto& h = static_cast<const CGenericHtmlElement&>(*e);
      out += std::to_string(h.background) + ',' + std::to_string(h.scrollbar) + ',' +
             std::to_string(h.colour) + ',';
    }
    for (char16_t c : e->text) out += std::to_string(int(c)) + '.';
    out += ";";
    DumpTree(e->children, e.get(), firstEntry, out);
  }
}

std::string DumpLayout(const GenericLayout& l) {
  std::string out = std::to_string(l.movable) + std::to_string(l.disposable) +
                    std::to_string(l.closable) + std::to_string(l.masterId) + ':';
  DumpTree(l.elements, nullptr, l.firstEntry, out);
  return out;
}

uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Mixed commands in pages and groups, as large layouts carry them, with the
// odd spellings a server may send, cut at `size` bytes.
std::string MixedLayout(size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) {
    const std::string n = std::to_string(i % 500), m = std::to_string(i % 7);
    switch (i % 20) {
      case 0: s += "{ page " + std::to_string(i / 20 % 5) + " }"; break;
      case 1: s += "{ group " + n + " }"; break;
      case 2: s += "{ button " + n + " 30 200 201 " + m + " 0 " + n + " }"; break;
      case 3: s += "{ text 40 " + n + " 0 " + m + " }"; break;
      case 4: s += "{ CheckBox\t10 " + n + " 100 101 0 " + n + " }"; break;
      case 5: s += "{ resizepic 0 0 5054 " + n + " 100 }\n"; break;
      case 6: s += "{gumppic 5 5 100 hue=33 class=VirtueGumpItem}"; break;
      case 7: s += "{ tilepic 1 2 3000," + m + " }{ tilepichue 1 2 3 " + m + " }"; break;
      case 8: s += "{ textentry 30 10 60 10 0 5 " + m + " }"; break;
      case 9: s += "{ endgroup }"; break;
      case 10: s += "{ tooltip 1011000 }{ radio 1 2 100 101 " + m + " 9 }"; break;
      case 11: s += "{ checkertrans 0 0 " + n + " 20 }  "; break;
      case 12: s += "{ htmlgump 1 2 30 40 " + m + " 1 0 }"; break;
      case 13: s += "{ xmfhtmlgumpcolor 1 2 30 40 500 0 1 31 }{ xmfhtmlgump 1 2 3 4 501 1 1 }"; break;
      case 14: s += "{ croppedtext 0 20 12 10 6 " + m + " }{ gumppictiled 0 0 9 9 100 }"; break;
      case 15: s += "{ buttontileart 0 0 200 201 1 0 5 300 6 2 3 }{ nomove }"; break;
      case 16: s += "{ textentrylimited 0 0 9 9 0 45 " + m + " " + n + " }{ group " + m + " }"; break;
      case 17: s += "{ averyveryverylongunknownkeyword 1 }{ unknown 1 }{ 5 }{}"; break;
      case 18: s += "{ radio 1 { 2 100 101 1 3 }x{ button -1 99999999999 201 200 0 1 2 }"; break;
      default: s += "{ xmfhtmltok 1 1 9 9 0 0 0 500 @a@#501@ }{ mastergump " + n + " }"; break;
    }
  }
  s.resize(size);
  return s;
}

TEST_F(GenericGumpTest, LargeMixedLayoutsParseToTheSameTree) {
  // Fixed digests of the whole tree: a faster parse must build every
  // element, field and link exactly as before.
  const std::vector<std::u16string> lines{u"zero", u"one", u"two", u"a line longer than the small buffer",
                                          u"", u"\u00e9t\u00e9", u"seven"};
  const struct {
    size_t size;
    size_t elements;
    uint64_t digest;
  } cases[] = {
      {4096, 111, 10219432590942865616ull},
      {65535, 1749, 9210942900721567623ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string layout = MixedLayout(c.size);
    const GenericLayout l = Parse(layout, lines);
    const std::string dump = DumpLayout(l);
    const size_t count = size_t(std::count(dump.begin(), dump.end(), ';'));
    EXPECT_EQ(count, c.elements);
    EXPECT_EQ(Fnv1a(dump), c.digest);
    // Parsed twice (the second from blocks the first freed): the same tree.
    EXPECT_EQ(DumpLayout(Parse(layout, lines)), dump);
  }
}

TEST_F(GenericGumpTest, AThreadThatParsesGivesItsElementBlocksBack) {
  // The blocks a thread keeps for later elements go back to the heap when it
  // ends (the leak check at exit would find them otherwise), also on a
  // thread that only freed elements.
  std::string dump;
  std::thread parser([&dump] { dump = DumpLayout(Parse(MixedLayout(8192), {u"a"})); });
  parser.join();
  EXPECT_EQ(dump, DumpLayout(Parse(MixedLayout(8192), {u"a"})));
  auto layout = std::make_unique<GenericLayout>(Parse(MixedLayout(8192)));
  std::thread freer([&layout] { layout.reset(); });
  freer.join();
  EXPECT_EQ(layout, nullptr);
}

TEST_F(GenericGumpTest, TemplatesFormatInUtf16) {
  const std::vector<std::u16string> args{u"\uD55C\uAE00", u"two"};
  const struct {
    std::u16string templ;
    std::u16string expected;
  } cases[] = {
      {u"a ~1_NAME~ b ~2_X~!", u"a \uD55C\uAE00 b two!"},
      {u"~0~|~3_MISSING~|", u"\uD55C\uAE00||"},
      {u"end ~", u"end ~"},
      {u"~x_NOARG~ ok", u" ok"},
      {u"", u""},
      {u"open ~2 rest", u"open two2 rest"},
      {u"\u00e9t\u00e9 ~1~", u"\u00e9t\u00e9 \uD55C\uAE00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLocalizedTemplate(c.templ, args), c.expected);
  EXPECT_EQ(FormatLocalizedTemplate(u"~1~", {}), u"");
}

// ---- drawing -----------------------------------------------------------------------------

TEST_F(GenericGumpTest, DrawsItsElementsClippedToTheImage) {
  CGenericGump* g = Open("{ gumppic 0 0 100 }{ gumppic 10 0 100 hue=3 }{ checkertrans 0 0 4 4 }"
                         "{ gumppic -5 20 100 }{ resizepic 30 0 5054 12 12 }"
                         "{ page 2 }{ gumppic 0 40 200 }");
  const GumpImage* image = g->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(g->width, 42);  // the resizepic's right edge; page 2 is not shown
  EXPECT_EQ(g->height, 30);
  EXPECT_EQ(image->At(5, 5), 0x001F);
  EXPECT_EQ(image->At(0, 0), 0);  // checkered out
  EXPECT_EQ(image->At(1, 0), 0x001F);
  EXPECT_EQ(image->At(15, 5), HueTable[3].colours[0x001F >> 0 & 31] ? image->At(15, 5) : 0);
  EXPECT_NE(image->At(15, 5), 0x001F);  // hued
  EXPECT_EQ(image->At(0, 25), 0x001F);  // the part at negative x was clipped
  EXPECT_EQ(image->At(30, 0), 0x0421);  // frame corner
  EXPECT_EQ(image->At(35, 5), uint16_t(0x0421 * 5));  // frame centre
  delete g;
  // An element past the cap: the image stops at 4096.
  g = Open("{ checkertrans 0 0 30000 30000 }{ gumppictiled -30000 -30000 32767 32767 100 }"
           "{ resizepic -30000 0 5054 32767 200 }");
  EXPECT_EQ(g->width, kGenericMaxImageSide);
  EXPECT_EQ(g->height, kGenericMaxImageSide);
  delete g;
  // 565 mode converts.
  SetUse565(true);
  g = Open("{ gumppic 0 0 101 }");
  EXPECT_EQ(g->FrameImage(0)->At(0, 0), ConvertTo565(0x03E0));
  delete g;
  SetUse565(false);
}

TEST_F(GenericGumpTest, TileArtListedAsSubstitutedTakesTheListedHueWhenDrawn) {
  // Static art 300 is listed in the art table: shown as 301 in hue 5.
  CDefRemapTable remap;
  DefRemapEntry entry;
  entry.id = 0x4000 + 300;
  entry.alternatives = {0x4000 + 301};
  entry.trailing = 5;
  remap.AddEntry(entry);
  struct UseTable {
    CDefRemapTable* saved = g_ArtDefRemap;
    explicit UseTable(CDefRemapTable* t) { g_ArtDefRemap = t; }
    ~UseTable() { g_ArtDefRemap = saved; }
  } use(&remap);
  testdata::RegisterSolidStaticArt(300, 4, 4, 0x001F);
  testdata::RegisterSolidStaticArt(301, 4, 4, 0x7C00);
  testdata::RegisterSolidGumpArt(202, 20, 10, 0x0001);
  // Hued by red: the substitute's red 31 picks colour 31 of the hue's entry.
  const uint16_t listedHue = HueTable[5 - 1].colours[31];
  struct Case {
    const char* layout;
    int32_t x, y;
    uint16_t expected;
  };
  const Case cases[] = {
      {"{ tilepic 0 0 300 }", 1, 1, listedHue},
      {"{ tilepic 0 0 300,7 }", 1, 1, HueTable[7 - 1].colours[31]},
      {"{ tilepichue 0 0 300 9 }", 1, 1, HueTable[9 - 1].colours[31]},
      // The tile art of a button passes the table when drawn: the listed
      // hue, not the button's own, colours the substitute.
      {"{ buttontileart 0 0 202 202 1 0 1 300 0 2 2 }", 3, 3, listedHue},
      {"{ buttontileart 0 0 202 202 1 0 1 300 9 2 2 }", 3, 3, listedHue},
      {"{ buttontileart 0 0 202 202 1 0 1 301 9 2 2 }", 3, 3, HueTable[9 - 1].colours[31]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    CGenericGump* g = Open(c.layout, {}, 0);
    const GumpImage* image = g->FrameImage(0);
    ASSERT_NE(image, nullptr);
    ASSERT_LT(c.x, image->width);
    ASSERT_LT(c.y, image->height);
    EXPECT_EQ(image->At(c.x, c.y), c.expected);
    delete g;
  }
}

TEST_F(GenericGumpTest, TextsUseColour30OfTheirHueWithAnOutline) {
  CGenericGump* g = Open("{ text 0 0 5 0 }{ croppedtext 0 20 12 10 6 1 }{ croppedtext 0 40 3 10 6 1 }",
                         {u"A", u"LONGLONG"});
  const GumpImage& image = *g->FrameImage(0);
  // "A": a 4 x 6 block at (1, 1), outlined with colour 1.
  EXPECT_EQ(image.At(2, 2), HueTable[5].colours[30]);
  EXPECT_EQ(image.At(0, 2), 1);
  // The cropped text ends in dots (1 wide each): something but not all of it.
  int32_t lit = 0;
  for (int32_t x = 0; x < 14; ++x) lit += image.At(x, 22) == HueTable[6].colours[30];
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, 12);
  delete g;
  // The active entry shows its caret, and the boxed virtue text darkens.
  g = Open("{ textentry 0 0 60 10 5 1 0 }", {u""});
  int32_t caret = 0;
  for (int32_t x = 0; x < 60; ++x) caret += g->FrameImage(0)->At(x, 5) == HueTable[5].colours[30];
  EXPECT_GT(caret, 0);
  ReleaseFocus();
  EXPECT_EQ(g->activeEntry, nullptr);
  caret = 0;
  for (int32_t x = 0; x < g->FrameImage(0)->width; ++x)
    caret += g->FrameImage(0)->At(x, 5) == HueTable[5].colours[30];
  EXPECT_EQ(caret, 0);
  delete g;
}

// ---- mouse and keys ------------------------------------------------------------------------

TEST_F(GenericGumpTest, MouseDrivesButtonsSwitchesAndPages) {
  // Overlapping checkboxes both toggle.
  CGenericGump* g = Open("{ checkbox 0 0 100 101 0 1 }{ checkbox 0 0 100 101 0 2 }", {}, 0);
  Click(g, 3, 3);
  EXPECT_EQ(g->elements[0]->state, 1);
  EXPECT_EQ(g->elements[1]->state, 1);
  // Press, drag off, release: nothing, and no move while held.
  delete g;
  g = Open("{ button 0 0 200 201 1 0 5 }{ gumppic 0 20 100 }", {}, 0);
  GumpHandle h(g);
  g->HandleLeftButtonDown(2, 2);
  EXPECT_EQ(g->elements[0]->state, 1);
  g->HandleCapturedMouseMove(50, 50);
  EXPECT_EQ(g->x, 100);
  g->HandleLeftButtonUp(50, 50);
  ASSERT_TRUE(h);
  EXPECT_EQ(g->elements[0]->state, 0);
  // Dragging by an empty part moves it and remembers the place.
  g->HandleLeftButtonDown(2, 22);
  g->HandleCapturedMouseMove(12, 27);
  g->HandleLeftButtonUp(12, 27);
  EXPECT_EQ(g->x, 110);
  EXPECT_EQ(g->y, 55);
  RememberedGumpPosition at;
  GetRememberedGumpPosition(at, 0x77);
  EXPECT_EQ(at.x, 110);
  // A reply button closes.
  Click(g, 2, 2);
  EXPECT_FALSE(h);
  // A page button in a group changes only the group's page; "next" buttons at
  // one spot on every page advance one page per click.
  g = Open("{ page 1 }{ button 0 0 200 201 0 2 0 }{ page 2 }{ button 0 0 200 201 0 3 0 }"
           "{ page 3 }{ button 0 0 200 201 0 1 0 }"
           "{ page 0 }{ group 9 }{ button 50 0 200 201 0 2 0 }",
           {}, 0);
  Click(g, 2, 2);
  EXPECT_EQ(g->currentPage, 2);
  Click(g, 2, 2);
  EXPECT_EQ(g->currentPage, 3);
  Click(g, 52, 2);
  EXPECT_EQ(g->currentPage, 3);
  EXPECT_EQ(g->elements[3]->groupPage, 2);
  delete g;
  // Radios: one of a group.
  g = Open("{ radio 0 0 100 101 1 1 }{ radio 20 0 100 101 0 2 }", {}, 0);
  Click(g, 22, 2);
  EXPECT_EQ(g->elements[0]->state, 0);
  EXPECT_EQ(g->elements[1]->state, 1);
  Click(g, 22, 2);
  EXPECT_EQ(g->elements[1]->state, 1);
  // Right clicks close unless "noclose".
  h = g;
  g->HandleRightButtonUp(0, 0);
  EXPECT_FALSE(h);
  g = Open("{ noclose }{ radio 0 0 100 101 1 1 }", {}, 0);
  h = g;
  g->HandleRightButtonUp(0, 0);
  ASSERT_TRUE(h);
  delete g;
}

TEST_F(GenericGumpTest, KeysEditTheActiveEntry) {
  CGenericGump* g = Open("{ textentry 0 0 60 10 0 1 0 }{ textentrylimited 0 20 60 10 0 2 1 3 }",
                         {u"ab", u""}, 0);
  EXPECT_EQ(FocusedGump.Get(), g);
  CGenericGumpElement& first = *g->elements[0];
  g->HandleKey('c');
  g->HandleKey(0xE025);  // Left: ignored
  g->HandleKey(8);
  g->HandleKey(8);
  g->HandleKey(' ');
  EXPECT_EQ(first.text, u"a ");
  for (int i = 0; i < 300; ++i) g->HandleKey('x');
  EXPECT_EQ(first.text.size(), kGenericEntryReplyUnits);
  g->HandleKey(13);
  EXPECT_EQ(g->activeEntry, nullptr);
  EXPECT_EQ(first.state, 0);
  // The limited entry cuts at its limit when drawn.
  Click(g, 2, 22);
  EXPECT_EQ(g->activeEntry, g->elements[1].get());
  for (char c : std::string("hello")) g->HandleKey(c);
  EXPECT_EQ(g->elements[1]->text, u"hel");
  // Another gump taking the focus ends the entry.
  control_test::RecordingWindow other(0, 0, 5, 5);
  SetFocusGump(&other);
  EXPECT_EQ(g->activeEntry, nullptr);
  ReleaseFocus();
  g->HandleKey(27);
  delete g;
}

// ---- replies -------------------------------------------------------------------------------

class GenericReplyTest : public GenericGumpTest {
 protected:
  void SetUp() override {
    GenericGumpTest::SetUp();
    link_ = std::make_unique<shard::GameShardLink>(true);
    ASSERT_TRUE(link_->Connected());
    shard::EnterWorld(0x1234);
  }
  void TearDown() override {
    link_.reset();
    GenericGumpTest::TearDown();
  }
  bool WaitFor(uint8_t id, size_t count) {
    shard::GameShardLink* links[] = {link_.get()};
    return shard::PumpAllUntil(links, [&] { return link_->Count(id) >= count; });
  }
  void Settle() {
    shard::GameShardLink* links[] = {link_.get()};
    shard::PumpAllUntil(links, [] { return false; }, 20);
  }
  std::unique_ptr<shard::GameShardLink> link_;
};

TEST_F(GenericReplyTest, RepliesCarrySwitchesAndEntriesInTreeOrder) {
  const std::u16string long300(300, u'x');
  CGenericGump* g = Open(
      "{ checkbox 0 0 100 101 1 7 }{ group 1 }{ checkbox 0 0 100 101 1 8 }{ group 2 }"
      "{ radio 0 0 100 101 1 9 }{ textentry 0 0 9 9 0 3 0 }{ endgroup }"
      "{ checkbox 0 0 100 101 0 10 }{ textentry 0 0 9 9 0 4 1 }{ textentry 0 0 9 9 0 5 2 }"
      "{ button 200 0 200 201 1 0 42 }",
      {u"", u"hello", long300}, 0x40000001, 0x77);
  Click(g, 202, 2);
  ASSERT_TRUE(WaitFor(0xB1, 1));
  Out o;
  o.u32(0x40000001).u32(0x77).u32(42).u32(3).u32(7).u32(8).u32(9).u32(3);
  o.u16(3).u16(0);
  o.u16(4).u16(5);
  for (char16_t c : std::u16string(u"hello")) o.u16(c);
  o.u16(5).u16(239);
  for (int i = 0; i < 239; ++i) o.u16(u'x');
  EXPECT_EQ(link_->Received(0xB1)[0], o.Framed(0xB1));
  EXPECT_TRUE(g_TopLevelHead == nullptr || !g_TopLevelHead->IsGenericGump());

  // No serial: closes without sending.
  g = Open("{ button 0 0 200 201 1 0 1 }", {}, 0);
  GumpHandle h(g);
  Click(g, 2, 2);
  EXPECT_FALSE(h);
  // The death sweep sends button 0; closing by type sends nothing and
  // leaves other types alone.
  Open("{ checkbox 0 0 100 101 1 7 }", {}, 0x40000002, 0x90);
  GumpHandle other = Open("{ nodispose }", {}, 0x40000003, 0x91);
  CloseDisposableGumpsReplying();
  ASSERT_TRUE(WaitFor(0xB1, 2));
  EXPECT_EQ(link_->Received(0xB1)[1],
            Out().u32(0x40000002).u32(0x90).u32(0).u32(1).u32(7).u32(0).Framed(0xB1));
  EXPECT_TRUE(other);
  GumpHandle same = Open("{ checkbox 0 0 100 101 1 7 }", {}, 0x40000004, 0x91);
  CloseGenericGumpById(0x91, 5);
  EXPECT_FALSE(other);
  EXPECT_FALSE(same);
  Settle();
  EXPECT_EQ(link_->Count(0xB1), 2u);
}

TEST_F(GenericReplyTest, TheVirtueItemDescribesAndRepliesOnADoubleClick) {
  CGenericGump* g = Open("{ gumppic 0 0 105 hue=2215 class=VirtueGumpItem }", {}, 5, 461);
  g->HandleMouseOver(3, 3);
  ASSERT_EQ(g->elements.size(), 2u);
  const CGenericGumpElement& description = *g->elements[1];
  EXPECT_EQ(description.boxed, 1);
  EXPECT_EQ(description.text.substr(0, 1), u" ");
  EXPECT_GT(description.width, 8);
  Click(g, 3, 3);
  Settle();
  EXPECT_EQ(link_->Count(0xB1), 0u);
  g_FakeNow += 10;
  Click(g, 3, 3);
  ASSERT_TRUE(WaitFor(0xB1, 1));
  EXPECT_EQ(link_->Received(0xB1)[0], Out().u32(0x1234).u32(461).u32(105).Framed(0xB1));
  g->HandleMouseOver(-1, -1);
  EXPECT_TRUE(g->elements[1]->text.empty());
  delete g;
}

// ---- menus and the prompt --------------------------------------------------------------------

TEST_F(GenericReplyTest, TheTextMenuNeedsARow) {
  const std::vector<ListMenuItem> items{{11, 0, "first"}, {22, 0, "second"}};
  auto* menu = new CStringPickerGump("Choose", 0x40000009, 3, items);
  menu->Link(nullptr);
  GumpHandle h(menu);
  StringMenuAccept(menu);
  ASSERT_TRUE(h);
  EXPECT_NE(ModalGump.Get(), nullptr);  // "Must choose one to continue."
  DeleteModalBox();
  ModalGump.Reset();
  auto* row = static_cast<CToggleControlGump*>(menu->rows[1].Get());
  row->HandleLeftButtonDown(1, 1);
  row->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(row->checked, 1);
  StringMenuAccept(menu);
  EXPECT_FALSE(h);
  ASSERT_TRUE(WaitFor(0x7D, 1));
  EXPECT_EQ(link_->Received(0x7D)[0],
            (Bytes{0x7D, 0x40, 0, 0, 9, 0, 3, 0, 2, 0, 22, 0, 0}));
  menu = new CStringPickerGump("Choose", 0x4000000A, 4, items);
  menu->Link(nullptr);
  menu->HandleRightButtonUp(0, 0);
  ASSERT_TRUE(WaitFor(0x7D, 2));
  EXPECT_EQ(link_->Received(0x7D)[1], (Bytes{0x7D, 0x40, 0, 0, 0x0A, 0, 4, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GenericReplyTest, TheItemMenuChoosesByDoubleClick) {
  testdata::RegisterSolidStaticArt(0x10, 44, 20, 0x0421);
  testdata::RegisterSolidStaticArt(0x11, 8, 20, 0x0842);
  const std::vector<ListMenuItem> items{{0x10, 33, "wide"}, {0x11, 0, "narrow"}, {0x10, 0, "again"}};
  auto* menu = new CObjPickerGump(0, 0, std::string(300, 'T'), 0x4000000B, 5, items);
  menu->Link(nullptr);
  EXPECT_EQ(menu->title.size(), 255u);
  GumpHandle h(menu);
  // A single click chooses nothing once the double-click time has passed.
  menu->HandleLeftButtonDown(45, 60);
  menu->HandleLeftButtonUp(45, 60);
  g_FakeNow += 5000;
  menu->HandleMouseTick();
  ASSERT_TRUE(h);
  // Hover names the entry; scrolling right over 44 and 8 pixels finishes.
  menu->HandleMouseOver(45, 60);
  EXPECT_EQ(menu->hovered, 0);
  EXPECT_EQ(menu->nameLabel->Text(), "wide");
  for (int step = 0; step < 2; ++step) {
    ItemMenuScrollRight(menu);
    int frames = 0;
    while (menu->scrolling && frames < 100) {
      menu->Update();
      ++frames;
    }
    EXPECT_LT(frames, 100);
  }
  EXPECT_EQ(menu->firstVisible, 2);
  ItemMenuScrollLeft(menu);
  for (int frames = 0; menu->scrolling && frames < 100; ++frames) menu->Update();
  EXPECT_FALSE(menu->scrolling);
  EXPECT_EQ(menu->firstVisible, 1);
  // A double click on the narrow entry chooses it.
  menu->HandleLeftButtonDown(42, 60);
  menu->HandleLeftButtonUp(42, 60);
  menu->HandleLeftButtonDown(42, 60);
  menu->HandleLeftButtonUp(42, 60);
  EXPECT_FALSE(h);
  ASSERT_TRUE(WaitFor(0x7D, 1));
  EXPECT_EQ(link_->Received(0x7D)[0], (Bytes{0x7D, 0x40, 0, 0, 0x0B, 0, 5, 0, 2, 0, 0x11, 0, 0}));
  // A right click and the sweep answer 0.
  (new CObjPickerGump(0, 0, "t", 7, 8, items))->Link(nullptr);
  CloseAllGumpsExceptView();
  ASSERT_TRUE(WaitFor(0x7D, 2));
  EXPECT_EQ(link_->Received(0x7D)[1], (Bytes{0x7D, 0, 0, 0, 7, 0, 8, 0, 0, 0, 0, 0, 0}));
}

// The distance from the strip's left edge is used up entry by entry while it
// is above 0; only the entry that takes it below 0 is under the point, so the
// strip's first column and the column where one entry ends and the next
// begins name no entry.
TEST_F(GenericReplyTest, TheItemMenuFindsTheEntryWhoseWidthTakesTheDistanceBelowZero) {
  testdata::RegisterSolidStaticArt(0x10, 44, 20, 0x0421);
  testdata::RegisterSolidStaticArt(0x11, 8, 20, 0x0842);
  const std::vector<ListMenuItem> items{{0x10, 0, "wide"}, {0x11, 0, "narrow"}, {0x10, 0, "again"}};
  auto* menu = new CObjPickerGump(0, 0, "t", 0x4000000C, 5, items);
  menu->Link(nullptr);
  GumpHandle h(menu);
  struct Case {
    int32_t x;
    int32_t hovered;  // -1 = none
    const char* label;
  };
  const Case cases[] = {
      {41, 0, "wide"},   {40, -1, ""},      {83, 0, "wide"},   {84, -1, ""},
      {85, 1, "narrow"}, {91, 1, "narrow"}, {92, -1, ""},      {93, 2, "again"},
      {135, 2, "again"}, {136, -1, ""},     {257, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    menu->HandleMouseOver(c.x, 60);
    EXPECT_EQ(menu->hovered, c.hovered);
    EXPECT_EQ(menu->nameLabel->Text(), c.label);
  }
  // Choosing finds the entry the same way: a double click on the column where
  // the first entry ends chooses nothing and the menu stays.
  for (int click = 0; click < 2; ++click) {
    menu->HandleLeftButtonDown(84, 60);
    menu->HandleLeftButtonUp(84, 60);
  }
  ASSERT_TRUE(h);
  for (int click = 0; click < 2; ++click) {
    menu->HandleLeftButtonDown(85, 60);
    menu->HandleLeftButtonUp(85, 60);
  }
  EXPECT_FALSE(h);
  ASSERT_TRUE(WaitFor(0x7D, 1));
  EXPECT_EQ(link_->Received(0x7D)[0], (Bytes{0x7D, 0x40, 0, 0, 0x0C, 0, 5, 0, 2, 0, 0x11, 0, 0}));
}

TEST_F(GenericReplyTest, TheItemMenuIsTheSizeOfItsBackground) {
  testdata::RegisterSolidGumpArt(2320, 220, 100, 0x0C63);
  const std::vector<ListMenuItem> items{{0x10, 0, "one"}};
  auto* menu = new CObjPickerGump(0, 0, "t", 1, 2, items);
  EXPECT_EQ(menu->width, 220);
  EXPECT_EQ(menu->height, 100);
  ASSERT_NE(menu->FrameImage(0), nullptr);
  EXPECT_EQ(menu->FrameImage(0)->width, 220);
  EXPECT_EQ(menu->FrameImage(0)->height, 100);
  delete menu;
}

// The prompt's description is one plain line on the baseline at y 125, just
// above the entry field at y 130; a description wider than the window is cut
// at its edge rather than wrapped onto the field.
TEST_F(GenericReplyTest, ThePromptDrawsItsDescriptionAsOneLineOnItsBaseline) {
  testdata::RegisterSolidGumpArt(1140, 200, 220, 0x0C63);
  auto* prompt = new CStringQueryGump(1, 1, "", 0, 0, 0, std::string(40, 'W'));
  const GumpImage* image = prompt->FrameImage(0);
  ASSERT_NE(image, nullptr);
  int32_t top = -1, bottom = -1, right = -1;
  for (int32_t row = 100; row < image->height; ++row)
    for (int32_t col = 0; col < image->width; ++col)
      if (image->At(col, row) != 0x0C63) {
        if (top < 0) top = row;
        bottom = row;
        right = std::max(right, col);
      }
  // The glyphs are 8 rows high with one row below the baseline, where a W
  // has no ink: its ink covers the seven rows ending on the baseline.
  EXPECT_EQ(top, 119);
  EXPECT_EQ(bottom, 125);
  EXPECT_GT(right, 60 + 80);  // past the wrapping width of 200 - 120
  delete prompt;
}

TEST_F(GenericReplyTest, PromptsAnswerForThemselves) {
  struct Case {
    uint8_t flags, style;
    bool cancel;
    const char* typed;
    uint8_t button;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, false, "", 1, ""},       {1, 0, true, "", 0, ""},
      {0, 1, false, "ab", 1, "ab"},   {1, 1, true, "ab", 0, "ab"},
      {0, 2, false, "42", 1, "42"},   {1, 2, false, "99999", 1, "999"},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.style));
    auto* prompt = new CStringQueryGump(0x40000020, 6, "Say", c.flags, c.style, 999, "");
    prompt->Link(nullptr);
    EXPECT_EQ(prompt->field != nullptr, c.style != 0);
    for (const char* p = c.typed; *p; ++p) prompt->field->HandleKey(*p);
    if (c.cancel)
      prompt->field ? prompt->field->HandleKey(27) : StringQueryCancel(prompt);
    else
      prompt->field ? prompt->field->HandleKey(13) : StringQueryOk(prompt);
    ASSERT_TRUE(WaitFor(0xAC, ++sent));
    Out o;
    o.u32(0x40000020).u16(6).u8(c.button).u16(uint16_t(c.text.size() + 1));
    for (char ch : c.text) o.u8(uint8_t(ch));
    o.u8(0);
    EXPECT_EQ(link_->Received(0xAC).back(), o.Framed(0xAC));
  }
  // Two prompts: each answers with its own serial, the pointer names the last.
  auto* a = new CStringQueryGump(1, 1, "a", 1, 0, 0, "");
  a->Link(nullptr);
  auto* b = new CStringQueryGump(2, 2, "b", 1, 0, 0, "");
  b->Link(nullptr);
  EXPECT_EQ(CurrentStringQuery.Get(), b);
  StringQueryOk(a);
  EXPECT_EQ(CurrentStringQuery.Get(), b);
  ASSERT_TRUE(WaitFor(0xAC, ++sent));
  EXPECT_EQ(link_->Received(0xAC).back()[6], 1);
  StringQueryCancel(b);
  EXPECT_EQ(CurrentStringQuery.Get(), nullptr);
  ASSERT_TRUE(WaitFor(0xAC, ++sent));
  EXPECT_EQ(link_->Received(0xAC).back()[6], 2);
  // A huge maximum is clamped by the field.
  auto* big = new CStringQueryGump(3, 3, "n", 0, 2, 0xFFFFFFFFu, "");
  big->Link(nullptr);
  for (char ch : std::string("99999999999")) big->field->HandleKey(ch);
  StringQueryOk(big);
  ASSERT_TRUE(WaitFor(0xAC, ++sent));
  const Bytes last = link_->Received(0xAC).back();
  EXPECT_EQ(std::string(last.begin() + 12, last.end() - 1), "999999999");
}

// ---- end to end ---------------------------------------------------------------------------------

TEST_F(GenericReplyTest, TheShardsGumpIsShownClickedAndAnswered) {
  const std::string layout =
      "{ resizepic 0 0 5054 120 60 }{ checkbox 10 10 100 101 0 77 }"
      "{ textentry 30 10 60 10 0 5 0 }{ button 90 40 200 201 1 0 99 }";
  shard::GameShardLink* links[] = {link_.get()};
  auto findGump = [] {
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (g->IsGenericGump()) return static_cast<CGenericGump*>(g);
    return static_cast<CGenericGump*>(nullptr);
  };
  // The shard speaks once it holds the client's seed.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link_->Shard().Seed().has_value(); }));
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    Out body;
    body.u32(0x40000100).u32(0x1000).u32(200).u32(150);
    if (form == 0) {
      body.u16(uint16_t(layout.size()));
      for (char c : layout) body.u8(uint8_t(c));
      body.u16(1).u16(0);
    } else {
      // Stored zlib blocks: the layout and one empty line.
      auto block = [](const Bytes& raw) {
        Bytes z{0x78, 0x01, 0x01, uint8_t(raw.size()), uint8_t(raw.size() >> 8),
                uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
        z.insert(z.end(), raw.begin(), raw.end());
        uint32_t a = 1, b = 0;
        for (uint8_t v : raw) {
          a = (a + v) % 65521;
          b = (b + a) % 65521;
        }
        const uint32_t adler = b << 16 | a;
        for (int s = 24; s >= 0; s -= 8) z.push_back(uint8_t(adler >> s));
        Out o;
        o.u32(uint32_t(z.size() + 4)).u32(uint32_t(raw.size()));
        o.b.insert(o.b.end(), z.begin(), z.end());
        return o.b;
      };
      const Bytes l = block(Bytes(layout.begin(), layout.end()));
      const Bytes t = block(Bytes{0, 0});
      body.b.insert(body.b.end(), l.begin(), l.end());
      body.u32(1);
      body.b.insert(body.b.end(), t.begin(), t.end());
    }
    link_->Shard().Send(body.Framed(form == 0 ? 0xB0 : 0xDD));
    ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return findGump() != nullptr; }));
    CGenericGump* g = findGump();
    Redraw();
    EXPECT_EQ(Presented(200, 150), 0x0421);            // the frame's corner
    EXPECT_EQ(Presented(200 + 92, 150 + 42), 0x7C00);  // the button
    EXPECT_EQ(Presented(200 + 12, 150 + 12), 0x001F);  // the checkbox
    EXPECT_NE(g->activeEntry, nullptr);
    EXPECT_EQ(FocusedGump.Get(), g);
    Click(g, 12, 12);
    EXPECT_NE(g->activeEntry, nullptr);
    g->HandleKey('h');
    g->HandleKey('i');
    Click(g, 92, 42);
    ASSERT_TRUE(WaitFor(0xB1, size_t(form + 1)));
    EXPECT_EQ(link_->Received(0xB1)[size_t(form)],
              Out().u32(0x40000100).u32(0x1000).u32(99).u32(1).u32(77).u32(1).u16(5).u16(2)
                  .u16('h').u16('i').Framed(0xB1));
    EXPECT_EQ(findGump(), nullptr);
  }
  // A text menu, row 2 accepted; a prompt answered with OK.
  Out menu;
  menu.u32(0x40000200).u16(9).u8(1).u8('M').u8(2);
  menu.u16(0).u16(0).u8(1).u8('a');
  menu.u16(0x33).u16(0).u8(1).u8('b');
  link_->Shard().Send(menu.Framed(0x7C));
  CStringPickerGump* picker = nullptr;
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] {
    picker = g_TopLevelHead ? dynamic_cast<CStringPickerGump*>(g_TopLevelHead) : nullptr;
    return picker != nullptr;
  }));
  auto* row = static_cast<CToggleControlGump*>(picker->rows[1].Get());
  row->HandleLeftButtonDown(1, 1);
  row->HandleLeftButtonUp(1, 1);
  StringMenuAccept(picker);
  ASSERT_TRUE(WaitFor(0x7D, 1));
  EXPECT_EQ(link_->Received(0x7D)[0], (Bytes{0x7D, 0x40, 0, 2, 0, 0, 9, 0, 2, 0, 0x33, 0, 0}));
  Out query;
  query.u32(0x40000300).u16(4).u16(4);
  for (char c : std::string("Say")) query.u8(uint8_t(c));
  query.u8(0).u8(0).u8(1).u32(20).u16(1).u8(0);
  link_->Shard().Send(query.Framed(0xAB));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return CurrentStringQuery.Get() != nullptr; }));
  auto* prompt = static_cast<CStringQueryGump*>(CurrentStringQuery.Get());
  ASSERT_NE(prompt->field, nullptr);
  for (char c : std::string("yo")) prompt->field->HandleKey(c);
  StringQueryOk(prompt);
  ASSERT_TRUE(WaitFor(0xAC, 1));
  EXPECT_EQ(link_->Received(0xAC)[0],
            (Bytes{0xAC, 0, 15, 0x40, 0, 3, 0, 0, 4, 1, 0, 3, 'y', 'o', 0}));
}

}  // namespace
