// The cell grid: drawing order inside a cell, the cells of moving and
// shifted objects, the window and its sweeps, and the cell order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "tests/world/world_fixture.h"
#include "world/world_draw.h"

namespace {

using worldtest::CellList;
using worldtest::WorldTest;

class Grid : public WorldTest {};

CStaticObject* Static(int32_t graphic, int16_t x, int16_t y, int16_t z) {
  CStaticObject* s = CreateStaticObject(graphic);
  s->PlaceAt({x, y, z});
  return s;
}

// A mobile whose picture reaches two cells to the right.
class ShiftedMobile : public CMobile {
 public:
  using CMobile::CMobile;
  void UpdateScreenRect() override { cellShift = 2; }
};

TEST_F(Grid, DrawOrderInsideACell) {
  GetStaticTileEntry(10)->height = 0;
  GetStaticTileEntry(11)->height = 0;
  GetStaticTileEntry(12)->height = 0;
  const int16_t x = 1000, y = 1001;
  struct Case {
    const char* what;
    std::vector<int> expected;  // order of the objects made below, by their index
  };
  {
    SCOPED_TRACE("equal draw z keeps link order");
    CStaticObject* a = Static(10, x, y, 0);
    CStaticObject* b = Static(11, x, y, 0);
    EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{a, b}));
    a->Release();
    b->Release();
  }
  {
    SCOPED_TRACE("land goes before non-land of equal draw z");
    CStaticObject* s = Static(10, x, y, 0);
    CLandTile* land = CreateLandTile();
    land->x = x;
    land->y = y;
    land->z = 1;  // draw z 0
    land->LinkIntoGrid();
    EXPECT_EQ(land->drawZ, 0);
    EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{land, s}));
    land->UnlinkFromGrid();
    land->Release();
    s->Release();
  }
  {
    SCOPED_TRACE("a flat multi part goes before every entry of its draw z");
    CStaticObject* a = Static(10, x, y, 0);
    CStaticObject* b = Static(11, x, y, 0);
    CStaticObject* low = Static(11, x, y, -5);
    CStaticObject* part = CreateStaticObject(12);
    part->partFlags = 1;
    part->PlaceAt({x, y, 0});
    EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{low, part, a, b}));
    for (CStaticObject* o : {a, b, low, part}) o->Release();
  }
  {
    SCOPED_TRACE("height and the background flag move the draw z");
    GetStaticTileEntry(13)->height = 5;
    GetStaticTileEntry(14)->flags = 0x1;
    CStaticObject* tall = Static(13, x, y, 0);
    CStaticObject* background = Static(14, x, y, 0);
    EXPECT_EQ(tall->drawZ, 1);
    EXPECT_EQ(background->drawZ, -1);
    EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{background, tall}));
    tall->Release();
    background->Release();
  }
}

TEST_F(Grid, MovingAndShiftedObjectsUseTheirRuleCell) {
  // A mobile in mid-step with direction 0 sits one cell south.
  auto* m = new CMobile(0x10, 400, 0);
  m->direction = 0;
  m->stepFramesLeft = 3;
  m->PlaceAt({1000, 1000, 0});
  EXPECT_EQ(CellList(1000, 1001), (std::vector<CWorldObject*>{m}));
  EXPECT_TRUE(CellList(1000, 1000).empty());
  m->UnlinkFromGrid();
  EXPECT_TRUE(CellList(1000, 1001).empty());
  // Direction 7: one east and one south; 3 leaves it.
  struct Row {
    uint8_t direction;
    int dx, dy;
  };
  for (const Row& r : {Row{7, 1, 1}, Row{5, 1, 0}, Row{3, 0, 0}, Row{1, 0, 1}}) {
    m->direction = r.direction;
    m->LinkIntoGrid();
    EXPECT_EQ(CellList(1000 + r.dx, 1000 + r.dy), (std::vector<CWorldObject*>{m})) << int(r.direction);
    m->UnlinkFromGrid();
  }
  m->Release();

  auto* shifted = new ShiftedMobile(0x11, 400, 0);
  shifted->PlaceAt({1000, 1000, 0});
  EXPECT_EQ(CellList(1002, 998), (std::vector<CWorldObject*>{shifted}));
  shifted->UnlinkFromGrid();
  EXPECT_TRUE(CellList(1002, 998).empty());
  shifted->Release();
}

TEST_F(Grid, LinkLeavesObjectsOutsideTheWindowUnlinked) {
  // The window is 968..1031 in both axes around the centre 1000.
  ASSERT_EQ(GridWindowX(), 968);
  struct Edge {
    int16_t x, y;
    bool inside;
  };
  for (const Edge& e : {Edge{967, 1000, false}, Edge{968, 1000, true}, Edge{1031, 1000, true},
                        Edge{1032, 1000, false}, Edge{1000, 967, false}, Edge{1000, 968, true},
                        Edge{1000, 1031, true}, Edge{1000, 1032, false}}) {
    CStaticObject* s = Static(10, e.x, e.y, 0);
    EXPECT_EQ(s->placed != 0, e.inside) << e.x << "," << e.y;
    // An outside object takes no other tile's cell.
    const auto list = CellList(e.x, e.y);
    EXPECT_EQ(std::count(list.begin(), list.end(), s), e.inside ? 1 : 0);
    s->Release();
  }
}

TEST_F(Grid, ScrollingSweepsTheCellsThatLeaveTheWindow) {
  struct Sweep {
    const char* what;
    int32_t fromX, toX;
    std::vector<int> placedAt;  // x of the items, row 1000
    std::vector<bool> survives;
  };
  const Sweep sweeps[] = {
      {"three east", 1000, 1003, {968, 969, 970, 971}, {false, false, false, true}},
      {"a teleport of 64", 1000, 1064, {968, 1000, 1031}, {false, false, false}},
      {"across the wrap seam", 5112, 0, {5080, 5083, 5087, 5088}, {false, false, false, true}},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.what);
    MoveCentre(s.fromX, 1000);
    std::vector<LiveRef<CItem>> items;
    for (int x : s.placedAt) {
      CItem* item = CreateItem(0x40000000u | uint32_t(x), 10, 0);
      item->PlaceAt({int16_t(x), 1000, 0});
      ASSERT_TRUE(item->placed);
      items.emplace_back(item);
    }
    // A map static in the first column is not dynamic: it stays.
    CStaticObject* fixed = Static(10, int16_t(s.placedAt[0]), 1001, 0);
    MoveCentre(s.toX, 1000);
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i].Get() != nullptr, s.survives[i]) << s.placedAt[i];
    EXPECT_TRUE(IsValidObject(fixed));
    fixed->Release();
    for (auto& ref : items)
      if (CItem* item = ref.Get()) item->Release();
  }
}

TEST_F(Grid, SweepKeepsThePlayerAndLinksItAgain) {
  CPlayerMobile* player = MakePlayer();
  ASSERT_TRUE(player->placed);
  CItem* item = CreateItem(0x40000001, 10, 0);
  item->PlaceAt({1000, 1000, 0});
  LiveRef<CItem> ref(item);
  SweepCell(1000 & 63, 1000 & 63);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(player->placed);
  EXPECT_EQ(CellList(1000, 1000), (std::vector<CWorldObject*>{player}));
}

TEST_F(Grid, StaleCellIsRepairedByTheHeadSearch) {
  CStaticObject* s = Static(10, 1000, 1000, 0);
  s->x = 1005;  // moved without unlinking: its rule cell is now another one
  s->UnlinkFromGrid();
  EXPECT_TRUE(CellList(1000, 1000).empty());
  EXPECT_FALSE(s->placed);
  s->Release();
}

TEST_F(Grid, CellOrderHoldsTheVisibleCellsBackToFront) {
  const uint16_t* order = CellOrder();
  EXPECT_EQ(order[0], 30 * 64 + 1);      // u + v = 31, smallest u within 29 of v
  EXPECT_EQ(order[kCellOrderCount - 1], 34 * 64 + 63);
  int32_t lastSum = -1, lastU = -1;
  for (int32_t i = 0; i < kCellOrderCount; ++i) {
    const int32_t u = order[i] % 64, v = order[i] / 64;
    ASSERT_LE(std::abs(u - v), 29);
    ASSERT_TRUE(u + v >= 31 && u + v <= 97);
    ASSERT_TRUE(u + v > lastSum || (u + v == lastSum && u > lastU)) << i;
    lastSum = u + v;
    lastU = u;
  }
}

TEST_F(Grid, TopObjectSkipsASurfaceOverAMultiFloor) {
  GetStaticTileEntry(20)->flags = 0x10000000u;
  GetStaticTileEntry(21)->flags = 0x200u;
  CStaticObject* floor = CreateStaticObject(20);
  floor->partFlags = 1;
  floor->PlaceAt({1000, 1000, 0});
  CStaticObject* top = Static(21, 1000, 1000, 5);
  EXPECT_EQ(TopObjectInCell(1000 & 63, 1000 & 63), floor);
  floor->partFlags = 0;
  EXPECT_EQ(TopObjectInCell(1000 & 63, 1000 & 63), top);
  EXPECT_EQ(TopObjectInCell(0, 0), nullptr);
  floor->Release();
  top->Release();
}

TEST_F(Grid, RelinkingAfterATileDataChangeRecomputesTheOrder) {
  CStaticObject* a = Static(30, 1000, 1000, 0);
  CStaticObject* b = Static(31, 1000, 1000, 0);
  ASSERT_EQ(CellList(1000, 1000), (std::vector<CWorldObject*>{a, b}));
  GetStaticTileEntry(30)->height = 4;  // now drawn after b
  RelinkObjectsWithGraphic(30);
  EXPECT_EQ(CellList(1000, 1000), (std::vector<CWorldObject*>{b, a}));
  a->Release();
  b->Release();
}

// The plain rule a relinked mobile follows: out of the list, then in before
// the first object (from the head) drawn above its new draw z.
std::vector<CWorldObject*> PlainRelink(std::vector<CWorldObject*> list, CWorldObject* m,
                                       int32_t drawZ) {
  list.erase(std::find(list.begin(), list.end(), m));
  list.insert(std::find_if(list.begin(), list.end(), [&](CWorldObject* e) { return e->drawZ > drawZ; }),
              m);
  return list;
}

TEST_F(Grid, RelinkedMobileTakesThePlaceThePlainSearchGives) {
  GetStaticTileEntry(40)->height = 0;
  const int16_t x = 1000, y = 1000;
  struct Relink {
    int mobile;  // which of the case's mobiles
    int16_t z;   // its z when linked again (draw z z + 1)
  };
  struct Case {
    const char* what;
    std::vector<int16_t> itemZ;  // items placed first
    std::vector<int16_t> mobileZ;
    std::vector<int16_t> laterItemZ;  // items placed after the mobiles
    std::vector<Relink> relinks;
  };
  const Case cases[] = {
      {"the middle of an equal run goes to its end", {1, 1}, {0}, {1, 1}, {{0, 0}, {0, 0}}},
      {"mobiles of one draw z among items take turns at the end",
       {1, 1, 1},
       {0, 0, 0},
       {1},
       {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}, {2, 0}}},
      {"rising and falling through the cell",
       {-5, 0, 5, 10},
       {2},
       {},
       {{0, 20}, {0, 6}, {0, 4}, {0, -10}, {0, -1}, {0, 9}}},
      {"at the head", {5, 6}, {-3}, {}, {{0, -3}, {0, 5}, {0, -3}}},
      {"alone", {}, {0}, {}, {{0, 0}, {0, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CWorldObject*> made;
    std::vector<CMobile*> mobiles;
    for (int16_t z : c.itemZ) made.push_back(Static(40, x, y, z));
    for (size_t i = 0; i < c.mobileZ.size(); ++i) {
      auto* m = new CMobile(0x100 + uint32_t(i), 400, 0);
      m->PlaceAt({x, y, c.mobileZ[i]});
      mobiles.push_back(m);
      made.push_back(m);
    }
    for (int16_t z : c.laterItemZ) made.push_back(Static(40, x, y, z));
    for (const Relink& r : c.relinks) {
      CMobile* m = mobiles[size_t(r.mobile)];
      const auto expected = PlainRelink(CellList(x, y), m, r.z + 1);
      m->UnlinkFromGrid();
      m->z = r.z;
      m->LinkIntoGrid();
      ASSERT_EQ(CellList(x, y), expected) << r.mobile << " to " << r.z;
    }
    for (CWorldObject* o : made) o->Release();
  }
}

TEST_F(Grid, RelinkIntoACellOutOfOrderSearchesFromTheHead) {
  // A slice appended to a cell without land can sit below what is before it;
  // a mobile after it is then not known to have only lower objects before it.
  GetStaticTileEntry(40)->height = 0;
  const int16_t x = 1000, y = 1000;
  CStaticObject* high = Static(40, x, y, 10);
  auto* target = new CContainerItem(0x40000100u, 40, 0);
  target->drawZ = 0;
  auto* slice = new CDrawSliceProxy(x, y, 0, 44, target);
  slice->cellX = x & 63;
  slice->cellY = y & 63;
  slice->LinkIntoGrid();
  auto* m = new CMobile(0x100, 400, 0);
  m->PlaceAt({x, y, 10});
  ASSERT_EQ(CellList(x, y), (std::vector<CWorldObject*>{high, slice, m}));
  m->UnlinkFromGrid();
  m->z = 4;
  m->LinkIntoGrid();
  EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{m, high, slice}));
  // Emptied, the cell is in order again.
  m->UnlinkFromGrid();
  ReleaseDrawSlices(target);
  high->Release();
  CStaticObject* low = Static(40, x, y, 0);
  m->z = 0;
  m->LinkIntoGrid();
  EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{low, m}));
  m->Release();
  low->Release();
  target->Release();
}

TEST_F(Grid, RelinkAfterAnotherChangeOrAClearedGridSearchesFromTheHead) {
  GetStaticTileEntry(40)->height = 0;
  const int16_t x = 1000, y = 1000;
  CStaticObject* a = Static(40, x, y, 0);
  auto* m = new CMobile(0x100, 400, 0);
  m->PlaceAt({x, y, 4});  // draw z 5
  CStaticObject* b = Static(40, x, y, 10);
  ASSERT_EQ(CellList(x, y), (std::vector<CWorldObject*>{a, m, b}));
  m->UnlinkFromGrid();
  // While it is out another object comes in where it was.
  CStaticObject* c = Static(40, x, y, 3);
  m->LinkIntoGrid();
  EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{a, c, m, b}));
  // After the grid is cleared the old neighbours are in no cell: the
  // mobile goes in as the only one.
  ClearCellGrid();
  MoveCentre(kCentreX, kCentreY);
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  EXPECT_EQ(CellList(x, y), (std::vector<CWorldObject*>{m}));
  m->Release();
  for (CStaticObject* s : {a, b, c}) s->Release();
}

// The union of the rectangles of a cell's list: what its bound must be.
WorldRect UnionOfCell(int32_t cx, int32_t cy) {
  WorldRect u{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const CWorldObject* e : CellList(cx, cy)) {
    u.left = std::min(u.left, e->screenRect.left);
    u.top = std::min(u.top, e->screenRect.top);
    u.right = std::max(u.right, e->screenRect.right);
    u.bottom = std::max(u.bottom, e->screenRect.bottom);
  }
  return u;
}

// Every cell's bound against the union of its list, named by the first
// cell that differs.
testing::AssertionResult EveryBoundIsItsListsUnion() {
  for (int32_t cy = 0; cy < kGridSize; ++cy)
    for (int32_t cx = 0; cx < kGridSize; ++cx) {
      const WorldRect want = UnionOfCell(cx, cy);
      const WorldRect got = CellBound(cx, cy);
      if (got.left != want.left || got.top != want.top || got.right != want.right ||
          got.bottom != want.bottom)
        return testing::AssertionFailure()
               << "cell " << cx << "," << cy << ": bound " << got.left << " " << got.top << " "
               << got.right << " " << got.bottom << ", union " << want.left << " " << want.top
               << " " << want.right << " " << want.bottom;
    }
  return testing::AssertionSuccess();
}

TEST_F(Grid, CellBoundGrowsAndShrinksWithItsList) {
  GetStaticTileEntry(40)->height = 0;
  const int16_t x = 1000, y = 1001;
  auto bound = [&] { return CellBound(x, y); };
  EXPECT_GT(bound().left, bound().right) << "an empty cell's bound meets nothing";
  CStaticObject* low = Static(40, x, y, 0);
  CStaticObject* mid = Static(40, x, y, 5);
  CStaticObject* high = Static(40, x, y, 10);
  EXPECT_EQ(bound().top, high->screenRect.top);
  EXPECT_EQ(bound().bottom, low->screenRect.bottom);
  // The highest leaves: the top comes down to the next one's.
  high->Release();
  EXPECT_EQ(bound().top, mid->screenRect.top);
  // A stepping mobile drawn as a point moves it out and back.
  auto* m = new CMobile(0x100, 1000, 0);
  m->direction = 2;
  m->PlaceAt({x, y, 20});
  m->stepFramesLeft = 8;
  for (int32_t tick = 0; tick < 10; ++tick) {
    TickWorldObjects();
    ASSERT_TRUE(EveryBoundIsItsListsUnion()) << "tick " << tick;
  }
  m->Release();
  EXPECT_EQ(bound().top, mid->screenRect.top);
  low->Release();
  mid->Release();
  EXPECT_GT(bound().left, bound().right);
}

TEST_F(Grid, CellBoundsFollowEveryChangeToTheLists) {
  GetStaticTileEntry(40)->height = 0;
  // A fixed sequence of changes of every kind, drawn from our own
  // generator so that each run makes the same ones.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<uint32_t> serials;
  uint32_t made = 0;
  auto tile = [&](int32_t spread) {
    return CStaticObject::Position{int16_t(kCentreX - spread + int32_t(next(2 * spread + 1))),
                                   int16_t(kCentreY - spread + int32_t(next(2 * spread + 1))),
                                   int16_t(int32_t(next(30)) - 10)};
  };
  for (int32_t step = 0; step < 600; ++step) {
    const uint32_t what = next(10);
    CItem* some = serials.empty() ? nullptr : FindObjectBySerial(serials[next(uint32_t(serials.size()))]);
    if (what <= 2) {  // a new item, a few to a tile; some beyond the range leave at the next tick
      CItem* item = CreateItem(ItemSerial(++made), 40, 0);
      item->PlaceAt(tile(next(4) == 0 ? 31 : 4));
      serials.push_back(item->serial);
    } else if (what == 3) {  // a new stepping mobile, drawn as a point or not drawn
      auto* m = new CMobile(++made, next(2) ? 1000 : 400, 0);
      m->direction = uint8_t(next(8));
      m->PlaceAt(tile(4));
      m->stepFramesLeft = int32_t(next(12));
      serials.push_back(m->serial);
    } else if (what == 4 && some) {
      some->Release();
    } else if (what == 5 && some && !some->IsMobile()) {
      some->PlaceAt(tile(4));
    } else if (what == 6 && some && some->IsMobile()) {
      some->UnlinkFromGrid();
      some->z = int16_t(int32_t(next(30)) - 10);
      some->LinkIntoGrid();
    } else if (what == 7) {
      // The centre moves a tile and back: the cells that leave are swept.
      const int32_t dx = int32_t(next(3)) - 1, dy = int32_t(next(3)) - 1;
      MoveCentre(kCentreX + dx, kCentreY + dy);
      TickWorldObjects();
      ASSERT_TRUE(EveryBoundIsItsListsUnion()) << "step " << step << " moved";
      MoveCentre(kCentreX, kCentreY);
    } else if (what == 8 && next(20) == 0) {
      ClearCellGrid();
      MoveCentre(kCentreX, kCentreY);
    } else {
      TickWorldObjects();
    }
    ASSERT_TRUE(EveryBoundIsItsListsUnion()) << "step " << step << " change " << what;
  }
}

TEST_F(Grid, WalkKeys) {
  auto* player = new CPlayerMobile(1, 400, 0);
  for (uint32_t k = 1; k <= 5; ++k) EXPECT_EQ(player->PushWalkKey(k), int32_t(k - 1));
  EXPECT_EQ(player->PushWalkKey(6), 5);
  EXPECT_EQ(player->walkKeys[4], 5u);
  const uint32_t slots[5] = {0, 7, 0, 9, 0};
  std::copy(std::begin(slots), std::end(slots), player->walkKeys);
  EXPECT_EQ(player->PopWalkKey(), 7u);
  EXPECT_EQ(player->walkKeys[1], 0u);
  EXPECT_EQ(player->walkKeys[3], 9u);
  EXPECT_EQ(player->SetWalkKey(3, 5), 5);
  EXPECT_EQ(player->SetWalkKey(3, 0), 0);
  EXPECT_EQ(player->walkKeys[0], 3u);
  player->Release();
}

}  // namespace
