// Target cycling, the reticles, the target gumps and the target status
// window, on explicit updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/art_writer.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "tools/macros.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "windows/status.h"
#include "world/effects.h"
#include "world/targeting.h"
#include "world/view_projection.h"

namespace {

// The serials come back in the list's own order, so comparing with a vector checks the sorting as
// well as the membership.
std::vector<uint32_t> Serials(int32_t category) {
  std::vector<uint32_t> out;
  for (const TargetEntry& e : TargetListEntries(category)) out.push_back(e.serial);
  return out;
}

// Gives 0 when the category has no cursor entry, so tests must not use 0 as a real serial.
uint32_t Cursor(int32_t category) {
  const TargetEntry* e = GetTargetCategoryCursor(category);
  return e ? e->serial : 0;
}

// Takes any callable that accepts a CGump* and follows only the top-level chain, so children
// inside a gump are not counted.
template <typename Kind>
int32_t CountGumps(Kind kind) {
  int32_t n = 0;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (kind(g)) ++n;
  return n;
}

// The lists, cursors, target serials and auto-target flags are process-wide, so both SetUp and
// TearDown reset them; otherwise one test's state would leak into the next. The helpers only place
// an object and give it a screen rectangle. Nothing is listed until the test calls
// UpdateTargetLists or RebuildTargetLists.
class TargetingTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    InitGumpSystem();
    // With the corner at (0, 0), world pixels and view pixels are the same numbers, so the helpers
    // can write small screen rectangles directly. A test that moves the corner has to add it to
    // its rectangles.
    SetWorldViewCorner(0, 0);
    MakePlayer();
    TargetSerialListA().clear();
    TargetSerialListB().clear();
    ClearTargetingState();
    MacroTargetWaitCounter = 0;
    g_AutoTargetPending = false;
    TargetingFlag = false;
  }
  // Target gumps are closed while the gump system is still up, and the world goes last, after
  // everything that refers to its objects by serial.
  void TearDown() override {
    ClearTargetingState();
    CloseAllTargetGumps();
    ShutdownGumpSystem();
    TargetSerialListA().clear();
    TargetSerialListB().clear();
    // TargetGumpsTakeFollowedSlots fills some of these slots with made-up serials, which must not
    // outlive it.
    for (uint32_t& s : g_FollowedMobiles) s = 0;
    WorldTest::TearDown();
  }
  // A placed mobile `dx` tiles east of the player, on screen at (sx, 100).
  CMobile* Mobile(uint32_t serial, int16_t dx, int32_t sx = 100) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY), 0});
    OnScreenAt(m, sx, 100);
    return m;
  }
  static void OnScreenAt(CWorldObject* o, int32_t sx, int32_t sy) {
    // The rectangle is 20 wide and 40 high around the point: (100, 100) gives x 90 to 110 and y 80
    // to 120.
    o->screenRect = WorldRect{sx - 10, sy - 20, sx + 10, sy + 20};
  }
  // The first reticle gump of the given height, null when none.
  static CGump* ReticleOfHeight(int32_t height) {
    // Frame and bar are told apart by height alone, so a test has to register art of different
    // heights for the two before it searches.
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsTargetReticleGump() && g->height == height) return g;
    return nullptr;
  }
  CItem* Item(uint32_t serial, int16_t dx, uint16_t graphic = 0x100) {
    CItem* item = CreateItem(serial, graphic, 0);
    item->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY), 0});
    OnScreenAt(item, 100, 100);
    return item;
  }
};

TEST_F(TargetingTest, CategoriesAndListsFollowTheirRules) {
  testdata::TileDataWriter w;
  testdata::StaticTileRecord heavyTile;
  // One above the limit. Together with the 90 below, this pins the exact boundary: 0x101 is left
  // out and 0x102 is listed.
  heavyTile.weight = 91;
  w.SetStatic(0x101, heavyTile);
  testdata::StaticTileRecord boundTile;
  boundTile.weight = 90;  // the heaviest that is still listed
  w.SetStatic(0x102, boundTile);
  ASSERT_TRUE(ParseTileData(w.Bytes()));
  CMobile* a = Mobile(0x10, 3);
  CMobile* b = Mobile(0x11, 2);
  CMobile* plain = Mobile(0x12, 1);
  // Membership in these serial lists decides the category: list A gives 0, list B gives 2, and a
  // mobile in neither falls to 4.
  TargetSerialListA().push_back(a->serial);
  TargetSerialListB().push_back(b->serial);
  CItem* loose = Item(ItemSerial(1), 1);
  CItem* heavy = Item(ItemSerial(2), 1, 0x101);
  CItem* bound = Item(ItemSerial(6), 3, 0x102);
  auto* pack = new CContainerItem(ItemSerial(3), 0xE75, 0);
  pack->PlaceAt({int16_t(kCentreX + 2), int16_t(kCentreY), 0});
  OnScreenAt(pack, 100, 100);
  CItem* inside = CreateItem(ItemSerial(4), 0x100, 0);
  inside->AddToContainer(pack, 10, 10, 0);
  // The contained item also gets an on-screen rectangle, so its container is what keeps it out of
  // list 3, not its position.
  OnScreenAt(inside, 100, 100);
  auto* corpse = new CCorpse(ItemSerial(5), 0x2006);
  corpse->PlaceAt({int16_t(kCentreX + 4), int16_t(kCentreY), 0});
  OnScreenAt(corpse, 100, 100);
  for (CWorldObject* o : std::initializer_list<CWorldObject*>{
           a, b, plain, loose, heavy, bound, pack, inside, corpse, g_PlayerObject})
    UpdateTargetLists(o);
  // This names a single category, although the mobile also appears in list 4 as checked below.
  EXPECT_EQ(GetTargetCategoryOf(a), 0);
  EXPECT_EQ(GetTargetCategoryOf(b), 2);
  EXPECT_EQ(GetTargetCategoryOf(plain), 4);
  EXPECT_EQ(Serials(0), std::vector<uint32_t>{0x10});
  EXPECT_EQ(Serials(1), std::vector<uint32_t>{});
  EXPECT_EQ(Serials(2), std::vector<uint32_t>{0x11});
  // List 4 holds every listed mobile, nearest first; the player is not listed.
  EXPECT_EQ(Serials(4), (std::vector<uint32_t>{0x12, 0x11, 0x10}));
  // Heavy immovable items and contained items are left out; corpses are not.
  EXPECT_EQ(Serials(3), (std::vector<uint32_t>{ItemSerial(1), ItemSerial(3), ItemSerial(6),
                                               ItemSerial(5)}));
}

// Each row runs its steps on a fresh list 4 and checks both the return value and the cursor after
// every step. In the first row the distances 2, 2, 1 sort to 0x22, 0x20, 0x21, so the fourth 'n'
// wraps back to 0x22. With no cursor yet, 'n' starts at the first entry and 'p' at the last.
TEST_F(TargetingTest, CyclingTable) {
  struct Case {
    const char* name;
    std::vector<int16_t> distances;  // one mobile per entry, serials 0x20 up
    std::vector<char> steps;         // 'n' next, 'p' previous, 'r' remove the cursor's
    std::vector<uint32_t> cursors;   // after each step, 0 none
    std::vector<bool> results;
  };
  const Case cases[] = {
      {"equal distances cycle in listing order", {2, 2, 1}, {'n', 'n', 'n', 'n'},
       {0x22, 0x20, 0x21, 0x22}, {true, true, true, true}},
      {"previous wraps to the last", {1, 2, 3}, {'p', 'p', 'p'}, {0x22, 0x21, 0x20},
       {true, true, true}},
      {"one entry: selected once, then failure", {1}, {'n', 'n', 'p'}, {0x20, 0x20, 0x20},
       {true, false, false}},
      {"removing the cursor's entry moves on, wrapping", {1, 2}, {'n', 'n', 'r'},
       {0x20, 0x21, 0x20}, {true, true, true}},
      {"removing the only entry clears the cursor", {1}, {'n', 'r'}, {0x20, 0}, {true, true}},
      {"an empty list fails", {}, {'n', 'p'}, {0, 0}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lists and the cursor survive from row to row, so each row has to start by clearing them.
    ClearTargetingState();
    std::vector<CMobile*> made;
    for (size_t i = 0; i < c.distances.size(); ++i) {
      made.push_back(Mobile(uint32_t(0x20 + i), c.distances[i]));
      UpdateTargetLists(made.back());
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // A removal leaves this true, which is why the 'r' steps have true in the results column.
      bool ok = true;
      switch (c.steps[i]) {
        case 'n': ok = TargetNextInCategory(4); break;
        case 'p': ok = TargetPreviousInCategory(4); break;
        case 'r': RemoveFromTargetLists(Cursor(4), 4); break;
      }
      // Indexing a vector<bool> yields a proxy object; the cast turns it into a plain bool for the
      // comparison.
      EXPECT_EQ(ok, bool(c.results[i])) << "step " << i;
      EXPECT_EQ(Cursor(4), c.cursors[i]) << "step " << i;
    }
    // Later rows use the same serials from 0x20 up, so this row's mobiles must be gone first.
    for (CMobile* m : made) m->Release();
  }
}

TEST_F(TargetingTest, NearestAndGoneObjects) {
  CMobile* far = Mobile(0x30, 5);
  CMobile* near = Mobile(0x31, 1);
  UpdateTargetLists(far);
  UpdateTargetLists(near);
  ASSERT_NE(TargetNearestInCategory(4), nullptr);
  EXPECT_EQ(TargetNearestInCategory(4)->serial, 0x31u);
  // Asking for the nearest entry only looks; it does not set the cursor.
  EXPECT_EQ(Cursor(4), 0u);
  // Gone without a removal (a range release): its entry goes when used.
  ASSERT_TRUE(TargetNextInCategory(4));
  // The cursor stands on this mobile, since the next step from no cursor picks the nearest. The
  // release therefore tests the harder case, in which the stale entry is also the cursor's, and
  // the cursor ends on 0x30.
  near->Release();
  EXPECT_EQ(TargetNearestInCategory(4)->serial, 0x30u);
  EXPECT_EQ(Serials(4), std::vector<uint32_t>{0x30});
  EXPECT_EQ(Cursor(4), 0x30u);
}

TEST_F(TargetingTest, LeavingTheScreenAndComingBack) {
  CMobile* m = Mobile(0x40, 2);
  UpdateTargetLists(m);
  SetCurrentTarget(m);
  EXPECT_EQ(GetCurrentTargetSerial(), 0x40u);
  EXPECT_EQ(GetReticlesSerial(), 0x40u);
  EXPECT_TRUE(TargetStatusExists());
  // One target has two reticle gumps, a frame and a bar.
  EXPECT_EQ(CountGumps([](CGump* g) { return g->IsTargetReticleGump(); }), 2);
  // The rectangle now spans x 831 to 851, which the next update treats as off screen.
  OnScreenAt(m, 841, 100);
  UpdateTargetLists(m);
  EXPECT_EQ(Serials(4), std::vector<uint32_t>{});
  EXPECT_EQ(GetCurrentTargetSerial(), 0u);
  EXPECT_EQ(GetReticlesSerial(), 0u);
  EXPECT_EQ(CountGumps([](CGump* g) { return g->IsTargetReticleGump(); }), 0);
  // The status window outlives the reticles and remembers the serial as the lost target. That
  // memory lets the later update select the mobile again without a new SetCurrentTarget.
  EXPECT_TRUE(TargetStatusExists());
  EXPECT_EQ(GetLostTargetSerial(), 0x40u);
  OnScreenAt(m, 300, 100);
  UpdateTargetLists(m);
  EXPECT_EQ(GetCurrentTargetSerial(), 0x40u);
  // Deleting it closes the window that remembers it.
  CloseTargetStatusFor(0x40);
  EXPECT_FALSE(TargetStatusExists());
}

// Only the first mobile is passed to UpdateTargetLists, yet all three are listed afterwards, so
// the rebuild gathers its entries from the world and not from the old lists. The current target
// survives as long as it is listed again.
TEST_F(TargetingTest, RebuildSortsAndDropsAnUnlistedTarget) {
  CMobile* a = Mobile(0x50, 4);
  CMobile* b = Mobile(0x51, 1);
  Mobile(0x52, 4);
  UpdateTargetLists(a);
  SetCurrentTarget(a);
  RebuildTargetLists();
  EXPECT_EQ(Serials(4), (std::vector<uint32_t>{0x51, 0x50, 0x52}));
  EXPECT_EQ(GetCurrentTargetSerial(), 0x50u);
  // The rectangle spans x -15 to 5. It still reaches past the view's left edge, but that overlap
  // is not enough to stay listed.
  OnScreenAt(a, -5, 100);
  RebuildTargetLists();
  EXPECT_EQ(GetCurrentTargetSerial(), 0u);
  EXPECT_EQ(GetLostTargetSerial(), 0x50u);
  (void)b;
}

TEST_F(TargetingTest, ListChangesDropEntriesThatLeft) {
  CMobile* a = Mobile(0x60, 1);
  TargetSerialListA().push_back(a->serial);
  UpdateTargetLists(a);
  EXPECT_EQ(Serials(0), std::vector<uint32_t>{0x60});
  TargetSerialListA().clear();
  // Changing a serial list must be followed by this call, which drops the entries of list 0 that
  // no longer belong there.
  OnTargetListAChanged();
  EXPECT_EQ(Serials(0), std::vector<uint32_t>{});
  UpdateTargetLists(a);
  EXPECT_EQ(Serials(4), std::vector<uint32_t>{0x60});
}

// One TickAutoTarget per row, from a state set by hand. While a target exists and the counter is
// not 0, the tick only waits: 1 becomes 2, and 100 goes back to 0 with the flag still pending.
// Only a tick that starts at counter 0 answers the cursor and drops the flag.
TEST_F(TargetingTest, AutoTargetWaitsForTheCursor) {
  struct Case {
    const char* name;
    bool target;
    bool cursorUp;
    int32_t counter;
    int32_t counterAfter;
    bool pendingAfter;
    bool answered;
  };
  const Case cases[] = {
      {"no target: the flag drops", false, false, 1, 1, false, false},
      {"waiting: the counter counts", true, false, 1, 2, true, false},
      {"past 100: the wait ends", true, false, 100, 0, true, false},
      {"a cursor is up: the wait ends", true, true, 5, 0, true, false},
      {"the wait is over: the cursor is answered", true, false, 0, 0, false, true},
  };
  // One mobile serves all rows, so the target, flag, counter and pending state are all written
  // again before each tick.
  CMobile* m = Mobile(0x70, 1);
  UpdateTargetLists(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.target) SetCurrentTarget(m);
    else CloseTargetDisplays();
    TargetingFlag = c.cursorUp;
    MacroTargetWaitCounter = c.counter;
    g_AutoTargetPending = true;
    TickAutoTarget();
    EXPECT_EQ(MacroTargetWaitCounter, c.counterAfter);
    EXPECT_EQ(g_AutoTargetPending, c.pendingAfter);
    // An answered cursor goes down.
    if (c.answered && c.cursorUp) {
      EXPECT_FALSE(TargetingFlag);
    }
  }
}

TEST_F(TargetingTest, ReticlesFollowTheirMobileAndGoWithIt) {
  testdata::RegisterSolidGumpArt(30061, 40, 40, 0x1234);
  testdata::RegisterSolidGumpArt(30062, 30, 30, 0x1234);
  testdata::RegisterSolidGumpArt(30058, 40, 10, 0x1111);
  testdata::RegisterSolidGumpArt(30059, 40, 10, 0x1111);
  testdata::RegisterSolidGumpArt(30078, 40, 10, 0x7FFF);
  CMobile* m = Mobile(0x80, 1);
  // The view shows the mobile's foot point at (100, 100).
  const int32_t footX = (m->x - m->y + FacetWidth()) * 22 + 1;
  // A tile step is 22 pixels down the screen and one unit of height is 4 pixels up. Taking 100
  // from both foot coordinates for the corner puts the foot at view point (100, 100).
  const int32_t footY = (m->x + m->y) * 22 - 4 * m->GetDrawZ() + 20;
  SetWorldViewCorner(footX - 100, footY - 100);
  const WorldScreenPoint corner = WorldViewCorner();
  // 80 wide: the middle size.
  m->screenRect = WorldRect{corner.x + 60, corner.y + 60, corner.x + 140, corner.y + 100};
  UpdateTargetLists(m);
  SetCurrentTarget(m);
  UpdateTargetDisplaysHealth(0x80, nullptr, 25, 100);
  // Reticles take their place and picture in the per-frame update, so the gumps are looked up only
  // after it.
  UpdateGumpsPerFrame();
  CGump* bar = ReticleOfHeight(10);
  ASSERT_NE(bar, nullptr);
  // Under the mobile's foot point: x = anchor x - width / 2, y = anchor y + 10.
  EXPECT_EQ(bar->x, 100 - 20);
  EXPECT_EQ(bar->y, 110);
  CGump* frame = ReticleOfHeight(40);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->y, 100 - (40 + 30));  // the rectangle's height plus 30 above
  // 25 of 100 fills x 31 up to 30 + 7.
  const GumpImage* image = bar->FrameImage(0);
  ASSERT_NE(image, nullptr);
  // Column 36 is the last filled one and 37 the first unfilled, so these two checks fix the end of
  // the fill exactly.
  EXPECT_NE(image->At(31, 5), image->At(37, 5));
  EXPECT_EQ(image->At(36, 5), image->At(31, 5));
  // The target gump of the same mobile hides while the reticles show it;
  // both kinds go with the mobile.
  OpenLastTargetGump(m);
  EXPECT_EQ(FindTargetGumpForMobile(0x80) != nullptr, true);
  // Releasing the mobile does not go through the target lists; the next per-frame update has to
  // notice that it is gone and close both kinds of gump.
  m->Release();
  UpdateGumpsPerFrame();
  EXPECT_EQ(CountGumps([](CGump* g) { return g->IsTargetReticleGump(); }), 0);
  EXPECT_EQ(CountGumps([](CGump* g) { return g->IsTargetGump(); }), 0);
  EXPECT_EQ(GetReticlesSerial(), 0u);
  // Mobile() below writes a rectangle around (100, 100), which is on screen only with the corner
  // back at the origin.
  SetWorldViewCorner(0, 0);
  // A new choice makes a new pair.
  CMobile* next = Mobile(0x81, 2);
  UpdateTargetLists(next);
  SetCurrentTarget(next);
  EXPECT_EQ(GetReticlesSerial(), 0x81u);
}

// Items and corpses carry their overlays at the middle of their picture;
// a walking mobile's follow its step.
TEST_F(TargetingTest, OverlaysFollowEachKindsScreenAnchor) {
  // The frames take the sizes of 30061 (frame) and 30058 (bar).
  testdata::RegisterSolidGumpArt(30061, 20, 20, 0x1234);
  testdata::RegisterSolidGumpArt(30058, 40, 10, 0x1111);
  testdata::RegisterSolidGumpArt(30063, 20, 20, 0x1234);
  testdata::RegisterSolidGumpArt(30075, 40, 10, 0x1111);
  testdata::RegisterSolidGumpArt(30060, 40, 10, 0x1111);
  CItem* item = Item(ItemSerial(0x90), 1);
  // The middle is x (91 + 111) / 2 = 101 and y (80 + 121) / 2 = 100.5, rounded down to 100.
  item->screenRect = WorldRect{91, 80, 111, 121};
  int32_t ax = 0, ay = 0;
  item->GetScreenAnchor(ax, ay);
  EXPECT_EQ(ax, 101);
  EXPECT_EQ(ay, 100);
  auto* corpse = new CCorpse(ItemSerial(0x91), 0x2006);
  corpse->screenRect = WorldRect{-11, -31, 10, -10};  // odd sizes round down
  corpse->GetScreenAnchor(ax, ay);
  // The sums are -1 and -41. Plain integer division would truncate toward zero to 0 and -20; the
  // anchor has to round down to -1 and -21, or it would jump a pixel when crossing the view
  // origin.
  EXPECT_EQ(ax, -1);
  EXPECT_EQ(ay, -21);
  corpse->Release();
  CMobile* m = Mobile(0x92, 2);
  m->pixelOffsetX = 6;
  m->pixelOffsetY = -4;
  m->GetScreenAnchor(ax, ay);
  // The step offset is subtracted on both axes: 6 moves the anchor left by 6, and -4 moves it down
  // by 4, the + 4 in the next line.
  EXPECT_EQ(ax, (m->x - m->y + FacetWidth()) * 22 + 1 - 6);
  EXPECT_EQ(ay, (m->x + m->y) * 22 - 4 * m->GetDrawZ() + 4 + 20);
  // The item's reticle bar: 10 below the middle of its picture.
  ShowTargetReticles(item->serial);
  // The item was never listed or made the current target; showing reticles by serial is enough for
  // this update to place them. The bar is 40 wide, so its left edge is 101 - 20 = 81.
  UpdateGumpsPerFrame();
  CGump* bar = ReticleOfHeight(10);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->x, 101 - 20);
  EXPECT_EQ(bar->y, 110);
}

TEST_F(TargetingTest, TargetGumpsTakeFollowedSlots) {
  // Slots 10 to 19 are all taken, so the new gump has to overwrite one, and it takes the first.
  for (int i = 0; i < 10; ++i) g_FollowedMobiles[10 + i] = 0x900 + i;
  CMobile* m = Mobile(0x90, 1);
  OpenLastTargetGump(m);
  EXPECT_EQ(g_FollowedMobiles[10], 0x90u);
  EXPECT_EQ(GetLastTargetSerial(), 0x90u);
  // A second last-target gump replaces the first; already followed, no slot changes.
  OpenLastTargetGump(m);
  EXPECT_EQ(CountGumps([](CGump* g) { return g->IsTargetGump(); }), 1);
  // Slot 11 keeping its old serial shows that reopening for the same mobile did not claim a second
  // slot.
  EXPECT_EQ(g_FollowedMobiles[11], 0x901u);
  CloseTargetGumpOfKind(1);
  // Closing the gump gives its slot back as 0; the serial it replaced, 0x900, is not restored.
  EXPECT_EQ(g_FollowedMobiles[10], 0u);
}

}  // namespace
