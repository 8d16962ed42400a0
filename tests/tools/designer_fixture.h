// A small house for the designer's tests: tile data for floors, walls, a
// door and a low roof piece, an 8 x 8 multi and a corrupt one, a player on
// level 1, a main connection whose queued bytes the tests take.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_files.h"
#include "net/connection.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "tools/house_designer.h"
#include "tools/house_grid.h"
#include "world/multi.h"
#include "world/multicache.h"

namespace designertest {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHouse = 0x40000700;
constexpr uint32_t kPlayer = 0x00001000;
constexpr uint16_t kFloor = 1200, kWall = 1300, kDoor = 1310, kLowRoof = 1436, kBase = 12788;

class DesignerTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CHouseDesigner::ResetForTests();
    CMulticache::Clear();
    testdata::TileDataWriter tiles;
    testdata::StaticTileRecord flat, tall, roof;
    tall.height = 20;
    roof.height = 3;
    roof.flags = 0x10000000u;
    for (uint16_t g : {kFloor, kBase}) tiles.SetStatic(g, flat);
    for (uint16_t g : {kWall, kDoor}) tiles.SetStatic(g, tall);
    tiles.SetStatic(kLowRoof, roof);
    ParseTileData(tiles.Bytes());
    // Multi 0: an 8 x 8 foundation, x and y -4..3. Multi 1: a corrupt box.
    ASSERT_TRUE(testsupport::WriteMultiFiles(
        dir_.File("multi.idx"), dir_.File("multi.mul"),
        {{{kBase, 0, 0, 0, 1}, {kBase, -4, -4, 0, 1}, {kBase, 3, 3, 0, 1}},
         {{kBase, -100, 0, 0, 1}, {kBase, 100, 3, 0, 1}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
    connection_ = new CConnection();
    SetMainConnection(connection_);
  }
  void TearDown() override {
    // The tools leave their target cursor up; the next case starts without one.
    CHouseDesigner::CancelTarget();
    CHouseDesigner::ResetForTests();
    SetMainConnection(nullptr);
    delete connection_;
    CMulticache::Clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    HouseSupportTable().clear();
    WorldTest::TearDown();
  }
  static Bytes Catalogue(const std::vector<std::string>& lines) {
    std::string text = "h\nh\n";
    for (const auto& l : lines) text += l + "\n";
    return {text.begin(), text.end()};
  }
  CItem* MakeHouse(int32_t multiId = 0) {
    CItem* house = CreateItem(kHouse, 0x0EED, 0);
    house->SetMulti({int16_t(kCentreX), int16_t(kCentreY), 0}, multiId);
    return house;
  }
  // Designing with the player standing on level 1 of the house.
  CItem* Begin() {
    MakePlayer(kPlayer);
    g_PlayerObject->z = 7;
    CItem* house = MakeHouse();
    CHouseDesigner::ReloadCategories(kHouse);
    // Beginning re-reads the catalogues from the (empty) data directory.
    const auto doors = Catalogue({"0 1310 0 0 0 0 0 0 0"});
    CHouseDesigner::SetCategoryTable(kHouseDoors, doors);
    return house;
  }
  // The queued bytes, taken.
  Bytes Sent() {
    const auto pending = connection_->PendingSend();
    Bytes out(pending.begin(), pending.end());
    SetMainConnection(nullptr);
    delete connection_;
    connection_ = new CConnection();
    SetMainConnection(connection_);
    return out;
  }
  static Bytes D7(uint16_t sub, std::vector<int32_t> args) {
    const size_t length = 10 + 5 * args.size();
    Bytes b{0xD7, uint8_t(length >> 8), uint8_t(length), 0, 0, 0x10, 0, uint8_t(sub >> 8),
            uint8_t(sub)};
    for (int32_t a : args) {
      const uint32_t v = static_cast<uint32_t>(a);
      b.insert(b.end(), {0, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
    b.push_back(0x0A);
    return b;
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string& call : testsupport::ShownMessages())
      if (call.starts_with("ShowSystemMessage:")) out.push_back(call);
    return out;
  }
  static int Count(CItem* house, uint16_t graphic) {
    int n = 0;
    for (auto* node = house->multiComponents->head; node; node = node->next)
      if (node->object && node->object->graphic == graphic) ++n;
    return n;
  }
  void Aim(int32_t tool, int32_t selection, int32_t tx, int32_t ty) {
    CHouseDesigner::SetMode(tool);
    CHouseDesigner::SetSelection(selection);
    CHouseDesigner::PreviewPlacementAt(tx, ty, true);
  }
  testsupport::TempDir dir_;
  CConnection* connection_ = nullptr;
};

}  // namespace designertest
