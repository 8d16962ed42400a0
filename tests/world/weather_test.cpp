// Weather on the fake clock with a seeded generator: particles, decay,
// storms, gusts and what other parts of the client do to the particles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/session.h"
#include "core/window_state.h"
#include "tests/support/art_writer.h"
#include "tests/support/shown_messages.h"
#include "ui/gump_manager.h"
#include "world/effects.h"
#include "world/weather.h"

namespace {

// The tests pass weather packets to SetWeather, step TickWeather by hand and compare the kind,
// target and live count in the view with the particle gumps themselves. Live() reads the weather's
// own counter while Existing() counts the filled slots; the two part when something else closes a
// particle, until a tick settles them. Particles are gumps with registered pictures, so the gump
// system and the art are set up before the weather and go after it.
class WeatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGumpSystem();
    testsupport::PrepareShownMessages();
    testdata::RegisterSolidGumpArt(6000, 3, 3, 0x7FFF);
    testdata::RegisterSolidGumpArt(6001, 3, 3, 0x7FFF);
    // A fixed seed makes the random choices repeat, so a failure shows up again on the next run.
    SeedRandom(35);
    InitWeather();
  }
  void TearDown() override {
    ShutdownWeather();
    // The config is global, so the filter one test switches on must not reach the next.
    g_Config.filterWeather = false;
    testsupport::ClearShownMessages();
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
  }
  static int32_t Live() { return GetWeatherView().live; }
  static int32_t Existing() {
    int32_t n = 0;
    for (int32_t i = 0; i < kMaxWeatherParticles; ++i) n += GetWeatherParticle(i) != nullptr;
    return n;
  }
  static void Ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) TickWeather();
  }
};

TEST_F(WeatherTest, RainStartsWith23AndGrowsToTheCount) {
  SetWeather(0, 40, 10);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:It begins to rain."));
  EXPECT_EQ(Live(), 23);
  EXPECT_EQ(Existing(), 23);
  // The target begins at the 23 drops made at once, not at the 40 asked for; a later packet is
  // measured against it.
  EXPECT_EQ(GetWeatherView().target, 23);
  Ticks(1);
  EXPECT_EQ(Live(), 24);
  // With the tick above this makes 17, and 23 + 17 = 40.
  Ticks(16);
  EXPECT_EQ(Live(), 40);
  Ticks(5);
  EXPECT_EQ(Live(), 40);
  // Every particle stays inside the game area and is a 3 x 3 picture.
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (const CWeatherParticleGump* p = GetWeatherParticle(i)) {
      EXPECT_GE(p->x, 0);
      EXPECT_GE(p->y, 0);
      // Only the top left corner is checked, so a picture may still reach past the right or bottom
      // edge.
      EXPECT_LT(p->x, GetScreenWidth());
      EXPECT_LT(p->y, GetScreenHeight());
      EXPECT_EQ(p->width, 3);
      EXPECT_TRUE(p->IsViewportRelative());
      EXPECT_FALSE(p->IsDisposable());
      EXPECT_EQ(p->dx, 16);
    }
  // A lower count removes the difference to the running target at once,
  // then one particle per tick down to the count.
  SetWeather(0, 10, 10);
  // The running target is still 23, so 23 - 10 = 13 drops go at once and 40 - 13 = 27 stay. The 17
  // ticks below then take one each, down to 10.
  EXPECT_EQ(Live(), 27);
  EXPECT_EQ(GetWeatherView().target, 10);
  Ticks(17);
  EXPECT_EQ(Live(), 10);
}

TEST_F(WeatherTest, ALowerCountWhileRainingRemovesAtOnce) {
  SetWeather(1, 40, 0);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:A fierce storm approaches."));
  // Type 1 makes the whole count at once and sets the target to it, so the drop to 10 below
  // removes all 30 without a tick.
  EXPECT_EQ(Live(), 40);
  EXPECT_EQ(GetWeatherView().target, 40);
  SetWeather(0, 10, 0);
  EXPECT_EQ(Live(), 10);
  EXPECT_EQ(Existing(), 10);
  // A type-1 packet with a higher count adds snowflakes to the rain.
  SetWeather(1, 12, 0);
  EXPECT_EQ(Live(), 12);
  int32_t snow = 0;
  // Rain drops have a dx of 16, so any other dx marks a flake. The ten drops stay and 12 - 10 = 2
  // flakes join them.
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (const CWeatherParticleGump* p = GetWeatherParticle(i); p && p->dx != 16) ++snow;
  EXPECT_EQ(snow, 2);
}

// The lightning effects standing at the top level.
std::vector<const CMissileGump*> Strikes() {
  std::vector<const CMissileGump*> out;
  // The kind is asked before the cast, as other gumps may stand at the top level too.
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (g->IsMissileGump()) out.push_back(static_cast<const CMissileGump*>(g));
  return out;
}

TEST_F(WeatherTest, FilterWeatherIgnoresEveryPacket) {
  g_Config.filterWeather = true;
  SetWeather(0, 40, 0);
  SetWeather(2, 40, 0);
  EXPECT_EQ(GetWeatherView().kind, kNoWeather);
  EXPECT_EQ(Live(), 0);
  EXPECT_TRUE(testsupport::ShownMessages().empty());
}

TEST_F(WeatherTest, BrewingStormWithAndWithoutWeather) {
  SetWeather(3, 20, 0);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:A storm is brewing."));
  EXPECT_EQ(GetWeatherView().kind, kNoWeather);
  EXPECT_EQ(Live(), 0);
  EXPECT_TRUE(Strikes().empty());
  SetWeather(0, 30, 0);
  // With rain falling, type 3 adds a strike but ignores its count of 5: the drops and the target
  // stay at 23.
  SetWeather(3, 5, 0);
  EXPECT_EQ(Live(), 23);
  EXPECT_EQ(GetWeatherView().target, 23);
  ASSERT_EQ(Strikes().size(), 1u);
  const CMissileGump* strike = Strikes()[0];
  EXPECT_GE(strike->destX, 22);
  EXPECT_LE(strike->destX, 51);
  EXPECT_EQ(strike->destY, 103);
  EXPECT_EQ(strike->destZ, 4);
}

TEST_F(WeatherTest, Target23EndsAfter12DecaySteps) {
  SetWeather(0, 23, 0);
  for (int32_t step = 1; step <= 12; ++step) {
    // Each run of 361 ticks takes 2 off the target: 21 after the first, 1 after the eleventh. The
    // twelfth ends at 0 rather than -1 and clears the kind.
    Ticks(361);
    SCOPED_TRACE(step);
    if (step < 12) {
      EXPECT_EQ(GetWeatherView().target, 23 - 2 * step);
      EXPECT_EQ(GetWeatherView().kind, 0);
    }
  }
  EXPECT_EQ(GetWeatherView().target, 0);
  EXPECT_EQ(GetWeatherView().kind, kNoWeather);
  Ticks(1);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(Existing(), 0);
}

TEST_F(WeatherTest, Type255StopsAndRemovesEverything) {
  SetWeather(2, 30, 0);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:It begins to snow."));
  EXPECT_EQ(Live(), 30);
  SetWeather(255, 0, 0);
  EXPECT_EQ(GetWeatherView().kind, kNoWeather);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(Existing(), 0);
  // Type 254 only resets the counters.
  SetWeather(254, 50, 0);
  EXPECT_EQ(Live(), 0);
}

TEST_F(WeatherTest, SnowWithoutItsArtMakesNoFlakes) {
  // The art goes after the setup, so the weather still takes its kind but no flake can be made.
  testdata::ClearRegisteredArt();
  SetWeather(2, 30, 0);
  EXPECT_EQ(GetWeatherView().kind, 2);
  EXPECT_EQ(Live(), 0);
}

TEST_F(WeatherTest, SnowGustsStayWithinTheirLimit) {
  SetWeather(2, 70, 0);
  ASSERT_EQ(Live(), 70);
  // Without this flag the limits below would also hold in a run where no gust ever blew.
  bool sawGust = false;
  for (int32_t tick = 0; tick < 3000; ++tick) {
    TickWeather();
    const WeatherView v = GetWeatherView();
    ASSERT_GE(v.gustStrength, 0);
    // Strength and limit come from one copy of the view, so both belong to the same tick.
    ASSERT_LE(v.gustStrength, v.gustLimit);
    sawGust = sawGust || v.gustActive;
    for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
      if (const CWeatherParticleGump* p = GetWeatherParticle(i)) {
        ASSERT_GE(p->x, 0);
        ASSERT_LT(p->x, GetScreenWidth());
        ASSERT_GE(p->y, 0);
        ASSERT_LT(p->y, GetScreenHeight());
      }
  }
  EXPECT_TRUE(sawGust);
}

TEST_F(WeatherTest, ClearAndShift) {
  SetWeather(0, 40, 0);
  const CWeatherParticleGump* p = GetWeatherParticle(0);
  ASSERT_NE(p, nullptr);
  // The place is kept before the shift, which moves the same gump rather than making a new one.
  const int32_t x = p->x, y = p->y;
  ShiftWeatherParticles(5, -7);
  EXPECT_EQ(p->x, x + 5);
  EXPECT_EQ(p->y, y - 7);
  // p must not be read after this, as the particles are gone.
  ClearWeather();
  EXPECT_EQ(GetWeatherView().kind, kNoWeather);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(Existing(), 0);
}

TEST_F(WeatherTest, SweepsKeepParticlesAndAClosedOneIsForgotten) {
  SetWeather(0, 23, 0);
  // Particles say they are not disposable, so this sweep passes them by.
  CloseDisposableGumps();
  EXPECT_EQ(Existing(), 23);
  delete GetWeatherParticle(3);
  delete GetWeatherParticle(9);
  // The deletes empty the slots at once, but the counter waits for the tick: 23 here, then 23 - 2
  // = 21.
  EXPECT_EQ(Live(), 23);
  // The tick forgets the two, then spawns one per tick back to 23.
  TickWeather();
  EXPECT_EQ(Live(), 21);
  CloseAllGumpsExceptView();
  EXPECT_EQ(Existing(), 0);
  // One new drop, and the closed ones forgotten.
  TickWeather();
  // Of the 21 counted before, all were closed, so only the new drop is left.
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(Existing(), 1);
}

}  // namespace
