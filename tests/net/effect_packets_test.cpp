// Light, music, mobile animations, effects and their sequences, weather and
// the season: each packet reaches its receiver with the values sent, and
// the season change rebuilds the land and statics around the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "core/options.h"
#include "net/connection.h"
#include "net/shards.h"
#include "tests/net/item_fixture.h"
#include "tests/support/login_reset.h"
#include "tests/world/terrain_fixture.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "world/effects.h"
#include "ui/gump_manager.h"
#include "world/weather.h"

namespace {

using namespace itemtest;

// Recording state, music requests and season mode are globals that outlive a test, so they are
// reset both before and after each one; a test that fails halfway leaves nothing behind for the
// next.
class EffectPackets : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    ResetMusicRequestsForTests();
    SetSeasonMode(0);
  }
  void TearDown() override {
    // A test can end between the start and stop packets, with a sequence still recording. The
    // sequence is deleted here, and its pointer and flag are cleared together, as they are set and
    // cleared together in the sequence test.
    delete g_RecordingSequence;
    g_RecordingSequence = nullptr;
    g_EffectSequenceRecording = false;
    ResetMusicRequestsForTests();
    SetSeasonMode(0);
    ItemPacketTest::TearDown();
  }
  // Lists the texts in the order of the top-level list, newest box first. Boxes stay open until
  // closed, so a later call also returns the earlier messages.
  static std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> out;
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (auto* box = dynamic_cast<CWaitingGump*>(g)) out.push_back(box->TextUtf8());
    return out;
  }
};

// Level 31 leaves the light at 0 with no redraw while 30 is stored, so 30 is the highest level
// taken. The dirty state is cleared before each step whose redraw is checked; otherwise an earlier
// redraw would count for it.
TEST_F(EffectPackets, OverallLightIsBoundedAndRedrawsOnlyOnChange) {
  // The world view lists its whole area only where there is a back buffer.
  EnsureBackBuffer();
  ClearDirtyRectangles();
  HandleGlobalLightPacket(Packet(0x4F, Body{}.u8(31)));
  EXPECT_EQ(GlobalLightLevel, 0);
  EXPECT_FALSE(IsFullRedrawPending());
  HandleGlobalLightPacket(Packet(0x4F, Body{}.u8(12)));
  EXPECT_TRUE(IsFullRedrawPending());
  ClearDirtyRectangles();
  HandleGlobalLightPacket(Packet(0x4F, Body{}.u8(12)));
  EXPECT_FALSE(IsFullRedrawPending());
  EXPECT_EQ(GlobalLightLevel, 12);
  // The level is stored even when there is no back buffer to redraw. The packet after that holds
  // only its id byte, and the level stays at 30.
  DeleteBackBuffer();
  HandleGlobalLightPacket(Packet(0x4F, Body{}.u8(30)));
  EXPECT_EQ(GlobalLightLevel, 30);
  HandleGlobalLightPacket(Bytes{0x4F});
  EXPECT_EQ(GlobalLightLevel, 30);
}

// Serial 0x77 is a mobile other than the player and 0x99 names nothing; both leave the level at 0.
// The player's own serial sets the global level and the contribution kept on the player object,
// and the two must agree.
TEST_F(EffectPackets, PersonalLightIsThePlayersOnly) {
  MakePlayer(0x1000);
  MakeMobile(0x77);
  HandleObjectLightPacket(Packet(0x4E, Body{}.u32(0x77).u8(5)));
  HandleObjectLightPacket(Packet(0x4E, Body{}.u32(0x99).u8(5)));
  EXPECT_EQ(PersonalLightLevel, 0);
  HandleObjectLightPacket(Packet(0x4E, Body{}.u32(0x1000).u8(5)));
  EXPECT_EQ(PersonalLightLevel, 5);
  EXPECT_EQ(g_PlayerObject->lightContribution, 5);
}

TEST_F(EffectPackets, MusicSplitsTrackAndStatus) {
  struct Case {
    uint16_t value;
    std::vector<MusicRequest> requests;
  };
  // The low 12 bits are the track and the bits above them the status: 0x1007 is status 1, track 7,
  // a forced request. A track of 0xFFF means silence and becomes -1 in a region request, even with
  // status 1.
  const Case cases[] = {
      {0x0005, {{kMusicRegion, 5}}},
      {0x1FFF, {{kMusicRegion, -1}}},  // silence, status 1
      {0x1007, {{kMusicForced, 7}}},
      {0x2005, {}},  // status 2: the player keeps its requests
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ResetMusicRequestsForTests();
    HandleMusicPacket(Packet(0x6D, Body{}.u16(c.value)));
    const auto& got = GetMusicRequests();
    // The sizes must match before the loop, which indexes the expected requests by the count
    // received.
    ASSERT_EQ(got.size(), c.requests.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.requests[i].kind);
      EXPECT_EQ(got[i].track, c.requests[i].track);
    }
  }
}

TEST_F(EffectPackets, MobileAnimationsTakeTheirArgumentsInOrder) {
  CMobile* m = MakeMobile(0x77);
  MakeContainer(ItemSerial(4));
  // action 9, frames 6, repeat 3, forward 1, repeat flag 1, delay 2
  const Body anim = Body{}.u32(0x77).u16(9).u16(6).u16(3).u8(1).u8(1).u8(2);
  HandleMobileAnimationPacket(Packet(0x6E, anim));
  EXPECT_EQ(m->animating, 1);
  EXPECT_EQ(m->action, 9);
  EXPECT_EQ(m->actionFrameCount, 6);
  EXPECT_EQ(m->actionRepeat, 3);
  EXPECT_EQ(m->actionReverse, 1);
  EXPECT_EQ(m->actionBounce, 1);
  EXPECT_EQ(m->actionDelay, 2);
  EXPECT_EQ(m->actionFrame, 5);  // reversed: from the last frame
  // Animating is cleared by hand as well, so the last expectation depends only on the packets that
  // follow.
  m->StopAnimation();
  m->animating = 0;
  // The first serial belongs to an item and the second to nothing. The packet animates mobiles
  // only, so neither may have an effect.
  for (uint32_t serial : {ItemSerial(4), 0x99u}) {
    HandleMobileAnimationPacket(
        Packet(0x6E, Body{}.u32(serial).u16(9).u16(6).u16(3).u8(0).u8(0).u8(2)));
  }
  // The serial 0x77 and the action 9 are complete, but the packet ends before the frame count; no
  // part of it may be applied.
  HandleMobileAnimationPacket(Bytes{0x6E, 0, 0, 0, 0x77, 0, 9});
  EXPECT_EQ(m->animating, 0);
}

// Keeps the order of the top-level list, so index 0 is the effect made last. The kind query guards
// the static cast.
std::vector<CMissileGump*> MissileGumps() {
  std::vector<CMissileGump*> out;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
  return out;
}

// The common 0x70 fields.
Body EffectBody(uint8_t type, uint32_t source, uint32_t target, uint16_t graphic) {
  // The source place is (10, 11) and the target place (20, 21). The x values differ so that a test
  // can tell from destX which end was used: 10 for the source, 20 for the target.
  return Body{}.u8(type).u32(source).u32(target).u16(graphic).u16(10).u16(11).u8(0xFE).u16(20)
      .u16(21).u8(3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
}

// Four effects are made first and checked together; each has its own graphic, which ties a result
// to its packet. Type 0 flies to the target, type 2 stays at the source place and type 3 stays on
// the source mobile.
TEST_F(EffectPackets, EffectEndsAreObjectsOnlyForExistingMobiles) {
  MakeMobile(0x77);
  MakeContainer(ItemSerial(4));
  HandleEffectPacket(Packet(0x70, EffectBody(0, 0x77, ItemSerial(4), 0x36D4)));
  HandleEffectPacket(Packet(0x70, EffectBody(2, 0x99, 0x77, 0x36D5)));
  Body hued = EffectBody(3, 0x77, 0, 0x3709);
  // The hued form is the common fields followed by hue and render mode, four bytes each. The
  // particle form begins the same way and adds more fields after them.
  hued.u32(0x482).u32(4);
  HandleHuedEffectPacket(Packet(0xC0, hued));
  Body particle = EffectBody(0, 0, 0x77, 0x375A);
  particle.u32(0x21).u32(2).u16(1).u16(2).u16(3).u32(4).u8(5).u8(6).u8(7);
  HandleParticleEffectPacket(Packet(0xC7, particle));
  // Newest first: homing on the mobile, fixed on it, fixed at the source
  // place (the unknown source ignored), flying from the mobile to the place
  // of the item's end.
  struct Made {
    uint16_t graphic;
    bool homing, stationary, attached;
    int16_t destX;
    uint32_t hue, mode;
  };
  std::vector<Made> made;
  // An effect without a world part of its own counts as attached to a mobile. Homing needs a live
  // target on an effect that moves, so a stationary one is not homing whatever its target.
  for (CMissileGump* e : MissileGumps())
    made.push_back({e->graphic, !e->stationary && e->Target() != nullptr, e->stationary,
                    e->worldPart == nullptr, e->destX, e->hue, e->renderMode});
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].graphic, 0x375A);
  EXPECT_TRUE(made[0].homing);
  EXPECT_EQ(made[0].hue, 0x21u);
  EXPECT_EQ(made[0].mode, 2u);
  EXPECT_EQ(made[1].graphic, 0x3709);
  EXPECT_TRUE(made[1].attached);
  EXPECT_EQ(made[1].hue, 0x482u);
  EXPECT_EQ(made[2].graphic, 0x36D5);
  EXPECT_TRUE(made[2].stationary && !made[2].attached);
  // The existing target 0x77 plays no part in type 2. Since source 0x99 is unknown, the effect
  // stands at the source place, x 10.
  EXPECT_EQ(made[2].destX, 10);
  EXPECT_EQ(made[3].graphic, 0x36D4);
  EXPECT_FALSE(made[3].homing || made[3].stationary);
  // The target serial is an item, which does not count as an object end, so the effect flies to
  // the place sent with it, x 20.
  EXPECT_EQ(made[3].destX, 20);
  EXPECT_EQ(made[3].hue, 0u);
  // The four effects are closed so that the empty list at the end speaks for the later packets
  // alone.
  CloseMissileGumps();
  // Graphics 0 and 1 make no particle effect; short forms make nothing.
  for (uint16_t graphic : {0, 1}) {
    Body b = EffectBody(0, 0, 0, graphic);
    b.u32(0).u32(0).u16(0).u16(0).u16(0).u32(0).u8(0).u8(0).u8(0);
    HandleParticleEffectPacket(Packet(0xC7, b));
  }
  // A full 0x70 packet serves both short cases: without its last byte it is too short for 0x70,
  // and under the id 0xC0 it lacks the eight bytes of hue and mode.
  const Bytes whole = Packet(0x70, EffectBody(0, 0, 0, 5));
  HandleEffectPacket(Bytes(whole.begin(), whole.end() - 1));
  Bytes shortHued = whole;
  shortHued[0] = 0xC0;
  HandleHuedEffectPacket(shortHued);
  EXPECT_TRUE(MissileGumps().empty());
}

// Code 0 starts a recording; 3 and 1 both end it. While one is open, effect packets go into it
// instead of onto the screen, and ending it starts the replay at once if it holds a record.
TEST_F(EffectPackets, SequencesRecordAndReplay) {
  const Bytes start = Packet(0x7B, Body{}.u8(0));
  HandleSequencePacket(start);
  ASSERT_TRUE(g_EffectSequenceRecording);
  CEffectSequence* recording = g_RecordingSequence;
  ASSERT_NE(recording, nullptr);
  HandleSequencePacket(start);
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"already sequencing!"});
  // A second start only shows the message. The open recording stays the same object, so effects
  // already recorded are kept.
  EXPECT_EQ(g_RecordingSequence, recording);
  // Both effects are recorded, not shown.
  HandleEffectPacket(Packet(0x70, EffectBody(0, 0, 0, 5)));
  HandleEffectPacket(Packet(0x70, EffectBody(0, 0, 0, 6)));
  EXPECT_TRUE(MissileGumps().empty());
  ASSERT_EQ(recording->records.size(), 2u);
  // This type tells the kind of record and is not the packet's type byte, which is 0 here.
  EXPECT_EQ(recording->records[0].type, 3);
  HandleSequencePacket(Packet(0x7B, Body{}.u8(3)));
  EXPECT_FALSE(g_EffectSequenceRecording);
  EXPECT_EQ(g_RecordingSequence, nullptr);
  // The first record plays; the sequence goes on when it ends.
  ASSERT_EQ(MissileGumps().size(), 1u);
  EXPECT_EQ(MissileGumps()[0]->graphic, 5);
  // Closing the playing effect this way leaves the screen empty; graphic 6 does not step in.
  CloseMissileGumps();
  EXPECT_TRUE(MissileGumps().empty());

  // Stopping while idle; starting and stopping an empty one deletes it.
  HandleSequencePacket(Packet(0x7B, Body{}.u8(3)));
  EXPECT_EQ(MessageBoxTexts(),
            (std::vector<std::string>{"not sequencing!", "already sequencing!"}));
  HandleSequencePacket(start);
  HandleSequencePacket(Packet(0x7B, Body{}.u8(1)));
  EXPECT_FALSE(g_EffectSequenceRecording);
  EXPECT_EQ(g_RecordingSequence, nullptr);
  EXPECT_TRUE(MissileGumps().empty());
}

TEST_F(EffectPackets, WeatherTakesItsThreeValues) {
  InitWeather();
  HandleWeatherPacket(Packet(0x65, Body{}.u8(1).u8(40).u8(0xF6)));
  // This packet lacks its third value. Had it been applied, the target would read 2 instead of the
  // 40 from the first packet.
  HandleWeatherPacket(Bytes{0x65, 1, 2});
  EXPECT_EQ(GetWeatherView().kind, 0);
  EXPECT_EQ(GetWeatherView().target, 40);
  EXPECT_EQ(GetWeatherView().live, 40);
  // Weather is started afresh so that the values set here do not reach later tests.
  ShutdownWeather();
  InitWeather();
}

// ---- the season ------------------------------------------------------------------------

class SeasonPackets : public worldtest::TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    // The option outlives the test, and the rule table changes it on every row, so the first value
    // is kept for TearDown.
    savedDesolation_ = GetBoolOption(u"Desolation");
    SetSeasonMode(0);
  }
  void TearDown() override {
    CheckKeptAnswers();
    SetBoolOption(u"Desolation", savedDesolation_);
    SetSeasonMode(0);
    login_test::ResetLoginState();
    TerrainTest::TearDown();
  }
  // The player at (x, y) with the terrain built around it.
  static void StandPlayerAt(int16_t x, int16_t y, int32_t areaKey) {
    g_PlayerSerial = 0x1000;
    CreatePlayerObject();
    SetPlayerPosition(x, y, 0, areaKey);
    g_PlayerObject->PlaceAt({x, y, 0});
    SetPlayerPosition(x, y, 0, areaKey);
  }
  static void Season(uint8_t season, uint8_t flag) {
    HandleSeasonPacket(Packet(0xBC, Body{}.u8(season).u8(flag)));
  }
  bool savedDesolation_ = false;
};

// Mode 4 needs the Desolation option and is left only by flag 1. With another shard entry current,
// the season goes to that entry and the mode in effect stays; a desolate entry likewise needs flag
// 1 to change.
TEST_F(SeasonPackets, TheRulesOfTheNewMode) {
  struct Case {
    const char* what;
    bool desolation;
    int32_t modeBefore;
    bool otherEntry;
    int32_t entryBefore;
    uint8_t season, flag;
    int32_t modeAfter;
    int32_t entryAfter;
    bool rebuilt;
  };
  const Case cases[] = {
      {"4 without desolation keeps the mode", false, 2, false, 0, 4, 1, 2, 0, true},
      {"4 with desolation", true, 2, false, 0, 4, 1, 4, 0, true},
      {"above 4 gives 0", true, 2, false, 0, 7, 1, 0, 0, true},
      {"the season in effect", false, 3, false, 0, 3, 1, 3, 0, false},
      {"flag 0 while desolate", true, 4, false, 0, 1, 0, 4, 0, false},
      {"flag 1 while desolate", true, 4, false, 0, 1, 1, 1, 0, true},
      {"another entry stores", false, 1, true, 0, 2, 0, 1, 2, false},
      {"another desolate entry, flag 0", true, 4, true, 4, 2, 0, 4, 4, false},
      {"another desolate entry, flag 1", true, 4, true, 4, 2, 1, 4, 2, false},
  };
  StandPlayerAt(40, 40, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBoolOption(u"Desolation", c.desolation);
    SetSeasonMode(c.modeBefore);
    auto* other = new ShardEntry;
    other->seasonMode = c.entryBefore;
    g_ShardList.push_back(other);
    g_CurrentShardEntry = c.otherEntry ? other : nullptr;
    // A rebuild sets the light to 0, so the 9 set here works as a mark: still 9 after the packet
    // means that the land was left alone. In the first row the mode stays 2 and the rebuild still
    // happens.
    GlobalLightLevel = 9;
    Season(c.season, c.flag);
    g_CurrentShardEntry = nullptr;
    EXPECT_EQ(GetSeasonMode(), c.modeAfter);
    EXPECT_EQ(other->seasonMode, c.entryAfter);
    EXPECT_EQ(GlobalLightLevel == 0, c.rebuilt);
  }
  // Short: nothing.
  SetSeasonMode(1);
  HandleSeasonPacket(Bytes{0xBC, 2});
  EXPECT_EQ(GetSeasonMode(), 1);
}

TEST_F(SeasonPackets, AnUnplacedPlayerOnlyChangesTheMode) {
  g_PlayerSerial = 0x1000;
  CreatePlayerObject();
  // Position -1 stands for a player not yet in the world. The mode becomes 2, but with no place to
  // build around the light keeps its 9.
  g_PlayerObject->x = g_PlayerObject->y = -1;
  GlobalLightLevel = 9;
  Season(2, 1);
  EXPECT_EQ(GetSeasonMode(), 2);
  EXPECT_EQ(GlobalLightLevel, 9);
}

TEST_F(SeasonPackets, TheRebuildRenewsLandAndStaticsAndKeepsTheRest) {
  testsupport::MapWriter map(200);
  map.Fill(0, 0, 79, 79, worldtest::kGrass, 0);
  Mount(2, map, {{worldtest::kTable, 40, 40, 0, 0}});
  // The player stands one cell from the table, and the area key is not 0, so a key lost in the
  // rebuild would show.
  StandPlayerAt(40, 41, 0x15);
  auto* item = new CItem(ItemSerial(3), 0x100, 0);
  item->PlaceAt({41, 41, 0});
  CStaticObject* part = CreateStaticObject(worldtest::kFloor);
  // The part is a static object like the table but is set apart by its part flags. It must outlive
  // the rebuild, while the table is made anew.
  part->partFlags = 1;
  part->PlaceAt({42, 40, 0});
  // Marks on the old land and statics.
  CStaticObject* table = nullptr;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    if (o->graphic == worldtest::kTable) table = o;
  ASSERT_NE(table, nullptr);
  // The old table may be gone after the rebuild, so its pointer proves nothing then. Hue 0x777 and
  // land graphic 0x999 do not come from the map: finding 0 and grass later shows that the objects
  // are new.
  table->hue = 0x777;
  for (CWorldObject* e : worldtest::CellList(40, 40))
    if (e->IsLand()) static_cast<CLandTile*>(e)->landGraphic = 0x999;
  GlobalLightLevel = 9;
  PersonalLightLevel = 4;
  g_PlayerObject->lightContribution = 4;
  if (uint16_t* pixels = ScreenBufferPixels()) pixels[0] = 0x1234;
  ClearDirtyRectangles();

  Season(3, 1);
  EXPECT_EQ(GetSeasonMode(), 3);
  // The matches are counted, not just searched for, because an old table left beside the new one
  // would be as wrong as none.
  int tables = 0;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    if (o->graphic == worldtest::kTable && o->x == 40 && o->y == 40) {
      ++tables;
      EXPECT_EQ(o->hue, 0);
    }
  EXPECT_EQ(tables, 1);
  int land = 0;
  for (CWorldObject* e : worldtest::CellList(40, 40))
    if (e->IsLand() && e->x == 40 && e->y == 40) {
      ++land;
      EXPECT_EQ(static_cast<CLandTile*>(e)->landGraphic, worldtest::kGrass);
    }
  EXPECT_EQ(land, 1);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(3)), item);
  EXPECT_TRUE(item->placed);
  bool partKept = false;
  // Compares addresses, so a new part with the same graphic and place would not pass.
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext) partKept |= o == part;
  EXPECT_TRUE(partKept);
  EXPECT_TRUE(part->placed);
  EXPECT_EQ(GlobalLightLevel, 0);
  EXPECT_EQ(PersonalLightLevel, 0);
  EXPECT_EQ(g_PlayerObject->lightContribution, 0);
  EXPECT_FALSE(g_PlayerObject->notPlaced);
  EXPECT_EQ(g_PlayerObject->x, 40);
  EXPECT_EQ(g_PlayerObject->y, 41);
  // The rebuild must put the player back with the same place and area key, and the world centre
  // has to follow the player.
  EXPECT_EQ(GetStoredAreaKey(), 0x15);
  EXPECT_EQ(g_WorldCentre.x, 40);
  EXPECT_EQ(g_WorldCentre.y, 41);
  if (uint16_t* pixels = ScreenBufferPixels()) {
    EXPECT_EQ(pixels[0], 0);
    EXPECT_TRUE(IsFullRedrawPending());
  }
  part->Release();
}

}  // namespace
