// The UDP shard pinger against an echo peer on loopback, with Poll driven
// on the test thread under a fake clock; then its worker thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <vector>

#include "core/clock.h"
#include "net/pinger.h"
#include "platform/clock.h"
#include "tests/support/udp_echo_peer.h"

namespace {

using testsupport::Datagram;
using testsupport::UdpEchoPeer;

constexpr uint32_t kLoopback = 0x7F000001;

std::atomic<uint32_t> g_now{0};
uint32_t FakeNow() { return g_now.load(); }
// Every read moves a second on, so a worker sees probes and callbacks due.
uint32_t RacingNow() { return g_now.fetch_add(1000); }

std::atomic<int> g_callbacks{0};
void CountCallback(int32_t) { g_callbacks.fetch_add(1); }

class PingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_now = 100000;
    g_ClockFn = &FakeNow;
    g_callbacks = 0;
    ASSERT_TRUE(peer_.IsOpen());
  }
  void TearDown() override {
    DestroyPingMeasurer();
    g_ClockFn = savedClock_;
  }

  PingPorts TestPorts() const { return PingPorts{0, peer_.Port()}; }

  // Polls (the fake clock standing still) until the host has `replies`
  // replies; the datagram may take a moment to be queued.
  static bool PollUntilReplies(CPingMeasurer& m, int32_t index, uint32_t replies) {
    for (int i = 0; i < 2000; ++i) {
      m.Poll();
      if (m.GetHost(index)->repliesReceived >= replies) return true;
      platform::SleepMs(1);
    }
    return false;
  }
  // The next probe: 5001 ms on, one step, and the peer reads it.
  std::optional<Datagram> NextProbe(CPingMeasurer& m) {
    g_now += 5001;
    m.Poll();
    return peer_.Receive();
  }
  // One probe echoed after `delayMs`.
  void EchoAfter(CPingMeasurer& m, uint32_t delayMs, uint32_t replies) {
    auto probe = NextProbe(m);
    ASSERT_TRUE(probe.has_value());
    ASSERT_TRUE(peer_.SendTo(probe->fromIp, probe->fromPort, probe->bytes));
    g_now += delayMs;
    ASSERT_TRUE(PollUntilReplies(m, 0, replies));
  }

  UdpEchoPeer peer_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(PingerTest, FirstProbeComesAfterFiveSecondsWithPortIndexAndTick) {
  CPingMeasurer m(TestPorts());
  EXPECT_EQ(m.AddHost(0x7F000003), 1);  // nobody answers there
  EXPECT_EQ(m.AddHost(kLoopback), 2);
  m.Poll();
  EXPECT_TRUE(m.HasSocket());
  g_now += 5000;
  m.Poll();
  EXPECT_FALSE(peer_.Receive(20).has_value());
  EXPECT_EQ(m.GetHost(1)->probesSent, 0u);

  g_now += 1;
  m.Poll();
  auto probe = peer_.Receive();
  ASSERT_TRUE(probe.has_value());
  EXPECT_EQ(probe->fromPort, m.BoundPort());
  ASSERT_EQ(probe->bytes.size(), kPingProbeSize);
  EXPECT_EQ(probe->bytes[0], peer_.Port() >> 8);
  EXPECT_EQ(probe->bytes[1], peer_.Port() & 0xFF);
  EXPECT_EQ(probe->bytes[2], 1);  // the host's index
  const uint32_t tick = 105001;
  EXPECT_EQ(probe->bytes[3], tick & 0xFF);
  EXPECT_EQ(probe->bytes[4], (tick >> 8) & 0xFF);
  EXPECT_EQ(probe->bytes[5], (tick >> 16) & 0xFF);
  EXPECT_EQ(probe->bytes[6], tick >> 24);
  for (size_t i = 7; i < kPingProbeSize; ++i) EXPECT_EQ(probe->bytes[i], 0) << i;
  EXPECT_EQ(m.GetHost(1)->probesSent, 1u);
  EXPECT_EQ(m.GetHost(1)->lastProbeTick, tick);
  EXPECT_FALSE(m.GetHost(2).has_value());
  EXPECT_FALSE(m.GetHost(-1).has_value());
}

TEST_F(PingerTest, EchoesAfter40And60MsGiveShortestLongestAndAverage) {
  CPingMeasurer m(TestPorts());
  m.AddHost(kLoopback);
  EchoAfter(m, 40, 1);
  EchoAfter(m, 60, 2);
  const CPingHost host = *m.GetHost(0);
  EXPECT_EQ(host.repliesReceived, 2u);
  EXPECT_EQ(host.shortest, 40u);
  EXPECT_EQ(host.longest, 60u);
  EXPECT_EQ(host.average, 50u);
  EXPECT_EQ(host.probesSent, 2u);
}

TEST_F(PingerTest, AFirstReplyAfter1200MsLeavesTheShortestAtItsStart) {
  CPingMeasurer m(TestPorts());
  m.AddHost(kLoopback);
  const CPingHost fresh = *m.GetHost(0);
  EXPECT_EQ(fresh.shortest, 1000u);
  EXPECT_EQ(fresh.longest, 0u);
  EXPECT_EQ(fresh.average, 0u);
  EchoAfter(m, 1200, 1);
  EXPECT_EQ(m.GetHost(0)->shortest, 1000u);
  EXPECT_EQ(m.GetHost(0)->longest, 1200u);
  EXPECT_EQ(m.GetHost(0)->average, 1200u);
}

TEST_F(PingerTest, OnlyTheHostFromItsEchoPortMayReport) {
  UdpEchoPeer otherPort(kLoopback, 0);
  UdpEchoPeer otherHost(0x7F000002, peer_.Port());
  ASSERT_TRUE(otherPort.IsOpen());
  ASSERT_TRUE(otherHost.IsOpen());
  enum Sender { kPeer, kOtherPort, kOtherHost };
  struct Case {
    const char* what;
    Sender from;
    int index;     // byte 2
    size_t size;   // bytes sent
  } cases[] = {
      {"unknown index", kPeer, 1, kPingProbeSize},
      {"negative index", kPeer, 0x80, kPingProbeSize},
      {"another port", kOtherPort, 0, kPingProbeSize},
      {"another address", kOtherHost, 0, kPingProbeSize},
      {"too short", kPeer, 0, kPingReplyMinSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPingMeasurer m(TestPorts());
    m.AddHost(kLoopback);
    auto probe = NextProbe(m);
    ASSERT_TRUE(probe.has_value());
    // The forged reply claims 7 ms; the genuine echo that follows, 40.
    std::array<uint8_t, kPingProbeSize> forged{};
    BuildPingProbe(forged, peer_.Port(), static_cast<uint8_t>(c.index), g_now.load() + 40 - 7);
    UdpEchoPeer& sender = c.from == kPeer ? peer_ : c.from == kOtherPort ? otherPort : otherHost;
    ASSERT_TRUE(sender.SendTo(kLoopback, m.BoundPort(),
                              std::span<const uint8_t>(forged.data(), c.size)));
    ASSERT_TRUE(peer_.SendTo(probe->fromIp, probe->fromPort, probe->bytes));
    g_now += 40;
    ASSERT_TRUE(PollUntilReplies(m, 0, 1));
    for (int i = 0; i < 5; ++i) m.Poll();  // anything still queued is read
    EXPECT_EQ(m.GetHost(0)->repliesReceived, 1u);
    EXPECT_EQ(m.GetHost(0)->shortest, 40u);
    EXPECT_EQ(m.GetHost(0)->longest, 40u);
  }
}

TEST_F(PingerTest, The129thHostIsRefused) {
  CPingMeasurer m(TestPorts());
  for (int32_t i = 1; i <= CPingMeasurer::kMaxHosts; ++i)
    ASSERT_EQ(m.AddHost(0x0A000000u + static_cast<uint32_t>(i)), i);
  EXPECT_EQ(m.AddHost(0x0B000001), -1);
  EXPECT_EQ(m.HostCount(), 128);
}

TEST_F(PingerTest, CallbackAtMostEvery500MsWithRepliesAndEvery5sWithout) {
  CPingMeasurer m(TestPorts());
  m.AddHost(kLoopback);
  m.SetCallback(&CountCallback);
  m.Poll();
  g_now += 5000;
  m.Poll();
  EXPECT_EQ(g_callbacks.load(), 0);  // 5000 ms is not more than 5000
  // 5001 ms without replies: the idle call (the probe goes out with it).
  g_now += 1;
  m.Poll();
  EXPECT_EQ(g_callbacks.load(), 1);
  auto probe = peer_.Receive();
  ASSERT_TRUE(probe.has_value());

  // A reply 100 ms after the last call waits; one 600 ms after it calls.
  ASSERT_TRUE(peer_.SendTo(probe->fromIp, probe->fromPort, probe->bytes));
  g_now += 100;
  ASSERT_TRUE(PollUntilReplies(m, 0, 1));
  EXPECT_EQ(g_callbacks.load(), 1);
  ASSERT_TRUE(peer_.SendTo(probe->fromIp, probe->fromPort, probe->bytes));
  g_now += 500;
  ASSERT_TRUE(PollUntilReplies(m, 0, 2));
  EXPECT_EQ(g_callbacks.load(), 2);
  ASSERT_TRUE(peer_.SendTo(probe->fromIp, probe->fromPort, probe->bytes));
  g_now += 499;
  ASSERT_TRUE(PollUntilReplies(m, 0, 3));
  EXPECT_EQ(g_callbacks.load(), 2);

  // Once cleared, never again.
  m.ClearCallback();
  g_now += 6000;
  m.Poll();
  ASSERT_TRUE(peer_.EchoOne().has_value());
  g_now += 600;
  ASSERT_TRUE(PollUntilReplies(m, 0, 4));
  EXPECT_EQ(g_callbacks.load(), 2);
}

TEST_F(PingerTest, APortAlreadyTakenGivesNoMeasurementAndNoCrash) {
  UdpEchoPeer holder(0, 0);  // every address, some free port
  ASSERT_TRUE(holder.IsOpen());
  CPingMeasurer m(PingPorts{holder.Port(), peer_.Port()});
  m.AddHost(kLoopback);
  m.SetCallback(&CountCallback);
  for (int i = 0; i < 3; ++i) {
    g_now += 6000;
    m.Poll();
  }
  EXPECT_FALSE(m.HasSocket());
  EXPECT_EQ(m.BoundPort(), 0);
  EXPECT_EQ(m.GetHost(0)->probesSent, 0u);
  EXPECT_FALSE(peer_.Receive(20).has_value());
  EXPECT_EQ(g_callbacks.load(), 0);
}

TEST(PingReply, ReadsIndexAsSignedAndTickLittleEndian) {
  const uint8_t bytes[] = {0x2E, 0xE0, 0xFE, 0x78, 0x56, 0x34, 0x12};
  auto reply = ParsePingReply(bytes);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->index, -2);
  EXPECT_EQ(reply->tick, 0x12345678u);
  EXPECT_FALSE(ParsePingReply(std::span<const uint8_t>(bytes, 6)).has_value());
  EXPECT_FALSE(ParsePingReply({}).has_value());
}

// The worker thread: recreated and destroyed while it polls, with the
// callback set and cleared under it. Clean under the sanitizers.
TEST_F(PingerTest, RecreatingAndDestroyingWhileTheWorkerPollsIsSafe) {
  g_ClockFn = &RacingNow;
  for (int round = 0; round < 100; ++round) {
    CreatePingMeasurer(TestPorts());
    CPingMeasurer* m = GetPingMeasurer();
    ASSERT_NE(m, nullptr);
    for (int h = 0; h < 3; ++h) m->AddHost(kLoopback);
    m->SetCallback(&CountCallback);
    peer_.EchoOne(1);
    if (round % 2 == 0) {
      m->ClearCallback();
      const int seen = g_callbacks.load();
      platform::SleepMs(2);
      EXPECT_EQ(g_callbacks.load(), seen) << round;
    }
    if (round % 3 == 0) DestroyPingMeasurer();
  }
  DestroyPingMeasurer();
  EXPECT_EQ(GetPingMeasurer(), nullptr);
}

TEST_F(PingerTest, ClearingTheCallbackWhileTheWorkerCallsItStopsItAtOnce) {
  g_ClockFn = &RacingNow;
  CreatePingMeasurer(TestPorts());
  CPingMeasurer* m = GetPingMeasurer();
  m->AddHost(kLoopback);
  for (int i = 0; i < 200; ++i) {
    m->SetCallback(&CountCallback);
    platform::SleepMs(i % 3 == 0 ? 1 : 0);
    m->ClearCallback();
    const int seen = g_callbacks.load();
    const std::optional<CPingHost> host = m->GetHost(0);  // a copy, under the lock
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(g_callbacks.load(), seen);
  }
  const int seen = g_callbacks.load();
  platform::SleepMs(5);
  EXPECT_EQ(g_callbacks.load(), seen);
  DestroyPingMeasurer();
}

}  // namespace
