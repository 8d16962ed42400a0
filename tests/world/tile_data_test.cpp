// Tile data: the layout of tiledata.mul, short files, and the bounded group
// rewrites of a direct server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "core/file_manager.h"
#include "core/report.h"
#include "core/process.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"

namespace {

using testdata::TileDataWriter;
using worldtest::WorldTest;

// Checks how the bytes of tiledata.mul become the land and static tables, and how single groups
// are written back. Sample() builds one image, which the tests parse from memory or write to a
// temporary folder and load from there. Lookups by graphic then read the tables, so each test
// parses or loads its own data before it looks. TearDown shuts the file manager down and clears
// the command line before the base fixture is torn down.
class TileData : public WorldTest {
 protected:
  void TearDown() override {
    FileManager::shutdown();
    SetRawCommandLine("");
    WorldTest::TearDown();
  }
  static TileDataWriter Sample() {
    TileDataWriter w;
    // A group holds 32 entries, so this is land graphic 2 * 32 + 6 = 70, and the static set below
    // is 31 * 32 + 8 = 1000. The tests look them up by those plain numbers.
    w.SetLand(2 * 32 + 6, {0x40, 77, "rock"});
    w.SetLand(0x3FFF, {0x1, 5, "last land"});
    w.SetStatic(31 * 32 + 8, {0x200000, 12, 3, 0x00050007, 0x1234, 0x0456, 0x0789, 9,
                              "twenty characters!!!"});
    w.SetStatic(0x3FFF, {0x800, 1, 0, 0, 0, 0, 0, 2, "last static"});
    return w;
  }
};

TEST_F(TileData, EntryIOfGroupGIsGraphicGTimes32PlusI) {
  const TileDataWriter w = Sample();
  ASSERT_EQ(w.Bytes().size(), kTileDataFileBytes);
  ASSERT_TRUE(ParseTileData(w.Bytes()));
  const LandTileEntry* rock = GetLandTileEntry(70);
  EXPECT_EQ(rock->flags, 0x40u);
  EXPECT_EQ(rock->textureId, 77);
  // A name may fill all 20 bytes and leave no room for a null, as the chest's does, so the read is
  // bounded.
  EXPECT_EQ(std::string(rock->name, strnlen(rock->name, 20)), "rock");
  EXPECT_EQ(GetLandTileEntry(0x3FFF)->textureId, 5);
  const StaticTileEntry* chest = GetStaticTileEntry(1000);
  EXPECT_EQ(chest->flags, 0x200000u);
  EXPECT_EQ(chest->weight, 12);
  EXPECT_EQ(chest->quality, 3);
  EXPECT_EQ(chest->misc, 0x00050007u);
  EXPECT_EQ(chest->animId, 0x1234);
  EXPECT_EQ(chest->hue, 0x0456);
  EXPECT_EQ(chest->word14, 0x0789);
  EXPECT_EQ(chest->height, 9);
  EXPECT_EQ(std::string(chest->name, 20), "twenty characters!!!");
  EXPECT_EQ(GetStaticTileEntry(0x3FFF)->height, 2);
  // Graphics end at 0x3FFF; a lookup just outside either end gives null.
  EXPECT_EQ(GetStaticTileEntry(0x4000), nullptr);
  EXPECT_EQ(GetStaticTileEntry(-1), nullptr);
  EXPECT_TRUE(IsContainerGraphic(1000));
  // A map static takes its amount and hue from its tile data.
  CStaticObject* s = CreateStaticObject(1000);
  // The amount is the low word of misc: 0x00050007 gives 7.
  EXPECT_EQ(s->amount, 7);
  EXPECT_EQ(s->hue, 0x0456);
  EXPECT_EQ(s->GetHeight(), 9);
  s->Release();
}

TEST_F(TileData, AShortFileFillsWhatItHoldsAndLeavesTheRestZero) {
  const TileDataWriter w = Sample();
  const auto& bytes = w.Bytes();
  // Cut inside the static groups: the land entries are all there.
  const size_t cut = testdata::StaticEntryOffset(1000) + 10;
  // Entry 1000 is cut after ten bytes, and its flags read 0 instead of the sample's 0x200000.
  EXPECT_FALSE(ParseTileData(std::span(bytes.data(), cut)));
  EXPECT_EQ(GetLandTileEntry(0x3FFF)->textureId, 5);
  EXPECT_EQ(GetStaticTileEntry(1000)->flags, 0u);
  // Empty input fails too, and wipes what the previous parse filled: land 70 had texture 77 and
  // now reads 0.
  EXPECT_FALSE(ParseTileData({}));
  EXPECT_EQ(GetLandTileEntry(70)->textureId, 0);
}

TEST_F(TileData, MissingFileIsReportedAndLeavesZeroTables) {
  testsupport::TempDir dir;
  testsupport::UseDataRoot(dir.Path());
  EXPECT_FALSE(LoadTileData());
  EXPECT_NE(std::string(LastReportText()).find("tiledata.mul"), std::string::npos);
  EXPECT_EQ(GetStaticTileEntry(1000)->flags, 0u);
}

TEST_F(TileData, GroupWritesStayInsideTheFileAndItsGroups) {
  testsupport::TempDir dir;
  const std::string path = dir.File("tiledata.mul");
  ASSERT_TRUE(Sample().Write(path));
  testsupport::UseDataRoot(dir.Path());
  ASSERT_TRUE(LoadTileData());

  TileDataWriter changed = Sample();
  changed.SetLand(70, {0x80, 78, "moss"});
  changed.SetStatic(1000, {0x800, 1, 0, 0, 0, 0, 0, 4, "pile"});
  // Group 2 covers land 64 to 95. Static groups count from 512, so 512 + 31 covers statics 992 to
  // 1023.
  EXPECT_TRUE(WriteLandTileDataGroup(2, changed.Group(2)));
  EXPECT_TRUE(WriteStaticTileDataGroup(512 + 31, changed.Group(512 + 31)));
  EXPECT_EQ(GetLandTileEntry(70)->textureId, 78);
  EXPECT_EQ(GetStaticTileEntry(1000)->height, 4);
  // The file holds the change and kept its size.
  const auto onDisk = testsupport::ReadBytes(path);
  EXPECT_EQ(onDisk, changed.Bytes());

  // Groups outside their kind's range, and short data, are refused.
  const auto land = changed.Group(2);
  const auto statics = changed.Group(512);
  // These four numbers lie just outside the ranges 0 to 511 for land and 512 to 1023 for statics.
  // Group 600 is in range and is refused for its 100 bytes alone.
  EXPECT_FALSE(WriteLandTileDataGroup(512, land));
  EXPECT_FALSE(WriteLandTileDataGroup(-1, land));
  EXPECT_FALSE(WriteStaticTileDataGroup(511, statics));
  EXPECT_FALSE(WriteStaticTileDataGroup(1024, statics));
  EXPECT_FALSE(WriteStaticTileDataGroup(600, std::span(statics).first(100)));
  EXPECT_EQ(testsupport::ReadBytes(path).size(), kTileDataFileBytes);
}

TEST_F(TileData, AFileThatCannotBeUpdatedIsNeverCreatedAndTheChangeStaysInMemory) {
  testsupport::TempDir dir;
  const std::string path = dir.File("tiledata.mul");
  ASSERT_TRUE(Sample().Write(path));
  testsupport::UseDataRoot(dir.Path());
  ASSERT_TRUE(LoadTileData());
  ASSERT_EQ(std::remove(path.c_str()), 0);
  TileDataWriter changed = Sample();
  changed.SetLand(70, {0x80, 99, "moss"});
  // The write returns true although the file is gone, so the result alone does not tell that the
  // disk was updated.
  EXPECT_TRUE(WriteLandTileDataGroup(2, changed.Group(2)));
  EXPECT_EQ(GetLandTileEntry(70)->textureId, 99);
  struct stat st {};
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

}  // namespace
