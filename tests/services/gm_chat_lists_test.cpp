// The GM chat line list: recycling at its maximum, following the newest line
// only at the bottom, the editing limit, appending with "$", the line under
// the pointer, and the scroll bar's strip.
#include <gtest/gtest.h>

#include <string>

#include "services/gm_chat_lists.h"
#include "services/translation.h"
#include "tests/ui/text_window_fixture.h"
#include "view/cursor.h"

namespace {

using namespace textwin_test;

// The owner panel records what a list or bar reports to it (sizes, entered lines, button presses),
// so the tests check callbacks by reading these records.
class GmChatListTest : public TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    owner = new RecordingPanel(0, 0, 300, 300);
  }
  // The default height of 36 shows two 18-unit lines. The 9 is the tag that comes back in the size
  // report to the owner.
  CGmChatLineListGump* Make(int32_t maximum, int32_t h = 36) {
    auto* list = new CGmChatLineListGump(owner, 0, 1, maximum, 9, 0x0421);
    list->SetRect(0, 0, 120, h);
    return list;
  }
  static void Add(CGmChatLineListGump* list, std::u16string_view text) {
    list->AddLine(text, 0x7C00, 0x001F, -1, -1, "deu");
  }
  RecordingPanel* owner = nullptr;
};

TEST_F(GmChatListTest, AMaximumOfOneKeepsOnlyTheNewest) {
  CGmChatLineListGump* list = Make(1);
  Add(list, u"first");
  Add(list, u"second");
  ASSERT_EQ(list->Lines().size(), 1u);
  EXPECT_EQ(list->Lines().back().text, u"second");
  EXPECT_STREQ(list->Lines().back().tag, "deu");
  EXPECT_EQ(list->contentHeight, 18);
  // The scroll position names the bottom edge of the view, so at the newest line it equals the
  // content height, even where the content is shorter than the view.
  EXPECT_EQ(list->scrollPosition, 18);
  EXPECT_EQ(owner->sizes.back().tag, 9);
}

TEST_F(GmChatListTest, TheViewFollowsOnlyAtTheBottom) {
  CGmChatLineListGump* list = Make(100);
  for (int i = 0; i < 4; ++i) Add(list, u"line");
  EXPECT_EQ(list->scrollPosition, 72);
  // 40 is below the content height of 72, so the fifth line raises the height to 90 and leaves the
  // position alone.
  list->scrollPosition = 40;  // scrolled up
  Add(list, u"more");
  EXPECT_EQ(list->scrollPosition, 40);
  EXPECT_EQ(list->contentHeight, 90);
  // 90 equals the content height, so the list counts as being at the bottom and the next line
  // takes it to 108.
  list->scrollPosition = 90;
  Add(list, u"last");
  EXPECT_EQ(list->scrollPosition, 108);
}

TEST_F(GmChatListTest, EditingStopsAt1023Units) {
  CGmChatLineListGump* list = Make(10);
  Add(list, std::u16string(1022, u'a'));
  // The caret goes to the end because typed units are inserted there; the last unit then shows
  // which key was accepted.
  list->caret = 1022;
  list->HandleKey(u'b');
  EXPECT_EQ(list->Lines().back().text.size(), 1023u);
  list->HandleKey(u'c');
  EXPECT_EQ(list->Lines().back().text.size(), 1023u) << "refused";
  EXPECT_EQ(list->Lines().back().text.back(), u'b');
}

TEST_F(GmChatListTest, AppendToNewestWithDollarEnters) {
  CGmChatLineListGump* list = Make(10);
  Add(list, u"/go");
  list->AppendToNewest(u"to");
  EXPECT_EQ(list->Lines().back().text, u"/goto");
  EXPECT_TRUE(owner->entered.empty());
  // The "$" itself is not part of the entered line: "/goto" plus "Bob" reaches the owner.
  list->AppendToNewest(u"Bob$");
  ASSERT_EQ(owner->entered.size(), 1u);
  EXPECT_EQ(owner->entered[0], u"/gotoBob");
  ASSERT_EQ(list->Lines().size(), 2u) << "the entered line stays above a new empty one";
  EXPECT_EQ(list->Lines().back().text, u"");
  EXPECT_EQ(list->caret, 0);
}

TEST_F(GmChatListTest, LineAtCursor) {
  // Lines sit against the bottom of the 60-high view: "new" covers 42 to 60, "old" 24 to 42, and
  // above 24 is blank. The last two points lie right of the 120 width and below the view.
  CGmChatLineListGump* list = Make(10, 60);
  Add(list, u"old");
  Add(list, u"new");
  struct Case {
    int32_t x, y;
    const char16_t* line;
  } cases[] = {
      {5, 50, u"new"}, {5, 30, u"old"}, {5, 10, nullptr}, {200, 50, nullptr}, {5, 70, nullptr}};
  for (const Case& c : cases) {
    OnMouseMove(c.x, c.y);
    const ChatLine* line = list->LineAtCursor(nullptr);
    if (!c.line) {
      EXPECT_EQ(line, nullptr) << c.x << "," << c.y;
    } else {
      ASSERT_NE(line, nullptr) << c.x << "," << c.y;
      EXPECT_EQ(line->text, c.line);
    }
  }
}

TEST_F(GmChatListTest, TranslatedLinesArriveInTheList) {
  CGmChatLineListGump* list = Make(10);
  AppendTranslatedLine(list, nullptr, u"Bob: ", u"hello");
  // A null prefix adds nothing in front of the text.
  AppendTranslatedLine(list, nullptr, nullptr, u"alone");
  ASSERT_EQ(list->Lines().size(), 2u);
  EXPECT_EQ(list->Lines().front().text, u"Bob: hello");
  EXPECT_EQ(list->Lines().back().text, u"alone");
}

TEST_F(GmChatListTest, ScrollBarIsATrackStripTwoPixelsWider) {
  auto* bar = new CGmChatScrollBarGump(owner);
  bar->SetRect(3, 4, 100);
  EXPECT_EQ(bar->width, kArrowW + 2);
  EXPECT_EQ(bar->height, 100);
  EXPECT_TRUE(bar->IsGmChatPart());
  EXPECT_FALSE(bar->IsTextWindowPart());
  // The press is passed on to the owner with its number unchanged.
  bar->HandleButtonPressed(1);
  ASSERT_EQ(owner->buttons.size(), 1u);
  EXPECT_EQ(owner->buttons[0], 1);
}

}  // namespace
