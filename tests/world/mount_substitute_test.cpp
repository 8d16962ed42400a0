// A mount whose body the body remap holds is drawn as the substitute
// graphic its remapped body chooses (eight of them), hued by the remap
// entry when the mount item has no hue of its own.
#include <gtest/gtest.h>

#include <string>

#include "core/remap.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "world/mobile_frames.h"
#include "world/picking.h"

namespace {

using namespace worldtest;

constexpr uint16_t kMountItem = 16016;  // a row of the rider table, mount body 276

class MountSubstitute : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    saved_ = g_BodyDefRemap;
    // Each substitute graphic animates as a body of its own (601..608),
    // and so does the mount item itself (650), so that every choice shows.
    testdata::TileDataWriter w;
    for (uint16_t g = 16031; g <= 16038; ++g) {
      testdata::StaticTileRecord r;
      r.animId = uint16_t(601 + (g - 16031));
      r.name = "substitute";
      w.SetStatic(g, r);
    }
    testdata::StaticTileRecord own;
    own.animId = 650;
    own.name = "mount";
    w.SetStatic(kMountItem, own);
    ParseTileData(w.Bytes());
  }
  void TearDown() override {
    g_BodyDefRemap = saved_;
    WorldTest::TearDown();
  }
  CDefRemapTable* saved_ = nullptr;
};

TEST_F(MountSubstitute, TheRemappedBodyChoosesTheSubstitute) {
  ASSERT_EQ(GetMountBody(kMountItem), 276);
  struct Case {
    int32_t remapped;
    uint16_t substitute;
  };
  const Case cases[] = {{200, 16031}, {226, 16032}, {228, 16033}, {204, 16034}, {210, 16035},
                        {218, 16036}, {219, 16037}, {5, 16038},   {201, 16038}, {227, 16038}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.remapped) + " -> " + std::to_string(c.substitute));
    CBodyDefRemapTable remap;
    const std::string line = "276 {" + std::to_string(c.remapped) + "} 33\r\n";
    remap.LoadBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    ASSERT_TRUE(remap.Contains(276));
    g_BodyDefRemap = &remap;

    auto* rider = new CMobile(0x20, 400, 0);
    rider->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
    CItem* mount = CreateItem(ItemSerial(1), kMountItem, 0);
    ASSERT_TRUE(mount->EquipOnMobile(rider, 25));

    mobile_frames::Mount m;
    ASSERT_TRUE(mobile_frames::MountOf(rider, 0, m));
    EXPECT_EQ(m.body, 601 + (c.substitute - 16031)) << "drawn as the substitute graphic";
    EXPECT_EQ(m.row, nullptr) << "the substitutes are no rows of the rider table";
    EXPECT_EQ(m.hue, 33) << "the remap entry's hue, the item having none";
    // A hue of the item's own is kept.
    mount->hue = 0x0455;
    ASSERT_TRUE(mobile_frames::MountOf(rider, 0, m));
    EXPECT_EQ(m.body, 601 + (c.substitute - 16031));
    EXPECT_EQ(m.hue, NormalizeHue(0x0455));

    rider->Release();
    g_BodyDefRemap = saved_;
  }
  // Without the remap the mount is its rider table row.
  g_BodyDefRemap = nullptr;
  auto* rider = new CMobile(0x21, 400, 0);
  rider->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  ASSERT_TRUE(CreateItem(ItemSerial(2), kMountItem, 0)->EquipOnMobile(rider, 25));
  mobile_frames::Mount m;
  ASSERT_TRUE(mobile_frames::MountOf(rider, 0, m));
  ASSERT_NE(m.row, nullptr);
  EXPECT_EQ(m.body, 276);
  rider->Release();
}

}  // namespace
