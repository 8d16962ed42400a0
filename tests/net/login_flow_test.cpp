// The login sequence against the scripted shard: the whole first login, the
// login-server attempts, and the relay to the client's own address.
#include <gtest/gtest.h>

#include "tests/support/shown_messages.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "ui/unicode_font.h"
#include "ui/input_control.h"
#include "frontend/shard_list.h"
#include "ui/gump_manager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/features.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/process.h"
#include "core/session.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/config_sync.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "handlers/login.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "services/igr.h"
#include "tests/support/login_reset.h"
#include "ui/dialogs.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/shard_codec.h"

namespace {

using shard::Bytes;
using shard::kLoopbackIp;
using shard::ScriptedShard;

constexpr uint32_t kLocalIp = 0x0A000002;  // 10.0.0.2, fixed for the client
constexpr uint32_t kRelayKey = 0x0BADF00D;

Bytes& operator<<(Bytes& b, std::initializer_list<uint8_t> v) {
  b.insert(b.end(), v);
  return b;
}
void PutU16(Bytes& b, uint16_t v) { b << std::initializer_list<uint8_t>{uint8_t(v >> 8), uint8_t(v)}; }
void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v >> 16));
  PutU16(b, static_cast<uint16_t>(v));
}
void PutText(Bytes& b, std::string_view t, size_t size) {
  Bytes f(size, 0);
  std::copy_n(t.begin(), std::min(t.size(), size), f.begin());
  b.insert(b.end(), f.begin(), f.end());
}
// A variable packet as the server sends it (length big-endian).
void FinishVariable(Bytes& p) {
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size());
}

uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }

class LoginFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    savedClock_ = g_ClockFn;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::OverrideLocalHostIPv4(kLocalIp);
    savedFacets_ = g_FacetMask;
    g_FacetMask = 0x001F;
    CConfigSync::SetSyncChoice(0);
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_FacetMask = savedFacets_;
    g_CipherSettings = savedSettings_;
    g_ClockFn = savedClock_;
  }

  login_test::ConfigSandbox sandbox_;

  ScriptedShard::Options LoginOptions() const {
    ScriptedShard::Options o;
    o.constants = g_CipherSettings;
    return o;
  }
  ScriptedShard::Options GameOptions() const {
    ScriptedShard::Options o = LoginOptions();
    o.rawSeed = true;
    o.gamePhase = true;
    return o;
  }

  static Bytes ServerList() {
    Bytes p{0xA8, 0, 0, 0x5D};
    PutU16(p, 1);
    PutU16(p, 7);
    PutText(p, "Test Shard", 32);
    p << std::initializer_list<uint8_t>{10, 0, 1, 0, 0, 127};  // 127.0.0.1, low octet first
    FinishVariable(p);
    return p;
  }
  static Bytes Relay(uint32_t ip, uint16_t port) {
    Bytes p{0x8C};
    PutU32(p, ip);
    PutU16(p, port);
    PutU32(p, kRelayKey);
    return p;
  }
  static Bytes CharacterList() {
    Bytes p{0xA9, 0, 0, 2};
    PutText(p, "Alpha", 30);
    PutText(p, "", 30);
    PutText(p, "Beta", 30);
    PutText(p, "", 30);
    for (int i = 0; i < 3; ++i) PutText(p, "", 60);
    p << std::initializer_list<uint8_t>{1, 3};
    PutText(p, "Harbour", 31);
    PutText(p, "The Inn", 31);
    PutU32(p, 0x0008);
    FinishVariable(p);
    return p;
  }
  static Bytes Expected0x91() {
    Bytes p{0x91};
    PutU32(p, kRelayKey);
    PutText(p, "tester", 30);
    PutText(p, "secret", 30);
    return p;
  }

 private:
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
  uint32_t savedFacets_ = 0;
};

TEST_F(LoginFlow, FirstLoginFromSeedToPlayRequest) {
  ScriptedShard login(LoginOptions());
  ScriptedShard game(GameOptions());
  login_test::AddTestLoginServer(0x7F000001u, login.Port());

  // 1. The seed is the local address; the account login goes out under the
  // login transform.
  ASSERT_TRUE(ConnectLoginServer());
  ASSERT_EQ(g_ShardList.size(), 1u);
  ShardEntry* entry = g_ShardList[0];
  EXPECT_EQ(entry->connection, GetMainConnection());
  login.After(0x80, {ServerList()});
  StartAccountLogin("tester", "secret", 0);
  ASSERT_TRUE(shard::PumpUntil(login, [] { return ShardListScreen.Get() != nullptr; }));
  EXPECT_EQ(login.Seed(), kLocalIp);
  Bytes accountLogin{0x80};
  PutText(accountLogin, "tester", 30);
  PutText(accountLogin, "secret", 30);
  accountLogin.push_back(0);
  ASSERT_EQ(login.Received().size(), 1u);
  EXPECT_EQ(login.Received()[0], accountLogin);
  EXPECT_NE(login.WireBytes(), accountLogin);

  // 2. The server list, addresses in host order; the shard list's part:
  // the chosen index goes back on the same key stream.
  ASSERT_EQ(GetServerList().size(), 1u);
  EXPECT_EQ(GetServerList()[0].address, 0x7F000001u);
  EXPECT_EQ(GetServerListFlags(), 0x5D);
  PacketBuffer pick;
  BuildSelectServer(pick, GetServerList()[0].index);
  ASSERT_TRUE(SendToMainConnection(pick));

  // 3. The relay to another address, then the login server hangs up: no
  // loss is reported while the relay is pending.
  login.After(0xA0, {Relay(kLoopbackIp, game.Port())});
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return login.Received().size() == 2; }));
  EXPECT_EQ(login.Received()[1], (Bytes{0xA0, 0, 7}));
  login.ShutdownSend();
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return entry->reconnectRequest != 0; }));
  EXPECT_EQ(GetLoginSeed(), kRelayKey);
  EXPECT_EQ(entry->reconnectIp, kLoopbackIp);
  EXPECT_FALSE(HasModalBox());

  // 4. The next pump attaches to the game server: the relay key as the
  // seed, then the game login under the keystream only.
  // 5. The character list with two characters reaches the selection screen.
  game.After(0x91, {CharacterList()});
  ASSERT_TRUE(shard::PumpUntil(game, [] { return FocusedGump.Get() != nullptr && FocusedGump.Get() == CharacterListGump(); }));
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(game.Seed(), kRelayKey);
  ASSERT_EQ(game.Received().size(), 1u);
  EXPECT_EQ(game.Received()[0], Expected0x91());
  EXPECT_FALSE(game.Broken());
  EXPECT_TRUE(g_InGameServer);
  EXPECT_TRUE(GetMainConnection()->GameMode());
  EXPECT_EQ(entry->connection, GetMainConnection());
  CLoginGump* list = ::CharacterList.Get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rows[0]->Text(), "Alpha");
  EXPECT_EQ(list->rows[1]->Text(), "Beta");
  EXPECT_EQ(list->slotNumbers[1], 1);
  EXPECT_TRUE(GetCharacterListFlags().bit3);  // the flags word 8 reached the client
  ASSERT_EQ(GetStartingCities().size(), 1u);
  EXPECT_EQ(GetStartingCities()[0].text, "Harbour: The Inn");

  // 6. Play: the counter is stored, then 0x5D follows on the running
  // keystream.
  CConfigSync::SetSyncChoice(1);
  SendPlayCharacter("Alpha", 0);
  EXPECT_EQ(g_Config.clientLogin, 1u);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("ClientLogin=1"));
  EXPECT_TRUE(g_EnteringWorld);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return game.Received().size() == 2; }));
  Bytes play{0x5D, 0xED, 0xED, 0xED, 0xED};
  PutText(play, "Alpha", 30);
  Bytes block(30, 0);
  block[5] = 0x1F;
  block[9] = 1;
  block[13] = 1;
  play.insert(play.end(), block.begin(), block.end());
  PutU32(play, 0);
  PutU32(play, kLocalIp);
  EXPECT_EQ(game.Received()[1], play);
  EXPECT_FALSE(game.Broken());
}

// Ports that were listened on a moment ago: nobody accepts there.
std::vector<uint16_t> DeadPorts(int n) {
  std::vector<uint16_t> ports;
  for (int i = 0; i < n; ++i) {
    uint16_t port = 0;
    { platform::ListenLoopback(0, &port); }
    ports.push_back(port);
  }
  return ports;
}

// The index the login sequence starts from, with the clock at 4242.
int32_t SeededStartIndex(int32_t count) {
  g_fakeTick = 4242;
  g_ClockFn = &FakeTick;
  SeedRandom(4242);
  return RandomBelow(count);
}

TEST_F(LoginFlow, ThreeDeadLoginServersGiveFourAttemptsFromTheSeededIndex) {
  for (uint16_t port : DeadPorts(3)) login_test::AddTestLoginServer(0x7F000001u, port);
  const int32_t start = SeededStartIndex(3);

  EXPECT_FALSE(ConnectLoginServer());
  // Each failed attempt moves one entry on, wrapping: four attempts.
  EXPECT_EQ(g_Config.currentLoginServer, (start + 4) % 3);
  EXPECT_TRUE(g_ShardList.empty());
  EXPECT_TRUE(g_ConnectionLossNotice);
  EXPECT_FALSE(g_Quitting);
}

TEST_F(LoginFlow, LoginServersAreTriedInOrderFromTheSeededIndex) {
  // Only the entry two after the seeded start answers, whatever the start.
  SeedRandom(4242);
  const int32_t start = RandomBelow(3);
  const int32_t live = (start + 2) % 3;
  ScriptedShard login(LoginOptions());
  const std::vector<uint16_t> dead = DeadPorts(3);
  for (int32_t i = 0; i < 3; ++i)
    login_test::AddTestLoginServer(0x7F000001u, i == live ? login.Port() : dead[size_t(i)]);
  ASSERT_EQ(SeededStartIndex(3), start);

  ASSERT_TRUE(ConnectLoginServer());
  EXPECT_EQ(g_Config.currentLoginServer, live);
  EXPECT_EQ(g_LoginTargetPort, login.Port());
  ASSERT_EQ(g_ShardList.size(), 1u);
  EXPECT_EQ(g_ShardList[0]->connection, GetMainConnection());
}

TEST_F(LoginFlow, NoLoginServerAndNoDirectServerEndsTheClient) {
  ASSERT_EQ(g_Config.loginServerCount, 0);
  EXPECT_FALSE(ConnectLoginServer());
  EXPECT_TRUE(g_Quitting);
  EXPECT_TRUE(g_ShardList.empty());
}

// The relay names the client's own address: the login connection stays and
// 0x91 is queued before the game phase starts, so it carries the login
// transform and then, when flushed, the keystream.
TEST_F(LoginFlow, RelayToTheOwnAddressKeepsTheConnection) {
  ScriptedShard login(LoginOptions());
  login_test::AddTestLoginServer(0x7F000001u, login.Port());
  ASSERT_TRUE(ConnectLoginServer());
  ShardEntry* entry = g_ShardList[0];
  CConnection* connection = GetMainConnection();
  login.After(0x80, {Relay(kLocalIp, 2593)});
  StartAccountLogin("tester", "secret", 0);
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return entry->reconnectRequest != 0; }));
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return login.WireBytes().size() >= 62 + 65; }));
  EXPECT_EQ(GetMainConnection(), connection);
  EXPECT_EQ(entry->connection, connection);
  EXPECT_TRUE(connection->GameMode());
  // Only the waiting box of the login is up, no error.
  EXPECT_TRUE(login_test::WaitingBoxShows("Verifying Account... "));

  // Undo as a server would: the keystream of the connection's own seed over
  // 0x91, then the login transform over everything in arrival order.
  Bytes wire = login.WireBytes();
  ASSERT_EQ(wire.size(), 62u + 65u);
  shard::ShardCiphers ciphers(g_CipherSettings);
  ciphers.Start(kLocalIp, false);
  ciphers.UndoKeystream(std::span<uint8_t>(wire).subspan(62));
  ciphers.UndoLoginTransform(wire);
  EXPECT_EQ(Bytes(wire.begin() + 62, wire.end()), Expected0x91());
}

TEST_F(LoginFlow, LoginCounterGrowsOnEveryPlayAndCreateRequest) {
  CreateMainConnection();
  CreateCharacterChoices choices;
  choices.name = "New";
  SetUnicodeFontStyle(0x6);
  SendCreateCharacter(choices);
  EXPECT_EQ(GetUnicodeFontStyle(), 0u) << "the creation request selects the plain style";
  EXPECT_EQ(g_Config.clientLogin, 1u);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("ClientLogin=1"));
  EXPECT_EQ(CConfigSync::GetSyncChoice(), 1);
  EXPECT_TRUE(login_test::WaitingBoxShows("Creating character... ", false));
  SendPlayCharacter("New", 0);
  EXPECT_EQ(g_Config.clientLogin, 2u);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("ClientLogin=2"));
  EXPECT_FALSE(sandbox_.ConfigFileHasLine("ClientLogin=1"));

  const auto sent = GetMainConnection()->PendingSend();
  ASSERT_EQ(sent.size(), 104u + 73u);
  EXPECT_EQ(sent[0], 0x00);
  // Login block of the create request: sync choice, then the counter 1.
  EXPECT_EQ(sent[40 + 9], 1);
  EXPECT_EQ(sent[40 + 13], 1);
  EXPECT_EQ(sent[104], 0x5D);
  EXPECT_EQ(sent[104 + 35 + 13], 2);
}

TEST_F(LoginFlow, AdditionalShardRunsItsOwnAccountLogin) {
  testsupport::PrepareShownMessages();
  ScriptedShard login(LoginOptions());
  login_test::AddTestLoginServer(0x7F000001u, login.Port());
  ASSERT_TRUE(ConnectLoginServer());
  g_ShardList[0]->name = "Home";
  login.After(0x80, {ServerList()});
  StartAccountLogin("tester", "secret", 0);
  ASSERT_TRUE(shard::PumpUntil(login, [] { return ShardListScreen.Get() != nullptr; }));

  // The additional connection goes to the login server resolved last, with
  // its own seed and login transform; its queued bytes are undone here as
  // that server would.
  ConnectShard("Other", 0);
  ASSERT_EQ(g_ShardList.size(), 2u);
  ShardEntry* other = g_ShardList[1];
  ASSERT_TRUE(other->connection->IsOpen());
  EXPECT_TRUE(other->connection->ExtraShard());
  Bytes queued(other->connection->PendingSend().begin(), other->connection->PendingSend().end());
  shard::ShardCiphers ciphers(g_CipherSettings);
  ciphers.Start(GetLoginSeed(), false);
  ciphers.UndoLoginTransform(queued);
  Bytes accountLogin{0x80};
  PutText(accountLogin, "tester", 30);
  PutText(accountLogin, "secret", 30);
  accountLogin.push_back(0x5D);  // the flags of the last server list
  EXPECT_EQ(queued, accountLogin);

  // A name already connected only says so with select -1.
  testsupport::ClearShownMessages();
  ConnectShard("HOME", -1);
  EXPECT_EQ(testsupport::ShownMessages(),
            std::vector<std::string>{"ShowSystemMessage:0:3:You are already connected to that shard!"});
  EXPECT_EQ(g_ShardList.size(), 2u);

  // The shard menu: the main connection is not logged in, so every entry is
  // greyed and nothing can be picked.
  platform::InitDisplay(true);
  platform::HeadlessDisplay* display = platform::GetHeadlessDisplay();
  ASSERT_NE(display, nullptr);
  display->SetPopupMenuChoice(other->connection->Handle());
  EXPECT_EQ(SelectShardByIndex(-1), nullptr);
  ASSERT_EQ(display->LastPopupMenu().size(), 2u);
  EXPECT_EQ(display->LastPopupMenu()[1].label, "Other (connecting)");
  GetMainConnection()->SetLoggedIn(true);
  EXPECT_EQ(SelectShardByIndex(-1), other);
  EXPECT_TRUE(display->LastPopupMenu()[0].greyed);
  EXPECT_FALSE(display->LastPopupMenu()[1].greyed);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Switching server!"));
  EXPECT_EQ(GetMainConnection(), other->connection);
  platform::ResetDisplay();
}

}  // namespace

namespace {

TEST_F(LoginFlow, GameServerThatCannotBeReachedEndsTheAttempt) {
  uint16_t dead = 0;
  { platform::ListenLoopback(0, &dead); }
  CreateMainConnection();
  auto* entry = new ShardEntry();
  entry->connection = GetMainConnection();
  g_ShardList.push_back(entry);
  g_CurrentShardEntry = entry;
  g_ConnectionLossNotice = true;
  ConnectGameServer(kLoopbackIp, dead);
  EXPECT_TRUE(login_test::WaitingBoxShows(
      "The client could not attach to the game server. It must have been taken down, please wait "
      "a few minutes and try again."));
  EXPECT_FALSE(g_ConnectionLossNotice);
  EXPECT_FALSE(g_InGameServer);

  // No address at all: the localised notice in a waiting box.
  testsupport::ClearShownMessages();
  ConnectGameServer(0, 0);
  EXPECT_TRUE(login_test::WaitingBoxShows(login_test::ClilocText(3000015)));
  EXPECT_TRUE(login_test::CurrentWaitingBox().unicode);
  g_CurrentShardEntry = nullptr;
}

TEST_F(LoginFlow, GameRoomModeSendsTheGameRoomLogin) {
  CreateMainConnection();
  CConnection& c = *GetMainConnection();
  SetIgrRoomId("ROOM-0123456789ABCDEF");
  SetIgrMode(true);
  SendAccountLogin(c, "tester", "secret", 1);
  SetIgrMode(false);
  SendAccountLogin(c, "tester", "secret", 1);
  SetIgrRoomId("");
  Bytes expected{0xCF};
  PutText(expected, "tester", 30);
  PutText(expected, "secret", 30);
  expected.push_back(1);
  PutText(expected, "ROOM-0123456789A", 16);
  expected.push_back(0x80);
  PutText(expected, "tester", 30);
  PutText(expected, "secret", 30);
  expected.push_back(1);
  EXPECT_EQ(Bytes(c.PendingSend().begin(), c.PendingSend().end()), expected);
}

}  // namespace
