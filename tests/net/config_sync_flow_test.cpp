// The configuration-file sync end to end: the real connection in the game
// phase against the scripted shard, from the character list's flags to the
// logout answer.
#include <gtest/gtest.h>

#include "tools/macros.h"

#include "frontend/login_screens.h"

#include "frontend/front_end.h"
#include "ui/gump_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "platform/files.h"
#include "tests/support/config_sync_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "app/quit.h"

namespace {

using shard::Bytes;
using shard::ScriptedShard;

std::atomic<uint32_t> g_now{0};
uint32_t FakeNow() { return g_now.load(); }

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 0xA9 with one character and the given flags, as the server sends it.
Bytes CharacterList(uint32_t flags) {
  Bytes p{0xA9, 0, 0, 1};
  auto text = [&p](const std::string& t, size_t size) {
    Bytes f(size, 0);
    std::copy_n(t.begin(), std::min(t.size(), size), f.begin());
    p.insert(p.end(), f.begin(), f.end());
  };
  text("Alpha", 30);
  text("", 30);
  for (int i = 0; i < 4; ++i) text("", 60);
  p.push_back(0);  // no starting cities
  for (int i = 3; i >= 0; --i) p.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size());
  return p;
}

class ConfigSyncFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    savedClock_ = g_ClockFn;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    g_now = 2'000'000;
    g_ClockFn = &FakeNow;
    CConfigSync::Reset();
  }
  void TearDown() override {
    CConfigSync::Reset();
    SetCurrentShardName("");
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    g_ClockFn = savedClock_;
  }
  static void Write(const std::string& relative, const Bytes& bytes) {
    const std::string path =
        platform::ResolvePath(std::string(FileManager::getRootDir()) + relative);
    platform::MakeDirectories(path.substr(0, path.find_last_of('/')));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::optional<Bytes> Read(const std::string& relative) {
    return platform::ReadWholeFile(std::string(FileManager::getRootDir()) + relative, 1u << 20);
  }
  static size_t CountId(const ScriptedShard& s, uint8_t id) {
    return static_cast<size_t>(std::count_if(s.Received().begin(), s.Received().end(),
                                             [id](const Bytes& p) { return !p.empty() && p[0] == id; }));
  }

  login_test::ConfigSandbox sandbox_;

 private:
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(ConfigSyncFlow, FilesGoUpComeDownAndTheLogoutWaitsForTheAnswer) {
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.rawSeed = true;
  options.gamePhase = true;
  ScriptedShard game(options);
  game.OnConnect({CharacterList(0x02)});  // bit 1: the server keeps the files

  CreateMainConnection();
  shard::ScopedShardEntry entry(GetMainConnection());
  SetMainConnectionRawSeed(true);
  ASSERT_TRUE(ConnectMainConnection(shard::kLoopbackIp, game.Port()));
  SetMainConnectionGameMode(true);

  // 1. The character list's flags turn the mode on; the player enters the
  // world with a character; a forced check runs.
  ASSERT_TRUE(shard::PumpUntil(game, [] { return HasCharacterScreen() && FocusedGump.Get() == CharacterListGump(); }));
  ASSERT_TRUE(UsesServerFiles());
  SetCurrentShardName("Test Shard");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Alpha");
  InWorldFlag = true;
  const std::map<uint8_t, std::pair<std::string, Bytes>> files = {
      {0, {"ignore.lst", Bytes(34, 0x41)}},
      {5, {"Desktop/common/chardata.mul", Text(" ver 1\n")}},
      {9, {"Desktop/common/desktop.vls", Text("layout")}},
      {11, {"Desktop/common/macros.txt", Text("old macros")}},
  };
  for (const auto& [kind, file] : files) Write(file.first, file.second);
  CConfigSync::Poll(1);

  // 2. One 0xD0 per existing exchanged file; inflated, each is the file.
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return CountId(game, 0xD0) == files.size(); }));
  std::map<uint8_t, Bytes> uploaded;
  for (const Bytes& p : game.Received()) {
    if (p[0] != 0xD0) continue;
    auto upload = shard::ReadConfigFileUpload(p);
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(uploaded.count(upload->kind), 0u);
    uploaded[upload->kind] = upload->file;
  }
  ASSERT_EQ(uploaded.size(), files.size());
  for (const auto& [kind, file] : files) EXPECT_EQ(uploaded[kind], file.second) << int(kind);
  EXPECT_FALSE(game.Broken());

  // 3. The shard pushes new macros: the file is replaced and reloaded.
  const uint32_t loads = MacroLoadCount();
  const Bytes macros = Text("new macros from the server\r\n");
  game.Send(shard::ConfigFilePush(11, macros));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return MacroLoadCount() > loads; }));
  EXPECT_EQ(Read("Desktop/common/macros.txt"), macros);

  // 4. The next check sends nothing.
  const size_t before = game.Received().size();
  g_now += 300'001;
  CConfigSync::Poll(0);
  CConfigSync::Poll(0);
  for (int i = 0; i < 20; ++i) {
    PumpConnections();
    game.Poll(1);
  }
  EXPECT_EQ(game.Received().size(), before);

  // 5. The logout asks, and the shard's answer reaches the login screen.
  // Logging out ends with the notice 0x01 and frees the shard entries.
  game.After(0xD1, {shard::LogoutOk()});
  LogoutToLoginScreen();
  EXPECT_TRUE(IsLogoutPending());
  ASSERT_TRUE(shard::PumpUntil(game, [] { return (LoginScreen.Get() != nullptr); }));
  entry.Forget();
  EXPECT_FALSE(IsLogoutPending());
  game.Poll(5);
  ASSERT_EQ(game.Received().size(), before + 2);
  EXPECT_EQ(game.Received()[before], (Bytes{0xD1, 0x01}));
  EXPECT_EQ(game.Received()[before + 1], (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(CConfigSync::IsDue());
  EXPECT_FALSE(game.Broken());
}

}  // namespace
