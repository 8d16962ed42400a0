// The party window: its buttons as one table, the leader's buttons coming
// and going, the loot check box read on a drawn frame, the single window,
// and the party chat window that opens only inside a party.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/connection.h"
#include "tests/net/item_fixture.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "core/window_state.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "windows/party.h"

namespace {

using namespace itemtest;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPlayer = 0x1000, kFriend = 0x2000;

// Every test starts on a 640 x 480 screen with an empty party table, the player marked as leader,
// looting off and a fresh main connection. The tests read outgoing packets as raw bytes from that
// connection's pending data, so no server is needed.
class PartyWindowTest : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    SetScreenResolution(640, 480);
    EnsureBackBuffer();
    testdata::ClearRegisteredArt();
    // Each picture gets its own solid colour from its id: 1141 % 512 is 117, giving 0x0475. The
    // ids listed here all have different remainders, so no two share a colour.
    for (int32_t art : {202, 203, 1141, 4002, 4009, 4008, 4010, 4014, 4015, 4016, 4017, 4018,
                        4019, 4029, 4030, 4031, 247, 248, 249})
      testdata::RegisterSolidGumpArt(art, 20, 20, uint16_t(0x0400 + art % 512));
    for (int32_t i = 0; i < 9; ++i) testdata::RegisterSolidGumpArt(2600 + i, 10, 10, 0x2222);
    const auto font = testdata::MakeBlockAsciiFont([](int) { return 5; }, 10, 0, 0x7FFF);
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font}));
    MakePlayer(kPlayer);
    CPartyTable::ClearMembers();
    CPartyTable::playerLeads = true;
    CPartyTable::allowLooting = false;
    // Starts at the opposite of allowLooting, so the first drawn frame of the loot test meets a
    // differing value and must still send nothing outside a party.
    g_PartyLootStateSeen = 1;
    // The fixture owns this entry and the global only borrows it, which is why TearDown clears the
    // global before deleting it.
    speech_ = new CSpeechEntry();
    g_SpeechEntry = speech_;
    testsupport::PrepareShownMessages();
    testsupport::ClearShownMessages();
    SetTargetCursorOff();
  }
  // The windows go first, while the fonts, art and speech entry they may use still exist. Get() is
  // null when a test has already closed its window or never opened one.
  void TearDown() override {
    if (CGump* g = PartyWindowGump.Get()) delete g;
    if (CGump* g = PartyChatGump.Get()) delete g;
    g_SpeechEntry = nullptr;
    delete speech_;
    CPartyTable::ClearMembers();
    CPartyTable::playerLeads = false;
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    login_test::ResetLoginState();
    ItemPacketTest::TearDown();
  }
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  // Drops queued bytes by resetting the login state and making a new main connection, so the next
  // Sent() holds only what the following action wrote.
  static void ClearSent() {
    login_test::ResetLoginState();
    CreateMainConnection();
  }
  // Builds the expected ten bytes: id 0xBF, length 0x000A, subcommand 0x0006, the type, then the
  // serial with its high byte first. kFriend, 0x2000, ends the packet as 00 00 20 00.
  static Bytes PartyPacket(uint8_t type, uint32_t s) {
    return {0xBF, 0x00, 0x0A, 0x00, 0x06, type, uint8_t(s >> 24), uint8_t(s >> 16),
            uint8_t(s >> 8), uint8_t(s)};
  }
  // Counts the window's direct child buttons whose id lies in low..high, both ends included; the
  // comparison adds 0 or 1. Buttons nested deeper are not reached.
  static int32_t Buttons(CGump* w, int32_t low, int32_t high) {
    int32_t n = 0;
    for (CGump* c = w->firstChild; c; c = c->next)
      if (c->IsButtonGump()) {
        const int32_t id = static_cast<CButtonGump*>(c)->idValue;
        n += id >= low && id <= high;
      }
    return n;
  }
  CSpeechEntry* speech_ = nullptr;
};

// Each row sets up a party state, presses one id, then checks the speech line, the system message
// and the sent bytes together, so an unwanted side effect fails the row as well.
TEST_F(PartyWindowTest, ButtonsAsOneTable) {
  struct Case {
    const char* what;
    int32_t id;
    bool inParty, leader, targeting;
    std::u16string line;  // the speech line afterwards ("-" untouched)
    std::string message;  // the system message, empty none
    Bytes sent;
  };
  const std::string noOne = "There is no one in that party slot.";
  const std::string notIn = "You are not in a party.";
  // Tell ids start at 10 and kick ids at 20, with the table slot added: 11 and 21 mean slot 1, 15
  // and 25 the empty slot 5. The tell text counts from one, so slot 1 becomes "t2".
  const Case cases[] = {
      {"tell a member", 11, true, true, false, u"t2", "", {}},
      {"tell an empty row", 15, true, true, false, u"-", noOne, {}},
      {"kick as leader", 21, true, true, false, u"-", "", PartyPacket(2, kFriend)},
      {"kick, not leader", 21, true, false, false, u"-",
       "You are not the party leader. You shouldn't have this button.", {}},
      {"kick an empty row", 25, true, true, false, u"-", noOne, {}},
      {"add a member", 50, true, true, false, u"-", "", PartyPacket(1, 0)},
      {"add under the target cursor", 50, true, true, true, u"-", "", {}},
      {"message the party", 60, true, true, false, u" ", "", {}},
      {"message outside a party", 60, false, true, false, u"-", notIn, {}},
      {"leave", 70, true, false, false, u"-", "", PartyPacket(2, kPlayer)},
      {"leave outside a party", 70, false, true, false, u"-", notIn, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPartyTable::ClearMembers();
    if (c.inParty) {
      // The leader sits in slot 0, so the two serials swap when the player does not lead. In the
      // leave row the player is in slot 1, which shows that the packet carries the player's own
      // serial and not that of slot 0.
      CPartyTable::members[0].serial = c.leader ? kPlayer : kFriend;
      CPartyTable::members[1].serial = c.leader ? kFriend : kPlayer;
    }
    CPartyTable::playerLeads = c.leader;
    if (c.targeting) SetTargetCursorOn();
    else SetTargetCursorOff();
    CPartyGump* w = OpenPartyGump();
    // The marker, the fresh connection and the cleared messages come after the window is opened,
    // so nothing done by opening it can reach the checks below.
    speech_->SetLine(u"-", 0);
    ClearSent();
    testsupport::ClearShownMessages();
    // Pressing by id does not need the button to be present, so the refusal for a player who is
    // not the leader can be reached.
    w->HandleButtonPressed(c.id);
    EXPECT_EQ(speech_->line, c.line);
    if (c.line != u"-") {
      // The line was set with mode 0, so 11 must come from the button press.
      EXPECT_EQ(speech_->mode, 11);
    }
    const std::vector<std::string> shown = testsupport::ShownMessages();
    if (c.message.empty()) EXPECT_TRUE(shown.empty());
    else EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:" + c.message)) << c.message;
    EXPECT_EQ(Sent(), c.sent);
  }
  SetTargetCursorOff();
  // A kick empties the member's entry; 99 closes the window.
  CPartyTable::members[0].serial = kPlayer;
  // Slots 1 and 2 stay empty, so id 23 has to pick slot 3 by its index and not the second member
  // present.
  CPartyTable::members[3].serial = kFriend;
  CPartyTable::playerLeads = true;
  OpenPartyGump()->HandleButtonPressed(23);
  EXPECT_EQ(CPartyTable::FindMember(kFriend), -1);
  OpenPartyGump()->HandleButtonPressed(99);
  EXPECT_EQ(PartyWindowGump.Get(), nullptr);
}

// Follows one window through a change of leader: it opens without the leader's buttons, gains
// them, and loses them again without being reopened.
TEST_F(PartyWindowTest, OneWindowLinkedOnceWithTheLeadersButtons) {
  CPartyTable::playerLeads = false;
  CPartyGump* w = OpenPartyGump();
  EXPECT_EQ(OpenPartyGump(), w);
  int n = 0;
  // The second open must return the existing window without linking it again, so the top-level
  // list is walked to count it.
  for (CGump* g = g_TopLevelHead; g; g = g->next) n += g == w;
  EXPECT_EQ(n, 1);
  // With a width of 495 the window is centred at (640 - 495) / 2, which integer division makes 72.
  EXPECT_EQ(w->x, (640 - w->width) / 2);
  EXPECT_EQ(w->width, 20 + 20 + 455);
  EXPECT_EQ(Buttons(w, 10, 19), 10);
  EXPECT_EQ(Buttons(w, 20, 29), 0);
  EXPECT_EQ(Buttons(w, 50, 50), 0);
  // The party handler's leader changes add and remove them.
  CPartyTable::playerLeads = true;
  // playerLeads is set before this call because the add-member button is only created while the
  // player leads.
  ShowPartyLeaderButtons(true);
  EXPECT_EQ(Buttons(w, 20, 29), 10);
  EXPECT_EQ(Buttons(w, 50, 50), 1);
  w->AddKickButtons();  // not twice
  EXPECT_EQ(Buttons(w, 20, 29), 10);
  CPartyTable::playerLeads = false;
  ShowPartyLeaderButtons(false);
  EXPECT_EQ(Buttons(w, 20, 29), 0);
  EXPECT_EQ(Buttons(w, 50, 50), 0);
  w->AddAddMemberButton();  // only for the leader
  EXPECT_EQ(Buttons(w, 50, 50), 0);
}

// Changing the box by itself sends nothing; drawing a frame is what compares it with the last
// state and acts. The test therefore sets checked directly and redraws the whole screen after each
// change.
TEST_F(PartyWindowTest, TheLootBoxIsSentOnADrawnFrameInsideAPartyOnly) {
  CPartyGump* w = OpenPartyGump();
  ASSERT_NE(w->lootCheckBox, nullptr);
  EXPECT_EQ(w->lootCheckBox->x, 70);
  EXPECT_EQ(w->lootCheckBox->y, 335);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);  // the first frame sees 0
  EXPECT_TRUE(Sent().empty());
  // Outside a party the flag follows the box, and nothing goes out.
  w->lootCheckBox->checked = 1;
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_TRUE(CPartyTable::allowLooting);
  EXPECT_TRUE(Sent().empty());
  // Inside one the change is sent once.
  CPartyTable::members[0].serial = kPlayer;
  w->lootCheckBox->checked = 0;
  EXPECT_TRUE(Sent().empty());  // not before a frame
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  // The second frame has no change to report. Had it sent again, Sent() would hold fourteen bytes
  // instead of seven.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_FALSE(CPartyTable::allowLooting);
  // The length is 7, and the last two bytes are type 6 and the new box state, 0 for unticked.
  EXPECT_EQ(Sent(), (Bytes{0xBF, 0x00, 0x07, 0x00, 0x06, 0x06, 0x00}));
}

// With an empty table the open call returns null and leaves the handle empty; one member is enough
// to allow the window, and a second call returns the same one.
TEST_F(PartyWindowTest, PartyChatOnlyInsideAParty) {
  EXPECT_EQ(OpenPartyChatGump(), nullptr);
  EXPECT_EQ(PartyChatGump.Get(), nullptr);
  CPartyTable::members[0].serial = kPlayer;
  CGump* chat = OpenPartyChatGump();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(PartyChatGump.Get(), chat);
  EXPECT_EQ(chat->x, 1);
  EXPECT_EQ(OpenPartyChatGump(), chat);
  // A long member name: the table keeps it bounded, the row shows 30.
  CPartyTable::SetMemberName(0, "abcdefghijklmnopqrstuvwxyzABCDE");
  // The name given is 26 + 5 = 31 characters long and is kept whole, one more than a row shows.
  EXPECT_EQ(std::string(CPartyTable::members[0].name).size(), 31u);
  // Drawing is called directly with that name in slot 0, so the row's shortening runs on text
  // longer than its limit.
  OpenPartyGump()->DrawRows();
}

}  // namespace
