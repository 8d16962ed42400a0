// Graphical effects on explicit updates: flight, homing, explosions, frame
// stepping, lightning, drawing, and the sequences that replay them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/anim_data.h"
#include "core/hues.h"
#include "tests/support/art_writer.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/blit.h"
#include "world/animating.h"
#include "world/effects.h"
#include "world/view_projection.h"

namespace {

using Place = CMissileGump::Place;

// Runs effects one explicit update at a time and judges them by position, graphic and the number
// of updates they live. Live effects are found by walking the top-level gump list, because an
// effect that ends is destroyed and a raw pointer to it must not be read again; tests that watch
// an ending use a GumpHandle. The fixture puts the centre tile at view point (200, 200), from
// which the expected coordinates follow. Drawing tests add a pixel buffer as blit target, and
// sequence tests record requests between Start and Stop and then watch the replay.
std::vector<CMissileGump*> Effects() {
  std::vector<CMissileGump*> out;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
  return out;
}

// Updates until no effect is left; the number of updates, at most `limit`.
int32_t UpdatesUntilGone(int32_t limit = 1000) {
  // The list is checked after each update, so the update that removes the last effect is counted.
  // With no effects at all the answer is 1, and -1 means that some were still alive at the limit.
  for (int32_t n = 1; n <= limit; ++n) {
    UpdateGumpsPerFrame();
    if (Effects().empty()) return n;
  }
  return -1;
}

class EffectsTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    InitGumpSystem();
    int32_t sx = 0, sy = 0;
    // The tile's point is measured with the corner at the origin, then the corner is set so that
    // this point lands on (200, 200) in the view.
    SetWorldViewCorner(0, 0);
    TileScreenPoint(kCentreX, kCentreY, 0, sx, sy);
    // The view's corner 200 pixels up and left of the centre tile's point.
    SetWorldViewCorner(sx - 200, sy - 200);
  }
  // Effects are closed while the gump system and the mobiles they may be attached to still exist.
  // Recording is switched off before the sequence is deleted, which matters when a test stops at a
  // failed assertion between Start and Stop.
  void TearDown() override {
    CloseMissileGumps();
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
    FreeAnimData();
    g_EffectSequenceRecording = false;
    delete g_RecordingSequence;
    g_RecordingSequence = nullptr;
    WorldTest::TearDown();
  }
  // A placed mobile whose screen rectangle is centred on (cx, cy) (view).
  CMobile* MobileAt(uint32_t serial, int16_t tx, int16_t ty, int32_t cx, int32_t cy) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({tx, ty, 0});
    SetMobilePoint(m, cx, cy);
    return m;
  }
  static void SetMobilePoint(CMobile* m, int32_t cx, int32_t cy) {
    // The rectangle is kept in world screen coordinates, so the view corner is added to the view
    // point. It is 20 wide and 40 high, and nothing here draws the mobile, so it has to be set by
    // hand.
    const WorldScreenPoint c = WorldViewCorner();
    m->screenRect = WorldRect{cx - 10 + c.x, cy - 20 + c.y, cx + 10 + c.x, cy + 20 + c.y};
  }
  // Quality is the number of consecutive graphics an effect cycles through: 3 on graphic 100 gives
  // 100 to 102. The data is parsed afresh on each call, so call this before creating the effect
  // that depends on it.
  static void SetQuality(int32_t graphic, uint8_t quality) {
    testdata::TileDataWriter w;
    testdata::StaticTileRecord r;
    r.quality = quality;
    w.SetStatic(graphic, r);
    ASSERT_TRUE(ParseTileData(w.Bytes()));
  }
  static const Place kHere;
};
const Place EffectsTest::kHere{kCentreX, kCentreY, 0};

TEST_F(EffectsTest, CountedFlightsLiveTheirStepsPlusOne) {
  struct Case {
    const char* name;
    Place to;
    uint8_t speed;
    int32_t updates;
  };
  // (x + 2, y + 2, z - 3) lies 100 pixels straight below.
  const Case cases[] = {
      {"speed 0 over 100 px: N = 10", {kCentreX + 2, kCentreY + 2, -3}, 0, 11},
      {"speed 5 over 100 px: N = 5", {kCentreX + 2, kCentreY + 2, -3}, 5, 6},
      {"no distance: N = 0 ends at once", kHere, 0, 1},
      {"too fast for the distance: N = 0", {kCentreX + 1, kCentreY, 0}, 100, 1},
  };
  // The 100 pixels are covered in 10 steps of 10 at speed 0 and in 5 steps of 20 at speed 5; one
  // more update then ends the flight.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMissileGump* e =
        CMissileGump::Moving(5, nullptr, kHere, nullptr, c.to, c.speed, false, false);
    // With N = 0, dividing the distance by the number of steps would give an infinity or NaN,
    // which would spread into the position.
    ASSERT_TRUE(std::isfinite(e->stepScreenX) && std::isfinite(e->stepScreenY));
    EXPECT_EQ(UpdatesUntilGone(), c.updates);
  }
}

TEST_F(EffectsTest, CountedFlightMovesTowardItsTileAndTurnsToIt) {
  CMissileGump* e = CMissileGump::Moving(5, nullptr, kHere, nullptr,
                                         {kCentreX + 2, kCentreY + 2, -3}, 0, false, false);
  EXPECT_EQ(e->x, 200);
  EXPECT_EQ(e->y, 200);
  // Straight down the screen: atan2 gives a quarter turn, plus half a turn.
  EXPECT_EQ(e->angle, (64 + 128) & 255);
  UpdateGumpsPerFrame();
  EXPECT_EQ(e->y, 210);
  ASSERT_NE(e->worldPart, nullptr);
  // Two tiles in ten steps make 0.2 of a tile for each update; the whole-number tile stays put
  // until a full tile has been crossed.
  EXPECT_DOUBLE_EQ(e->worldPart->fx, kCentreX + 0.2);
  EXPECT_EQ(e->worldPart->x, kCentreX);
}

// Arrival is tested before moving. After 12 moves 28 pixels remain, which is more than 24, so a
// 13th move follows; the next update finds 22 left and ends the flight. The update made by hand is
// added to the count.
TEST_F(EffectsTest, HomingFlightMovesSixPixelsAndArrivesWithin24) {
  CMobile* m = MobileAt(0x50, kCentreX + 3, kCentreY, 300, 200);
  CMissileGump* e = CMissileGump::Moving(5, nullptr, kHere, m, {}, 0, false, false);
  EXPECT_EQ(e->pixelSpeed, 6);
  UpdateGumpsPerFrame();
  EXPECT_EQ(e->x, 206);
  // 100 pixels: after 13 moves 22 are left, and the 14th update arrives.
  EXPECT_EQ(UpdatesUntilGone() + 1, 14);
}

TEST_F(EffectsTest, HomingFlightReAimsWhenItsTargetMoves) {
  CMobile* m = MobileAt(0x50, kCentreX + 3, kCentreY, 300, 200);
  CMissileGump* e = CMissileGump::Moving(5, nullptr, kHere, m, {}, 0, false, false);
  UpdateGumpsPerFrame();
  m->x = int16_t(kCentreX + 4);
  // The new point lies straight below the effect, which is now at (206, 200), so the whole 6-pixel
  // step turns to y. The aim is corrected before the move, hence 206 after this one update.
  SetMobilePoint(m, 206, 300);
  UpdateGumpsPerFrame();
  EXPECT_EQ(e->destX, kCentreX + 4);
  EXPECT_EQ(e->destScreenY, 300);
  EXPECT_NEAR(e->stepScreenX, 0, 1e-9);
  EXPECT_NEAR(e->stepScreenY, 6, 1e-9);
  EXPECT_EQ(e->y, 206);
}

TEST_F(EffectsTest, DeletingTheTargetDestroysItsEffects) {
  CMobile* m = MobileAt(0x50, kCentreX + 3, kCentreY, 300, 200);
  CMissileGump::Moving(5, nullptr, kHere, m, {}, 0, false, false);
  CMissileGump::FixedOn(m, 7, 10, 20, false, false);
  CMissileGump::FixedOn(m, 8, 10, 20, false, false);
  ASSERT_EQ(Effects().size(), 3u);
  // The fixed effects are linked in the order they were made. The homing flight was made first,
  // yet it is not the head of this list.
  EXPECT_EQ(FirstAttachedEffect(m)->graphic, 7);
  EXPECT_EQ(FirstAttachedEffect(m)->nextAttached->graphic, 8);
  // Releasing the mobile destroys the homing flight as well as the attached effects at once,
  // without waiting for an update. The update afterwards would reach any pointer left behind to
  // them.
  m->Release();
  EXPECT_TRUE(Effects().empty());
  UpdateGumpsPerFrame();
}

// A homing flight explodes one above its target's z, here 0 + 1, and a counted flight at the z it
// was sent to. The hue passes to the explosion, which then lives its own number of updates.
TEST_F(EffectsTest, FlightsEndInTheirExplosions) {
  struct Case {
    const char* name;
    bool homing;
    uint16_t graphic;
    int32_t z;
    int32_t updates;
  };
  const Case cases[] = {
      {"homing: 14027 at z + 1", true, 14027, 1, 9},
      {"counted: 14001 at the destination z", false, 14001, -3, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMobile* m = MobileAt(0x50, kCentreX + 2, kCentreY + 2, 200, 300);
    m->z = 0;
    CMissileGump* e =
        c.homing ? CMissileGump::Moving(5, nullptr, kHere, m, {}, 0, false, true, {33, 0})
                 : CMissileGump::Moving(5, nullptr, kHere, nullptr,
                                        {kCentreX + 2, kCentreY + 2, -3}, 0, false, true, {33, 0});
    // The flight is destroyed on the update that creates the explosion, so the loop asks the
    // handle and leaves the raw pointer alone.
    GumpHandle flight(e);
    while (flight.Get()) UpdateGumpsPerFrame();
    const auto left = Effects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->graphic, c.graphic);
    EXPECT_EQ(left[0]->hue, 33u);
    EXPECT_EQ(left[0]->destZ, c.z);
    EXPECT_EQ(UpdatesUntilGone(), c.updates);
    m->Release();
  }
}

// Zero means neither endless nor already over: the effect goes on the 256th update, as an
// eight-bit count stepping down from 0 would have it.
TEST_F(EffectsTest, FixedEffectWithDurationZeroLives256Updates) {
  CMissileGump::FixedAt(5, kHere, 10, 0, false, false);
  EXPECT_EQ(UpdatesUntilGone(), 256);
}

// The first graphic shows until the first update, and stepping starts from there. Plain reverse
// therefore wraps from 100 to 102 at once, while reverse ping-pong is already at the lower end,
// turns round and shows 101 first.
TEST_F(EffectsTest, FrameRangesStepBounceAndStayWithinTheirGraphics) {
  SetQuality(100, 3);
  struct Case {
    const char* name;
    bool reverse, pingPong;
    std::vector<uint16_t> shown;
  };
  const Case cases[] = {
      {"forwards", false, false, {101, 102, 100, 101}},
      {"forwards ping-pong", false, true, {101, 102, 101, 100, 101}},
      {"reverse ping-pong", true, true, {101, 102, 101, 100, 101, 102}},
      {"reverse", true, false, {102, 101, 100, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Speed 11: frame delay 0, a new frame every update.
    CMissileGump* e = CMissileGump::FixedAt(100, kHere, 11, 50, c.reverse, c.pingPong);
    EXPECT_EQ(e->currentGraphic, 100);
    std::vector<uint16_t> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      UpdateGumpsPerFrame();
      shown.push_back(e->currentGraphic);
    }
    EXPECT_EQ(shown, c.shown);
    // The duration of 50 has not run out after these few updates, so the effect still exists and
    // is deleted by hand before the next case.
    delete e;
  }
}

// The last graphic of a range is first + quality - 1, which for graphic 0 and quality 0 would be
// -1. Both qualities must leave a range of one graphic, even with reverse and ping-pong set.
TEST_F(EffectsTest, ShortRangesKeepTheirGraphic) {
  for (uint8_t quality : {0, 1}) {
    SetQuality(0, quality);
    CMissileGump* e = CMissileGump::FixedAt(0, kHere, 11, 50, true, true);
    for (int i = 0; i < 4; ++i) UpdateGumpsPerFrame();
    EXPECT_EQ(e->currentGraphic, 0);
    EXPECT_EQ(e->lastGraphic, 0);
    delete e;
  }
}

// Quality 4 would give the range 100 to 103, but the fixed-direction flag reduces it to the first
// graphic and keeps the angle at 0 although the flight goes sideways.
TEST_F(EffectsTest, FixedDirectionFlightsShowOneFrameUnturned) {
  SetQuality(100, 4);
  CMissileGump* e = CMissileGump::Moving(100, nullptr, kHere, nullptr,
                                         {kCentreX + 5, kCentreY, 0}, 0, true, false);
  EXPECT_EQ(e->angle, 0);
  EXPECT_EQ(e->lastGraphic, 100);
  UpdateGumpsPerFrame();
  EXPECT_EQ(e->currentGraphic, 100);
}

TEST_F(EffectsTest, AnimatedArtWithTooManyFramesStaysInItsOffsets) {
  std::vector<uint8_t> data(548 * 2, 0);
  // A block is a 4-byte header and eight 68-byte records, 548 bytes in all. Tile 10 is record 2 of
  // the second block, so its record begins at 548 + 4 + 136 = 688.
  uint8_t* record = data.data() + 548 + 4 + 2 * 68;  // tile 10
  for (int i = 0; i < 64; ++i) record[i] = uint8_t(i);
  // Only 64 offsets fit in front of this byte, so a count of 200 would read past them if it were
  // taken as it is.
  record[65] = 200;  // frame count
  record[66] = 0;    // interval
  record[67] = 0;    // start delay
  LoadAnimDataBytes(data);
  CMissileGump* e = CMissileGump::FixedAt(10, kHere, 10, 250, false, false);
  ASSERT_TRUE(e->animated);
  std::set<int32_t> seen;
  // The duration of 250 outlasts these 200 updates, so the pointer stays valid. Seeing both 10 and
  // 73 shows that the whole offset table is used and nothing beyond it.
  for (int i = 0; i < 200; ++i) {
    UpdateGumpsPerFrame();
    seen.insert(e->currentGraphic);
  }
  EXPECT_EQ(*seen.begin(), 10);
  EXPECT_EQ(*seen.rbegin(), 10 + 63);
}

// The frame is picked anew from 20000 to 20009, so the test checks the range and never an exact
// graphic. The effect keeps no link to the mobile it was made for.
TEST_F(EffectsTest, LightningPicksGumpFramesAtRandomForSixUpdates) {
  CMobile* m = MobileAt(0x50, kCentreX, kCentreY, 200, 200);
  CMissileGump* e = CMissileGump::LightningOn(m);
  EXPECT_TRUE(e->randomFrames);
  EXPECT_EQ(e->Target(), nullptr);  // it stays where it struck
  GumpHandle h(e);
  int32_t updates = 0;
  while (h.Get()) {
    EXPECT_GE(e->currentGraphic, 20000);
    EXPECT_LE(e->currentGraphic, 20009);
    UpdateGumpsPerFrame();
    ++updates;
  }
  EXPECT_EQ(updates, 6);
  // Lightning stands on the tile's top corner, without the 43.
  CMissileGump* at = CMissileGump::LightningAt(kHere);
  EXPECT_EQ(at->y, 200 - 43);
}

TEST_F(EffectsTest, RequestsPickTheirKind) {
  CMobile* m = MobileAt(0x50, kCentreX + 3, kCentreY, 300, 200);
  struct Case {
    const char* name;
    uint8_t type;
    CWorldObject* source;
    CWorldObject* target;
    size_t made;
  };
  // A homing flight takes its mobile from the target, while lightning and kind 3 take theirs from
  // the source and make nothing without one. Kind 2 ignores the mobile and uses the place, which
  // the check for a world part below confirms.
  const Case cases[] = {
      {"moving to a mobile", 0, nullptr, m, 1},  {"lightning without a mobile", 1, nullptr, nullptr, 0},
      {"lightning on a mobile", 1, m, nullptr, 1}, {"fixed at a place", 2, m, nullptr, 1},
      {"fixed without a mobile", 3, nullptr, nullptr, 0}, {"fixed on a mobile", 3, m, nullptr, 1},
      {"kind 4", 4, m, m, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRequest r;
    r.type = c.type;
    r.source = c.source;
    r.target = c.target;
    r.graphic = 5;
    r.from = {kCentreX, kCentreY, 0};
    r.to = {kCentreX + 2, kCentreY, 0};
    r.params[1] = 10;
    CreateEffectFromHuedPacket(r);
    EXPECT_EQ(Effects().size(), c.made);
    if (c.type == 2 && !Effects().empty()) {
      EXPECT_NE(Effects()[0]->worldPart, nullptr);
    }
    CloseMissileGumps();
  }
}

// The destination has to move along with the effect: from (206, 200) and (300, 200) both shift by
// (-7, 5), so the distance left and the direction stay as they were.
TEST_F(EffectsTest, ShiftingMovesAllThreeScreenFields) {
  CMobile* m = MobileAt(0x50, kCentreX + 3, kCentreY, 300, 200);
  CMissileGump* e = CMissileGump::Moving(5, nullptr, kHere, m, {}, 0, false, false);
  UpdateGumpsPerFrame();
  const double sx = e->screenX;
  ShiftMissileGumps(-7, 5);
  EXPECT_DOUBLE_EQ(e->screenX, sx - 7);
  EXPECT_EQ(e->x, 206 - 7);
  EXPECT_EQ(e->y, 205);
  EXPECT_EQ(e->destScreenX, 300 - 7);
  EXPECT_EQ(e->destScreenY, 205);
}

// ---- drawing -------------------------------------------------------------------------

class EffectDrawTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    pixels.assign(size_t(kW) * kH, 0);
    // The blitter is handed the vector's own storage, so the vector must not be resized while it
    // is the target.
    SetBlitTarget(pixels.data(), kW, kH);
    // A 4 x 3 art of one colour.
    testdata::RegisterArt(0x4000 + 5,
                          testdata::EncodeStaticArt(4, 3, std::vector<uint16_t>(12, kColour)));
  }
  // The target is withdrawn first, because the pixel buffer goes away with the fixture.
  void TearDown() override {
    SetBlitTarget(nullptr, 0, 0);
    EffectsTest::TearDown();
  }
  int32_t Count(uint16_t colour) const {
    return int32_t(std::count(pixels.begin(), pixels.end(), colour));
  }
  uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * kW + x]; }
  static constexpr int32_t kW = 400, kH = 400;
  static constexpr uint16_t kColour = 0x7C00, kGreen = 0x03E0;
  std::vector<uint16_t> pixels;
};

// The 4 x 3 art spans x from 200 - 2 = 198 to 201 and y from 200 - 3 = 197 to 199. The right and
// bottom edges, 202 and 200, are exclusive and stay black.
TEST_F(EffectDrawTest, FixedEffectStandsOnItsScreenPoint) {
  CMissileGump* e = CMissileGump::FixedAt(5, kHere, 10, 20, false, false);
  ASSERT_NE(e->worldPart, nullptr);
  const WorldRect all{0, 0, kW, kH};
  e->worldPart->Draw(all);
  // The screen point (200, 200) is the bottom middle of the art.
  EXPECT_EQ(Count(kColour), 12);
  EXPECT_EQ(At(198, 197), kColour);
  EXPECT_EQ(At(201, 199), kColour);
  EXPECT_EQ(At(202, 199), 0);
  EXPECT_EQ(At(198, 200), 0);
  const WorldScreenPoint c = WorldViewCorner();
  EXPECT_EQ(e->worldPart->screenRect.left - c.x, 198);
  EXPECT_EQ(e->worldPart->screenRect.bottom - c.y, 200);
}

TEST_F(EffectDrawTest, TheFourVariantsDrawTheArt) {
  struct Case {
    const char* name;
    bool turned;
    uint32_t hue;
    uint32_t mode;
  };
  const Case cases[] = {
      {"plain", false, 0, 0}, {"hued", false, 33, 0}, {"turned", true, 0, 0},
      {"turned, hued and blended", true, 33, 2},
  };
  // Hue 33 (entry 32) paints everything green.
  const HueEntry saved = HueTable[32];
  // The hue table is global, so the entry is copied beforehand and put back after the loop;
  // otherwise later tests would see the green.
  for (uint16_t& colour : HueTable[32].colours) colour = kGreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(pixels.begin(), pixels.end(), uint16_t(0));
    CMissileGump* e = CMissileGump::FixedAt(5, kHere, 10, 20, false, false, {c.hue, c.mode});
    e->angle = c.turned ? 64 : 0;
    e->worldPart->Draw(WorldRect{0, 0, kW, kH});
    const int32_t drawn = kW * kH - Count(0);
    EXPECT_GT(drawn, 0);
    // Hued pixels take the hue's colours, never the art's own.
    if (!c.turned && c.hue == 0) {
      EXPECT_EQ(Count(kColour), 12);
    }
    if (c.hue != 0) {
      EXPECT_EQ(Count(kColour), 0);
    }
    // Blending mixes the hue with the background, so exact green is expected only in mode 0.
    if (c.hue != 0 && c.mode == 0) {
      EXPECT_EQ(Count(kGreen), drawn);
    }
    delete e;
  }
  HueTable[32] = saved;
}

TEST_F(EffectDrawTest, AttachedEffectIsCentredOnItsMobile) {
  const WorldScreenPoint c = WorldViewCorner();
  // The rectangle is 4 x 3 in world screen coordinates and becomes x 98 to 101, y 49 to 51 in the
  // view, exactly the size of the art.
  const WorldRect dest{100 - 2 + c.x, 50 - 1 + c.y, 100 + 2 + c.x, 50 + 2 + c.y};
  EXPECT_EQ(DrawStaticArtCentered(5, 0, dest, WorldRect{0, 0, kW, kH}, 0, 0), 1);
  EXPECT_EQ(Count(kColour), 12);
  EXPECT_EQ(At(98, 49), kColour);
  EXPECT_EQ(At(101, 51), kColour);
  // No art is registered for graphic 6, so nothing is drawn and the result is 0.
  EXPECT_EQ(DrawStaticArtCentered(6, 0, dest, WorldRect{0, 0, kW, kH}, 0, 0), 0);
}

// ---- sequences -------------------------------------------------------------------------

class SequenceTest : public EffectsTest {
 protected:
  static void Start() {
    g_RecordingSequence = new CEffectSequence();
    g_EffectSequenceRecording = true;
  }
  static void Stop(int32_t repeat) {
    CEffectSequence* s = g_RecordingSequence;
    // Recording ends before Play, or the replayed effects would be recorded into the sequence
    // again. With the global pointer cleared, TearDown no longer deletes this sequence, and it is
    // not touched here after Play.
    g_RecordingSequence = nullptr;
    g_EffectSequenceRecording = false;
    s->repeatCount = repeat;
    s->Play(0);
  }
  // A mobile selects kind 3 and its absence kind 2. The second parameter is the number of updates
  // the effect lives.
  static EffectRequest Fixed(uint16_t graphic, uint8_t duration, CWorldObject* on = nullptr) {
    EffectRequest r;
    r.type = on ? 3 : 2;
    r.source = on;
    r.graphic = graphic;
    r.from = {kCentreX, kCentreY, 0};
    r.params[0] = 10;
    r.params[1] = duration;
    return r;
  }
};

TEST_F(SequenceTest, TwoEffectsPlayOneAfterTheOtherForThreePasses) {
  Start();
  CreateEffectFromPacket(Fixed(5, 2));
  CreateEffectFromPacket(Fixed(6, 3));
  // While recording, requests are stored and no effect appears.
  EXPECT_TRUE(Effects().empty());
  Stop(3);
  std::vector<uint16_t> shown;
  for (int i = 0; i < 100 && !Effects().empty(); ++i) {
    ASSERT_EQ(Effects().size(), 1u);
    shown.push_back(Effects()[0]->graphic);
    UpdateGumpsPerFrame();
  }
  // Two updates of 5, three of 6, three times over; then nothing is left.
  const std::vector<uint16_t> expected = {5, 5, 6, 6, 6, 5, 5, 6, 6, 6, 5, 5, 6, 6, 6};
  EXPECT_EQ(shown, expected);
}

TEST_F(SequenceTest, RecordsOfGoneMobilesAreSkippedWithoutNesting) {
  auto* m = new CMobile(0x60, 400, 0);
  Start();
  // 2000 records skipped in each of 255 passes make 510000 skips; if each skip called the next
  // one, the stack would not hold.
  for (int i = 0; i < 2000; ++i) CreateEffectFromPacket(Fixed(7, 5, m));
  CreateEffectFromPacket(Fixed(8, 1));
  m->Release();
  // A new mobile, perhaps at the freed address, has another serial.
  auto* other = new CMobile(0x61, 400, 0);
  Stop(255);
  // 255 passes of 2000 skipped records each; the placed record plays.
  ASSERT_EQ(Effects().size(), 1u);
  EXPECT_EQ(Effects()[0]->graphic, 8);
  // The placed effect lives one update in each pass, which makes 255, and the limit of 300 leaves
  // room to notice extra ones.
  EXPECT_EQ(UpdatesUntilGone(300), 255);
  other->Release();
}

TEST_F(SequenceTest, AMobileDeletedWhileItsReplayedEffectPlays) {
  CMobile* m = MobileAt(0x60, kCentreX, kCentreY, 200, 200);
  Start();
  CreateEffectFromPacket(Fixed(7, 50, m));
  CreateEffectFromPacket(Fixed(7, 50, m));
  CreateEffectFromPacket(Fixed(8, 2));
  Stop(2);
  ASSERT_EQ(Effects().size(), 1u);
  EXPECT_EQ(FirstAttachedEffect(m), Effects()[0]);
  // Its destruction ends the effect; the sequence skips the next record of
  // the dying mobile and goes on with the placed one.
  m->Release();
  ASSERT_EQ(Effects().size(), 1u);
  EXPECT_EQ(Effects()[0]->graphic, 8);
  // Graphic 8 lives two updates in this pass; in the second pass both records of the mobile are
  // skipped and it plays for two more.
  EXPECT_EQ(UpdatesUntilGone(), 4);  // this pass and the next (its mobile gone)
}

// Each effect that closes starts the next one, 4 x 2 = 8 in all, so closing has to go on until the
// sequence has run dry, not just through the effects open at the start.
TEST_F(SequenceTest, ClosingAllEffectsRunsTheirSequencesToTheEnd) {
  Start();
  CreateEffectFromPacket(Fixed(5, 20));
  CreateEffectFromPacket(Fixed(6, 20));
  Stop(4);
  ASSERT_EQ(Effects().size(), 1u);
  CloseMissileGumps();
  EXPECT_TRUE(Effects().empty());
}

// A recorded animation does not start on the mobile until the replay. There it holds up the
// sequence: the placed effect appears only once the animation has finished, which the loop waits
// for with a cap of 20 ticks.
TEST_F(SequenceTest, AnimationsAreRecordedAndReplayed) {
  CMobile* m = MobileAt(0x60, kCentreX, kCentreY, 200, 200);
  Start();
  m->StartAnimation(12, 3, 0, 1, false, false);
  EXPECT_EQ(m->animating, 0);
  CreateEffectFromPacket(Fixed(8, 1));
  // A replay applies the first three values; the repeat stays as the last
  // animation left it.
  m->actionRepeat = 1;
  Stop(1);
  EXPECT_EQ(m->animating, 1);
  EXPECT_EQ(m->action, 12);
  EXPECT_TRUE(Effects().empty());
  for (int i = 0; i < 20 && m->animating; ++i) TickAnimationsAndEffects();
  EXPECT_EQ(m->animating, 0);
  ASSERT_EQ(Effects().size(), 1u);
  EXPECT_EQ(Effects()[0]->graphic, 8);
}

}  // namespace
