// Footsteps: walking humans play their step sounds on frames 1 and 6, the
// player without a position and others at theirs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/equip_conv.h"
#include "tests/audio/audio_fixture.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/walk.h"
#include "world/world_objects.h"

namespace {

// Checks step sounds by linking walking mobiles into the cell grid and then reading which sound
// ids the channels hold. The fixture centres the grid near the test tiles, makes graphic 400 human
// through its own type table and writes sound files holding just the four step sounds. Teardown
// puts the shared option and table pointer back.
class Footsteps : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    ClearCellGrid();
    g_WorldCentre = {1000, 1000, 0};
    ScrollCellGrid();
    saved_ = g_MobTypeTable;
    const std::string text = "400 HUMAN 0\n";
    table_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &table_;
    SetBoolOption(u"Footsteps", true);
  }
  void TearDown() override {
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    ClearCellGrid();
    SetBoolOption(u"Footsteps", false);
    // The global points at a member of this fixture, so it must be restored before the fixture is
    // destroyed.
    g_MobTypeTable = saved_;
    AudioTest::TearDown();
  }
  // Sounds 297..300, the step sounds; every other id is absent.
  void WriteMoreData() override {
    using testsupport::RawIndexEntry;
    std::vector<uint8_t> data;
    std::vector<RawIndexEntry> index(301, RawIndexEntry{-1, 0, 0});
    for (int id = 297; id <= 300; ++id) {
      const auto record = testsupport::SoundRecord(std::vector<int16_t>(3000, int16_t(id)));
      // The offset is the data size before the append, so the first record starts at 0 and the
      // next where it ended.
      index[size_t(id)] = {static_cast<int32_t>(data.size()), static_cast<int32_t>(record.size()), 0};
      data.insert(data.end(), record.begin(), record.end());
    }
    ASSERT_TRUE(testsupport::WriteIndex(dir_.File("soundidx.mul"), index));
    ASSERT_TRUE(testsupport::WriteBytes(dir_.File("sound.mul"), data));
  }
  // The sounds the channels hold now.
  static std::multiset<int32_t> Playing() {
    // A multiset keeps duplicates, so one sound held by two channels counts twice.
    std::multiset<int32_t> ids;
    for (int32_t i = 0; i < kSoundChannelCount; ++i)
      if (const CSoundChannel* c = GetSoundChannel(i); c && c->soundId >= 297 && c->soundId <= 300)
        ids.insert(c->soundId);
    return ids;
  }
  CMobTypeTable table_;
  CMobTypeTable* saved_ = nullptr;
};

TEST_F(Footsteps, WalkingFramesOneAndSixPlayTheStepSounds) {
  auto* m = new CMobile(0x10, 400, 0);
  m->PlaceAt({1001, 1002, 0});
  m->stepFramesLeft = 2;  // walking, not still
  struct Row {
    int32_t walkFrame;
    std::multiset<int32_t> after;
  };
  // Expectations accumulate because earlier sounds stay in their channels: frame 1 adds 299, 6
  // adds 300, 2 adds nothing and 10 adds a second 299.
  const Row rows[] = {{1, {299}}, {6, {299, 300}}, {2, {299, 300}}, {10, {299, 299, 300}}};
  for (const Row& r : rows) {
    m->walkFrame = r.walkFrame;
    m->LinkIntoGrid();
    EXPECT_EQ(Playing(), r.after) << r.walkFrame;
  }
  // A standing mobile makes no sound.
  m->standing = 1;
  m->walkFrame = 1;
  m->LinkIntoGrid();
  EXPECT_EQ(Playing().size(), 3u);
}

TEST_F(Footsteps, ThePlayersStepsPlayToo) {
  g_PlayerSerial = 0x1000;
  CreatePlayerObject();
  CPlayerMobile* player = g_PlayerObject;
  player->graphic = 400;
  player->stepFramesLeft = 1;  // not still
  // The player's frame comes from this global, set before placing because placing links the player
  // and plays the sound.
  g_PlayerWalkFrame = 6;
  player->PlaceAt({1000, 1000, 0});
  EXPECT_EQ(Playing(), (std::multiset<int32_t>{300}));
  g_PlayerWalkFrame = 0;
}

}  // namespace
