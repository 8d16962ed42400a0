// The z ranges of a tile and the reachable z behind a step, checked against
// the plain rule that asks every object through its own virtual calls, on
// bare and crowded tiles of every kind the walk meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/world/terrain_fixture.h"
#include "world/spells.h"
#include "world/world_draw.h"

namespace {

using namespace worldtest;

// The tests hold CollectZRanges, FindReachableZ and FindStepZ against a slow rule spelled out
// here. PlainRanges lists what a tile offers a step, first from its cell list and then from the
// mobiles, and PlainReachable folds the ranges of the tile behind the step into a low and a high
// limit. The fixture loads tile data and a player; the tests build a scene and compare both sides
// in several movement modes. ResolveStepZ serves both sides of the last test, so an error inside
// it would not show there.
constexpr int32_t kX = 1000, kY = 1000;
// The offset of one step in each direction, turning from y - 1 at 0 through x + 1 at 2. Opposite
// directions are 4 apart, which PlainReachable relies on.
constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

// Land with these graphics gives no range at all.
bool Skipped(int32_t g) { return g == 2 || (g >= 430 && g <= 437) || g == 475; }

// The rule as written, one virtual question per property.
std::vector<ZRange> PlainRanges(int32_t x, int32_t y, int32_t mode) {
  std::vector<ZRange> out;
  // Cells repeat every 64 tiles, so x 1000 falls in column 40. The walk follows list order and
  // stops at kMaxZRanges, and the results are compared index by index, so the order counts.
  for (CWorldObject* e = CellHead(x & 63, y & 63); e && out.size() < size_t(kMaxZRanges);
       e = e->cellNext) {
    if (e->IsEffect()) continue;
    if (e->IsLand()) {
      const auto* land = static_cast<const CLandTile*>(e);
      const int32_t g = static_cast<int32_t>(land->landGraphic & 0x3FFF);
      if (Skipped(g)) continue;
      const uint32_t flags = GetLandTileEntry(g)->flags;
      ZRange r{};
      // The flags work in opposite ways: mode 3 needs 0x80 for the full kind 7, while the other
      // modes give 7 unless 0x40 is set.
      if (mode == 3) r.kind = (flags & 0x80) ? 7 : 1;
      else r.kind = (flags & 0x40) ? 1 : 7;
      r.bottom = static_cast<int16_t>(e->GetBottomZ());
      r.top = static_cast<int16_t>(e->GetTopZ());
      r.height = static_cast<int16_t>(r.top - r.bottom);
      r.object = e;
      out.push_back(r);
      continue;
    }
    // Mobiles are left to the loop below, which has its own conditions for them.
    if (!e->IsGameObject() || e->IsMobile()) continue;
    const auto* o = static_cast<const CStaticObject*>(e);
    const uint32_t flags = o->GetTileFlags();
    uint16_t kind = 0;
    // In mode 3 only objects with 0x80 count, and their kind 6 lacks bit 1, so they never raise
    // the low limit.
    if (mode == 3) {
      if (!(flags & 0x80)) continue;
      kind = 6;
    } else {
      // 0x40 or 0x200 gives bit 1, but 0x40 holds back the other two bits. The stair's 0x600 makes
      // 7, the table's 0x200 makes 3, and the crate's 0x240 makes only 1.
      if (flags & 0x240) kind |= 1;
      if (!(flags & 0x40)) {
        if (flags & 0x200) kind |= 2;
        if (flags & 0x400) kind |= 4;
      }
      const int32_t g = o->graphic;
      // Mode 1 takes bit 1 from these graphics, from liftable items and from the 0x20000000 flag.
      // The veil falls from 1 to 0 and gives no range; a liftable table would keep 2 and still be
      // listed.
      if (mode == 1 && (g == 1682 || g == 1781 || g == 1782 || g == 2118 || g == 2163 ||
                        (o->IsDynamic() && o->IsItem() &&
                         static_cast<const CItem*>(o)->IsLiftable()) ||
                        (flags & 0x20000000u)))
        kind &= ~1;
      // This holds in modes 0 and 1, but only for dynamic objects: a static 130 keeps its bit.
      if (((g >= 14662 && g <= 14692) || g == 130) && o->IsDynamic()) kind &= ~1;
    }
    if (kind == 0) continue;
    ZRange r{};
    r.kind = kind;
    r.bottom = o->z;
    // Top and height are asked separately, since the top need not be z plus the height.
    // PlainReachable uses both.
    r.top = static_cast<int16_t>(o->GetTopZ());
    r.height = static_cast<int16_t>(o->GetHeight());
    r.object = o;
    out.push_back(r);
  }
  const CPlayerMobile* player = g_PlayerObject;
  // Mobiles count only on facet 0, for a player without status bit 0x10, and not in mode 1.
  if (GetCurrentFacet() == 0 && player && !(player->statusFlags & 0x10) && mode != 1) {
    for (CMobile* m = g_MobileListHead; m && out.size() < size_t(kMaxZRanges); m = m->mobileNext) {
      if (m == player || m->x != x || m->y != y) continue;
      ZRange r{};
      // Mode 0 leaves mobiles out while the player's stamina is full. Mode 3 asks none of this and
      // lists them with kind 0. The object stays null in both, so readers must test it before use.
      if (mode == 0) {
        if (player->stamina == player->staminaMax || m->IsDead() || (m->statusFlags & 0x10))
          continue;
        r.kind = 1;
      }
      r.bottom = m->z;
      r.top = static_cast<int16_t>(m->z + 16);
      r.height = 16;
      out.push_back(r);
    }
  }
  return out;
}

void PlainReachable(int32_t& low, int32_t& high, int32_t x, int32_t y, int32_t z, int32_t d,
                    int32_t mode) {
  low = -128;
  high = z;
  // The tile being left lies opposite the step: direction 2 comes from direction 6, one tile lower
  // in x.
  const int32_t back = (d ^ 4) & 7;
  for (const ZRange& r : PlainRanges(x + kUnit[back][0], y + kUnit[back][1], mode)) {
    if (r.object && r.object->IsLand()) {
      // Land above z is passed over. Land below counts by its edge on the side of the step, not by
      // its top, so a slope can raise the high limit.
      if (r.top <= z) {
        const int32_t edge = r.object->GetEdgeZ(d & 7);
        low = std::max(low, edge);
        high = std::max(high, edge);
      }
      continue;
    }
    if ((r.kind & 1) && r.top <= z) low = std::max<int32_t>(low, r.top);
    // Something climbable counts only when the player stands exactly on its top. With z 5 and a
    // kind 7 range of bottom 0, top 5 and height 10, low becomes 5 and then 0, and high becomes
    // 10, or 12 with the climb added below. Lowering low after raising it makes the order of the
    // ranges matter.
    if ((r.kind & 4) && r.top == z) {
      high = std::max<int32_t>(high, r.bottom + r.height);
      low = std::min<int32_t>(low, r.bottom);
    }
  }
  high += 2;
}

// Makes a stretched tile from four corner heights, with the neighbours' heights all 0 and the
// first corner as its z. It is linked by hand, as the rule only meets what hangs in a cell.
CStretchedLandTile* Slope(int32_t x, int32_t y, const int8_t (&corners)[4], uint16_t graphic) {
  CStretchedLandTile* t = CreateStretchedLandTile();
  const int8_t flat[9][4] = {};
  t->InitFromNeighbourhood(graphic, int16_t(x), int16_t(y), corners[0], corners, flat);
  t->LinkIntoGrid();
  return t;
}

class ZRanges : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    SetFacet(2);
    // Facet 2 keeps other mobiles out of the ranges; the test that wants them switches to facet 0.
    SetCurrentFacet(2);
    player_ = MakePlayer();
    player_->stamina = player_->staminaMax = 50;
    g_WorldCentre = {kX, kY, 0};
    testdata::TileDataWriter w;
    // The tile data of the fixture plus a walk-through graphic, a door the
    // ghost passes, a climbable, a mount flag and a heavy and a light item.
    w.SetLand(kGrass, {0, 0, "grass"});
    w.SetLand(kHill, {0, 1, "hill"});
    w.SetLand(kRock, {0x40, 0, "rock"});
    w.SetLand(2, {0, 0, "void"});
    w.SetLand(6, {0x80, 0, "shallow"});
    w.SetStatic(kWall, {0x40, 0, 0, 0, 0, 0, 0, 20, "wall"});
    w.SetStatic(kTable, {0x200, 0, 0, 0, 0, 0, 0, 5, "table"});
    w.SetStatic(kStair, {0x600, 0, 0, 0, 0, 0, 0, 10, "stair"});
    w.SetStatic(kFloor, {0x200, 0, 0, 0, 0, 0, 0, 0, "floor"});
    w.SetStatic(kRoof, {0x40, 0, 0, 0, 0, 0, 0, 4, "roof"});
    w.SetStatic(kVeil, {0x20000040, 0, 0, 0, 0, 0, 0, 20, "veil"});
    w.SetStatic(0x87, {0x240, 200, 0, 0, 0, 0, 0, 7, "crate"});
    w.SetStatic(0x88, {0x40, 5, 0, 0, 0, 0, 0, 3, "pot"});
    w.SetStatic(0x89, {0x80, 0, 0, 0, 0, 0, 0, 1, "ford"});
    w.SetStatic(130, {0x40, 0, 0, 0, 0, 0, 0, 9, "gate"});
    w.SetStatic(1682, {0x40, 0, 0, 0, 0, 0, 0, 20, "door"});
    // The scenes are built after this, so their objects find these entries when asked for flags
    // and heights.
    ParseTileData(w.Bytes());
  }
  // Every tile of the 5x5 square around the centre, in every mode the
  // player can be in, against the plain rule.
  void ExpectSameAsPlain() {
    for (int32_t mode : {0, 1, 3})
      for (int32_t y = kY - 2; y <= kY + 2; ++y)
        for (int32_t x = kX - 2; x <= kX + 2; ++x) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << x << "," << y);
          const std::vector<ZRange> plain = PlainRanges(x, y, mode);
          // The array has one slot more than the highest number of ranges, as the collector's
          // other callers give it.
          ZRange got[kMaxZRanges + 1];
          const int32_t n = CollectZRanges(got, x, y, mode);
          // This must stop the helper, as the loop below indexes both lists by the same count.
          ASSERT_EQ(size_t(n), plain.size());
          for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i].kind, plain[size_t(i)].kind) << i;
            EXPECT_EQ(got[i].bottom, plain[size_t(i)].bottom) << i;
            EXPECT_EQ(got[i].top, plain[size_t(i)].top) << i;
            EXPECT_EQ(got[i].height, plain[size_t(i)].height) << i;
            EXPECT_EQ(got[i].object, plain[size_t(i)].object) << i;
          }
          // The heights lie below, on and between the objects' levels, so both sides of top <= z
          // and some exact tops are met.
          for (int32_t z : {-20, 0, 3, 5, 10, 15})
            for (int32_t d = 0; d < 8; ++d) {
              int32_t low = 0, high = 0, plainLow = 0, plainHigh = 0;
              FindReachableZ(low, high, x, y, z, d, mode);
              PlainReachable(plainLow, plainHigh, x, y, z, d, mode);
              EXPECT_EQ(low, plainLow) << "z " << z << " d " << d;
              EXPECT_EQ(high, plainHigh) << "z " << z << " d " << d;
            }
        }
  }
  CPlayerMobile* player_ = nullptr;
};

TEST_F(ZRanges, BareAndSlopedLandAsThePlainRule) {
  // Seven tiles a side, because the outer tiles of the checked 5x5 square look one tile further
  // back.
  for (int32_t y = kY - 3; y <= kY + 3; ++y)
    for (int32_t x = kX - 3; x <= kX + 3; ++x) {
      const int32_t k = (x + y) % 4;
      if (k == 0) {
        Land(x, y, (x + y) % 3);
      } else {
        // With k at 3 the corners are 3, 6, -3 and 5 on rock; other slopes are hill.
        const int8_t corners[4] = {int8_t(k), int8_t(2 * k), int8_t(-k), int8_t(5)};
        Slope(x, y, corners, k == 3 ? kRock : kHill);
      }
    }
  Land(kX + 1, kY + 1, 4, 2);  // skipped land
  Land(kX - 1, kY + 1, 4, 6);  // land a mount wades
  ExpectSameAsPlain();
}

TEST_F(ZRanges, CrowdedTilesOfEveryKindAsThePlainRule) {
  LandAround(kX, kY, 3, 0);
  // The benchmark's kind of crowd: statics and items taking turns, 3 apart.
  for (int32_t i = 0; i < 10; ++i) {
    Static(i % 2 ? kFloor : kRoof, kX, kY + 1, i * 3);
    CItem* item = CreateItem(0x40000000u + uint32_t(i), i % 2 ? kFloor : kStair, 0);
    // Items sit one above each static, from 1 up to 9 * 3 + 1 = 28.
    item->PlaceAt({int16_t(kX), int16_t(kY + 1), int16_t(i * 3 + 1)});
  }
  // Items a ghost walks through (light, or by graphic), a gate dynamic
  // items open, a corpse, a container, a spellbook, an item with an
  // increment and a mobile, all on one tile.
  CItem* pot = CreateItem(0x40000100u, 0x88, 0);
  pot->PlaceAt({int16_t(kX - 1), int16_t(kY), 0});
  CItem* crate = CreateItem(0x40000101u, 0x87, 0);
  crate->PlaceAt({int16_t(kX - 1), int16_t(kY), 3});
  CItem* gate = CreateItem(0x40000102u, 130, 0);
  gate->PlaceAt({int16_t(kX - 1), int16_t(kY), 6});
  // The same graphic as the gate but static, so it keeps its range in modes 0 and 1 where the gate
  // has none.
  Static(130, kX - 1, kY, 8);
  CItem* door = CreateItem(0x40000103u, 1682, 0);
  door->PlaceAt({int16_t(kX - 1), int16_t(kY), 9});
  auto* corpse = new CCorpse(0x40000104u, 0x2006);
  corpse->PlaceAt({int16_t(kX + 1), int16_t(kY), 2});
  auto* box = new CContainerItem(0x40000105u, kTable, 0);
  box->PlaceAt({int16_t(kX + 1), int16_t(kY), 4});
  // Creation may return null; the scene then goes without the book.
  if (CContainerItem* book = CreateSpellbook(0x40000106u, 0xEFA, 0))
    book->PlaceAt({int16_t(kX + 1), int16_t(kY), 6});
  CItem* stepped = CreateItem(0x40000107u, kTable, 2);  // reads the stair's data
  stepped->PlaceAt({int16_t(kX + 1), int16_t(kY), 8});
  // On facet 2 this mobile must not add a range in any mode.
  auto* other = new CMobile(0x200, 400, 0);
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  Static(kVeil, kX, kY - 1, 0);
  // The ford has only 0x80, so it shows up in mode 3 alone, as kind 6.
  Static(0x89, kX, kY - 1, 0);
  ExpectSameAsPlain();
}

TEST_F(ZRanges, OtherMobilesOnTheFirstFacetAsThePlainRule) {
  SetCurrentFacet(0);
  LandAround(kX, kY, 3, 0);
  // Stamina below its maximum is what makes other mobiles count in mode 0.
  player_->stamina = 10;
  auto* a = new CMobile(0x200, 400, 0);
  a->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  // Mode 3 does not ask whether a mobile is dead, so this one is listed there like the others.
  auto* dead = new CMobile(0x201, 402, 0);
  dead->PlaceAt({int16_t(kX + 1), int16_t(kY), 5});
  auto* b = new CMobile(0x202, 400, 0);
  b->PlaceAt({int16_t(kX), int16_t(kY - 1), 3});
  Static(kTable, kX + 1, kY, 0);
  ExpectSameAsPlain();
  // With full stamina the same scene must lose its mobiles in mode 0, though nothing on the tiles
  // has changed.
  player_->stamina = player_->staminaMax;
  ExpectSameAsPlain();
}

TEST_F(ZRanges, StepHeightsOverTheBenchmarksTilesAsThePlainRule) {
  // FindStepZ from each side onto a bare and a crowded tile, against the
  // plain ranges resolved the same way.
  for (int32_t y = kY - 3; y <= kY + 3; ++y)
    for (int32_t x = kX - 3; x <= kX + 3; ++x) Land(x, y, (x + y) % 3);
  for (int32_t i = 0; i < 10; ++i) {
    Static(i % 2 ? kFloor : kRoof, kX, kY + 1, i * 3);
    CItem* item = CreateItem(0x40000000u + uint32_t(i), i % 2 ? kFloor : kRoof, 0);
    item->PlaceAt({int16_t(kX), int16_t(kY + 1), int16_t(i * 3 + 1)});
  }
  // The first tile has only land, the second the crowd, whose highest item stands at 28.
  for (const auto& [cx, cy] : {std::pair{kX + 1, kY - 1}, std::pair{kX, kY + 1}})
    for (int32_t z : {0, 2, 7, 13, 28})
      for (int32_t d = 0; d < 8; ++d) {
        SCOPED_TRACE(testing::Message() << cx << "," << cy << " z " << z << " d " << d);
        int32_t low = 0, high = 0;
        // FindStepZ takes no mode, so the 0 here must match the one it finds for this player.
        PlainReachable(low, high, cx, cy, z, d, 0);
        std::vector<ZRange> plain = PlainRanges(cx, cy, 0);
        // An empty spare record follows the real ones, as in the collector's array, and is left
        // out of the count.
        plain.push_back({});
        int32_t want = 0;
        const bool wantOk =
            ResolveStepZ(plain.data(), int32_t(plain.size()) - 1, low, high, z, want);
        int32_t got = 0;
        EXPECT_EQ(FindStepZ(cx, cy, z, d, got), wantOk);
        // Compared for refused steps too: both start at 0, so a refusal must leave the same value
        // on each side.
        EXPECT_EQ(got, want);
      }
}

}  // namespace
