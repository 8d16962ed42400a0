// The messenger socket: line framing, the send queue, would-block sends, a
// server that hangs up, and the reconnect rule.
#include <sys/socket.h>

#include <memory>

#include "tests/support/shown_messages.h"
#include "net/connection.h"
#include "tests/services/messenger_fixture.h"
#include "tests/support/login_reset.h"
#include "tests/support/messenger_server.h"

namespace {

using messenger_test::MessengerTest;
using testsupport::MessengerLineBytes;
using Bytes = std::vector<uint8_t>;

// Joins byte runs in the given order, so one receive can carry several lines or stray zero units.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Copies the bytes from `from` up to but not including `to`. Both are byte offsets, so an odd one
// cuts a 16-bit unit in half; `to` must not exceed the size.
Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(to));
}
// A notice line: the "/K" text reaches the recorded system messages.
Bytes Notice(std::u16string_view text) { return MessengerLineBytes(u"/K " + std::u16string(text)); }
// A notice line of `units` units in all, without its terminator.
Bytes LongNoticeBody(size_t units) {
  std::u16string line = u"/K ";
  // "/K " takes three of the units, so `units` must be at least 3. With 30000 the notice text is
  // 29997 letters long.
  line.append(units - 3, u'y');
  Bytes b = MessengerLineBytes(line);
  // Drops the last two bytes, which are the 0x0000 unit that ends the line, so a case can send the
  // terminator later or not at all.
  b.resize(b.size() - 2);
  return b;
}

// Picks the recorded calls that start with the notice prefix and returns only their text, in the
// order shown. Other recorded messages are ignored.
std::vector<std::string> NoticesShown() {
  std::vector<std::string> out;
  const std::string prefix = "ShowSystemMessageWide:43:3:";
  for (const std::string& c : testsupport::ShownMessages()) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
  }
  return out;
}

struct FramingCase {
  const char* name;
  // Each entry is handed to the socket in one call. `shownAfter` is read with the same index, so
  // it needs an entry for each receive.
  std::vector<Bytes> receives;
  // Notices shown after each receive, counted from the start.
  std::vector<size_t> shownAfter;
  std::vector<std::string> shown;
  // Counted in bytes, not units: the held partial line gives 7, which is three whole units and
  // half of a fourth.
  size_t heldAtEnd;
};

TEST_F(MessengerTest, FramingOfReceivedLines) {
  testsupport::PrepareShownMessages();
  const Bytes hello = Notice(u"Hello");
  const Bytes runOfZeros = Concat({Notice(u"A"), Bytes{0, 0, 0, 0, 0, 0}, Notice(u"B")});
  // 70000 units make 140000 bytes and carry no terminator. They arrive as 80000 and 60000 bytes,
  // so the socket must remember that it is discarding until the 0x0000 of the third receive;
  // otherwise the tail would run into "next".
  const Bytes overLong = LongNoticeBody(70000);
  const Bytes limit = Concat({LongNoticeBody(30000), Bytes{0, 0}});
  const Bytes overLimit = Concat({LongNoticeBody(30001), Bytes{0, 0}});
  const std::vector<FramingCase> cases = {
      {"two lines in one receive", {Concat({Notice(u"A"), Notice(u"B")})}, {2}, {"A", "B"}, 0},
      {"a line split over receives",
       {Slice(hello, 0, 6), Slice(hello, 6, hello.size())}, {0, 1}, {"Hello"}, 0},
      {"an odd trailing byte waits for its pair",
       {Slice(hello, 0, 7), Slice(hello, 7, 9), Slice(hello, 9, hello.size())},
       {0, 0, 1}, {"Hello"}, 0},
      {"a partial line stays held", {Slice(hello, 0, 7)}, {0}, {}, 7},
      {"runs of 0x0000 end one line", {runOfZeros}, {2}, {"A", "B"}, 0},
      {"leading zero units are no line", {Concat({Bytes{0, 0, 0, 0}, Notice(u"C")})}, {1}, {"C"}, 0},
      {"a 70,000-unit line is discarded and the next handled",
       {Slice(overLong, 0, 80000), Slice(overLong, 80000, overLong.size()),
        Concat({Bytes{0, 0}, Notice(u"next")})},
       {0, 0, 1}, {"next"}, 0},
      {"a line of 30,000 units is handled", {limit}, {1}, {std::string(29997, 'y')}, 0},
      {"a line of 30,001 units is dropped", {Concat({overLimit, Notice(u"ok")})}, {1}, {"ok"}, 0},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts in `shownAfter` start from zero in each case, so messages of the case before must
    // go.
    testsupport::ClearShownMessages();
    // A new socket for each case keeps bytes held by one case out of the next.
    CGMSSock socket;
    for (size_t i = 0; i < c.receives.size(); ++i) {
      socket.TakeReceivedBytes(c.receives[i]);
      EXPECT_EQ(NoticesShown().size(), c.shownAfter[i]) << "after receive " << i;
    }
    EXPECT_EQ(NoticesShown(), c.shown);
    EXPECT_EQ(socket.ReceivedLength(), c.heldAtEnd);
  }
}

TEST_F(MessengerTest, QueueLineTakesOnlyWholeLinesThatFit) {
  CGMSSock socket;
  // The queue holds 65536 bytes. This line takes 32767 units, or 65534 bytes, and leaves room for
  // one unit.
  std::u16string big(32766, u'q');
  big.push_back(u'\0');  // 65,534 bytes with the terminator
  EXPECT_EQ(socket.QueueLine(big), 65534);
  const char16_t oneUnit[] = {u'a', u'\0'};
  const char16_t empty[] = {u'\0'};
  // "a" with its terminator needs 4 bytes and only 2 are free, so nothing is queued, not even a
  // part of it.
  EXPECT_EQ(socket.QueueLine(oneUnit), 0);
  EXPECT_EQ(socket.QueuedLength(), 65534u);
  // A lone terminator needs exactly the 2 free bytes, so a queue may be filled to its last byte.
  EXPECT_EQ(socket.QueueLine(empty), 2);
  EXPECT_EQ(socket.QueuedLength(), 65536u);
  // A line without its terminator is refused.
  CGMSSock other;
  const char16_t unterminated[] = {u'a', u'b'};
  EXPECT_EQ(other.QueueLine(unterminated), 0);
  EXPECT_EQ(other.QueuedLength(), 0u);
}

// Adds a clean login state around the messenger fixture, because the reconnect rule looks at the
// main connection. Teardown undoes the login state before the messenger state.
class MessengerSocketTest : public MessengerTest {
 protected:
  void SetUp() override {
    MessengerTest::SetUp();
    login_test::ResetLoginState();
  }
  void TearDown() override {
    login_test::ResetLoginState();
    MessengerTest::TearDown();
  }
  // A main connection that is open (its server only listens).
  void OpenMainConnection() {
    // The server is kept in a member so that its listening socket outlives this helper and the
    // main connection stays open for the rest of the test.
    mainServer_ = std::make_unique<testsupport::MessengerServer>();
    CreateMainConnection();
    ASSERT_TRUE(ConnectMainConnection(0x7F000001, mainServer_->Port()));
    ASSERT_TRUE(IsMainConnectionOpen());
  }
  std::unique_ptr<testsupport::MessengerServer> mainServer_;
};

TEST_F(MessengerSocketTest, WouldBlockKeepsTheQueueUntilTheServerReads) {
  testsupport::MessengerServer server;
  g_GMSSock = new CGMSSock();
  CGMSSock& socket = *g_GMSSock;
  ASSERT_TRUE(testsupport::AttachMessengerSocket(socket, server, 42));
  // Small kernel buffers fill after fewer lines. The system may round the sizes, so the loop below
  // watches for a stall instead of counting bytes.
  const int small = 4096;
  ASSERT_EQ(setsockopt(socket.Handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(server.ClientFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);

  std::u16string line(4000, u'w');
  line.push_back(u'\0');
  size_t queuedTotal = 0;
  bool blocked = false;
  for (int i = 0; i < 5000 && !blocked; ++i) {
    const int32_t n = socket.QueueLine(line);
    // `QueueLine` returns the bytes it took and 0 for a line that does not fit, so the total
    // covers accepted lines only.
    queuedTotal += static_cast<size_t>(n);
    const size_t before = socket.QueuedLength();
    const bool remains = socket.FlushSendQueue();
    // A partial send also leaves bytes behind, so "blocked" asks for a flush that leaves the queue
    // at the same length.
    blocked = remains && socket.QueuedLength() == before;
  }
  ASSERT_TRUE(blocked) << "the kernel buffers never filled";
  EXPECT_TRUE(socket.IsOpen());
  EXPECT_GT(socket.QueuedLength(), 0u);

  // The server drains; later polls send the rest, in order and whole.
  for (int i = 0; i < 20000 && socket.QueuedLength() > 0; ++i) {
    server.Poll(0);
    socket.Poll();
  }
  // An empty queue only means that the kernel has the bytes; the server may still have to read
  // them.
  for (int i = 0; i < 200 && server.Bytes().size() < queuedTotal; ++i) server.Poll(2);
  EXPECT_EQ(socket.QueuedLength(), 0u);
  ASSERT_EQ(server.Bytes().size(), queuedTotal);
  // Each line is 4001 units, or 8002 bytes, so 80020 bytes would be 10 lines.
  EXPECT_EQ(server.Lines().size(), queuedTotal / line.size() / 2);
  EXPECT_EQ(server.Lines().back(), line.substr(0, 4000));
}

TEST_F(MessengerSocketTest, ClosedPeerClosesAndReconnectsAfterSixtySeconds) {
  // Without an open main connection the reconnect rule would not make its attempt later in this
  // test.
  OpenMainConnection();
  testsupport::MessengerServer server;
  g_GMSSock = new CGMSSock();
  ASSERT_TRUE(testsupport::AttachMessengerSocket(*g_GMSSock, server, 42));
  const int64_t attached = messenger_test::g_FakeNow;
  // Sets the stamp to the present, so the polls that notice the hang-up fall inside the waiting
  // time and make no attempt.
  g_LastMessengerReconnect = attached;
  MessengerListState = 2;

  server.CloseClient();
  // The hang-up may take a few polls to be seen; the bound keeps a failure from looping forever.
  for (int i = 0; i < 200 && g_GMSSock->IsOpen(); ++i) g_GMSSock->Poll();
  EXPECT_FALSE(g_GMSSock->IsOpen());
  EXPECT_EQ(MessengerListState, 0);
  EXPECT_EQ(g_LastMessengerReconnect, attached);

  // Exactly 60 seconds is still too early; the attempt needs more than 60, so it comes at 61 and
  // moves the stamp.
  messenger_test::g_FakeNow = attached + 60;
  g_GMSSock->Poll();
  EXPECT_EQ(g_LastMessengerReconnect, attached);
  messenger_test::g_FakeNow = attached + 61;
  g_GMSSock->Poll();
  EXPECT_EQ(g_LastMessengerReconnect, attached + 61);
  EXPECT_FALSE(g_GMSSock->IsOpen());  // the attempt opens nothing
}

TEST_F(MessengerSocketTest, ReconnectRule) {
  struct Case {
    const char* name;
    bool mainOpen;
    int32_t account;
    bool quitting;
    bool socketExists;
    int32_t stateAfter;
    bool attempted;
  };
  const Case cases[] = {
      {"no main connection", false, 42, false, true, 0, false},
      {"no account number", true, -1, false, true, 0, false},
      {"shutting down", true, 42, true, true, 2, false},
      {"all hold", true, 42, false, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both states are reset for each row, so a main connection opened by one row cannot satisfy
    // the next.
    login_test::ResetLoginState();
    messenger_test::ResetMessengerState();
    if (c.mainOpen) OpenMainConnection();
    g_GMSSock = new CGMSSock();
    g_MessengerAccountNumber = c.account;
    g_Quitting = c.quitting;
    // Starts from a non-zero state so that a change to 0 is visible. The shutdown row expects it
    // to stay 2.
    MessengerListState = 2;
    g_GMSSock->Poll();
    EXPECT_EQ(MessengerListState, c.stateAfter);
    // The reset leaves the stamp at 0, so a stamp equal to the fake time is the sign that an
    // attempt was made.
    EXPECT_EQ(g_LastMessengerReconnect, c.attempted ? messenger_test::g_FakeNow : 0);
    EXPECT_FALSE(g_GMSSock->IsOpen());
    // The flag is global and would otherwise stay set after the shutdown row.
    g_Quitting = false;
  }
  // Without a messenger socket the rule creates one, still closed.
  login_test::ResetLoginState();
  messenger_test::ResetMessengerState();
  OpenMainConnection();
  g_MessengerAccountNumber = 42;
  ReconnectMessengerSocket();
  ASSERT_NE(g_GMSSock, nullptr);
  EXPECT_FALSE(g_GMSSock->IsOpen());
}

TEST_F(MessengerTest, RecreatingTheSocketEmptiesTheStoresAndForgetsTheAccount) {
  // One stored address and a real account number give the recreation something to clear.
  ParseAddressLine(u"<a@b> \"A\" (x)");
  g_MessengerAccountNumber = 42;
  CGMSSock* old = g_GMSSock = new CGMSSock();
  RecreateMessengerSocket();
  EXPECT_NE(g_GMSSock, nullptr);
  (void)old;
  EXPECT_EQ(AddressCount(), 0);
  EXPECT_EQ(g_MessengerAccountNumber, -1);
}

}  // namespace
