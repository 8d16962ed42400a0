// End to end through the headless message queue and the frame loop: the
// login screen takes an account and password typed as characters, the shard
// list answers a press on its second row, the character list plays its
// second character, and the scripted shards see 0x80, 0xA0 and 0x5D.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/frame_loop.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/shard_list.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "frontend/scroll_choice.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "view/journal.h"
#include "core/session.h"
#include "view/cursor.h"
#include "tests/support/game_session.h"
#include "ui/gump_list.h"
#include "windows/object_windows.h"
#include "world/player.h"
#include "tests/world/world_fixture.h"

namespace {

using front_end_test::Bytes;

template <typename T>
T* TopLevel() {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (T* t = dynamic_cast<T*>(g)) return t;
  return nullptr;
}

// True when `text`, drawn in the ASCII font with its top at (x, y) (the
// ascent of `measured` below it), shows in `image`: every pixel the text
// inks there holds the ink, and there is ink.
bool ShowsText(const GumpImage& image, int32_t x, int32_t y, int32_t font, int32_t hue,
               std::string_view text, std::string_view measured) {
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(font, measured, w, h, ascent);
  int32_t tw = 0, th = 0, unused = 0;
  MeasureAsciiText(font, text, tw, th, unused);
  GumpImage reference(image.width, image.height);
  // Within the text's own box: what a window clips to it is still the text.
  DrawAsciiText(x, y + ascent, font, hue, text, reference.pixels.data(), reference.width,
                GumpRect{x, y, std::min<int32_t>(x + tw, reference.width),
                         std::min<int32_t>(y + th, reference.height)});
  bool inked = false;
  for (size_t i = 0; i < reference.pixels.size(); ++i) {
    if (reference.pixels[i] == 0) continue;
    inked = true;
    if (image.pixels[i] != reference.pixels[i]) return false;
  }
  return inked;
}
namespace fe = front_end_test;

constexpr uint32_t kLocalIp = 0x0A000002;  // 10.0.0.2, fixed for the client
constexpr uint32_t kRelayKey = 0x0BADF00D;
constexpr char kAccount[] = "walker";
constexpr char kPassword[] = "Qx7-unseen-pw";

// The login confirmation 0x1B of a player at 100, 100 on facet 0.
Bytes LoginConfirm() {
  Bytes p{0x1B};
  fe::PutU32(p, 0x00000C01);
  fe::PutU32(p, 0);
  for (uint16_t v : {uint16_t(400), uint16_t(100), uint16_t(100), uint16_t(0)}) {
    p.push_back(uint8_t(v >> 8));
    p.push_back(uint8_t(v));
  }
  p.insert(p.end(), {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0, 0x10, 0, 0, 0, 0, 0, 0, 0});
  return p;
}

class LoginEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"MouseThread$", false);
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::OverrideLocalHostIPv4(kLocalIp);
    CConfigSync::SetSyncChoice(0);
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    OnMouseMove(0, 0);
    platform::ResetDisplay();
    SetBoolOption(u"MouseThread$", true);
  }
  static shard::ScriptedShard::Options LoginOptions() {
    shard::ScriptedShard::Options o;
    o.constants = g_CipherSettings;
    return o;
  }
  // The screen centre of a gump's point.
  static void ScreenPoint(CGump* g, int32_t& x, int32_t& y) { g->LocalToScreen(x, y); }

  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
  fe::FakeClock clock_;

  static shard::ScriptedShard::Options GameOptions() {
    shard::ScriptedShard::Options o = LoginOptions();
    o.rawSeed = true;
    o.gamePhase = true;
    return o;
  }
  // Types the account, picks the second shard and plays the second
  // character ("Beta"), checking what each shard receives on the way.
  void PlayTheSecondCharacter(shard::ScriptedShard& login, shard::ScriptedShard& game);
};

void LoginEndToEnd::PlayTheSecondCharacter(shard::ScriptedShard& login,
                                           shard::ScriptedShard& game) {
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  login.After(0x80, {fe::ServerList({{3, "First Shard"}, {9, "Second Shard"}})});
  login.After(0xA0, {fe::Relay(shard::kLoopbackIp, game.Port(), kRelayKey)});
  game.After(0x91, {fe::CharacterList({"Alpha", "Beta"})});
  game.After(0x5D, {LoginConfirm()});

  ShowMainMenuGump();
  ASSERT_NE(AcctLoginPanel.Get(), nullptr);
  fe::Pass({});

  // 1. Click the account field, type the account, Tab, the password, Enter.
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  int32_t ax = 20, ay = 10;
  ScreenPoint(panel->accountField, ax, ay);
  fe::PostPress(ax, ay);
  fe::PostRelease(ax, ay);
  fe::Pass({});
  ASSERT_EQ(FocusedGump.Get(), panel->accountField) << fe::WriteStageFrame("login-focus");
  std::u16string typed(kAccount, kAccount + sizeof kAccount - 1);
  typed += u'\t';
  typed.append(kPassword, kPassword + sizeof kPassword - 1);
  fe::PostChars(typed);
  fe::Pass({});
  EXPECT_EQ(panel->accountField->Text(), kAccount);
  EXPECT_EQ(panel->passwordField->Text(), kPassword);
  fe::PostChars(u"\r");
  const bool listed =
      fe::PassUntil({&login}, [] { return ShardListScreen.Get() != nullptr; });
  ASSERT_TRUE(listed) << fe::WriteStageFrame("login-account");
  ASSERT_FALSE(login.Received().empty());
  Bytes accountLogin{0x80};
  fe::PutText(accountLogin, kAccount, 30);
  fe::PutText(accountLogin, kPassword, 30);
  accountLogin.push_back(0x00);
  EXPECT_EQ(login.Received()[0], accountLogin);

  // 2. Press the second shard's row, one frame, release: 0xA0 with its id.
  CShardListGump* screen = ShardListScreen.Get();
  CScrollChoiceGump* list = screen->List();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.count, 2);
  ASSERT_EQ(list->items.ids[1], 9);
  int32_t sx = list->listRect.left + 10, sy = list->listRect.top + list->RowHeight() + 2;
  ScreenPoint(list, sx, sy);
  fe::PostPress(sx, sy);
  // The press and the list's next mouse tick fall in one pass: the list
  // chooses, and its screen is gone before the release.
  fe::Pass({&login});
  const bool chosen = fe::PassUntil({&login}, [&] { return login.Received().size() >= 2; }, 10);
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
  fe::PostRelease(sx, sy);
  fe::Pass({&login});
  ASSERT_TRUE(chosen) << fe::WriteStageFrame("shard-list");
  EXPECT_EQ(login.Received()[1], (Bytes{0xA0, 0x00, 0x09}));
  EXPECT_STREQ(CurrentShardName(), "Second Shard");

  // 3. The relay leads to the game server's character list; click the second
  // character, then the play arrow: 0x5D with its name and slot.
  const bool characters = fe::PassUntil({&login, &game}, [] {
    CLoginGump* l = CharacterList.Get();
    return l && l->visible && l->count == 2;
  });
  ASSERT_TRUE(characters) << fe::WriteStageFrame("relay");
  CLoginGump* chars = CharacterList.Get();
  int32_t cx = 30, cy = 10;
  ScreenPoint(chars->rows[1], cx, cy);
  fe::PostPress(cx, cy);
  fe::PostRelease(cx, cy);
  fe::Pass({&game});
  EXPECT_EQ(chars->selectedRow, 1) << fe::WriteStageFrame("character-row");
  int32_t px = 5, py = 5;
  ScreenPoint(chars->playButton, px, py);
  fe::PostPress(px, py);
  fe::PostRelease(px, py);
  const size_t before = game.Received().size();
  const bool played =
      fe::PassUntil({&game}, [&] { return game.Received().size() > before; });
  ASSERT_TRUE(played) << fe::WriteStageFrame("character-list");
  const Bytes& play = game.Received().back();
  ASSERT_EQ(play.size(), 73u);
  EXPECT_EQ(play[0], 0x5D);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(play.data() + 5)), "Beta");
  EXPECT_EQ(play[65 + 3], 1);  // the slot, big-endian
  EXPECT_EQ(play[69], 0x0A);   // the fixed local address
  EXPECT_FALSE(game.Broken());
}

TEST_F(LoginEndToEnd, TypedAccountPicksTheSecondShardAndPlaysTheSecondCharacter) {
  shard::ScriptedShard login(LoginOptions());
  shard::ScriptedShard game(GameOptions());
  ASSERT_NO_FATAL_FAILURE(PlayTheSecondCharacter(login, game));

  // 4. The login confirm names the character and the shard picked on the
  //    screens, in the title and in the journal.
  const bool confirmed = fe::PassUntil({&game}, [] { return g_LoginConfirmed; });
  ASSERT_TRUE(confirmed) << fe::WriteStageFrame("login-confirm");
  EXPECT_EQ(platform::GetDisplay().Title(), "Veltra Online - Beta (Second Shard)");
  const auto& journal = JournalEntries();
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const JournalEntry& e) {
    return e.text == "Login confirm on Second Shard";
  }));

  // The password is in no file the client wrote.
  EXPECT_FALSE(fe::AnyFileHolds(dir_.Path(), kPassword));
  EXPECT_FALSE(fe::AnyFileHolds(std::filesystem::current_path().string(), kPassword));
}

// Every window that signs with the player's name signs with the character
// played through the screens, and the character's files go under the
// account that logged in (the configuration named none at start).
TEST_F(LoginEndToEnd, ThePlayedCharacterSignsItsWindowsAndNamesItsFolder) {
  shard::ScriptedShard login(LoginOptions());
  shard::ScriptedShard game(GameOptions());
  ASSERT_NO_FATAL_FAILURE(PlayTheSecondCharacter(login, game));
  EXPECT_STREQ(g_CharacterName, "Beta");
  EXPECT_STREQ(g_Config.playerName, "Beta");
  EXPECT_EQ(BuildCharacterFilePath("desktop.vls", false),
            "Desktop/walker/Second Shard/Beta/desktop.vls");

  auto send = [&](uint8_t id, const worldtest::Body& body, const std::function<bool()>& done) {
    game.Send(shard::WirePacket(id, body.b));
    return fe::PassUntil({&game}, done, 60);
  };
  constexpr uint32_t kPlayer = 0x00001234, kPartner = 0x00000444;
  constexpr uint32_t kMine = 0x40000401, kTheirs = 0x40000402, kBoard = 0x40000403;
  constexpr uint16_t kX = 1000, kY = 1000;
  ASSERT_TRUE(send(0x1B,
                   worldtest::Body{}.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(4)
                       .u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0),
                   [] { return g_PlayerObject && g_PlayerObject->placed; }));

  // A plain background for the trade window, which has no art in the sample
  // data.
  testdata::RegisterSolidGumpArt(2150, 300, 220, 0x0421);

  // The trade window: its own name is the character's.
  ASSERT_TRUE(send(0x78,
                   worldtest::Body{}.u32(kPartner).u16(400).u16(kX + 2).u16(kY).u8(0).u8(2)
                       .u16(0).u8(0).u8(1).u32(0),
                   [] { return FindObjectBySerial(kPartner) != nullptr; }));
  for (uint32_t serial : {kMine, kTheirs})
    ASSERT_TRUE(send(0x1A, worldtest::Body{}.u32(serial).u16(0x0E75).u16(kX).u16(kY).u8(0),
                     [serial] { return FindObjectBySerial(serial) != nullptr; }));
  worldtest::Body open;
  open.u8(0).u32(kPartner).u32(kMine).u32(kTheirs).u8(1);
  for (size_t i = 0; i < 30; ++i) open.u8(i < 3 ? uint8_t("Bob"[i]) : 0);
  ASSERT_TRUE(send(0x6F, open, [] { return TopLevel<CTradeGump>() != nullptr; }));
  const GumpImage* trade = TopLevel<CTradeGump>()->FrameImage(0);
  ASSERT_NE(trade, nullptr);
  EXPECT_TRUE(ShowsText(*trade, 84, 40, 1, 902, "Beta", "Aq"));
  EXPECT_FALSE(ShowsText(*trade, 84, 40, 1, 902, "VL Player", "Aq"));

  // A post on a bulletin board is written by the character.
  ASSERT_TRUE(send(0x1A, worldtest::Body{}.u32(kBoard).u16(0x0E75).u16(kX + 1).u16(kY).u8(0),
                   [] { return FindObjectBySerial(kBoard) != nullptr; }));
  worldtest::Body board;
  board.u8(0).u32(kBoard);
  for (size_t i = 0; i < 30; ++i) board.u8(i < 4 ? uint8_t("News"[i]) : 0);
  ASSERT_TRUE(send(0x71, board, [] { return TopLevel<CBulletinBoardGump>() != nullptr; }));
  TopLevel<CBulletinBoardGump>()->PostMessage(0, u"Hello");
  CBBMsgGump* post = TopLevel<CBBMsgGump>();
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->poster, u"Beta");

  // The bill signs with the character's name: the signature takes the
  // width of "Beta" (not of "VL Player"), and the name stays the character's.
  auto* bill = new CBillGump(0, 0, nullptr, false);
  GumpHandle billHandle(bill);
  EXPECT_EQ(bill->SignatureWidth(), AsciiTextWidth(5, 4, "Beta") + 2);
  EXPECT_NE(AsciiTextWidth(5, 4, "Beta"), AsciiTextWidth(5, 9, "VL Player"));
  bill->Accept();
  for (int frame = 0; frame < 40 && bill->signing; ++frame) bill->Update();
  EXPECT_FALSE(bill->signing);
  EXPECT_EQ(bill->signProgress, AsciiTextWidth(5, 4, "Beta") + 2);
  EXPECT_STREQ(g_CharacterName, "Beta");
  delete bill;
  testdata::ClearRegisteredArt();
}

}  // namespace
