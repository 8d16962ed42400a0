// The sound packet against the real sound channels: the ambient loop, the
// sound.def substitution, the id bound, recording into an effect sequence,
// and the desolation sound of a season change.
#include <gtest/gtest.h>

#include <vector>

#include "handlers/packet_handlers.h"
#include "tests/audio/audio_fixture.h"
#include "tests/world/world_fixture.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "world/cell_grid.h"
#include "world/effects.h"
#include "world/player.h"

namespace {

using worldtest::Body;
using worldtest::Packet;
using worldtest::Bytes;

class SoundPacket : public audiotest::AudioTest {
 protected:
  // Three substitutions the tests lean on: 20 plays as 3, 581 as 4, and 900 turns into 1600, an id
  // that is then refused.
  void WriteMoreData() override {
    ASSERT_TRUE(testsupport::WriteLines(dir_.File("sound.def"), {"20 {3} 0", "581 {4} 0",
                                                                 "900 {1600} 0"}));
  }
  // The player stands at 100, 100, which is also the default position in Sound(), so a sound sent
  // without coordinates comes from the player's own cell.
  void SetUp() override {
    AudioTest::SetUp();
    ClearCellGrid();
    g_WorldCentre = {100, 100, 0};
    ScrollCellGrid();
    g_PlayerSerial = 0x1000;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({100, 100, 0});
    SetSeasonMode(0);
  }
  void TearDown() override {
    // Deleting a null pointer does nothing, so tests that never recorded pass through here as
    // well; the flag is cleared with the pointer so that no later test records into a freed
    // sequence.
    delete g_RecordingSequence;
    g_RecordingSequence = nullptr;
    g_EffectSequenceRecording = false;
    SetSeasonMode(0);
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    ClearCellGrid();
    g_PlayerSerial = 0;
    AudioTest::TearDown();
  }
  static void Sound(uint8_t mode, uint16_t id, uint16_t x = 100, uint16_t y = 100) {
    HandleSoundPacket(Packet(0x54, Body{}.u8(mode).u16(id).u16(0).u16(x).u16(y).u16(7)));
  }
  // The ids the channels play.
  static std::vector<int32_t> Playing() {
    // Ids come out in channel order, not in order of arrival, and the comparisons below depend on
    // that order.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kSoundChannelCount; ++i)
      if (GetSoundChannel(i) && GetSoundChannel(i)->soundId != kFreeChannel)
        ids.push_back(GetSoundChannel(i)->soundId);
    return ids;
  }
};

TEST_F(SoundPacket, ModeZeroSetsOnlyTheAmbientSound) {
  Sound(0, 5);
  EXPECT_EQ(CurrentAmbient().id, 5);
  EXPECT_EQ(Playing(), std::vector<int32_t>{5});  // the ambient loop's own channel
  Sound(1, 6);
  EXPECT_EQ(CurrentAmbient().id, 5);
  EXPECT_EQ(Playing(), (std::vector<int32_t>{5, 6}));
}

TEST_F(SoundPacket, SubstitutionBoundAndShortPackets) {
  Sound(1, 20);  // missing: sound.def gives 3
  EXPECT_EQ(Playing(), std::vector<int32_t>{3});
  // The bound lies between 1488, which the recording test accepts, and 1489, which is dropped.
  Sound(1, 1489);
  // The bound is checked on the substituted id: 900 alone would pass, but it becomes 1600.
  Sound(1, 900);  // substituted above the bound
  // Eleven bytes, with the low byte of z cut off. Had it been accepted, id 5 would show up among
  // the playing sounds.
  HandleSoundPacket(Bytes{0x54, 1, 0, 5, 0, 0, 0, 100, 0, 100, 0});
  EXPECT_EQ(Playing(), std::vector<int32_t>{3});
}

TEST_F(SoundPacket, WhileRecordingTheSequenceTakesTheSound) {
  g_RecordingSequence = new CEffectSequence();
  g_EffectSequenceRecording = true;
  Sound(1, 20, 0x0102, 0x0304);
  Sound(1, 1488);
  Sound(1, 1489);
  EXPECT_TRUE(Playing().empty());
  ASSERT_EQ(g_RecordingSequence->records.size(), 2u);
  const auto& first = g_RecordingSequence->records[0];
  EXPECT_EQ(first.type, 8);
  // id, x, y, z as 16-bit values, low byte first.
  EXPECT_EQ(first.data, (std::vector<uint8_t>{3, 0, 2, 1, 4, 3, 7, 0}));
  // 1488 is 0x05D0, so the bytes are 0xD0 and then 0x05.
  EXPECT_EQ(g_RecordingSequence->records[1].data[0], 1488 & 0xFF);
  EXPECT_EQ(g_RecordingSequence->records[1].data[1], 1488 >> 8);
}

TEST_F(SoundPacket, DesolationSoundsAtThePlayer) {
  SetBoolOption(u"Desolation", true);
  HandleSeasonPacket(Packet(0xBC, Body{}.u8(2).u8(1)));
  EXPECT_TRUE(Playing().empty());
  HandleSeasonPacket(Packet(0xBC, Body{}.u8(4).u8(1)));
  EXPECT_EQ(GetSeasonMode(), 4);
  EXPECT_EQ(Playing(), std::vector<int32_t>{4});  // 581 through sound.def
}

}  // namespace
