// Client packet builders: the bytes of every builder, their lengths against
// the packet-length table, and the cuts of user text.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "net/builders.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/packets.h"
#include "tests/support/login_reset.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte runs so that an expected packet can be written field by field in wire order. The left
// side is taken by value and grown, so a chain of + leaves the named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A fixed-width text field: short text is padded with zeros and long text is cut. Text that fills
// the field has no terminator, so 40 letters in a field of 30 give 30 letters and no NUL.
Bytes Fixed(std::string_view text, size_t size) {
  Bytes b(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size), b.begin());
  return b;
}
Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Str(std::string_view text) { return Bytes(text.begin(), text.end()); }
// High byte first whatever the machine's own order: 0x1234 becomes 12 34.
Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
// The same order for four bytes: 0x0A000002 becomes 0A 00 00 02.
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
// A variable packet's header: id and the big-endian total length.
Bytes Var(uint8_t id, size_t bodySize) { return Bytes{id} + U16(static_cast<uint16_t>(bodySize + 3)); }

// Takes the packet as it would be sent. The vector is sized from the buffer beforehand, and the
// copy must report that same number of bytes.
Bytes Wire(const PacketBuffer& p) {
  Bytes b(p.Size());
  EXPECT_EQ(p.CopyForWire(b), p.Size());
  return b;
}

// Thirty different bytes, 0xB0 to 0xCD, so that a block that is shifted, cut or reordered in the
// packet cannot match by chance.
std::array<uint8_t, 30> Block() {
  std::array<uint8_t, 30> b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xB0 + i);
  return b;
}
Bytes BlockBytes() {
  const auto b = Block();
  return Bytes(b.begin(), b.end());
}

// One builder call with the packet it must produce. The expected bytes start with the packet id,
// which the test also uses to look up the length table.
struct Row {
  const char* name;
  std::function<void(PacketBuffer&)> build;
  Bytes expected;
};

// Compares builders with hand-written packets in two ways: byte by byte, and, for ids of fixed
// length, by size against the packet-length table. The inputs are locals that the row lambdas
// capture by reference, so they have to live until the loop at the end has run.
TEST(Builders, GoldenBytesMatchTheLengthTable) {
  CreateCharacterChoices create;
  create.name = "Hero";
  create.flags = 0;
  create.stats[0] = 40, create.stats[1] = 30, create.stats[2] = 10;
  create.skillIds[0] = 1, create.skillValues[0] = 50;
  create.skillIds[1] = 2, create.skillValues[1] = 30;
  create.skillIds[2] = 3, create.skillValues[2] = 20;
  // Seven different values, 0x100 to 0x106, make the order on the wire visible: the first five
  // follow the skills, the last two come after the address at the very end.
  for (int i = 0; i < 7; ++i) create.appearance[i] = static_cast<uint16_t>(0x100 + i);
  create.shardIndex = 4;
  create.startCity = 2;
  create.slot = 1;
  create.localIp = 0x0A000002;
  // The same choices with the flag at 1. The packet then carries zero for appearance values 3 and
  // 4, whatever the caller has put there, and the rest keeps its place.
  CreateCharacterChoices female = create;
  female.flags = 1;
  const std::array<uint8_t, 3> kept = {7, 8, 9};
  const std::array<uint8_t, 16> room = {'R', 'O', 'O', 'M'};
  // Marks the first and the last of 196 bytes, so a block that is cut short or moved by one shows
  // up.
  std::array<uint8_t, 196> land{};
  land[0] = 0x11;
  land[195] = 0x22;
  const BuyLine buys[] = {{0x1A, 0x40000001, 2}};
  const SellLine sells[] = {{0x40000002, 3}, {0x40000003, 1}};
  // The empty second line still takes a byte on the wire, its terminator: "ab" and "" become 3 + 1
  // bytes.
  const std::u16string_view pageLines[] = {u"ab", u""};
  // Here a line is sent with a length byte that counts its terminator: "hi" goes out as 3, h, i, 0
  // and the empty line as 1, 0.
  const std::u16string_view postLines[] = {u"hi", u""};
  const ObjectArgRecord record{0x0102, 0x0304, 0x05};
  // One argument of each kind, then the end marker, then one more that must not be sent. With the
  // kind byte they take 1 + 4, 1 + 2 + 4 and 1 + 5 bytes, the 5 + 7 + 6 in the expected length.
  // The record is passed by pointer and must outlive the call.
  const ObjectArg args[] = {{kObjectArgU32, 0x11223344, {}, nullptr},
                            {kObjectArgText, 0, u"Ab", nullptr},
                            {kObjectArgRecord, 0, {}, &record},
                            {kObjectArgEnd, 0, {}, nullptr},
                            {kObjectArgU32, 0x99, {}, nullptr}};

  // Numbers go out high byte first, but the 16-bit text units differ by packet: 0x12 and 0xC2 send
  // 'A' as 41 00, while 0xD7 sends it as 00 41. The two lengths in the page queue command count
  // bytes with the terminator, 4 for "A" and 2 for "". Map pins lose the drawing offset, so 24, 31
  // becomes 0, 0. Page text for book 0 is left as a bare three-byte header.
  const Row rows[] = {
      {"0x00 create", [&](PacketBuffer& p) { BuildCreateCharacter(p, create, Block()); },
       Bytes{0x00} + U32(0xEDEDEDED) + U16(0xFFFF) + U16(0xFFFF) + Zeros(1) + Fixed("Hero", 30) +
           BlockBytes() + Bytes{0, 40, 30, 10, 1, 50, 2, 30, 3, 20} + U16(0x100) + U16(0x101) +
           U16(0x102) + U16(0x103) + U16(0x104) + Bytes{4, 2} + U32(1) + U32(0x0A000002) +
           U16(0x105) + U16(0x106)},
      {"0x00 create, body kind set",
       [&](PacketBuffer& p) { BuildCreateCharacter(p, female, Block()); },
       Bytes{0x00} + U32(0xEDEDEDED) + U16(0xFFFF) + U16(0xFFFF) + Zeros(1) + Fixed("Hero", 30) +
           BlockBytes() + Bytes{1, 40, 30, 10, 1, 50, 2, 30, 3, 20} + U16(0x100) + U16(0x101) +
           U16(0x102) + U16(0) + U16(0) + Bytes{4, 2} + U32(1) + U32(0x0A000002) + U16(0x105) +
           U16(0x106)},
      {"0x01", [](PacketBuffer& p) { BuildLogoutNotice(p); }, Bytes{0x01} + U32(0xFFFFFFFF)},
      {"0x02", [](PacketBuffer& p) { BuildMoveRequest(p, 0x83, 7, 0xCAFEBABE); },
       Bytes{0x02, 0x83, 7} + U32(0xCAFEBABE)},
      {"0x05", [](PacketBuffer& p) { BuildAttackRequest(p, 0x1234); }, Bytes{0x05} + U32(0x1234)},
      {"0x06", [](PacketBuffer& p) { BuildUseRequest(p, 0x80000001); },
       Bytes{0x06} + U32(0x80000001)},
      {"0x07", [](PacketBuffer& p) { BuildPickUpRequest(p, 0x40000001, 5); },
       Bytes{0x07} + U32(0x40000001) + U16(5)},
      {"0x08 onto a container",
       [](PacketBuffer& p) { BuildDropItem(p, 0x40000001, 0xFFFF, 0xFFFF, 0, 0x40000009); },
       Bytes{0x08} + U32(0x40000001) + U16(0xFFFF) + U16(0xFFFF) + Bytes{0} + U32(0x40000009)},
      {"0x08 on the ground",
       [](PacketBuffer& p) { BuildDropItem(p, 0x40000001, 100, 200, 5, 0xFFFFFFFF); },
       Bytes{0x08} + U32(0x40000001) + U16(100) + U16(200) + Bytes{5} + U32(0xFFFFFFFF)},
      {"0x09", [](PacketBuffer& p) { BuildLookRequest(p, 0x42); }, Bytes{0x09} + U32(0x42)},
      {"0x12", [](PacketBuffer& p) { BuildTextCommand(p, 0x24, "21 0"); },
       Var(0x12, 6) + Bytes{0x24} + Str("21 0") + Bytes{0}},
      {"0x12 page queue",
       [](PacketBuffer& p) { BuildPageQueueCommand(p, "p1", "CLOSE", u"A", u""); },
       Var(0x12, 1 + 3 + 2 + 5 + 2 + 4 + 2 + 2) + Bytes{0xF7} + Str("p1") + Bytes{0} + U16(5) +
           Str("CLOSE") + U16(4) + Bytes{'A', 0, 0, 0} + U16(2) + Bytes{0, 0}},
      {"0x13", [](PacketBuffer& p) { BuildEquipRequest(p, 0x40000001, 2, 0x55); },
       Bytes{0x13} + U32(0x40000001) + Bytes{2} + U32(0x55)},
      {"0x22", [](PacketBuffer& p) { BuildResyncRequest(p); }, Bytes{0x22, 0, 0}},
      {"0x2C", [](PacketBuffer& p) { BuildDeathScreenReply(p, 2); }, Bytes{0x2C, 2}},
      {"0x34", [](PacketBuffer& p) { BuildStatusRequest(p, 4, 0x77); },
       Bytes{0x34} + U32(0xEDEDEDED) + Bytes{4} + U32(0x77)},
      {"0x3A", [](PacketBuffer& p) { BuildSkillLock(p, 12, 1); }, Var(0x3A, 3) + U16(12) + Bytes{1}},
      {"0x3B", [&](PacketBuffer& p) { BuildBuyItems(p, 0x99, 2, buys); },
       Var(0x3B, 5 + 7) + U32(0x99) + Bytes{2, 0x1A} + U32(0x40000001) + U16(2)},
      {"0x56 map pin at the drawing offset",
       [](PacketBuffer& p) { BuildMapPinCommand(p, 0x40000005, 1, 0, 24, 31); },
       Bytes{0x56} + U32(0x40000005) + Bytes{1, 0} + U16(0) + U16(0)},
      {"0x5D", [](PacketBuffer& p) { BuildPlayCharacter(p, "Alpha", Block(), 2, 0x0A000002); },
       Bytes{0x5D} + U32(0xEDEDEDED) + Fixed("Alpha", 30) + BlockBytes() + U32(2) +
           U32(0x0A000002)},
      {"0x66 page request", [](PacketBuffer& p) { BuildBookPageRequest(p, 0x40000006, 3); },
       Var(0x66, 10) + U32(0x40000006) + U16(1) + U16(3) + U16(0xFFFF)},
      {"0x66 page text",
       [&](PacketBuffer& p) { BuildBookPageText(p, 0x40000006, 3, pageLines); },
       Var(0x66, 10 + 3 + 1) + U32(0x40000006) + U16(1) + U16(3) + U16(2) + Str("ab") +
           Bytes{0, 0}},
      {"0x66 page text without a book",
       [&](PacketBuffer& p) { BuildBookPageText(p, 0, 3, pageLines); }, Var(0x66, 0)},
      {"0x6C",
       [](PacketBuffer& p) { BuildTargetResponse(p, 1, 0x10, 0, 0, 100, 200, 0xFFF6, 0x0E75); },
       Bytes{0x6C, 1} + U32(0x10) + Bytes{0} + U32(0) + U16(100) + U16(200) + U16(0xFFF6) +
           U16(0x0E75)},
      {"0x6F", [](PacketBuffer& p) { BuildSecureTradeAction(p, 2, 0x40000007, 1); },
       Var(0x6F, 14) + Bytes{2} + U32(0x40000007) + U32(1) + U32(0) + Bytes{0}},
      {"0x71 request", [](PacketBuffer& p) { BuildBulletinRequest(p, 3, 0x40000008, 0x40000009); },
       Var(0x71, 9) + Bytes{3} + U32(0x40000008) + U32(0x40000009)},
      {"0x71 post, empty subject, empty line",
       [&](PacketBuffer& p) { BuildBulletinPost(p, 5, 0x40000008, 0, u"", postLines); },
       Var(0x71, 9 + 1 + 1 + 4 + 2) + Bytes{5} + U32(0x40000008) + U32(0) + Bytes{0, 2} +
           Bytes{3, 'h', 'i', 0} + Bytes{1, 0}},
      {"0x72", [&](PacketBuffer& p) { BuildWarModeRequest(p, 1, kept); }, Bytes{0x72, 1, 7, 8, 9}},
      {"0x73", [](PacketBuffer& p) { BuildPing(p, 0); }, Bytes{0x73, 0}},
      {"0x75", [](PacketBuffer& p) { BuildRenameRequest(p, 0x33, "Rex"); },
       Bytes{0x75} + U32(0x33) + Fixed("Rex", 30)},
      {"0x7D", [](PacketBuffer& p) { BuildMenuChoice(p, 0x44, 2, 3, 0x0EED, 0x21); },
       Bytes{0x7D} + U32(0x44) + U16(2) + U16(3) + U16(0x0EED) + U16(0x21)},
      {"0x80", [](PacketBuffer& p) { BuildAccountLogin(p, "tester", "secret", 0x5D); },
       Bytes{0x80} + Fixed("tester", 30) + Fixed("secret", 30) + Bytes{0x5D}},
      {"0x83", [](PacketBuffer& p) { BuildDeleteCharacter(p, "pw", 1, 0x0A000002); },
       Bytes{0x83} + Fixed("pw", 30) + U32(1) + U32(0x0A000002)},
      {"0x91", [](PacketBuffer& p) { BuildGameServerLogin(p, 0x0BADF00D, "tester", "secret"); },
       Bytes{0x91} + U32(0x0BADF00D) + Fixed("tester", 30) + Fixed("secret", 30)},
      {"0x93", [](PacketBuffer& p) { BuildBookHeader(p, 0x40000006, "Title", "Me"); },
       Bytes{0x93} + U32(0x40000006) + Zeros(4) + Fixed("Title", 60) + Fixed("Me", 30)},
      {"0x95", [](PacketBuffer& p) { BuildHuePickerReply(p, 0x40000001, 0x0FAB, 0x0021); },
       Bytes{0x95} + U32(0x40000001) + U16(0x0FAB) + U16(0x21)},
      {"0x98", [](PacketBuffer& p) { BuildNameRequest(p, 0x66); }, Var(0x98, 4) + U32(0x66)},
      {"0x9A", [](PacketBuffer& p) { BuildPromptReply(p, 1, 2, 3, "yes"); },
       Var(0x9A, 16) + U32(1) + U32(2) + U32(3) + Str("yes") + Bytes{0}},
      {"0x9B", [](PacketBuffer& p) { BuildHelpRequest(p, 0, ""); }, Bytes{0x9B} + Zeros(257)},
      {"0x9F", [&](PacketBuffer& p) { BuildSellItems(p, 0x99, sells); },
       Var(0x9F, 6 + 12) + U32(0x99) + U16(2) + U32(0x40000002) + U16(3) + U32(0x40000003) +
           U16(1)},
      {"0xA0", [](PacketBuffer& p) { BuildSelectServer(p, 7); }, Bytes{0xA0} + U16(7)},
      {"0xA7", [](PacketBuffer& p) { BuildTipRequest(p, 12, 1); }, Bytes{0xA7} + U16(12) + Bytes{1}},
      {"0xAC", [](PacketBuffer& p) { BuildGumpTextEntryReply(p, 0x10, 2, 1, "abc"); },
       Var(0xAC, 13) + U32(0x10) + U16(2) + Bytes{1} + U16(4) + Str("abc") + Bytes{0}},
      {"0xB6", [](PacketBuffer& p) { BuildObjectHelpRequest(p, 0x10, 0, "enu"); },
       Bytes{0xB6} + U32(0x10) + Bytes{0} + Str("enu")},
      {"0xBF party add", [](PacketBuffer& p) { BeginExtendedCommand(p, 0x06); },
       Var(0xBF, 2) + U16(6)},
      {"0xC2", [](PacketBuffer& p) { BuildUnicodePromptReply(p, 1, 2, 3, "ENU", u"A"); },
       Var(0xC2, 18) + U32(1) + U32(2) + U32(3) + Fixed("ENU", 4) + Bytes{'A', 0}},
      {"0xC5", [&](PacketBuffer& p) { BuildMapBlockReport(p, 0x1234, land); },
       Bytes{0xC5} + U32(0x1234) + U16(0) + Bytes{0x11} + Zeros(194) + Bytes{0x22}},
      {"0xC8", [](PacketBuffer& p) { BuildViewRange(p, 18); }, Bytes{0xC8, 18}},
      {"0xCF", [&](PacketBuffer& p) { BuildAccountLoginIgr(p, "a", "b", 1, room); },
       Bytes{0xCF} + Fixed("a", 30) + Fixed("b", 30) + Bytes{1} + Fixed("ROOM", 16)},
      {"0xD4", [](PacketBuffer& p) { BuildBookHeaderLong(p, 0x40000006, "T", "Me"); },
       Var(0xD4, 8 + 2 + 2 + 2 + 3) + U32(0x40000006) + Zeros(4) + U16(2) + Str("T") + Bytes{0} +
           U16(3) + Str("Me") + Bytes{0}},
      {"0xD7 without arguments", [](PacketBuffer& p) { BuildObjectCommand(p, 0x01, 40); },
       Var(0xD7, 7) + U32(1) + U16(40) + Bytes{0x0A}},
      {"0xD7 with typed arguments, up to the end marker",
       [&](PacketBuffer& p) { BuildObjectCommand(p, 0x01, 25, args); },
       Var(0xD7, 7 + 5 + 7 + 6) + U32(1) + U16(25) + Bytes{0} + U32(0x11223344) + Bytes{2} +
           U16(2) + U16('A') + U16('b') + Bytes{3} + U16(0x0102) + U16(0x0304) + Bytes{5} +
           Bytes{0x0A}},
      {"0xD9", [](PacketBuffer& p) { BuildMetricsPacketWrapper(p, Bytes{1, 2, 3}); },
       Bytes{0xD9, 1, 2, 3} + Zeros(264)},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh buffer for each row, so no bytes carry over from the one before.
    PacketBuffer p;
    row.build(p);
    // A failed buffer ends the test here, as its bytes would mean nothing in the comparisons
    // below.
    ASSERT_FALSE(p.Failed());
    EXPECT_EQ(Wire(p), row.expected);
    // The id is the first expected byte. Ids marked as variable carry their own length, so the
    // size check is left to the others: the ping, for example, must be 2 bytes in both the row and
    // the table. A new builder of fixed length needs its table entry to agree.
    const uint16_t table = PacketTableLength(row.expected[0]);
    if (table != kVariablePacketLength) {
      EXPECT_EQ(row.expected.size(), table);
    }
  }
}

TEST(Builders, UserTextIsCutToItsField) {
  PacketBuffer p;
  // Both texts exceed their 30-byte fields. They are cut to fill them, without a terminator, and
  // the byte after them keeps its place, so the packet stays 62 bytes long.
  BuildAccountLogin(p, std::string(40, 'a'), std::string(35, 'b'), 0);
  EXPECT_EQ(Wire(p), Bytes{0x80} + Bytes(30, 'a') + Bytes(30, 'b') + Bytes{0});

  PacketBuffer help;
  // Of 300 letters 256 are kept. With the id and the leading byte the packet is 258 bytes, the
  // same size as with empty text.
  BuildHelpRequest(help, 1, std::string(300, 'h'));
  EXPECT_EQ(Wire(help), (Bytes{0x9B, 1} + Bytes(256, 'h')));

  // A book line fits its 240-byte field: at most 239 bytes of UTF-8 and a NUL.
  const std::u16string longLine(300, u'x');
  const std::u16string_view lines[] = {longLine};
  PacketBuffer page;
  // The book id must not be 0 here, or the builder would stop after the header and the subtraction
  // below would wrap around.
  BuildBookPageText(page, 1, 1, lines);
  // Takes away the 3-byte header, the 10 bytes of book id, page count, page number and line count,
  // and the terminator. What remains is the text itself.
  const size_t text = page.Size() - 3 - 10 - 1;
  EXPECT_LE(text, 239u);
  // A lower bound as well, so that a builder that cut far too much, or sent no text at all, would
  // fail.
  EXPECT_GT(text, 230u);
  EXPECT_EQ(page.Bytes().back(), 0);
}

// The party messages through the sending functions, read back from the main
// connection's send buffer (an unconnected connection queues plain bytes).
class PartyMessages : public ::testing::Test {
 protected:
  // A new connection starts with an empty send buffer, so what Sent returns comes from the test
  // alone.
  void SetUp() override {
    login_test::ResetLoginState();
    CreateMainConnection();
  }
  void TearDown() override { login_test::ResetLoginState(); }
  // Copies the queued bytes out of the main connection, which must exist. Packets are not
  // separated: two sends in a row come back as one run.
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
};

// A public text is cut to 118 units and a private one to 116. The private form spends 4 bytes, the
// room of two units, on the serial, so both reach the same largest packet: 6 + 119 x 2 and 10 +
// 117 x 2 are both 244 bytes.
TEST_F(PartyMessages, PublicAndPrivateTextsAreCutAndTerminated) {
  struct Case {
    size_t length;
    bool isPrivate;
    size_t sentUnits;
  };
  // Lengths well above the limit, exactly at it and, for the public form, below it, where the text
  // must go out whole.
  const Case cases[] = {{200, false, 118}, {118, false, 118}, {10, false, 10},
                        {200, true, 116}, {116, true, 116}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Starts over for each case; otherwise the packets of earlier cases would still be in the
    // buffer and the size check would fail.
    login_test::ResetLoginState();
    CreateMainConnection();
    const std::u16string text(c.length, u'Z');
    if (c.isPrivate) {
      SendPartyPrivateMessage(0x42, text);
    } else {
      SendPartyPublicMessage(text);
    }
    // The bytes ahead of the text: 3 of header, 2 of subcommand, 1 of action and, for a private
    // message, 4 of serial. That makes 6 or 10.
    const size_t head = 3 + 2 + 1 + (c.isPrivate ? 4 : 0);
    const Bytes sent = Sent();
    ASSERT_EQ(sent.size(), head + (c.sentUnits + 1) * 2);
    // The expression gives index 5 in both forms, since the serial follows the action byte. Action
    // 3 is the private message and 4 the public one.
    EXPECT_EQ(sent[head - 1 - (c.isPrivate ? 4 : 0)], c.isPrivate ? 3 : 4);
    // Units go out high byte first, so 'Z' is 00 5A.
    EXPECT_EQ(sent[head], 0);
    EXPECT_EQ(sent[head + 1], 'Z');
    // The text ends with a zero unit of two bytes, which is the + 1 in the size above.
    EXPECT_EQ(sent[sent.size() - 2], 0);
    EXPECT_EQ(sent[sent.size() - 1], 0);
  }
}

TEST_F(PartyMessages, AcceptSendsTheLootFlagAfterIt) {
  SendPartyAccept(0x1234, 1);
  // Accepting queues two packets in this order: action 8 with the serial, 10 bytes in all, then
  // action 6 with the flag, 7 bytes in all. The comparison covers the whole buffer, so a swapped
  // order or a third packet fails.
  const Bytes expected = Var(0xBF, 7) + U16(6) + Bytes{8} + U32(0x1234) + Var(0xBF, 4) +
                         U16(6) + Bytes{6, 1};
  EXPECT_EQ(Sent(), expected);
}

TEST_F(PartyMessages, AddRemoveAndDeclineSendTheirActionAndSerial) {
  // The three functions share one signature and one packet layout and differ in the action byte,
  // so a table of function pointers covers them.
  struct Case {
    const char* label;
    void (*send)(uint32_t);
    uint8_t action;
  };
  const Case cases[] = {{"add", &SendPartyAddMember, 1},
                        {"remove", &SendPartyRemoveMember, 2},
                        {"decline", &SendPartyDecline, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    login_test::ResetLoginState();
    CreateMainConnection();
    // Four different bytes in the serial show its order on the wire. The body is 2 bytes of
    // subcommand, 1 of action and 4 of serial, which is the 7 given to Var.
    c.send(0x01020304);
    EXPECT_EQ(Sent(), Var(0xBF, 7) + U16(6) + Bytes{c.action} + U32(0x01020304));
  }
}

// Uses no fixture, because the fixture would create a main connection. Both calls must return
// normally without one, and neither may create one as a side effect.
TEST(PartyMessagesWithoutConnection, PointerArrowAndStatusBarNeedAMainConnection) {
  login_test::ResetLoginState();
  SendPointerArrowClick(1);
  SendCloseStatusBar(5);
  EXPECT_EQ(GetMainConnection(), nullptr);
}

}  // namespace
