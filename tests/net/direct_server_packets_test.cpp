// The data-file rewrites a direct server sends: tile-data groups, art,
// multis and skill records reach the bounded writers only in direct-server
// mode, and malformed forms write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "handlers/packet_handlers.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "world/world_objects.h"

namespace {

using namespace worldtest;
using testdata::TileDataWriter;

// The left operand is taken by value, so chains such as Be32(0) + Be32(7) + land build a packet
// body from left to right and leave the named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Most significant byte first, as the handlers expect their 32-bit fields: 600 becomes 00 00 02
// 58.
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// Built just before its handler runs (see Packet()).
Bytes Var(uint8_t id, const Bytes& body) {
  KeepAnswers();
  Bytes p{id, 0, 0};
  // The stored length counts the id and the two length bytes, so a two-byte body gives 5. A body
  // over 65532 bytes would wrap the 16-bit value.
  StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.size() + 3));
  return p + body;
}

// Gives each test its own data directory with known tile data and the mode switched on. Tests send
// packets straight to the handlers, then compare either the raw file (TileFile) or one indexed
// record (Record).
class DirectServerPackets : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(testsupport::WriteMinimalDataDirectory(dir_.Path()));
    ASSERT_TRUE(TileDataWriter().Write(dir_.File("tiledata.mul")));
    // File state from before must be shut down first, because the -r directory set next has to be
    // in place when FileManager::init runs and the files are opened again.
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine(("-r " + dir_.Path()).c_str());
    FileManager::init();
    InitCacheFilePath();
    OpenAllDataFiles();
    ASSERT_TRUE(LoadTileData());
    g_Config.hasEditServer = true;
  }
  // Files are closed here while the directory still exists: dir_ is a member and is destroyed only
  // after TearDown. The mode flag is global, so it is cleared for later tests.
  void TearDown() override {
    CheckKeptAnswers();
    g_Config.hasEditServer = false;
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine("");
    WorldTest::TearDown();
  }
  Bytes TileFile() const { return testsupport::ReadBytes(dir_.File("tiledata.mul")); }
  // Short groups are padded with 0xEE up to padTo bytes after the group number, which gives a
  // 1288-byte body by default. Passing 0 sends the data at its exact size.
  static Bytes TilePacket(uint32_t group, const Bytes& data, size_t padTo = 1284) {
    Bytes body = Be32(group) + data;
    if (data.size() < padTo) body.resize(4 + padTo, 0xEE);
    return Var(0x41, body);
  }
  // Copies the record out of the reader's memory. A missing record and one of length zero both
  // come back empty.
  static Bytes Record(DataFileSlot index, DataFileSlot data, int32_t id, uint32_t* extra) {
    int32_t length = 0;
    const uint8_t* p = GetIndexedRecord(index, data, id, &length, extra);
    return p ? Bytes(p, p + length) : Bytes{};
  }

  testsupport::TempDir dir_;
};

TEST_F(DirectServerPackets, TileDataGroupsAreWrittenInFileLayoutLittleEndian) {
  TileDataWriter changed;
  // A group holds 32 tiles, so entry 5 of group 3 is land tile 101.
  changed.SetLand(3 * 32 + 5, {0x12345678, 0x0ABC, "marsh"});
  // Static groups start at 512: group 600 is static group 88, and its entry 7 is static tile 88 *
  // 32 + 7 = 2823.
  changed.SetStatic((600 - 512) * 32 + 7,
                    {0x00200040, 9, 2, 0x01020304, 0x1122, 0x3344, 0x5566, 7, "barrel"});
  HandleTileDataUpdatePacket(TilePacket(3, changed.NetworkGroup(3)));
  HandleTileDataUpdatePacket(TilePacket(600, changed.NetworkGroup(600)));
  // Comparing the whole file also shows that the other groups stay untouched and that no 0xEE
  // padding was written.
  EXPECT_EQ(TileFile(), changed.Bytes());
  // The tables in memory must follow the file without a reload.
  EXPECT_EQ(GetLandTileEntry(3 * 32 + 5)->textureId, 0x0ABC);
  EXPECT_EQ(GetStaticTileEntry((600 - 512) * 32 + 7)->height, 7);
}

TEST_F(DirectServerPackets, GroupsOutOfRangeOrCutShortAreDropped) {
  TileDataWriter changed;
  changed.SetStatic((600 - 512) * 32, {0x40, 1, 1, 1, 1, 1, 1, 1, "x"});
  const Bytes before = TileFile();
  // The payload is a complete group, so the group number alone is the reason to drop it.
  HandleTileDataUpdatePacket(TilePacket(1024, changed.NetworkGroup(600)));
  Bytes shortGroup = changed.NetworkGroup(600);
  shortGroup.pop_back();
  // Without padTo 0 the padding would replace the missing byte and the group would look complete.
  HandleTileDataUpdatePacket(TilePacket(600, shortGroup, 0));
  // Two bytes end inside the four-byte group number.
  HandleTileDataUpdatePacket(Var(0x41, Bytes{0, 0}));
  EXPECT_EQ(TileFile(), before);

  // With the mode off nothing is written.
  g_Config.hasEditServer = false;
  HandleTileDataUpdatePacket(TilePacket(600, changed.NetworkGroup(600)));
  EXPECT_EQ(TileFile(), before);
}

TEST_F(DirectServerPackets, ArtIsWrittenDeletedOrDroppedWhenItsLengthRunsPast) {
  const Bytes land(2048, 0x5A);
  // The body is the art id, the index entry's extra value, the data length and the data.
  HandleArtUpdatePacket(Var(0x42, Be32(0) + Be32(7) + Be32(2048) + land));
  uint32_t extra = 0;
  EXPECT_EQ(Record(kSlotArtIdx, kSlotArt, 0, &extra), land);
  EXPECT_EQ(extra, 7u);

  // A length past the packet end drops the packet.
  HandleArtUpdatePacket(Var(0x42, Be32(0) + Be32(8) + Be32(4096) + Bytes(2048, 0x11)));
  // The record still holds 0x5A, so not even the 2048 bytes that did arrive were written.
  EXPECT_EQ(Record(kSlotArtIdx, kSlotArt, 0, &extra), land);

  // 0xFFFFFFFF deletes without data.
  HandleArtUpdatePacket(Var(0x42, Be32(0) + Be32(9) + Be32(0xFFFFFFFFu)));
  EXPECT_TRUE(Record(kSlotArtIdx, kSlotArt, 0, &extra).empty());
}

TEST_F(DirectServerPackets, MultiAndSkillRecordsAreWritten) {
  // Two records big-endian and five stray bytes: only whole records go.
  const Bytes records = Bytes{0x12, 0x34, 0xFF, 0xFE, 0x00, 0x02, 0x00, 0x03, 0, 0, 0, 1} +
                        Bytes{0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0, 0, 0, 0} +
                        Bytes{1, 2, 3, 4, 5};
  // After the id and the extra value 44 come 29 bytes: two records of 12, and a rest of 5 that is
  // left out.
  HandleMultiUpdatePacket(Var(0x92, Be32(0) + Be32(44) + records));
  uint32_t extra = 0;
  // Each field is swapped by its own width: four 16-bit values (12 34 becomes 34 12), then one
  // 32-bit value (0 0 0 1 becomes 1 0 0 0).
  EXPECT_EQ(Record(kSlotMultiIdx, kSlotMulti, 0, &extra),
            (Bytes{0x34, 0x12, 0xFE, 0xFF, 0x02, 0x00, 0x03, 0x00, 1, 0, 0, 0,
                   0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(extra, 44u);
  // A multi id above 0x7FFFFFFF is dropped.
  HandleMultiUpdatePacket(Var(0x92, Be32(0x80000000u) + Be32(45) + Bytes(12, 0)));
  // The dropped packet carried 12 bytes and extra 45, so a write to record 0 would show in either
  // check.
  EXPECT_EQ(Record(kSlotMultiIdx, kSlotMulti, 0, &extra).size(), 24u);
  EXPECT_EQ(extra, 44u);

  const Bytes skill = {1, 'A', 'n', 'a', 't', 'o', 'm', 'y', 0};
  // A single id byte comes before the extra value here, and the skill bytes are stored as they
  // arrive.
  HandleSkillEntryUpdatePacket(Var(0x94, Bytes{0} + Be32(3) + skill));
  EXPECT_EQ(Record(kSlotSkillsIdx, kSlotSkills, 0, &extra), skill);
  EXPECT_EQ(extra, 3u);

  // With the mode off nothing is written.
  g_Config.hasEditServer = false;
  HandleSkillEntryUpdatePacket(Var(0x94, Bytes{0} + Be32(4) + Bytes{9, 9}));
  HandleMultiUpdatePacket(Var(0x92, Be32(0) + Be32(46) + Bytes(12, 0)));
  // Both packets carried records of another size, so unchanged contents and size show that neither
  // was written.
  EXPECT_EQ(Record(kSlotSkillsIdx, kSlotSkills, 0, &extra), skill);
  EXPECT_EQ(Record(kSlotMultiIdx, kSlotMulti, 0, &extra).size(), 24u);
}

}  // namespace
