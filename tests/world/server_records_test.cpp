// Object records from the server, the per-tick work, mobile behaviour,
// saved overhead texts, the obscenity filter and the player's actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/equip_conv.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/session.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "view/bark.h"
#include "view/overhead_texts.h"
#include "tests/support/login_reset.h"
#include "platform/clock.h"
#include "world/target_request.h"
#include "view/cursor.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/shard_state.h"
#include "world/walk.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace worldtest;

// Feeds object records, container records and packets into the world model and checks the objects,
// queued steps, outgoing packets and saved texts that result. A record creates the object with its
// serial or updates the one already there; for a known mobile that usually means a queued step,
// which TickWorldObjects later plays. The same tick releases what has gone out of range and turns
// a fighting player. The tests share the world fixture's globals, so each fixture restores what it
// changes, and the main connection must exist before its send queue is read.
class ServerRecords : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CreateMainConnection();
  }
  void TearDown() override {
    WorldTest::TearDown();
    login_test::ResetLoginState();
  }
  static ServerObjectRecord Mobile(uint32_t serial, int32_t x, int32_t y, int32_t dir = 0,
                                   int32_t hue = 0) {
    // The graphic is fixed, so two records for one serial differ only in place, direction and hue,
    // and equal arguments give an exact repeat.
    return {int32_t(serial), 400, 0, 0, x, y, 0, dir, hue, 0};
  }
  static ServerObjectRecord Item(uint32_t serial, int32_t graphic, int32_t x, int32_t y) {
    return {int32_t(serial), graphic, 0, 1, x, y, 0, 0, 0, 0};
  }
  // The lookup returns any object as a CItem, so the cast is made only after IsMobile. An unknown
  // serial and a plain item both give null.
  static CMobile* FindMobile(uint32_t serial) {
    CItem* o = FindObjectBySerial(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
  }
};

TEST_F(ServerRecords, CreationRulePicksTheClassBySerialAndGraphic) {
  // The tile flags are set before the records arrive because the class is chosen at creation:
  // 0x100000 leads to the map item and 0x200000 to the container in the rows below.
  GetStaticTileEntry(0x14EB)->flags = 0x100000;
  GetStaticTileEntry(0x0E75)->flags = 0x200000;
  struct Row {
    uint32_t serial;
    int32_t graphic;
    bool corpse, map, container, mobile;
  };
  // The kinds overlap: a corpse and a mobile also answer true to IsContainer.
  const Row rows[] = {
      {ItemSerial(1), 0x2006, true, false, true, false},
      {ItemSerial(2), 0x14EB, false, true, false, false},
      {ItemSerial(3), 0x0E75, false, false, true, false},
      {ItemSerial(4), 0x0100, false, false, false, false},
      {0x00000005, 0x0190, false, false, true, true},  // no bit 30: a mobile
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.graphic);
    CreateOrUpdateObjectFromServer(Item(r.serial, r.graphic, 1001, 1001));
    CItem* o = FindObjectBySerial(r.serial);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->IsCorpse(), r.corpse);
    EXPECT_EQ(o->IsMapItem(), r.map);
    EXPECT_EQ(o->IsContainer(), r.container);
    EXPECT_EQ(o->IsMobile(), r.mobile);
    EXPECT_FALSE(o->notPlaced);
    EXPECT_TRUE(o->placed);
    EXPECT_EQ(o->x, 1001);
  }
  // A multi: graphic 1 carrying multi 5; without multi data it only moves.
  CreateOrUpdateObjectFromServer(Item(ItemSerial(9), 0x4005, 1002, 1002));
  // 0x4005 is 0x4000 plus multi number 5. The object is still created and placed when there are no
  // components to load.
  CItem* multi = FindObjectBySerial(ItemSerial(9));
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->graphic, 1);
  EXPECT_EQ(multi->multiComponents, nullptr);
  EXPECT_EQ(multi->x, 1002);
  EXPECT_FALSE(multi->notPlaced);
}

TEST_F(ServerRecords, ContainerContentWithoutBit30IsAMobile) {
  auto* box = new CContainerItem(ItemSerial(1), 100, 0);
  box->PlaceAt({1000, 1000, 0});
  // The fields end with place in the container, container serial and hue. Serial 0x77 lacks bit
  // 30, yet the new mobile is linked into the box like an item.
  AddItemToContainerFromServer({0x77, 200, 0, 1, 5, 6, int32_t(ItemSerial(1)), 0});
  CItem* o = FindObjectBySerial(0x77);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsMobile());
  EXPECT_EQ(o->parent, box);
  EXPECT_EQ(box->contents, o);
}

TEST_F(ServerRecords, ObjectsAcrossTheWrapSeamStayBesideThePlayer) {
  MoveCentre(5, 5);
  CreateOrUpdateObjectFromServer(Item(ItemSerial(1), 10, 5116, 3));
  CItem* o = FindObjectBySerial(ItemSerial(1));
  ASSERT_NE(o, nullptr);
  // 5116 - 5120 = -4, which is 9 tiles from the player at 5 instead of 5111.
  EXPECT_EQ(o->x, -4);  // wrapped at 5120, the wrap width, not the facet's 6144
  MoveCentre(5110, 2000);
  CreateOrUpdateObjectFromServer(Item(ItemSerial(2), 10, 3, 2000));
  ASSERT_NE(FindObjectBySerial(ItemSerial(2)), nullptr);
  // The other side of the seam: 3 + 5120 = 5123, 13 tiles past the player at 5110.
  EXPECT_EQ(FindObjectBySerial(ItemSerial(2))->x, 5123);
}

TEST_F(ServerRecords, StepQueueQueuesChangesAndJumpsOnTheFifth) {
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1000, 1000));
  CMobile* m = FindMobile(0x10);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->queuedSteps, 0);
  // No tick runs in this loop, so the mobile stays on tile 1000 while steps pile up. A repeated
  // record must therefore be compared with the newest queued step, not with the mobile's own
  // place.
  for (int i = 1; i <= 4; ++i) {
    CreateOrUpdateObjectFromServer(Mobile(0x10, 1000 + i, 1000, 2));
    EXPECT_EQ(m->queuedSteps, i);
    // Stopping here leaves exactly four queued steps, so the record after the loop is the fifth.
    if (i == 4) break;
    CreateOrUpdateObjectFromServer(Mobile(0x10, 1000 + i, 1000, 2));  // the same again
    EXPECT_EQ(m->queuedSteps, i);
  }
  // With four steps waiting, the queue is emptied and the mobile is put on the newest tile without
  // playing the steps between.
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1010, 1003, 2));
  EXPECT_EQ(m->queuedSteps, 0);
  EXPECT_EQ(m->x, 1010);
  EXPECT_EQ(m->y, 1003);
  EXPECT_EQ(m->stepFramesLeft, 1);
}

TEST_F(ServerRecords, HuesAreNormalisedOnArrivalAndAfterSteps) {
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1000, 1000, 0, 3000));
  CMobile* m = FindMobile(0x10);
  ASSERT_NE(m, nullptr);
  // 3000 is outside the valid hues and is stored as 1.
  EXPECT_EQ(m->hue, 1);
  // The incoming hue has to be normalised before the comparison. Raw 3000 against the stored 1
  // would look like a change and queue a step for every repeat.
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1000, 1000, 0, 3000));
  EXPECT_EQ(m->queuedSteps, 0);  // the same mobile: nothing to queue
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1001, 1000, 2, 0x4000 | 3500));
  ASSERT_EQ(m->queuedSteps, 1);
  TickWorldObjects();
  EXPECT_EQ(m->x, 1001);
  // Bit 0x4000 is kept and only the part below it is replaced: 3500 becomes 1.
  EXPECT_EQ(m->hue, 0x4001);  // still a valid hue after the step
}

TEST_F(ServerRecords, StepsAnimateWithShrinkingOffsetsThenStand) {
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1000, 1000));
  CMobile* m = FindMobile(0x10);
  ASSERT_NE(m, nullptr);
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1001, 1001, 3));  // one tile south-east
  const int32_t frames = m->GetStepFrames();
  ASSERT_EQ(frames, 4);
  struct Tick {
    int32_t framesLeft, offX, offY;
  };
  // Direction 3: (0, 44b/c).
  for (const Tick& t : {Tick{3, 0, 33}, Tick{2, 0, 22}, Tick{1, 0, 11}, Tick{0, 0, 0}}) {
    // The first tick takes the step from the queue and already uses one of its 4 frames, leaving
    // 3: 44 * 3 / 4 = 33. The offset then drops by 11 a tick to 0.
    TickWorldObjects();
    EXPECT_EQ(m->stepFramesLeft, t.framesLeft);
    EXPECT_EQ(m->pixelOffsetX, t.offX);
    EXPECT_EQ(m->pixelOffsetY, t.offY);
  }
  EXPECT_EQ(m->x, 1001);
  EXPECT_EQ(m->prevX, 1000);
  EXPECT_FALSE(m->standing);
  // The limit is exclusive: at exactly 2000 ms the mobile still counts as walking, and one
  // millisecond more makes it stand.
  Advance(2000);
  TickWorldObjects();
  EXPECT_FALSE(m->standing);
  Advance(1);
  TickWorldObjects();
  EXPECT_TRUE(m->standing);
  EXPECT_EQ(m->walkFrame, 3);
  EXPECT_TRUE(m->placed);
  // A step of two tiles is taken without frames.
  CreateOrUpdateObjectFromServer(Mobile(0x10, 1003, 1001, 2));
  // The arriving record ends the standing state at once, before a tick plays the step.
  EXPECT_FALSE(m->standing);
  TickWorldObjects();
  EXPECT_EQ(m->x, 1003);
  EXPECT_EQ(m->stepFramesLeft, 0);
}

TEST_F(ServerRecords, TickReleasesAnOutOfRangeContainerWithItsContents) {
  MakePlayer();
  CreateOrUpdateObjectFromServer(Item(ItemSerial(1), 10, 1001, 1000));
  auto* box = new CContainerItem(ItemSerial(2), 100, 0);
  box->PlaceAt({1000, 1000, 0});
  // A LiveRef turns false when its object is released, so the checks after the tick never touch a
  // freed pointer.
  std::vector<LiveRef<CItem>> inside;
  for (uint32_t i = 0; i < 5; ++i) {
    AddItemToContainerFromServer({int32_t(ItemSerial(10 + i)), 10, 0, 1, 1, 1,
                                  int32_t(ItemSerial(2)), 0});
    inside.emplace_back(FindObjectBySerial(ItemSerial(10 + i)));
  }
  CreateOrUpdateObjectFromServer(Item(ItemSerial(3), 10, 1002, 1000));
  LiveRef<CItem> boxRef(box);
  // 1019 is 19 tiles from the centre at 1000.
  box->MoveTo({1019, 1000, 0});  // one beyond the update range of 18
  TickWorldObjects();
  EXPECT_FALSE(boxRef);
  for (auto& r : inside) EXPECT_FALSE(r);
  // The items created before and after the box both survive, so releasing a container with five
  // contents in the middle of the tick does not disturb its neighbours.
  EXPECT_NE(FindObjectBySerial(ItemSerial(1)), nullptr);
  EXPECT_NE(FindObjectBySerial(ItemSerial(3)), nullptr);
  // A record out of range is released at once.
  CreateOrUpdateObjectFromServer(Item(ItemSerial(4), 10, 1030, 1000));
  EXPECT_EQ(FindObjectBySerial(ItemSerial(4)), nullptr);
}

TEST_F(ServerRecords, OverheadTextsSurviveADeletionForFourSeconds) {
  CreateOrUpdateObjectFromServer(Item(ItemSerial(1), 10, 1001, 1000));
  CItem* item = FindObjectBySerial(ItemSerial(1));
  ASSERT_NE(item, nullptr);
  CBarkGump* bark = item->AddOverheadText("hello", 33, 3, 0, false);
  // Unusual timer values show that the old text comes back with its timing, and not as a fresh
  // one.
  bark->timerStart = 1234;
  bark->lifetime = 7000;
  // The texts are saved while the item still exists, since releasing it comes next.
  SaveOverheadTexts(item);
  item->Release();
  EXPECT_EQ(SavedOverheadTextCount(), 1u);
  for (int i = 0; i < 4; ++i) AgeSavedOverheadTexts();
  CreateOrUpdateObjectFromServer(Item(ItemSerial(1), 10, 1001, 1000));
  item = FindObjectBySerial(ItemSerial(1));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->overheadTexts, nullptr);
  EXPECT_EQ(item->overheadTexts->text, "hello");
  EXPECT_EQ(item->overheadTexts->hue, 33);
  EXPECT_EQ(item->overheadTexts->timerStart, 1234u);
  EXPECT_EQ(item->overheadTexts->lifetime, 7000u);
  // Giving the texts back to the new item uses up the saved entry.
  EXPECT_EQ(SavedOverheadTextCount(), 0u);
  // The fifth purge drops a saved text.
  SaveOverheadTexts(item);
  for (int i = 0; i < 4; ++i) AgeSavedOverheadTexts();
  EXPECT_EQ(SavedOverheadTextCount(), 1u);
  AgeSavedOverheadTexts();
  EXPECT_EQ(SavedOverheadTextCount(), 0u);
}

// The word list and its count are globals, so both are copied whole before a test and written back
// afterwards, which lets SetWords overwrite them freely.
class Obscenity : public ServerRecords {
 protected:
  void SetUp() override {
    ServerRecords::SetUp();
    savedCount_ = g_ObsceneWordCount;
    std::memcpy(saved_, g_ObsceneWords, sizeof saved_);
  }
  void TearDown() override {
    g_ObsceneWordCount = savedCount_;
    std::memcpy(g_ObsceneWords, saved_, sizeof saved_);
    ServerRecords::TearDown();
  }
  static void SetWords(std::initializer_list<std::u16string_view> words) {
    // Clearing the table first leaves zeros after each copied word. Nothing here checks sizes: a
    // word must be shorter than kObsceneWordUnits, and there may be at most kMaxObsceneWords of
    // them.
    std::memset(g_ObsceneWords, 0, sizeof g_ObsceneWords);
    int i = 0;
    for (std::u16string_view w : words) std::copy(w.begin(), w.end(), g_ObsceneWords[i++]);
    g_ObsceneWordCount = i;
  }
  int32_t savedCount_ = 0;
  char16_t saved_[kMaxObsceneWords][kObsceneWordUnits] = {};
};

TEST_F(Obscenity, WordsAreMaskedCharacterByCharacter) {
  SetWords({u"ab", u"@"});
  struct Row {
    std::u16string in, out;
  };
  // Matching ignores case and also finds a word inside a longer one. The mask depends on the
  // character replaced, case included: a gives *, A gives #, b gives ! and B gives $. A listed "@"
  // leaves the text alone.
  for (const Row& r : {Row{u"Ab", u"#!"}, Row{u"xaby aB", u"x*!y *$"}, Row{u"a@b@", u"a@b@"},
                       Row{u"none", u"none"}}) {
    std::u16string text = r.in;
    FilterObscenityWide(text.data());
    EXPECT_EQ(text, r.out);
  }
  // The filter writes into its argument, so this is an array and not a pointer to a literal. The
  // wide word list serves ASCII text too.
  char ascii[] = "say AB now";
  FilterObscenityAscii(ascii);
  EXPECT_STREQ(ascii, "say #$ now");
}

TEST_F(ServerRecords, DeathPairsTheMobileWithItsCorpse) {
  CreateOrUpdateObjectFromServer(Mobile(0x60, 1000, 1001, 5));
  CreateOrUpdateObjectFromServer(Item(ItemSerial(0x70), 0x2006, 1000, 1001));
  CMobile* m = FindMobile(0x60);
  ASSERT_NE(m, nullptr);
  LiveRef<CMobile> ref(m);
  // 0xAF: a third field of 0 gives the death flag 1.
  GetMainConnection()->HandlePacket(
      Packet(0xAF, Body{}.u32(0x60).u32(ItemSerial(0x70)).u32(0)));
  // The dying mobile's serial gains its top bit, 0x60 becoming 0x80000060, and the later calls
  // must use the new value.
  EXPECT_EQ(m->serial, 0x80000060u);
  EXPECT_TRUE(m->dying);
  EXPECT_EQ(FindCorpseForDyingMobile(0x80000060u), FindObjectBySerial(ItemSerial(0x70)));
  EXPECT_TRUE(IsInDeathRemap(ItemSerial(0x70), 0));
  // The delete of the corpse's mobile waits for the animation.
  EndDeathRemap(0, 0x80000060u, false);
  EXPECT_FALSE(ref);
  CItem* corpse = FindObjectBySerial(ItemSerial(0x70));
  ASSERT_NE(corpse, nullptr);
  EXPECT_EQ(corpse->direction, 5);  // death flag 1: no bit 7
  EXPECT_EQ(DeathRemapCount(), 0u);
}

TEST_F(ServerRecords, DeathAnimationOfThePlayerIsIgnored) {
  CPlayerMobile* player = MakePlayer(0x1000);
  // A death under way would change the serial and set the dying flag, as in the test above. For
  // the player's own serial neither happens and no pair is recorded.
  StartMobileDeath(0x1000, ItemSerial(1), 1);
  EXPECT_EQ(player->serial, 0x1000u);
  EXPECT_FALSE(player->dying);
  EXPECT_EQ(DeathRemapCount(), 0u);
}

TEST_F(ServerRecords, UseAndPickUpSendTheirRequests) {
  MakePlayer();
  CreateOrUpdateObjectFromServer(Item(ItemSerial(0x21), 0x100, 1001, 1000));
  CItem* item = FindObjectBySerial(ItemSerial(0x21));
  ASSERT_NE(item, nullptr);
  CConnection* main = GetMainConnection();
  // Only bytes added after this point are compared, so whatever is already queued does not matter.
  const size_t before = main->PendingSend().size();
  UseObject(item);
  auto sent = main->PendingSend();
  ASSERT_EQ(sent.size(), before + 5);
  EXPECT_EQ((Bytes(sent.begin() + long(before), sent.end())),
            (Bytes{0x06, 0x40, 0x00, 0x00, 0x21}));
  EXPECT_EQ(g_LastUsedSerial, ItemSerial(0x21));
  // A scroll starts its text command instead.
  item->graphic = 3827;
  UseObject(item);
  EXPECT_EQ(main->PendingSend().size(), before + 5);
  // It waits for a target: the cursor targets and the callback is installed.
  EXPECT_TRUE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCallback(), &OnTargetedCommandTarget);
  // A null target acts as a cancel: it ends targeting and removes the callback.
  OnTargetedCommandTarget(nullptr);
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCallback(), nullptr);

  item->graphic = 0x100;
  item->amount = 3;
  LiveRef<CItem> ref(item);
  PickUpItem(item, 2);
  // Taking 2 of 3 still removes the whole local item. What was taken lives on in g_PickedUpItem.
  EXPECT_FALSE(ref);
  EXPECT_TRUE(g_DropPending);
  EXPECT_EQ(g_PickedUpItem.serial, ItemSerial(0x21));
  EXPECT_EQ(g_PickedUpItem.amount, 2);
  sent = main->PendingSend();
  ASSERT_EQ(sent.size(), before + 5 + 7);
  EXPECT_EQ((Bytes(sent.end() - 7, sent.end())), (Bytes{0x07, 0x40, 0x00, 0x00, 0x21, 0x00, 0x02}));
  // Cleared by hand so that the next check shows whether the second attempt sets it.
  g_DropPending = false;
  // Out of reach: nothing.
  CreateOrUpdateObjectFromServer(Item(ItemSerial(0x22), 0x100, 1010, 1000));
  PickUpItem(FindObjectBySerial(ItemSerial(0x22)), 1);
  EXPECT_FALSE(g_DropPending);
}

TEST_F(ServerRecords, ContainerRecordsNamingTheContainerOrItsHoldersAreRefused) {
  MakePlayer(0x1000);
  auto* outer = new CContainerItem(ItemSerial(1), 100, 0);
  outer->PlaceAt({1000, 1000, 0});
  auto* inner = new CContainerItem(ItemSerial(2), 100, 0);
  ASSERT_TRUE(inner->AddToContainer(outer, 0, 0, 0));
  LiveRef<CItem> outerRef(outer), innerRef(inner);
  // In turn the container itself, the one holding it, and the player. Putting either of the first
  // two inside the inner box would close a parent loop.
  for (uint32_t named : {ItemSerial(2), ItemSerial(1), 0x1000u}) {
    AddItemToContainerFromServer({int32_t(named), 10, 0, 1, 0, 0, int32_t(ItemSerial(2)), 0});
    EXPECT_TRUE(outerRef);
    EXPECT_TRUE(innerRef);
    EXPECT_EQ(inner->parent, outer);
  }
  EXPECT_EQ(CountContents(inner), 0);
  // A fresh serial goes in.
  AddItemToContainerFromServer({int32_t(ItemSerial(3)), 10, 0, 2, 4, 5, int32_t(ItemSerial(2)), 3000});
  CItem* added = FindObjectBySerial(ItemSerial(3));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->parent, inner);
  // Container records normalise hues like object records do: 3000 becomes 1.
  EXPECT_EQ(added->hue, 1);
  EXPECT_EQ(added->amount, 2);
}

TEST_F(ServerRecords, IdleFidgetsDrawFromTheClientsGenerator) {
  auto* m = new CMobile(0x10, 9999, 0);
  m->PlaceAt({1001, 1000, 0});
  m->standing = 1;
  // Within 15 s of activity nothing plays.
  m->lastActivity = g_now;
  SeedRandom(1);
  m->MaybePlayIdleAnimation();
  EXPECT_FALSE(m->animating);
  Advance(15001);
  // Find a seed whose next draw falls on 0 or 1 of n = 4 * 1 + 120.
  uint32_t seed = 0;
  for (;; ++seed) {
    SeedRandom(seed);
    // This repeats the range the idle code draws from, using the live mobile count: 4 * 1 + 120 =
    // 124 for one mobile.
    const int32_t c = NextRandom() % (4 * g_MobileCount + 120);
    if (c == 1) break;
  }
  // The search has already used up the draw it was looking for, so the same seed is set again to
  // replay it.
  SeedRandom(seed);
  m->MaybePlayIdleAnimation();
  EXPECT_TRUE(m->animating);
  EXPECT_EQ(m->action, 5);  // an unknown type: action 5 with bounce
  EXPECT_EQ(m->actionBounce, 1);
}

TEST_F(ServerRecords, NoIdleFidgetWhileAPlacementPreviewIsShown) {
  auto* m = new CMobile(0x10, 9999, 0);
  m->PlaceAt({1001, 1000, 0});
  m->standing = 1;
  m->lastActivity = g_now;
  Advance(15001);
  uint32_t seed = 0;
  for (;; ++seed) {
    SeedRandom(seed);
    if (NextRandom() % (4 * g_MobileCount + 120) == 0) break;
  }
  // The destructor restores the old preview even when a failed ASSERT leaves the test early.
  struct PreviewScope {
    CMultiPreview* saved = g_MultiPreview;
    PreviewScope() { g_MultiPreview = new CMultiPreview(); }
    ~PreviewScope() {
      delete g_MultiPreview;
      g_MultiPreview = saved;
    }
  } preview;
  const uint32_t entry[5] = {0x100, 0, 0, 0, 0};
  ASSERT_TRUE(g_MultiPreview->LoadObjectList(1, entry, 0, 0, 0));
  // Both attempts start from the same seed, so the preview is the only difference between them.
  SeedRandom(seed);
  m->MaybePlayIdleAnimation();
  EXPECT_FALSE(m->animating);
  // Once the placement ends the same draw plays the fidget.
  g_MultiPreview->End();
  SeedRandom(seed);
  m->MaybePlayIdleAnimation();
  EXPECT_TRUE(m->animating);
}

}  // namespace

namespace {

using namespace worldtest;

// Counted in seconds and moved by hand, so the delay between turns can be tested without waiting.
int64_t g_calendar = 0;
int64_t FakeCalendar() { return g_calendar; }

class PlayerTick : public WorldTest {
 protected:
  void TearDown() override {
    // The source is a process-wide hook, so it is taken off here, or later tests would read this
    // frozen calendar.
    platform::SetCalendarSource(nullptr);
    g_LastFightOpponent = 0;
    login_test::ResetLoginState();
    WorldTest::TearDown();
  }
};

TEST_F(PlayerTick, WarModeTurnsThePlayerTowardItsOpponent) {
  CPlayerMobile* player = MakePlayer();
  player->warMode = 1;
  player->direction = 0;
  auto* foe = new CMobile(0x99, 400, 0);
  foe->PlaceAt({int16_t(kCentreX + 2), int16_t(kCentreY + 1), 0});
  g_LastFightOpponent = 0x99;
  g_calendar = 100;
  platform::SetCalendarSource(&FakeCalendar);
  CreateMainConnection();
  ResetWalkQueue(-1, -1, -1, -1);
  TickWorldObjects();
  // South-east (signs (1, 1)): a turn is queued and sent.
  ASSERT_EQ(WalkQueueCount(), 1);
  // The foe is 2 tiles east and 1 south. Only the signs count, so the uneven offset still gives
  // the diagonal 3.
  EXPECT_EQ(WalkQueueAt(0).direction, 3);
  EXPECT_EQ(WalkQueueAt(0).previousFacing, 0);
  // The connection was created just before the tick, so the first byte queued is the move
  // request's id.
  EXPECT_EQ(GetMainConnection()->PendingSend().front(), 0x02);
  // Facing it already: no request.
  ResetWalkQueue(-1, -1, -1, -1);
  player->direction = 3;
  g_calendar = 103;
  TickWorldObjects();
  EXPECT_EQ(WalkQueueCount(), 0);
  // Within three seconds of the last move request (at 100) nothing turns.
  player->direction = 0;
  // The calendar still reads 103. A gap of exactly three seconds counts as within the limit, so
  // the player stays turned away.
  TickWorldObjects();
  EXPECT_EQ(WalkQueueCount(), 0);
}

TEST_F(PlayerTick, ClickingAStaticShowsItsNameOnceAndNothingForItems) {
  CStaticObject* s = CreateStaticObject(0x100);
  s->PlaceAt({1000, 1000, 0});
  ShowStaticNameOverhead(s);
  ASSERT_NE(s->overheadTexts, nullptr);
  EXPECT_EQ(s->overheadTexts->hue, 995);
  EXPECT_EQ(s->overheadTexts->font, 3);
  EXPECT_TRUE(s->overheadTexts->wide);
  ShowStaticNameOverhead(s);
  EXPECT_EQ(s->CountOverheadTexts(), 1);
  // The item has the same graphic as the static, so it is the kind of object that decides whether
  // a name is shown.
  CItem* item = CreateItem(ItemSerial(1), 0x100, 0);
  ShowStaticNameOverhead(item);
  EXPECT_EQ(item->overheadTexts, nullptr);
  s->Release();
}

}  // namespace
