// The offline help: the index file, the pages, the history, the links, the
// server's help message and the context help window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/language.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "services/help.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/ui/html_fixture.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/unicode_input.h"

namespace {

// Fields are separated by tabs: topic id, title, summary and body message numbers, then related
// ids. "#" starts a comment line and "@" marks a topic that is loaded but left out of the index
// page. The odd lines are there for the loader's edge cases.
std::string IndexFile() {
  std::string file;
  file += "# comment line\r\n";
  file += "5\t3000005\t3000105\t3000205\r\n";
  file += "7\t3000007\t3000107\t3000207\t5\t9\r\n";
  file += "@8\t3000008\t3000108\t3000208\r\n";
  file += "7\t0\t0\t0\t12\r\n";  // fewer than four non-zero fields: adds related id 12
  file += "9\t3000009\t3000109\t3000209\t5\r\n";
  // The run of ones makes the line too long for the loader, so topic 11 must not appear at all.
  file += "11\t3000011\t3000111\t3000211\t" + std::string(511 - 16, '1') + "\r\n";
  file += "13\tabc\t3000113\t3000213\r\n";  // "abc" reads 0: only related ids
  return file;
}

// Gives each test a temporary data directory with a language list and an index file, a small
// message table and solid button art. `InitHelp` is left to the tests, so that one can remove the
// index file first.
class HelpTest : public html_test::HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    using namespace testsupport;
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(dir_.File("helpindx.dat"), IndexFile());
    // The files and the root must be in place before the languages and tables are loaded, because
    // loading looks for them there.
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    InitLanguages();
    LoadClilocAndStringTables();
    // The test's messages go in after the normal load. "\xC3\x89" is the UTF-8 form of a capital E
    // with acute, used by the search test for case folding.
    GetClilocTable()->LoadBytes(ClilocFile({{3000005, "Five"},        {3000105, "fifth summary"},
                           {3000205, "Body five"},   {3000007, "Seven Title"},
                           {3000107, "about the alpha"}, {3000207, "Body seven"},
                           {3000008, "Eight"},       {3000108, "hidden"},
                           {3000208, "Body eight"},  {3000009, "Nine"},
                           {3000109, "beta stuff"},  {3000209, "Alpha body \xC3\x89"},
                           {3010000, "Help"},        {3010002, "Back"},
                           {3010003, "Index"},       {3010004, "Recent"},
                           {3010005, "Search"},      {3010007, "Related"},
                           {3010011, "No results"}}));
    ResetHelpState();
    for (int32_t a = 2600; a <= 2608; ++a) testdata::RegisterSolidGumpArt(a, 10, 10, 0x0123);
    // The width matters here: 60 lets four buttons fit across the window with this art, while 2443
    // is the wider art used when they do not.
    testdata::RegisterSolidGumpArt(2445, 60, 20, 0x0222);
    testdata::RegisterSolidGumpArt(2443, 90, 20, 0x0333);
    testdata::RegisterSolidGumpArt(3507, 100, 20, 0x0444);
  }
  void TearDown() override {
    // The window goes first, while the help state and message table still exist. Deleting a null
    // pointer is harmless, so tests without a window need nothing special.
    delete g_ContextHelpGump;
    ResetHelpState();
    FreeClilocTable();
    HtmlTest::TearDown();
  }
  // Gives the text the message table returns for a number, so expectations follow its answer for
  // numbers with no entry. A null string becomes an empty one.
  static std::u16string Message(int32_t n) {
    CWideString text;
    GetClilocString(text, n, 0, 0);
    return text.CStr() ? std::u16string(text.CStr()) : std::u16string();
  }
  // Runs a page builder on an empty string and returns the result, which lets a page be compared
  // in one expression.
  std::u16string Page(void (*build)(std::u16string&)) {
    std::u16string out;
    build(out);
    return out;
  }
  testsupport::TempDir dir_;
};

TEST_F(HelpTest, IndexFileTopicsAndRelatedIds) {
  InitHelp();
  // A fresh start puts one entry in the history, the index page, which is kind 0.
  ASSERT_EQ(HelpHistory.size(), 1u);
  EXPECT_EQ(HelpHistory.front().kind, 0);
  EXPECT_EQ(HelpTopicMap.count(5), 1u);
  EXPECT_EQ(HelpTopicMap.count(11), 0u);  // the 511-character line is skipped
  EXPECT_EQ(HelpTopicMap.at(8).listed, 0);
  EXPECT_EQ(HelpTopicMap.at(7).titleMessage, 3000007);
  // 5 and 9 come from the topic's own line; 12 was appended by the later short line with the same
  // id, which left the title untouched.
  EXPECT_EQ(HelpTopicMap.at(7).related, (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(HelpTopicMap.at(9).related, (std::vector<int32_t>{5}));
  // A short line for a new id makes a listed record with message 0.
  EXPECT_EQ(HelpTopicMap.at(13).titleMessage, 0);
  EXPECT_TRUE(HelpTopicMap.at(13).related.empty());
}

TEST_F(HelpTest, DecimalFieldsSaturate) {
  const std::string line = "99999999999\t-99999999999\t1\t1\n";
  // 99999999999 does not fit 32 bits and becomes 2147483647 as the topic id; the negative field
  // stops at -2147483648. The expected value is written as a subtraction because 2147483648 is too
  // large for a plain int literal.
  LoadHelpIndexFromBytes({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
  ASSERT_EQ(HelpTopicMap.count(2147483647), 1u);
  EXPECT_EQ(HelpTopicMap.at(2147483647).titleMessage, -2147483647 - 1);
}

TEST_F(HelpTest, MissingFileGivesEmptyPages) {
  // The fixture has already written the file, so it is removed here before `InitHelp` reads it.
  std::remove(dir_.File("helpindx.dat").c_str());
  InitHelp();
  EXPECT_TRUE(HelpTopicMap.empty());
  EXPECT_EQ(Page(BuildCurrentHelpPage), u"");
  std::u16string topic;
  BuildTopicPage(7, topic);
  EXPECT_EQ(topic, u"");
}

TEST_F(HelpTest, PagesAsHtml) {
  InitHelp();
  // Topic 13 and the unknown topic 12 have no title message of their own, so their rows show
  // whatever message 0 gives.
  const std::u16string zero = Message(0);
  // Rows come in id order. A topic with related ids gets a "[+]" link, one without gets three
  // spaces in its place, and the unlisted topic 8 is missing.
  EXPECT_EQ(Page(BuildHelpIndexPage),
            u"   <A HREF=\"?5\">Five</A><BR>"
            u"<A HREF=\"?RelatedTopics7\">[+]</A> <A HREF=\"?7\">Seven Title</A><BR>"
            u"<A HREF=\"?RelatedTopics9\">[+]</A> <A HREF=\"?9\">Nine</A><BR>"
            u"   <A HREF=\"?13\">" + zero + u"</A><BR>");
  std::u16string page;
  BuildTopicPage(7, page);
  EXPECT_EQ(page, u"<U>SEVEN TITLE</U> <A HREF=\"?RelatedTopics7\">Related</A><BR>Body seven");
  BuildTopicPage(5, page);
  EXPECT_EQ(page, u"<U>FIVE</U><BR>Body five");
  // The page starts with the topic's own title in capitals, then has one row for each related id.
  // Id 12 has no record, and looking it up must not create one.
  BuildRelatedTopicsPage(7, page);
  EXPECT_EQ(page, u"<A HREF=\"?7\">SEVEN TITLE</A><BR>   <A HREF=\"?5\">Five</A><BR>"
                  u"<A HREF=\"?RelatedTopics9\">[+]</A> <A HREF=\"?9\">Nine</A><BR>"
                  u"   <A HREF=\"?12\">" + zero + u"</A><BR>");
  EXPECT_EQ(HelpTopicMap.count(12), 0u);  // no phantom topic
  // `page` still holds the previous page, so this also shows that the builder clears its output
  // for an unknown topic.
  BuildRelatedTopicsPage(0, page);
  EXPECT_EQ(page, u"");
}

TEST_F(HelpTest, LongTitlesKeepTheirRowClosed) {
  // The 600-letter title checks that a long row still ends with its closing tag and line break.
  const std::string line = "20\t3000020\t1\t1\n";
  LoadHelpIndexFromBytes({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
  GetClilocTable()->LoadBytes(testsupport::ClilocFile({{3000020, std::string(600, 'x')}}));
  const std::u16string page = Page(BuildHelpIndexPage);
  EXPECT_EQ(page, u"   <A HREF=\"?20\">" + std::u16string(600, u'x') + u"</A><BR>");
}

TEST_F(HelpTest, SearchAndRecentTopics) {
  InitHelp();
  EXPECT_EQ(SearchHelpTopics(nullptr), 0);
  // "beta" finds 9; "ALPHA" finds 7 (summary) and 9 (body) once each.
  EXPECT_EQ(SearchHelpTopics(u"beta\tALPHA"), 2);
  // Results follow the search words first: "beta" puts 9 in front, then "ALPHA" adds 7 and does
  // not repeat 9.
  EXPECT_EQ(HelpSearchResults, (std::vector<int32_t>{9, 7}));
  EXPECT_EQ(Page(BuildSearchResultsPage),
            u"<A HREF=\"?9\">Nine</A><BR><A HREF=\"?7\">Seven Title</A><BR>");
  EXPECT_EQ(SearchHelpTopics(u"\u00e9"), 0);  // only ASCII letters fold
  EXPECT_EQ(Page(BuildSearchResultsPage), u"No results");
  ShowHelpTopic(7, false);
  ShowHelpTopic(5, false);
  ShowHelpTopic(7, false);
  // Showing 7 again moves it to the front instead of adding it twice.
  EXPECT_EQ(RecentHelpTopics, (std::deque<int32_t>{7, 5}));
  EXPECT_EQ(Page(BuildRecentTopicsPage),
            u"<A HREF=\"?7\">Seven Title</A><BR><A HREF=\"?5\">Five</A><BR>");
  EXPECT_TRUE(g_HelpButtonBlinking);  // no window was there to show them
}

TEST_F(HelpTest, HistoryAndRecentLimits) {
  InitHelp();
  // The initial index entry and 40 topics would make 41 entries; the history keeps 31 and the
  // recent list 16, newest first. Ids without a record count too.
  for (int32_t i = 1; i <= 40; ++i) ShowHelpTopic(i, false);
  EXPECT_EQ(HelpHistory.size(), 31u);
  EXPECT_EQ(RecentHelpTopics.size(), 16u);
  EXPECT_EQ(RecentHelpTopics.front(), 40);
  ResetHelpState();
  InitHelp();
  std::u16string page;
  // With a single entry there is nothing to go back to, so the entry stays and its page is built
  // again.
  HelpGoBack(page);
  EXPECT_EQ(page, Page(BuildHelpIndexPage));
  EXPECT_EQ(HelpHistory.size(), 1u);
  ShowHelpTopic(5, false);
  // Now there are two entries: the one for topic 5 is removed and the index below it is built.
  HelpGoBack(page);
  EXPECT_EQ(HelpHistory.size(), 1u);
  EXPECT_EQ(page, Page(BuildHelpIndexPage));
}

TEST_F(HelpTest, FollowLinkTable) {
  InitHelp();
  g_ContextHelpGump = new CContextHelpGump();
  struct Row {
    const char16_t* href;
    int32_t kind, topic;
    bool pushed;
  };
  // Kind 0 is the index, 1 a topic and 2 related topics. Names match in either case, a missing
  // number reads as topic 0, and text that is neither a name nor a number adds no history entry.
  const Row rows[] = {
      {u"?RelatedTopics7", 2, 7, true}, {u"?relatedtopics", 2, 0, true}, {u"?INDEX", 0, 0, true},
      {u"?index", 0, 0, true},          {u"?7", 1, 7, true},             {u"?abc", 0, 0, false},
  };
  for (const Row& r : rows) {
    const size_t before = HelpHistory.size();
    g_ContextHelpGump->FollowLink(r.href);
    if (!r.pushed) {
      EXPECT_EQ(HelpHistory.size(), before);
      continue;
    }
    EXPECT_EQ(HelpHistory.front().kind, r.kind);
    EXPECT_EQ(HelpHistory.front().topic, r.topic);
  }
}

TEST_F(HelpTest, WindowButtonsSearchAndDragging) {
  InitHelp();
  auto* w = new CContextHelpGump();
  g_ContextHelpGump = w;
  EXPECT_EQ(w->x, (GetScreenWidth() - 400) / 2);
  EXPECT_EQ(w->y, (GetScreenHeight() - 300) / 2);
  // 4 * 60 + 84 < 400: art 2445, s = (79 - 60) * 4 / 3 = 25.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w->buttons[i]->artId, 2445);
    EXPECT_EQ(w->buttons[i]->x, 42 + i * 85);
    EXPECT_EQ(w->buttons[i]->y, 260);
  }
  // 38 + 255 - 100 gives 193, with 85 as the step between buttons: 60 of art and a gap of 25.
  EXPECT_EQ(w->searchX, 38 + 3 * 85 - 100);
  delete w;
  // At 80 wide the sum is 4 * 80 + 84 = 404, which no longer fits in 400, so the window changes to
  // art 2443.
  testdata::RegisterSolidGumpArt(2445, 80, 20, 0x0222);
  w = new CContextHelpGump();
  g_ContextHelpGump = w;
  EXPECT_EQ(w->buttons[1]->artId, 2443);
  // The gap is now negative and the division rounds toward zero: -44 / 3 is -14, so the button
  // stands at 118 and overlaps its neighbour.
  EXPECT_EQ(w->buttons[1]->x, 42 + 90 + (79 - 90) * 4 / 3);

  const size_t before = HelpHistory.size();
  // Button 3 works in two steps: the first press opens the search field and hides the first
  // button, the next one runs the search and restores it.
  w->OnButton(3);
  ASSERT_NE(w->searchField, nullptr);
  EXPECT_EQ(w->buttons[0]->visible, 0);
  w->OnButton(3);  // empty text: a search entry that builds nothing
  EXPECT_EQ(w->searchField, nullptr);
  EXPECT_EQ(w->buttons[0]->visible, 1);
  EXPECT_EQ(HelpHistory.size(), before + 1);
  EXPECT_EQ(HelpHistory.front().kind, 3);
  w->OnButton(3);
  w->searchField->SetText(u"beta");
  // Enter takes the same path as the second press: it adds a search entry with the text and fills
  // the results.
  w->HandleEnterKey();
  EXPECT_EQ(HelpHistory.front().text, u"beta");
  EXPECT_EQ(HelpSearchResults, (std::vector<int32_t>{9}));

  // Fixed in place: no dragging, buttons still work.
  w->movable = 0;
  const int32_t x0 = w->x;
  w->HandleLeftButtonDown(5, 5);
  w->HandleCapturedMouseMove(30, 30);
  w->HandleLeftButtonUp(30, 30);
  EXPECT_EQ(w->x, x0);
  w->OnButton(1);
  EXPECT_EQ(HelpHistory.front().kind, 0);
  w->movable = 1;
  w->HandleLeftButtonDown(5, 5);
  // The window moves by the distance from the press point, here 15 - 5 = 10.
  w->HandleCapturedMouseMove(15, 5);
  EXPECT_EQ(w->x, x0 + 10);
  w->HandleLeftButtonUp(15, 5);
  // Kept on right click, then closed by one.
  w->keepOnRightClick = 1;
  w->HandleRightButtonUp(1, 1);
  ASSERT_EQ(g_ContextHelpGump, w);
  w->keepOnRightClick = 0;
  w->HandleRightButtonUp(1, 1);
  EXPECT_EQ(g_ContextHelpGump, nullptr);
}

TEST_F(HelpTest, HelpMessageTable) {
  InitHelp();
  // Builds a message with a five-byte header, so `fields` starts at the subcommand byte. Only the
  // low length byte is filled in, which limits a message to 255 bytes.
  auto message = [](std::vector<uint8_t> fields) {
    std::vector<uint8_t> p = {0xBF, 0, 0, 0, 0x17};
    p.insert(p.end(), fields.begin(), fields.end());
    p[2] = uint8_t(p.size());
    HandleHelpMessage(p, 2);
  };
  message({1, 0, 0, 0, 7});  // short: nothing
  EXPECT_EQ(HelpHistory.size(), 1u);
  // Subcommand 1 carries a four-byte topic and a flag. Flag 0 adds the topic without a window and
  // lets the help button blink; flag 1, further down, opens the window.
  message({1, 0, 0, 0, 7, 0});
  EXPECT_EQ(g_ContextHelpGump, nullptr);
  EXPECT_TRUE(g_HelpButtonBlinking);
  message({2});
  EXPECT_FALSE(g_HelpButtonBlinking);
  message({1, 0, 0, 0, 5, 1});
  ASSERT_NE(g_ContextHelpGump, nullptr);
  EXPECT_EQ(HelpHistory.front().topic, 5);
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  // The second byte picks a place on the screen: 9 is bottom right, 5 the centre and 1 top left.
  // After 0 the window is still at the centre x that 5 gave it.
  message({3, 9});
  EXPECT_EQ(g_ContextHelpGump->x, sw - 400);
  EXPECT_EQ(g_ContextHelpGump->y, sh - 300);
  message({3, 5});
  EXPECT_EQ(g_ContextHelpGump->x, (sw - 400) / 2);
  EXPECT_EQ(g_ContextHelpGump->y, (sh - 300) / 2);
  message({3, 0});
  EXPECT_EQ(g_ContextHelpGump->x, (sw - 400) / 2);
  message({3, 1});
  EXPECT_EQ(g_ContextHelpGump->x, 0);
  EXPECT_EQ(g_ContextHelpGump->y, 0);
  // The byte means "fixed", so `movable` becomes its opposite.
  message({4, 1});
  EXPECT_EQ(g_ContextHelpGump->movable, 0);
  message({4, 0});
  EXPECT_EQ(g_ContextHelpGump->movable, 1);
  message({5, 1});
  EXPECT_EQ(g_ContextHelpGump->keepOnRightClick, 1);
  message({5});  // short: nothing
  EXPECT_EQ(g_ContextHelpGump->keepOnRightClick, 1);
  // A message that ends after the header has no subcommand byte to read; the handler must simply
  // return.
  message({});
}

}  // namespace
