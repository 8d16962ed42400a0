/*
 * Answers fixed questions about mounts and worn layers from constant tables: which body a mount
 * item shows, whether a body can be ridden, how the rider sits and in which order layers are
 * drawn. MountOf first turns the item's graphic into a body and then looks for a rider row. The
 * two lookups treat an unknown graphic differently: the body falls back to 200, the row to null.
 * Nothing here changes at run time, so calls may come in any order.
 */
#include "world/picking.h"

namespace {
struct MountBody {
  int32_t graphic, body;
};
constexpr MountBody kMountBodies[] = {
    {16016, 276}, {16017, 277}, {16018, 284}, {16020, 243}, {16021, 169}, {16023, 195},
    {16024, 194}, {16026, 193}, {16027, 192}, {16028, 191}, {16029, 192}, {16030, 190},
    {16032, 226}, {16033, 228}, {16034, 204}, {16035, 210}, {16036, 218}, {16037, 219},
    {16038, 220}, {16039, 116}, {16040, 117}, {16041, 114}, {16042, 115}, {16043, 170},
    {16044, 171}, {16045, 132}, {16047, 120}, {16048, 121}, {16049, 119}, {16050, 118},
    {16051, 144}, {16052, 122}, {16053, 177}, {16054, 178}, {16055, 179}, {16056, 188},
    {16058, 187}, {16059, 793}, {16060, 791}, {16061, 794}, {16062, 799}, {16069, 213},
};

// Each order names the layers 1 to 25 once, the mount's layer 25 first. The three base orders
// differ only in where 2, 20 and 21 stand: the side order ends with 2, and the south order puts 20
// right behind the mount.
constexpr uint8_t kOrderWest[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23,
                                    17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
constexpr uint8_t kOrderSide[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23,
                                    17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
constexpr uint8_t kOrderSouth[25] = {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7,
                                     23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
// The orders ending in 13 hold the same layers with 13 moved forward, directly behind the mount,
// or behind 20 in the south order.
constexpr uint8_t kOrderWest13[25] = {25, 13, 5, 4, 3, 24, 8, 9, 14, 15, 19, 7, 23,
                                      17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
constexpr uint8_t kOrderSide13[25] = {25, 13, 5, 4, 3, 24, 8, 9, 14, 15, 19, 7, 23,
                                      17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
constexpr uint8_t kOrderSouth13[25] = {25, 20, 13, 5, 4, 3, 24, 8, 9, 14, 15, 19, 7,
                                       23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};

struct Orders {
  // Indexed by table, direction and drawing position; table 1 holds the orders with the early
  // layer 13.
  uint8_t rows[2][8][25];
  constexpr Orders() : rows{} {
    const uint8_t* first[8] = {kOrderWest, kOrderSide, kOrderSide, kOrderSouth,
                               kOrderSide, kOrderSide, kOrderWest, kOrderWest};
    const uint8_t* second[8] = {kOrderWest13, kOrderSide13, kOrderSide13, kOrderSouth13,
                                kOrderSide13, kOrderSide13, kOrderWest13, kOrderWest13};
    for (int d = 0; d < 8; ++d)
      for (int i = 0; i < 25; ++i) {
        rows[0][d][i] = first[d][i];
        rows[1][d][i] = second[d][i];
      }
  }
};
constexpr Orders kOrders;
}  // namespace

const uint8_t* LayerDrawOrder(int32_t direction, bool secondTable) {
  // The mask drops higher bits, so 0x83 reads direction 3. The result points to 25 entries in
  // constant storage.
  return kOrders.rows[secondTable ? 1 : 0][direction & 7];
}

// The third number is the rider's raise; with -5 the rider sits lower. Each graphic here also
// stands in kMountBodies with the same body, and the two must stay in step.
const MountRiderRow MountRiderTable[kMountRiderRows] = {
    {16045, 132, 4, 0, 0},  {16052, 122, 9, 0, 0},  {16056, 188, 7, 0, 0},
    {16058, 187, 7, 0, 0},  {16059, 793, 9, 0, 0},  {16060, 791, -5, 0, 0},
    {16061, 794, 1, 0, 0},  {16062, 799, 1, 0, 0},  {16028, 191, 4, 0, 0},
    {16027, 192, 9, 0, 0},  {16029, 192, 9, 0, 0},  {16026, 193, 7, 0, 0},
    {16023, 195, -5, 0, 0}, {16024, 194, 1, 0, 0},  {16020, 243, 1, 0, 0},
    {16021, 169, -5, 0, 0}, {16016, 276, 1, 0, 0},  {16017, 277, 0, 0, 0},
    {16018, 284, 9, 0, 0},  {16069, 213, 1, 0, 0},
};

int32_t GetMountBody(int32_t itemGraphic) {
  for (const MountBody& m : kMountBodies)
    if (m.graphic == itemGraphic) return m.body;
  return 200;
}

// Accepts exactly the bodies of kMountBodies and the fallback 200, so a new mount body has to be
// added in both places.
bool IsMountableBody(int32_t body) {
  if ((body >= 114 && body <= 122) || (body >= 169 && body <= 171) ||
      (body >= 177 && body <= 179) || (body >= 190 && body <= 195) ||
      (body >= 218 && body <= 220))
    return true;
  switch (body) {
    case 132: case 144: case 187: case 188: case 200: case 204: case 210: case 213:
    case 226: case 228: case 243: case 276: case 277: case 284: case 791: case 793:
    case 794: case 799:
      return true;
    default:
      return false;
  }
}

const MountRiderRow* FindMountRiderRow(int32_t itemGraphic) {
  for (const MountRiderRow& row : MountRiderTable)
    if (row.graphic == itemGraphic) return &row;
  return nullptr;
}
