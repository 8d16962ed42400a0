// Quitting and logging out end to end: real game connections in the game
// phase to scripted shards, the window procedure taking the close message
// from the headless queue, the save box in the headless frame, and the
// server-files handshake answered by the shard. A quit ends the process, so
// those tests run in death-test children, which check what the shard
// received and end with their own code on a mismatch.
#include <gtest/gtest.h>

#include "world/targeting.h"
#include "windows/quest_pointer.h"
#include "windows/party.h"
#include "frontend/login_screens.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/session.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/support/config_sync_steps.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "app/quit.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_objects.h"
#include "tools/macros.h"
#include "tests/support/test_output.h"

namespace {

using shard::Bytes;
using shard::GameShardLink;

constexpr uint32_t kPlayer = 0x00000A11;
const Bytes kLogoutNotice{0x01, 0xFF, 0xFF, 0xFF, 0xFF};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The data root as a plain directory path.
std::string RootDir() {
  std::string dir = platform::ResolvePath(FileManager::getRootDir());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

void WriteFile(const std::string& relative, const Bytes& bytes) {
  const std::string path = RootDir() + "/" + relative;
  platform::MakeDirectories(path.substr(0, path.find_last_of('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::optional<Bytes> ReadFile(const std::string& relative) {
  return platform::ReadWholeFile(RootDir() + "/" + relative, 1u << 20);
}

void PostClose() {
  platform::Message close;
  close.kind = platform::kMsgClose;
  platform::GetDisplay().PostMessage(close);
}

void DrainMessages() {
  platform::Message m;
  while (platform::GetDisplay().PeekMessage(m)) MainWindowProc(m);
}

void PumpFor(std::span<GameShardLink* const> links, int passes) {
  for (int i = 0; i < passes; ++i) {
    PumpConnections();
    for (GameShardLink* link : links) link->Shard().Poll(1);
  }
}

// The save box: art 2070 centred on the 640 x 480 game area, in the frame.
bool SaveBoxIsInTheFrame() {
  CGump* box = ModalGump.Get();
  if (!box || std::string(box->GetDebugName()) != "IGRSave gump") return false;
  int32_t w = 0, h = 0;
  GetGumpSize(2070, w, h);
  if (w == 0 || box->x != 320 - w / 2 || box->y != 240 - h / 2) return false;
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  // The art shows outside the message's place (33, 30)-(w - 33, h - 30).
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 5)
      if (!(x >= 33 && x < w - 33 && y >= 30 && y < h - 30) &&
          d->LastFrame()[size_t(box->y + y) * 640 + size_t(box->x + x)] !=
          GetGumpPixel(2070, x, y)) {
        WriteLastFrameScreenshot(testsupport::TestOutputDir() + "/save_box.actual.png");
        return false;
      }
  return true;
}

// The process's own shutdown frees the shard entries; a test child has
// none of it, so its exit check frees what the quit left.
void FreeShardEntries() {
  for (ShardEntry* e : g_ShardList) delete e;
  g_ShardList.clear();
  g_CurrentShardEntry = nullptr;
}

// The world is marked before a quit or logout (facet 3 and one item) and
// found reset after it.
constexpr uint32_t kMarkerItem = 0x40000F00u;
void MarkWorldForReset() {
  SetCurrentFacet(3);
  auto* item = new CItem(kMarkerItem, 0x100, 0);
  if (g_PlayerObject) item->PlaceAt({g_PlayerObject->x, g_PlayerObject->y, 0});
}
bool WorldWasReset() {
  return GetCurrentFacet() == 0 && FindObjectBySerial(kMarkerItem) == nullptr;
}

// The link a death-test child checks at exit.
GameShardLink* g_ExitLink = nullptr;
std::string g_ExitRoot;
// The desktop file the quit must leave, noted while the names are known.
std::string g_ExpectedDesktop;
void EnterWorldConfirmed() {
  shard::EnterWorld(kPlayer);
  g_LoginConfirmed = true;
  g_ExpectedDesktop = MakeDataFilePath(BuildCharacterFilePath("desktop.vls", false).c_str());
}
// The character's file, or the common one of the server-files mode.
bool DesktopWasSaved() {
  return (!g_ExpectedDesktop.empty() && platform::FileExists(g_ExpectedDesktop)) ||
         platform::FileExists(MakeDataFilePath("Desktop/common/desktop.vls"));
}

// At exit of the quit without server-files mode: the desktop was saved and
// the world reset.
void CheckPlainQuit() {
  if (!DesktopWasSaved()) std::_Exit(4);
  if (!WorldWasReset()) std::_Exit(5);
  FreeShardEntries();
}

// At exit of a server-files quit: one 0xD0 per changed file, then exactly
// one 0xD1 (u8 1); each upload is written inflated beside the data for the
// parent to compare.
void CheckHandshakeQuit() {
  GameShardLink& link = *g_ExitLink;
  if (CConnection* main = GetMainConnection()) FlushConnectionWithin(*main, 500);
  for (int i = 0; i < 5; ++i) link.Shard().Poll(2);
  const std::vector<Bytes> uploads = link.Received(0xD0);
  const std::vector<Bytes> logouts = link.Received(0xD1);
  if (uploads.size() != 2) std::_Exit(20);
  if (logouts.size() != 1 || logouts[0] != Bytes{0xD1, 0x01}) std::_Exit(21);
  // The uploads came before the logout request.
  const auto& all = link.Shard().Received();
  auto isId = [](uint8_t id) { return [id](const Bytes& p) { return p[0] == id; }; };
  const auto firstLogout = std::find_if(all.begin(), all.end(), isId(0xD1));
  if (std::any_of(firstLogout, all.end(), isId(0xD0))) std::_Exit(22);
  // The login was never confirmed here, so the save wrote nothing and the
  // uploads are the two changed files alone.
  if (DesktopWasSaved() || !WorldWasReset()) std::_Exit(23);
  for (const Bytes& p : uploads) {
    const auto upload = shard::ReadConfigFileUpload(p);
    if (!upload) std::_Exit(24);
    std::ofstream out(g_ExitRoot + "/uploaded." + std::to_string(upload->kind), std::ios::binary);
    out.write(reinterpret_cast<const char*>(upload->file.data()),
              std::streamsize(upload->file.size()));
  }
  FreeShardEntries();
}

// At exit of a server-files quit without a connection: no handshake, the
// account forgotten, the world reset.
void CheckQuitWithoutConnection() {
  if (IsLogoutPending()) std::_Exit(30);
  if (!GetAccountName().empty()) std::_Exit(31);
  if (!WorldWasReset()) std::_Exit(32);
  FreeShardEntries();
}

class QuitLogoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    CConfigSync::Reset();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(RootDir()));
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    CConfigSync::Reset();
    SetCurrentShardName("");
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }

  // The changed configuration and macro files of the server-files mode.
  static std::map<int, std::string> WriteChangedFiles() {
    const std::map<int, std::string> files = {{3, "Desktop/common/vl.cfg"},
                                              {11, "Desktop/common/macros.txt"}};
    WriteFile(files.at(3), Text("AlwaysRun=on\r\nSoundVol=200\r\n"));
    WriteFile(files.at(11), Text("Alt+Q\r\nSay\r\nhello\r\n#####\r\n"));
    return files;
  }

  login_test::ConfigSandbox sandbox_;

 private:
  CipherSettings savedSettings_;
};

TEST_F(QuitLogoutTest, ClosingTheWindowInTheWorldSavesResetsAndEndsWithCodeZero) {
  EXPECT_EXIT(
      {
        GameShardLink link(true);
        if (!link.Connected()) std::_Exit(2);
        EnterWorldConfirmed();
        MarkWorldForReset();
        std::atexit(CheckPlainQuit);
        PostClose();
        DrainMessages();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QuitLogoutTest, ServerFilesQuitUploadsWaitsBehindTheSaveBoxAndEndsOnTheAnswer) {
  const std::map<int, std::string> files = WriteChangedFiles();
  EXPECT_EXIT(
      {
        GameShardLink link(true);
        if (!link.Connected()) std::_Exit(2);
        GameShardLink* links[] = {&link};
        shard::EnterWorld(kPlayer);
        SetUsesServerFiles(true);
        g_ExitLink = &link;
        g_ExitRoot = RootDir();
        MarkWorldForReset();
        std::atexit(CheckHandshakeQuit);
        PostClose();
        DrainMessages();
        if (!IsLogoutPending()) std::_Exit(10);
        if (!shard::PumpAllUntil(links, [&] { return link.Count(0xD1) == 1; })) std::_Exit(11);
        if (!SaveBoxIsInTheFrame()) std::_Exit(12);
        // The shard answers; the next pumps end the process.
        link.Shard().Send(shard::LogoutOk());
        PumpFor(links, 400);
        std::_Exit(13);
      },
      ::testing::ExitedWithCode(0), "");
  // Each uploaded file inflates to its bytes on disk; nothing else was left
  // in the folder.
  for (const auto& [kind, name] : files) {
    const auto uploaded = ReadFile("uploaded." + std::to_string(kind));
    ASSERT_TRUE(uploaded.has_value()) << kind;
    EXPECT_EQ(*uploaded, ReadFile(name)) << name;
  }
  std::vector<std::string> left = platform::ListDirectory(RootDir() + "/Desktop/common");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"macros.txt", "vl.cfg"}));
}

TEST_F(QuitLogoutTest, ASecondCloseWhileWaitingStartsNoSecondHandshakeAndQuits) {
  WriteChangedFiles();
  EXPECT_EXIT(
      {
        GameShardLink link(true);
        if (!link.Connected()) std::_Exit(2);
        GameShardLink* links[] = {&link};
        shard::EnterWorld(kPlayer);
        SetUsesServerFiles(true);
        g_ExitLink = &link;
        g_ExitRoot = RootDir();
        MarkWorldForReset();
        std::atexit(CheckHandshakeQuit);
        PostClose();
        DrainMessages();
        if (!shard::PumpAllUntil(links, [&] { return link.Count(0xD1) == 1; })) std::_Exit(11);
        // No answer comes: closing again completes the quit at once.
        PostClose();
        DrainMessages();
        std::_Exit(14);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QuitLogoutTest, WithoutAnOpenConnectionTheServerFilesQuitCompletesAtOnce) {
  EXPECT_EXIT(
      {
        StartAccountLogin("account", "secret", 0);  // on a main connection that is not open
        shard::EnterWorld(kPlayer);
        SetUsesServerFiles(true);
        MarkWorldForReset();
        std::atexit(CheckQuitWithoutConnection);
        QuitClient(kQuitFromMainWindow);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

class LogoutTest : public QuitLogoutTest {
 protected:
  // Three shard connections, the first of them the main one, a remembered
  // account and the player in the world.
  void Open() {
    for (int i = 0; i < 3; ++i) {
      links_.push_back(std::make_unique<GameShardLink>(i == 0));
      ASSERT_TRUE(links_.back()->Connected());
      raw_.push_back(links_.back().get());
      connections_.push_back(links_.back()->Connection());
    }
    StartAccountLogin("account", "secret", 0);
    EnterWorldConfirmed();
    platform::GetDisplay().SetClientSize(800, 600);
    SetWindowTitleSuffix("Alpha");
  }
  bool AllGotTheNotice() const {
    return std::all_of(raw_.begin(), raw_.end(),
                       [](GameShardLink* l) { return l->Count(0x01) >= 1; });
  }
  // The state the login screen starts from.
  void ExpectLoggedOut() {
    for (GameShardLink* l : raw_) {
      ASSERT_EQ(l->Count(0x01), 1u);
      EXPECT_EQ(l->Received(0x01)[0], kLogoutNotice);
      EXPECT_FALSE(l->Shard().Broken());
    }
    EXPECT_TRUE(g_ShardList.empty());
    EXPECT_EQ(g_CurrentShardEntry, nullptr);
    for (CConnection* c : connections_) EXPECT_NE(GetMainConnection(), c);
    EXPECT_NE(GetMainConnection(), nullptr) << "a fresh main connection";
    EXPECT_FALSE(InWorldFlag);
    EXPECT_FALSE(IsLogoutPending());
    EXPECT_TRUE((LoginScreen.Get() != nullptr));
    int w = 0, h = 0;
    platform::GetDisplay().GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(platform::GetDisplay().Title(), "Veltra Online");
    EXPECT_STREQ(CurrentShardName(), "");
    EXPECT_STREQ(g_CharacterName, "");
    EXPECT_FALSE(TargetStatusExists());
    for (int32_t category = 0; category < kTargetCategories; ++category)
      EXPECT_TRUE(TargetListEntries(category).empty());
    // The quest pointer outlives the sweeps but is hidden.
    EXPECT_TRUE(GetQuestPointer() == nullptr || GetQuestPointer()->visible == 0);
    for (const CPartyTable::Member& m : CPartyTable::members) EXPECT_EQ(m.serial, 0u);
    EXPECT_TRUE(WorldWasReset());
  }

  std::vector<std::unique_ptr<GameShardLink>> links_;
  std::vector<GameShardLink*> raw_;
  std::vector<CConnection*> connections_;
};

TEST_F(LogoutTest, EveryShardGetsTheNoticeAndEveryConnectionIsRetired) {
  Open();
  const size_t retiredBefore = RetiredConnectionCount();
  MarkWorldForReset();
  LogoutToLoginScreen();
  // The notice was pushed out before each close; the closed connections
  // wait for the next pump to be deleted.
  EXPECT_EQ(RetiredConnectionCount(), retiredBefore + 3);
  for (CConnection* c : connections_) EXPECT_FALSE(c->IsOpen());
  EXPECT_FALSE(DesktopWasSaved());
  EXPECT_EQ(GetAccountName(), "account") << "kept for the login screen";
  ASSERT_TRUE(shard::PumpAllUntil(raw_, [&] { return AllGotTheNotice(); }));
  ExpectLoggedOut();
  EXPECT_EQ(RetiredConnectionCount(), 0u);
}

TEST_F(LogoutTest, ARunningMacroStopsAtLogout) {
  Open();
  ClearMacroList();
  MacroRecord m;
  m.actionCount = 1;
  m.actions[0].code = 28;  // Delay 50
  m.actions[0].hasText = true;
  m.actions[0].text = u"50";
  AppendMacro(m);
  StartMacro(0);
  ASSERT_TRUE(IsMacroRunning());
  MarkWorldForReset();
  LogoutToLoginScreen();
  EXPECT_FALSE(IsMacroRunning());
  ClearMacroList();
}

TEST_F(LogoutTest, InServerFilesModeOneAnswerCompletesTheLogout) {
  WriteChangedFiles();
  Open();
  SetUsesServerFiles(true);
  GameShardLink& main = *raw_[0];
  MarkWorldForReset();
  LogoutToLoginScreen();
  EXPECT_TRUE(IsLogoutPending());
  ASSERT_TRUE(shard::PumpAllUntil(raw_, [&] { return main.Count(0xD1) == 1; }));
  EXPECT_EQ(main.Count(0xD0), 2u);
  EXPECT_FALSE(DesktopWasSaved()) << "the paperdoll's button saved before it asked";
  EXPECT_TRUE(SaveBoxIsInTheFrame());
  EXPECT_TRUE(InWorldFlag);
  for (GameShardLink* l : raw_) EXPECT_EQ(l->Count(0x01), 0u);

  main.Shard().Send(shard::LogoutOk());
  ASSERT_TRUE(shard::PumpAllUntil(raw_, [&] { return AllGotTheNotice(); }));
  PumpFor(raw_, 20);
  EXPECT_EQ(main.Count(0xD1), 1u) << "one answer, one handshake";
  ExpectLoggedOut();
  EXPECT_FALSE(UsesServerFiles());
  EXPECT_EQ(GetAccountName(), "");
  EXPECT_EQ(ModalGump.Get(), nullptr) << "the save box went with the other windows";
}

}  // namespace
