// Game-room mode and ping sessions: the registry values read at start, the
// 0xCE handler's part (UpdateIgrIdAndStartSession), and the session threads
// driven through the headless ping backend on a fake clock. Every ping is
// held until the test releases it, so each step is deterministic.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/connection.h"
#include "platform/igr_ping.h"
#include "platform/registry.h"
#include "services/igr.h"
#include "tests/support/igr_fakes.h"
#include "tests/support/login_reset.h"

namespace {

constexpr std::string_view kIgrKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online\\1.0";
constexpr int kWaitMs = 10000;

// Waits (real time, bounded) for another thread to make `done` true.
template <typename Pred>
bool WaitUntil(Pred done) {
  // The steady clock is used because the fake clock that drives the sessions says nothing about
  // how long another thread really takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

class IgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::ClearRegistryMemory();
    SetIgrMode(false);
    SetIgrRoomId("");
    igr_test::UseFakeIgrClock();
    // With pings held, a session thread stays inside its current ping until Release gives it a
    // result, which lets a test act at a known point.
    platform::HoldHeadlessPings(true);
  }
  void TearDown() override {
    // Sessions are drained before the registry, the mode and the room id that they ran under are
    // put back.
    igr_test::DrainIgrSessions();
    // Needed after the test that makes the store refuse writes; otherwise the refusal would reach
    // the next test's registry setup.
    platform::SetRegistryRefusesWrites(false);
    platform::ClearRegistryMemory();
    SetIgrMode(false);
    SetIgrRoomId("");
    login_test::ResetLoginState();
  }

  // A session that passes the target checks; tests alter one field at a time, so a different
  // outcome can be put down to that field.
  static CIgrSession Params(std::string context = "ctx-1") {
    CIgrSession p;
    p.username = "tester";
    p.port = 8080;
    p.heartbeatInterval = 60;
    p.roomId = "ROOM1";
    p.contextId = std::move(context);
    p.serviceId = 7;
    p.host = "igr.example";
    p.path = "/ping";
    return p;
  }
  // Waits for the `n`-th call (1-based) and returns it.
  static platform::PingCall Call(size_t n) {
    EXPECT_TRUE(platform::WaitForHeadlessPingCalls(n, kWaitMs)) << "call " << n;
    const auto calls = platform::HeadlessPingCalls();
    // The size is checked again because the expectation above does not stop the test; an empty
    // call then fails the caller's comparisons.
    return calls.size() >= n ? calls[n - 1] : platform::PingCall{};
  }
  // Waits until a call is held, then lets the oldest go.
  static void Release(bool ok) {
    // The result of the wait is ignored on purpose: if nothing was held in time, the release below
    // fails and reports it.
    WaitUntil([] { return platform::HeldHeadlessPings() > 0; });
    EXPECT_TRUE(platform::ReleaseHeadlessPing(ok));
  }
  static std::string Command(const platform::PingCall& c) {
    // Keeps the text before the first '&'. Without one, find gives npos and the whole body is
    // returned.
    return c.body.substr(0, c.body.find('&'));
  }
};

// ---- the registry at start --------------------------------------------------------

TEST_F(IgrTest, WithoutAnIdTheLoginIsThePlainOne) {
  EXPECT_FALSE(ReadIgrRegistry());
  EXPECT_FALSE(IsIgrMode());
  CreateMainConnection();
  SendAccountLogin(*GetMainConnection(), "tester", "pw", 0);
  const auto& sent = GetMainConnection()->PendingSend();
  // The plain login is 62 bytes long; the game-room login further down is the same length plus a
  // 16-byte room id.
  ASSERT_EQ(sent.size(), 62u);
  EXPECT_EQ(sent[0], 0x80);
}

TEST_F(IgrTest, AnIdTurnsOnGameRoomModeAndTheGameRoomLogin) {
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "noid", "ROOM-0123456789ABCDEF"));
  // The return value needs both registry values, while the mode depends on the id alone.
  EXPECT_FALSE(ReadIgrRegistry());  // "nourl" is missing
  EXPECT_TRUE(IsIgrMode());
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "nourl", "https://room.example/"));
  EXPECT_TRUE(ReadIgrRegistry());
  EXPECT_EQ(GetIgrRoomAddress(), "https://room.example/");
  CreateMainConnection();
  SendAccountLogin(*GetMainConnection(), "tester", "pw", 0);
  const auto& sent = GetMainConnection()->PendingSend();
  ASSERT_EQ(sent.size(), 78u);
  EXPECT_EQ(sent[0], 0xCF);
  // The id has 21 characters and its field holds 16, so the login ends with "ROOM-0123456789A": 62
  // + 16 = 78 bytes.
  EXPECT_EQ(std::string(sent.begin() + 62, sent.end()), "ROOM-0123456789A");
}

// 1023 characters are the most that fit a 1024-byte buffer with a terminating NUL. At 1024 the
// value is dropped whole, not cut, so the id stays empty and the mode stays off.
TEST_F(IgrTest, ValuesOfTheBufferSizeOrLongerAreNotRead) {
  const struct {
    size_t size;
    bool read;
  } cases[] = {{1023, true}, {1024, false}, {1025, false}};
  for (const auto& c : cases) {
    // The mode and id are cleared for each size, since the 1023 case leaves both set and would
    // hide a refusal in the next one.
    SetIgrMode(false);
    SetIgrRoomId("");
    ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "noid", std::string(c.size, 'r')));
    ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "nourl", std::string(c.size, 'u')));
    EXPECT_EQ(ReadIgrRegistry(), c.read) << c.size;
    EXPECT_EQ(IsIgrMode(), c.read) << c.size;
    EXPECT_EQ(GetIgrRoomId().size(), c.read ? c.size : 0u) << c.size;
  }
  // A value is taken up to its first NUL.
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "noid", std::string("AB\0CD", 5)));
  // "nourl" is made short again because the last case left it at 1025 characters, which would make
  // the read return false.
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "nourl", "u"));
  EXPECT_TRUE(ReadIgrRegistry());
  EXPECT_EQ(GetIgrRoomId(), "AB");
}

// ---- the ping body and the checks -------------------------------------------------

// The service reads the body's fields as they are: nothing is encoded.
TEST_F(IgrTest, BodiesHoldTheFieldsAsTheyAre) {
  // The '&' and '=' in the context look like another field in the finished body; the expected text
  // shows that they are passed on unchanged.
  CIgrSession p = Params("a&b=c d");
  p.username = "ann+100%";
  EXPECT_EQ(FormatIgrPingBody("IGRSTARTGAME", p),
            "command=IGRSTARTGAME&username=ann+100%&igrID=ROOM1&contextID=a&b=c d"
            "&serviceID=7");
  p.contextId = "0123456789abcdef-._*";
  EXPECT_EQ(FormatIgrPingBody("IGRENDGAME", p),
            "command=IGRENDGAME&username=ann+100%&igrID=ROOM1"
            "&contextID=0123456789abcdef-._*&serviceID=7");
  p.username = std::string(3000, '&');
  // A name of 3000 characters overruns the body, which is cut at 2047 characters, here still
  // inside the name, so the later fields are lost.
  EXPECT_EQ(FormatIgrPingBody("IGRHEARTBEAT", p).size(), 2047u);
}

TEST_F(IgrTest, TargetsAndIdsAreChecked) {
  EXPECT_TRUE(IsValidIgrHost("igr-1.example.com"));
  EXPECT_TRUE(IsValidIgrHost("127.0.0.1"));
  // A port inside the host, spaces, slashes, line breaks and underscores are all refused, as is
  // the empty string.
  for (std::string_view bad : {"", "a b", "host:80", "x/y", "a\r\nb", "h_1"})
    EXPECT_FALSE(IsValidIgrHost(bad)) << bad;
  EXPECT_TRUE(IsValidIgrPath("/igr/ping.php?x=1"));
  // A path has to begin with a slash and may not hold a space, control characters, DEL or bytes
  // above 0x7F.
  for (std::string_view bad : {"", "igr", "/a b", "/a\r\nHost: x", "/\x7f", "/\xc3\xa9"})
    EXPECT_FALSE(IsValidIgrPath(bad)) << bad;
  EXPECT_TRUE(IsValidIgrRoomId("R 1"));
  EXPECT_TRUE(IsValidIgrRoomId("0123456789ABCDEF"));
  // Sixteen characters pass and seventeen do not, matching the width of the id in the login
  // packet; a space inside is allowed.
  for (std::string_view bad : {"", "0123456789ABCDEFG", "a\nb", "\xff"})
    EXPECT_FALSE(IsValidIgrRoomId(bad)) << bad;
}

// ---- sessions -----------------------------------------------------------------------

TEST_F(IgrTest, StartHeartbeatsAndEnd) {
  SetIgrMode(true);
  // The id is already the one in Params, so this start has no new id to store.
  SetIgrRoomId("ROOM1");
  UpdateIgrIdAndStartSession(Params());
  const auto start = Call(1);
  EXPECT_EQ(start.host, "igr.example");
  EXPECT_EQ(start.port, 8080u);
  EXPECT_EQ(start.path, "/ping");
  EXPECT_EQ(start.body,
            "command=IGRSTARTGAME&username=tester&igrID=ROOM1&contextID=ctx-1&serviceID=7");
  Release(true);
  // A heartbeat 60 s after each success.
  uint32_t last = start.stamp;
  // Calls 2 to 4 are heartbeats. As `last` begins at the start ping's stamp, the first beat is
  // measured from the start and the others from the beat before.
  for (size_t n = 2; n <= 4; ++n) {
    const auto beat = Call(n);
    EXPECT_EQ(Command(beat), "command=IGRHEARTBEAT");
    EXPECT_EQ(beat.stamp - last, 60000u);
    last = beat.stamp;
    Release(true);
  }
  // A failed heartbeat is retried 1 s later, not at once.
  const auto beat = Call(5);
  Release(false);
  const auto retry = Call(6);
  EXPECT_EQ(Command(retry), "command=IGRHEARTBEAT");
  EXPECT_EQ(retry.stamp - beat.stamp, 1000u);
  // The retry is still held when the stop arrives. Its release below lets the thread go on to the
  // end ping, which is then call 7.
  StopAllIgrSessions();
  Release(true);
  const auto end = Call(7);
  EXPECT_EQ(end.body,
            "command=IGRENDGAME&username=tester&igrID=ROOM1&contextID=ctx-1&serviceID=7");
  Release(true);
  // The thread removes its finished session; the wait then has nothing to
  // wait for and joins the thread.
  EXPECT_TRUE(WaitUntil([] { return IgrSessionCount() == 0; }));
  // The fake clock is read around the wait: a difference of 0 shows that no waiting time passed,
  // since the session was already gone.
  const uint32_t before = igr_test::FakeNow();
  StopAllIgrSessionsAndWait();
  EXPECT_EQ(igr_test::FakeNow() - before, 0u);
  EXPECT_EQ(IgrThreadCount(), 0u);
}

TEST_F(IgrTest, AnIntervalOfZeroCountsAsOneSecond) {
  SetIgrMode(true);
  CIgrSession p = Params();
  p.heartbeatInterval = 0;
  UpdateIgrIdAndStartSession(p);
  const auto start = Call(1);
  Release(true);
  const auto beat = Call(2);
  // One second rather than none keeps a zero interval from sending heartbeats back to back.
  EXPECT_EQ(beat.stamp - start.stamp, 1000u);
}

TEST_F(IgrTest, AFailingServiceIsRetriedAtOneSecondUntilStoppedAndStillEnded) {
  SetIgrMode(true);
  UpdateIgrIdAndStartSession(Params());
  uint32_t last = Call(1).stamp;
  Release(false);
  for (size_t n = 2; n <= 4; ++n) {
    const auto again = Call(n);
    EXPECT_EQ(Command(again), "command=IGRSTARTGAME");
    EXPECT_EQ(again.stamp - last, 1000u);
    last = again.stamp;
    // The fourth attempt stays held, so the stop below arrives while a ping is under way and not
    // during the pause between two tries.
    if (n < 4) Release(false);
  }
  StopAllIgrSessions();
  Release(false);
  // The end ping is sent even though no start ping ever succeeded.
  EXPECT_EQ(Command(Call(5)), "command=IGRENDGAME");
  Release(false);
  StopAllIgrSessionsAndWait();
  // Four starts and one end make five calls: the failed end ping is not tried again.
  EXPECT_EQ(platform::HeadlessPingCalls().size(), 5u);
}

TEST_F(IgrTest, ASecondSessionEndsTheFirst) {
  SetIgrMode(true);
  UpdateIgrIdAndStartSession(Params("first"));
  Call(1);
  Release(true);
  Call(2);  // the first session's heartbeat, held
  // The first session's heartbeat is still held, so call 3 can only be the second session's start.
  UpdateIgrIdAndStartSession(Params("second"));
  Call(3);
  // The oldest held ping goes first: this frees the first session's heartbeat, the next line the
  // second session's start.
  Release(true);
  Release(true);
  ASSERT_TRUE(platform::WaitForHeadlessPingCalls(5, kWaitMs));
  std::vector<std::string> first, second;
  // After the two releases both threads run, so calls 4 and 5 may come in either order. Sorting
  // the calls by context id makes the checks independent of that.
  for (const auto& c : platform::HeadlessPingCalls())
    (c.body.find("contextID=first") != std::string::npos ? first : second).push_back(Command(c));
  // The sizes are asserted before indexing; the exact count of three follows below, so that a
  // missing call cannot lead to a read past the end.
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "command=IGRSTARTGAME");
  EXPECT_EQ(first[1], "command=IGRHEARTBEAT");
  EXPECT_EQ(first[2], "command=IGRENDGAME");
  EXPECT_EQ(first.size(), 3u);
  ASSERT_GE(second.size(), 1u);
  EXPECT_EQ(second[0], "command=IGRSTARTGAME");
}

TEST_F(IgrTest, TheQuitWaitGivesUpAfterFiveSeconds) {
  SetIgrMode(true);
  UpdateIgrIdAndStartSession(Params());
  Call(1);
  Release(true);
  Call(2);
  StopAllIgrSessions();
  Release(true);
  EXPECT_EQ(Command(Call(3)), "command=IGRENDGAME");  // held: the end ping hangs
  // Time is taken on the fake clock, so the five seconds of giving up cost the test almost no real
  // time.
  const uint32_t before = igr_test::FakeNow();
  StopAllIgrSessionsAndWait();
  EXPECT_EQ(igr_test::FakeNow() - before, 5000u);
  // The session still counts after the wait has given up, because its thread is stuck in the held
  // end ping.
  EXPECT_EQ(IgrSessionCount(), 1u);
  // Lets the hanging end ping return, so that the thread can finish before teardown.
  Release(true);
}

TEST_F(IgrTest, TheSameIdWritesNothingAndANewOneIsStoredAndUsed) {
  ASSERT_TRUE(platform::RegistryWrite(kIgrKey, "noid", "ROOM1"));
  ReadIgrRegistry();
  ASSERT_TRUE(IsIgrMode());
  // The stored value is removed behind the program's back; if the same id were written again, it
  // would reappear in the registry.
  ASSERT_TRUE(platform::RegistryDelete(kIgrKey, "noid"));
  UpdateIgrIdAndStartSession(Params());
  EXPECT_FALSE(platform::RegistryRead(kIgrKey, "noid"));
  CIgrSession p = Params();
  p.roomId = "ROOM2";
  UpdateIgrIdAndStartSession(p);
  EXPECT_EQ(platform::RegistryRead(kIgrKey, "noid"), "ROOM2");
  EXPECT_EQ(GetIgrRoomId(), "ROOM2");
  CreateMainConnection();
  SendAccountLogin(*GetMainConnection(), "tester", "pw", 0);
  const auto& sent = GetMainConnection()->PendingSend();
  ASSERT_EQ(sent.size(), 78u);
  EXPECT_EQ(std::string(sent.begin() + 62, sent.begin() + 67), "ROOM2");
  // An id shorter than 16 bytes is followed by zeros: "ROOM2" takes bytes 62 to 66, and byte 67 is
  // 0.
  EXPECT_EQ(sent[67], 0);

  // A malformed id, or a store that refuses the write, keeps the old one;
  // the session still starts.
  p.roomId = "BAD\r\nID";
  // The store still accepts writes here, so it is the check of the id that keeps "ROOM2".
  UpdateIgrIdAndStartSession(p);
  // "ROOM3" is well formed, so now the refused write is the reason; the id in memory must not run
  // ahead of the stored one.
  platform::SetRegistryRefusesWrites(true);
  p.roomId = "ROOM3";
  UpdateIgrIdAndStartSession(p);
  EXPECT_EQ(GetIgrRoomId(), "ROOM2");
  EXPECT_EQ(platform::RegistryRead(kIgrKey, "noid"), "ROOM2");
  EXPECT_GT(IgrThreadCount(), 0u);
}

TEST_F(IgrTest, RefusedSessions) {
  // Outside game-room mode nothing is stored and nothing starts.
  CIgrSession p = Params();
  p.roomId = "EVIL";
  UpdateIgrIdAndStartSession(p);
  EXPECT_FALSE(platform::RegistryRead(kIgrKey, "noid"));
  EXPECT_FALSE(IsIgrMode());
  EXPECT_EQ(IgrThreadCount(), 0u);

  // With the mode on, a refusal in the cases below comes from the bad field alone.
  SetIgrMode(true);
  // The lambdas capture nothing and therefore convert to the plain function pointer held in the
  // table.
  const struct {
    const char* name;
    void (*change)(CIgrSession&);
  } cases[] = {
      {"port 0", [](CIgrSession& s) { s.port = 0; }},
      {"port 65536", [](CIgrSession& s) { s.port = 65536; }},
      {"path with CR LF", [](CIgrSession& s) { s.path = "/igr\r\nX-Injected: 1"; }},
      {"relative path", [](CIgrSession& s) { s.path = "igr"; }},
      {"host with a slash", [](CIgrSession& s) { s.host = "evil.example/x"; }},
      {"empty host", [](CIgrSession& s) { s.host = ""; }},
  };
  for (const auto& c : cases) {
    CIgrSession bad = Params();
    c.change(bad);
    // Each bad session is tried twice: directly, where the result can be seen, and through the
    // 0xCE path, where only the missing thread shows the refusal.
    EXPECT_FALSE(StartIgrSession(bad)) << c.name;
    UpdateIgrIdAndStartSession(bad);
    EXPECT_EQ(IgrThreadCount(), 0u) << c.name;
  }
  EXPECT_TRUE(platform::HeadlessPingCalls().empty());
}

}  // namespace
