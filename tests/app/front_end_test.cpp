// The login front end's screens on the sample data: the account panel, the
// shard list and the character list with their prompts and actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "ui/controls.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/pinger.h"
#include "net/shards.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "services/igr.h"
#include "tests/support/data_writers.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_anim.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"
#include "view/cursor.h"

namespace {

using front_end_test::Bytes;
namespace fe = front_end_test;

constexpr uint32_t kLocalIp = 0x0A000002;

// A port nobody listens on.
uint16_t DeadPort() {
  // Port 0 lets the system pick a free port. The listener is dropped at the end of its statement,
  // so the number stays but a connection to it is refused.
  uint16_t port = 0;
  { platform::ListenLoopback(0, &port); }
  return port;
}

// Gives each test a fresh sample data directory, a headless display and a reset login state.
// Packets are handed straight to the main connection's handler and requests are read back from its
// send queue, so most tests need no shard. Those that check connecting or closing add a scripted
// shard or a dead port as the login server.
class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data has to exist before the root points at it, and the root has to be set before the
    // data files are opened.
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    // Saved before the test constants replace them; TearDown puts them back because the settings
    // are shared by the whole process.
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::OverrideLocalHostIPv4(kLocalIp);
    SetCharacterListFlags(0);
  }
  // Undoes the process-wide state a test may have changed, including modes that just a few tests
  // switch on, so that a failed test does not pass them to the next one. The display goes last,
  // after the gumps that use it.
  void TearDown() override {
    login_test::ResetLoginState();
    SetIgrMode(false);
    SetBoolOption(u"RememberAcctPW", false);
    SetCharacterListFlags(0);
    g_CipherSettings = savedSettings_;
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    platform::ResetDisplay();
  }
  // A main connection whose queued bytes the test reads.
  static CConnection* Main() {
    // Creates the connection when there is none, which lets a packet be delivered without a server
    // listening.
    EnsureMainConnection();
    return GetMainConnection();
  }
  static Bytes Pending() {
    // Unlike Main, this creates nothing: no connection reads as no bytes. The result is a copy, so
    // sizes taken before and after an action can be compared.
    CConnection* c = GetMainConnection();
    if (!c) return {};
    return Bytes(c->PendingSend().begin(), c->PendingSend().end());
  }
  // The server list as a packet with (id, name, full, zone) entries.
  static void DeliverServers(const std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>>& s) {
    // The length in bytes 1 and 2 is filled in at the end. Each entry takes 40 bytes, so three
    // shards make 6 + 120 = 126, stored as 00 7E.
    Bytes p{0xA8, 0, 0, 0};
    p.push_back(uint8_t(s.size() >> 8));
    p.push_back(uint8_t(s.size()));
    for (const auto& [id, name, full, zone] : s) {
      p.push_back(uint8_t(id >> 8));
      p.push_back(uint8_t(id));
      fe::PutText(p, name, 32);
      p.insert(p.end(), {full, zone, 1, 0, 0, 127});
    }
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    Main()->HandlePacket(p);
  }
  static void DeliverCharacters(const std::vector<std::pair<std::string, std::string>>& slots,
                                uint32_t flags = 0) {
    // The list has at least five slots, as blank ones are added: a single name still gives a count
    // of 5. Each slot is a name and a password of 30 bytes.
    Bytes p{0xA9, 0, 0, uint8_t(std::max<size_t>(slots.size(), 5))};
    for (size_t i = 0; i < std::max<size_t>(slots.size(), 5); ++i) {
      fe::PutText(p, i < slots.size() ? slots[i].first : "", 30);
      fe::PutText(p, i < slots.size() ? slots[i].second : "", 30);
    }
    // No starting locations, so the flags follow directly.
    p.push_back(0);
    fe::PutU32(p, flags);
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    Main()->HandlePacket(p);
  }

  // Whether the configuration the client wrote holds the line.
  bool ConfigHasLine(const std::string& line) const {
    // The added line breaks make this match whole lines, including the first and last:
    // "DefaultChar=1" is not found in "DefaultChar=12". The second search accepts lines ending in
    // a carriage return.
    return ("\n" + ConfigText() + "\n").find("\n" + line + "\n") != std::string::npos ||
           ("\n" + ConfigText() + "\n").find("\n" + line + "\r\n") != std::string::npos;
  }
  // Joins the data directory's file and the sandbox's, so a search covers both places. A file that
  // does not exist reads as empty text.
  std::string ConfigText() const {
    std::ifstream in(dir_.File("vl.cfg"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text + sandbox_.ConfigFileText();
  }

  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
};

// ---- version file, locale ---------------------------------------------------------------

TEST(VerInfo, TagsNumbersAndMisses) {
  // `patch` is the expected result, with -1 for text that yields no patch number.
  struct Case {
    const char* text;
    int32_t patch;
  };
  const Case cases[] = {
      {"Win32_TZW3D_Rally 12\n", 12},
      {"Win32_QN_BETA 3\n", 3},  // not the shorter tag's reading
      {"Win32_QN\nWin32_JV 5\n", -1},  // the first counting line decides
      {"junk line\nWin32_VL_Amber\t 44\r\n", 44},
      {"nothing known\n", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    const std::string t = c.text;
    // The parser gets the bytes with their length and no terminator, so the empty text is a span
    // of size 0.
    EXPECT_EQ(ParseVerInfoPatch({reinterpret_cast<const uint8_t*>(t.data()), t.size()}), c.patch)
        << c.text;
  }
}

TEST_F(FrontEnd, AMissingVerInfoGivesMinusOne) {
  // The sample set carries a version file: this case is without one.
  ASSERT_EQ(std::remove(dir_.File("verinfo").c_str()), 0);
  // A missing file gives the same -1 as a file without a known line.
  EXPECT_EQ(ReadVerInfoPatch(), -1);
}

// The login screen's version line names the patch of the sample set's
// version file.
TEST_F(FrontEnd, TheLoginScreenShowsTheSampleSetsPatch) {
  // Checks the reader first, so that a failure further down points at the label and not at the
  // file.
  EXPECT_EQ(ReadVerInfoPatch(), testsupport::sample_anim::kVerInfoPatch);
  CreateMainMenuGump();
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  ASSERT_NE(panel, nullptr);
  // Gathers the text of every input control directly on the panel, the two entry fields included.
  // The version line may be any of them; its position is not tested.
  std::vector<std::string> lines;
  for (CGump* child = panel->firstChild; child; child = child->next)
    if (auto* label = dynamic_cast<CInputControlGump*>(child)) lines.push_back(label->Text());
  const std::string expected = std::string("VL Version ") + GetClientVersionString() + " (Patch " +
                               std::to_string(testsupport::sample_anim::kVerInfoPatch) + ")";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST(RatingsBoard, ShowsForUnsetCPosixAndUsEnglishOnly) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    bool shown;
  };
  // The first variable that is set decides, in the order LC_ALL, LC_MESSAGES, LANG. So "C" wins
  // over "de_DE" and shows the board, while "fr_FR" hides it although LANG is "en_US".
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true}, {"C", nullptr, "de_DE", true},
      {nullptr, "POSIX", nullptr, true}, {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "en_GB.UTF-8", false}, {"fr_FR", nullptr, "en_US", false},
      {nullptr, "en_US", "de_DE", true},
  };
  for (const Case& c : cases) {
    for (auto [name, value] : {std::pair{"LC_ALL", c.all}, std::pair{"LC_MESSAGES", c.messages},
                               std::pair{"LANG", c.lang}}) {
      // A null entry has to remove the variable, or the value from the row before would still
      // decide.
      if (value) setenv(name, value, 1); else unsetenv(name);
    }
    EXPECT_EQ(RatingsBoardLocale(), c.shown) << (c.all ? c.all : "-") << (c.lang ? c.lang : "-");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// ---- the account panel --------------------------------------------------------------------

TEST_F(FrontEnd, ARememberedPasswordPrefillsOnceAndIsGoneFromTheFileAfterTheLogin) {
  // The configuration is filled before the screen is built, because building it is what moves the
  // password into the field.
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "walker");
  std::snprintf(g_Config.acctPassword, sizeof g_Config.acctPassword, "Rm3mb3red");
  SetBoolOption(u"RememberAcctPW", true);
  CreateMainMenuGump();
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->accountField->Text(), "walker");
  EXPECT_EQ(panel->passwordField->Text(), "Rm3mb3red");
  EXPECT_EQ(g_Config.acctPassword[0], '\0');  // taken over, wiped in the configuration
  EXPECT_FALSE(DoNotRememberFlag);
  EXPECT_EQ(FocusedGump.Get(), panel->passwordField);

  shard::ScriptedShard::Options o;
  // The shard needs the same cipher constants as the client to read what it sends.
  o.constants = g_CipherSettings;
  shard::ScriptedShard login(o);
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  OnAccountLoginClicked(panel);
  // The panel is hidden, not deleted, while the waiting box is up; it is still the box's owner.
  EXPECT_EQ(panel->visible, 0);
  EXPECT_TRUE(login_test::WaitingBoxShows("Verifying Account... "));
  // The box belongs to the panel.
  EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->ownerGump.Get(), panel);
  // The login turns the choice round: remembering was on when the field was filled and is off
  // afterwards.
  EXPECT_TRUE(DoNotRememberFlag);
  EXPECT_FALSE(RememberPasswordFlag());
  // The added line break lets an empty entry on the very last line match "AcctPassword=\n" below.
  const std::string text = ConfigText() + "\n";
  EXPECT_EQ(text.find("Rm3mb3red"), std::string::npos);
  // Passes when the key is absent or when an entry with an empty value exists.
  EXPECT_EQ(text.find("AcctPassword=\n") == std::string::npos &&
                text.find("AcctPassword=") != std::string::npos,
            false);
  // A later login screen does not fill the password in again.
  CreateMainMenuGump();
  EXPECT_EQ(AcctLoginPanel.Get()->passwordField->Text(), "");
}

TEST_F(FrontEnd, TabAlternatesTheFieldsAndTheArrowBlinksOnlyWithBothFilled) {
  CreateMainMenuGump();
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  EXPECT_EQ(FocusedGump.Get(), panel->passwordField);
  // The screen starts on the password field here, so the first Tab goes to the account and the
  // second comes back.
  panel->HandleTabKey();
  EXPECT_EQ(FocusedGump.Get(), panel->accountField);
  EXPECT_EQ(panel->accountField->selected, 1);
  EXPECT_EQ(panel->passwordField->selected, 0);
  panel->HandleTabKey();
  EXPECT_EQ(FocusedGump.Get(), panel->passwordField);

  struct Case {
    const char* account;
    const char* password;
    int32_t blink;
  };
  // Covers the four combinations of empty and filled; the arrow art 5541 is expected just for the
  // last. Update works it out from the texts, so it must run after both are set.
  for (const Case& c : {Case{"", "", 0}, Case{"a", "", 0}, Case{"", "p", 0}, Case{"a", "p", 5541}}) {
    panel->accountField->SetText(c.account);
    panel->passwordField->SetText(c.password);
    panel->Update();
    EXPECT_EQ(panel->loginButton->blinkArt, c.blink) << c.account << "/" << c.password;
  }
}

TEST_F(FrontEnd, EscapeRebuildsTheScreenWithTheStoredAccountName) {
  SetStoredAccount("walker", "");
  CreateMainMenuGump();
  CMainMenuGump* first = LoginScreen.Get();
  // The handle turns null when the gump is deleted. Comparing pointers would not prove that, since
  // a new screen could be given the same address.
  GumpHandle firstHandle(first);
  // Escape in the focused field reaches the panel, which rebuilds the
  // screen the field belongs to.
  AcctLoginPanel.Get()->passwordField->HandleKey(27);
  EXPECT_EQ(firstHandle.Get(), nullptr);
  ASSERT_NE(AcctLoginPanel.Get(), nullptr);
  EXPECT_EQ(AcctLoginPanel.Get()->accountField->Text(), "walker");
  EXPECT_NE(LoginScreen.Get(), nullptr);
}

// Built again after a game at a larger size, the login screen puts the
// window back to 640x480 at the screen's corner and, in full-screen mode,
// enters full screen again so that the display mode follows the new size.
TEST_F(FrontEnd, TheLoginScreenBringsTheWindowAndTheFullScreenModeBackTo640x480) {
  platform::Display& display = platform::GetDisplay();
  // A position and size that differ from the expected ones, so the checks below cannot pass by
  // default.
  display.SetWindowPosition(40, 30);
  display.SetClientSize(800, 600);
  CreateMainMenuGump();
  // The position starts at -1 so that a 0 must have come from the display.
  int w = 0, h = 0, x = -1, y = -1;
  display.GetClientSize(w, h);
  display.GetWindowPosition(x, y);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Plays the part of a running game, for which the full-screen size follows the option.
  InWorldFlag = true;
  SetStringOption(u"FullScreenRes", u"800x600");
  SwitchToFullScreen();
  int32_t modeW = 0, modeH = 0;
  ASSERT_TRUE(FullScreenModeSize(modeW, modeH));
  ASSERT_EQ(modeW, 800) << "the game's full-screen mode";
  // The option still says 800x600 when the login screen is built, so the 640x480 found below does
  // not come from it.
  InWorldFlag = false;
  CreateMainMenuGump();
  EXPECT_TRUE(FullScreenModeSize(modeW, modeH));
  EXPECT_EQ(modeW, 640);
  EXPECT_EQ(modeH, 480);
  // Window mode and option are process-wide and are put back for the tests that follow.
  SwitchToWindowed();
  SetStringOption(u"FullScreenRes", u"640x480");
}

TEST_F(FrontEnd, GameRoomModeClearsTheNamesFocusesTheAccountAndNeverWritesAcctID) {
  // The mode has to be on before the screen is built, since building it is what clears the stored
  // names.
  SetIgrMode(true);
  SetStoredAccount("walker", "secret");
  CreateMainMenuGump();
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  EXPECT_EQ(panel->accountField->Text(), "");
  EXPECT_FALSE(HasStoredPassword());
  EXPECT_EQ(FocusedGump.Get(), panel->accountField);
  // With a dead port the login attempt fails at the connection, which is enough here: the check is
  // that the typed name did not reach the configuration.
  login_test::AddTestLoginServer(shard::kLoopbackIp, DeadPort());
  panel->accountField->SetText("roomplayer");
  OnAccountLoginClicked(panel);
  EXPECT_EQ(ConfigText().find("AcctID"), std::string::npos);
}

TEST_F(FrontEnd, WithNoServerTheBoxBelongsToThePanelWhichStaysHiddenUntilItCloses) {
  login_test::AddTestLoginServer(shard::kLoopbackIp, DeadPort());
  CreateMainMenuGump();
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  panel->accountField->SetText("walker");
  panel->passwordField->SetText("pw");
  OnAccountLoginClicked(panel);
  ASSERT_TRUE(login_test::WaitingBoxShows(
      "Couldn't connect to Veltra Online.  Please try again in a few moments."));
  auto* box = static_cast<CWaitingGump*>(WaitingBox.Get());
  // Ownership is what brings the panel back: it stays hidden behind the box and is shown again
  // when the box is confirmed.
  EXPECT_EQ(box->ownerGump.Get(), panel);
  EXPECT_EQ(panel->visible, 0);
  OnMessageBoxConfirm(box);
  EXPECT_EQ(panel->visible, 1);
}

TEST_F(FrontEnd, TheRatingsButtonIsOnThePanelOnlyUnderTheLocaleRule) {
  // Counts direct children alone, adding 1 for each whose art matches. That way the button is
  // shown to sit on the panel and not on the screen around it.
  auto count9013 = [](CGump* g) {
    int n = 0;
    for (CGump* c = g->firstChild; c; c = c->next) n += c->artId == 9013;
    return n;
  };
  setenv("LANG", "en_US.UTF-8", 1);
  // LANG is asked last, so a value in either of the other two would hide it.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  CreateMainMenuGump();
  EXPECT_EQ(count9013(AcctLoginPanel.Get()), 1);
  EXPECT_EQ(count9013(LoginScreen.Get()), 0);
  setenv("LANG", "en_GB.UTF-8", 1);
  // The screen is built anew because the count is taken from the panel made under the new locale.
  CreateMainMenuGump();
  EXPECT_EQ(count9013(AcctLoginPanel.Get()), 0);
  unsetenv("LANG");
}

// ---- the shard list -----------------------------------------------------------------------

TEST_F(FrontEnd, ShardOrderByZoneFullnessAndPing) {
  // Local zone 0 (the bias of this machine is whatever it is: the distances
  // are set by hand below through the zone byte only for zone 50).
  DeliverServers({{1, "A", 30, 50}, {2, "B", 10, 0}, {3, "C", 20, 0}});
  ASSERT_EQ(GetServerList().size(), 3u);
  // The result holds positions in the server list, not shard ids: 0 is "A", 1 is "B", 2 is "C".
  uint8_t order[8] = {};
  // Only the last place is checked, because "B" and "C" share zone 0 and the zone alone does not
  // rank them.
  ASSERT_EQ(BuildShardOrder(1, order, 8), 3);
  EXPECT_EQ(order[2], 0);  // zone 50 last
  // Fullness of 30, 10 and 20 percent gives the order 1, 2, 0.
  ASSERT_EQ(BuildShardOrder(2, order, 8), 3);
  EXPECT_EQ(order[0], 1);  // 10 % full first
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  // By ping: no results count as 999999 for every measured host; the order
  // keeps the first of equal keys.
  ASSERT_NE(GetPingMeasurer(), nullptr);
  ASSERT_EQ(BuildShardOrder(3, order, 8), 3);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  // Without a pinger no shard has a host entry, and none is picked.
  DestroyPingMeasurer();
  // The count is still 3 without a pinger.
  ASSERT_EQ(BuildShardOrder(3, order, 8), 3);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
}

TEST(ShardTexts, PingAndLoss) {
  EXPECT_EQ(PingText(0, 0), "-");
  // Times are padded to three digits, and longer ones simply grow, as the next case shows.
  EXPECT_EQ(PingText(3, 7), "  7ms");
  EXPECT_EQ(PingText(1, 1234), "1234ms");
  EXPECT_EQ(LossText(0, 0), "-");
  EXPECT_EQ(LossText(3, 3), "  0%");
  // Three answers to four pings: one lost of four is 25 %.
  EXPECT_EQ(LossText(4, 3), " 25%");
  EXPECT_EQ(LossText(3, 0), "-");  // all unanswered: 100 % is not shown
}

TEST_F(FrontEnd, TheAutomaticShardComesFromLastServerIDAndEnterNextAndConnectChooseIt) {
  // `last` is the stored shard id and `automatic` the one expected to be picked. Id 77 is not in
  // the list, so the first entry, 3, takes its place.
  struct Case {
    int32_t last;
    int32_t automatic;
    const char* how;
  };
  for (const Case& c : {Case{9, 9, "enter"}, Case{77, 3, "next"}, Case{9, 9, "connect"}}) {
    SCOPED_TRACE(c.how);
    // The rounds share one test body, so the screens and the connection of the round before have
    // to go first.
    login_test::ResetLoginState();
    g_Config.lastServerId = c.last;
    // The trailing blanks of "Second  " are there to show that the current shard's name comes out
    // trimmed.
    DeliverServers({{3, "First", 0, 0}, {9, "Second  ", 0, 0}});
    CShardListGump* screen = ShardListScreen.Get();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->automaticShard, c.automatic);
    EXPECT_EQ(screen->highlightedShard, c.automatic);
    // Choosing a shard deletes the screen, so afterwards it may be looked at through the handle
    // but not through `screen`.
    GumpHandle alive(screen);
    const std::string how = c.how;
    if (how == "enter") screen->HandleKey(13);
    if (how == "next") screen->nextButton->callback(screen);
    if (how == "connect") screen->connectButton->callback(screen);
    EXPECT_EQ(alive.Get(), nullptr);
    const Bytes sent = Pending();
    // The choice is A0 and the id in two bytes, for shard 9 A0 00 09. It is searched for because
    // the queue may hold other bytes too.
    const Bytes choice{0xA0, 0x00, uint8_t(c.automatic)};
    EXPECT_NE(std::search(sent.begin(), sent.end(), choice.begin(), choice.end()), sent.end());
    EXPECT_EQ(g_LastShardId, c.automatic);
    EXPECT_TRUE(ConfigHasLine("LastServerID=" + std::to_string(c.automatic)));
    EXPECT_STREQ(CurrentShardName(), c.automatic == 9 ? "Second" : "First");
    EXPECT_TRUE(login_test::WaitingBoxShows("Connecting... ", false));
  }
}

TEST_F(FrontEnd, ARightClickOnTheListLeavesTheShardListUpAndTheBackArrowReturns) {
  DeliverServers({{3, "First", 0, 0}});
  CShardListGump* screen = ShardListScreen.Get();
  ASSERT_NE(screen, nullptr);
  // Two handles, so that closing the list alone would be noticed as well as closing the whole
  // screen.
  GumpHandle alive(screen);
  GumpHandle list(screen->List());
  const CGump* login = LoginScreen.Get();
  InitCursors();
  // Clears a press or capture left by an earlier test, which would take the clicks below.
  ResetPointerState();
  // Through the pointer, as the window procedure hands the buttons on.
  int32_t sx = 10, sy = 10;
  screen->List()->LocalToScreen(sx, sy);
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  // A frame update runs before the checks, so a close that waits for the next frame would show up
  // here.
  UpdateGumpsPerFrame();
  EXPECT_NE(list.Get(), nullptr);
  EXPECT_NE(alive.Get(), nullptr);
  EXPECT_EQ(screen->visible, 1);
  EXPECT_EQ(LoginScreen.Get(), login);
  EXPECT_EQ(WaitingBox.Get(), nullptr);
  // A capture left over would draw the next press to the list instead of the back arrow.
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  // The next press reaches what it lands on: the back arrow is the way back.
  int32_t bx = 3, by = 3;
  screen->backButton->LocalToScreen(bx, by);
  OnLeftButtonDown(bx, by);
  OnLeftButtonUp(bx, by);
  UpdateGumpsPerFrame();
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_NE(LoginScreen.Get(), nullptr);
  ResetPointerState();
}

TEST_F(FrontEnd, ACloseAllSweepTakesTheShardListQuietly) {
  shard::ScriptedShard::Options o;
  o.constants = g_CipherSettings;
  shard::ScriptedShard login(o);
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  // A real connection is opened so that the check that it stays open has something to test.
  ASSERT_TRUE(ConnectLoginServer());
  DeliverServers({{3, "First", 0, 0}});
  ASSERT_NE(ShardListScreen.Get(), nullptr);
  // The back arrow closes the list and returns to the login screen; the sweep must close it
  // without that step and without a message box.
  CloseAllGumpsExceptView();
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
  EXPECT_EQ(LoginScreen.Get(), nullptr);  // no login screen reopened
  EXPECT_TRUE(IsMainConnectionOpen());    // and the connection stays
  EXPECT_FALSE(HasModalBox());
}

TEST_F(FrontEnd, PingCallbacksFromAnotherThreadWhileScreensComeAndGo) {
  DeliverServers({{3, "First", 0, 0}, {9, "Second", 0, 0}});
  // The thread sets the flag without pause until told to stop, so changes arrive while a screen is
  // being built, drawn and deleted.
  std::atomic<bool> stop{false};
  std::thread pinger([&] {
    while (!stop.load()) g_PingsChanged.store(true);
  });
  for (int i = 0; i < 50; ++i) {
    ShowShardListScreen(false);
    // Redraws the whole 640x480 area so that the list is painted in every round while the flag
    // changes.
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 0);
    delete ShardListScreen.Get();
  }
  stop = true;
  // The thread has to be joined before the test returns, because destroying a running std::thread
  // ends the program.
  pinger.join();
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
}

// ---- the character list -------------------------------------------------------------------

TEST_F(FrontEnd, AddAndRemoveWithFiveAndSixSlots) {
  for (const bool six : {false, true}) {
    SCOPED_TRACE(six);
    // The sixth slot is switched on by 0x40 in the list flags together with 0x20 in the feature
    // flags, both set before the screen is created.
    SetCharacterListFlags(six ? 0x40 : 0);
    SetClientFeatureFlags(six ? 0x20 : 0);
    CreateCharacterScreen();
    CLoginGump* list = CharacterList.Get();
    const int32_t slots = six ? 6 : 5;
    // Seven additions are more than either size holds; the surplus is ignored and the count stops
    // at 5 or 6.
    for (int32_t i = 0; i < 7; ++i) list->AddCharacter("C" + std::to_string(i), 10 + i);
    EXPECT_EQ(list->count, slots);
    EXPECT_EQ(list->newButton->visible, 0);
    list->RemoveCharacter(99);  // no row holds it
    EXPECT_EQ(list->count, slots);
    // Removal goes by slot number, not by row. Taking out 10 moves the rest up, so "C1" with
    // number 11 reaches row 0 and the last row is hidden with number -1.
    list->RemoveCharacter(10);
    EXPECT_EQ(list->count, slots - 1);
    EXPECT_EQ(list->rows[0]->Text(), "C1");
    EXPECT_EQ(list->slotNumbers[0], 11);
    EXPECT_EQ(list->slotNumbers[size_t(slots - 1)], -1);
    EXPECT_EQ(list->rows[size_t(slots - 1)]->visible, 0);
    EXPECT_EQ(list->newButton->visible, 1);
    DeleteCharacterScreen();
  }
  // The feature flags outlive the test, so they are cleared here.
  SetClientFeatureFlags(0);
}

TEST_F(FrontEnd, ADoubleClickCreatesOnAnEmptyRowAndPlaysAFilledOne) {
  // The blank middle slot gets no row: "Alpha" is row 0 and "Gamma" row 1, though the server knows
  // her as slot 2.
  DeliverCharacters({{"Alpha", ""}, {"", ""}, {"Gamma", ""}});
  CLoginGump* list = CharacterList.Get();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  // With two characters, row 3 is empty, and the double click starts a new character.
  list->HandleChildMouseUp(list->rows[3]);
  EXPECT_NE(ProfessionScreen.Get(), nullptr);
  EXPECT_EQ(list->visible, 0);
  // Starting the creation hid the list; it is shown by hand for the second half of the test.
  list->visible = 1;
  // Row 1 holds slot 2: "DefaultChar" gets the row, 0x5D the slot.
  list->HandleChildMouseUp(list->rows[1]);
  EXPECT_EQ(list->selectedRow, 1);
  EXPECT_TRUE(ConfigHasLine("DefaultChar=1"));
  EXPECT_TRUE(ConfigHasLine("PlayerName=Gamma"));
  const Bytes sent = Pending();
  ASSERT_GE(sent.size(), 73u);
  // The request is 73 bytes long and the last thing queued, so it is cut from the end whatever was
  // sent before.
  const Bytes play(sent.end() - 73, sent.end());
  EXPECT_EQ(play[0], 0x5D);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&play[5])), "Gamma");
  EXPECT_EQ(play[68], 2);
  EXPECT_EQ(GetChosenCharacterSlot(), 2);
  EXPECT_TRUE(login_test::WaitingBoxShows("Entering Aldermere..."));
}

TEST_F(FrontEnd, APasswordSlotOpensThePromptWhichClosesBackToTheList) {
  // The second text is the slot's password; a slot that has one asks for it before playing.
  DeliverCharacters({{"Alpha", "charpw"}});
  CLoginGump* list = CharacterList.Get();
  const size_t before = Pending().size();
  OnPlayCharacterClicked(list);
  EXPECT_EQ(Pending().size(), before);  // nothing sent yet
  EXPECT_EQ(list->visible, 0);
  CPlayCharGump* prompt = nullptr;
  // The prompt is found by its debug name among the top-level gumps; the cast relies on that name
  // belonging to this class.
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (std::string(g->GetDebugName()) == "PlayChar gump") prompt = static_cast<CPlayCharGump*>(g);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(FocusedGump.Get(), prompt->passwordField);
  prompt->HandleEscapeKey();
  EXPECT_EQ(list->visible, 1);
  // Again, and accepted: 0x5D goes out.
  OnPlayCharacterClicked(list);
  // Escape closed the first prompt, so the pointer has to be looked up again before it is used.
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (std::string(g->GetDebugName()) == "PlayChar gump") prompt = static_cast<CPlayCharGump*>(g);
  prompt->passwordField->SetText("charpw");
  prompt->HandleEnterKey();
  EXPECT_GT(Pending().size(), before);
  // The first byte added since `before` starts the play request.
  EXPECT_EQ(Pending()[before], 0x5D);
  // Closing the prompt brings the list back; it stays behind the waiting box.
  EXPECT_EQ(list->visible, 1);
  EXPECT_TRUE(login_test::WaitingBoxShows("Entering Aldermere..."));
}

TEST_F(FrontEnd, DeleteAsksSwallowsClicksAndSendsZerosTheSlotAndTheAddress) {
  DeliverCharacters({{"Alpha", ""}, {"Beta", ""}});
  CLoginGump* list = CharacterList.Get();
  // Row 1 is slot 1 here, since no slot in front is blank; the request below must carry that
  // number.
  list->SelectRow(1);
  OnDeleteCharacterClicked(list);
  CDeleteCharGump* prompt = nullptr;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (std::string(g->GetDebugName()) == "DeleteChar gump") prompt = static_cast<CDeleteCharGump*>(g);
  ASSERT_NE(prompt, nullptr);
  // Points far outside the prompt count as hits too, which keeps clicks from reaching the gumps
  // underneath.
  for (auto [x, y] : {std::pair{-500, -500}, std::pair{0, 0}, std::pair{5000, 5000}})
    EXPECT_TRUE(prompt->HitTest(x, y));
  prompt->HandleEscapeKey();  // Escape cancels, the list comes back
  EXPECT_EQ(list->visible, 1);
  OnDeleteCharacterClicked(list);
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (std::string(g->GetDebugName()) == "DeleteChar gump") prompt = static_cast<CDeleteCharGump*>(g);
  const size_t before = Pending().size();
  prompt->HandleEnterKey();
  const Bytes sent = Pending();
  // 39 bytes: the command, 30 zeros, four for the slot and four for the address.
  ASSERT_EQ(sent.size(), before + 39);
  Bytes expected{0x83};
  expected.resize(31, 0);
  fe::PutU32(expected, 1);
  fe::PutU32(expected, kLocalIp);
  EXPECT_EQ(Bytes(sent.begin() + long(before), sent.end()), expected);
  EXPECT_TRUE(login_test::WaitingBoxShows("Deleting character... ", false));
  EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->ownerGump.Get(), list);
  // The answer is owned by the list too.
  Main()->HandlePacket(Bytes{0x85, 0x02});
  EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->ownerGump.Get(), list);
}

TEST_F(FrontEnd, WithServerFilesTheCheckBoxSetsTheSyncChoiceBeforePlaying) {
  // Starts from 0 so that the 1 found at the end must come from the check box.
  CConfigSync::SetSyncChoice(0);
  DeliverCharacters({{"Alpha", ""}}, 0x02);  // bit 1: the server keeps the files
  ASSERT_TRUE(UsesServerFiles());
  CLoginGump* list = CharacterList.Get();
  ASSERT_NE(list->syncToggle.Get(), nullptr);
  auto* box = static_cast<CToggleControlGump*>(list->syncToggle.Get());
  EXPECT_EQ(box->checked, 0);
  // The box is set directly; playing the character is what carries its state over to the sync
  // choice.
  box->checked = 1;
  list->HandleChildMouseUp(list->rows[0]);
  EXPECT_EQ(CConfigSync::GetSyncChoice(), 1);
  // Both values are process-wide and go back to their defaults.
  SetUsesServerFiles(false);
  CConfigSync::SetSyncChoice(0);
}

TEST_F(FrontEnd, AFullListRefusesANewCharacter) {
  // With the flags at 0 the limit is five, so these names fill the list and the profession screen
  // must not open.
  DeliverCharacters({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
  StartCharacterCreation();
  EXPECT_TRUE(login_test::WaitingBoxShows("You already have the maximum number of characters."));
  EXPECT_EQ(ProfessionScreen.Get(), nullptr);
}

TEST_F(FrontEnd, EscapeOnTheListSendsTheLogoutNoticeAndShowsTheLoginScreen) {
  shard::ScriptedShard::Options o;
  o.constants = g_CipherSettings;
  shard::ScriptedShard login(o);
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  // Connected for real, because the notice has to arrive at the shard and not just sit in the send
  // queue.
  ASSERT_TRUE(ConnectLoginServer());
  DeliverCharacters({{"Alpha", ""}});
  CLoginGump* list = CharacterList.Get();
  GumpHandle alive(list);
  list->HandleEscapeKey();
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_NE(LoginScreen.Get(), nullptr);
  EXPECT_FALSE(IsMainConnectionOpen());
  // The client has already closed its side, but bytes sent before that can still be read. The loop
  // stops at the first packet and gives up after 50 polls.
  for (int i = 0; i < 50 && login.Received().empty(); ++i) login.Poll(5);
  ASSERT_FALSE(login.Received().empty());
  EXPECT_EQ(login.Received()[0], (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(FrontEnd, AFailedReconnectShowsTheMessageOverTheHiddenList) {
  // Added before the back arrow is used, because going back from the character list connects to
  // the login server again.
  login_test::AddTestLoginServer(shard::kLoopbackIp, DeadPort());
  DeliverCharacters({{"Alpha", ""}});
  CLoginGump* list = CharacterList.Get();
  list->backButton->callback(list);
  EXPECT_TRUE(login_test::WaitingBoxShows(
      "Couldn't connect to Veltra Online.  Please try again in a few moments."));
  EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->ownerGump.Get(), list);
  // The list stays hidden as long as the box it owns is open.
  EXPECT_EQ(list->visible, 0);
}

}  // namespace
