// Animated tiles, animation info, the palette and grey table, and the
// animation frame getter.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/anim_data.h"
#include "world/animated_items.h"
#include "world/animation_frames.h"
#include "core/equip_conv.h"
#include "core/memory.h"
#include "platform/display.h"
#include "tests/core/data_root_fixture.h"
#include "tests/support/anim_writers.h"
#include "tests/support/sample_anim.h"
#include "tests/support/startup_data.h"
#include "world/terrain.h"
#include "world/world_objects.h"
#include "core/data_files.h"

namespace {

// An item that counts how often it is taken out of the grid and put back.
class CountingItem : public CStaticObject {
 public:
  explicit CountingItem(uint16_t tile) {
    graphic = tile;
    placed = 1;
    AddToAnimatedList(this);
  }
  ~CountingItem() override { RemoveFromAnimatedList(this); }
  void LinkIntoGrid() override {
    ++links;
    placed = 1;
  }
  void UnlinkFromGrid() override {
    ++unlinks;
    placed = 0;
  }
  // Seen whenever placed: these tests have no player or roof state.
  bool IsHiddenFromView() override { return placed == 0; }
  int links = 0, unlinks = 0;
};

class AnimDataTest : public DataRootTest {
 protected:
  void SetUp() override {
    DataRootTest::SetUp();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    testsupport::ClearHeadlessMessageBoxes();
  }
  void TearDown() override {
    FreeAnimData();
    DataRootTest::TearDown();
  }
  // Runs ticks until the next tick count is a multiple of `n`.
  static void AlignTick(uint32_t n) {
    while ((GetAnimatedTileTick() + 1) % n != 0) TickAnimatedItems();
  }
  void LoadRecords(const std::vector<testsupport::AnimDataRecord>& records) {
    ASSERT_TRUE(testsupport::WriteAnimData(File("animdata.mul"), records));
    Open();
    LoadAnimData();
  }
};

testsupport::AnimDataRecord Tile(uint8_t count, uint8_t interval, uint8_t start = 0,
                                 uint8_t delay = 0) {
  testsupport::AnimDataRecord r;
  for (int i = 0; i < 64; ++i) r.offsets[i] = static_cast<int8_t>(10 + i);
  r.frameCount = count;
  r.interval = interval;
  r.startFrame = start;
  r.startDelay = delay;
  return r;
}

TEST_F(AnimDataTest, ItemsStepThroughTheirFramesOnTheirTicks) {
  LoadRecords({Tile(0, 0), Tile(3, 2)});
  CountingItem item(1);
  AlignTick(2);
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    TickAnimatedItems();
    seen.push_back(item.increment - 10);
  }
  // Even ticks advance: frames 1, 2, 0, 1; odd ticks leave the frame alone.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 2, 0, 0, 1, 1}));
  EXPECT_EQ(item.unlinks, 4);
  EXPECT_EQ(item.links, 4);
}

TEST_F(AnimDataTest, ItemsOfOneTileAdvanceTheSharedFrameOncePerTick) {
  LoadRecords({Tile(5, 1)});
  CountingItem a(0), b(0);
  for (int i = 1; i <= 3; ++i) {
    TickAnimatedItems();
    EXPECT_EQ(GetAnimDataEntry(0)->currentFrame, i);
    EXPECT_EQ(a.increment, 10 + i);
    EXPECT_EQ(b.increment, 10 + i);
  }
}

TEST_F(AnimDataTest, CountsAndFramesFromTheFileNeverReachPastTheOffsets) {
  // Count 0 with a wild start frame, a count above 64, and a start frame
  // beyond a small count.
  LoadRecords({Tile(0, 1, 200), Tile(100, 1, 70), Tile(3, 1, 50)});
  CountingItem none(0), many(1), late(2);
  for (int i = 0; i < 70; ++i) {
    TickAnimatedItems();
    EXPECT_EQ(none.increment, 10);  // stays on its first offset
    EXPECT_LT(GetAnimDataEntry(1)->currentFrame, 64);
    EXPECT_LT(GetAnimDataEntry(2)->currentFrame, 3);
  }
}

// A tile whose record names no frames wraps to its first frame on its first
// step, whatever frame its record starts on.
TEST_F(AnimDataTest, ATileWithoutFramesStepsToItsFirstOffset) {
  LoadRecords({Tile(0, 1, 5), Tile(0, 1, 63)});
  CountingItem five(0), last(1);
  TickAnimatedItems();
  EXPECT_EQ(GetAnimDataEntry(0)->currentFrame, 0);
  EXPECT_EQ(five.increment, 10);
  EXPECT_EQ(last.increment, 10);
}

// The 64 offsets, exactly: a count of 64 visits every one of them before it
// wraps, and a count of 65 behaves as 64.
TEST_F(AnimDataTest, SixtyFourFramesAreTheLimit) {
  LoadRecords({Tile(64, 1), Tile(65, 1), Tile(63, 1)});
  CountingItem all(0), over(1), under(2);
  std::vector<int> seenAll, seenOver, seenUnder;
  for (int i = 0; i < 64; ++i) {
    TickAnimatedItems();
    seenAll.push_back(all.increment - 10);
    seenOver.push_back(over.increment - 10);
    seenUnder.push_back(under.increment - 10);
  }
  std::vector<int> expected;
  for (int i = 1; i <= 64; ++i) expected.push_back(i % 64);
  EXPECT_EQ(seenAll, expected);
  EXPECT_EQ(seenOver, expected);
  std::vector<int> expectedUnder;
  for (int i = 1; i <= 64; ++i) expectedUnder.push_back(i % 63);
  EXPECT_EQ(seenUnder, expectedUnder);
}

TEST_F(AnimDataTest, HiddenItemsAndGraphicsOutsideTheTableAreSkipped) {
  LoadRecords({Tile(2, 1)});
  CountingItem hidden(0), outside(0);
  hidden.placed = 0;
  outside.graphic = 20000;
  TickAnimatedItems();
  EXPECT_EQ(hidden.links + hidden.unlinks, 0);
  EXPECT_EQ(outside.links + outside.unlinks, 0);
}

TEST_F(AnimDataTest, TheWalkStopsAtTheFirstObjectThatIsNoLongerLive) {
  LoadRecords({Tile(2, 1)});
  CountingItem later(0);
  CountingItem head(0);  // linked at the head, in front of `later`
  UnregisterLiveObject(&head);
  TickAnimatedItems();
  EXPECT_EQ(head.links, 0);
  EXPECT_EQ(later.links, 0);
  RegisterLiveObject(&head);
  TickAnimatedItems();
  EXPECT_EQ(head.links, 1);
  EXPECT_EQ(later.links, 1);
}

TEST_F(AnimDataTest, WithoutTheFileItemsAreRelinkedEveryEighthTickAtOffsetZero) {
  Open();
  LoadAnimData();
  CountingItem item(3);
  item.increment = 7;
  AlignTick(8);
  for (int i = 0; i < 16; ++i) TickAnimatedItems();
  EXPECT_EQ(item.links, 2);
  EXPECT_EQ(item.increment, 0);
}

TEST_F(AnimDataTest, CorruptAnimInfoWarnsOnceAndDefaultsOnlyThatBody) {
  ASSERT_TRUE(testsupport::WriteAnimInfo(File("animinfo.mul"), 6, 3, {{7, 0, 9}, {9, 0, 0}}));
  Open();
  LoadAnimInfo();
  const auto boxes = testsupport::HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("File Error: Your \"animinfo.mul\" file is corrupted!", 0), 0u)
      << boxes[0];
  EXPECT_EQ(GetAnimInfo(7).walkFrames, 4);
  EXPECT_EQ(GetAnimInfo(7).runFrames, 2);
  EXPECT_EQ(GetAnimInfo(8).walkFrames, 6);
  EXPECT_EQ(GetAnimInfo(8).runFrames, 3);
  EXPECT_EQ(GetAnimInfo(1500).walkFrames, GetAnimInfo(50).walkFrames);

  testsupport::ClearHeadlessMessageBoxes();
  std::remove(File("animinfo.mul").c_str());
  Open();
  LoadAnimInfo();
  EXPECT_TRUE(testsupport::HeadlessMessageBoxes().empty());
  EXPECT_EQ(GetAnimInfo(8).walkFrames, 4);
}

TEST_F(AnimDataTest, PaletteAndGreyTable) {
  ASSERT_TRUE(testsupport::WritePalette(File("palette.mul")));
  Open();
  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(16);
  LoadPalette();
  EXPECT_FALSE(HasLogicalPalette());
  EXPECT_EQ(GetPaletteBytes()[3 * 10 + 1], 245);
  const uint16_t* grey = GetGreyTable();
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[0x7FFF], 0x7FFF);  // white: 31 in every channel
  // Pure red: (31 * 536 / 100) >> 3 = 20.
  EXPECT_EQ(grey[0x7C00], 20 << 10 | 20 << 5 | 20);
  // Pure blue: (31 * 160 / 100) >> 3 = 6.
  EXPECT_EQ(grey[0x001F], 6 << 10 | 6 << 5 | 6);

  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(8);
  LoadPalette();
  EXPECT_TRUE(HasLogicalPalette());
  FreePalette();
  EXPECT_FALSE(HasLogicalPalette());
  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(16);
}

// The tables the sample set carries are taken as written: the banner's and
// the torch's cycles, every body's step frames without a corruption
// warning, and the palette's colour cube and greys.
TEST_F(AnimDataTest, TheSampleSetsTablesAreTakenAsWritten) {
  ASSERT_TRUE(testsupport::WriteSampleAnimationTables(dir_.Path()));
  Open();
  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(16);
  LoadAnimData();
  LoadPalette();
  using namespace testsupport::sample_anim;
  const struct {
    uint16_t tile;
    int frames, interval;
  } cycles[] = {{kBanner, kBannerFrames, 2}, {kTorch, kTorchFrames, 1}};
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.tile);
    const AnimDataEntry* e = GetAnimDataEntry(c.tile);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->frameCount, c.frames);
    EXPECT_EQ(e->frameInterval, c.interval);
    for (int i = 0; i < c.frames; ++i) EXPECT_EQ(e->frameOffsets[i], i);
  }
  // A tile the file leaves blank does not animate.
  EXPECT_EQ(GetAnimDataEntry(0x0080)->frameInterval, 0);
  EXPECT_TRUE(testsupport::HeadlessMessageBoxes().empty());
  for (int32_t body : {0, 400, 201, 999}) {
    EXPECT_EQ(GetAnimInfo(body).walkFrames, 4) << body;
    EXPECT_EQ(GetAnimInfo(body).runFrames, 2) << body;
  }
  const std::vector<uint8_t> palette = testsupport::SamplePaletteBytes();
  ASSERT_EQ(palette.size(), 768u);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), GetPaletteBytes()));
  // Cube entry 215 is white, the last grey white too; entry 1 a dark blue.
  EXPECT_EQ(GetPaletteBytes()[215 * 3], 255);
  EXPECT_EQ(GetPaletteBytes()[1 * 3 + 2], 51);
  EXPECT_EQ(GetPaletteBytes()[255 * 3 + 1], 255);
}

// ---- animation frames ----------------------------------------------------------

testsupport::AnimFrame Frame(int16_t width) {
  testsupport::AnimFrame f;
  f.centreX = -3;
  f.centreY = 40;
  f.width = width;
  f.height = 2;
  f.runs = {{0, 0, {1, 2, 3}}, {1, 1, {4}}};
  return f;
}

// The group the frame getter reads for a body, frame and direction.
int32_t GroupOf(int32_t body, int32_t frame, uint8_t direction) {
  int32_t action = 0, group = 0, out = 0;
  ComputeAnimationIndex(body, direction, 0, frame, &action, 0, false, &group, &out, nullptr,
                        nullptr);
  SetAnimFileSetSelector(0);
  return group;
}

class AnimFrameTest : public AnimDataTest {
 protected:
  void WriteAnimations(std::vector<testsupport::IndexedRecord> records) {
    ASSERT_TRUE(testsupport::WriteIndexDataPair(File("anim.idx"), File("anim.mul"), records));
    Open();
  }
  void TearDown() override {
    delete g_MobTypeTable;
    g_MobTypeTable = nullptr;
    AnimDataTest::TearDown();
  }
};

TEST_F(AnimFrameTest, GivesTheFrameAndFallsBackByMobileType) {
  g_MobTypeTable = new CMobTypeTable();
  const std::string types = "4 MONSTER 0\n400 HUMAN 0\n401 EQUIPMENT 0\n";
  g_MobTypeTable->Parse({reinterpret_cast<const uint8_t*>(types.data()), types.size()});
  // Body 4 as asked (direction 0) and as the fall-back retries it (direction 1).
  const int32_t asked = GroupOf(4, 1, 0), retried = GroupOf(4, 0, 1);
  std::vector<testsupport::IndexedRecord> records(size_t(std::max(asked, retried) + 1));
  for (auto& r : records) r.absent = true;
  records[size_t(asked)] = {testsupport::EncodeAnimationRecord({0x1234}, {Frame(3), Frame(5)}), 0, false};
  records[size_t(retried)] = records[size_t(asked)];
  WriteAnimations(records);

  CMobile mobile;
  int32_t body = 4, action = 0, frame = 1;
  const AnimFrameView* view = GetAnimationFrame(body, action, frame, {}, &mobile, nullptr, false);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->palette[0], 0x1234);
  EXPECT_EQ(view->width, 5);
  EXPECT_EQ(view->centreX, -3);
  EXPECT_EQ(view->pixelBytes, 4 + 3 + 4 + 1 + 4);
  EXPECT_EQ(mobile.frameCount, 2);

  frame = 9;  // beyond the count: the first frame
  view = GetAnimationFrame(body, action, frame, {}, &mobile, nullptr, false);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width, 3);
  EXPECT_EQ(frame, 0);

  // A human body without a record is drawn as body 4 when fallback is allowed.
  body = 400;
  frame = 1;
  EXPECT_EQ(GetAnimationFrame(body, action, frame, {}, &mobile, nullptr, false), nullptr);
  body = 400;
  frame = 1;
  int32_t index = -1;
  view = GetAnimationFrame(body, action, frame, {}, &mobile, &index, true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(body, 4);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(index, retried);
  // Equipment has no stand-in body.
  body = 401;
  EXPECT_EQ(GetAnimationFrame(body, action, frame, {}, &mobile, nullptr, true), nullptr);
}

TEST_F(AnimFrameTest, FramesThatDoNotLieInsideTheRecordAreAbsent) {
  auto good = testsupport::EncodeAnimationRecord({}, {Frame(3)});
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
  };
  std::vector<Case> cases;
  {
    auto r = good;  // offset past the end
    r[516] = 0xFF;
    r[517] = 0xFF;
    cases.push_back({"offset outside", r});
  }
  {
    auto r = good;  // a count far above the offset table
    r[512] = 0xFF;
    r[513] = 0x00;
    cases.push_back({"count", r});
  }
  {
    auto r = good;  // the end marker cut off
    r.resize(r.size() - 2);
    cases.push_back({"no end marker", r});
  }
  {
    auto r = good;  // a run longer than the record
    r[520 + 8] = 0xFF;
    r[520 + 9] = 0x0F;
    cases.push_back({"run length", r});
  }
  {
    auto r = testsupport::EncodeAnimationRecord({}, {Frame(3)}, {true});
    cases.push_back({"offset 0", r});
  }
  cases.push_back({"palette only", std::vector<uint8_t>(512, 0)});
  const int32_t last = GroupOf(int32_t(cases.size()), 0, 0);
  std::vector<testsupport::IndexedRecord> records(size_t(last + 1));
  for (auto& r : records) r.absent = true;
  for (size_t i = 0; i < cases.size(); ++i)
    records[size_t(GroupOf(int32_t(i), 0, 0))] = {cases[i].record, 0, false};
  records[size_t(last)] = {good, 0, false};
  WriteAnimations(records);
  for (size_t i = 0; i < cases.size(); ++i) {
    int32_t body = static_cast<int32_t>(i), action = 0, frame = i == 1 ? 200 : 0;
    EXPECT_EQ(GetAnimationFrame(body, action, frame, {}, nullptr, nullptr, false), nullptr)
        << cases[i].what;
  }
  int32_t body = static_cast<int32_t>(cases.size()), action = 0, frame = 0;
  EXPECT_NE(GetAnimationFrame(body, action, frame, {}, nullptr, nullptr, false), nullptr);
}

TEST_F(AnimFrameTest, ArtAndGumpEntriesAreViewsIntoTheFiles) {
  Open();
  const MulEntryView* land = GetLandArtEntry(0);
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->length, 4);
  EXPECT_FALSE(land->owned);
  EXPECT_EQ(GetStaticArtEntry(0), nullptr);  // art 0x4000 is not in the file
  // A negative static id is not a land picture; the largest ids do not wrap.
  EXPECT_EQ(GetStaticArtEntry(-0x4000), nullptr);
  EXPECT_EQ(GetStaticArtEntry(INT32_MAX), nullptr);
  EXPECT_NE(GetGumpArtEntry(0), nullptr);
  EXPECT_EQ(GetGumpArtEntry(5), nullptr);
}

}  // namespace
