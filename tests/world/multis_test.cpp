// Multis from the multi data, custom designs, the design cache and its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "tests/support/data_writers.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/world/world_fixture.h"
#include "world/multi.h"
#include "world/multicache.h"

using testsupport::MultiTile;
using namespace worldtest;

namespace {

// These tests follow a multi from stored records to the component list of a world item, and a
// custom house design through the cache, its text file and back to an item. The cache, the two
// mapped data slots and the HouseCacheSize option are global, so the fixture resets them around
// each test. A test that builds from multi data must call WriteMultis before it loads an id.
// Cached designs are tied to items by serial, and the lookup also compares the place, so such
// tests put an item where the design expects it.
class MultiTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    SetIntOption(u"HouseCacheSize", 300);
    CMulticache::Clear();
  }
  void TearDown() override {
    CMulticache::Clear();
    // The mapped files lie in dir_, which is destroyed only after TearDown, so both slots let go
    // of them first.
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    // The cache may rewrite this option itself, as it does for capacities below one, so the value
    // is put back here too.
    SetIntOption(u"HouseCacheSize", 300);
    WorldTest::TearDown();
  }
  // The position in the outer vector is the multi id, so an empty entry still takes up an id. A
  // failed ASSERT leaves only this helper; the calling test runs on.
  void WriteMultis(const std::vector<std::vector<MultiTile>>& multis) {
    ASSERT_TRUE(testsupport::WriteMultiFiles(dir_.File("multi.idx"), dir_.File("multi.mul"), multis));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
  }
  CItem* MakeItem(uint32_t n, int16_t x = kCentreX, int16_t y = kCentreY, int16_t z = 0) {
    CItem* item = CreateItem(ItemSerial(n), 0x0EED, 0);
    item->PlaceAt({x, y, z});
    return item;
  }
  // Copies the component list in list order into plain values that can be compared. The item must
  // already have components, as the pointer is followed unchecked. The field order is graphic,
  // hue, then offsets, while a MultiTile has its offsets straight after the graphic.
  static std::vector<HouseDesignComponent> Records(const CItem* item) {
    std::vector<HouseDesignComponent> out;
    for (const MultiComponentNode* n = item->multiComponents->head; n; n = n->next)
      out.push_back({n->object->graphic, n->object->hue, n->dx, n->dy, n->dz});
    return out;
  }
  testsupport::TempDir dir_;
};

TEST_F(MultiTest, RecordsBuildComponentsAndTheRadius) {
  // Record 0 has flags 0 and still sets the item's graphic; flags 0 and 2 are skipped.
  WriteMultis({{}, {{500, 0, 0, 0, 0}, {600, -7, 3, 0, 1}, {601, 2, -5, 4, 1}, {602, 9, 9, 0, 0},
                    {603, 0, 20, 0, 2}}});
  CItem* item = MakeItem(1);
  item->SetMulti({int16_t(kCentreX), int16_t(kCentreY), 5}, 1);
  ASSERT_NE(item->multiComponents, nullptr);
  EXPECT_EQ(item->graphic, 500);
  // The radius is the largest offset of a built component in either direction, here |-7|. The
  // skipped tiles at 9 and 20 do not widen it.
  EXPECT_EQ(item->multiComponents->radius, 7);
  EXPECT_EQ(item->multiComponents->multiId, 1);
  EXPECT_EQ(item->multiComponents->placed, 1);
  const auto recs = Records(item);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0], (HouseDesignComponent{600, 0, -7, 3, 0}));
  const CStaticObject* second = item->multiComponents->head->next->object;
  // A component stands at the item's place plus its offset: 601 has 2, -5, 4 and the item is at
  // height 5, hence z 9.
  EXPECT_EQ(second->x, kCentreX + 2);
  EXPECT_EQ(second->y, kCentreY - 5);
  EXPECT_EQ(second->z, 9);
  EXPECT_TRUE(second->IsMultiComponent());
  EXPECT_FALSE(item->CanReleaseOnSweep());
  // The item's range reaches as far as its components.
  EXPECT_TRUE(item->IsWithinRange(3, kCentreX + 10, kCentreY));
}

// The file holds only id 0, so 77 finds no records; the move still happens and no component list
// is made.
TEST_F(MultiTest, UnknownIdOnlyMovesTheItem) {
  WriteMultis({{{500, 0, 0, 0, 1}}});
  CItem* item = MakeItem(1);
  item->SetMulti({int16_t(kCentreX + 1), int16_t(kCentreY), 0}, 77);
  EXPECT_EQ(item->multiComponents, nullptr);
  EXPECT_EQ(item->x, kCentreX + 1);
}

TEST_F(MultiTest, PlaceAllWrapsOffsetsInSixteenBits) {
  WriteMultis({{{500, 0, 0, 0, 1}, {600, 10, 0, 0, 1}}});
  CItem* item = MakeItem(1);
  ASSERT_TRUE(item->LoadMultiComponents(0));
  // 32760 + 10 = 32770 does not fit a signed 16-bit coordinate and wraps to -32766.
  item->multiComponents->PlaceAll(32760, 5, 0);
  EXPECT_EQ(item->multiComponents->head->object->x, static_cast<int16_t>(32770 & 0xFFFF));
}

TEST_F(MultiTest, NetworkRecordsAreConvertedToFileOrder) {
  // The values have differing bytes, so a field swapped at the wrong width or not at all would
  // show, and the negative offsets check that the sign survives.
  const std::vector<MultiTile> tiles{{0x1234, -2, 3, -4, 1}, {7, 0, 0, 0, 0x01020304}};
  auto bytes = testsupport::NetworkMultiRecordBytes(tiles);
  bytes.push_back(0xAB);  // a partial record stays as it is
  const auto host = ConvertNetworkMultiRecords(bytes);
  auto expected = testsupport::MultiRecordBytes(tiles);
  expected.push_back(0xAB);
  EXPECT_EQ(host, expected);
  const auto parsed = ParseMultiRecords(host);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].dz, -4);
  EXPECT_EQ(parsed[1].flags, 0x01020304u);
}

// Makes a design of two components at y 0 and z 0 with the revision left at its default. The first
// component is the design's head record, which goes to the item's own graphic and hue; the others
// become its components.
std::unique_ptr<CHouseDesign> Design(uint32_t serial, int32_t use, int16_t x = 0) {
  auto d = std::make_unique<CHouseDesign>();
  d->serial = serial;
  d->useCount = use;
  d->x = x;
  d->components = {{1, 0, 0, 0, 0}, {100, 2, 1, 1, 0}};
  return d;
}

// Lists the cached serials from front to back, which makes the cache order itself testable.
std::vector<uint32_t> Serials() {
  std::vector<uint32_t> out;
  for (const auto& d : CMulticache::Designs()) out.push_back(d->serial);
  return out;
}

TEST_F(MultiTest, EvictionSkipsTheProtectedFrontAndPicksTheLastLeastUsed) {
  SetIntOption(u"HouseCacheSize", 5);  // protects only the first
  for (auto [serial, use] : {std::pair{1u, 0}, {2u, 3}, {3u, 1}, {4u, 1}, {5u, 2}})
    CMulticache::Insert(Design(serial, use), false);
  // Designs 3 and 4 tie at one use, and the one nearer the back goes. Design 1 has no uses at all
  // but is spared by its place at the front.
  CMulticache::Evict(-1);
  EXPECT_EQ(Serials(), (std::vector<uint32_t>{1, 2, 3, 5}));

  CMulticache::Clear();
  SetIntOption(u"HouseCacheSize", 300);  // protects the first 30
  // Design 31 has by far the most uses and still goes, because the protected front is never
  // weighed against it.
  for (uint32_t s = 1; s <= 31; ++s) CMulticache::Insert(Design(s, s == 31 ? 40 : 0), false);
  CMulticache::Evict(-1);
  EXPECT_EQ(CMulticache::Size(), 30u);
  EXPECT_EQ(CMulticache::Designs().back()->serial, 30u);  // only 31 lay beyond the front
}

TEST_F(MultiTest, CapacityBelowOneActsAsOneAndIsRewritten) {
  for (int32_t capacity : {0, -5}) {
    CMulticache::Clear();
    SetIntOption(u"HouseCacheSize", capacity);
    // With room for one design, the second insert pushes out the first although their use counts
    // are equal.
    CMulticache::Insert(Design(1, 1), true);
    CMulticache::Insert(Design(2, 1), true);
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{2})) << capacity;
    EXPECT_EQ(GetIntOption(u"HouseCacheSize"), 1);
  }
}

TEST_F(MultiTest, FindMatchesOnlyAtTheStoredPlaceAndMovesToFront) {
  MakeItem(1, 10, 20, 0);
  MakeItem(2, 30, 40, 0);
  auto a = Design(ItemSerial(1), 1, 10);
  a->y = 20;
  auto b = Design(ItemSerial(2), 1, 99);  // the house moved since
  CMulticache::Insert(std::move(b), true);
  // This one is appended behind the other design, so the later check of the front proves that the
  // lookup moved it.
  CMulticache::Insert(std::move(a), false);
  EXPECT_EQ(CMulticache::Find(ItemSerial(2)), nullptr);
  CHouseDesign* found = CMulticache::Find(ItemSerial(1));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->useCount, 2);
  EXPECT_EQ(CMulticache::Designs().front()->serial, ItemSerial(1));
  EXPECT_EQ(CMulticache::Find(0x40009999), nullptr);
}

TEST_F(MultiTest, DesignerAddAndRemoveChangeCountAndRevision) {
  // Design leaves its place at 0, 0, 0, so the item is put there to match the stored place.
  MakeItem(1, 0, 0, 0);
  CMulticache::Insert(Design(ItemSerial(1), 1), true);
  const HouseDesignComponent extra{200, 5, 1, 2, 3};
  EXPECT_EQ(CMulticache::AddComponent(ItemSerial(1), extra), 1);
  // The cache holds designs by unique_ptr, so this pointer stays good while the design remains
  // cached, and the later edits can be read through it.
  CHouseDesign* d = CMulticache::Designs().front().get();
  EXPECT_EQ(d->Count(), 3u);
  EXPECT_EQ(d->revision, 1u);
  EXPECT_EQ(d->components.back(), extra);
  CMulticache::RemoveComponent(ItemSerial(1), {100, 2, 1, 1, 0});
  EXPECT_EQ(d->Count(), 2u);
  EXPECT_EQ(d->revision, 2u);
  // A removal that matches nothing must leave the revision alone, since the revision tells whether
  // a design has changed.
  CMulticache::RemoveComponent(ItemSerial(1), {999, 0, 0, 0, 0});  // not there
  EXPECT_EQ(d->revision, 2u);
  EXPECT_EQ(CMulticache::AddComponent(0x40005555, extra), 0);
}

// The span only borrows the string's bytes. A string literal passed in becomes a temporary that
// lives until the end of the whole call expression, long enough for a loader called in it.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST_F(MultiTest, FileTextIsExactAndAgesOnEverySave) {
  auto d = Design(0x80000001u, 1, -3);
  d->revision = 7;
  d->y = 4;
  d->z = -2;
  d->components = {{1, 0, 0, 0, 0}, {65535, 1200, -1, 2, -3}};
  CMulticache::Insert(std::move(d), true);
  // The header line gives serial, revision, count, x, y, z and uses. The serial is written as a
  // signed number, so 0x80000001 becomes -2147483647, and the use count has already dropped from 1
  // to 0 in the text.
  EXPECT_EQ(BuildMulticacheText(),
            " ver 5\r\n-2147483647\t7\t2\t-3\t4\t-2\t0\r\n1\t0\t0\t0\t0\r\n65535\t1200\t-1\t2\t-3\r\n");
  BuildMulticacheText();
  EXPECT_EQ(CMulticache::Designs().front()->useCount, -1);  // may go negative
}

struct FileCase {
  const char* name;
  std::string text;
  std::vector<uint32_t> serials;
  // Component count of the front design; it is not looked at when no design is expected.
  size_t firstCount;
};

class MulticacheFileTest : public MultiTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(MulticacheFileTest, Parses) {
  const FileCase& c = GetParam();
  CMulticache::Insert(Design(99, 1), true);  // loading replaces the cache
  LoadMulticacheFromBytes(AsBytes(c.text));
  EXPECT_EQ(Serials(), c.serials);
  // Calling front on an empty cache would be undefined, so cases that load nothing stop at the
  // serials.
  if (!c.serials.empty()) {
    EXPECT_EQ(CMulticache::Designs().front()->Count(), c.firstCount);
  }
}

// A missing header is accepted, but version 4 loads nothing. A design with a count of 0 is
// dropped, as is one whose count exceeds the lines that follow: in CutOffAtTheEnd design 6 claims
// 3 and has 1, while the complete design 5 before it stays. Design 7 shows that a header with just
// serial, revision and count is enough. 99999999999 does not fit 32 bits, so its line yields no
// design.
INSTANTIATE_TEST_SUITE_P(
    Lines, MulticacheFileTest,
    ::testing::Values(
        FileCase{"Crlf", " ver 5\r\n5\t1\t2\t0\t0\t0\t3\r\n1\t0\t0\t0\t0\r\n2\t0\t1\t1\t0\r\n", {5}, 2},
        FileCase{"LfAndNoHeader", "5\t1\t1\t0\t0\t0\t3\n1\t0\t0\t0\t0\n", {5}, 1},
        FileCase{"VersionFour", " ver 4\n5\t1\t1\t0\t0\t0\t3\n1\t0\t0\t0\t0\n", {}, 0},
        FileCase{"BadAndShortLines",
                 "junk\n\n6\t1\t0\t0\t0\t0\t1\n7\t1\t2\n x\n1\t0\t0\t0\t0\n3\t4\n", {7}, 2},
        FileCase{"CountTooLarge", "8\t1\t2147483647\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {}, 0},
        FileCase{"CutOffAtTheEnd",
                 "5\t1\t1\t0\t0\t0\t1\n1\t0\t0\t0\t0\n6\t1\t3\t0\t0\t0\t1\n1\t0\t0\t0\t0\n", {5}, 1},
        FileCase{"SerialWithBit31", "-2147483647\t1\t1\t0\t0\t0\t1\n1\t0\t0\t0\t0\n",
                 {0x80000001u}, 1},
        FileCase{"HugeNumbersStopTheLine", "99999999999\t1\t1\t0\t0\t0\t1\n", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiTest, MissingUseCountDefaultsToOne) {
  // The header line stops after x, so y, z and the use count are all absent.
  LoadMulticacheFromBytes(AsBytes("5\t1\t1\t-2\n1\t0\t0\t0\t0\n"));
  ASSERT_EQ(CMulticache::Size(), 1u);
  EXPECT_EQ(CMulticache::Designs().front()->useCount, 1);
  EXPECT_EQ(CMulticache::Designs().front()->x, -2);
}

TEST_F(MultiTest, DesignRoundTripThroughTheFile) {
  testsupport::UseDataRoot(dir_.Path());
  // Account, shard and character name go into the path of the cache file, so they must be set
  // before anything is saved.
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "%s", "acct");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "%s", "Hero");
  SetCurrentShardName("Shard");
  CItem* house = MakeItem(1, kCentreX, kCentreY, 5);
  std::vector<HouseDesignComponent> records;
  // Gives offsets of -3 to 3 in x, -2 to 3 in y and heights 0, 20 and 40, so negative values pass
  // through the file too.
  for (int i = 0; i < 40; ++i)
    records.push_back({static_cast<uint16_t>(1000 + i), static_cast<uint16_t>(i),
                       static_cast<int16_t>(i % 7 - 3), static_cast<int16_t>(i / 7 - 2),
                       static_cast<int16_t>(i % 3 * 20)});
  StoreServerHouseDesign(ItemSerial(1), 12, records);
  EXPECT_EQ(house->graphic, 1);
  EXPECT_EQ(house->hue, 0);
  ASSERT_EQ(Records(house), records);
  // Saving lowers the use count by one, so it is noted beforehand for the comparison after
  // loading.
  const int32_t useBefore = CMulticache::Designs().front()->useCount;

  ASSERT_TRUE(SaveMulticache());
  const std::string path = dir_.Path() + "/" + BuildCharacterFilePath("Multicache.dat", false);
  const std::string saved = testsupport::ReadText(path);
  EXPECT_EQ(saved.rfind(" ver 5\r\n", 0), 0u);
  // Emptying the cache makes sure that what follows comes from the file.
  CMulticache::Clear();
  LoadMulticache();
  ASSERT_EQ(CMulticache::Size(), 1u);
  const CHouseDesign& d = *CMulticache::Designs().front();
  EXPECT_EQ(d.useCount, useBefore - 1);
  EXPECT_EQ(d.revision, 12u);
  // The 40 stored records are preceded by the head record, which makes 41.
  ASSERT_EQ(d.Count(), 41u);
  EXPECT_EQ(std::vector<HouseDesignComponent>(d.components.begin() + 1, d.components.end()), records);

  // The item's components are dropped so that only a rebuild from the loaded design can bring them
  // back.
  house->multiComponents->Clear();
  CMulticache::ApplyToMulti(ItemSerial(1));
  ASSERT_EQ(Records(house), records);
  const MultiComponentNode* n = house->multiComponents->head;
  EXPECT_EQ(n->object->x, kCentreX + records[0].dx);
  EXPECT_EQ(n->object->y, kCentreY + records[0].dy);
  EXPECT_EQ(n->object->z, 5 + records[0].dz);

  // An unchanged revision rebuilds from the cache and asks for nothing;
  // another drops the design.
  EXPECT_FALSE(HandleHouseRevision(ItemSerial(1), 12));
  // This must come after the check with revision 12, because a differing revision removes the
  // design that check needs.
  EXPECT_TRUE(HandleHouseRevision(ItemSerial(1), 13));
  EXPECT_EQ(CMulticache::Size(), 0u);

  // Before a character is chosen nothing is read or written.
  g_Config.playerName[0] = '\0';
  EXPECT_FALSE(SaveMulticache());
  SetCurrentShardName("");
}

}  // namespace
