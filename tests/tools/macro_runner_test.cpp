// The macro runner and the actions, seen as the packets they send on the
// main connection and the messages they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/features.h"
#include "core/options.h"
#include "world/target_request.h"
#include "tests/support/shown_messages.h"
#include "tests/view/world_input_fixture.h"
#include "services/messenger_gumps.h"
#include "tools/macros.h"
#include "ui/factory.h"
#include "view/speech.h"
#include "windows/party.h"
#include "windows/skills.h"
#include "world/spells.h"
#include "world/targeting.h"

namespace {

using worldinput::U16At;
using worldinput::U32At;

// Runs macros against a test connection and judges them by the packets that arrive and the
// messages shown. Actions are written as lines of a macro file and go through the real parser.
// Execute runs one action directly; Start and Steps drive the runner call by call.
class MacroRunnerTest : public worldinput::WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    BuildSpellTable();
    ResetMacroRunner();
    FreeMacros();
    testsupport::PrepareShownMessages();
    g_LastTarget = LastTargetRecord{};
    // Its default is on; the cases turn it on where they need it.
    SetBoolOption(u"CurrentStatusGump", false);
    // Comes last, so that packets sent while setting up aren't counted by a test.
    link->ClearReceived();
  }
  // Runner, macro list, targets and option are globals that outlive the fixture, so they are
  // cleared for the next test.
  void TearDown() override {
    ResetMacroRunner();
    FreeMacros();
    g_LastTarget = LastTargetRecord{};
    g_CurrentTargetSerial = 0;
    SetBoolOption(u"CurrentStatusGump", false);
    WorldInputTest::TearDown();
  }

  static MacroRecord Macro(std::initializer_list<const char*> lines) {
    MacroRecord m;
    for (const char* line : lines) {
      MacroAction a;
      // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
      // The line is printed to show which one failed to parse.
      EXPECT_TRUE(ParseMacroAction(
          std::span(reinterpret_cast<const uint8_t*>(line), std::strlen(line)), a))
          << line;
      m.actions[m.actionCount++] = a;
    }
    return m;
  }
  // Runs one action at once, as the runner would.
  static int32_t Execute(const char* line) {
    const MacroRecord m = Macro({line});
    // Zero means that the action couldn't be done yet and should be tried again; any other value
    // lets the runner go on to the next action.
    return ExecuteMacroAction(m, 0);
  }
  static void Start(std::initializer_list<const char*> lines) {
    AppendMacro(Macro(lines));
    // Starts the macro just appended by its index in the list. Nothing runs yet: the first action
    // waits for the first call of RunMacros.
    StartMacro(MacroCount() - 1);
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) RunMacros();
  }
  // Puts up a target cursor as a server request would. The id 0x77 and the flag come back in the
  // 0x6C answer, at bytes 2 and 6, where the tests look for them.
  static void CursorUp(uint8_t flag = 0) {
    SetPendingTargetRequest(0x77, 0);
    SetPendingTargetCallback(&SendTargetResponse, flag);
    SetTargetCursorOn();
  }
  // Places a mobile relative to the player's start and gives it a rectangle on the screen, so that
  // it counts as in view.
  CMobile* Mobile(uint32_t serial, int32_t dx, int32_t dy) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({int16_t(worldinput::kX + dx), int16_t(worldinput::kY + dy), 0});
    m->screenRect = WorldRect{300, 200, 340, 260};
    return m;
  }
  // The mobile the last OpenLastTargetGump call was for, 0 for none.
  static uint32_t OpenedTargetGump() {
    // The target gump opened for a mobile makes it the last target.
    return g_LastTarget.kind == 1 ? g_LastTarget.serial : 0;
  }
  // Turns each 0x12 packet into its type in decimal, a colon and its text, so a bow reads
  // "199:bow". The type is byte 3, and the text runs from byte 4 to the first zero or the end of
  // the packet.
  std::vector<std::string> CommandTexts() {
    std::vector<std::string> out;
    for (const auto& p : SentPackets(0x12)) {
      std::string s = std::to_string(p[3]) + ":";
      for (size_t i = 4; i < p.size() && p[i]; ++i) s += char(p[i]);
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(MacroRunnerTest, CommandActionsSendTheirPackets) {
  // The skill's index goes into the command: Anatomy at index 3 gives "3 0" as the text.
  SetSkillName(3, 1, "Anatomy");
  SkillNameTable.count = kSkillCount;
  struct Case {
    const char* line;
    std::string command;
  };
  const Case cases[] = {
      {"UseSkill Anatomy", "36:3 0"},
      {"Bow", "199:bow"},
      {"Salute", "199:salute"},
      {"OpenDoor", "88:"},
      {"InvokeVirtue Sacrifice", "244:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    link->ClearReceived();
    EXPECT_NE(Execute(c.line), 0);
    const auto texts = CommandTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.command);
  }
  // The skill names are global and the fixture doesn't restore them.
  SkillNameTable = SkillNames{};

  Execute("Say hello there");
  // Speech is queued, so there is no packet to look at until the queue is flushed.
  FlushSpeechQueue();
  const auto speech = SentPackets(0xAD);
  ASSERT_EQ(speech.size(), 1u);
  EXPECT_EQ(speech[0][3], 0);

  link->ClearReceived();
  Execute("EquipLastWeapon");
  const auto d7 = SentPackets(0xD7);
  ASSERT_EQ(d7.size(), 1u);
  EXPECT_EQ(U32At(d7[0], 3), worldinput::kPlayer);
  // The serial is at byte 3 of the 0xD7 packet and the subcommand at byte 7; 30 equips the last
  // weapon.
  EXPECT_EQ(U16At(d7[0], 7), 30);
}

TEST_F(MacroRunnerTest, AttackLastAndLastTarget) {
  Execute("AttackLast");
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:You have no last target set."));
  EXPECT_EQ(Sent(0x05), 0u);
  g_LastTarget = LastTargetRecord{1, 0x555, 1, 2, 3, 0x99};
  Execute("AttackLast");
  const auto attacks = SentPackets(0x05);
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_EQ(U32At(attacks[0], 1), 0x555u);

  // Without a cursor LastTarget is to be tried again.
  EXPECT_EQ(Execute("LastTarget"), 0);
  struct Case {
    LastTargetRecord last;
    uint8_t type;
    uint32_t serial;
    uint16_t graphic;
  };
  // Kind 1 is answered as an object, with its serial and a graphic of 0 even though the record
  // holds 0x99. Kinds 2 and 3 are answered as a place with serial 0, and kind 3 adds its graphic,
  // 0x1234.
  const Case cases[] = {
      {{1, 0x555, 1, 2, 3, 0x99}, 0, 0x555, 0},
      {{2, 0, 10, 20, 5, 0}, 1, 0, 0},
      {{3, 0, 10, 20, 5, 0x1234}, 1, 0, 0x1234},
  };
  for (const Case& c : cases) {
    link->ClearReceived();
    g_LastTarget = c.last;
    // Each answer uses up the cursor, as the checks at the end of the loop show, so every case
    // needs a new one.
    CursorUp(1);
    EXPECT_NE(Execute("LastTarget"), 0);
    const auto answers = SentPackets(0x6C);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][1], c.type);
    EXPECT_EQ(U32At(answers[0], 2), 0x77u);
    EXPECT_EQ(answers[0][6], 1);
    EXPECT_EQ(U32At(answers[0], 7), c.serial);
    EXPECT_EQ(U16At(answers[0], 11), uint16_t(c.last.x));
    EXPECT_EQ(U16At(answers[0], 17), c.graphic);
    EXPECT_FALSE(TargetingFlag);
    EXPECT_EQ(GetPendingTargetKind(), 0);
  }

  link->ClearReceived();
  CursorUp();
  Execute("TargetSelf");
  const auto self = SentPackets(0x6C);
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(U32At(self[0], 7), worldinput::kPlayer);
  // Targeting oneself also makes the player the current target, besides answering the cursor.
  EXPECT_EQ(GetCurrentTargetSerial(), worldinput::kPlayer);
}

TEST_F(MacroRunnerTest, AllNamesAsksForEveryMobileInViewButThePlayer) {
  Mobile(0x301, 1, 0);
  Mobile(0x302, 0, 1);
  CMobile* far = Mobile(0x303, 2, 2);
  // Near the player in the world but far outside the view, so this one must not be asked for.
  far->screenRect = WorldRect{5000, 5000, 5040, 5060};
  // The player is put in view on purpose: it has to be left out because it is the player, not
  // because it is off the screen.
  player->screenRect = WorldRect{300, 200, 340, 260};
  Execute("AllNames");
  std::vector<uint32_t> asked;
  for (const auto& p : SentPackets(0x09)) asked.push_back(U32At(p, 1));
  // The order of the requests follows the mobile list and doesn't matter here.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<uint32_t>{0x301, 0x302}));
}

TEST_F(MacroRunnerTest, ArmAndDisarm) {
  CItem* backpack = Item(0x40000900, worldinput::kX, worldinput::kY);
  // Layer 21 is the backpack, where a disarmed weapon is dropped; layer 1 below is the right hand.
  backpack->EquipOnMobile(player, 21);
  CItem* sword = Item(0x40000901, worldinput::kX, worldinput::kY);
  sword->EquipOnMobile(player, 1);

  // Nothing remembered and nothing worn on the left hand.
  Execute("Arm/Disarm LeftHand");
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:You must first disarm a weapon in order to arm one."));
  // The refused attempt starts the wait as well, so the next call is turned away before it looks
  // at the hand.
  EXPECT_EQ(ArmDisarmCooldown, 22);
  // Again within 22 steps: the wait.
  Execute("Arm/Disarm RightHand");
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:You must wait to perform another action."));
  EXPECT_EQ(Sent(0x07), 0u);

  // Execute doesn't step the runner, so the wait is ended by hand.
  ArmDisarmCooldown = 0;
  Execute("Arm/Disarm RightHand");
  auto picks = SentPackets(0x07);
  auto drops = SentPackets(0x08);
  ASSERT_EQ(picks.size(), 1u);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U32At(picks[0], 1), sword->serial);
  EXPECT_EQ(U32At(drops[0], 1), sword->serial);
  // The container is the last field of the drop packet, so it is read from the end.
  EXPECT_EQ(U32At(drops[0], drops[0].size() - 4), backpack->serial);
  // Hand 2 is the right hand, the same number as the argument of "Arm/Disarm RightHand".
  EXPECT_EQ(GetRememberedWeapon(2), sword->serial);

  // The server moved it: the hand is empty now, and Arm equips it again.
  const uint32_t swordSerial = sword->serial;
  sword->Release();
  ASSERT_EQ(player->layers[1], nullptr);
  // A new item with the old serial. Arming must find the weapon by its serial, since the object
  // that was disarmed is gone.
  sword = Item(swordSerial, worldinput::kX + 1, worldinput::kY);
  link->ClearReceived();
  ArmDisarmCooldown = 0;
  Execute("Arm/Disarm RightHand");
  picks = SentPackets(0x07);
  const auto equips = SentPackets(0x13);
  ASSERT_EQ(picks.size(), 1u);
  ASSERT_EQ(equips.size(), 1u);
  EXPECT_EQ(U32At(equips[0], 1), sword->serial);
  EXPECT_EQ(equips[0][5], 1);
  EXPECT_EQ(U32At(equips[0], 6), worldinput::kPlayer);
  // Arming picks the sword up and equips it on layer 1. A drop here would mean that it was taken
  // for another disarm.
  EXPECT_EQ(Sent(0x08), 0u);
}

TEST_F(MacroRunnerTest, WindowKindsOpenCloseMinimizeAndMaximize) {
  // Closing a window that isn't open still counts as done; otherwise a macro would stick at this
  // action.
  EXPECT_NE(Execute("Close Guild"), 0);
  EXPECT_NE(Execute("Close QuestLog"), 0);
  EXPECT_NE(Execute("Close PartyChat"), 0);
  Execute("Open Status");
  const auto status = SentPackets(0x34);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0][5], 4);
  Execute("Open Mail");
  Execute("Open PartyManifest");
  EXPECT_NE(g_MessengerInboxGump, nullptr);
  EXPECT_NE(PartyWindowGump.Get(), nullptr);

  // An options window stands in as any gump that answers the options query.
  struct Options : CGump {
    Options() : CGump(0, 0, 0, nullptr, 0, 0, 0) {}
    bool IsOptionsGump() const override { return true; }
  };
  auto* options = new Options();
  options->Link(nullptr);
  // The handle turns null when its gump is destroyed, so it can be asked after the window has
  // gone, when the plain pointer must not be used.
  GumpHandle handle;
  handle = options;
  // Kind 0 is Configuration, the window that the macro line names.
  EXPECT_EQ(FindWindowByKind(0), options);
  Execute("Minimize Configuration");
  // Minimizing the options window removes it altogether.
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(FindWindowByKind(0), nullptr);
}

TEST_F(MacroRunnerTest, OutsideTheWorldInWorldActionsSendNothing) {
  InWorldFlag = false;
  CursorUp();
  for (const char* line : {"Say hi", "Bow", "OpenDoor", "UseSkill", "EquipLastWeapon",
                           "LastTarget", "TargetSelf", "AllNames", "InvokeVirtue", "Open Status",
                           "Arm/Disarm"})
    EXPECT_NE(Execute(line), 0) << line;
  // Speech waiting in the queue would otherwise escape the count below.
  FlushSpeechQueue();
  link->Flush();
  EXPECT_EQ(link->Received(0x12).size() + link->Received(0xAD).size() +
                link->Received(0x6C).size() + link->Received(0x34).size() +
                link->Received(0x09).size() + link->Received(0xD7).size() +
                link->Received(0x07).size(),
            0u);
  // AttackLast and TargetNext act outside the world too.
  Execute("AttackLast");
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:You have no last target set."));
}

// With "Delay 3" the first call runs the delay, the next four hold, and the sixth sends the bow. A
// delay that is missing or isn't a number counts as 0 and still holds one call.
TEST_F(MacroRunnerTest, DelayHoldsNPlusOneCalls) {
  for (const char* delay : {"Delay 3", "Delay abc", "Delay"}) {
    SCOPED_TRACE(delay);
    ResetMacroRunner();
    FreeMacros();
    link->ClearReceived();
    const int n = std::string(delay) == "Delay 3" ? 3 : 0;
    Start({delay, "Bow"});
    Steps(1);  // the delay itself
    Steps(n + 1);
    EXPECT_EQ(CommandTexts().size(), 0u);
    Steps(1);
    EXPECT_EQ(CommandTexts().size(), 1u);
    EXPECT_FALSE(IsMacroRunning());
  }
}

TEST_F(MacroRunnerTest, AKeyDuringADelayCutsItShort) {
  Start({"Delay 50", "Bow"});
  // One call for the delay itself and one held, so the run is well inside its 50.
  Steps(2);
  StartMacro(0);  // the key again: only ends the delay
  // The bow goes out on the next call. Had the key restarted the macro, this call would have run
  // the delay again.
  Steps(1);
  EXPECT_EQ(CommandTexts().size(), 1u);
  StartMacro(5);  // outside the list: nothing
  EXPECT_FALSE(IsMacroRunning());
}

TEST_F(MacroRunnerTest, CastSpellThenLastTargetWaitsForTheCursor) {
  SetCharacterListFlags(0x20);
  g_Config.autoCastSpellTarget = true;
  g_CurrentTargetSerial = 0x301;
  Mobile(0x301, 1, 0);
  g_LastTarget = LastTargetRecord{1, 0x301, 0, 0, 0, 0};
  Start({"CastSpell Clumsy", "LastTarget"});
  Steps(1);
  // Casting starts a wait for the target cursor, so LastTarget isn't tried, and no failure is
  // counted, while the spell is being cast.
  EXPECT_EQ(GetMacroTargetWait(), 1);
  Steps(5);
  EXPECT_EQ(Sent(0x6C), 0u);
  CursorUp(1);
  Steps(1);  // the wait sees the cursor
  EXPECT_EQ(Sent(0x6C), 0u);
  Steps(1);
  EXPECT_EQ(Sent(0x6C), 1u);
  EXPECT_FALSE(IsMacroRunning());
  // These settings are global and TearDown doesn't restore them.
  SetCharacterListFlags(0);
  g_Config.autoCastSpellTarget = false;
  g_AutoTargetPending = false;

  // Without a cursor the wait ends after 101 calls, then LastTarget is
  // retried until the failure counter passes 10 (it counts across runs).
  ResetMacroRunner();
  Start({"WaitForTarg", "LastTarget"});
  Steps(1);
  // The call that runs WaitForTarg and these 99 make 100; the wait is over on the next one, the
  // 101st.
  Steps(99);
  EXPECT_NE(GetMacroTargetWait(), 0);
  Steps(1);
  EXPECT_EQ(GetMacroTargetWait(), 0);
  Steps(5);
  EXPECT_EQ(MacroFailureCount(), 5);
  EXPECT_TRUE(IsMacroRunning());
  // Five failures and six more make 11, the first count above 10. The run is given up and the
  // counter goes back to 0.
  Steps(6);
  EXPECT_FALSE(IsMacroRunning());
  EXPECT_EQ(MacroFailureCount(), 0);
  Start({"LastTarget"});
  Steps(3);
  EXPECT_EQ(MacroFailureCount(), 3);
  CursorUp();
  Steps(1);
  EXPECT_FALSE(IsMacroRunning());
  // Failures left over shorten a later run's patience: from 3, eight more end it instead of
  // eleven.
  EXPECT_EQ(MacroFailureCount(), 3);  // a success does not reset it
}

// The list is freed and refilled after the first step. The remaining steps are the delay, its one
// held call and the salute, all from the macro that was started.
TEST_F(MacroRunnerTest, AListReplacedDuringARunGoesOnFromItsCopy) {
  Start({"Bow", "Delay 0", "Salute"});
  Steps(1);
  FreeMacros();
  AppendMacro(Macro({"Say other"}));
  Steps(3);
  EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"199:bow", "199:salute"}));
  EXPECT_FALSE(IsMacroRunning());
}

TEST_F(MacroRunnerTest, TargetNextCyclesThroughTheMobileList) {
  CMobile* a = Mobile(0x301, 1, 0);
  CMobile* b = Mobile(0x302, 0, 1);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    Execute("TargetNext");
    seen.push_back(OpenedTargetGump());
  }
  // The list holds the player too; every mobile comes round once.
  // Every mobile but the player comes round within one cycle of the list.
  EXPECT_NE(std::find(seen.begin(), seen.begin() + 3, 0x301u), seen.begin() + 3);
  EXPECT_NE(std::find(seen.begin(), seen.begin() + 3, 0x302u), seen.begin() + 3);
  // The remembered mobile vanished: the cycle restarts at the list's head.
  const uint32_t at = seen[3];
  // The cycle may have stopped at neither of the two, and then there is no mobile to remove and
  // this part is left out.
  CMobile* gone = at == 0x301 ? a : at == 0x302 ? b : nullptr;
  if (gone) {
    gone->Release();
    Execute("TargetNext");
    EXPECT_NE(OpenedTargetGump(), 0u);
  }
}

// When the remembered mobile has left, the cycle starts again at the head
// of the list and moves on from it, as from any other position.
TEST_F(MacroRunnerTest, TargetNextAfterTheRememberedMobileLeftTakesTheOneAfterTheHead) {
  CMobile* a = Mobile(0x301, 1, 0);
  Mobile(0x302, 0, 1);
  Mobile(0x303, 1, 1);
  // Steps on until 0x301 is the remembered mobile. The limit of five keeps a broken cycle from
  // looping for ever.
  for (int i = 0; i < 5 && OpenedTargetGump() != 0x301u; ++i) Execute("TargetNext");
  ASSERT_EQ(OpenedTargetGump(), 0x301u);
  a->Release();
  Execute("TargetNext");
  // The expected mobile is read from the list as it stands now, so the test doesn't depend on
  // where new mobiles are inserted.
  const CMobile* head = g_MobileListHead;
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->mobileNext, nullptr);
  EXPECT_EQ(OpenedTargetGump(), head->mobileNext->serial);
}

TEST_F(MacroRunnerTest, SelectActionsWhileHoldingAndWithTheStatusOptionOn) {
  CItem* coin = Item(0x40000a00, worldinput::kX, worldinput::kY);
  PickUpItem(coin, 1);
  // The drag gump is what marks an item as held; the check below makes sure it exists before the
  // actions run.
  CreateDragGump();
  ASSERT_NE(DragGump.Get(), nullptr);
  for (const char* line : {"SelectNext", "SelectPrevious", "SelectNearest",
                           "AttackSelectedTarget", "UseSelectedTarget", "CurrentTarget"})
    Execute(line);
  // Each of the six says, in its own message, that it does nothing while an item is held.
  EXPECT_EQ(testsupport::ShownMessagesStartingWith("ShowSystemMessageWide:995:3:"), 6u);
  // Nothing is held from here on, so the silence checked below comes from the status option and
  // not from the held item.
  delete DragGump.Get();

  SetBoolOption(u"CurrentStatusGump", true);
  // Drops the six messages of the first half, which would otherwise fail the check for none.
  testsupport::ClearShownMessages();
  for (const char* line : {"SelectNext", "AttackSelectedTarget", "UseSelectedTarget",
                           "CurrentTarget"})
    Execute(line);
  EXPECT_TRUE(testsupport::ShownMessages().empty());
}

}  // namespace
