// z resolution, the step check and draw z, and the walk-request queue.
#include <gtest/gtest.h>

#include <utility>

#include "core/window_state.h"
#include "view/cursor.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "net/connection.h"
#include "tests/support/login_reset.h"
#include "tests/world/terrain_fixture.h"
#include "view/bark.h"
#include "view/world_view.h"
#include "ui/gump_manager.h"
#include "world/effects.h"
#include "world/view_projection.h"
#include "world/weather.h"

namespace {

using namespace worldtest;

// Tests walking from the terrain rules up to the request queue. The first half builds small scenes
// around one tile and asks whether a step is possible, where it ends and at what height it is
// drawn. The second half sends requests through RequestMove, answers them with HandleWalkAck and
// plays them with UpdatePlayerWalk, reading the packets from the connection's unsent bytes. A step
// leaves the queue once it has been both acknowledged and shown, in either order. The player, the
// world centre and the cell grid must agree, so tests that move one of them set the others too.
constexpr int32_t kX = 1000, kY = 1000;  // the fixture's centre

class Walking : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    // Facet 2 keeps the rule that mobiles block a tired player out of the way; the test for that
    // rule switches to facet 0 itself.
    SetFacet(2);
    SetCurrentFacet(2);
    player_ = MakePlayer();
    // The table of step cases relies on this facing: direction 2 is a step there, and another
    // direction may be answered as a turn.
    player_->direction = 2;
    player_->stamina = player_->staminaMax = 50;
    g_WorldCentre = {kX, kY, 0};
  }
  void TearDown() override {
    // The run tests change this option, which would otherwise carry over into later tests.
    SetBoolOption(u"AlwaysRun", false);
    TerrainTest::TearDown();
    login_test::ResetLoginState();
  }
  static bool Step(int32_t x, int32_t y, int32_t z, int32_t d, int32_t& out) {
    return FindStepZ(x, y, z, d, out);
  }
  CPlayerMobile* player_ = nullptr;
};

// ---- z resolution, one row per situation ----------------------------------------------------

struct StepCase {
  const char* name;
  // Places the terrain of the row, after the loop has emptied the grid. The lambdas capture
  // nothing, which lets them convert to a plain function pointer.
  void (*build)();
  // Used for both the player and the world centre, so that the check starts from one height.
  int32_t fromZ;
  int32_t direction;
  bool moving;
  bool ok;
  int32_t z;          // arrival z when ok
  int32_t resultDir;  // direction after the check
};

void Flat() { LandAround(kX, kY, 3, 0); }

const StepCase kStepCases[] = {
    {"16 units of head room over a table",
     [] {
       Flat();
       Static(kTable, kX, kY, 0);
       Static(kTable, kX + 1, kY, 0);
       // The table top is at z 5, so a roof at 21 leaves 21 - 5 = 16 units. The next row lowers it
       // to 20, which leaves 15 and blocks the step.
       Static(kRoof, kX + 1, kY, 21);
     },
     5, 2, true, true, 5, 2},
    {"15 units are too few",
     [] {
       Flat();
       Static(kTable, kX, kY, 0);
       Static(kTable, kX + 1, kY, 0);
       Static(kRoof, kX + 1, kY, 20);
     },
     5, 2, true, false, 0, 2},
    {"a surface at z 3 is out of reach from flat land",
     [] {
       Flat();
       Static(kFloor, kX + 1, kY, 3);
     },
     0, 2, true, false, 0, 2},
    {"a stair whose bottom is within reach carries the player up",
     [] {
       Flat();
       // The stair is 10 high and starts at z 0, within reach; the player arrives at half its
       // height, z 5. The floor in the row before begins at 3 and cannot be stepped on from 0.
       Static(kStair, kX + 1, kY, 0);
     },
     0, 2, true, true, 5, 2},
    {"a wall blocks",
     [] {
       Flat();
       Static(kWall, kX + 1, kY, 0);
     },
     0, 2, true, false, 0, 2},
    {"a diagonal blocked at one corner goes straight east",
     [] {
       Flat();
       // Direction 1 is north-east and needs its neighbours free. North is walled, so the check
       // turns the direction into 2, east, and reports that in d.
       Static(kWall, kX, kY - 1, 0);
     },
     0, 1, true, true, 0, 2},
    {"a free diagonal stays diagonal",
     [] { Flat(); },
     0, 3, true, true, 0, 3},
    {"diagonal 7 falls back to 0, not 8",
     [] {
       Flat();
       // West and north-west are blocked, which leaves north. The neighbour after 7 must wrap
       // round to 0, since 8 is not a direction.
       Static(kWall, kX - 1, kY, 0);
       Static(kWall, kX - 1, kY - 1, 0);
     },
     0, 7, true, true, 0, 0},
    {"all blocked: a turn is still allowed",
     [] {
       // Rock surrounds the single free tile. Direction 3 differs from the player's facing 2, so
       // it still succeeds as a turn; the next row asks for 2 itself and fails.
       LandAround(kX, kY, 3, 0, kRock);
       Land(kX, kY, 0);
     },
     0, 3, true, true, 0, 3},
    {"all blocked: no step in the facing direction",
     [] {
       LandAround(kX, kY, 3, 0, kRock);
       Land(kX, kY, 0);
     },
     0, 2, true, false, 0, 2},
    {"not moving: only a turn answers",
     [] { Flat(); },
     0, 4, false, true, 0, 4},
};

TEST_F(Walking, StepRulesAsOneTable) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty grid and without the objects of the row before. The player has
    // to be linked in again afterwards, before the new terrain is built.
    ClearCellGrid();
    ScrollCellGrid();
    ReleaseAllWorldObjects();
    player_->LinkIntoGrid();
    c.build();
    g_WorldCentre.z = c.fromZ;
    player_->z = static_cast<int16_t>(c.fromZ);
    // Both are passed by reference: d goes in as the wanted direction and comes back as the one to
    // use. The start value -999 cannot be mistaken for an arrival height.
    int32_t d = c.direction, z = -999;
    EXPECT_EQ(CanMoveInDirection(d, z, c.moving), c.ok);
    EXPECT_EQ(d, c.resultDir);
    // Only rows that name a height other than 0 compare it; the others check the result and the
    // direction.
    if (c.ok && c.moving && c.z != 0) {
      EXPECT_EQ(z, c.z);
    }
  }
}

TEST_F(Walking, MobilesBlockOnlyOnFacetZeroWhileStaminaIsShort) {
  SetFacet(0);
  SetCurrentFacet(0);
  g_WorldCentre = {kX, kY, 0};
  ScrollCellGrid();
  player_->LinkIntoGrid();
  LandAround(kX, kY, 2, 0);
  auto* other = new CMobile(0x77, 400, 0);
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  int32_t z = 0;
  // One point below the maximum of 50 is enough to make the other mobile block; at full stamina
  // the same step succeeds.
  player_->stamina = 49;
  EXPECT_FALSE(Step(kX + 1, kY, 0, 2, z));
  player_->stamina = 50;
  EXPECT_TRUE(Step(kX + 1, kY, 0, 2, z));
  player_->stamina = 49;
  // Only the current facet changes here, while stamina is short again, so this call shows that the
  // facet decides.
  SetCurrentFacet(2);
  EXPECT_TRUE(Step(kX + 1, kY, 0, 2, z));
}

TEST_F(Walking, AGhostPassesWhatTheLivingCannot) {
  LandAround(kX, kY, 2, 0);
  Static(kVeil, kX + 1, kY, 0);
  int32_t z = 0;
  EXPECT_FALSE(Step(kX + 1, kY, 0, 2, z));
  // Changing the graphic is enough to change the movement mode; the veil and the step stay the
  // same.
  player_->graphic = 402;  // a ghost body
  EXPECT_EQ(PlayerMovementMode(), 1);
  EXPECT_TRUE(Step(kX + 1, kY, 0, 2, z));
  EXPECT_EQ(z, 0);
}

TEST_F(Walking, EdgeAndStairDrawZByPhase) {
  const int8_t corners[4] = {0, 8, 4, 2};  // top, right, bottom, left
  struct Edge {
    // Odd directions point at a corner and give its height, such as 8 for direction 1. Even ones
    // point at an edge and give the mean of its two corners: direction 2 lies between right and
    // bottom, (8 + 4) / 2 = 6.
    int32_t d, z;
  } edges[] = {{0, 4}, {1, 8}, {2, 6}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {7, 0}};
  for (const Edge& e : edges) EXPECT_EQ(CornerEdgeZ(corners, e.d), e.z) << e.d;
  EXPECT_TRUE(CornersMostlyVertical(corners));
  EXPECT_EQ(InterpolatedLandZ(corners, true, 0, 1), 2);
  EXPECT_EQ(InterpolatedLandZ(corners, true, 1, 1), 5);
  EXPECT_EQ(InterpolatedLandZ(corners, true, 2, 1), 8);
  EXPECT_EQ(InterpolatedLandZ(corners, true, 7, 1), 2);
  // A stair at z 0, height 10 (top 5), facing up north: walking north climbs.
  Static(kStair, kX, kY, 0);
  // Phase 0 is the middle of the stair, z 5. Going north the height rises to 8 and then 10, going
  // south it drops to 2 and then 0, and going east across the slope it stays at 5.
  struct Row {
    int32_t d, phase, z;
  } rows[] = {{0, 1, 8}, {0, 2, 10}, {0, 0, 5}, {4, 1, 2}, {4, 2, 0}, {4, 0, 5}, {2, 1, 5}};
  for (const Row& r : rows)
    EXPECT_EQ(DrawZOnTile(kX, kY, 5, r.d, r.phase, false, 0, 0, 0, 1), r.z)
        << r.d << " " << r.phase;
  // A fall on flat land: the start for two frames, then spread; at a total
  // of two frames the end once two have passed.
  Land(kX + 2, kY, 0);
  EXPECT_EQ(DrawZOnTile(kX + 2, kY, 0, 2, 0, true, 30, 0, 1, 8), 30);
  // Two of the eight frames hold the start, so frame 5 is three of the remaining six: half of the
  // fall from 30 to 0, which gives 15.
  EXPECT_EQ(DrawZOnTile(kX + 2, kY, 0, 2, 0, true, 30, 0, 5, 8), 15);
  // With a total of two, no frames are left to spread the fall over, so the end height must come
  // without dividing by that remainder. The next line covers a total that is already exceeded.
  EXPECT_EQ(DrawZOnTile(kX + 2, kY, 0, 2, 0, true, 30, 0, 2, 2), 0);
  EXPECT_EQ(DrawZOnTile(kX + 2, kY, 0, 2, 0, true, 30, 0, 2, 1), 0);
}

// ---- the walk-request queue -----------------------------------------------------------------

class WalkQueue : public Walking {
 protected:
  void SetUp() override {
    Walking::SetUp();
    // Requests need a connection to write to; its pending bytes are what the tests read back.
    CreateMainConnection();
    LandAround(kX, kY, 6, 0);
  }
  // The 0x02 packets sent so far: direction, sequence, key.
  struct Move {
    // The top bit, 0x80, marks running; the low bits hold the direction.
    uint8_t direction, sequence;
    uint32_t key;
  };
  // Walks the unsent bytes packet by packet. They pile up over a test, so callers compare with an
  // earlier count or look at the last entry.
  static std::vector<Move> Moves() {
    std::vector<Move> out;
    const auto sent = GetMainConnection()->PendingSend();
    for (size_t i = 0; i < sent.size();) {
      // A move is seven bytes: id, direction, sequence and a four-byte key with the high byte
      // first. The length check keeps the reads inside the buffer.
      if (sent[i] == 0x02 && i + 7 <= sent.size()) {
        out.push_back({sent[i + 1], sent[i + 2],
                       uint32_t(sent[i + 3]) << 24 | uint32_t(sent[i + 4]) << 16 |
                           uint32_t(sent[i + 5]) << 8 | sent[i + 6]});
        i += 7;
      } else {
        // Known packets are skipped whole, so that a 0x02 inside one is not taken for the start of
        // a move.
        i += sent[i] == 0x22 ? 3 : (sent[i] == 0xC5 ? 203 : 1);
      }
    }
    return out;
  }
  static size_t ResyncRequests() {
    size_t n = 0;
    const auto sent = GetMainConnection()->PendingSend();
    for (size_t i = 0; i < sent.size();) {
      // Skipping the whole move matters here: its sequence can itself be 0x22 and would be counted
      // as a resync request.
      if (sent[i] == 0x02) i += 7;
      else if (sent[i] == 0x22) ++n, i += 3;
      else ++i;
    }
    return n;
  }
  static void TickUntilIdle(int max = 100) {
    // The limit ends the loop when a step is never acknowledged and so stays queued; callers check
    // the count themselves.
    for (int i = 0; i < max && WalkQueueCount() > 0; ++i) UpdatePlayerWalk();
  }
};

TEST_F(WalkQueue, SequencesRunFromZeroTo255ThenFromOne) {
  std::vector<int> seen;
  for (int i = 0; i < 257; ++i) {
    // The player starts out facing 2, so alternating 6 and 2 makes each request a real change of
    // direction.
    const int32_t d = i % 2 == 0 ? 6 : 2;  // turns only: they end at once
    RequestMove(d + 1, 0, 0);
    ASSERT_EQ(WalkQueueCount(), 1) << i;
    seen.push_back(WalkQueueAt(0).sequence);
    HandleWalkAck(WalkQueueAt(0).sequence);
    UpdatePlayerWalk();
    ASSERT_EQ(WalkQueueCount(), 0) << i;
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
  EXPECT_EQ(seen[255], 255);
  // After 255 the count goes on at 1. Sequence 0 is used only for the first request after a reset.
  EXPECT_EQ(seen[256], 1);
}

TEST_F(WalkQueue, TheStepsScrollMovesWeatherAndEffectsWithTheWorld) {
  InitGumpSystem();
  InitWeather();
  SetWeather(0, 40, 0);
  const CGump* particle = GetWeatherParticle(0);
  ASSERT_NE(particle, nullptr);
  CMissileGump* effect = CMissileGump::FixedAt(5, {kX + 1, kY, 0}, 10, 9, false, false);
  ASSERT_NE(effect, nullptr);
  // Facing south-east beforehand makes the request below a step and not just a turn.
  player_->direction = 3;
  UpdatePlayerWalk();  // the scroll of the standing player
  const int32_t sx0 = WorldViewCorner().x, sy0 = WorldViewCorner().y;
  const int32_t px = particle->x, py = particle->y, ex = effect->x, ey = effect->y;
  const double fx = effect->screenX, fy = effect->screenY;
  RequestMove(4, 0, 1);  // south-east: the view scrolls down
  HandleWalkAck(0);
  // The check runs on every frame, not only at the end: if the view corner moves down by some
  // pixels, both objects must move up the screen by the same number.
  for (int i = 0; i < 30 && WalkQueueCount() > 0; ++i) {
    UpdatePlayerWalk();
    const int32_t sx = WorldViewCorner().x, sy = WorldViewCorner().y;
    SCOPED_TRACE(i);
    // Screen point plus scroll stays put: both keep their world place.
    EXPECT_EQ(particle->x + sx, px + sx0);
    EXPECT_EQ(particle->y + sy, py + sy0);
    EXPECT_EQ(effect->x + sx, ex + sx0);
    EXPECT_EQ(effect->y + sy, ey + sy0);
    EXPECT_DOUBLE_EQ(effect->screenY + sy, fy + sy0);
    EXPECT_DOUBLE_EQ(effect->screenX + sx, fx + sx0);
  }
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(WorldViewCorner().y, sy0 + 44) << "one step down the screen";
  // Effects and weather are closed before the gump system, the reverse of the order in which they
  // were set up.
  CloseMissileGumps();
  ShutdownWeather();
  ShutdownGumpSystem();
}

TEST_F(WalkQueue, TheDeathScreenHoldsTheShownStepUntilItsFadeEnds) {
  player_->direction = 2;
  RequestMove(3, 0, 1);  // east
  // The acknowledgement is already in, so from here on only the death screen can hold the step
  // back.
  HandleWalkAck(0);
  DeathFadeStep = 5;
  EXPECT_TRUE(IsDeathScreenShown());
  // The queued step neither starts nor gets lost during these ticks; once the fade step is 0 it
  // plays to its end.
  for (int i = 0; i < 5; ++i) UpdatePlayerWalk();
  EXPECT_FALSE(IsPlayerStepInProgress());
  EXPECT_EQ(WalkQueueCount(), 1);
  EXPECT_EQ(player_->x, kX);
  DeathFadeStep = 0;
  EXPECT_FALSE(IsDeathScreenShown());
  TickUntilIdle();
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(player_->x, kX + 1);
}

TEST_F(WalkQueue, AFullQueueRefusesAndAForcedStepResynchronisesOnce) {
  // Each direction differs from the one before, so these are four turns, and without
  // acknowledgements they fill all four places.
  for (int32_t d : {3, 4, 5, 6}) RequestMove(d + 1, 0, 0);
  EXPECT_EQ(WalkQueueCount(), 4);
  RequestMove(1, 0, 0);
  EXPECT_EQ(Moves().size(), 4u);  // the fifth is not sent
  // The server's step finds no free place, so the client asks for a resync. While that is pending,
  // further server steps and requests send nothing.
  QueueServerStep(2);
  EXPECT_EQ(ResyncRequests(), 1u);
  EXPECT_TRUE(IsWalkResyncPending());
  QueueServerStep(2);  // nothing while pending
  RequestMove(3, 0, 1);
  EXPECT_EQ(ResyncRequests(), 1u);
  EXPECT_EQ(Moves().size(), 4u);
  // The player update ends it; the next request starts from sequence 0.
  ResetWalkQueue(-1, -1, -1, -1);
  ClearResyncSentFlag();
  RequestMove(3, 0, 1);
  ASSERT_EQ(Moves().size(), 5u);
  EXPECT_EQ(Moves().back().sequence, 0);
}

TEST_F(WalkQueue, AnEarlyAcknowledgementIsKeptUntilTheStepIsShown) {
  RequestMove(3, 0, 1);  // east
  ASSERT_EQ(WalkQueueCount(), 1);
  HandleWalkAck(0);
  EXPECT_EQ(WalkQueueCount(), 1);
  // The world centre is already on the new tile while the player object still stands on the old
  // one. It catches up when the step has been shown.
  EXPECT_EQ(g_WorldCentre.x, kX + 1);
  EXPECT_EQ(player_->x, kX);
  EXPECT_FALSE(IsMoveRequestPending());
  UpdatePlayerWalk();
  EXPECT_TRUE(IsPlayerStepInProgress());
  int32_t ox = 0, oy = 0;
  GetPlayerStepOffset(ox, oy);
  EXPECT_GT(ox, 0);
  TickUntilIdle();
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(player_->x, kX + 1);
  EXPECT_EQ(player_->direction, 2);
}

TEST_F(WalkQueue, OutOfOrderOrUnknownAcknowledgementsResynchronise) {
  RequestMove(3, 0, 1);
  RequestMove(3, 0, 1);
  RequestMove(3, 0, 1);
  TickUntilIdle(40);  // every step shown, none acknowledged
  EXPECT_EQ(WalkShownIndex(), 3);
  EXPECT_EQ(player_->x, kX + 3);
  // The oldest step has sequence 0, so an answer for 1 is out of order: the whole queue is dropped
  // and a resync requested.
  HandleWalkAck(1);  // skips the first shown step
  EXPECT_TRUE(IsWalkResyncPending());
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(ResyncRequests(), 1u);
  ResetWalkQueue(-1, -1, -1, -1);
  ClearResyncSentFlag();
  // The queue is empty here, so no sequence could match; that counts as a lost state too and sends
  // a second request.
  HandleWalkAck(42);  // nothing queued with it
  EXPECT_TRUE(IsWalkResyncPending());
  EXPECT_EQ(ResyncRequests(), 2u);
}

TEST_F(WalkQueue, TheRunChoice) {
  struct Case {
    // 1 asks for running, 0 for walking unless AlwaysRun is set, and -1 leaves the choice to the
    // pointer. Movement mode 2 or a stamina of 1 forces walking even when running is asked for.
    int32_t run;
    bool alwaysRun;
    uint8_t movementMode;
    int32_t stamina;
    bool running;
  } cases[] = {
      {1, false, 0, 50, true},  {0, false, 0, 50, false}, {0, true, 0, 50, true},
      {1, true, 2, 50, false},  {1, false, 0, 1, false},  {-1, false, 0, 50, false},
  };
  // The automatic choice (-1) walks with the pointer inside the walk ellipse.
  OnMouseMove(GetScreenWidth() / 2, GetScreenHeight() / 2);
  for (const Case& c : cases) {
    // Without the reset, the unacknowledged steps would fill the queue after four cases and the
    // fifth request would not be sent.
    ResetWalkQueue(-1, -1, -1, -1);
    const size_t before = Moves().size();
    SetBoolOption(u"AlwaysRun", c.alwaysRun);
    player_->movementMode = c.movementMode;
    player_->stamina = c.stamina;
    RequestMove(3, c.run, 1);
    ASSERT_EQ(Moves().size(), before + 1);
    EXPECT_EQ((Moves().back().direction & 0x80) != 0, c.running)
        << c.run << c.alwaysRun << int(c.movementMode) << c.stamina;
  }
}

TEST_F(WalkQueue, TheAutomaticRunChoiceFollowsTheWalkEllipse) {
  // Running outside the ellipse around the game-area centre, walking inside.
  for (const auto& [dx, running] : {std::pair{0, false}, std::pair{213, false},
                                     std::pair{214, true}, std::pair{-300, true}}) {
    ResetWalkQueue(-1, -1, -1, -1);
    // The pointer stays at mid height, so only the horizontal edge is tested: 213 pixels from the
    // centre still walks, 214 runs, and the left side runs at 300.
    OnMouseMove(GetScreenWidth() / 2 + dx, GetScreenHeight() / 2);
    const size_t before = Moves().size();
    RequestMove(3, -1, 1);
    ASSERT_EQ(Moves().size(), before + 1);
    EXPECT_EQ((Moves().back().direction & 0x80) != 0, running) << dx;
  }
}

TEST_F(WalkQueue, AFallOf22SaysOuchAnd21DoesNot) {
  for (int32_t drop : {21, 22}) {
    SCOPED_TRACE(drop);
    ClearCellGrid();
    ScrollCellGrid();
    ReleaseAllWorldObjects();
    ResetWalkQueue(-1, -1, -1, -1);
    // Old text has to go, or an "ouch!" from an earlier pass could be taken for a new one.
    player_->DestroyAllOverheadTexts();
    // The last pass left the player one tile further east. The player is unlinked before the
    // position changes and linked again after it, so that the grid files it under the right cell.
    player_->UnlinkFromGrid();
    player_->x = kX;
    player_->z = static_cast<int16_t>(drop);
    g_WorldCentre = {kX, kY, drop};
    player_->LinkIntoGrid();
    Land(kX, kY, drop);
    Land(kX + 1, kY, 0);
    RequestMove(3, 0, 1);
    ASSERT_EQ(WalkQueueCount(), 1);
    // Both drops count as falls; the difference between 21 and 22 shows only in the text.
    EXPECT_TRUE(WalkQueueAt(0).falling);
    HandleWalkAck(WalkQueueAt(0).sequence);
    TickUntilIdle();
    EXPECT_EQ(player_->z, 0);
    const CBarkGump* text = player_->overheadTexts;
    const bool ouch = text && text->text == "ouch!";
    EXPECT_EQ(ouch, drop == 22);
  }
}

TEST_F(WalkQueue, ServerPathfindingRunsOnEvery19thCall) {
  // The first 18 calls leave no text, and the 19th announces the goal. This relies on the call
  // count being at zero when the test starts.
  for (int i = 0; i < 18; ++i) StartPathfindTo(kX + 3, kY, 0);
  EXPECT_EQ(player_->CountOverheadTexts(), 0);
  StartPathfindTo(kX + 3, kY, 0);
  ASSERT_GE(player_->CountOverheadTexts(), 1);
  bool announced = false;
  // Searches from the newest text to the oldest, since the call may have added more than one.
  for (const CBarkGump* b = player_->overheadTexts; b; b = b->older)
    announced |= b->text == "Pathfinding to 1003, 1000, 0.";
  EXPECT_TRUE(announced);
  player_->DestroyAllOverheadTexts();
  // Another 18 silent calls show that the count started again after the 19th.
  for (int i = 0; i < 18; ++i) StartPathfindTo(kX + 3, kY, 0);
  EXPECT_EQ(player_->CountOverheadTexts(), 0);
}

}  // namespace
