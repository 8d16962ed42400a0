// The packets outside the other groups: feature flags and "entitled.def",
// the version answers (also to an extra shard), the transfer log against a
// golden file, the clock, view range and pointer arrow, the game-room
// message, party messages, and the ids that change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/language.h"
#include "core/options.h"
#include "core/session.h"
#include "net/connection.h"
#include "handlers/packet_handlers.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "tests/net/item_fixture.h"
#include "tests/support/data_writers.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "tests/support/message_writers.h"
#include "services/igr.h"
#include "ui/gump_manager.h"
#include "windows/quest_pointer.h"
#include "windows/party.h"
#include "windows/status.h"

namespace {

using namespace itemtest;

// These tests hand built packets straight to their handlers, with no shard or socket, then check
// the globals, the files in the working directory and the bytes waiting on the main connection.
// The fixture resets the login state, opens a sandbox for the files and creates that connection
// before each test. Packets come in two forms: the one a handler receives, with its length in host
// order, and the one a client sends, with a big-endian length. Answers pile up in the send buffer,
// so a test that wants a later answer alone resets the login state and creates the connection
// again. The transfer log tests add a fixed calendar, a time zone and a small message table,
// because they compare whole files.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// The transfer log needs both byte orders in one packet: its magic, total and message numbers are
// big-endian, while the transfer ID, item numbers and item lengths are little-endian.
Bytes Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// The ten bytes expected on the connection for each party member whose status is asked for; the
// serial is big-endian at the end.
Bytes StatusRequest(uint32_t serial) {
  return Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4} + Be32(serial);
}
Body& Append(Body& body, const Bytes& bytes) {
  body.b.insert(body.b.end(), bytes.begin(), bytes.end());
  return body;
}
// The bytes are taken over unchanged, so a comparison also pins the "\r\n" line ends.
std::string ReadText(const char* path) {
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

int64_t FixedCalendar() { return 1780477501; }  // Wed Jun  3 09:05:01 2026 UTC

class RemainingPackets : public ItemPacketTest {
 protected:
  // The base fixture comes first. The sandbox must exist before a handler runs, since
  // "entitled.def" and "translog.txt" are written to the working directory.
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    sandbox_ = std::make_unique<login_test::ConfigSandbox>();
    CreateMainConnection();
    CPartyTable::ClearMembers();
    // Starting from false means that a later check for true proves a handler set the flag.
    CPartyTable::playerLeads = false;
    CPartyTable::invitationPending = false;
    CPartyTable::invitingLeader = 0;
    savedFeatures_ = GetClientFeatureFlags();
  }
  // Undoes the shared state while the sandbox still exists, then drops the sandbox, and leaves the
  // base fixture for last.
  void TearDown() override {
    SetClientFeatureFlags(savedFeatures_);
    g_Config.hasEditServer = false;
    CPartyTable::ClearMembers();
    login_test::ResetLoginState();
    sandbox_.reset();
    ItemPacketTest::TearDown();
  }
  // A copy of all that is waiting on the main connection. Several answers stand back to back in
  // it, in the order they were queued.
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  // The form a handler receives: the length is stored in host order and counts the id and its own
  // two bytes, so a body of 8 gives 11. Use WireVar for expected answers.
  static Bytes Var(uint8_t id, const Bytes& body) {
    Bytes p{id, 0, 0};
    StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.size() + 3));
    return p + body;
  }
  // The wire form of a client packet of a variable-length id.
  static Bytes WireVar(uint8_t id, const Bytes& body) {
    // The 3 stands for the id and the two length bytes: a body of 5 gives 8, sent as 0, 8.
    const uint16_t n = static_cast<uint16_t>(body.size() + 3);
    return Bytes{id, uint8_t(n >> 8), uint8_t(n)} + body;
  }
  // Party messages are sub-command 6 of 0xBF, with the party command in the next byte: 1 for a
  // member list, 2 for a removal, 3 and 4 for texts, 7 for an invitation.
  static Bytes Party(uint8_t command, const Bytes& rest) {
    return Var(0xBF, Bytes{0, 6, command} + rest);
  }

  // Held by pointer so that it can be built after the base SetUp and dropped before the base
  // TearDown.
  std::unique_ptr<login_test::ConfigSandbox> sandbox_;
  uint32_t savedFeatures_ = 0;
};

// ---- feature flags ---------------------------------------------------------------------

TEST_F(RemainingPackets, FeatureFlagsApplyAndAreKeptLowByteFirst) {
  // The top bit of the flags picks the form. When it is set, it is stripped and the other bits are
  // kept: 0x8123 gives 0x0123. When it is clear, the low bits are mapped: 0x0001 gives 0x0002, and
  // 0x0003 gives 0x000A.
  struct Case {
    uint16_t flags;
    uint32_t word;
  };
  for (const Case c : {Case{0x0003, 0x000A}, Case{0x8123, 0x0123}, Case{0x0001, 0x0002},
                       Case{0x0000, 0x0000}, Case{0xFFFF, 0x7FFF}}) {
    SCOPED_TRACE(c.flags);
    HandleFeatureFlagsPacket(Packet(0xB9, Body().u16(c.flags)));
    EXPECT_EQ(GetClientFeatureFlags(), c.word);
    // The word 0x0123 is kept as 0x23, 0x01. Finding exactly two bytes on each pass also shows
    // that the file is replaced, not appended to.
    EXPECT_EQ(testsupport::ReadBytes("entitled.def"),
              (Bytes{uint8_t(c.word & 0xFF), uint8_t(c.word >> 8)}));
  }
}

TEST_F(RemainingPackets, AShortFeatureFlagsPacketChangesNothing) {
  // A start value other than 0 makes both a store and a clearing visible. The packet below carries
  // one of the two flag bytes.
  SetClientFeatureFlags(0x44);
  HandleFeatureFlagsPacket(Packet(0xB9, Body().u8(0x80)));
  EXPECT_EQ(GetClientFeatureFlags(), 0x44u);
  EXPECT_TRUE(testsupport::ReadBytes("entitled.def").empty());
}

// ---- version probes --------------------------------------------------------------------

TEST_F(RemainingPackets, VersionAnswersCarryTheVersionTextAndItsNul) {
  // The string's range stops before its terminator, so the NUL that goes out is added by hand.
  const Bytes version = Text(GetClientVersionString()) + Bytes{0};
  HandleVersionRequestPacket(Packet(0xBD, Body().u8('x')));
  EXPECT_EQ(Sent(), WireVar(0xBD, version));

  // Empties the send buffer, so that the probe's answer is compared without the one before it.
  login_test::ResetLoginState();
  CreateMainConnection();
  HandleVersionProbePacket(Packet(0xBE, Body().u32(0x01020304)));
  EXPECT_EQ(Sent(), WireVar(0xBE, Bytes{1, 2, 3, 4} + version));

  // A probe without its value is not answered.
  login_test::ResetLoginState();
  CreateMainConnection();
  // Two bytes where the probe's value takes four.
  HandleVersionProbePacket(Packet(0xBE, Body().u16(7)));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RemainingPackets, AnExtraShardIsAnsweredOnItsOwnConnection) {
  CConnection extra;
  ShardEntry entry;
  entry.connection = &extra;
  // The current shard entry decides which connection an answer goes to. While it points here, both
  // handlers write to the extra connection.
  g_CurrentShardEntry = &entry;
  HandleVersionRequestPacket(Packet(0xBD, Body()));
  HandleVersionProbePacket(Packet(0xBE, Body().u32(9)));
  // The entry and its connection are locals, so the global must let go of them before the test
  // returns.
  g_CurrentShardEntry = nullptr;
  const Bytes version = Text(GetClientVersionString()) + Bytes{0};
  const auto s = extra.PendingSend();
  EXPECT_EQ(Bytes(s.begin(), s.end()),
            WireVar(0xBD, version) + WireVar(0xBE, Bytes{0, 0, 0, 9} + version));
  EXPECT_TRUE(Sent().empty());
}

// ---- the transfer log ------------------------------------------------------------------

class TransferLog : public RemainingPackets {
 protected:
  // The base SetUp has to run first: the language files below go into the working directory that
  // the sandbox provides.
  void SetUp() override {
    RemainingPackets::SetUp();
    const char* tz = std::getenv("TZ");
    // The text is copied at once because a later setenv may invalidate what getenv returned. The
    // flag beside it tells an unset variable from an empty one.
    savedTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    // With TZ set to UTC, this pins the Date line of the log on machines in different zones.
    platform::SetCalendarSource(&FixedCalendar);
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof cwd - 1), nullptr);
    const std::string dir = cwd;
    using namespace testsupport;
    WriteBytes(dir + "/language/langcode.iff", LanguageListIff({{"ENU", 101, "English", "US"}}));
    // One message with one argument slot is enough: the argument "3" turns it into "Moved 3
    // items."
    WriteBytes(dir + "/cliloc.enu", ClilocFile({{1073841, "Moved ~1_COUNT~ items."}}));
    setenv("LANG", "en_US", 1);
    // Both loads come after the files and LANG are in place, so that message 1073841 can be looked
    // up when the log is written.
    InitLanguages();
    LoadClilocAndStringTables();
    SetCurrentShardName("Lakeshore");
    std::strcpy(g_CharacterName, "Ayla");
  }
  void TearDown() override {
    FreeClilocTable();
    platform::SetCalendarSource(nullptr);
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    // Needed after either branch, since the C library keeps the old zone until it reads TZ again.
    tzset();
    std::memset(g_CharacterName, 0, sizeof g_CharacterName);
    RemainingPackets::TearDown();
  }
  // Five words: the magic, the total, the transfer ID and two zeros. A log without items states a
  // total of 16, which equals the four words after the magic.
  static Bytes Header(uint32_t total, uint32_t transferId) {
    return Be32(187) + Be32(total) + Le32(transferId) + Le32(0) + Le32(0);
  }
  // The expected text from the first rule to the blank line before the items. The ID is unsigned,
  // so 4000000000 must not come out negative.
  static std::string Head(uint32_t transferId) {
    const std::string rule(80, '-');
    return rule + "\r\nDate: Wed Jun  3 09:05:01 2026\r\nAccount: \r\nServer: Lakeshore\r\n"
                  "Character: Ayla\r\nTransfer ID: " +
           std::to_string(transferId) + "\r\n" + rule + "\r\n\r\n";
  }
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(TransferLog, MessageAndCrateItemsAreWrittenAsTheGoldenLog) {
  // A message item: message 1073841 with the argument "3" (UTF-16, as
  // stored); a crate item: number 0 and its u16.
  const Bytes arg = {'3', 0};
  // The number takes 4 bytes, the argument's length 2 and the argument 2, so this item states 8
  // bytes. The crate below has 6 bytes but states 10, which takes in the four zero bytes after it.
  const Bytes message = Be32(1073841) + Bytes{0, 2} + arg;
  const Bytes crate = Be32(0) + Bytes{0, 0};
  const Bytes items = Le32(77) + Le32(uint32_t(message.size())) + message + Le32(78) +
                      Le32(uint32_t(crate.size()) + 4) + crate + Be32(0);
  const uint32_t total = 16 + uint32_t(items.size());
  HandleTransferLogPacket(Var(0xDB, Header(total, 4000000000u) + items));
  EXPECT_EQ(ReadText("translog.txt"), Head(4000000000u) +
                                          "Item 77 - Moved 3 items.\r\n\r\n"
                                          "Item 78 - Transfer Crate\r\n\r\n"
                                          "\r\n\r\n");
  // A second log is appended.
  HandleTransferLogPacket(Var(0xDB, Header(16, 5)));
  // The second log has no items, so just its head and the closing blank lines follow the first
  // log, which stays untouched.
  EXPECT_EQ(ReadText("translog.txt"), Head(4000000000u) +
                                          "Item 77 - Moved 3 items.\r\n\r\n"
                                          "Item 78 - Transfer Crate\r\n\r\n"
                                          "\r\n\r\n" + Head(5) + "\r\n\r\n");
}

TEST_F(TransferLog, MalformedLogsWriteNothingOrStopAtThePacketEnd) {
  // Without the magic 187 nothing is written.
  Bytes wrong = Header(16, 1);
  // Byte 3 is the low byte of the big-endian magic, so 187 becomes 186 and the rest of the header
  // stays valid.
  wrong[3] = 186;
  HandleTransferLogPacket(Var(0xDB, wrong));
  EXPECT_TRUE(testsupport::ReadBytes("translog.txt").empty());
  // A header cut short writes nothing.
  HandleTransferLogPacket(Var(0xDB, Be32(187) + Be32(16)));
  EXPECT_TRUE(testsupport::ReadBytes("translog.txt").empty());

  // Lengths of 4 GB in a short packet: both loops end at the packet end.
  const Bytes items = Le32(1) + Le32(0xFFFFFFFFu) + Be32(0) + Bytes{0, 0};
  HandleTransferLogPacket(Var(0xDB, Header(0xFFFFFFFFu, 2) + items));
  // The crate lies wholly within the packet, so its line is still written, followed by the usual
  // closing blank lines.
  EXPECT_EQ(ReadText("translog.txt"), Head(2) + "Item 1 - Transfer Crate\r\n\r\n\r\n\r\n");
}

// ---- clock, view range, pointer arrow ------------------------------------------------------

TEST_F(RemainingPackets, ClockViewRangeAndPointerArrowFollowTheServer) {
  g_GameClock = GameClock{};
  HandleStoredBytesPacket(Packet(0x5B, Body().u8(10).u8(30).u8(5)));
  EXPECT_EQ(g_GameClock.hour, 10);
  EXPECT_EQ(g_GameClock.minute, 30);
  EXPECT_EQ(g_GameClock.seconds, 5);
  HandleStoredBytesPacket(Packet(0x5B, Body().u8(1).u8(2)));  // short: unchanged
  EXPECT_EQ(g_GameClock.hour, 10);

  // The view range is kept on the player object, so there must be one before the packet arrives.
  MakePlayer(0x1000);
  HandleViewRangePacket(Packet(0xC8, Body().u8(12)));
  EXPECT_EQ(g_PlayerObject->GetUpdateRange(), 12);
  HandlePointerArrowPacket(Packet(0xBA, Body().u8(1).u16(1500).u16(1600)));
  // Had this been applied, the arrow would be hidden. The check below that it is still visible
  // proves that the packet was dropped whole.
  HandlePointerArrowPacket(Packet(0xBA, Body().u8(0).u16(7)));  // short: dropped
  CPointerGump* pointer = GetQuestPointer();
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->targetX, 1500);
  EXPECT_EQ(pointer->targetY, 1600);
  EXPECT_EQ(pointer->visible, 1);
  delete pointer;
}

// ---- popup help -----------------------------------------------------------------------------

TEST_F(RemainingPackets, HelpTextForAnUnknownObjectOpensNothing) {
  HandleObjectHelpTextPacket(Var(0xB7, Be32(0x999) + Bytes{0, 'h', 0, 'i'}));
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
  // An odd byte count on a known object reads whole units only.
  MakeMobile(0x55);
  // Three text bytes make one unit, 'h', and half of another. The packet after it is too short
  // even for the serial.
  HandleObjectHelpTextPacket(Var(0xB7, Be32(0x55) + Bytes{0, 'h', 0}));
  HandleObjectHelpTextPacket(Var(0xB7, Bytes{0, 0}));
}

// ---- game-room message ----------------------------------------------------------------------

TEST_F(RemainingPackets, TheGameRoomMessageIsCutToItsFields) {
  // Outside game-room mode the session request is refused by its receiver;
  // the handler still reaches it without reading past the packet.
  Bytes id(16, 'i'), context(36, 'c');
  context[5] = 0x07;  // a control character is dropped
  // The layout in order: port, interval, 16 bytes of room id, 36 bytes of context, service id, the
  // host up to its NUL, then the path up to the packet end.
  const Bytes body = Be32(80) + Be32(60) + id + context + Be32(3) + Text("host.example") +
                     Bytes{0} + Text("/path");
  HandleIgrMessagePacket(Var(0xCE, body));
  HandleIgrMessagePacket(Var(0xCE, Be32(80) + Be32(60) + Bytes(10, 'i')));

  // Parses the same packet apart from the handler, so that the single fields can be checked. The
  // 36 context bytes lose their control character and leave 35.
  const auto s = ReadIgrMessage(Var(0xCE, body));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->port, 80u);
  EXPECT_EQ(s->heartbeatInterval, 60u);
  EXPECT_EQ(s->roomId, std::string(16, 'i'));
  EXPECT_EQ(s->contextId, std::string(35, 'c'));
  EXPECT_EQ(s->serviceId, 3u);
  EXPECT_EQ(s->host, "host.example");
  EXPECT_EQ(s->path, "/path");
  // The packet carries no user name; the reader fills this one in.
  EXPECT_EQ(s->username, "default");
  // Cut inside the room id: nothing is read. A host that runs to the end of
  // the packet ends there, and the path is empty.
  EXPECT_FALSE(ReadIgrMessage(Var(0xCE, Be32(80) + Be32(60) + Bytes(10, 'i'))).has_value());
  const auto cut = ReadIgrMessage(Var(0xCE, Be32(80) + Be32(60) + id + context + Be32(3) +
                                              Text("host")));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->host, "host");
  EXPECT_EQ(cut->path, "");
}

// ---- read and ignored ---------------------------------------------------------------------

TEST_F(RemainingPackets, IgnoredIdsAndDirectServerPacketsOutsideTheModeChangeNothing) {
  struct Row {
    PacketHandlerFn handler;
    uint8_t id;
    size_t body;
  };
  const Row rows[] = {
      {&HandleIgnoredPacket3E, 0x3E, 36}, {&HandleIgnoredPacket45, 0x45, 4},
      {&HandleRegionDataPacket, 0x57, 109}, {&HandleIgnoredPacket69, 0x69, 2},
      {&HandleIgnoredPacket69, 0x6A, 2},    {&HandlePingReplyPacket, 0x73, 1},
      {&HandlePingReplyPacket, 0xB5, 63},   {&HandleIgnoredPacketBB, 0xBB, 8},
      {&HandleIgnoredPacketC9, 0xC9, 5},    {&HandleIgnoredPacketC9, 0xCA, 5},
      {&HandleStaticsBlockUpdatePacket, 0x3F, 19}, {&HandleMapBlockUpdatePacket, 0x40, 200},
      {&HandleBlockUpdate43Packet, 0x43, 552}, {&HandleBlockUpdate44Packet, 0x44, 712},
      {&HandleTileDataUpdatePacket, 0x41, 4 + 1284}, {&HandleArtUpdatePacket, 0x42, 12 + 2048},
      {&HandleMultiUpdatePacket, 0x92, 8 + 24}, {&HandleSkillEntryUpdatePacket, 0x94, 5 + 10},
  };
  // The block, map, tile, art, multi and skill updates in the table are meant for this mode, so it
  // must be off for them to be ignored.
  g_Config.hasEditServer = false;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    Body b;
    Append(b, Bytes(r.body, 0x01));
    r.handler(Packet(r.id, b));
    // An empty body follows the full one, so each handler also meets input shorter than its
    // fields.
    r.handler(Packet(r.id, Body()));
  }
  // One check after the loop is enough: the buffer is not reset between rows, so an answer from
  // any of them would still be in it.
  EXPECT_TRUE(Sent().empty());
}

// ---- party messages ---------------------------------------------------------------------

TEST_F(RemainingPackets, AMemberListStoresTenAsksEachForItsStatusAndSetsTheLeaderFlag) {
  MakePlayer(0x1000);
  CMobile* friendly = MakeMobile(0x20);
  ClearStatusBarSlots();
  auto* bar = new CStatusGump(friendly, 1);
  bar->Link(nullptr);
  // Slots 0 to 9 belong to the party, so a bar linked outside a party lands in slot 10.
  EXPECT_EQ(StatusBarSlots()[10], 0x20u);

  for (bool playerFirst : {true, false}) {
    SCOPED_TRACE(playerFirst);
    login_test::ResetLoginState();
    CreateMainConnection();
    Bytes serials;
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < 12; ++i) {
      // The first two places hold the player and the friend, swapped in the second pass. The other
      // ten serials run from 0x102 to 0x10B, and the last two of them do not fit in the table.
      const uint32_t s = i == 0 ? (playerFirst ? 0x1000 : 0x20)
                                : (i == 1 ? (playerFirst ? 0x20 : 0x1000) : 0x100 + i);
      order.push_back(s);
      serials = serials + Be32(s);
    }
    HandlePartyMessagePacket(Party(1, Bytes{12} + serials));
    Bytes expected;
    for (int i = 0; i < CPartyTable::kMaxMembers; ++i) {
      EXPECT_EQ(CPartyTable::members[i].serial, order[size_t(i)]);
      // The requests follow the table's order, and the player is asked about as well.
      expected = expected + StatusRequest(order[size_t(i)]);
    }
    EXPECT_EQ(Sent(), expected);
    // No mobile with the serial 0x102 exists here, so the name falls back to this text.
    EXPECT_STREQ(CPartyTable::members[2].name, "<Not Online>");
    EXPECT_EQ(CPartyTable::FindMember(0x100 + 11), -1);
    // The first entry of the list is the leader, so the flag follows the player's place in it.
    EXPECT_EQ(CPartyTable::playerLeads, playerFirst);
    // The member's bar got its party buttons and a party slot.
    EXPECT_NE(bar->partyButtons[0], nullptr);
    EXPECT_NE(bar->partyButtons[1], nullptr);
    // The party slot is not the member's index: in the first pass the friend is member 1, yet its
    // bar takes slot 0.
    EXPECT_EQ(StatusBarSlots()[0], 0x20u);
    EXPECT_EQ(StatusBarSlots()[10], 0u);
    EXPECT_EQ(bar->partyBar, 1);
  }
}

TEST_F(RemainingPackets, AMemberListCutByThePacketKeepsTheWholeSerials) {
  // The count claims five members, but the packet holds two serials and half of a third. The half
  // is neither stored nor asked about.
  HandlePartyMessagePacket(Party(1, Bytes{5} + Be32(0x31) + Be32(0x32) + Bytes{0, 0}));
  EXPECT_EQ(CPartyTable::members[0].serial, 0x31u);
  EXPECT_EQ(CPartyTable::members[1].serial, 0x32u);
  EXPECT_EQ(CPartyTable::members[2].serial, 0u);
  EXPECT_EQ(Sent(), StatusRequest(0x31) + StatusRequest(0x32));
}

TEST_F(RemainingPackets, ARemovalKeepsThePartyOrEndsItForThePlayer) {
  MakePlayer(0x1000);
  // A member leaves: the rest stay, each asked for its status.
  HandlePartyMessagePacket(Party(1, Bytes{3} + Be32(0x40) + Be32(0x1000) + Be32(0x41)));
  // Drops the requests that the first list queued, so that those of the removal stand alone.
  login_test::ResetLoginState();
  CreateMainConnection();
  // The removed serial, 0x41, comes right after the count, and the count of 2 covers just the
  // members that stay.
  HandlePartyMessagePacket(Party(2, Bytes{2} + Be32(0x41) + Be32(0x40) + Be32(0x1000)));
  EXPECT_EQ(CPartyTable::members[0].serial, 0x40u);
  EXPECT_EQ(CPartyTable::members[1].serial, 0x1000u);
  EXPECT_EQ(CPartyTable::members[2].serial, 0u);
  EXPECT_FALSE(CPartyTable::playerLeads);
  EXPECT_EQ(Sent(), StatusRequest(0x40) + StatusRequest(0x1000));

  // The player is removed: the party ends, the listed bars close.
  login_test::ResetLoginState();
  CreateMainConnection();
  // The player is the one removed, so the remaining serials 0x40 and 0x42 are not stored and no
  // status is asked for.
  HandlePartyMessagePacket(Party(2, Bytes{2} + Be32(0x1000) + Be32(0x40) + Be32(0x42)));
  for (const CPartyTable::Member& m : CPartyTable::members) EXPECT_EQ(m.serial, 0u);
  EXPECT_TRUE(CPartyTable::playerLeads);
  EXPECT_TRUE(Sent().empty());

  // The leader leaves: the party ends as well.
  HandlePartyMessagePacket(Party(1, Bytes{2} + Be32(0x40) + Be32(0x1000)));
  HandlePartyMessagePacket(Party(2, Bytes{1} + Be32(0x40) + Be32(0x1000)));
  EXPECT_EQ(CPartyTable::members[0].serial, 0u);
  EXPECT_TRUE(CPartyTable::playerLeads);
}

TEST_F(RemainingPackets, PartyTextsNameTheSenderOrShowAnEmptyLine) {
  HandlePartyMessagePacket(Party(1, Bytes{1} + Be32(0x40)));  // "<Not Online>"
  // The mobile is not known here, so the member gets its name by hand; otherwise the texts would
  // show the fallback.
  CPartyTable::SetMemberName(0, "Bryn");
  struct Case {
    uint8_t command;
    uint32_t sender;
    Bytes text;
    std::string shown;
  };
  // The 'x' after the terminator in the first row must not be shown. An unknown sender still
  // produces one line, but an empty one.
  const Case cases[] = {
      {3, 0x40, Bytes{0, 'h', 0, 'i', 0, 0, 0, 'x'}, "[Bryn]: hi"},
      {4, 0x40, Bytes{0, 'o', 0, 'k'}, "[Bryn]: ok"},  // no terminator: the packet end
      {5, 0x99, Bytes{0, 'h', 0, 0}, ""},             // not in the party
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testsupport::ClearShownMessages();
    HandlePartyMessagePacket(Party(c.command, Be32(c.sender) + c.text));
    const std::vector<std::string> shown = testsupport::ShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // The recorder writes a call as its name and arguments joined by colons. The colour is read
    // from the option, so that its default can change without breaking this.
    EXPECT_EQ(shown[0], "ShowSystemMessageWide:" +
                                     std::to_string(*ColourOptionVariable("PartyMessageColor")) +
                                     ":3:" + c.shown);
  }
  // A text of 3000 units: the line holds 2047 units and its terminator.
  Bytes longText;
  for (int i = 0; i < 3000; ++i) longText = longText + Bytes{0, 'a'};
  testsupport::ClearShownMessages();
  HandlePartyMessagePacket(Party(3, Be32(0x40) + longText));
  const std::vector<std::string> shown = testsupport::ShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  const std::string& call = shown[0];
  const size_t at = call.find("[Bryn]: ");
  ASSERT_NE(at, std::string::npos);
  // Counted from the prefix on, because the recorded call puts its name and colour first. The
  // prefix takes 8 of the 2047 units, which leaves 2039 letters.
  EXPECT_EQ(call.size() - at, 2047u);
}

TEST_F(RemainingPackets, AnInvitationKeepsItsLeader) {
  HandlePartyMessagePacket(Party(7, Be32(0x77)));
  EXPECT_EQ(CPartyTable::invitingLeader, 0x77u);
  EXPECT_TRUE(CPartyTable::invitationPending);
  // Cleared so that the three packets below would be noticed if one of them raised it again.
  CPartyTable::invitationPending = false;
  HandlePartyMessagePacket(Party(7, Bytes{0, 1}));  // short: nothing
  HandlePartyMessagePacket(Party(9, Be32(0x78)));   // unknown command: nothing
  // The bytes after sub-command 5 look like an invitation from serial 1, so this shows that the
  // sub-command is checked first.
  HandlePartyMessagePacket(Var(0xBF, Bytes{0, 5, 7, 0, 0, 0, 1}));  // another sub-command
  EXPECT_FALSE(CPartyTable::invitationPending);
  EXPECT_EQ(CPartyTable::invitingLeader, 0x77u);
}

}  // namespace
