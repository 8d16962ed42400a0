// Connections over loopback against the scripted shard: the seed, both
// phases both ways, the send buffer, the pump's walk, and the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/process.h"
#include "core/report.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "net/socket.h"
#include "platform/sockets.h"
#include "tests/support/scripted_shard.h"

namespace {

using shard::Bytes;
using shard::kLoopbackIp;
using shard::ScopedShardEntry;
using shard::ScriptedShard;

// A connection with the packet switch and loss handling of a test.
class TestConnection : public CConnection {
 public:
  explicit TestConnection(bool direct = false) : direct_(direct) {}
  ~TestConnection() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  void HandlePacket(std::span<const uint8_t> p) override {
    packets.emplace_back(p.begin(), p.end());
    if (p.size() >= 2 && p[0] == 0x33 && p[1] != 0) BeginHold();
    if (onPacket) onPacket(p);
  }
  void OnConnectionLost(const char*) override {
    ++lost;
    if (onLost) onLost();
  }

  std::vector<Bytes> packets;
  int lost = 0;
  std::function<void(std::span<const uint8_t>)> onPacket;
  std::function<void()> onLost;
  bool* destroyed = nullptr;

 protected:
  bool UsesDirectServer() const override { return direct_; }

 private:
  bool direct_;
};

// A packet as the client builds it.
PacketBuffer Build(uint8_t id, const Bytes& body) {
  PacketBuffer p;
  BeginPacket(p, id);
  WriteBytes(p, body);
  return p;
}

Bytes Plain(const PacketBuffer& p) {
  Bytes wire(p.Size());
  p.CopyForWire(wire);
  return wire;
}

// A server packet with a big-endian variable length.
Bytes VariablePacket(uint8_t id, size_t bodySize, uint8_t fill) {
  const size_t length = 3 + bodySize;
  Bytes p(length, fill);
  p[0] = id;
  p[1] = static_cast<uint8_t>(length >> 8);
  p[2] = static_cast<uint8_t>(length);
  return p;
}

// The packet as a handler sees it: the variable length in host order.
Bytes AsHandled(Bytes p) {
  if (IsVariableLengthPacket(p[0])) StoreHostU16(p.data() + 1, static_cast<uint16_t>(p.size()));
  return p;
}

// Waits until bytes can be read on the client's descriptor.
bool WaitReadable(const CConnection& c) {
  platform::SocketPoll w;
  w.fd = c.Handle();
  w.wantRead = true;
  for (int i = 0; i < 200; ++i) {
    if (platform::PollSockets({&w, 1}, 5) > 0 && w.readable) return true;
  }
  return false;
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    savedSeed_ = GetLoginSeed();
    g_CipherSettings = shard::TestCipherSettings();
    SetLoginSeed(0x0A0B0C0D);
  }
  void TearDown() override {
    DestroyAllConnections();
    g_CipherSettings = savedSettings_;
    SetLoginSeed(savedSeed_);
    g_Quitting = false;
  }

  static ScriptedShard::Options Direct() {
    ScriptedShard::Options o;
    o.direct = true;
    return o;
  }

 private:
  CipherSettings savedSettings_;
  uint32_t savedSeed_ = 0;
};

// ---- end to end ---------------------------------------------------------------

TEST_F(ConnectionTest, SeedLoginPhaseThenGameServerBothWays) {
  // Login server: the seed in the clear, the account login under the login
  // transform, the answers uncoded; the relay hands out the game key.
  ScriptedShard::Options loginOptions;
  loginOptions.constants = g_CipherSettings;
  ScriptedShard login(loginOptions);
  const uint32_t relayKey = 0x0BADF00D;
  const Bytes serverList = VariablePacket(0xA8, 40, 0x11);
  const Bytes relay = {0x8C, 127, 0, 0, 1, 0x0A, 0x21, 0x0B, 0xAD, 0xF0, 0x0D};
  login.After(0x80, {serverList});
  login.After(0xA0, {relay});

  TestConnection c;
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, login.Port()));
  EXPECT_TRUE(c.Encrypted());

  Bytes account(61, 0);
  std::copy_n("tester", 6, account.begin());
  std::copy_n("secret", 6, account.begin() + 30);
  const PacketBuffer accountLogin = Build(0x80, account);
  ASSERT_TRUE(c.SendPacket(accountLogin));
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return c.packets.size() == 1; }));
  EXPECT_EQ(login.Seed(), 0x0A0B0C0Du);
  ASSERT_EQ(login.Received().size(), 1u);
  EXPECT_EQ(login.Received()[0], Plain(accountLogin));
  // The login transform really ran on the wire.
  EXPECT_NE(login.WireBytes(), Plain(accountLogin));
  EXPECT_EQ(c.packets[0], AsHandled(serverList));

  const PacketBuffer pickShard = Build(0xA0, {0x00, 0x01});
  ASSERT_TRUE(c.SendPacket(pickShard));
  ASSERT_TRUE(shard::PumpUntil(login, [&] { return c.packets.size() == 2; }));
  EXPECT_EQ(login.Received().at(1), Plain(pickShard));
  ASSERT_EQ(c.packets[1], relay);

  // Game server: the relay key as the seed, the keystream keyed raw, every
  // client byte under the keystream, every server byte coded and XORed.
  SetLoginSeed(relayKey);
  ScriptedShard::Options gameOptions;
  gameOptions.constants = g_CipherSettings;
  gameOptions.rawSeed = true;
  gameOptions.gamePhase = true;
  ScriptedShard game(gameOptions);
  const Bytes characters = VariablePacket(0xA9, 300, 0x42);
  const Bytes confirm(37, 0x1B);
  game.After(0x91, {characters});
  game.After(0x5D, {confirm, VariablePacket(0xAE, 20, 0x07)});

  c.Close();
  c.SetRawSeed(true);
  ASSERT_TRUE(c.Connect(kLoopbackIp, game.Port()));
  c.SetGameMode(true);
  Bytes gameLogin(64, 0x5A);
  const PacketBuffer gameLoginPacket = Build(0x91, gameLogin);
  ASSERT_TRUE(c.SendPacket(gameLoginPacket));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return c.packets.size() == 3; }));
  EXPECT_EQ(game.Seed(), relayKey);
  EXPECT_EQ(game.Received().at(0), Plain(gameLoginPacket));
  EXPECT_NE(game.WireBytes(), Plain(gameLoginPacket));
  EXPECT_EQ(c.packets[2], AsHandled(characters));

  // Two packets in one flush take the keystream across their boundary.
  const PacketBuffer play = Build(0x5D, Bytes(72, 0x01));
  PacketBuffer ping;
  BeginPacket(ping, 0x73);
  WriteUInt8(ping, 0);
  ASSERT_TRUE(c.SendPacket(play));
  ASSERT_TRUE(c.SendPacket(ping));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return c.packets.size() == 5; }));
  ASSERT_EQ(game.Received().size(), 3u);
  EXPECT_EQ(game.Received()[1], Plain(play));
  EXPECT_EQ(game.Received()[2], Plain(ping));
  EXPECT_EQ(c.packets[3], confirm);
  EXPECT_EQ(c.packets[4], AsHandled(VariablePacket(0xAE, 20, 0x07)));
  EXPECT_FALSE(game.Broken());
  EXPECT_EQ(c.lost, 0);
  EXPECT_EQ(c.SentTotals().Packets(), 5u);
}

TEST_F(ConnectionTest, HeldPacketsFollowTheReleaseInOrder) {
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.gamePhase = true;
  ScriptedShard game(options);
  const Bytes hold = {0x33, 0x01}, release = {0x33, 0x00};
  const Bytes a = VariablePacket(0xAE, 30, 0x0A), b = {0x73, 0x0B};
  game.OnConnect({hold, a, b, release, b});

  TestConnection c;
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, game.Port()));
  c.SetGameMode(true);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return c.packets.size() == 4; }));
  EXPECT_EQ(c.packets, (std::vector<Bytes>{hold, AsHandled(a), b, b}));
  EXPECT_FALSE(c.Receiver().IsHolding());
}

TEST_F(ConnectionTest, DirectServerHasNoSeedNoTransformsAndBigEndianLengths) {
  ScriptedShard server(Direct());
  TestConnection c(/*direct=*/true);
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  EXPECT_FALSE(c.Encrypted());

  // 0x0105 bytes: the length goes out high byte first.
  const PacketBuffer speech = Build(0x03, Bytes(0x0105 - 3, 0x20));
  ASSERT_TRUE(c.SendPacket(speech));
  ASSERT_TRUE(shard::PumpUntil(server, [&] { return server.Received().size() == 1; }));
  EXPECT_FALSE(server.Seed().has_value());
  ASSERT_EQ(server.WireBytes().size(), 0x0105u);
  EXPECT_EQ(server.WireBytes()[0], 0x03);
  EXPECT_EQ(server.WireBytes()[1], 0x01);
  EXPECT_EQ(server.WireBytes()[2], 0x05);
  EXPECT_EQ(server.WireBytes(), Plain(speech));

  // Uncoded before the game mode, Huffman-coded (without the XOR) after it.
  const Bytes before = VariablePacket(0xA8, 10, 0x33);
  server.Send(before);
  ASSERT_TRUE(shard::PumpUntil(server, [&] { return c.packets.size() == 1; }));
  EXPECT_EQ(c.packets[0], AsHandled(before));

  c.SetGameMode(true);
  server.EnterGamePhase();
  const Bytes after = VariablePacket(0xA9, 10, 0x44);
  server.Send(after);
  const PacketBuffer ping = Build(0x73, {0x00});
  ASSERT_TRUE(c.SendPacket(ping));
  ASSERT_TRUE(shard::PumpUntil(
      server, [&] { return c.packets.size() == 2 && server.Received().size() == 2; }));
  EXPECT_EQ(c.packets[1], AsHandled(after));
  EXPECT_EQ(server.Received()[1], Plain(ping));
}

TEST_F(ConnectionTest, UnsetConstantsAreReportedOnceAtConnect) {
  ForgetUnsetCipherSettingsReport();
  g_CipherSettings = {};
  g_CipherSettings.d1 = 1;
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  ScriptedShard server(options);
  TestConnection c;
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  const std::string report = LastReportText();
  EXPECT_NE(report.find("CipherD2"), std::string::npos);
  EXPECT_NE(report.find("CipherH"), std::string::npos);
  EXPECT_EQ(report.find("CipherD1"), std::string::npos);

  ReportPrint("marker");
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  EXPECT_STREQ(LastReportText(), "marker");
}

// ---- the send buffer ------------------------------------------------------------

TEST_F(ConnectionTest, SendBufferTakesExactly64KBAndClosesOnTheNextByte) {
  ScriptedShard server(Direct());
  TestConnection c(/*direct=*/true);
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));

  const PacketBuffer big = Build(0x03, Bytes(kMaxPacketSize - 3, 0x61));
  PacketBuffer one;
  BeginPacket(one, 0x29);  // a 1-byte packet
  ASSERT_EQ(big.Size(), 65535u);
  ASSERT_EQ(one.Size(), 1u);

  EXPECT_TRUE(c.SendPacket(big));
  EXPECT_TRUE(c.SendPacket(one));
  EXPECT_EQ(c.SendLength(), CConnection::kSendCapacity);
  EXPECT_TRUE(c.IsOpen());

  // One byte more: refused, counted, and the connection closed without the
  // loss being reported from inside the send.
  EXPECT_FALSE(c.SendPacket(one));
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.lost, 0);
  EXPECT_EQ(c.SentStats().ById().at(0x29).packets, 2u);
  EXPECT_EQ(c.SentTotals().Packets(), 3u);
  EXPECT_EQ(c.SentTotals().Bytes(), 65537u);

  // The next pump finds the closed socket and reports the loss once.
  ScopedShardEntry entry(&c);
  PumpConnections();
  EXPECT_EQ(c.lost, 1);
}

TEST_F(ConnectionTest, RefusesPacketsThatWereNotBuilt) {
  TestConnection c(/*direct=*/true);
  PacketBuffer never;
  EXPECT_FALSE(c.SendPacket(never));
  PacketBuffer failed(4);
  BeginPacket(failed, 0x03);
  WriteUInt32BE(failed, 1);  // past the capacity
  ASSERT_TRUE(failed.Failed());
  EXPECT_FALSE(c.SendPacket(failed));
  EXPECT_EQ(c.SendLength(), 0u);
  EXPECT_EQ(c.SentTotals().Packets(), 0u);
}

// ---- receiving ----------------------------------------------------------------

TEST_F(ConnectionTest, PeerCloseIsNotALossUntilASendFails) {
  ScriptedShard server(Direct());
  TestConnection c(/*direct=*/true);
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  ASSERT_TRUE(shard::PumpUntil(server, [&] { return server.Accepted(); }));

  server.ShutdownSend();
  ASSERT_TRUE(WaitReadable(c));
  for (int i = 0; i < 5; ++i) PumpConnections();
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.lost, 0);

  // Once the server is gone altogether, sending finds out.
  server.CloseClient();
  const PacketBuffer ping = Build(0x73, {0x00});
  for (int i = 0; i < 50 && c.lost == 0; ++i) {
    c.SendPacket(ping);
    PumpConnections();
  }
  EXPECT_EQ(c.lost, 1);
  EXPECT_FALSE(c.IsOpen());
}

TEST_F(ConnectionTest, FramingErrorsCloseAndReportTheLoss) {
  struct Case {
    const char* name;
    Bytes packet;
  };
  const Case cases[] = {
      {"unknown id", {0xE5, 0x01}},
      {"variable length below 3", {0x03, 0x00, 0x02}},
      {"length disagrees with the table", {0x73, 0x00, 0x00, 0x00}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedShard server(Direct());
    TestConnection c(/*direct=*/true);
    ScopedShardEntry entry(&c);
    ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
    c.SetGameMode(true);
    ASSERT_TRUE(shard::PumpUntil(server, [&] { return server.Accepted(); }));
    server.EnterGamePhase();
    server.Send(k.packet);
    ASSERT_TRUE(shard::PumpUntil(server, [&] { return c.lost > 0; }));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.lost, 1);
    EXPECT_TRUE(c.packets.empty());
  }
}

// ---- the pump -----------------------------------------------------------------

TEST_F(ConnectionTest, WritablePassThatEmptiesTheBufferReadsInTheNextPass) {
  ScriptedShard server(Direct());
  TestConnection c(/*direct=*/true);
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  ASSERT_TRUE(shard::PumpUntil(server, [&] { return server.Accepted(); }));
  const Bytes hello = {0x73, 0x01};
  server.Send(hello);
  ASSERT_TRUE(WaitReadable(c));

  ASSERT_TRUE(c.SendPacket(Build(0x73, {0x00})));
  PumpConnections();
  EXPECT_EQ(c.SendLength(), 0u);
  EXPECT_TRUE(c.packets.empty());
  PumpConnections();
  ASSERT_EQ(c.packets.size(), 1u);
  EXPECT_EQ(c.packets[0], hello);
}

TEST_F(ConnectionTest, ClosedConnectionEndsTheWalk) {
  ScriptedShard server(Direct());
  TestConnection closed(/*direct=*/true);
  TestConnection open(/*direct=*/true);
  ASSERT_TRUE(open.Connect(kLoopbackIp, server.Port()));
  server.Poll(50);
  ASSERT_TRUE(server.Accepted());
  const Bytes hello = {0x73, 0x01};
  server.Send(hello);
  ASSERT_TRUE(WaitReadable(open));
  auto* first = new ScopedShardEntry(&closed);
  ScopedShardEntry second(&open);

  // While quitting the loss is not reported, but the walk still ends.
  g_Quitting = true;
  PumpConnections();
  EXPECT_EQ(closed.lost, 0);
  EXPECT_TRUE(open.packets.empty());
  g_Quitting = false;

  // Reported, and the entries behind it wait for the next pass.
  PumpConnections();
  EXPECT_EQ(closed.lost, 1);
  EXPECT_TRUE(open.packets.empty());

  // The lost entry leaves the list, as the game connection's loss handling does.
  delete first;
  PumpConnections();
  ASSERT_EQ(open.packets.size(), 1u);
  EXPECT_EQ(open.lost, 0);
}

TEST_F(ConnectionTest, EntryFreedDuringThePassIsNotTouched) {
  ScriptedShard serverA(Direct()), serverB(Direct());
  TestConnection a(/*direct=*/true), b(/*direct=*/true);
  ScopedShardEntry entryA(&a);
  auto* entryB = new ScopedShardEntry(&b);
  ASSERT_TRUE(a.Connect(kLoopbackIp, serverA.Port()));
  ASSERT_TRUE(b.Connect(kLoopbackIp, serverB.Port()));
  serverA.Poll(50);
  serverB.Poll(50);
  ASSERT_TRUE(serverA.Accepted() && serverB.Accepted());
  serverA.Send(Bytes{0x73, 0x01});
  serverB.Send(Bytes{0x73, 0x02});
  ASSERT_TRUE(WaitReadable(a));
  ASSERT_TRUE(WaitReadable(b));

  // A's handler frees B's entry, as a handler dropping a shard would.
  a.onPacket = [&](std::span<const uint8_t>) {
    delete entryB;
    entryB = nullptr;
  };
  PumpConnections();
  EXPECT_EQ(a.packets.size(), 1u);
  EXPECT_TRUE(b.packets.empty());
  EXPECT_EQ(g_ShardList.size(), 1u);
  EXPECT_EQ(g_CurrentShardEntry, nullptr);
}

TEST_F(ConnectionTest, CloseRequestClosesAndReports) {
  ScriptedShard server(Direct());
  TestConnection c(/*direct=*/true);
  ScopedShardEntry entry(&c);
  ASSERT_TRUE(c.Connect(kLoopbackIp, server.Port()));
  entry.Get()->closeRequest = 1;
  PumpConnections();
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.lost, 1);
}

// ---- the registry -------------------------------------------------------------

TEST_F(ConnectionTest, Registry) {
  DestroyAllConnections();
  ASSERT_EQ(GetMainConnection(), nullptr);
  EXPECT_FALSE(SendToMainConnection(Build(0x73, {0x00})));
  EXPECT_FALSE(IsMainConnectionOpen());
  EXPECT_FALSE(CloseMainConnection());
  EXPECT_FALSE(ConnectMainConnection(kLoopbackIp, 1));

  // The pump re-creates a missing main connection.
  PumpConnections();
  ASSERT_NE(GetMainConnection(), nullptr);

  // Retiring twice keeps one entry; the next pump deletes it.
  bool destroyed = false;
  auto* retired = new TestConnection(true);
  retired->destroyed = &destroyed;
  RetireConnection(retired);
  RetireConnection(retired);
  EXPECT_EQ(RetiredConnectionCount(), 1u);
  PumpConnections();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(RetiredConnectionCount(), 0u);

  // A retired main connection is deleted and replaced.
  bool mainDestroyed = false;
  auto* main = new TestConnection(true);
  main->destroyed = &mainDestroyed;
  ReplaceMainConnection(main);
  EXPECT_EQ(RetiredConnectionCount(), 1u);  // the one the pump made
  RetireConnection(main);
  PumpConnections();
  EXPECT_TRUE(mainDestroyed);
  ASSERT_NE(GetMainConnection(), nullptr);

  SetMainConnectionRawSeed(true);
  SetMainConnectionGameMode(true);
  EXPECT_TRUE(GetMainConnection()->RawSeed());
  EXPECT_TRUE(GetMainConnection()->GameMode());
  CloseMainConnectionAtExit();
  EXPECT_EQ(GetMainConnection(), nullptr);
}

// ---- the traffic meter ----------------------------------------------------------

uint32_t g_fakeNow = 0;
uint32_t FakeClock() { return g_fakeNow; }

TEST(TrafficMeter, BucketsIgnoreThePastAndRestartAfterAMinute) {
  const ClockFn saved = g_ClockFn;
  g_ClockFn = &FakeClock;
  g_fakeNow = 100'000;  // second 100
  CTrafficMeter m;
  EXPECT_EQ(m.FirstBucket(), 100u);

  m.AddBytes(10);
  g_fakeNow = 100'999;
  m.AddBytes(5);
  g_fakeNow = 102'000;
  m.AddBytes(7);
  EXPECT_EQ(m.Buckets(), (std::deque<int32_t>{15, 0, 7}));

  // A tick before the first bucket, and an empty add, change nothing.
  g_fakeNow = 99'000;
  m.AddBytes(99);
  g_fakeNow = 102'000;
  m.AddBytes(0);
  EXPECT_EQ(m.Buckets(), (std::deque<int32_t>{15, 0, 7}));

  // The window keeps the last 60 seconds.
  g_fakeNow = 161'000;
  m.AddBytes(1);
  EXPECT_EQ(m.Buckets().size(), 60u);
  EXPECT_EQ(m.FirstBucket(), 102u);
  EXPECT_EQ(m.Buckets().front(), 7);
  EXPECT_EQ(m.Buckets().back(), 1);

  // Sixty silent buckets or more: start over.
  g_fakeNow = 222'000;
  m.AddBytes(3);
  EXPECT_EQ(m.FirstBucket(), 222u);
  EXPECT_EQ(m.Buckets(), (std::deque<int32_t>{3}));

  // A clock still in its first minute does not wrap the window.
  g_fakeNow = 5'000;
  CTrafficMeter early;
  early.AddBytes(4);
  g_fakeNow = 6'000;
  early.AddBytes(2);
  EXPECT_EQ(early.Buckets(), (std::deque<int32_t>{4, 2}));
  g_ClockFn = saved;
}

TEST(PacketStats, CountsByIdAndTotals) {
  CPacketStats s;
  s.Add(0x73, 2);
  s.Add(0x73, 2);
  s.Add(0x03, 40);
  EXPECT_EQ(s.ById().at(0x73).packets, 2u);
  EXPECT_EQ(s.ById().at(0x73).bytes, 4u);
  EXPECT_EQ(s.Seen(), (std::set<uint8_t>{0x03, 0x73}));
  EXPECT_TRUE(s.Changed());
}

}  // namespace
