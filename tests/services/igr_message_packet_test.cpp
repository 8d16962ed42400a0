// The game server's 0xCE: its fields, cut to their sizes and cleaned, start
// a game-room session under the account name, or "default" without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "platform/igr_ping.h"
#include "platform/registry.h"
#include "services/igr.h"
#include "tests/support/igr_fakes.h"
#include "tests/support/login_reset.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The left operand is taken by value, so appending changes a copy and terms can be chained into
// one body without touching their sources.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Shifts write the high byte first whatever the machine's order: 8080 is 0x1F90 and becomes 00 00
// 1F 90.
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Fills a fixed-width field: short text is padded with zeros, longer text is cut without a
// terminator.
Bytes Field(const std::string& s, size_t n) {
  Bytes b = Text(s);
  b.resize(n, 0);
  return b;
}
// The length stored after the 0xCE byte counts the three header bytes too, hence the + 3.
Bytes Packet(const Bytes& body) {
  Bytes p{0xCE, 0, 0};
  StoreHostU16(p.data() + 1, uint16_t(body.size() + 3));
  return p + body;
}

class IgrMessagePacket : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::ClearRegistryMemory();
    login_test::ResetLoginState();
    SetIgrMode(true);
    SetIgrRoomId("");
    igr_test::UseFakeIgrClock();
    // Pings are not held in this fixture, so neither test has to release one.
    platform::HoldHeadlessPings(false);
  }
  void TearDown() override {
    igr_test::DrainIgrSessions();
    platform::ClearRegistryMemory();
    SetIgrMode(false);
    SetIgrRoomId("");
    login_test::ResetLoginState();
  }
  // On a timeout this returns an empty call, so the caller's comparisons fail without indexing an
  // empty list.
  static platform::PingCall FirstCall() {
    EXPECT_TRUE(platform::WaitForHeadlessPingCalls(1, 10000));
    const auto calls = platform::HeadlessPingCalls();
    return calls.empty() ? platform::PingCall{} : calls[0];
  }
};

TEST_F(IgrMessagePacket, TheFieldsAreCutAndTheAccountIsDefaultWithoutOne) {
  // The \x01 inside the context must vanish: the expected body has "ctx-7".
  Bytes context = Field("ctx\x01-7", 36);
  // The room id fills all 16 bytes and so has no NUL, the host ends at its NUL, and the path runs
  // to the end of the packet.
  const Bytes body = Be32(8080) + Be32(60) + Text(std::string(16, 'R')) + context + Be32(5) +
                     Text("igr.example") + Bytes{0} + Text("/" + std::string(300, 'p'));
  HandleIgrMessagePacket(Packet(body));
  const platform::PingCall call = FirstCall();
  EXPECT_EQ(call.host, "igr.example");
  EXPECT_EQ(call.port, 8080u);
  // The path sent has 301 characters; 255 remain, the slash and 254 letters.
  EXPECT_EQ(call.path, "/" + std::string(254, 'p'));
  EXPECT_EQ(call.body, "command=IGRSTARTGAME&username=default&igrID=" + std::string(16, 'R') +
                           "&contextID=ctx-7&serviceID=5");
  EXPECT_EQ(GetIgrRoomId(), std::string(16, 'R'));
}

TEST_F(IgrMessagePacket, AMessageCutBeforeTheHostStartsNothing) {
  // The body stops 20 bytes into the 36-byte context field. The room id before it is complete, yet
  // it must not be taken over either.
  HandleIgrMessagePacket(Packet(Be32(8080) + Be32(60) + Field("ROOM", 16) + Field("c", 20)));
  EXPECT_FALSE(platform::WaitForHeadlessPingCalls(1, 50));
  EXPECT_EQ(GetIgrRoomId(), "");
}

}  // namespace
