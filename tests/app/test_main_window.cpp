// The main window: key routing, paste limits, display switches, close and
// destroy, sizes, the cursor poll and starting the browser and programs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "core/clock.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "services/help.h"
#include "tests/support/process_helpers.h"
#include "tools/macros.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "world/player.h"

namespace {

namespace vk = platform::vk;
// These are bits of the key data word in the Windows layout: bit 30 says the key was already down,
// which marks an auto-repeat, and bit 29 says Alt is held.
constexpr uint32_t kRepeat = 1u << 30;
constexpr uint32_t kAltBit = 1u << 29;

// Stands in for the speech line and records what reaches it. The value of consume is what the
// window procedure gets back: non-zero means the key was used and default handling is skipped,
// zero lets the key go on.
struct RecordingSpeechEntry : CSpeechEntry {
  std::vector<uint32_t> keys;
  std::u16string chars;
  int32_t consume = 0;
  int32_t HandleKeyDown(uint32_t virtualKey, uint32_t) override {
    keys.push_back(virtualKey);
    return consume;
  }
  void HandleChar(int32_t ch) override { chars.push_back(static_cast<char16_t>(ch)); }
};

enum class GumpKind { Plain, Input, UnicodeInput, Options };

// Records keys and child notices. The kind decides which type query answers true, and so which
// paste limit and key routing the window procedure picks; a Plain gump answers false to all three.
struct RecordingGump : CGump {
  explicit RecordingGump(GumpKind k = GumpKind::Plain) : kind(k) {}
  GumpKind kind;
  std::vector<int32_t> keys;
  std::vector<CGump*> changed;
  void HandleKey(int32_t key) override { keys.push_back(key); }
  void HandleChildChanged(CGump* child) override { changed.push_back(child); }
  bool IsInputControl() const override { return kind == GumpKind::Input; }
  bool IsUnicodeInputControl() const override { return kind == GumpKind::UnicodeInput; }
  bool IsOptionsGump() const override { return kind == GumpKind::Options; }
};

// The default data word is a repeat count of 1 with the other bits clear, which is a fresh press
// without Alt. Repeats and releases have to pass their bits themselves.
platform::Message Key(uint32_t kind, uint32_t virtualKey, uint32_t data = 1) {
  platform::Message m;
  m.kind = kind;
  m.wParam = virtualKey;
  m.lParam = data;
  return m;
}

// Each case works on a headless display and calls the window procedure directly or through
// Deliver, then looks at globals, the recorders and the message queue. The state under test is
// global, so SetUp puts it to known values and TearDown undoes what could reach a later case.
// SetUp makes no window; a case calls Create when it needs one.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A display switch saves the character's settings into the data root,
    // which is the working directory here: keep it a private one.
    ASSERT_TRUE(root_.Ok());
    platform::SetNamedObjectDirectory(locks_.Path());
    platform::InitDisplay(true);
    display_ = platform::GetHeadlessDisplay();
    ASSERT_NE(display_, nullptr);
    for (const char16_t* name : {u"HoldTabForCombat", u"FullScreen", u"Footsteps"})
      SetBoolOption(name, false);
    // Keeps the cursor poll off, so that no poll message turns up in the queues whose length the
    // cases check. The poll's own case turns it on again before Create.
    SetBoolOption(u"MouseThread$", false);
    g_Config.allowWindowResize = false;
    g_Config.runtimeDebugMsg = false;
    InWorldFlag = false;
    FocusedGump = nullptr;
    MacroListHead = nullptr;
    TargetingFlag = false;
    FullScreenFlag = false;
    DisplaySwitchFlag = false;
    g_Quitting = false;
    // -1 means that no war mode change is being asked for; 0 and 1 are requests for peace and war.
    g_RequestedWarMode = -1;
    CreatePlayerObject();
    g_PlayerObject->warMode = false;
    g_SpeechEntry = &speech_;
  }

  void TearDown() override {
    // Activation while targeting changes only the cursor: the target cursor
    // stays up, and the next case's double-click would find it taken.
    SetTargetCursorOff();
    // The timer goes before the display is reset, because its poll posts messages to that display.
    KillCursorTimer();
    UseManualCursorTimer(false);
    delete g_ContextHelpGump;
    // speech_ is a member of the fixture and dies with it, so the global pointer must be dropped
    // here.
    g_SpeechEntry = nullptr;
    FocusedGump = nullptr;
    MacroListHead = nullptr;
    DeletePlayerObject();
    SetBoolOption(u"MouseThread$", true);
    platform::ResetDisplay();
    platform::SetNamedObjectDirectory("");
  }

  void Create() {
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    // Creating the window may queue messages of its own. Taking them out now lets a case count
    // just the messages it causes.
    Drain();
  }

  // Takes every queued message out, dispatching none.
  std::vector<platform::Message> Drain() {
    std::vector<platform::Message> out;
    platform::Message m;
    while (display_->PeekMessage(m)) out.push_back(m);
    return out;
  }

  // As the frame loop does: accelerators first, then the window procedure.
  int64_t Deliver(const platform::Message& m) {
    // The result of the accelerator step is dropped on purpose: a key that ran a command still
    // goes to the window procedure, which the Alt+Enter case checks.
    TranslateAccelerator(m);
    return MainWindowProc(m);
  }

  testsupport::TempDir locks_;
  testsupport::ScopedWorkingDir root_;
  platform::HeadlessDisplay* display_ = nullptr;
  RecordingSpeechEntry speech_;
};

// ---- Tab and war mode ----------------------------------------------------------

struct WarStep {
  enum Action { Down, Repeat, Up, ServerWar, ServerPeace } action;
  int32_t pendingAfter;  // the requested war state after the step
};

// One scripted run: the option and the in-game state are set once, then the steps run in order,
// and the pending request is compared after each of them.
struct WarCase {
  const char* name;
  bool holdTab;
  bool inGame;
  std::vector<WarStep> steps;
};

TEST_F(MainWindowTest, TabDrivesWarModeAsHeldOrToggled) {
  const std::vector<WarCase> cases = {
      {"held: war on press, peace on release",
       true,
       true,
       {{WarStep::Down, 1}, {WarStep::Repeat, 1}, {WarStep::Up, 0}}},
      {"held: an auto-repeat after the server's answer asks nothing",
       true,
       true,
       {{WarStep::Down, 1}, {WarStep::ServerWar, -1}, {WarStep::Repeat, -1}, {WarStep::Up, 0}}},
      {"held: a release while peace is asked for asks nothing",
       true,
       true,
       {{WarStep::Up, -1}}},
      {"toggled on the first press only",
       false,
       true,
       {{WarStep::Down, 1},
        {WarStep::ServerWar, -1},
        {WarStep::Repeat, -1},
        {WarStep::Up, -1},
        {WarStep::Down, 0}}},
      {"nothing outside the game", true, false, {{WarStep::Down, -1}, {WarStep::Up, -1}}},
  };
  Create();
  for (const WarCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBoolOption(u"HoldTabForCombat", c.holdTab);
    InWorldFlag = c.inGame;
    // Both values are reset for every case, since the direction of a toggle depends on the
    // player's current mode and a request left over from the last case would hide a missing one.
    g_RequestedWarMode = -1;
    g_PlayerObject->warMode = false;
    for (const WarStep& s : c.steps) {
      switch (s.action) {
        case WarStep::Down:
          MainWindowProc(Key(platform::kMsgKeyDown, vk::kTab));
          break;
        case WarStep::Repeat:
          MainWindowProc(Key(platform::kMsgKeyDown, vk::kTab, 1 | kRepeat));
          break;
        case WarStep::Up:
          // A release carries bits 30 and 31 as well as the repeat count, as the window system
          // sends it: the key was down and is now going up.
          EXPECT_EQ(MainWindowProc(Key(platform::kMsgKeyUp, vk::kTab, 1 | kRepeat | 1u << 31)), 0);
          break;
        case WarStep::ServerWar:
          // Plays the server's answer. It sets the mode and clears the request to -1. In the
          // toggled case the first press asks for 1, the answer clears it, and the second press
          // finds the player at war and asks for 0.
          SetWarModeState(1);
          break;
        case WarStep::ServerPeace:
          SetWarModeState(0);
          break;
      }
      EXPECT_EQ(g_RequestedWarMode, s.pendingAfter) << "after step " << s.action;
    }
  }
}

// ---- the key-down steps ------------------------------------------------------------

TEST_F(MainWindowTest, NavigationKeysGoToTheFocusedGumpOthersToTheDefault) {
  Create();
  RecordingGump gump;
  FocusedGump = &gump;
  const uint32_t navigation[] = {vk::kPrior, vk::kNext, vk::kEnd,    vk::kHome,   vk::kLeft,
                                 vk::kUp,    vk::kRight, vk::kDown, vk::kInsert, vk::kDelete};
  for (uint32_t key : navigation) {
    // The window procedure returns 0 whether or not it passes a key on, so the count of default
    // calls is what shows where the key went.
    const uint32_t before = DefaultProcMessageCount();
    EXPECT_EQ(MainWindowProc(Key(platform::kMsgKeyDown, key)), 0);
    EXPECT_EQ(DefaultProcMessageCount(), before) << key;
  }
  std::vector<int32_t> expected;
  // Navigation keys reach the gump with 0xE000 added, which keeps them apart from characters that
  // share the same small numbers. The order must match too, as the whole lists are compared.
  for (uint32_t key : navigation) expected.push_back(static_cast<int32_t>(0xE000 + key));
  EXPECT_EQ(gump.keys, expected);

  // Other keys pass the gump and the speech line by.
  const uint32_t before = DefaultProcMessageCount();
  // A letter press is left to default handling because its text arrives separately as a character
  // message. With a gump in focus the speech line is not asked either.
  MainWindowProc(Key(platform::kMsgKeyDown, 'A'));
  EXPECT_EQ(DefaultProcMessageCount(), before + 1);
  EXPECT_EQ(gump.keys.size(), std::size(navigation));
  EXPECT_TRUE(speech_.keys.empty());
}

TEST_F(MainWindowTest, WithoutFocusTheSpeechLineSeesKeysAndAltAndF10AreSwallowed) {
  Create();
  struct Case {
    uint32_t kind, key;
    int32_t consumed;
    bool reachesDefault;
  };
  // consumed is what the speech line answers. Alt and F10 stop here even when the line answers 0,
  // because default handling would take them as menu keys; 'Q' with the same answer goes on.
  const Case cases[] = {
      {platform::kMsgKeyDown, vk::kUp, 1, false},     // walking: the line used it
      {platform::kMsgKeyDown, 'Q', 0, true},          // not used: default handling
      {platform::kMsgSysKeyDown, vk::kMenu, 0, false},  // Alt alone
      {platform::kMsgKeyDown, 0x79, 0, false},        // F10
      {platform::kMsgSysKeyDown, 0x79, 0, false},     // F10 with Alt
  };
  for (const Case& c : cases) {
    speech_.keys.clear();
    speech_.consume = c.consumed;
    const uint32_t before = DefaultProcMessageCount();
    EXPECT_EQ(MainWindowProc(Key(c.kind, c.key)), 0);
    // The speech line sees the key first in every row, including the ones that are swallowed
    // afterwards.
    EXPECT_EQ(speech_.keys, std::vector<uint32_t>{c.key});
    EXPECT_EQ(DefaultProcMessageCount() != before, c.reachesDefault) << c.key;
  }
  // Alt+F4 is left to the default handling, which closes the window.
  speech_.consume = 0;
  // Empties the queue first, so that the single message found below must come from Alt+F4.
  Drain();
  MainWindowProc(Key(platform::kMsgSysKeyDown, 0x73, 1 | kAltBit));
  const auto queued = Drain();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, uint32_t{platform::kMsgClose});
}

TEST_F(MainWindowTest, OptionsKeyFieldCapturesTheRawKey) {
  Create();
  RecordingGump options(GumpKind::Options);
  RecordingGump field(GumpKind::Input);
  // The parent link is what makes this an options key field: the field is an input control and its
  // parent answers as the options gump.
  field.parent = &options;
  FocusedGump = &field;
  InWorldFlag = true;
  SetBoolOption(u"HoldTabForCombat", true);
  MainWindowProc(Key(platform::kMsgKeyDown, vk::kF1, 0x003B0001));
  EXPECT_EQ(OptionsCapturedKey.virtualKey, vk::kF1);
  EXPECT_EQ(OptionsCapturedKey.keyData, 0x003B0001u);
  // The options gump is told which child changed, while the field itself gets no key. The help
  // gump stays closed, so the capture comes before the F1 handling.
  EXPECT_EQ(options.changed, std::vector<CGump*>{&field});
  EXPECT_EQ(g_ContextHelpGump, nullptr);
  EXPECT_TRUE(field.keys.empty());
  // Tab still drives war mode before the capture.
  MainWindowProc(Key(platform::kMsgKeyDown, vk::kTab));
  EXPECT_EQ(g_RequestedWarMode, 1);
  EXPECT_EQ(OptionsCapturedKey.virtualKey, vk::kTab);
}

TEST_F(MainWindowTest, F1OpensTheContextHelpOnceWithTheCurrentPage) {
  Create();
  MainWindowProc(Key(platform::kMsgKeyDown, vk::kF1));
  ASSERT_NE(g_ContextHelpGump, nullptr);
  std::u16string page;
  BuildCurrentHelpPage(page);
  ASSERT_NE(g_ContextHelpGump->view, nullptr);
  // The second press must leave the same gump in place rather than build another, hence the
  // comparison of pointers and not just a check for null.
  CContextHelpGump* first = g_ContextHelpGump;
  MainWindowProc(Key(platform::kMsgKeyDown, vk::kF1));
  EXPECT_EQ(g_ContextHelpGump, first);
  EXPECT_TRUE(speech_.keys.empty());

  // With a modifier F1 is an ordinary key.
  delete g_ContextHelpGump;
  // The check for null below relies on the deletion having cleared the global pointer, so a gump
  // seen there could only come from this press. Shift turns F1 into a key for the speech line.
  display_->SetKeyDown(vk::kShift, true);
  MainWindowProc(Key(platform::kMsgKeyDown, vk::kF1));
  EXPECT_EQ(g_ContextHelpGump, nullptr);
  EXPECT_EQ(speech_.keys, std::vector<uint32_t>{vk::kF1});
}

TEST_F(MainWindowTest, AltMacroDropsTheCharacterItsKeyMakes) {
  Create();
  // The two records form a list on the stack, the Alt macro first and the plain one second.
  // TearDown empties the list head again.
  MacroRecord plain;
  plain.virtualKey = 'B';
  MacroRecord withAlt;
  withAlt.virtualKey = 'A';
  withAlt.alt = 1;
  withAlt.next = &plain;
  MacroListHead = &withAlt;

  // Alt is given both as the display's key state and as the bit in the message, so that the two
  // agree as they do for a real key press.
  display_->SetKeyDown(vk::kMenu, true);
  MainWindowProc(Key(platform::kMsgSysKeyDown, 'A', 1 | kAltBit));
  MainWindowProc(Key(platform::kMsgChar, 'a'));
  EXPECT_TRUE(speech_.chars.empty());
  EXPECT_TRUE(speech_.keys.empty());  // the macro claimed the key
  // The release closes the Alt macro's key. In the last part below no character comes between
  // press and release, and the release must end the waiting drop, or 'c' would be lost.
  MainWindowProc(Key(platform::kMsgSysKeyUp, 'A', 1 | kAltBit | kRepeat | 1u << 31));
  display_->SetKeyDown(vk::kMenu, false);

  // A macro without Alt leaves the next character alone.
  MainWindowProc(Key(platform::kMsgKeyDown, 'B'));
  MainWindowProc(Key(platform::kMsgChar, 'b'));
  // An Alt macro key with no character does not eat a later one.
  display_->SetKeyDown(vk::kMenu, true);
  MainWindowProc(Key(platform::kMsgSysKeyDown, 'A', 1 | kAltBit));
  MainWindowProc(Key(platform::kMsgSysKeyUp, 'A', 1 | kAltBit | kRepeat | 1u << 31));
  display_->SetKeyDown(vk::kMenu, false);
  MainWindowProc(Key(platform::kMsgChar, 'c'));
  // Of the three characters sent, 'a' belonged to the Alt macro and was dropped; 'b' and 'c'
  // arrive.
  EXPECT_EQ(speech_.chars, u"bc");
  EXPECT_TRUE(speech_.keys.empty());
}

// ---- paste -------------------------------------------------------------------------

TEST_F(MainWindowTest, CtrlVPastesWithinTheLimitOfWhatHasTheFocus) {
  struct Case {
    const char* name;
    bool focused;
    GumpKind kind;
    std::string clipboard;
    std::u16string typed;
  };
  // Both texts are longer than the limits they are used against: 300 exceeds 240 and 80, and 1200
  // exceeds 1000.
  const std::string a300(300, 'a'), b1200(1200, 'b');
  // Limits count the typed units after line ends are expanded. In the last row 999 letters leave
  // room for one more, so the CR is typed as number 1000 and the LF and 'z' are cut. The clipboard
  // holds UTF-8, so the five bytes of the accent row become two units.
  const std::vector<Case> cases = {
      {"speech line: 240", false, GumpKind::Plain, a300, std::u16string(240, u'a')},
      {"speech line: stops at a line end", false, GumpKind::Plain, "abc\ndef", u"abc"},
      {"speech line: stops at CR LF", false, GumpKind::Plain, "ab\r\ncd", u"ab"},
      {"speech line: Latin-1 and beyond", false, GumpKind::Plain, "\xC3\xA9\xE2\x82\xAC",
       u"\u00E9\u20AC"},
      {"input control: 80", true, GumpKind::Input, a300, std::u16string(80, u'a')},
      {"input control: stops at a line end", true, GumpKind::Input, "xy\nz", u"xy"},
      {"Unicode input control: 80", true, GumpKind::UnicodeInput, a300,
       std::u16string(80, u'a')},
      {"other gump: 1000", true, GumpKind::Plain, b1200, std::u16string(1000, u'b')},
      {"other gump: line ends typed as CR LF", true, GumpKind::Plain, "a\nb\r\nc",
       u"a\r\nb\r\nc"},
      {"other gump: a line end at the limit counts", true, GumpKind::Plain,
       std::string(999, 'b') + "\nz", std::u16string(999, u'b') + u"\r"},
  };
  Create();
  display_->SetKeyDown(vk::kControl, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingGump gump(c.kind);
    FocusedGump = c.focused ? &gump : nullptr;
    speech_.chars.clear();
    display_->SetClipboardText(c.clipboard);
    EXPECT_EQ(MainWindowProc(Key(platform::kMsgKeyDown, 'V')), 0);
    // Joins what both recorders received. A character that went to the wrong receiver therefore
    // shows up as a difference.
    std::u16string typed = speech_.chars;
    for (int32_t k : gump.keys) typed.push_back(static_cast<char16_t>(k));
    EXPECT_EQ(typed, c.typed);
    // The gump lives for one turn of the loop, so the focus must be taken off it before it goes
    // out of scope.
    FocusedGump = nullptr;
  }
  // Ctrl+Shift+V is no paste.
  speech_.chars.clear();
  display_->SetKeyDown(vk::kShift, true);
  MainWindowProc(Key(platform::kMsgKeyDown, 'V'));
  EXPECT_TRUE(speech_.chars.empty());
}

TEST_F(MainWindowTest, CharactersGoToTheKeyCommandAsUtf16Units) {
  Create();
  // Backspace (8) and Enter (13) come as character messages like any letter, and must arrive
  // unchanged beside units above 0xFF.
  for (char16_t unit : {u'x', u'\u00E9', u'\u4E2D', char16_t{8}, char16_t{13}})
    MainWindowProc(Key(platform::kMsgChar, unit));
  EXPECT_EQ(speech_.chars, u"x\u00E9\u4E2D\b\r");
}

// A character typed while the loop rests ends the rest at once, and the
// pass that follows hands it to the key command; the step stays a minute
// away on a clock that does not move, so only the character can end the
// rest however late the typing thread gets to run.
uint32_t FrozenClock() { return 7'000'000; }

TEST_F(MainWindowTest, ACharacterTypedDuringTheRestIsHandledInThatPass) {
  Create();
  const ClockFn saved = g_ClockFn;
  const uint32_t savedInterval = g_TickInterval;
  g_ClockFn = FrozenClock;
  g_TickInterval = 60'000;
  // With the last step set to the frozen time, the full interval of 60,000 ms is still to go, and
  // it stays so.
  g_StepTime = FrozenClock();
  ASSERT_EQ(RestTimeoutMs(), 60'000);
  int quitCode = -1;
  ASSERT_TRUE(RunFramePass(quitCode));  // the first pump makes the main connection
  // The post may land before the rest begins or in the middle of it. Both orders must end the rest
  // with Input, so the result does not depend on how the threads are scheduled.
  std::thread typist([this] {
    display_->PostMessage(Key(platform::kMsgChar, u'k'));
  });
  const platform::WakeReason why = RestUntilWorkIsDue();
  typist.join();
  EXPECT_EQ(why, platform::WakeReason::Input);
  EXPECT_TRUE(RunFramePass(quitCode));
  EXPECT_EQ(speech_.chars, u"k");
  // A quit message that arrives during the rest ends the loop in its pass.
  display_->PostMessage(platform::Message{.kind = platform::kMsgQuit, .wParam = 3});
  // The pass returns false to end the loop and hands out the message's wParam, 3, as the exit
  // code.
  EXPECT_FALSE(RunRestingFramePass(quitCode));
  EXPECT_EQ(quitCode, 3);
  // The clock and the interval are globals that SetUp does not reset, so they are put back here.
  g_ClockFn = saved;
  g_TickInterval = savedInterval;
}

// ---- display switches, close and destroy ------------------------------------------

// Full screen takes its frame size from "FullScreenRes" in the world (when
// the desktop holds it), 640 x 480 elsewhere; "PageFlip" waits for the
// vertical blank.
TEST_F(MainWindowTest, FullScreenUsesTheRequestedSizeAndPageFlip) {
  Create();
  display_->SetDesktopSize(1280, 1024);
  struct Case {
    bool inWorld;
    const char16_t* res;
    bool pageFlip;
    int32_t width, height;
  } cases[] = {
      {true, u"1024x768", true, 1024, 768},
      {false, u"1024x768", false, 640, 480},
      {true, u"1600x1200", false, 640, 480},  // larger than the desktop
      {true, u"wide", true, 640, 480},
  };
  for (const Case& c : cases) {
    InWorldFlag = c.inWorld;
    SetStringOption(u"FullScreenRes", c.res);
    SetBoolOption(u"PageFlip$", c.pageFlip);
    // The world flag and the options are set before the switch, since the frame size and the
    // vertical sync are chosen during it.
    SwitchToFullScreen();
    EXPECT_EQ(ScreenBufferWidth(), c.width) << c.width;
    EXPECT_EQ(ScreenBufferHeight(), c.height) << c.width;
    EXPECT_EQ(display_->IsVSync(), c.pageFlip);
    // The window's own size (the desktop's) does not change the frames.
    platform::Message size;
    size.kind = platform::kMsgSize;
    size.x = 1280;
    size.y = 1024;
    MainWindowProc(size);
    EXPECT_EQ(ScreenBufferWidth(), c.width) << c.width;
    SwitchToWindowed();
    EXPECT_FALSE(display_->IsVSync());
    // The same message now goes through the windowed size handling. With allowWindowResize off
    // that gives the 640 x 480 game area again, whatever the message says.
    MainWindowProc(size);
  }
  // SetUp does not touch these two options, so the case puts them back itself.
  InWorldFlag = false;
  SetBoolOption(u"PageFlip$", false);
  SetStringOption(u"FullScreenRes", u"640x480");
}

TEST_F(MainWindowTest, AltEnterSwitchesTheDisplayAndStillReachesTheKeyHandling) {
  Create();
  // The table has to be loaded first: Alt+Enter and Ctrl+Shift+F are commands found by the
  // accelerator step in Deliver, not by the window procedure.
  LoadAcceleratorTable();
  display_->SetKeyDown(vk::kMenu, true);
  Deliver(Key(platform::kMsgSysKeyDown, vk::kReturn, 1 | kAltBit));
  EXPECT_TRUE(FullScreenFlag);
  EXPECT_TRUE(display_->IsFullScreen());
  EXPECT_TRUE(GetBoolOption(u"FullScreen"));
  EXPECT_EQ(speech_.keys, std::vector<uint32_t>{vk::kReturn});
  // The flag must be down again after the switch, because a destroy message is ignored for as long
  // as it is set.
  EXPECT_FALSE(DisplaySwitchFlag);

  // The headless display does not need to resize itself, so the case gives the window another
  // size; going back to windowed mode must then restore 640 x 480.
  display_->SetClientSize(1024, 768);  // what full screen gives
  Deliver(Key(platform::kMsgSysKeyDown, vk::kReturn, 1 | kAltBit));
  EXPECT_FALSE(FullScreenFlag);
  EXPECT_FALSE(display_->IsFullScreen());
  EXPECT_FALSE(GetBoolOption(u"FullScreen"));
  int w = 0, h = 0;
  display_->GetClientSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  // Ctrl+Shift+F toggles the footsteps without saving.
  display_->SetKeyDown(vk::kMenu, false);
  display_->SetKeyDown(vk::kControl, true);
  display_->SetKeyDown(vk::kShift, true);
  // SetUp turned the footsteps off, so one toggle must turn them on.
  Deliver(Key(platform::kMsgKeyDown, 'F'));
  EXPECT_TRUE(GetBoolOption(u"Footsteps"));
}

TEST_F(MainWindowTest, DestroyDuringADisplaySwitchIsIgnored) {
  Create();
  platform::Message destroy;
  destroy.kind = platform::kMsgDestroy;
  // While the flag is set, the window going away is part of the switch and not the end of the
  // program: no quit flag and no quit message. The same message with the flag clear gives both.
  DisplaySwitchFlag = true;
  EXPECT_EQ(MainWindowProc(destroy), 0);
  EXPECT_FALSE(g_Quitting);
  EXPECT_TRUE(Drain().empty());
  DisplaySwitchFlag = false;

  MainWindowProc(destroy);
  EXPECT_TRUE(g_Quitting);
  const auto queued = Drain();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, uint32_t{platform::kMsgQuit});
  EXPECT_EQ(queued[0].wParam, 0u);
}

// Walks the chain by hand: close destroys the window, which queues a destroy message, and handling
// that one queues the quit message. Each link is delivered here because Drain dispatches nothing.
TEST_F(MainWindowTest, CloseOutsideTheGameDestroysTheWindow) {
  Create();
  platform::Message close;
  close.kind = platform::kMsgClose;
  MainWindowProc(close);
  EXPECT_FALSE(display_->HasMainWindow());
  const auto queued = Drain();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, uint32_t{platform::kMsgDestroy});
  MainWindowProc(queued[0]);
  EXPECT_EQ(Drain().at(0).kind, uint32_t{platform::kMsgQuit});
}

// Runs as an exit handler in the child. It prints just when the window still exists, which shows
// that the process ended by the quit action and not by destroying the window.
void ReportWindowKept() {
  if (platform::GetDisplay().HasMainWindow()) std::fprintf(stderr, "window kept\n");
}

// The quit action must end the process by a normal exit with code 0, which runs the handler. If
// the close message returned instead, _Exit(3) would give another code and skip the handler, so
// the text would be absent too.
TEST_F(MainWindowTest, CloseInTheGameRunsTheQuitActionInstead) {
  Create();
  EXPECT_EXIT(
      {
        std::atexit(ReportWindowKept);
        InWorldFlag = true;
        platform::Message close;
        close.kind = platform::kMsgClose;
        MainWindowProc(close);
        std::fprintf(stderr, "close returned\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "window kept");
}

// ---- sizes and title -------------------------------------------------------------------

TEST_F(MainWindowTest, InitialClientSizeIs640x480CutToTheScreen) {
  struct Case {
    int desktopW, desktopH, clientW, clientH;
  };
  for (const Case c : {Case{1024, 768, 640, 480}, Case{600, 400, 600, 400},
                       Case{640, 300, 640, 300}}) {
    // The size is chosen when the window is made, so each desktop size needs a new window. Each
    // side is cut by itself: 640 x 300 keeps the full width.
    display_->DestroyMainWindow();
    display_->SetDesktopSize(c.desktopW, c.desktopH);
    Create();
    int w = 0, h = 0;
    display_->GetClientSize(w, h);
    EXPECT_EQ(w, c.clientW) << c.desktopW;
    EXPECT_EQ(h, c.clientH) << c.desktopH;
    EXPECT_EQ(display_->Title(), "Veltra Online");
  }
  // The suffix is Latin-1 and the title UTF-8, so the byte E9 becomes C3 A9. A null suffix removes
  // the addition along with its dash.
  SetWindowTitleSuffix("Shard \xE9");
  EXPECT_EQ(display_->Title(), "Veltra Online - Shard \xC3\xA9");
  SetWindowTitleSuffix(nullptr);
  EXPECT_EQ(display_->Title(), "Veltra Online");
}

// The window goes to the asked place and takes the asked client size (the
// desktop layout restores its saved place through this).
TEST_F(MainWindowTest, WindowClientSizeAlsoMovesTheWindow) {
  Create();
  struct Case {
    int x, y, w, h;
  };
  // The last row asks for a place left of the screen edge, which must be kept and not moved to 0.
  for (const Case c : {Case{100, 120, 800, 600}, Case{0, 0, 640, 480}, Case{-20, 7, 640, 480}}) {
    SetWindowClientSize(c.x, c.y, c.w, c.h);
    int x = -1, y = -1, w = 0, h = 0;
    display_->GetWindowPosition(x, y);
    display_->GetClientSize(w, h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST_F(MainWindowTest, TakingTheFocusAsksTheWindowSystemForTheKeys) {
  Create();
  EXPECT_FALSE(display_->HasKeyboardFocus());
  platform::Message kill;
  kill.kind = platform::kMsgKillFocus;
  // The focus is first taken away by message, so that the check below shows the request made by
  // TakeMainWindowFocus.
  MainWindowProc(kill);
  TakeMainWindowFocus();
  EXPECT_TRUE(display_->HasKeyboardFocus());
  display_->DestroyMainWindow();
  EXPECT_FALSE(display_->HasKeyboardFocus());
}

TEST_F(MainWindowTest, SizeMessagesFollowTheResizeOption) {
  struct Case {
    bool allowResize;
    int32_t width, height;
    int32_t clientW, clientH;
  };
  // An allowed size is rounded up per side, 1001 to 1004 and 701 to 704, and then held to at least
  // 640 x 480. Sizes are reset before each row, so the last one shows the untouched values.
  const Case cases[] = {
      {true, 1001, 701, 1004, 704},  // raised to multiples of 4
      {true, 500, 300, 640, 480},    // never below the game area
      {true, 1024, 768, 1024, 768},
      {false, 1001, 701, 640, 480},  // the game area
      {true, 0, 900, 640, 480},      // a zero side changes nothing
  };
  Create();
  for (const Case& c : cases) {
    g_Config.allowWindowResize = c.allowResize;
    g_ClientWidth = 640;
    g_ClientHeight = 480;
    // Both offsets start out of place on purpose. x must come back from -5 to 0. y may keep 7 if
    // there is room: a height of 704 leaves 224 below the 480 of the game area, so 7 stays, while
    // a height of 480 leaves none and gives 0.
    ViewportOffset = ViewportOffsetT{-5, 7};
    platform::Message size;
    size.kind = platform::kMsgSize;
    size.x = c.width;
    size.y = c.height;
    EXPECT_EQ(MainWindowProc(size), 0);
    EXPECT_EQ(GetClientWidth(), c.clientW) << c.width;
    EXPECT_EQ(GetClientHeight(), c.clientH) << c.height;
    if (c.width != 0) {
      EXPECT_EQ(ViewportOffset.x, 0);
      // The corner stays where the game area fits below it.
      EXPECT_EQ(ViewportOffset.y, c.allowResize ? std::min(7, c.clientH - 480) : 0) << c.height;
    }
  }
  SetScreenResolution(800, 600);
  EXPECT_EQ(GetScreenWidth(), 800);
  EXPECT_EQ(GetScreenHalfHeight(), 300);
  // 800 x 600 is taken as asked, but 800 x 480 is not, and both sides then go to 640 x 480 rather
  // than just the height.
  SetScreenResolution(800, 480);
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);
}

TEST_F(MainWindowTest, SystemCursorHiddenOnlyOverTheFocusedClientArea) {
  Create();
  platform::Message move;
  move.kind = platform::kMsgMouseMove;
  move.x = 10;
  move.y = 10;
  MainWindowProc(move);
  EXPECT_FALSE(display_->IsSystemCursorShown());
  platform::Message inactive;
  inactive.kind = platform::kMsgActivate;
  inactive.wParam = 0;
  MainWindowProc(inactive);
  // A mouse move follows each change of state, because the cursor is checked after a message that
  // brings it over the client area.
  MainWindowProc(move);
  EXPECT_TRUE(display_->IsSystemCursorShown());

  // Becoming active while targeting restores the normal cursor kind.
  SetTargetCursorOn();
  platform::Message active = inactive;
  active.wParam = 1;
  MainWindowProc(active);
  EXPECT_EQ(GetCursorKind(), 17);
  EXPECT_TRUE(TargetingFlag) << "the target cursor is still up";
  // The cursor follows before the next message is handled.
  MainWindowProc(move);
  EXPECT_FALSE(display_->IsSystemCursorShown());
}

// Losing the keyboard focus shows the system cursor over the client area;
// getting it back hides it again. The message numbers are the window
// system's own, typed here on their own.
TEST_F(MainWindowTest, FocusMessagesShowAndHideTheSystemCursor) {
  // Written as plain numbers, so a changed constant fails here even though the rest of the case
  // would still agree with itself.
  EXPECT_EQ(platform::kMsgSetFocus, 0x0007u);
  EXPECT_EQ(platform::kMsgKillFocus, 0x0008u);
  Create();
  platform::Message move;
  move.kind = platform::kMsgMouseMove;
  move.x = 10;
  move.y = 10;
  MainWindowProc(move);
  EXPECT_FALSE(display_->IsSystemCursorShown());
  platform::Message focus;
  focus.kind = platform::kMsgKillFocus;
  MainWindowProc(focus);
  MainWindowProc(move);
  EXPECT_TRUE(display_->IsSystemCursorShown());
  focus.kind = platform::kMsgSetFocus;
  MainWindowProc(focus);
  MainWindowProc(move);
  EXPECT_FALSE(display_->IsSystemCursorShown());
}

// ---- cursor poll -----------------------------------------------------------------------

// The timer is driven by explicit ticks: no thread races the test.
TEST_F(MainWindowTest, CursorPollAsksTheUiThreadOnceAndSkipsWhileBusy) {
  // Manual mode and the option must both be set before Create, which starts the timer.
  UseManualCursorTimer(true);
  SetBoolOption(u"MouseThread$", true);
  Create();
  ASSERT_NE(g_CursorTimerId, 0u);
  platform::Message move;
  move.kind = platform::kMsgMouseMove;
  move.x = 70;
  move.y = 80;
  MainWindowProc(move);

  // Takes the queued messages; dispatches them when asked; counts the polls.
  auto drain = [this](bool dispatch) {
    int polls = 0;
    for (platform::Message m; display_->PeekMessage(m);) {
      if (m.kind == kMsgCursorPoll) ++polls;
      if (dispatch) MainWindowProc(m);
    }
    return polls;
  };
  auto tick = [] { CursorPollTimerProc(g_CursorTimerId, 0, 1, 0, 0); };
  // Clears what creating the window and the first move left behind, so the counts below start from
  // nothing outstanding.
  drain(true);

  // While the audio code holds the busy flag no tick asks for anything.
  ASSERT_TRUE(TryTakeBusyFlag());
  tick();
  EXPECT_EQ(drain(false), 0);
  ReleaseBusyFlag();

  // One request stays outstanding however many ticks run, until it is
  // handled.
  tick();
  tick();
  // Two ticks give one message. Handling it frees the slot, which is why the next tick may ask
  // again.
  EXPECT_EQ(drain(true), 1);
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(y, 80);
  tick();
  EXPECT_EQ(drain(true), 1);

  // A request that is lost is asked again after a bounded number of ticks,
  // and the cursor moves again.
  tick();
  EXPECT_EQ(drain(false), 1);  // taken from the queue, never handled
  // Runs one tick fewer than the limit, as i starts at 1, and all of them must stay silent. With a
  // limit of 5 that would be four silent ticks, and the fifth, below, asks again.
  for (uint32_t i = 1; i < kCursorPollLostAfterTicks; ++i) tick();
  EXPECT_EQ(drain(false), 0);
  tick();
  move.x = 90;
  MainWindowProc(move);
  EXPECT_EQ(drain(true), 1);
  GetMousePosition(x, y);
  EXPECT_EQ(x, 90);

  // A callback of a killed timer does nothing.
  const uint32_t old = g_CursorTimerId;
  KillCursorTimer();
  EXPECT_EQ(g_CursorTimerId, 0u);
  CursorPollTimerProc(old, 0, 1, 0, 0);
  EXPECT_EQ(drain(false), 0);
  UseManualCursorTimer(false);
}

// ---- browser and programs --------------------------------------------------------------

TEST_F(MainWindowTest, BrowserGetsOnlyAbsoluteWebUrlsAsOneArgument) {
  Create();
  // Quotes, '&' and '%' must arrive exactly as given, in one argument, and the scheme is matched
  // without regard to case.
  const char* accepted[] = {"https://example.com/a?b=\"c\"&d=%20", "HTTP://Example.com"};
  for (const char* url : accepted) {
    const size_t before = platform::RecordedUrls().size();
    EXPECT_TRUE(OpenUrlInBrowser(url)) << url;
    ASSERT_EQ(platform::RecordedUrls().size(), before + 1);
    EXPECT_EQ(platform::RecordedUrls().back(), url);
  }
  // This address is well formed and refused for its length alone, 3020 characters.
  const std::string tooLong = "https://example.com/" + std::string(3000, 'a');
  const char* refused[] = {"file:///etc/passwd",   "javascript:alert(1)", "http:///etc/passwd",
                           "https://a b",          "https://a\nb",        "https://a\tb",
                           "--help https://a",     "http://",             "",
                           tooLong.c_str()};
  for (const char* url : refused) {
    const size_t before = platform::RecordedUrls().size();
    EXPECT_EQ(LaunchBrowserWithUrl(url, ""), -1) << url;
    EXPECT_FALSE(OpenUrlInBrowser(url)) << url;
    EXPECT_EQ(platform::RecordedUrls().size(), before) << url;
    // The notice is the client's own message box.
    CGump* box = ModalGump.Get();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsWaitingGump());
    EXPECT_EQ(static_cast<CWaitingGump*>(box)->TextUtf8(), "Web browser not found!");
    // Removes the notice, so that the box found for the next address is its own and not one left
    // from this turn.
    delete box;
  }
}

TEST_F(MainWindowTest, LaunchProcessUsesNoShellAndChecksTheDirectory) {
  testsupport::TempDir dir;
  EXPECT_EQ(LaunchProcess("/usr/bin/touch", {"x"}, (dir.Path() + "/missing").c_str()), -1);
  EXPECT_TRUE(LastLaunchFailedOnDirectory());

  // One argument holding a space and a semicolon. A shell would split it and run a second command
  // that makes "c"; without one, a single file with the whole text as its name appears.
  const int64_t pid = LaunchProcess("/usr/bin/touch", {"a b; touch c"}, dir.Path().c_str());
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(LastLaunchFailedOnDirectory());
  int status = 0;
  // Waits for the program to finish before looking for its file, and reaps the child.
  ASSERT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), pid);
  EXPECT_TRUE(platform::FileExists(dir.File("a b; touch c")));
  EXPECT_FALSE(platform::FileExists(dir.File("c")));

  // The same -1 as for a bad directory, but the flag must be off again, since here it is the
  // program that could not be started.
  EXPECT_EQ(LaunchProcess("/nonexistent/program", {}, ""), -1);
  EXPECT_FALSE(LastLaunchFailedOnDirectory());
}

}  // namespace

namespace {

TEST(MainWindowMessages, MessageBoxEndsTheProcessOnlyWhenAsked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::InitDisplay(true);
  // With 0 as the last argument the call returns and the box is just recorded. The wide text is
  // recorded as UTF-8.
  ShowMessageA("text", "caption", 0);
  ShowMessageW(u"wide \u00E9", u"cap", 0);
  const auto& boxes = platform::GetHeadlessDisplay()->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "caption");
  EXPECT_EQ(boxes[1].text, "wide \xC3\xA9");
  // With 1 the process ends with code 1 and the text must appear on its error output. This happens
  // in a child, so the test itself goes on.
  EXPECT_EXIT(ShowMessageA("bye", "", 1), ::testing::ExitedWithCode(1), "bye");
  platform::ResetDisplay();
}

}  // namespace
