// The HTML document: parsing tables, hostile input, link activation and the
// layout and drawing of runs.
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/help.h"
#include "tests/ui/html_fixture.h"

using html_test::HtmlTest;
using html_test::RunList;

namespace {

std::u16string U(std::string_view s) { return std::u16string(s.begin(), s.end()); }

struct ParseCase {
  const char* text;
  uint32_t flags;
  std::vector<std::string> runs;
};

TEST_F(HtmlTest, ParsingTable) {
  const ParseCase cases[] = {
      {"<B>bold</B> plain", 0, {"|0|-1|-1|0", "bold|10|-1|-1|0", " plain|0|-1|-1|0"}},
      // the closing B is skipped inside the I level
      {"<B><I>x</B>y", 0, {"|0|-1|-1|0", "|10|-1|-1|0", "x|18|-1|-1|0", "y|18|-1|-1|0"}},
      // a closing tag at the top level drops the rest
      {"a</P>b", 0, {"a~|0|-1|-1|0"}},
      {"a</B>b", 0, {"a|0|-1|-1|0"}},
      {"<CENTER>t</CENTER>", 0, {"|0|-1|-1|0", "~t~|8000|-1|-1|0", "|0|-1|-1|0"}},
      {"<DIV ALIGN=RIGHT>r</DIV>", 0, {"|0|-1|-1|0", "~r~|4000|-1|-1|0", "|0|-1|-1|0"}},
      {"<BQ>q</BQ>", 0, {"|0|-1|-1|0", "~q~|0|480|-1|20", "|0|-1|-1|0"}},
      {"a<BR>b", 0, {"a|0|-1|-1|0", "~b|0|-1|-1|0"}},
      // prefixes: BODY reads as B, IMG as I, PRE as P (no head with 0x40)
      {"<BODY>x", 0x40, {"|0|-1|-1|0", "x|10|-1|-1|0"}},
      {"<IMG>x", 0, {"|0|-1|-1|0", "x|8|-1|-1|0"}},
      {"<PRE>x", 0, {"|0|-1|-1|0", "~x|0|-1|-1|0"}},
      {"<H1>x", 0, {"|0|-1|-1|0", "x|100|-1|-1|0"}},
      {"<H1><H3>x", 0, {"|0|-1|-1|0", "|100|-1|-1|0", "x|400|-1|-1|0"}},
      {"<STRONG><EM>x", 0, {"|0|-1|-1|0", "|80|-1|-1|0", "x|40|-1|-1|0"}},
      // sizes
      {"<BASEFONT SIZE=1>x", 0, {"|0|-1|-1|0", "x|2|-1|-1|0"}},
      {"<BASEFONT SIZE=3>x", 0, {"|0|-1|-1|0", "x|2|-1|-1|0"}},
      {"<BASEFONT SIZE=4>x", 0, {"|0|-1|-1|0", "x|0|-1|-1|0"}},
      {"<BASEFONT SIZE=5>x", 0, {"|0|-1|-1|0", "x|4|-1|-1|0"}},
      {"<BASEFONT SIZE=7>x", 0, {"|0|-1|-1|0", "x|4|-1|-1|0"}},
      {"<BASEFONT SIZE BIG>x", 0, {"|0|-1|-1|0", "x|4|-1|-1|0"}},
      {"<BASEFONT SIZE 99999999999999>x", 0, {"|0|-1|-1|0", "x|4|-1|-1|0"}},
      {"<SMALL><BIG>x", 0, {"|0|-1|-1|0", "|2|-1|-1|0", "x|4|-1|-1|0"}},
      // colours: "#" with six digits, fewer digits ignored, above 0x7FFF the
      // scan moves on to the next position
      {"<BASEFONT COLOR=#FF0000>red</BASEFONT> black", 0,
       {"|0|-1|-1|0", "red|0|31744|-1|0", " black|0|-1|-1|0"}},
      {"<BASEFONT COLOR=#FFF>x", 0, {"|0|-1|-1|0", "x|0|-1|-1|0"}},
      {"<BASEFONT COLOR=99999>x", 0, {"|0|-1|-1|0", "x|0|9999|-1|0"}},
      // flags
      {"<B>x", 0x20, {"<B>x|0|-1|-1|0"}},
      {"<B>x", 0x800, {"|10|-1|-1|0", "x|10|-1|-1|0"}},
      {"<B>x", 0x1000, {"|8|-1|-1|0", "x|18|-1|-1|0"}},
      {"<B>x", 0x1800, {"|10|-1|-1|0", "x|10|-1|-1|0"}},
      {"<A HREF=\"h\">x</A>y", 0x40, {"|0|-1|-1|0", "x|0|-1|-1|0"}},
      {"<U>x", 0, {"|0|-1|-1|0", "x|20|-1|-1|0"}},
      // the backslash stays and makes the tag text
      {"\\<B>x", 0, {"\\<B>x|0|-1|-1|0"}},
      {"ab\\", 0, {"ab\\|0|-1|-1|0"}},
      // hostile shapes
      {"ab<cd", 0, {"ab|0|-1|-1|0"}},
      {"<A NAME=top", 0, {"|0|-1|-1|0"}},
      {"<A NAME=top>rest", 0, {"|0|-1|-1|0"}},
      {"<A HREF=\"a\">x<A HREF=\"b\">y</A>z</A>", 0,
       {"|0|-1|-1|0", "x|10000|-1|0|0", "y|10000|-1|0|0", "z|0|-1|-1|0"}},
  };
  for (const ParseCase& c : cases) {
    CHtmlDocument d(U(c.text), c.flags, 0x7FFF);
    EXPECT_EQ(RunList(d), c.runs) << c.text;
  }
}

TEST_F(HtmlTest, ColourNamesAreRead) {
  CHtmlDocument d(u"<BASEFONT COLOR=red>x", 0, 0x7FFF);
  ASSERT_EQ(d.runs.size(), 2u);
  EXPECT_EQ(d.runs[1].colour, ParseUnicodeColorName(u"red"));
  EXPECT_GE(d.runs[1].colour, 0);
}

TEST_F(HtmlTest, HeadTitleBodyColoursAndMargins) {
  std::u16string text = u"<TITLE>" + std::u16string(300, u'a') +
                        u"</TITLE><BODY TEXT=#00FF00 BGCOLOR=#0000FF LINK=7 VLINK=8 "
                        u"LEFTMARGIN=10 RIGHTMARGIN=3 TOPMARGIN=99999999999999 "
                        u"BOTTOMMARGIN=2>x</BODY>dropped";
  CHtmlDocument d(text, 0, 0x7FFF);
  EXPECT_EQ(d.title, std::u16string(255, u'a'));
  EXPECT_EQ(d.textColour, 0x03E0);
  EXPECT_EQ(d.backgroundColour, 0x001F);
  EXPECT_EQ(d.linkColour, 7);
  EXPECT_EQ(d.visitedColour, 8);
  EXPECT_EQ(d.marginLeft, 10);
  EXPECT_EQ(d.marginRight, 3);
  EXPECT_EQ(d.marginTop, kHtmlMaxMargin);  // saturated and clamped
  EXPECT_EQ(d.marginBottom, 2);
  EXPECT_EQ(RunList(d), std::vector<std::string>{"x|0|-1|-1|0"});
  CHtmlDocument plain(u"<BODY TEXT=#00FF00>x", 0x20, 1);
  EXPECT_EQ(plain.textColour, 1);
  EXPECT_EQ(plain.title, u"VELTRA ONLINE");
}

// The head looks at every "<" that is not escaped, also where the body reads
// no tag: inside another tag or its quoted values, and past the place where
// the body stops.
TEST_F(HtmlTest, HeadTagsCountWhereverTheHeadMeetsThem) {
  struct HeadCase {
    const char* text;
    const char* title;
    int32_t textColour;
    std::vector<std::string> runs;
  };
  const HeadCase cases[] = {
      {"<B <TITLE>>t</TITLE>x", ">t", 0x7FFF, {"|0|-1|-1|0", ">t|10|-1|-1|0", "x|10|-1|-1|0"}},
      {"<A HREF=\"<TITLE>\">x</A></TITLE>y", "\">x</A>", 0x7FFF,
       {"|0|-1|-1|0", "x|10000|-1|0|0", "|0|-1|-1|0"}},
      {"a</B><TITLE>t</TITLE>", "t", 0x7FFF, {"a|0|-1|-1|0"}},
      {"a<b<TITLE>t</TITLE>", "t", 0x7FFF, {"a|0|-1|-1|0", "t|10|-1|-1|0", "|10|-1|-1|0"}},
      {"<I>x<BODY", "VELTRA ONLINE", 0x7FFF, {"|0|-1|-1|0"}},
      {"<B>x</B><body text=red>y</body>z", "VELTRA ONLINE", 0x7C00, {"y|0|-1|-1|0"}},
      // escaped, the tag is text for both
      {"\\<TITLE>t</TITLE>", "VELTRA ONLINE", 0x7FFF, {"\\<TITLE>t|0|-1|-1|0"}},
  };
  for (const HeadCase& c : cases) {
    CHtmlDocument d(U(c.text), 0, 0x7FFF);
    EXPECT_EQ(d.title, U(c.title)) << c.text;
    EXPECT_EQ(d.textColour, c.textColour) << c.text;
    EXPECT_EQ(RunList(d), c.runs) << c.text;
  }
}

TEST_F(HtmlTest, RunAndLinkCaps) {
  std::u16string many;
  for (int i = 0; i < 2100; ++i) many += u"<BR>";
  EXPECT_EQ(CHtmlDocument(many, 0, 0).runs.size(), size_t(kHtmlMaxRuns));
  std::u16string links;
  for (int i = 0; i < 501; ++i) links += u"<A HREF=\"h\">x</A>";
  CHtmlDocument d(links, 0, 0);
  EXPECT_EQ(d.links.size(), size_t(kHtmlMaxLinks));
  ASSERT_FALSE(d.runs.empty());
  EXPECT_EQ(d.runs.back().text, u"x");
  EXPECT_EQ(d.runs.back().link, -1);  // the 501st is plain text
  EXPECT_EQ(d.runs.back().style, 0u);
}

// Everything a parse leaves in a document, as one string.
std::string DumpDocument(const CHtmlDocument& d) {
  std::string out;
  auto units = [&out](std::u16string_view t) {
    for (char16_t c : t) out += std::to_string(int(c)) + '.';
    out += '|';
  };
  units(d.title);
  for (int32_t v : {d.marginTop, d.marginRight, d.marginBottom, d.marginLeft, d.textColour,
                    d.backgroundColour, d.linkColour, d.visitedColour})
    out += std::to_string(v) + ',';
  for (const HtmlRun& r : d.runs) {
    units(r.text);
    out += std::to_string(r.colour) + ',' + std::to_string(r.style) + ',' +
           std::to_string(r.link) + ',' + std::to_string(r.indent) + ';';
  }
  for (const HtmlLink& l : d.links) {
    units(l.name);
    units(l.href);
    out += std::to_string(l.internal) + ',' + std::to_string(l.visited) + ',' +
           std::to_string(l.y) + ',' + std::to_string(l.areas.size()) + ';';
  }
  return out;
}

uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST_F(HtmlTest, LargeDocumentsParseToTheSameRuns) {
  // A long document of bold runs and breaks, and one of every tag, attribute
  // and escape in turn with a head; fixed digests of what the parse leaves.
  std::u16string blocks;
  const std::u16string words = u"lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  while (blocks.size() < 100000)
    blocks += u"<B>" + words + u"eiusmod tempor</B>" + words + u"incididunt ut labore<BR>";
  const std::u16string head = u"<html><TITLE>A \\<title\\></TITLE><body text=#00FF00 LINK=red "
                             u"leftmargin=12 TOPMARGIN=x7>";
  const char* pieces[] = {
      "<CENTER>centred</CENTER>", "<DIV ALIGN=\"right\">right</DIV>", "<P align=center>p</P>",
      "<BQ>quoted <I>it</I></BQ>", "<BASEFONT SIZE=6 COLOR=#0000FF>blue</BASEFONT>",
      "<basefont color=green size=small>g</basefont>", "<A NAME=\"top\">anchor</A>",
      "<A HREF=\"#top\">up</A>", "<a href=\"?TOPIC5\" INT>topic \\\"q\\\"</a>",
      "<H2>head</H2><H6>six</h6>", "<STRONG>s<EM>e</EM></STRONG>", "<SMALL>sm<BIG>bg</BIG></SMALL>",
      "\\<not a tag> \\\\ back", "<U>under</U><unknown tag>x</unknown>", "<B>un<I>closed",
      "</I></B>", "<BR><br/><Br >", "a > b", "<P>", "</P>", "<DIV>d</DIV>",
  };
  std::u16string body;
  for (int round = 0; body.size() < 30000; ++round)
    for (const char* piece : pieces) {
      body += U(piece);
      body += std::u16string(size_t(round % 5), u' ') + U(std::to_string(round));
    }
  const std::u16string tail = u"</BODY>after the body<TITLE>second";
  // Below the run cap, and above it.
  const std::u16string mixed = head + body.substr(0, 4000) + tail, longMixed = head + body + tail;
  const struct {
    const std::u16string* text;
    uint32_t flags;
    size_t runs;
    uint64_t digest;
  } cases[] = {
      {&blocks, 0, 1777, 6039170759882277520ull},
      {&mixed, 0, 353, 2752057484219768472ull},
      {&longMixed, 0, 2000, 16587491791968432013ull},
      // Without links an "</A>" closes at the top level and ends the text.
      {&body, kHtmlNoLinks, 16, 8874567718230238893ull},
      {&mixed, kHtmlAllBold, 353, 9532859277797011632ull},
      {&mixed, kHtmlPlainText, 1, 2761337961064454221ull},
      {&blocks, kHtmlAllItalic, 1777, 11616971303480324008ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text->size() << " units, flags " << c.flags);
    const CHtmlDocument d(*c.text, c.flags, 0x7FFF);
    EXPECT_EQ(d.runs.size(), c.runs);
    EXPECT_EQ(Fnv1a(DumpDocument(d)), c.digest);
  }
}

void* ParseNested(void* out) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) text += u"<B>";
  text += u"x";
  auto* runs = static_cast<std::vector<std::string>*>(out);
  *runs = RunList(CHtmlDocument(text, 0, 0));
  return nullptr;
}

TEST_F(HtmlTest, DeepNestingNeedsNoStack) {
  std::vector<std::string> runs;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, ParseNested, &runs), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  const std::vector<std::string> three = RunList(CHtmlDocument(u"<B><B><B>x", 0, 0));
  ASSERT_EQ(runs.size(), size_t(kHtmlMaxRuns));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(runs[i], three[i]);
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], "|10|-1|-1|0");
}

// Draws the document into a 200 x 200 surface.
std::vector<uint16_t> Draw(CHtmlDocument& d, int32_t width = 200, int32_t caret = -1,
                           int32_t selectionEnd = -1, int32_t* height = nullptr) {
  std::vector<uint16_t> pixels(size_t(width) * 200);
  const int32_t h = d.Render(pixels.data(), width, 200, nullptr, 0, caret, selectionEnd, false);
  if (height) *height = h;
  return pixels;
}

GumpRect AreaOf(const CHtmlDocument& d, size_t link) {
  EXPECT_LT(link, d.links.size());
  EXPECT_FALSE(d.links[link].areas.empty());
  return d.links[link].areas.empty() ? GumpRect{} : d.links[link].areas[0];
}

TEST_F(HtmlTest, ActivateLinkAt) {
  CHtmlDocument d(
      u"xx<BR><A NAME=\"top\">T</A><BR><BR><A HREF=\"#top\">go</A> <A HREF=\"?Topic7\">t</A> "
      u"<A HREF=\"?ForceTopic7\">f</A> <A HREF=\"?Index\">i</A> "
      u"<A HREF=\"http://example.test/a\">e</A> <A INT HREF=\"page\">n</A> <A HREF=\"\">z</A>"
      u" <A HREF=\"#none\">m</A>",
      0, 0x7FFF);
  ASSERT_EQ(d.links.size(), 9u);
  Draw(d);
  std::u16string href;
  auto click = [&](size_t link) {
    const GumpRect r = AreaOf(d, link);
    return d.ActivateLinkAt(r.left, r.top, href);
  };
  EXPECT_EQ(d.links[0].y, 18);
  EXPECT_EQ(click(1), 18);  // "#top": the named link's y
  EXPECT_TRUE(href.empty());
  EXPECT_TRUE(d.links[1].visited);
  EXPECT_EQ(click(2), -1);
  EXPECT_EQ(click(3), -1);
  // "?Topic7" only notes the topic; "?ForceTopic7" opens the help window.
  ASSERT_NE(g_ContextHelpGump, nullptr);
  ASSERT_FALSE(RecentHelpTopics.empty());
  EXPECT_EQ(RecentHelpTopics.front(), 7);
  EXPECT_EQ(RecentHelpTopics.size(), 1u);
  EXPECT_EQ(HelpHistory.front().kind, 1);
  EXPECT_EQ(click(4), -1);  // the window follows "?Index"
  EXPECT_EQ(HelpHistory.front().kind, 0);
  delete g_ContextHelpGump;
  ResetHelpState();
  g_VisitedLinks.counter = 499;
  EXPECT_EQ(click(5), 0);
  EXPECT_EQ(href, u"http://example.test/a");
  EXPECT_EQ(g_VisitedLinks.slots[499], u"http://example.test/a");
  EXPECT_EQ(click(6), 1);
  EXPECT_EQ(href, u"page");
  EXPECT_EQ(g_VisitedLinks.slots[0], u"page");  // counter mod 500
  EXPECT_EQ(g_VisitedLinks.historyPosition, 499);
  EXPECT_EQ(click(7), -1);  // empty href (no area: its run has no text... or -1)
  EXPECT_EQ(click(8), -1);  // an anchor that names nothing
  EXPECT_EQ(d.ActivateLinkAt(199, 199, href), -1);
  EXPECT_TRUE(href.empty());
}

// The help-topic link forms are matched letter for letter: a link written in
// another case is not a topic link and goes to the help window's own follower,
// which has no window to follow it here.
TEST_F(HtmlTest, HelpTopicLinksMatchTheirExactCase) {
  ResetHelpState();
  CHtmlDocument d(u"<A HREF=\"?topic7\">a</A> <A HREF=\"?FORCETOPIC8\">b</A> "
                  u"<A HREF=\"?Forcetopic9\">c</A> <A HREF=\"?Topic5\">d</A>",
                  0, 0x7FFF);
  ASSERT_EQ(d.links.size(), 4u);
  Draw(d);
  std::u16string href;
  auto click = [&](size_t link) {
    const GumpRect r = AreaOf(d, link);
    return d.ActivateLinkAt(r.left, r.top, href);
  };
  for (size_t link = 0; link < 3; ++link) {
    EXPECT_EQ(click(link), -1) << link;
    EXPECT_TRUE(RecentHelpTopics.empty()) << link;
    EXPECT_EQ(g_ContextHelpGump, nullptr) << link;
  }
  EXPECT_EQ(click(3), -1);
  ASSERT_EQ(RecentHelpTopics.size(), 1u);
  EXPECT_EQ(RecentHelpTopics.front(), 5);
  delete g_ContextHelpGump;
  ResetHelpState();
}

// The first column holding ink in rows [top, top + 18), or -1.
int32_t FirstInk(const std::vector<uint16_t>& p, int32_t width, int32_t top) {
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = top; y < top + 18; ++y)
      if (p[size_t(y) * size_t(width) + size_t(x)]) return x;
  return -1;
}

TEST_F(HtmlTest, AlignmentAndIndent) {
  struct Case {
    const char* text;
    int32_t start;
    int32_t top = 0;
  };
  const Case cases[] = {
      {"<CENTER>abc</CENTER>", (100 - 15 - 1) / 2},
      // the BQ's line feed is the first, the CENTER's moves down a line
      {"<BQ><CENTER>abc", 20 + (100 - 20 - 15 - 1) / 2, 18},
      {"<DIV ALIGN=RIGHT>abc</DIV>", 100 - 15 - 1},
      {"<DIV ALIGN=CENTER>abc</DIV>", (100 - 15 - 1) / 2},
      {"<BQ>abc", 20},
      {"abc", 0},
  };
  for (const Case& c : cases) {
    CHtmlDocument d(U(c.text), 0, 0x7FFF);
    EXPECT_EQ(FirstInk(Draw(d, 100), 100, c.top), c.start) << c.text;
  }
}

TEST_F(HtmlTest, MeasureTable) {
  struct Case {
    const char* text;
    uint32_t flags;
    int32_t width;
    int32_t outWidth, outHeight;
  };
  const Case cases[] = {
      {"", 0, 100, 0, 18},
      {"<BODY TOPMARGIN=3 BOTTOMMARGIN=4 LEFTMARGIN=2>", 0, 100, 2, 25},
      {"ab\ncd", 0, 100, 10, 36},
      {"ab\ncd", 0x0001, 100, 20, 18},  // single line: line feeds do nothing
      {"aaaa bbbb cccc", 0, 30, 20, 54},
      {"aaaa bbbb cccc", 0x0008, 30, 68, 18},
      {"<BIG>abcdefghij</BIG>", 0x0100, 60, 50, 18},  // loses BIG
      {"<BIG>abcdefghij</BIG>", 0x0100, 40, 30, 18},  // and takes SMALL
      {"<BIG>abcdefghij</BIG>", 0, 100, 70, 18},
      {"a<B>bbb", 0x0400, 100, 5, 18},  // the first run only
      {"<B>a", 0, 100, 6, 18},
      {"<I>a", 0, 100, 6, 18},
      {"<B><I>a", 0, 100, 7, 18},
      {"<SMALL>a b", 0, 100, 3 + html_test::kSpace + 3, 18},
      {"x<BR>", 0, 100, 5, 18},  // a closing line feed adds no line
  };
  for (const Case& c : cases) {
    CHtmlDocument d(U(c.text), c.flags, 0x7FFF);
    int32_t w = -1, h = -1;
    d.Measure(c.width, w, h);
    EXPECT_EQ(w, c.outWidth) << c.text;
    EXPECT_EQ(h, c.outHeight) << c.text;
  }
  SetTextShadow(true);  // the edge takes one pixel of the advance
  CHtmlDocument d(u"ab", 0, 0);
  int32_t w = 0, h = 0;
  d.Measure(100, w, h);
  EXPECT_EQ(w, 8);
}

TEST_F(HtmlTest, EllipsisEndsInExactlyThreeDots) {
  CHtmlDocument d(u"abcdefghijklmnopqrstuvwxyz\nxyz", 0x0010, 0x7FFF);
  const std::vector<uint16_t> p = Draw(d, 50);
  // Row 0: seven 4-wide letters, then three 1-wide dots 2 apart.
  std::string row;
  for (int32_t x = 0; x < 50; ++x) row.push_back(p[size_t(x)] ? '#' : '.');
  EXPECT_EQ(row, std::string("####.####.####.####.####.####.####.#.#.#.") + "." +
                     std::string(8, '.'));
  EXPECT_EQ(FirstInk(p, 50, 18), 0);
  EXPECT_NE(p[18 * 50 + 13], 0);  // "xyz" drawn normally
  EXPECT_EQ(p[18 * 50 + 15], 0);
}

TEST_F(HtmlTest, UnderlineOutlineAndLinkColours) {
  CHtmlDocument u(u"<U>ab</U>", 0, 0x7FFF);
  std::vector<uint16_t> p = Draw(u);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(p[14 * 200 + size_t(x)], 0x7FFF) << x;
  EXPECT_EQ(p[13 * 200 + 8], 0);
  for (uint32_t flag : {0x4000u, 0x8000u}) {
    CHtmlDocument d(u"<BODY TOPMARGIN=2 LEFTMARGIN=2>a", flag, 0x7FFF);
    p = Draw(d);
    auto at = [&](int32_t x, int32_t y) { return p[size_t(y) * 200 + size_t(x)]; };
    EXPECT_EQ(at(2, 2), 0x7FFF);
    EXPECT_EQ(at(6, 2), 1);  // right
    EXPECT_EQ(at(2, 8), 1);  // below
    EXPECT_EQ(at(1, 2), flag == 0x8000 ? 1 : 0);  // left
    EXPECT_EQ(at(2, 1), flag == 0x8000 ? 1 : 0);  // above
  }
  CHtmlDocument link(u"<A HREF=\"h\"><BASEFONT COLOR=#00FF00>x</BASEFONT></A>", 0, 0x7FFF);
  p = Draw(link);
  EXPECT_EQ(p[0], RgbToPixel(200, 200, 255));
  std::u16string href;
  link.ActivateLinkAt(0, 0, href);
  p = Draw(link);
  EXPECT_EQ(p[0], 0x7C00);
  // Another document with the same href shows it visited too.
  CHtmlDocument other(u"<A HREF=\"H\">x</A>", 0, 0x7FFF);
  EXPECT_EQ(Draw(other)[0], 0x7C00);
}

TEST_F(HtmlTest, ALinkOverThreeLinesRecordsThreeAreas) {
  CHtmlDocument d(u"<A HREF=\"http://example.test/\">aaaa bbbb cccc</A>", 0, 0x7FFF);
  Draw(d, 30);
  ASSERT_EQ(d.links[0].areas.size(), 3u);
  EXPECT_EQ(d.links[0].areas[0], (GumpRect{0, 0, 20, 18}));
  EXPECT_EQ(d.links[0].areas[1], (GumpRect{0, 18, 20, 36}));
  EXPECT_EQ(d.links[0].areas[2], (GumpRect{0, 36, 20, 54}));
  std::u16string href;
  EXPECT_EQ(d.ActivateLinkAt(10, 40, href), 0);
  EXPECT_EQ(href, u"http://example.test/");
}

TEST_F(HtmlTest, SelectionAndCaret) {
  for (bool use565 : {false, true}) {
    SetUse565(use565);
    const uint16_t blank = use565 ? 0xFFFF : 0x7FFF;
    CHtmlDocument d(u"a\nb", 0, 0x7FFF);
    std::vector<uint16_t> p = Draw(d, 200, 0, 2);  // 'a' and the line feed
    EXPECT_EQ(p[0], use565 ? 0x8000 : 0);  // glyph pixel inverted
    EXPECT_EQ(p[10 * 200], blank);  // empty pixel inverted
    EXPECT_EQ(p[10 * 200 + 12], blank);  // the line feed: 8 pixels from x 5
    EXPECT_EQ(p[10 * 200 + 13], 0);
    EXPECT_EQ(p[30 * 200], 0);  // "b" is not selected
  }
  SetUse565(false);
  CHtmlDocument d(u"ab", 0, 0x7FFF);
  std::vector<uint16_t> p = Draw(d, 200, 1, 1);  // caret before 'b'
  EXPECT_EQ(p[10 * 200 + 5], 0x7FFF);
  p = Draw(d, 200, 1, 2);  // 'b' selected: no caret line
  EXPECT_EQ(p[0 * 200 + 5], 0);
  p = Draw(d, 200, 2, 2);  // at the end
  EXPECT_EQ(p[10 * 200 + 10], 0x7FFF);
  CHtmlDocument empty(u"", 0, 0x7FFF);
  p = Draw(empty, 200, 0, 0);
  EXPECT_EQ(p[10 * 200], 0x7FFF);
}

TEST_F(HtmlTest, IndexAndPointRoundTripOnWrappedText) {
  CHtmlDocument d(u"aaaa bbbb cccc\ndd", 0, 0x7FFF);
  const GumpRect area{3, 4, 33, 200};
  for (int32_t i = 0; i <= 17; ++i) {
    int32_t x = 0, y = 0;
    d.PointOfIndex(i, x, y, area, 0);
    EXPECT_EQ(d.IndexAtPoint(x, y, area, 0), i) << i;
  }
  int32_t x = 0, y = 0;
  d.PointOfIndex(5, x, y, area, 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(d.IndexAtPoint(0, 0, area, 0), -1);  // above the text
  EXPECT_EQ(d.IndexAtPoint(100, 4, area, 0), 4);  // beyond the first line
  EXPECT_EQ(d.IndexAtPoint(0, 190, area, 0), 17);  // below: the end
  CHtmlDocument readOnly(u"ab", kHtmlReadOnly, 0);
  EXPECT_EQ(readOnly.IndexAtPoint(3, 4, area, 0), -1);
}

}  // namespace
