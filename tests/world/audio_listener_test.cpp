// The world answers audio's listener: sounds and combat music hear from the
// player, and distances follow the facet's wrap.
#include <gtest/gtest.h>

#include "audio/listener.h"
#include "tests/world/terrain_fixture.h"
#include "world/player.h"

namespace {

using AudioListenerTest = worldtest::TerrainTest;

TEST_F(AudioListenerTest, NoPlayerNoListener) {
  EXPECT_FALSE(CurrentAudioListener().present);
}

TEST_F(AudioListenerTest, HearsFromThePlayer) {
  ASSERT_TRUE(SetFacet(0));
  SetCurrentFacet(3);
  CPlayerMobile* player = MakePlayer();
  player->warMode = 1;
  const AudioListener listener = CurrentAudioListener();
  EXPECT_TRUE(listener.present);
  EXPECT_TRUE(listener.warMode);
  EXPECT_EQ(listener.x, kCentreX);
  EXPECT_EQ(listener.y, kCentreY);
  EXPECT_EQ(listener.facet, 3);
  player->warMode = 0;
  EXPECT_FALSE(CurrentAudioListener().warMode);
}

TEST_F(AudioListenerTest, DistancesWrapLikeTheFacet) {
  ASSERT_TRUE(SetFacet(0));
  struct Case {
    int16_t a[2], b[2];
    int32_t expected;
  } cases[] = {
      {{5119, 10}, {1, 10}, 2},  // across the seam inside the wrap area
      {{5119, 10}, {5121, 10}, 9999},  // one side inside the wrap area, one outside
      {{100, 100}, {103, 98}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioDistance(c.a, c.b), c.expected);
}

}  // namespace
