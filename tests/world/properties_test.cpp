// The object property cache on a fake request clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cliloc.h"
#include "core/language.h"
#include "core/wide_string.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/world/world_fixture.h"
#include "view/cursor.h"
#include "world/properties.h"

using namespace worldtest;

namespace {

// Drives the property cache by hand: tests queue serials, tick the request queue against a clock
// they set themselves, and read the bytes waiting on the main connection. Other tests insert
// property lines directly and check how lists are replaced, purged and marked stale. The text
// tests add a small message file and compare the name line and tooltip built from those lines. The
// cache, the clock, the protocol flag and the connection are global, so the fixture resets them
// around each test.
uint32_t g_ms = 50000;
uint32_t FakeMs() { return g_ms; }

// Keeps the low byte of each character, which is enough for the ASCII texts compared here. A null
// string gives an empty result.
std::string Narrow(const CWideString& s) {
  std::string out;
  for (const char16_t* p = s.CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

class PropertyTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    g_LoginConfirmed = true;
    g_ms = 50000;
    SetPropertyClock(&FakeMs);
    g_PropertyRequestProtocol = 1;
    // Clearing alone keeps the player's list, as the purge test below shows, so a purge follows it
    // here and in TearDown.
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
  }
  void TearDown() override {
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    SetPropertyClock(nullptr);
    g_PropertyRequestProtocol = 0;
    WorldTest::TearDown();
    login_test::ResetLoginState();
  }
  static std::vector<uint8_t> Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return {s.begin(), s.end()};
  }
  // Counts requests already sent. An entry with 0 is queued but has not gone out yet.
  static size_t InFlight() {
    size_t n = 0;
    for (const auto& [serial, sent] : PendingPropertyRequests()) n += sent != 0;
    return n;
  }
  // Makes items with the serials ItemSerial(1) to ItemSerial(count), all on the centre tile.
  // Queued requests need them, since a serial that names no object is dropped at the tick.
  void MakeItems(uint32_t count) {
    for (uint32_t i = 1; i <= count; ++i) {
      CItem* item = CreateItem(ItemSerial(i), 0x0EED, 0);
      item->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
    }
  }
};

TEST_F(PropertyTest, FifteenInFlightUntilAnswersOrTheTimeOut) {
  MakeItems(20);
  for (uint32_t i = 1; i <= 20; ++i) QueuePropertyRequest(ItemSerial(i));
  TickPropertyRequests();
  EXPECT_EQ(InFlight(), 15u);
  // One 0xD6 with 15 serials, in ascending order.
  const auto sent = Sent();
  // One id byte and two length bytes, then four bytes per serial: 3 + 15 * 4 = 63. Index 3 + 3 is
  // the last byte of the first serial, so 1 means ItemSerial(1) leads.
  ASSERT_EQ(sent.size(), 3u + 15 * 4);
  EXPECT_EQ(sent[0], 0xD6);
  EXPECT_EQ(sent[3 + 3], 1);
  TickPropertyRequests();
  EXPECT_EQ(Sent().size(), sent.size());  // nothing more while 15 are out

  // An answered request frees one place, and the next tick fills it: 14 + 1 = 15 in flight, with 4
  // of the remaining 19 still waiting.
  DropPropertyRequest(ItemSerial(1));
  TickPropertyRequests();
  EXPECT_EQ(InFlight(), 15u);
  // 1500 ms is not yet more than the time-out; 1501 drops the old ones.
  g_ms += 1500;
  TickPropertyRequests();
  EXPECT_EQ(PendingPropertyRequests().size(), 19u);
  g_ms += 1;
  TickPropertyRequests();
  // All 15 were sent at the same clock value, so they expire together, and the 4 waiting ones go
  // out in the same tick.
  EXPECT_EQ(InFlight(), 4u);  // the rest was sent now
}

TEST_F(PropertyTest, TimeOutSurvivesTheClockWrap) {
  MakeItems(1);
  g_ms = 0xFFFFFF00u;
  QueuePropertyRequest(ItemSerial(1));
  TickPropertyRequests();
  // The unsigned difference 0x100 - 0xFFFFFF00 is 0x200 = 512, below the time-out. At 0x600 it is
  // 0x700 = 1792, and the request is dropped. Comparing the raw clock values would go wrong across
  // the wrap.
  g_ms = 0x100;  // 512 ms later
  TickPropertyRequests();
  EXPECT_EQ(InFlight(), 1u);
  g_ms = 0x600;
  TickPropertyRequests();
  EXPECT_TRUE(PendingPropertyRequests().empty());
}

TEST_F(PropertyTest, FlagZeroSendsOneExtendedCommandPerSerial) {
  MakeItems(2);
  g_PropertyRequestProtocol = 0;
  QueuePropertyRequest(ItemSerial(1));
  QueuePropertyRequest(ItemSerial(2));
  QueuePropertyRequest(ItemSerial(99));  // names no object: dropped
  TickPropertyRequests();
  const auto sent = Sent();
  // Two commands of nine bytes each: id, two length bytes, two sub-command bytes and a four-byte
  // serial. The second therefore starts at index 9.
  ASSERT_EQ(sent.size(), 18u);
  EXPECT_EQ(sent[0], 0xBF);
  EXPECT_EQ(sent[4], 0x10);
  EXPECT_EQ(sent[9], 0xBF);
  // Sending does not remove a request; both stay pending until an answer or the time-out.
  EXPECT_EQ(PendingPropertyRequests().size(), 2u);
}

TEST_F(PropertyTest, NothingGoesOutWhileTheRightButtonIsHeld) {
  MakeItems(3);
  for (uint32_t i = 1; i <= 3; ++i) QueuePropertyRequest(ItemSerial(i));
  OnRightButtonDown(5, 5);
  TickPropertyRequests();
  EXPECT_TRUE(Sent().empty());
  // The requests are held, not lost: all three go out at the first tick after the button is
  // released.
  EXPECT_EQ(InFlight(), 0u);
  OnRightButtonUp(5, 5);
  ResetPointerState();
  TickPropertyRequests();
  EXPECT_EQ(InFlight(), 3u);
  EXPECT_FALSE(Sent().empty());
}

TEST_F(PropertyTest, NothingBeforeTheLoginIsConfirmed) {
  MakeItems(1);
  // SetUp confirms the login, so it has to be undone here.
  g_LoginConfirmed = false;
  QueuePropertyRequest(ItemSerial(1));
  TickPropertyRequests();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyTest, ListsReplaceLinesAndRevisions) {
  InsertPropertyList(7, 1, 1000, u"a");
  InsertPropertyList(7, 1, 1001, nullptr);
  InsertPropertyList(7, 1, 1000, u"b");  // the same cliloc moves to the end
  const PropertyList& list = *PropertyLists().at(7);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[1].cliloc, 1000);
  EXPECT_EQ(*list.entries[1].arguments, u"b");
  EXPECT_FALSE(IsPropertyListOutdated(7, 1));
  EXPECT_TRUE(IsPropertyListOutdated(7, 2));
  // A serial without a list counts as outdated at any revision, even 0.
  EXPECT_TRUE(IsPropertyListOutdated(8, 0));
  InsertPropertyList(7, 2, 1002, nullptr);  // a new revision starts a new list
  EXPECT_EQ(GetPropertyCount(7), 1);
  RemovePropertyList(7);
  EXPECT_EQ(GetPropertyCount(7), 0);
  EXPECT_TRUE(PropertyLists().count(7));  // the placeholder stays
}

TEST_F(PropertyTest, PurgePassesKeepThePlayerAndCarriedItems) {
  MakePlayer(0x1000);
  MakeItems(2);  // in the world
  CItem* bag = CreateItem(ItemSerial(50), 0x0E75, 0);
  CItem* carried = CreateItem(ItemSerial(51), 0x0EED, 0);
  carried->AddToContainer(bag, 0, 0, 0);
  // One list for each case: the player, two items on the ground, one item inside a bag, and a
  // serial with no object behind it.
  for (uint32_t s : {0x1000u, ItemSerial(1), ItemSerial(2), ItemSerial(51), 0x40000999u})
    InsertPropertyList(s, 1, 1000, nullptr);
  PurgePropertyLists(1);  // pass 1: the gone object
  EXPECT_FALSE(PropertyLists().count(0x40000999));
  PurgePropertyLists(2);  // pass 2: those lying in the world
  EXPECT_FALSE(PropertyLists().count(ItemSerial(1)));
  EXPECT_FALSE(PropertyLists().count(ItemSerial(2)));
  EXPECT_TRUE(PropertyLists().count(ItemSerial(51)));
  ClearPropertyCache();
  // The carried item's list survived both purges but not the clearing, which leaves just the
  // player's.
  EXPECT_EQ(PropertyLists().size(), 1u);
  EXPECT_TRUE(PropertyLists().count(0x1000));
}

TEST_F(PropertyTest, SingleClickModeFlagsAndBackQueues) {
  MakeItems(2);
  QueuePropertyRequest(ItemSerial(1));
  QueuePropertyRequest(ItemSerial(2));
  // Pending requests become stale marks, and QueueStalePropertyLists turns those back into
  // requests.
  StalePendingPropertyRequests();
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_TRUE(IsPropertyListStale(ItemSerial(1)));
  QueueStalePropertyLists();
  EXPECT_EQ(PendingPropertyRequests().size(), 2u);
  // In single-click mode an object lying in the world is only flagged.
  RequestPropertiesFor(ItemSerial(3));
  // ItemSerial(3) names no object, so it is not lying in the world and is queued as usual.
  EXPECT_TRUE(PendingPropertyRequests().count(ItemSerial(3)));
  ClearPropertyCache();
  RequestPropertiesFor(ItemSerial(1));
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_TRUE(IsPropertyListStale(ItemSerial(1)));
}

TEST_F(PropertyTest, AlwaysHasPropertiesByKindAndGraphic) {
  CItem* plain = CreateItem(ItemSerial(1), 0x0EED, 0);
  EXPECT_FALSE(AlwaysHasProperties(plain));
  // The same object changes its answer with its graphic, so the result depends on the current
  // graphic and not on the one it was created with.
  plain->graphic = 3000;
  EXPECT_TRUE(AlwaysHasProperties(plain));
  plain->graphic = 7977;
  EXPECT_TRUE(AlwaysHasProperties(plain));
  EXPECT_FALSE(AlwaysHasProperties(nullptr));
}

class PropertyTextTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    using namespace testsupport;
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(dir_.File("cliloc.enu"),
               ClilocFile({{1050039, "~1_NUMBER~ ~2_ITEMNAME~"},
                           {1042971, "~1_NOTHING~"},
                           {1060658, "~1_val~: ~2_val~"},
                           {1061170, "strength requirement ~1_val~"}}));
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    // Shutting down first makes InitLanguages load afresh. It runs last, once the files, the data
    // root and LANG are in place.
    ShutdownLanguages();  // whatever an earlier test loaded
    InitLanguages();
  }
  void TearDown() override {
    // The next test loads its own messages.
    ShutdownLanguages();
    PropertyTest::TearDown();
  }
  testsupport::TempDir dir_;
};

TEST_F(PropertyTextTest, NameLineAndTooltip) {
  // The tab separates the arguments, so ~1_NUMBER~ becomes 5 and ~2_ITEMNAME~ becomes gold coins.
  // Each word is capitalised in the output.
  InsertPropertyList(ItemSerial(1), 1, 1050039, u"5\tgold coins");
  CWideString out;
  GetPropertyNameLine(ItemSerial(1), out, false, false);
  EXPECT_EQ(Narrow(out), "Gold Coins");  // the first argument left out
  GetPropertyNameLine(ItemSerial(1), out, true, true);
  EXPECT_EQ(Narrow(out), "<CENTER>5 Gold Coins</CENTER>");
  BuildPropertyTooltip(ItemSerial(1), out, true, false);
  // The name line is not part of the tooltip, so a list holding nothing else counts as empty. The
  // flags decide between the placeholder text and an empty string.
  EXPECT_EQ(Narrow(out), "<CENTER>No significant properties...</CENTER>");
  BuildPropertyTooltip(ItemSerial(1), out, false, true);
  EXPECT_EQ(Narrow(out), "");

  InsertPropertyList(ItemSerial(1), 1, 1060658, u"durability\t<b>5</b>");
  InsertPropertyList(ItemSerial(1), 1, 1042971, u"blessed");
  BuildPropertyTooltip(ItemSerial(1), out, false, false);
  // Lines are joined with <BR> in the order they were inserted. Capitalising skips markup, so the
  // b in <b> stays small.
  EXPECT_EQ(Narrow(out), "Durability: <b>5</b><BR>Blessed");
}

// A strength requirement above the player's strength is shown in red.
TEST_F(PropertyTextTest, StrengthRequirementAboveThePlayersIsRed) {
  MakePlayer();
  InsertPropertyList(ItemSerial(2), 1, 1050039, u"1\tsword");
  InsertPropertyList(ItemSerial(2), 1, 1061170, u"100");
  // The limit is strict: 99 is below the required 100 and turns red, while exactly 100 does not.
  // The red is closed by switching back to white, so that later lines are unaffected.
  struct Case {
    int32_t strength;
    const char* shown;
  } cases[] = {
      {10, "<BASEFONT COLOR=#FF0000>Strength Requirement 100<BASEFONT COLOR=#FFFFFF>"},
      {99, "<BASEFONT COLOR=#FF0000>Strength Requirement 100<BASEFONT COLOR=#FFFFFF>"},
      {100, "Strength Requirement 100"},
      {125, "Strength Requirement 100"},
  };
  CWideString out;
  for (const Case& c : cases) {
    g_PlayerObject->statusValues[1] = c.strength;
    BuildPropertyTooltip(ItemSerial(2), out, false, false);
    EXPECT_EQ(Narrow(out), c.shown) << c.strength;
  }
  // Other lines with a number stay as they are.
  InsertPropertyList(ItemSerial(2), 1, 1060658, u"weight\t500");
  // 500 is far above a strength of 10, yet the weight line stays plain: the line's message
  // decides, not its number.
  g_PlayerObject->statusValues[1] = 10;
  BuildPropertyTooltip(ItemSerial(2), out, false, false);
  EXPECT_EQ(Narrow(out),
            "<BASEFONT COLOR=#FF0000>Strength Requirement 100<BASEFONT COLOR=#FFFFFF><BR>Weight: 500");
}

}  // namespace

#include "windows/item_props.h"

namespace {

TEST_F(PropertyTest, ModeSwitchHoldsBackAndRequeues) {
  MakeItems(1);
  QueuePropertyRequest(ItemSerial(1));
  // Entering mode 3 moves the pending request to a stale mark instead of sending or losing it.
  SetItemPropsMode(3, false);
  EXPECT_EQ(ItemPropsMode, 3);
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_TRUE(IsPropertyListStale(ItemSerial(1)));
  SetItemPropsMode(7, false);
  // Passing 7 leaves the mode at 0, and the stale mark becomes a pending request again.
  EXPECT_EQ(ItemPropsMode, 0);
  EXPECT_EQ(PendingPropertyRequests().count(ItemSerial(1)), 1u);
}

}  // namespace
