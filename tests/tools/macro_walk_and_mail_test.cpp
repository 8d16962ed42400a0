// The Walk action steps in the direction its word names, Minimize and
// Maximize of the mail act on the inbox whatever messenger window is in
// front, and CurrentTarget asks before a target that may flag the player
// criminal whatever the notoriety-query option says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <span>

#include "services/messenger_gumps.h"
#include "services/messenger_windows.h"
#include "tests/view/world_input_fixture.h"
#include "core/options.h"
#include "tools/macros.h"
#include "ui/dialogs.h"
#include "world/target_request.h"
#include "world/targeting.h"
#include "ui/gump_manager.h"
#include "world/walk.h"

namespace {

class MacroWalkAndMailTest : public worldinput::WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    ResetMacroRunner();
    FreeMacros();
    link->ClearReceived();
  }
  void TearDown() override {
    SetBoolOption(u"NotorietyQuery", true);
    SetBoolOption(u"CurrentStatusGump", false);
    g_CurrentTargetSerial = 0;
    ResetMacroRunner();
    FreeMacros();
    WorldInputTest::TearDown();
  }
  static int32_t Execute(const char* line) {
    MacroRecord m;
    MacroAction a;
    EXPECT_TRUE(ParseMacroAction(
        std::span(reinterpret_cast<const uint8_t*>(line), std::strlen(line)), a))
        << line;
    m.actions[m.actionCount++] = a;
    return ExecuteMacroAction(m, 0);
  }
  static CYesNoGump* Prompt() {
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (std::string(g->GetDebugName()) == "YesNo gump") return static_cast<CYesNoGump*>(g);
    return nullptr;
  }
};

TEST_F(MacroWalkAndMailTest, WalkStepsInTheDirectionItsWordNames) {
  // The word and the wire direction of the move request it sends.
  struct Case {
    const char* line;
    uint8_t direction;
  };
  const Case cases[] = {
      {"Walk NW", 7}, {"Walk N", 0}, {"Walk NE", 1}, {"Walk E", 2},   {"Walk SE", 3},
      {"Walk S", 4},  {"Walk SW", 5}, {"Walk W", 6}, {"Walk north", 7},  // unknown word: NW
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case starts from the same tile with an empty queue.
    ResetWalkQueue(0, worldinput::kX, worldinput::kY, 0);
    link->ClearReceived();
    EXPECT_NE(Execute(c.line), 0);
    const auto moves = SentPackets(0x02);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0][1] & 7, c.direction);
  }
}

TEST_F(MacroWalkAndMailTest, MinimizeAndMaximizeMailActOnTheInbox) {
  Execute("Open Mail");
  CMessengerInboxGump* inbox = g_MessengerInboxGump;
  ASSERT_NE(inbox, nullptr);
  // The inbox's address-book button puts the address book in front of it.
  inbox->HandleButtonPressed(13);
  CGump* book = g_MessengerAddressBookGump;
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(TopLevelHead(), book);

  EXPECT_NE(Execute("Minimize Mail"), 0);
  EXPECT_EQ(inbox->minimized, 1);
  EXPECT_EQ(book->minimized, 0);

  EXPECT_NE(Execute("Maximize Mail"), 0);
  EXPECT_EQ(inbox->minimized, 0);
  EXPECT_EQ(book->minimized, 0);
}

TEST_F(MacroWalkAndMailTest, CurrentTargetAsksFirstWhateverTheNotorietyQuerySays) {
  SetBoolOption(u"CurrentStatusGump", false);
  struct Case {
    uint8_t kind;  // 1 harmful, 2 beneficial
    int32_t notoriety;
    bool query;
    bool asks;
  };
  const Case cases[] = {
      {1, 1, true, true},  {1, 1, false, true},  {2, 5, false, true}, {2, 104, false, true},
      {1, 3, false, false}, {2, 1, false, false},
  };
  uint32_t serial = 0x500;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.notoriety << " " << c.query);
    SetBoolOption(u"NotorietyQuery", c.query);
    auto* m = new CMobile(++serial, 400, 0);
    m->notoriety = c.notoriety;
    m->PlaceAt({int16_t(worldinput::kX + 1), int16_t(worldinput::kY + 1), 0});
    g_CurrentTargetSerial = m->serial;
    SetPendingTargetRequest(0x77, 0);
    SetPendingTargetCallback(&SendTargetResponse, c.kind);
    SetTargetCursorOn();
    link->ClearReceived();

    EXPECT_NE(Execute("CurrentTarget"), 0);
    const auto answers = SentPackets(0x6C);
    CYesNoGump* prompt = Prompt();
    if (c.asks) {
      // The cursor is down and its kind cleared while the player answers.
      EXPECT_TRUE(answers.empty());
      EXPECT_FALSE(TargetingFlag);
      EXPECT_EQ(GetPendingTargetKind(), 0);
      ASSERT_NE(prompt, nullptr);
      EXPECT_EQ(prompt->message, "This may flag you criminal!");
      EXPECT_EQ(prompt->subject, m->serial);
      delete prompt;
    } else {
      EXPECT_EQ(prompt, nullptr);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(worldinput::U32At(answers[0], 7), m->serial);
      EXPECT_FALSE(TargetingFlag);
    }
    ClearPendingTargetCallback();
    TargetingFlag = false;
    m->Release();
  }
}

}  // namespace
