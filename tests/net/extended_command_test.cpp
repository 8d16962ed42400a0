// The extended command 0xBF: each sub-command reaches its receiver with its
// values, on the main and on a secondary shard entry; a sub-command cut
// before a field it uses changes nothing. Every packet is its own
// allocation of exactly its length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/features.h"
#include "frontend/race_change.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "handlers/packet_handlers.h"
#include "net/shards.h"
#include "services/gms_sock.h"
#include "tests/net/item_fixture.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/gump_list.h"
#include "windows/item_props.h"
#include "windows/status.h"
#include "world/multicache.h"
#include "world/properties.h"
#include "world/terrain.h"
#include "view/bark.h"
#include "view/damage_number.h"
#include "windows/equip_info.h"

namespace {

using namespace itemtest;

// Puts the sub-command before the fields. Without fields the packet ends right after it, which is
// how several tests send a sub-command with all its values missing.
Bytes BF(uint16_t sub, const Body& fields = Body()) {
  Body b;
  b.u16(sub);
  b.b.insert(b.b.end(), fields.b.begin(), fields.b.end());
  return Packet(0xBF, b);
}
// The packet without its last `n` bytes (its length field follows).
Bytes Cut(Bytes p, size_t n) {
  // The length field is rewritten after the cut, so the handler gets a well-formed packet that is
  // merely too short for its sub-command. With n = 0 the packet stays as it was.
  p.resize(p.size() - n);
  StoreHostU16(p.data() + 1, static_cast<uint16_t>(p.size()));
  return p;
}

// A window answering the kind query of 0x16's kind `kind`.
class KindWindow : public CGump {
 public:
  // The window may be bound to an object or to none, and it is linked without a parent. Each query
  // below answers true for one number from 1 to 12, so kinds 0 and 13 match no window.
  KindWindow(int k, CWorldObject* object) : CGump(0, 0, 0, object, 1, 20, 20), kind(k) {
    Link(nullptr);
  }
  bool IsPaperdollGump() const override { return kind == 1; }
  bool IsStatusGump() const override { return kind == 2; }
  bool IsJournalGump() const override { return kind == 3; }
  bool IsSkillGump() const override { return kind == 4; }
  bool IsSpellbookGump() const override { return kind == 5; }
  bool IsOptionsGump() const override { return kind == 6; }
  bool IsRadarGump() const override { return kind == 7; }
  bool IsProfileGump() const override { return kind == 8; }
  bool IsPartyGump() const override { return kind == 9; }
  bool IsChatGump() const override { return kind == 10; }
  bool IsShopGump() const override { return kind == 11; }
  bool IsContainerGump() const override { return kind == 12; }
  int kind;
};

// A real status window rather than a KindWindow, because the 0x19 tests read its locks and lock
// buttons.
class TestStatusGump : public CStatusGump {
 public:
  explicit TestStatusGump(CMobile* mobile) : CStatusGump(mobile, 1) { Link(nullptr); }
};

// Holds two shard entries, one on the main connection and one on a connection of its own. The
// current entry decides whose state a packet changes; tests switch it to play the secondary shard,
// and SetUp starts them on the main one.
class ExtendedCommandTest : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    CreateMainConnection();
    mainEntry_.connection = GetMainConnection();
    secondEntry_.connection = &second_;
    g_CurrentShardEntry = &mainEntry_;
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
  }
  void TearDown() override {
    // The current entry points into this fixture, so it must be cleared before the fixture goes
    // away. The connections are destroyed last, after the base class has cleaned up.
    g_CurrentShardEntry = nullptr;
    g_RaceChangeGump.Reset();
    SetCharacterListFlags(0);
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    g_PropertyRequestProtocol = 0;
    ItemPropsMode = 0;
    ItemPacketTest::TearDown();
    DestroyAllConnections();
  }
  // What a sub-command could leave behind: windows on screen and bytes
  // queued for the server.
  static size_t Traces() {
    // Adds the number of top-level windows to the number of bytes waiting to be sent. Only a
    // comparison of two calls has a meaning; without a main connection just the windows count.
    size_t n = 0;
    for (CGump* g = g_TopLevelHead; g; g = g->next) ++n;
    if (CConnection* c = GetMainConnection()) n += c->PendingSend().size();
    return n;
  }
  ShardEntry mainEntry_, secondEntry_;
  CGameConnection second_;
};

TEST_F(ExtendedCommandTest, WalkKeysByEntry) {
  CPlayerMobile* player = MakePlayer();
  // 0x01 on the main entry: the player's five slots; missing keys are 0.
  HandleExtendedCommandPacket(BF(0x01, Body().u32(11).u32(12).u32(13).u32(14).u32(15)));
  EXPECT_EQ(std::vector<uint32_t>(player->walkKeys, player->walkKeys + 5),
            (std::vector<uint32_t>{11, 12, 13, 14, 15}));
  // A shorter key list still replaces all five slots: 13, 14 and 15 from the packet before are
  // gone, and slot 2 is free for the next 0x02.
  HandleExtendedCommandPacket(BF(0x01, Body().u32(21).u32(22)));
  EXPECT_EQ(std::vector<uint32_t>(player->walkKeys, player->walkKeys + 5),
            (std::vector<uint32_t>{21, 22, 0, 0, 0}));
  // 0x02 fills the first free slot.
  HandleExtendedCommandPacket(BF(0x02, Body().u32(23)));
  EXPECT_EQ(player->walkKeys[2], 23u);

  // A secondary entry keeps its own keys; 0x02 there is ignored.
  g_CurrentShardEntry = &secondEntry_;
  HandleExtendedCommandPacket(BF(0x01, Body().u32(31).u32(32).u32(33).u32(34).u32(35)));
  HandleExtendedCommandPacket(BF(0x02, Body().u32(36)));
  EXPECT_EQ(std::vector<uint32_t>(secondEntry_.walkKeys, secondEntry_.walkKeys + 5),
            (std::vector<uint32_t>{31, 32, 33, 34, 35}));
  // Slot 3 was the player's first free one, so key 36 would have landed here had the secondary
  // entry's packet reached the player.
  EXPECT_EQ(player->walkKeys[3], 0u);

  // Without a player, 0x02 on the main entry goes into the entry's first free slot.
  DeletePlayerObject();
  g_CurrentShardEntry = &mainEntry_;
  // A key of 0 marks a free slot. With 5 in slot 0, key 41 must go to slot 1 and leave 5 in place.
  mainEntry_.walkKeys[0] = 5;
  HandleExtendedCommandPacket(BF(0x02, Body().u32(41)));
  EXPECT_EQ(std::vector<uint32_t>(mainEntry_.walkKeys, mainEntry_.walkKeys + 5),
            (std::vector<uint32_t>{5, 41, 0, 0, 0}));
}

TEST_F(ExtendedCommandTest, FacetByEntryAndUnknownFacets) {
  HandleExtendedCommandPacket(BF(0x08, Body().u8(2)));
  EXPECT_EQ(GetCurrentFacet(), 2);
  EXPECT_EQ(GetTerrainFacet(), 2);
  // A secondary entry's facet changes; the current facet is applied again.
  g_CurrentShardEntry = &secondEntry_;
  // Facet 1 is stored in the secondary entry only. The current facet and the terrain both stay at
  // 2, which belongs to the main entry.
  HandleExtendedCommandPacket(BF(0x08, Body().u8(1)));
  EXPECT_EQ(secondEntry_.facet, 1);
  EXPECT_EQ(GetCurrentFacet(), 2);
  EXPECT_EQ(GetTerrainFacet(), 2);
  // Facets the client does not know change nothing, on either entry.
  for (ShardEntry* e : {&mainEntry_, &secondEntry_}) {
    g_CurrentShardEntry = e;
    // Each entry gets all the bad values, so neither the stored facet 1 nor the current facet 2
    // may move.
    for (uint8_t bad : {5, 9, 255}) HandleExtendedCommandPacket(BF(0x08, Body().u8(bad)));
  }
  EXPECT_EQ(secondEntry_.facet, 1);
  EXPECT_EQ(GetCurrentFacet(), 2);
  EXPECT_EQ(GetTerrainFacet(), 2);
}

TEST_F(ExtendedCommandTest, ForwardedAndIgnoredSubCommands) {
  struct Row {
    uint16_t sub;
    Body fields;
  };
  // Every row names something that does not exist or was not asked for, or is cut short or
  // ignored. None of them may open or close a window or queue an answer.
  const Row rows[] = {
      {0x04, Body().u32(5).u32(6)},  // closes generic gumps of type 5
      {0x06, Body().u8(1)},  // an empty member list, no party window
      {0x14, Body().u32(1)},  // no menu was asked for
      {0x17, Body().u32(1)},  // help message kind 0: nothing
      {0x1B, Body().u16(1)},  // no spellbook with that serial
      {0x21, Body()},         // no ability was armed
      {0x22, Body().u8(1)},  // too short for a damage number
      {0x25, Body().u8(1)},
      {0x27, Body().u32(1).u8('a').u8(0).u8(1).u32(2)},
      {0x29, Body().u32(1).u32(2)},
      {0x05, Body().u32(1)},
      {0x2B, Body().u32(1)},
      {0x00, Body().u32(1)},
      {0x1E, Body().u32(1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sub);
    const size_t before = Traces();
    HandleExtendedCommandPacket(BF(row.sub, row.fields));
    EXPECT_EQ(Traces(), before);
  }
  // Without a sub-command nothing happens.
  const size_t before = Traces();
  // One byte is only half of a sub-command number.
  HandleExtendedCommandPacket(Packet(0xBF, Body().u8(1)));
  EXPECT_EQ(Traces(), before);
}

TEST_F(ExtendedCommandTest, DifferenceCounts) {
  testsupport::TempDir dir;
  // Each facet's lists name blocks 100..109.
  Bytes blocks;
  // Writes the block numbers as 32-bit values, low byte first. With ten entries a count from 0 to
  // 9 can be read back exactly, and 9 is the largest this test sends.
  for (uint32_t b = 100; b < 110; ++b)
    for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<uint8_t>(b >> (8 * i)));
  for (int f = 0; f < 5; ++f) {
    ASSERT_TRUE(testsupport::WriteBytes(dir.File("stadifl" + std::to_string(f) + ".mul"), blocks));
    ASSERT_TRUE(testsupport::WriteBytes(dir.File("mapdifl" + std::to_string(f) + ".mul"), blocks));
  }
  testsupport::UseDataRoot(dir.Path());
  // The stored count says how many entries at the head of a list are in use. Counting the blocks
  // that have an index therefore gives back the count for the facet: with count 2, only blocks 100
  // and 101 are found.
  auto statics = [](int facet) {
    int n = 0;
    for (int32_t b = 100; b < 110; ++b) n += GetStaticsDiffIndex(b, facet) >= 0;
    return n;
  };
  auto maps = [](int facet) {
    int n = 0;
    for (int32_t b = 100; b < 110; ++b) n += GetMapDiffIndex(b, facet) >= 0;
    return n;
  };
  // 0x11: two facets, statics counts first.
  HandleExtendedCommandPacket(BF(0x11, Body().u32(1).u32(2).u32(3).u32(4)));
  EXPECT_EQ(statics(0), 1);
  EXPECT_EQ(statics(1), 2);
  EXPECT_EQ(maps(0), 3);
  EXPECT_EQ(maps(1), 4);
  // 0x18 with 7 pairs: the first five are stored, all seven read.
  Body seven;
  seven.u32(7);
  // The pairs run (1, 9), (2, 8) and on to (7, 3). Facet f therefore holds f + 1 and 9 - f, and
  // the last two pairs have no facet to go to.
  for (uint32_t i = 0; i < 7; ++i) seven.u32(i + 1).u32(9 - i);
  HandleExtendedCommandPacket(BF(0x18, seven));
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(statics(f), f + 1);
    EXPECT_EQ(maps(f), 9 - f);
  }
  // n = 0xFFFFFFFF with two pairs present: the pairs present are taken.
  HandleExtendedCommandPacket(BF(0x18, Body().u32(0xFFFFFFFFu).u32(5).u32(6).u32(7).u32(8)));
  EXPECT_EQ(statics(0), 5);
  EXPECT_EQ(maps(0), 6);
  EXPECT_EQ(statics(1), 7);
  EXPECT_EQ(maps(1), 8);
  // Facet 2 had no pair in the last packet and keeps the 3 from the packet before; missing pairs
  // do not reset a count.
  EXPECT_EQ(statics(2), 3);
  // The counts go back to 0 and the lists are loaded again before the data root changes, so later
  // tests do not start with the counts of this one.
  for (int f = 0; f < 5; ++f) SetDifferenceCounts(f, 0, 0);
  LoadDifferenceLists();
  testsupport::UseDataRoot("");
}

TEST_F(ExtendedCommandTest, ObjectInformationNewerForm) {
  // Sub-command 0x10 has two forms, and this flag selects the newer one, a serial and a revision.
  // The older form's test runs without it.
  SetCharacterListFlags(1u << 5);
  const uint32_t sword = 0x40000010;
  CreateItem(sword, 0x0F5E, 0)->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
  InsertPropertyList(sword, 4, 1050045, u"x");
  g_PropertyRequestProtocol = 1;
  // Revision 4 equals the one in the list inserted above, so nothing is requested. Receiving the
  // packet also turns the request protocol from 1 to 0.
  HandleExtendedCommandPacket(BF(0x10, Body().u32(sword).u32(4)));
  EXPECT_EQ(g_PropertyRequestProtocol, 0);
  EXPECT_TRUE(PendingPropertyRequests().empty());
  // Revision 5 differs from the known 4, so the list must be requested again.
  HandleExtendedCommandPacket(BF(0x10, Body().u32(sword).u32(5)));
  EXPECT_EQ(PendingPropertyRequests().count(sword), 1u);
  // The request is dropped first; otherwise the next check would find this one and not show what
  // mode 3 does. In that mode the new revision only marks the list as stale.
  DropPropertyRequest(sword);
  ItemPropsMode = 3;
  HandleExtendedCommandPacket(BF(0x10, Body().u32(sword).u32(5)));
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_TRUE(IsPropertyListStale(sword));
}

// The list is made of pairs, a 32-bit number and a 16-bit value, mixed with negative markers: -3
// brings a crafter name with its length, -4 ends the list and makes the object unidentified, and
// -1 just ends it.
TEST_F(ExtendedCommandTest, ObjectInformationOlderForm) {
  const uint32_t ring = 0x40000020;
  CItem* item = CreateItem(ring, 0x108A, 0);
  item->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
  struct Case {
    const char* name;
    uint32_t serial;
    Body list;
    bool shown;
    std::vector<std::pair<int32_t, uint16_t>> lines;
    std::string crafter;
    bool identified;
  };
  const Case cases[] = {
      {"lines, a crafter and the end marker", ring,
       Body().u32(1060000).u16(3).u32(0xFFFFFFFDu).u16(4).u8('A').u8('n').u8('n').u8('a')
           .u32(1060001).u16(0).u32(0xFFFFFFFCu).u32(1060002).u16(9),
       true, {{1060000, 3}, {1060001, 0}}, "Anna", false},
      {"-1 ends the list", ring, Body().u32(1060000).u16(3).u32(0xFFFFFFFFu).u32(1060001).u16(1),
       true, {{1060000, 3}}, "", true},
      {"control characters leave the name", ring,
       Body().u32(0xFFFFFFFDu).u16(4).u8('A').u8(7).u8('b').u8(0).u32(0xFFFFFFFFu), true, {},
       "Ab", true},
      {"a list cut mid-value shows nothing", ring, Body().u32(1060000).u16(3).u32(1060001).u8(0),
       false, {}, "", true},
      {"a crafter name past the packet shows nothing", ring,
       Body().u32(0xFFFFFFFDu).u16(40).u8('A'), false, {}, "", true},
      {"an unknown object's list is read and dropped", 0x40000021,
       Body().u32(1060000).u16(3).u32(0xFFFFFFFFu), false, {}, "", true},
  };
  // Each row first deletes the popups over the item, so one left by the row before cannot pass for
  // a result. Those loops rely on a deleted popup unlinking itself from the item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (item->overheadTexts) delete item->overheadTexts;
    Body fields;
    fields.u32(c.serial).u32(1041000);
    fields.b.insert(fields.b.end(), c.list.b.begin(), c.list.b.end());
    HandleExtendedCommandPacket(BF(0x10, fields));
    CBarkGump* b = item->overheadTexts;
    // Rows that expect no popup end after this check. For the unknown serial it shows that the
    // list did not end up over the ring by mistake.
    ASSERT_EQ(b != nullptr, c.shown);
    if (!b) continue;
    ASSERT_TRUE(b->IsEquipInfoGump());
    auto* popup = static_cast<CEquipInfoGump*>(b);
    std::vector<std::pair<int32_t, uint16_t>> lines;
    for (int32_t i = 0; i < popup->lineCount; ++i)
      lines.emplace_back(popup->lines[i].cliloc, popup->lines[i].value);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(popup->crafter, c.crafter);
    EXPECT_EQ(popup->identified, c.identified);
  }
  while (item->overheadTexts) delete item->overheadTexts;
}

TEST_F(ExtendedCommandTest, ClosingWindowsByKind) {
  CMobile* a = MakeMobile(0x00000101);
  CMobile* b = MakeMobile(0x00000102, kCentreX + 3);
  struct Case {
    const char* name;
    uint32_t kind, serial;
    std::vector<int> closed;  // indexes into the windows below
  };
  // 0 status of a, 1 status of a, 2 status of b, 3 status of nothing,
  // 4 paperdoll of a, 5 profile holding b's serial, 6 profile bound to a.
  const Case cases[] = {
      {"serial 0 closes every window of the kind", 2, 0, {0, 1, 2, 3}},
      {"a serial closes its windows, both of them", 2, 0x101, {0, 1}},
      {"a profile by its own serial", 8, 0x102, {5}},
      {"another kind", 1, 0x101, {4}},
      {"kind 0 closes nothing", 0, 0, {}},
      {"kind 13 closes nothing", 13, 0, {}},
      {"no window of the serial", 2, 0x999, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A handle gives null once its window is deleted, so the closed windows can be told by index
    // without touching a dead pointer.
    std::vector<GumpHandle> windows = {
        new KindWindow(2, a), new KindWindow(2, a),       new KindWindow(2, b),
        new KindWindow(2, nullptr), new KindWindow(1, a), new KindWindow(8, nullptr),
        new KindWindow(8, a)};
    // A profile is matched by the serial it holds, not by its object. Window 5 has no object but
    // is closed by 0x102, while window 6 is bound to a mobile and holds 0x555, which no row asks
    // for.
    windows[5]->ownerSerial = 0x102;
    windows[6]->ownerSerial = 0x555;
    HandleExtendedCommandPacket(BF(0x16, Body().u32(c.kind).u32(c.serial)));
    std::vector<int> closed;
    for (size_t i = 0; i < windows.size(); ++i)
      if (!windows[i].Get()) closed.push_back(static_cast<int>(i));
    EXPECT_EQ(closed, c.closed);
    // Deletes the windows that survived, so the next row starts with its own seven.
    for (GumpHandle& w : windows) DeleteGump(w.Get());
  }
}

TEST_F(ExtendedCommandTest, ExtendedStatus) {
  CMobile* m = MakeMobile(0x00000201);
  auto* status = new TestStatusGump(m);
  // Version 1: the dead flag only.
  HandleExtendedCommandPacket(BF(0x19, Body().u8(1).u32(0x201).u8(1)));
  EXPECT_EQ(m->dead, 1);
  // Version 2: the three locks, bits 4-5, 2-3, 0-1.
  HandleExtendedCommandPacket(BF(0x19, Body().u8(2).u32(0x201).u8(0).u8(0x24)));
  EXPECT_EQ(m->dead, 0);
  EXPECT_EQ(status->statLocks[0], 2);
  EXPECT_EQ(status->statLocks[1], 1);
  EXPECT_EQ(status->statLocks[2], 0);
  EXPECT_EQ(status->lockButtons[0]->artId, 2092);
  EXPECT_EQ(status->lockButtons[1]->artId, 2437);
  EXPECT_EQ(status->lockButtons[2]->artId, 2435);
  for (CButtonGump* b : status->lockButtons) EXPECT_EQ(b->visible, 1);
  // Any 3 leaves the locks; versions 3 and 4 carry bytes that are not used.
  for (uint8_t locks : {0x30, 0x0C, 0x03}) {
    // Each byte has a 3 in one of the three places and zeros in the others. One bad value rejects
    // all three locks, so lock 0 keeps its 2 where 0x0C or 0x03 would have made it 0; the dead
    // flag is still taken.
    HandleExtendedCommandPacket(BF(0x19, Body().u8(4).u32(0x201).u8(1).u8(locks).u8(7).u8(8)));
    EXPECT_EQ(m->dead, 1);
    EXPECT_EQ(status->statLocks[0], 2);
  }
  // The byte 0x15 is 01 01 01 in pairs of bits, so all three buttons change to the art of lock 1.
  HandleExtendedCommandPacket(BF(0x19, Body().u8(3).u32(0x201).u8(0).u8(0x15).u8(0)));
  for (CButtonGump* b : status->lockButtons) EXPECT_EQ(b->artId, 2437);
  // An unknown serial changes nothing.
  HandleExtendedCommandPacket(BF(0x19, Body().u8(2).u32(0x202).u8(1).u8(0)));
  EXPECT_EQ(m->dead, 0);
}

TEST_F(ExtendedCommandTest, MovementFlagsAndRaceScreen) {
  CPlayerMobile* player = MakePlayer();
  HandleExtendedCommandPacket(BF(0x26, Body().u8(0x06)));
  EXPECT_EQ(player->movementMode, 0x06);

  struct Case {
    uint8_t a, b;
    bool opens;
    int32_t race;
  };
  // The first byte chooses the race, 0 and 1 giving race 0 and 2 giving race 1; the second is the
  // female flag, 0 or 1. Any other value tried here opens no screen.
  const Case cases[] = {
      {0, 1, true, 0}, {1, 1, true, 0}, {2, 0, true, 1}, {0x80, 0, false, 0},
      {5, 0, false, 0}, {1, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ":" + std::to_string(c.b));
    HandleExtendedCommandPacket(BF(0x2A, Body().u8(1).u8(0)));  // an open screen first
    // The handle shows that the old screen is deleted even when the new values are refused. A bad
    // packet thus closes the screen without opening another.
    GumpHandle previous = g_RaceChangeGump.Get();
    ASSERT_NE(previous.Get(), nullptr);
    HandleExtendedCommandPacket(BF(0x2A, Body().u8(c.a).u8(c.b)));
    EXPECT_EQ(previous.Get(), nullptr);  // the open one is deleted
    EXPECT_EQ(g_RaceChangeGump.Get() != nullptr, c.opens);
    if (auto* screen = static_cast<CRaceChangeGump*>(g_RaceChangeGump.Get())) {
      EXPECT_EQ(screen->female, c.b);
      EXPECT_EQ(screen->race, c.race);
      EXPECT_TRUE(screen->IsRaceChangeGump());
    }
  }
}

TEST_F(ExtendedCommandTest, CutSubCommandsChangeNothing) {
  HandleExtendedCommandPacket(BF(0x08, Body().u8(1)));  // before the objects: it clears the world
  CPlayerMobile* player = MakePlayer();
  // The values set up here are not 0, so a missing byte read as 0 would show as a change. The
  // facet is 1 for the same reason.
  player->movementMode = 4;
  CMobile* m = MakeMobile(0x00000301);
  m->dead = 1;
  auto* status = new TestStatusGump(m);
  status->statLocks[0] = 2;
  // The cut 0x16 packet asks to close all status windows. If it were obeyed in spite of its
  // missing byte, this window would be gone.
  GumpHandle window = new KindWindow(2, m);
  // Most rows lack a single byte, the case easiest to miss in a length check. In the 0x19 rows the
  // serial is whole and names a real mobile, so only the missing flag or locks can stop the
  // packet.
  const struct {
    const char* name;
    Bytes packet;
  } rows[] = {
      {"0x02", Cut(BF(0x02, Body().u32(9)), 1)},
      {"0x03", Cut(BF(0x03, Body().u32(0)), 0)},
      {"0x04", Cut(BF(0x04, Body().u32(5).u32(6)), 1)},
      {"0x08", BF(0x08)},
      {"0x10", Cut(BF(0x10, Body().u32(0x301).u32(1)), 1)},
      {"0x11", Cut(BF(0x11, Body().u32(1).u32(2).u32(3).u32(4)), 1)},
      {"0x16", Cut(BF(0x16, Body().u32(2).u32(0)), 1)},
      {"0x18", Cut(BF(0x18, Body().u32(1)), 1)},
      {"0x19 without the dead flag", BF(0x19, Body().u8(1).u32(0x301))},
      {"0x19 without the locks", BF(0x19, Body().u8(2).u32(0x301).u8(0))},
      {"0x1D", Cut(BF(0x1D, Body().u32(0x40000001).u32(3)), 1)},
      {"0x20", Cut(BF(0x20, Body().u32(0x40000001).u8(1).u16(5).u16(1).u16(1).u8(0)), 1)},
      {"0x26", BF(0x26)},
      {"0x2A", BF(0x2A, Body().u8(0))},
  };
  // A fully sized 0x03 is 224 bytes of fields; one short is dropped.
  Body mail;
  for (int i = 0; i < 223; ++i) mail.u8('m');
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HandleExtendedCommandPacket(row.packet);
  }
  HandleExtendedCommandPacket(BF(0x03, mail));
  EXPECT_EQ(GetCurrentFacet(), 1);
  EXPECT_EQ(player->movementMode, 4);
  EXPECT_EQ(m->dead, 1);
  EXPECT_EQ(status->statLocks[0], 2);
  EXPECT_NE(window.Get(), nullptr);
  EXPECT_EQ(g_RaceChangeGump.Get(), nullptr);
  // 0x01 takes what is there: missing keys are 0.
  HandleExtendedCommandPacket(Cut(BF(0x01, Body().u32(1).u32(2)), 1));
  EXPECT_EQ(player->walkKeys[0], 1u);
  EXPECT_EQ(player->walkKeys[1], 0u);
}

// The cache holds a design under a mobile's serial, and the packet announces revision 2 for it. A
// mobile is not a house, so the design has to stay with revision 1.
TEST_F(ExtendedCommandTest, HouseRevisionOfAMobileDoesNothing) {
  SetIntOption(u"HouseCacheSize", 300);
  CMobile* m = MakeMobile(0x00000401);
  // Without this check, a design left by another test could be taken for the one inserted below.
  ASSERT_EQ(CMulticache::Find(m->serial), nullptr);
  auto design = std::make_unique<CHouseDesign>();
  design->serial = m->serial;
  design->revision = 1;
  design->x = m->x;
  design->y = m->y;
  design->z = m->z;
  design->components = {{1, 0, 0, 0, 0}};
  // The cache takes ownership here, so the design must not be used afterwards; the checks look it
  // up again by the mobile's serial.
  CMulticache::Insert(std::move(design), true);
  HandleExtendedCommandPacket(BF(0x1D, Body().u32(m->serial).u32(2)));
  ASSERT_NE(CMulticache::Find(m->serial), nullptr);
  EXPECT_EQ(CMulticache::Find(m->serial)->revision, 1u);
  // The cache outlives the test, so the design is removed from it.
  CMulticache::Clear();
}

TEST_F(ExtendedCommandTest, HelpMailAsksFirst) {
  Body fields;
  // Writes a field of fixed size, filled up with zeros. A text as long as the field gets no
  // terminator. The four fields of 32, 32, 32 and 128 bytes make up the 224 the sub-command needs.
  auto put = [&](const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) fields.u8(i < text.size() ? uint8_t(text[i]) : 0);
  };
  put("help@desk", 32);
  put(std::string(32, 'N'), 32);  // no terminator: 31 characters are kept
  // The control character in the subject must not reach the prompt, which shows "Stuck!".
  put("Stuck\x07!", 32);
  put("body", 128);
  HandleExtendedCommandPacket(BF(0x03, fields));
  CYesNoGump* prompt = nullptr;
  // The loop stops at the first prompt found from the head of the list.
  for (CGump* g = g_TopLevelHead; g && !prompt; g = g->next) prompt = dynamic_cast<CYesNoGump*>(g);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->message, "Send the mail \"Stuck!\" to " + std::string(31, 'N') + " <help@desk>?");
  // A second request replaces the open prompt.
  GumpHandle first = prompt;
  HandleExtendedCommandPacket(BF(0x03, fields));
  EXPECT_EQ(first.Get(), nullptr);
  prompt = nullptr;
  for (CGump* g = g_TopLevelHead; g && !prompt; g = g->next) prompt = dynamic_cast<CYesNoGump*>(g);
  ASSERT_NE(prompt, nullptr);
  // No closes the prompt and sends nothing.
  GumpHandle handle = prompt;
  // The callback deletes the prompt, so the plain pointer must not be used after it; the handle
  // tells that the window is gone.
  prompt->noCallback(prompt);
  EXPECT_EQ(handle.Get(), nullptr);
}

// Yes sends the mail with the first field as both the recipient address and
// the sender's number of the From address (a number only when it is one).
TEST_F(ExtendedCommandTest, HelpMailFromCarriesTheFirstFieldAsTheSenderNumber) {
  struct Case {
    const char* first;
    const char16_t* from;
  } cases[] = {
      {"777", u"From: <777@messenger.invalid>"},
      {"help@desk", u"From: <-1@messenger.invalid>"},
  };
  for (const Case& c : cases) {
    delete g_GMSSock;
    // A new socket object for each row means that its queue holds the mail of that row alone.
    g_GMSSock = new CGMSSock();
    // Both rows start from -1, so 777 can only have come from the first field. "help@desk" is not
    // a number, and the From address shows -1.
    g_MessengerAccountNumber = -1;
    Body fields;
    auto put = [&](const std::string& text, size_t size) {
      for (size_t i = 0; i < size; ++i) fields.u8(i < text.size() ? uint8_t(text[i]) : 0);
    };
    put(c.first, 32);
    put("Desk", 32);
    put("Stuck", 32);
    put("body", 128);
    HandleExtendedCommandPacket(BF(0x03, fields));
    CYesNoGump* prompt = nullptr;
    for (CGump* g = g_TopLevelHead; g && !prompt; g = g->next) prompt = dynamic_cast<CYesNoGump*>(g);
    ASSERT_NE(prompt, nullptr);
    prompt->yesCallback(prompt);
    std::u16string queued;
    const auto bytes = g_GMSSock->QueuedBytes();
    // The queue holds 16-bit characters with the low byte first. They are joined again so that the
    // headers can be searched as text; an odd last byte would be skipped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      queued.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    EXPECT_NE(queued.find(u"To: <" + std::u16string(c.first, c.first + std::strlen(c.first)) +
                          u"> \"Desk\""),
              std::u16string::npos)
        << c.first;
    EXPECT_NE(queued.find(c.from), std::u16string::npos) << c.first;
    delete g_GMSSock;
    g_GMSSock = nullptr;
  }
}

}  // namespace

// 0x22 reads its fields after the sub-command: the number rises over the
// mobile the packet names, never over one made of the header's bytes.
TEST_F(ExtendedCommandTest, DamageNumberOverTheNamedMobile) {
  CMobile* named = MakeMobile(0x1000);
  // This serial is what the second packet gives when read two bytes too early: 00 22 from the
  // sub-command, then 01 and 07. A number over this mobile would reveal the wrong offset.
  CMobile* misread = MakeMobile(0x00220107, kCentreX + 3, kCentreY);
  struct Case {
    Bytes packet;
    uint32_t serial;
    const char* text;
  } cases[] = {
      {{0xBF, 0x00, 0x0B, 0x00, 0x22, 0x01, 0x00, 0x00, 0x10, 0x00, 0x09}, 0x1000, "9"},
      {{0xBF, 0x00, 0x0B, 0x00, 0x22, 0x01, 0x07, 0x05, 0x00, 0x00, 0x09}, 0x07050000, "9"},
      {{0xBF, 0x00, 0x0B, 0x00, 0x22, 0x01, 0x00, 0x00, 0x10, 0x00, 0x2A}, 0x1000, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    while (CGump* g = TopLevelHead()) delete g;
    HandleExtendedCommandPacket(c.packet);
    std::vector<const CDamageNumberGump*> numbers;
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsDamageNumberGump()) numbers.push_back(static_cast<const CDamageNumberGump*>(g));
    // Exactly one number may appear, so a second one over a wrong mobile would fail as well.
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->mobileSerial, c.serial);
    EXPECT_EQ(numbers[0]->text, c.text);
  }
  (void)named;
  (void)misread;
}
