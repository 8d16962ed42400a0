// The multi placement preview.
#include <gtest/gtest.h>

#include "core/data_files.h"
#include "core/remap.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "world/multi_preview.h"
#include "world/roof.h"

using namespace worldtest;

namespace {

// Loads component lists into the placement preview, from a small multi file or from arrays of
// numbers, and checks the parts it puts into the world. The fixture creates the global preview and
// maps the files it has just written. Each test then loads a list, calls PlaceParts with a tile,
// and reads the result back through PreviewParts until ClearParts empties it.
class PreviewTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_MultiPreview = new CMultiPreview();
    ASSERT_TRUE(testsupport::WriteMultiFiles(
        dir_.File("multi.idx"), dir_.File("multi.mul"),
        {{{500, 0, 0, 0, 0}, {600, 1, 1, 5, 0}, {601, 3, 0, 7, 1}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
  }
  void TearDown() override {
    // The preview and both file slots are global, so they are reset here for the next test. dir_
    // outlives this call, as it is destroyed with the fixture object.
    delete g_MultiPreview;
    g_MultiPreview = nullptr;
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    WorldTest::TearDown();
  }
  testsupport::TempDir dir_;
};

TEST_F(PreviewTest, OffsetsAreRelativeToTheReferenceAndFlagsZeroIsIncluded) {
  ASSERT_TRUE(g_MultiPreview->LoadMulti(0, 2, 3, 0));
  const MultiPreviewList* list = g_MultiPreview->List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->name, "multi");
  ASSERT_EQ(list->components.size(), 3u);
  // The second row lies at (1, 1, 5) and the reference is (2, 3, 0): 1 - 2 = -1, 1 - 3 = -2, 5 - 0
  // = 5.
  EXPECT_EQ(list->components[1].dx, -1);
  EXPECT_EQ(list->components[1].dy, -2);
  EXPECT_EQ(list->components[1].dz, 5);
  // No data keeps the list.
  EXPECT_FALSE(g_MultiPreview->LoadMulti(9, 0, 0, 0));
  // A failed load leaves even the pointer unchanged, so the list taken before it is still the
  // current one.
  EXPECT_EQ(g_MultiPreview->List(), list);
}

TEST_F(PreviewTest, PartsStandOnTheHighestSurfaceAndLastOneFrame) {
  // A 10-high surface at the pointer's tile.
  testdata::TileDataWriter tiles;
  testdata::StaticTileRecord floorTile;
  floorTile.flags = 0x200;
  floorTile.height = 10;
  tiles.SetStatic(900, floorTile);
  ASSERT_TRUE(ParseTileData(tiles.Bytes()));
  // Statics count as hidden from view until a player stands in the world
  // and the roof cut-off has been worked out around it.
  MakePlayer();
  CStaticObject* floor = CreateStaticObject(900);
  floor->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  UpdateRoofCutoff();

  ASSERT_TRUE(g_MultiPreview->LoadMulti(0, 0, 0, 0));
  g_MultiPreview->PlaceParts(kCentreX, kCentreY);
  ASSERT_EQ(PreviewParts().size(), 3u);
  const CPreviewPart* third = PreviewParts()[2];
  EXPECT_EQ(third->x, kCentreX + 3);
  // The surface's top is at 0 + 10, and the third row adds its own z of 7, which makes 17. Its x
  // offset of 3 counts from the pointer's tile.
  EXPECT_EQ(third->z, 17);
  EXPECT_EQ(third->tag, 1);
  EXPECT_TRUE(third->IsPreviewPart());
  g_MultiPreview->ClearParts();
  EXPECT_TRUE(PreviewParts().empty());

  // After End nothing is drawn.
  EXPECT_FALSE(g_MultiPreview->End());
  EXPECT_EQ(g_MultiPreview->List(), nullptr);
  // With no list loaded, placing is a harmless no-op that adds no parts.
  g_MultiPreview->PlaceParts(kCentreX, kCentreY);
  EXPECT_TRUE(PreviewParts().empty());
}

TEST_F(PreviewTest, ObjectListsAndTheGridWindow) {
  // Five numbers make one entry: graphic, hue, x, y, z. Only the low bits of the first two count,
  // so 0x10001 gives graphic 1 and 0x20026 gives hue 0x26 = 38.
  const uint32_t entries[] = {0x10001, 0x20026, 1005, 1004, 3,  // graphic 1, hue 38
                              700, 0, 1000 + 40, 1000, 0};     // beyond the grid window
  ASSERT_TRUE(g_MultiPreview->LoadObjectList(2, entries, 1000, 1000, 0));
  const MultiPreviewList* list = g_MultiPreview->List();
  EXPECT_EQ(list->name, "objlist");
  ASSERT_EQ(list->components.size(), 2u);
  EXPECT_EQ(list->components[0].graphic, 1);
  EXPECT_EQ(list->components[0].hue, 38);
  EXPECT_EQ(list->components[0].dx, 5);
  EXPECT_EQ(list->components[0].dz, 3);
  g_MultiPreview->SetHue(0);
  EXPECT_EQ(list->components[0].hue, 0);
  // The part that would land beyond the 64-tile window is not made.
  g_MultiPreview->PlaceParts(kCentreX, kCentreY);
  // Both components stay in the list; the window is applied only when parts are placed. The second
  // has dx 1040 - 1000 = 40, which is too far from the centre.
  EXPECT_EQ(PreviewParts().size(), 1u);
  g_MultiPreview->ClearParts();
  // A count beyond the entries given is cut to them.
  EXPECT_TRUE(g_MultiPreview->LoadObjectList(9, entries, 0, 0, 0));
  EXPECT_EQ(g_MultiPreview->List()->components.size(), 2u);
}

TEST_F(PreviewTest, PartsShowTheArtSubstituteOfTheirGraphic) {
  CDefRemapTable remap;
  remap.AddEntry(DefRemapEntry{uint16_t(0x4000 + 600), {uint16_t(0x4000 + 601)}, 0});
  // Puts the old table back even when an ASSERT leaves the test early. It is declared after remap,
  // so it is destroyed first and the global never points at a dead table. saved is initialised
  // before the constructor body overwrites the global.
  struct RemapScope {
    CDefRemapTable* saved = g_ArtDefRemap;
    explicit RemapScope(CDefRemapTable* table) { g_ArtDefRemap = table; }
    ~RemapScope() { g_ArtDefRemap = saved; }
  } scope(&remap);
  struct Row {
    uint32_t graphic;
    uint16_t wantGraphic, wantDisplay;
  };
  // The server's graphic keeps its low 14 bits; art.def names what is drawn.
  for (const Row& row : {Row{600, 600, 601}, Row{0x8000 + 600, 600, 601}, Row{602, 602, 602}}) {
    // 0x8000 + 600 loses its high bit and becomes 600, which the table, keyed at 0x4000 + 600,
    // shows as 601. 602 has no entry and is shown as itself.
    SCOPED_TRACE(row.graphic);
    const uint32_t entries[] = {row.graphic, 5, 1000, 1000, 0};
    ASSERT_TRUE(g_MultiPreview->LoadObjectList(1, entries, 1000, 1000, 0));
    g_MultiPreview->PlaceParts(kCentreX, kCentreY);
    ASSERT_EQ(PreviewParts().size(), 1u);
    const CPreviewPart* part = PreviewParts()[0];
    EXPECT_EQ(part->graphic, row.wantGraphic);
    EXPECT_EQ(part->displayGraphic, row.wantDisplay);
    EXPECT_EQ(part->hue, 5);
    EXPECT_EQ(part->displayHue, 5);
    g_MultiPreview->ClearParts();
  }
}

}  // namespace
