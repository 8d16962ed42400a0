// The page-queue view's command menu: the tree it offers and, per chosen
// id, what is spoken, sent and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "net/builders.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "view/cursor.h"
#include "world/world_objects.h"
#include "services/page_queue.h"
#include "services/page_queue_menu.h"
#include "tests/ui/html_fixture.h"
#include "ui/gump_list.h"
#include "ui/html_gump.h"
#include "world/player.h"

using html_test::HtmlTest;

namespace {

// Plays the staff member's side of the page-queue view. SetUp writes a fixed call into the global
// PageQueueCall, Choose tells the headless display which menu id the popup will return, and a
// right press on the view then runs that command. Spoken lines are captured and compared as text,
// and closing is seen through handles that empty when the view deletes itself. The remaining tests
// compare the close packets byte for byte and read the target answer that a left press leaves
// waiting to be sent.
class PageQueueTest : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    // 0x1234 is 4660 in decimal, the number in the expected "=fl #4660" lines: those commands
    // follow the player and not the caller, 77.
    g_PlayerSerial = 0x1234;
    // The call is global, so it is reset as a whole. Otherwise a serial or callId set by one test
    // would reach the next.
    PageQueueCall = PageQueueCallState{};
    PageQueueCall.serial = 77;
    PageQueueCall.x = 100;
    PageQueueCall.y = 200;
    PageQueueCall.z = 5;
    PageQueueCall.facet = 1;
    PageQueueCall.id = "call-9";
    view = new CHtmlGump(nullptr, 1, kHtmlReadOnly, 0, true);
    view->SetRect(0, 0, 100, 100);
    view->pageQueueMode = 1;
    PageQueueView = view;
  }
  void TearDown() override {
    platform::GetHeadlessDisplay()->SetPopupMenuChoice(0);
    g_PlayerSerial = 0;
    HtmlTest::TearDown();
  }
  // The calls noted, with each line spoken as "SendAsciiSpeechAsUnicode:"
  // and its text first.
  std::vector<std::string> Choose(int id) {
    // Cleared first, so that the result holds only what this choice caused.
    speech_.Clear();
    platform::GetHeadlessDisplay()->SetPopupMenuChoice(id);
    // The popup answers during this call, so the choice has to be set before it. Commands such as
    // 24 and 1 delete the view inside it, so the view must not be touched afterwards.
    view->HandleRightButtonDown(5, 5);
    std::vector<std::string> calls;
    for (const std::string& s : speech_.Spoken()) calls.push_back("SendAsciiSpeechAsUnicode:" + s);
    return calls;
  }
  CHtmlGump* view = nullptr;
  testsupport::SpeechCapture speech_;
};

TEST_F(PageQueueTest, TheMenuTree) {
  // Choice 0 picks nothing. The menu is still built and recorded by the display, and the view
  // stays open.
  Choose(0);
  const auto& menu = platform::GetHeadlessDisplay()->LastPopupMenu();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].label, "&Player");
  EXPECT_EQ(menu[0].children.size(), 7u);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(menu[2].label, "&Done");
  ASSERT_EQ(menu[2].children.size(), 24u);
  EXPECT_TRUE(menu[2].children[4].separator);   // after "Harassment - Invalid"
  EXPECT_TRUE(menu[2].children[22].separator);  // after "Unattended Macroing"
  EXPECT_EQ(menu[2].children[23].id, 14);
  EXPECT_EQ(menu[4].id, 1);
  EXPECT_TRUE(IsValidObject(view));
}

TEST_F(PageQueueTest, ChosenCommandsAreSpoken) {
  const struct {
    int id;
    const char* spoken;
  } cases[] = {
      {20, "=go #77"},          {21, "=tp (100 200 5) l"}  /* facet 1's name starts with L */, {5, "=tr #77"},
      {3, "=ip #77"},           {46, "=ss 77"},            {47, "=fl #77"},
      {48, "=fl #4660"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Choose(c.id), std::vector<std::string>{std::string("SendAsciiSpeechAsUnicode:") +
                                                      c.spoken})
        << c.id;
  }
  // With serial 0 the same id 47 that spoke "=fl #77" above falls back to the player's own serial.
  PageQueueCall.serial = 0;  // Follow without a call follows the player
  EXPECT_EQ(Choose(47), std::vector<std::string>{"SendAsciiSpeechAsUnicode:=fl #4660"});
  EXPECT_TRUE(IsValidObject(view));
}

TEST_F(PageQueueTest, EscalateCategoriesAndClose) {
  // This 14 is the call's id, which the escalate gump has to carry; the 14 passed to Choose is a
  // menu id. Escalating keeps the view open, while a category such as 24 closes it.
  PageQueueCall.callId = 14;
  EXPECT_EQ(Choose(14), (std::vector<std::string>{"SendAsciiSpeechAsUnicode:=fl #4660"}));
  bool escalating = false;
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (g->IsEscalateGump()) escalating = static_cast<CEscalateGump*>(g)->callId == 14;
  EXPECT_TRUE(escalating);
  EXPECT_TRUE(IsValidObject(view));  // nothing more
  GumpHandle handle(view);
  EXPECT_EQ(Choose(24), std::vector<std::string>{"SendAsciiSpeechAsUnicode:=fl #4660"});
  EXPECT_EQ(handle.Get(), nullptr);  // the view deleted itself
  EXPECT_EQ(PageQueueView.Get(), nullptr);

  // The first view deleted itself, so id 1 needs a new one, registered in PageQueueView as SetUp
  // does.
  view = new CHtmlGump(nullptr, 1, kHtmlReadOnly, 0, true);
  view->pageQueueMode = 1;
  PageQueueView = view;
  handle = view;
  Choose(1);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(PageQueueView.Get(), nullptr);
  // The view is gone, and the member must not keep pointing at it.
  view = nullptr;
}

TEST_F(PageQueueTest, ClosePacketsByCallType) {
  // Type -16 closes with a page-queue command carrying the call's id text, while 0 closes with
  // plain text command 219. The category, 24, goes out as text in both.
  for (int32_t type : {0, -16}) {
    PageQueueCall.callId = uint32_t(type);
    PacketBuffer visibility, close, expectedVisibility, expectedClose;
    BuildPageQueueClosePackets(24, visibility, close);
    BuildTextCommand(expectedVisibility, 107, "vislist 0");
    if (type == -16) {
      BuildPageQueueCommand(expectedClose, "call-9", "CLOSE", u"24", u"No Details");
    } else {
      BuildTextCommand(expectedClose, 219, "24");
    }
    auto bytes = [](const PacketBuffer& p) {
      return std::vector<uint8_t>(p.Bytes().begin(), p.Bytes().end());
    };
    EXPECT_EQ(bytes(visibility), bytes(expectedVisibility));
    EXPECT_EQ(bytes(close), bytes(expectedClose)) << type;
    EXPECT_EQ(close.Id(), 0x12);
    EXPECT_EQ(close.Bytes()[3], type == -16 ? 0xF7 : 219);
  }
}

}  // namespace

// While a target is asked for, a press on the call's view answers it with
// the caller; without a pending target, or without the caller in the
// world, a press answers nothing.
TEST_F(PageQueueTest, APressOnTheCallAnswersAPendingTargetWithTheCaller) {
  // Constructing the mobile is enough to register it under serial 77, which the next line
  // confirms. The third case uses 78, which no object has.
  auto* caller = new CMobile(77, 400, 0);
  ASSERT_EQ(FindObjectBySerial(77), caller);
  struct Case {
    const char* name;
    bool targeting;
    uint32_t callSerial;
    size_t answers;
  } cases[] = {
      {"the caller answers", true, 77, 1},
      {"no target pending", false, 77, 0},
      {"the caller is not in the world", true, 78, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    speech_.Clear();
    PageQueueCall.serial = c.callSerial;
    if (c.targeting) {
      SetTargetCursorOn();
      SetPendingTargetRequest(0x99, 0);
      SetPendingTargetCallback(&SendTargetResponse, 0);
    }
    view->HandleLeftButtonDown(5, 5);
    view->HandleLeftButtonUp(5, 5);
    // The answers among what waits to be sent (0x6C is 19 bytes long).
    std::vector<std::vector<uint8_t>> answers;
    const auto wire = speech_.Wire();
    // The waiting bytes are packets laid end to end, so each length leads to the next id. An
    // unknown length or a packet that runs past the end stops the walk; a length of 0 would
    // otherwise loop for ever.
    for (size_t at = 0, length = 0; at < wire.size(); at += length) {
      length = GetPacketLength(wire.subspan(at));
      if (length == 0 || at + length > wire.size()) break;
      if (wire[at] == 0x6C) answers.emplace_back(wire.begin() + at, wire.begin() + at + length);
    }
    ASSERT_EQ(answers.size(), c.answers);
    if (c.answers) {
      const auto& a = answers[0];
      EXPECT_EQ(a[1], 0) << "an object answer";
      // Numbers are sent with the high byte first. Bytes 2 to 5 repeat the request's 0x99, and
      // bytes 7 to 10 name the chosen object, the caller 77.
      EXPECT_EQ((uint32_t(a[2]) << 24 | uint32_t(a[3]) << 16 | uint32_t(a[4]) << 8 | a[5]), 0x99u);
      EXPECT_EQ((uint32_t(a[7]) << 24 | uint32_t(a[8]) << 16 | uint32_t(a[9]) << 8 | a[10]), 77u);
      EXPECT_FALSE(TargetingFlag) << "the target is answered";
    }
    // In the third case nothing answers, so the target is still pending here and would leak into
    // whatever runs next.
    SetTargetCursorOff();
    ClearPendingTargetCallback();
  }
  caller->Release();
}
