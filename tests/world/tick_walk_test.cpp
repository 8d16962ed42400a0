// What the world tick does to every dynamic object: objects on the ground
// beyond the update range leave (newest first), held ones stay, mobiles
// step, and whatever moves, is taken out of a holder, or is moved, made or
// freed while the tick runs is judged exactly when the walk reaches it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/gump.h"
#include "world_fixture.h"

namespace {

using namespace worldtest;

// Serials of the watched objects in the order they left the world.
std::vector<uint32_t> g_gone;
bool g_watching = false;
// Set while a test moves a watched object itself.
bool g_changing = false;

// A window bound to an item (window 1): the item's leaving closes it, which
// records the item and runs what the test put there (closing a window may
// free, move or make other objects).
class LeaveWatch : public CGump {
 public:
  LeaveWatch(CItem* item, std::function<void()> onClose)
      : CGump(0, 0, 0, item, 1, 20, 20), serial_(item->serial), onClose_(std::move(onClose)) {
    item->openGump = this;
  }
  ~LeaveWatch() override {
    if (!g_watching || g_changing) return;
    g_gone.push_back(serial_);
    if (auto run = std::move(onClose_)) run();
  }
  std::function<void()> TakeOnClose() { return std::move(onClose_); }

 private:
  uint32_t serial_;
  std::function<void()> onClose_;
};

// Moving an item off the ground or out of a holder closes its window 1:
// the watch goes with it and comes back after the change.
void Changing(CItem* item, const std::function<void()>& change) {
  auto* watch = dynamic_cast<LeaveWatch*>(item->openGump);
  std::function<void()> onClose = watch ? watch->TakeOnClose() : std::function<void()>{};
  const bool was = g_changing;
  g_changing = true;
  change();
  g_changing = was;
  if (watch && !item->openGump) new LeaveWatch(item, std::move(onClose));
}

class TickWalk : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_gone.clear();
    g_watching = true;
  }
  void TearDown() override {
    g_watching = false;
    WorldTest::TearDown();
  }

  // A plain item on the ground, offset from the centre, watched.
  static CItem* Ground(uint32_t n, int32_t dx, int32_t dy, std::function<void()> onClose = {}) {
    CItem* item = CreateItem(ItemSerial(n), 0x0EED, 0);
    item->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY + dy), 0});
    new LeaveWatch(item, std::move(onClose));
    return item;
  }
  static CContainerItem* Box(uint32_t n, int32_t dx, int32_t dy) {
    auto* box = new CContainerItem(ItemSerial(n), 0x0E75, 0);
    box->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY + dy), 0});
    new LeaveWatch(box, {});
    return box;
  }
  // An item inside a holder at container coordinates far from the world's.
  static CItem* Inside(uint32_t n, CItem* holder) {
    CItem* item = CreateItem(ItemSerial(n), 0x0EED, 0);
    EXPECT_TRUE(item->AddToContainer(holder, 60, 70, 0));
    new LeaveWatch(item, {});
    return item;
  }
  static CMobile* Mobile(uint32_t serial, int32_t dx, int32_t dy) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY + dy), 0});
    new LeaveWatch(m, {});
    return m;
  }
  static bool Alive(uint32_t n) { return FindObjectBySerial(ItemSerial(n)) != nullptr; }
  static std::vector<uint32_t> Serials(std::initializer_list<uint32_t> ns) {
    std::vector<uint32_t> out;
    for (uint32_t n : ns) out.push_back(ItemSerial(n));
    return out;
  }
};

TEST_F(TickWalk, GroundItemsBeyondTheRangeLeaveNewestFirst) {
  struct Case {
    int32_t dx, dy;
    bool stays;
  };
  // The update range is 18 without a player: a square, edges included.
  const Case cases[] = {{0, 0, true},     {18, 0, true},   {19, 0, false},  {-18, 0, true},
                        {-19, 0, false},  {0, 18, true},   {0, 19, false},  {0, -18, true},
                        {0, -19, false},  {18, 18, true},  {-18, -18, true}, {19, -19, false},
                        {-40, 3, false},  {3, 200, false}, {17, -18, true}};
  std::vector<uint32_t> expectGone;
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    Ground(i + 1, cases[i].dx, cases[i].dy);
    if (!cases[i].stays) expectGone.insert(expectGone.begin(), ItemSerial(i + 1));
  }
  TickWorldObjects();
  EXPECT_EQ(g_gone, expectGone);
  for (uint32_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Alive(i + 1), cases[i].stays) << cases[i].dx << "," << cases[i].dy;
  // Nothing changed: the next ticks take nothing more.
  TickWorldObjects();
  TickWorldObjects();
  EXPECT_EQ(g_gone, expectGone);
}

TEST_F(TickWalk, AnIdleItemThatMovesIsJudgedOnTheNextTick) {
  struct Case {
    const char* name;
    std::function<void(CItem*)> change;
    bool stays;
  };
  const Case cases[] = {
      {"moved beyond the range", [](CItem* o) { o->MoveTo({kCentreX + 19, kCentreY, 0}); }, false},
      {"moved within the range", [](CItem* o) { o->MoveTo({kCentreX - 18, kCentreY + 18, 0}); },
       true},
      {"moved beyond the range by its column",
       [](CItem* o) { o->MoveTo({kCentreX, kCentreY - 19, 0}); }, false},
      {"moved out and back", [](CItem* o) {
         o->MoveTo({kCentreX, kCentreY + 30, 0});
         o->MoveTo({kCentreX + 1, kCentreY, 0});
       }, true},
      {"taken off the ground", [](CItem* o) { o->RemoveFromWorld(); }, true},
      {"placed anew far away", [](CItem* o) {
         o->RemoveFromWorld();
         o->PlaceAt({kCentreX, kCentreY - 25, 0});
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_gone.clear();
    CItem* moving = Ground(1, 2, 2);
    Ground(2, -3, 1);
    Ground(3, 5, 5);
    for (int i = 0; i < 3; ++i) TickWorldObjects();
    EXPECT_TRUE(g_gone.empty());
    Changing(moving, [&] { c.change(moving); });
    TickWorldObjects();
    EXPECT_EQ(Alive(1), c.stays);
    EXPECT_TRUE(Alive(2));
    EXPECT_TRUE(Alive(3));
    EXPECT_EQ(g_gone, c.stays ? std::vector<uint32_t>{} : Serials({1}));
    g_watching = false;
    ReleaseAllWorldObjects();
    while (g_DynamicListHead) g_DynamicListHead->Release();
    g_watching = true;
  }
}

TEST_F(TickWalk, ContentsStayWhileHeldAndLeaveOnceOnTheirOwn) {
  CContainerItem* box = Box(1, 3, 0);
  CItem* a = Inside(2, box);
  CItem* b = Inside(3, box);
  CItem* c = Inside(4, box);
  CMobile* m = Mobile(0x20, -2, 0);
  CItem* worn = CreateItem(ItemSerial(5), 0x0EED, 0);
  ASSERT_TRUE(worn->EquipOnMobile(m, 5));
  new LeaveWatch(worn, {});
  for (int i = 0; i < 3; ++i) TickWorldObjects();
  EXPECT_TRUE(g_gone.empty());
  // Taken out of the box: held by nothing at its container coordinates.
  Changing(a, [&] { a->RemoveFromWorld(); });
  // Put on the ground within the range.
  Changing(b, [&] { b->MoveTo({kCentreX - 4, kCentreY + 4, 0}); });
  // Replaced on its layer: the former item is held by nothing.
  CItem* cloak = CreateItem(ItemSerial(6), 0x0EED, 0);
  Changing(worn, [&] { ASSERT_TRUE(cloak->EquipOnMobile(m, 5)); });
  EXPECT_EQ(worn->parent, nullptr);
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({5, 2}));
  EXPECT_TRUE(Alive(3));
  EXPECT_EQ(c->parent, box);
  // The box beyond the range takes what it holds along.
  Changing(box, [&] { box->MoveTo({kCentreX + 19, kCentreY, 0}); });
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({5, 2, 4, 1}));
  EXPECT_TRUE(Alive(3));
  EXPECT_TRUE(Alive(6));
}

TEST_F(TickWalk, ACentreOrRangeChangeJudgesEveryObjectAgain) {
  Ground(1, -15, 0);
  Ground(2, 10, 0);
  Ground(3, 15, 0);
  Ground(4, 0, 0);
  TickWorldObjects();
  EXPECT_TRUE(g_gone.empty());
  MoveCentre(kCentreX + 4, kCentreY);
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1}));
  MoveCentre(kCentreX, kCentreY);
  CPlayerMobile* player = MakePlayer();
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1}));
  player->SetUpdateRange(12);
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1, 3}));
  player->SetUpdateRange(9);
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1, 3, 2}));
  // Back to a wider range: nothing returns, nothing more leaves.
  player->ResetUpdateRange();
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1, 3, 2}));
  EXPECT_TRUE(Alive(4));
}

TEST_F(TickWalk, ObjectsShiftedWithTheGridAreJudgedOnTheNextTick) {
  Ground(1, 0, 0);
  Ground(2, -16, 0);
  TickWorldObjects();
  ShiftAllObjects(20, 0);
  EXPECT_TRUE(Alive(1));
  TickWorldObjects();
  EXPECT_EQ(g_gone, Serials({1}));
  EXPECT_TRUE(Alive(2));
}

// One object's leaving changes others while the walk runs. The walk goes
// from the newest object to the oldest: the oldest (1) is still ahead of the
// one that leaves (3), the newest (4) already behind it.
TEST_F(TickWalk, ChangesDuringTheWalkCountWhereTheWalkStillComes) {
  struct Case {
    const char* name;
    std::function<void()> onLeave;
    std::vector<uint32_t> goneFirstTick, goneSecondTick;
    std::vector<uint32_t> aliveAtEnd;
  };
  auto item = [](uint32_t n) { return FindObjectBySerial(ItemSerial(n)); };
  auto move = [&](uint32_t n, int32_t dx, int32_t dy) {
    Changing(item(n), [&] { item(n)->MoveTo({int16_t(kCentreX + dx), int16_t(kCentreY + dy), 0}); });
  };
  const Case cases[] = {
      {"an object ahead moves out", [&] { move(1, 30, 0); }, Serials({3, 1}), {}, Serials({2, 4})},
      {"an object behind moves out", [&] { move(4, 30, 0); }, Serials({3}), Serials({4}),
       Serials({1, 2})},
      {"an object ahead is freed", [&] { item(1)->Release(); }, Serials({3, 1}), {},
       Serials({2, 4})},
      {"an object behind is freed", [&] { item(4)->Release(); }, Serials({3, 4}), {},
       Serials({1, 2})},
      {"an object ahead is taken off the ground",
       [&] { Changing(item(2), [&] { item(2)->RemoveFromWorld(); }); }, Serials({3}), {},
       Serials({1, 2, 4})},
      {"an object ahead is moved out and into a box",
       [&] {
         move(1, 30, 0);
         Changing(item(1), [&] { item(1)->AddToContainer(item(5), 1, 1, 0); });
       },
       Serials({3}), {}, Serials({1, 2, 4, 5})},
      {"an object ahead is taken out of its box",
       [&] { Changing(item(6), [&] { item(6)->RemoveFromWorld(); }); }, Serials({3, 6}), {},
       Serials({1, 2, 4, 5})},
      {"a new object appears beyond the range",
       [&] {
         CItem* made = CreateItem(ItemSerial(9), 0x0EED, 0);
         made->PlaceAt({kCentreX - 25, kCentreY, 0});
         new LeaveWatch(made, {});
       },
       Serials({3}), Serials({9}), Serials({1, 2, 4})},
      // Freeing an object moves the newest into its place in the object
      // array: where the walk stands is still where the object stood.
      {"an object ahead is freed and the newest moves out",
       [&] {
         item(1)->Release();
         move(4, 30, 0);
       },
       Serials({3, 1}), Serials({4}), Serials({2})},
      {"a new object takes the place of one freed ahead and moves out",
       [&] {
         CItem* made = CreateItem(ItemSerial(9), 0x0EED, 0);
         made->PlaceAt({kCentreX, kCentreY, 0});
         new LeaveWatch(made, {});
         item(1)->Release();
         move(9, -30, 0);
       },
       Serials({3, 1}), Serials({9}), Serials({2, 4})},
      {"several objects ahead leave with it",
       [&] {
         move(2, 0, 19);
         move(1, 0, -19);
       },
       Serials({3, 2, 1}), {}, Serials({4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_gone.clear();
    // The box and what it holds are older than the rest: the walk reaches
    // them last.
    CContainerItem* box = Box(5, 1, 1);
    Inside(6, box);
    Ground(1, 0, 1);
    Ground(2, 1, 0);
    CItem* third = Ground(3, 2, 2, c.onLeave);
    Ground(4, -1, -1);
    TickWorldObjects();
    ASSERT_TRUE(g_gone.empty());
    Changing(third, [&] { third->MoveTo({kCentreX - 19, kCentreY, 0}); });
    TickWorldObjects();
    EXPECT_EQ(g_gone, c.goneFirstTick);
    g_gone.clear();
    TickWorldObjects();
    EXPECT_EQ(g_gone, c.goneSecondTick);
    for (uint32_t s : c.aliveAtEnd) EXPECT_NE(FindObjectBySerial(s), nullptr) << std::hex << s;
    g_watching = false;
    ReleaseAllWorldObjects();
    while (g_DynamicListHead) g_DynamicListHead->Release();
    g_watching = true;
  }
}

TEST_F(TickWalk, MobilesStepOnEveryTickAmongIdleItems) {
  for (uint32_t i = 0; i < 6; ++i) Ground(i + 1, int32_t(i), -int32_t(i));
  CMobile* walker = Mobile(0x20, 1, 1);
  walker->stepFramesLeft = 3;
  CMobile* leaving = Mobile(0x21, -1, 1);
  CMobile* idle = Mobile(0x22, 2, -1);
  TickWorldObjects();
  EXPECT_EQ(walker->stepFramesLeft, 2);
  EXPECT_EQ(walker->walkFrame, 1);
  // A queued step beyond the range: the mobile leaves before it steps.
  leaving->steps[0] = MobileStep{int16_t(kCentreX - 30), int16_t(kCentreY), 0, 400, 2, 0, 0};
  leaving->queuedSteps = 1;
  // A step within the range is taken on the next tick.
  idle->steps[0] = MobileStep{int16_t(kCentreX + 3), int16_t(kCentreY - 1), 0, 400, 2, 0, 0};
  idle->queuedSteps = 1;
  TickWorldObjects();
  EXPECT_EQ(g_gone, std::vector<uint32_t>{0x21u});
  EXPECT_EQ(walker->stepFramesLeft, 1);
  EXPECT_EQ(walker->walkFrame, 2);
  EXPECT_EQ(idle->x, kCentreX + 3);
  EXPECT_EQ(idle->prevX, kCentreX + 2);
  EXPECT_EQ(idle->queuedSteps, 0);
  TickWorldObjects();
  TickWorldObjects();
  EXPECT_EQ(walker->stepFramesLeft, 0);
  EXPECT_EQ(g_gone, std::vector<uint32_t>{0x21u});
  // Its next queued step lies beyond the range: it leaves before taking it.
  idle->steps[0] = MobileStep{int16_t(kCentreX + 19), int16_t(kCentreY - 1), 0, 400, 2, 0, 0};
  idle->queuedSteps = 1;
  TickWorldObjects();
  EXPECT_EQ(g_gone, (std::vector<uint32_t>{0x21u, 0x22u}));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_TRUE(Alive(i + 1));
}

}  // namespace
