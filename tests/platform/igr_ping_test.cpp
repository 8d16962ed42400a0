// The game-room ping service: the status-line reader, the request the real
// backend writes, the real backend against a loopback listener, and the
// headless recorder.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/igr_ping.h"
#include "platform/sockets.h"
#include "tests/support/ping_listener.h"

namespace {

// The span borrows the characters, so it is valid only while the text behind the view lives; the
// callers here pass literals.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A status needs exactly three digits: "20" and "2000" give nothing, while a line that ends right
// after the code still counts. The protocol name must be in upper case and the version must be
// numeric.
TEST(IgrPingStatusLine, ReadsTheCodeOfWellFormedLinesOnly) {
  const struct {
    std::string_view text;
    std::optional<int> status;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n", 200},
      {"HTTP/1.1 204 No Content\r\n\r\n", 204},
      {"HTTP/1.1 302\r\n", 302},
      {"HTTP/1.0 500 Internal Server Error\r\n", 500},
      {"HTTP/1.0 200", 200},
      {"HTTP/1.0 20", std::nullopt},
      {"HTTP/1.0 2000 OK\r\n", std::nullopt},
      {"HTTP/x.0 200 OK\r\n", std::nullopt},
      {"http/1.0 200 OK\r\n", std::nullopt},
      {"ICY 200 OK\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::ParseHttpStatusLine(Bytes(c.text)), c.status) << c.text;
}

TEST(IgrPingRequest, PostsTheBodyWithItsHeaders) {
  EXPECT_EQ(platform::BuildPingRequest("igr.example", 8080, "/ping", Bytes("a=1&b=2")),
            "POST /ping HTTP/1.0\r\n"
            "Host: igr.example:8080\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 7\r\n"
            "Connection: close\r\n\r\n"
            "a=1&b=2");
  // Port 80 is left out of the Host header. The line break in the searched text matters, because
  // "Host: h:80" must not match.
  EXPECT_NE(platform::BuildPingRequest("h", 80, "/", Bytes("")).find("Host: h\r\n"),
            std::string::npos);
}

TEST(IgrPingHttp, SuccessIsATwoHundredAnswer) {
  testsupport::PingListener listener(200);
  const std::string body = "command=IGRSTARTGAME&username=u";
  EXPECT_TRUE(platform::SendPingMessage("127.0.0.1", listener.Port(), "/igr", body.c_str(),
                                        static_cast<uint32_t>(body.size())));
  // Stops the test if no request came, since the lines below index the first one.
  ASSERT_TRUE(listener.WaitForRequests(1, 5000));
  const std::string request = listener.Requests()[0];
  EXPECT_EQ(request.rfind("POST /igr HTTP/1.0\r\n", 0), 0u);
  EXPECT_EQ(listener.Bodies()[0], body);

  listener.SetStatus(500);
  EXPECT_FALSE(platform::SendPingMessage("localhost", listener.Port(), "/igr", "x", 1));
}

TEST(IgrPingHttp, RefusedUnresolvedAndSilentServicesFail) {
  // Port 0 lets the system pick a free port. The listener is gone when the block below ends, so a
  // connection to that port is refused.
  uint16_t closedPort = 0;
  { platform::ListenLoopback(0, &closedPort); }
  EXPECT_FALSE(platform::SendPingMessage("127.0.0.1", closedPort, "/", "", 0));
  EXPECT_FALSE(platform::SendPingMessage("no-such-host.invalid", 80, "/", "", 0));
  EXPECT_FALSE(platform::SendPingMessage("127.0.0.1", 0, "/", "", 0));
  // 70000 does not fit in 16 bits; cut down it would become 4464, a valid port, so it must be
  // refused instead.
  EXPECT_FALSE(platform::SendPingMessage("127.0.0.1", 70000, "/", "", 0));
  // A service that reads the request and never answers: the call gives up
  // on its own deadline.
  testsupport::PingListener silent(0);
  EXPECT_FALSE(platform::SendPingMessage("127.0.0.1", silent.Port(), "/", "x", 1));
  // The request did arrive, so the failure came from the missing answer and not from the
  // connection.
  EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST(IgrPingHeadless, RecordsAnswersAndHolds) {
  platform::ResetHeadlessPing();
  platform::UseHeadlessPing(true);
  platform::SetHeadlessPingResult(false);
  EXPECT_FALSE(platform::SendPingMessage("h", 1, "/p", "body", 4));
  platform::SetHeadlessPingResult(true);
  // The length decides, not the terminator: of "body-cut" just the first 4 bytes are recorded.
  EXPECT_TRUE(platform::SendPingMessage("h", 2, "/p", "body-cut", 4));

  platform::HoldHeadlessPings(true);
  bool answer = false;
  std::thread caller([&] { answer = platform::SendPingMessage("held", 3, "/", "", 0); });
  // The count includes the two calls above, so the held one is the third. Being recorded and being
  // held are separate states, hence the loop that follows.
  ASSERT_TRUE(platform::WaitForHeadlessPingCalls(3, 5000));
  while (platform::HeldHeadlessPings() == 0) std::this_thread::yield();
  EXPECT_TRUE(platform::ReleaseHeadlessPing(true));
  // The join orders the thread's write to the plain bool before the read below.
  caller.join();
  EXPECT_TRUE(answer);
  EXPECT_FALSE(platform::ReleaseHeadlessPing(true));

  const auto calls = platform::HeadlessPingCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].port, 1u);
  EXPECT_EQ(calls[1].body, "body");
  EXPECT_EQ(calls[2].host, "held");
  platform::ResetHeadlessPing();
  platform::UseHeadlessPing(false);
}

}  // namespace
