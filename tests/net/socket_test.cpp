// The platform sockets the connections stand on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <vector>

#include "net/socket.h"
#include "platform/sockets.h"

namespace {

using platform::UniqueSocket;

struct Pair {
  UniqueSocket client, server;
};

Pair ConnectedPair() {
  Pair p;
  uint16_t port = 0;
  UniqueSocket listener = platform::ListenLoopback(0, &port);
  EXPECT_TRUE(listener.IsOpen());
  p.client.Reset(platform::CreateTcpSocket());
  EXPECT_TRUE(platform::ConnectSocket(p.client.Get(), 0x7F000001, port));
  p.server = platform::AcceptSocket(listener.Get());
  EXPECT_TRUE(p.server.IsOpen());
  return p;
}

TEST(Sockets, SendingToAPeerThatHungUpFailsWithoutASignal) {
  Pair p = ConnectedPair();
  p.server.Reset();
  const std::vector<uint8_t> bytes(1000, 0x55);
  int64_t result = 0;
  // The first send may still be accepted; the peer's reset fails a later one.
  for (int i = 0; i < 50 && result >= 0; ++i) result = platform::SendSocket(p.client.Get(), bytes);
  EXPECT_EQ(result, -1);
}

// A listener whose accept queue is full drops further handshakes, so a
// connect to it never completes: the blocking connect gives up at its bound
// and says so, and a signal during the wait does not end it early.
class ConnectTimeoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener_.IsOpen());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    ASSERT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_.Get(), 0), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
    platform::SetConnectTimeoutMs(300);
  }
  void TearDown() override { platform::SetConnectTimeoutMs(0); }

  // Connects until one connect fails; true when it failed by the time-out.
  // False when the system accepted every attempt (no full queue here).
  bool ConnectUntilRefused(int& error) {
    for (int i = 0; i < 16; ++i) {
      fillers_.emplace_back(platform::CreateTcpSocket());
      if (!platform::ConnectSocket(fillers_.back().Get(), 0x7F000001, port_)) {
        error = platform::LastSocketError();
        return true;
      }
    }
    return false;
  }

  UniqueSocket listener_;
  uint16_t port_ = 0;
  std::vector<UniqueSocket> fillers_;
};

TEST_F(ConnectTimeoutTest, AConnectThatIsNeverAnsweredTimesOut) {
  int error = 0;
  if (!ConnectUntilRefused(error)) GTEST_SKIP() << "this system never fills the accept queue";
  EXPECT_EQ(error, ETIMEDOUT);
  EXPECT_EQ(platform::ConnectTimeoutMs(), 300);
  // The socket keeps its blocking mode.
  EXPECT_EQ(::fcntl(fillers_.back().Get(), F_GETFL, 0) & O_NONBLOCK, 0);
}

extern "C" void IgnoreSignal(int) {}

TEST_F(ConnectTimeoutTest, ASignalDuringTheWaitDoesNotEndIt) {
  struct sigaction sa {};
  sa.sa_handler = &IgnoreSignal;  // no SA_RESTART: the wait sees EINTR
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  const pthread_t self = pthread_self();
  std::atomic<bool> done{false};
  std::thread poker([&] {
    while (!done.load()) {
      pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  int error = 0;
  const bool refused = ConnectUntilRefused(error);
  done.store(true);
  poker.join();
  sigaction(SIGUSR1, &old, nullptr);
  if (!refused) GTEST_SKIP() << "this system never fills the accept queue";
  EXPECT_EQ(error, ETIMEDOUT);
}

TEST(Sockets, NonBlockingReadSaysWouldBlock) {
  Pair p = ConnectedPair();
  ASSERT_TRUE(platform::SetSocketBlocking(p.client.Get(), false));
  uint8_t buffer[16];
  EXPECT_EQ(platform::RecvSocket(p.client.Get(), buffer), -1);
  EXPECT_EQ(platform::LastSocketError(), platform::kSocketWouldBlock);
}

TEST(Sockets, PollTakesHighDescriptors) {
  Pair p = ConnectedPair();
  // A descriptor far above what a select set could index.
  const int high = ::fcntl(p.client.Get(), F_DUPFD_CLOEXEC, 2000);
  if (high < 0) GTEST_SKIP() << "descriptor limit too low";
  UniqueSocket highSocket(high);
  const uint8_t byte = 7;
  ASSERT_EQ(platform::SendSocket(p.server.Get(), {&byte, 1}), 1);

  platform::SocketPoll waits[2];
  waits[0].fd = p.server.Get();
  waits[0].wantRead = true;
  waits[1].fd = high;
  waits[1].wantRead = true;
  waits[1].wantWrite = true;
  int ready = 0;
  for (int i = 0; i < 100 && !waits[1].readable; ++i) ready = platform::PollSockets(waits, 10);
  EXPECT_GE(ready, 1);
  EXPECT_TRUE(waits[1].readable);
  EXPECT_TRUE(waits[1].writable);
  EXPECT_FALSE(waits[0].readable);
}

TEST(Sockets, DatagramsOverLoopback) {
  UniqueSocket a = platform::OpenUdpSocket(0), b = platform::OpenUdpSocket(0);
  ASSERT_TRUE(a.IsOpen() && b.IsOpen());
  const uint16_t portA = platform::LocalPort(a.Get()), portB = platform::LocalPort(b.Get());
  ASSERT_NE(portB, 0);
  const std::vector<uint8_t> probe(40, 0x21);
  ASSERT_EQ(platform::SendDatagram(a.Get(), 0x7F000001, portB, probe), 40);
  uint8_t buffer[64];
  uint32_t fromIp = 0;
  uint16_t fromPort = 0;
  ASSERT_EQ(platform::RecvDatagram(b.Get(), buffer, &fromIp, &fromPort), 40);
  EXPECT_EQ(fromIp, 0x7F000001u);
  EXPECT_EQ(fromPort, portA);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 40), probe);
}

TEST(Sockets, CloseForgetsTheDescriptor) {
  CSocket s;
  EXPECT_FALSE(s.IsOpen());
  s.Close();  // nothing open: nothing happens
  EXPECT_FALSE(s.SetNonBlocking());
  EXPECT_EQ(s.Handle(), -1);
}

TEST(Sockets, ResolvesDottedAndLocalNames) {
  EXPECT_EQ(platform::ResolveHostIPv4("127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(platform::ResolveHostIPv4("localhost"), 0x7F000001u);
  EXPECT_FALSE(platform::ResolveHostIPv4("no such host.invalid").has_value());
}

}  // namespace
