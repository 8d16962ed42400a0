// The property cache against the scripted shard: the shard sends its
// revision notices (0xDC, 0xBF 0x10) and lists (0xD6), and the client's
// requests are read where the shard received them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/features.h"
#include "core/language.h"
#include "core/wide_string.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Runs the property cache through a whole exchange with a scripted shard: a notice marks a serial
// as pending, the request tick turns pending serials into packets, and the shard's list settles
// them and supplies the name and tooltip texts. Packets move only while the links are pumped, so
// each step waits for a condition before it checks the result. The fixture replaces process-wide
// state such as the clock, cipher settings, data root and language tables, and puts it back for
// the next test.
constexpr uint32_t kPlayer = 0x00001234;
// Nothing advances this value, so time stands still for the property code and no result here
// depends on how long the pumping takes.
uint32_t g_ms = 70000;
uint32_t FakeMs() { return g_ms; }

// Most significant byte first: 0x40000010 becomes 40 00 00 10. The shift must be signed, because
// the loop ends when it reaches -8.
void PutU32(Bytes& p, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<uint8_t>(v >> shift));
}
// There is no bounds check, so the caller asserts the packet size first: a serial at offset 3
// needs 7 bytes.
uint32_t U32At(const Bytes& p, size_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}
std::string Narrow(const CWideString& s) {
  std::string out;
  for (const char16_t* p = s.CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

class PropertyShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    using namespace testsupport;
    // The files, data root and LANG are all in place before InitLanguages runs. The first template
    // joins three arguments, the second puts a colon between two.
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(dir_.File("cliloc.enu"),
               ClilocFile({{1050045, "~1_PREFIX~~2_NAME~~3_SUFFIX~"}, {1060658, "~1_val~: ~2_val~"}}));
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    ShutdownLanguages();  // whatever an earlier test loaded
    InitLanguages();
    SetPropertyClock(&FakeMs);
    SetCharacterListFlags(1u << 5);
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
  }
  void TearDown() override {
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    SetPropertyClock(nullptr);
    SetCharacterListFlags(0);
    g_PropertyRequestProtocol = 0;
    FreeClilocTable();
    // dir_ is destroyed after TearDown, so the data root must stop naming it here.
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // The shard's revision notice 0xDC, and 0xBF 0x10's newer form.
  static Bytes RevisionNotice(uint32_t serial, uint32_t revision) {
    // This notice has no length field: one id byte, the serial and the revision make 9 bytes.
    Bytes p{0xDC};
    PutU32(p, serial);
    PutU32(p, revision);
    return p;
  }
  static Bytes ObjectInformation(uint32_t serial, uint32_t revision) {
    // The length is written out by hand: 5 header bytes plus two 32-bit fields make 13, so a new
    // field must change it too.
    Bytes p{0xBF, 0, 13, 0, 0x10};
    PutU32(p, serial);
    PutU32(p, revision);
    return p;
  }
  // 0xD6 with lines of text stored as little-endian units.
  static Bytes PropertyList(uint32_t serial, uint32_t revision,
                            const std::vector<std::pair<uint32_t, std::u16string>>& lines) {
    // Bytes 1 and 2 hold the place of the length, which is known only after the lines are added.
    Bytes p{0xD6, 0, 0, 0, 1};
    PutU32(p, serial);
    p.push_back(0);
    p.push_back(0);
    PutU32(p, revision);
    for (const auto& [cliloc, text] : lines) {
      PutU32(p, cliloc);
      // The text length counts bytes, not units: " \tkatana\t " has 10 units, so 00 14 is written.
      p.push_back(static_cast<uint8_t>(text.size() * 2 >> 8));
      p.push_back(static_cast<uint8_t>(text.size() * 2));
      for (char16_t c : text) {
        p.push_back(static_cast<uint8_t>(c));
        p.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    // A zero in place of a cliloc number ends the list. The length then covers everything: 15 + 26
    // + 22 + 4 = 67 bytes for the list sent below.
    PutU32(p, 0);
    p[1] = static_cast<uint8_t>(p.size() >> 8);
    p[2] = static_cast<uint8_t>(p.size());
    return p;
  }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
};

TEST_F(PropertyShardTest, NoticesRequestsAndTexts) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  const uint32_t sword = 0x40000010;
  CreateItem(sword, 0x0F5E, 0)->PlaceAt({100, 100, 0});

  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));

  // 0xDC from the shard: the batched form; the next world tick asks with 0xD6.
  link.Shard().Send(RevisionNotice(sword, 3));
  // The notice only makes the sword pending; the request itself leaves with the tick below.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return PendingPropertyRequests().count(sword) == 1; }));
  EXPECT_EQ(g_PropertyRequestProtocol, 1);
  TickPropertyRequests();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xD6) == 1; }));
  const Bytes request = link.Received(0xD6)[0];
  // An id, a two-byte length and one serial. Each further serial in a batch adds 4 bytes.
  ASSERT_EQ(request.size(), 7u);
  EXPECT_EQ(U32At(request, 3), sword);

  // The shard's 0xD6 answer: a name line and one property line.
  link.Shard().Send(PropertyList(sword, 3, {{1050045, u" \tkatana\t "}, {1060658, u"weight\t6"}}));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return PendingPropertyRequests().empty(); }));
  CWideString text;
  GetPropertyNameLine(sword, text, false, false);
  // Tabs separate the arguments, so the spaces around the name come from the first and third ones.
  // The capital letter is added by the client.
  EXPECT_EQ(Narrow(text), " Katana ");
  BuildPropertyTooltip(sword, text, false, false);
  EXPECT_EQ(Narrow(text), "Weight: 6");
  // The same revision again asks for nothing (a notice for another object
  // marks when the shard's packets have been handled).
  const uint32_t marker = 0x40000011;
  link.Shard().Send(RevisionNotice(sword, 3));
  link.Shard().Send(RevisionNotice(marker, 1));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return PendingPropertyRequests().count(marker) == 1; }));
  EXPECT_EQ(PendingPropertyRequests().count(sword), 0u);
  // No answer will come for the marker. Left pending, it would upset the count of exactly 20
  // below.
  DropPropertyRequest(marker);

  // 0xBF 0x10 from the shard: flag 0, requests go out as 0xBF 0x10.
  link.Shard().Send(ObjectInformation(sword, 4));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return PendingPropertyRequests().count(sword) == 1; }));
  EXPECT_EQ(g_PropertyRequestProtocol, 0);
  TickPropertyRequests();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xBF) >= 1; }));
  const Bytes extended = link.Received(0xBF).back();
  ASSERT_EQ(extended.size(), 9u);
  EXPECT_EQ(extended[4], 0x10);
  EXPECT_EQ(U32At(extended, 5), sword);
  DropPropertyRequest(sword);

  // 20 new items: 15 requests until answers arrive.
  for (uint32_t i = 0; i < 20; ++i) {
    CreateItem(0x40000100 + i, 0x0EED, 0)->PlaceAt({101, 100, 0});
    link.Shard().Send(RevisionNotice(0x40000100 + i, 1));
  }
  // The 0xDC notices also switch the requests back from 0xBF 0x10 to the batched 0xD6.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return PendingPropertyRequests().size() == 20; }));
  TickPropertyRequests();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xD6) == 2; }));
  EXPECT_EQ(link.Received(0xD6)[1].size(), 3u + 15 * 4);
  TickPropertyRequests();
  // An absent packet gives no condition to wait for, so the shard is polled several times to let a
  // stray request arrive.
  for (int i = 0; i < 20; ++i) link.Shard().Poll(1);
  EXPECT_EQ(link.Count(0xD6), 2u);
  // Sent serials stay pending and hold their places. Dropping one frees a single place, so the
  // next batch carries one serial and is 7 bytes long.
  DropPropertyRequest(0x40000100);
  TickPropertyRequests();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xD6) == 3; }));
  EXPECT_EQ(link.Received(0xD6)[2].size(), 3u + 4);
}

}  // namespace
