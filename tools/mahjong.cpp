// The mahjong model: the board geometry, the seat rotation, the server's
// 0xDA messages and the player's actions, each sent and applied at once.
#include "tools/mahjong.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "net/connection.h"
#include "net/packets.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

// Fourteen rectangles with inclusive bounds, in groups of four ordered left, bottom, right, top,
// so index % 4 is the seat. 0 to 3 are the 35-pixel hand rows at the edges, 4 to 7 strips of the
// same depth further in, 8 to 11 broad edge bands that contain the hand rows, 12 the middle and 13
// the whole board. They overlap, and the searches below take the first match, so the order is part
// of the meaning.
std::array<MahjongRegion, kMahjongRegionCount> g_Regions;

// Built once before anything can ask.
struct RegionInitializer {
  // This object must stay declared after g_Regions: objects of one source file are initialised in
  // order of declaration.
  RegionInitializer() { InitMahjongRegions(); }
} g_RegionInitializer;

constexpr uint8_t kFaceUp = 0x10;

enum RowClass { kFreeRow, kOwnRow, kForeignRow };

// Classes a tile's spot by the lowest-numbered region it touches. As the hand rows come first, an
// index above 3 proves that no hand row is touched. With orientation 1 at (20, 200) the tile
// covers x 20 to 39 and so touches row 0 (x 0 to 34): own for seat 0, foreign for the others.
RowClass RowClassAt(uint8_t ownSeat, uint8_t orientation, MahjongPosition position) {
  for (int32_t i = 0; i < kMahjongRegionCount; ++i) {
    if (!MahjongTileOverlapsRect(position, orientation, g_Regions[size_t(i)])) continue;
    if (i > 3) return kFreeRow;
    return i == ownSeat ? kOwnRow : kForeignRow;
  }
  return kFreeRow;
}

// Tile corners lie on multiples of 5. Negative multiples pass too; the callers' inside-the-board
// test drops those.
bool OnGrid(MahjongPosition p) { return p.x % 5 == 0 && p.y % 5 == 0; }

}  // namespace

void InitMahjongRegions() {
  static constexpr int16_t kTable[kMahjongRegionCount][4] = {
      {0, 150, 34, 519},    {150, 635, 519, 669}, {635, 150, 669, 519}, {150, 0, 519, 34},
      {145, 180, 179, 489}, {180, 490, 489, 524}, {490, 180, 524, 489}, {180, 145, 489, 179},
      {0, 150, 144, 519},   {150, 525, 519, 669}, {525, 150, 669, 519}, {150, 0, 519, 144},
      {170, 170, 499, 499}, {0, 0, 669, 669}};
  for (size_t i = 0; i < g_Regions.size(); ++i)
    g_Regions[i] = {kTable[i][0], kTable[i][1], 0, kTable[i][2], kTable[i][3], 0};
}

// An index out of range is clamped to the nearest region, so -1 gives region 0.
const MahjongRegion& MahjongRegionAt(int32_t index) {
  return g_Regions[size_t(std::clamp(index, 0, kMahjongRegionCount - 1))];
}

// The first match wins: (10, 200) gives 0 although band 8 holds it too, (100, 200) gives 8, (150,
// 200) gives 4, and (5, 5), which no smaller region holds, gives 13.
uint8_t FindMahjongRegion(MahjongPosition p) {
  for (int32_t i = 0; i < kMahjongRegionCount; ++i) {
    const MahjongRegion& r = g_Regions[size_t(i)];
    if (r.x1 <= p.x && p.x <= r.x2 && r.y1 <= p.y && p.y <= r.y2) return uint8_t(i);
  }
  return kMahjongNoRegion;
}

int32_t MahjongRegionSeat(uint8_t region) { return region < 12 ? region % 4 : -1; }

// Regions 5 and 9 are left out because seat 1 is the player's own side in the rotated view; the
// hand rows give -1 as well.
int32_t MahjongTargetSeat(uint8_t region) {
  switch (region) {
    case 4: case 8: return 0;
    case 6: case 10: return 2;
    case 7: case 11: return 3;
    default: return -1;
  }
}

// Width and height as the piece lies on the board: w by h for orientations 1 and 3, swapped for 0
// and 2. A tile of 20 by 30 is thus 30 wide and 20 high at orientation 0. An orientation above 3
// gives -1 for both.
MahjongPosition MahjongPieceExtent(uint8_t orientation, int16_t w, int16_t h) {
  if (orientation > 3) return {-1, -1, 0};
  if (orientation == 1 || orientation == 3) return {w, h, 0};
  return {h, w, 0};
}

MahjongPosition MahjongTileExtent(uint8_t orientation) {
  return MahjongPieceExtent(orientation, 20, 30);
}

// The last pixel covered, not the first one past it: (100, 100) at orientation 1 gives (119, 129).
// The overlap tests rely on this inclusive form.
MahjongPosition MahjongTileFarCorner(MahjongPosition p, uint8_t orientation) {
  const MahjongPosition e = MahjongTileExtent(orientation);
  return {int16_t(p.x + e.x - 1), int16_t(p.y + e.y - 1), p.z};
}

// Both ends are inclusive, so 0..34 and 34..53 overlap while 0..34 and 35..54 do not.
bool MahjongRangesOverlap(uint16_t a1, uint16_t a2, uint16_t b1, uint16_t b2) {
  return std::min(a2, b2) >= std::max(a1, b1);
}

bool MahjongTileOverlapsRect(MahjongPosition p, uint8_t orientation, const MahjongRegion& r) {
  const MahjongPosition f = MahjongTileFarCorner(p, orientation);
  return MahjongRangesOverlap(uint16_t(p.x), uint16_t(f.x), uint16_t(r.x1), uint16_t(r.x2)) &&
         MahjongRangesOverlap(uint16_t(p.y), uint16_t(f.y), uint16_t(r.y1), uint16_t(r.y2));
}

bool MahjongTileInsideRect(MahjongPosition p, uint8_t orientation, const MahjongRegion& r) {
  const MahjongPosition f = MahjongTileFarCorner(p, orientation);
  return r.x1 <= p.x && p.x <= r.x2 && r.x1 <= f.x && f.x <= r.x2 && r.y1 <= p.y &&
         p.y <= r.y2 && r.y1 <= f.y && f.y <= r.y2;
}

// The z a tile would get at this spot: one above the highest tile it would overlap, 0 on the bare
// board or without a game. The tile being moved is passed as excludedId, otherwise it would be
// stacked on itself.
uint8_t MahjongStackHeight(uint8_t excludedId, uint8_t orientation, MahjongPosition p) {
  CMahjongGame* game = GetMahjongGame();
  if (!game) return 0;
  const MahjongPosition f = MahjongTileFarCorner(p, orientation);
  int32_t h = 0;
  for (const auto& t : game->tiles) {
    if (!t || t->id == excludedId) continue;
    const MahjongPosition tf = MahjongTileFarCorner(t->position, t->orientation);
    // The z test makes the result independent of the tile order: with overlapping tiles at z 1 and
    // then z 0, h becomes 2 and the lower tile leaves it so.
    if (MahjongRangesOverlap(uint16_t(t->position.x), uint16_t(tf.x), uint16_t(p.x),
                             uint16_t(f.x)) &&
        MahjongRangesOverlap(uint16_t(t->position.y), uint16_t(tf.y), uint16_t(p.y),
                             uint16_t(f.y)) &&
        t->position.z >= h)
      h = t->position.z + 1;
  }
  return uint8_t(h);
}

// The z comparison also tells whether the tile is free: if a tile at z 0 carries another at z 1,
// the height without it is 2, not 0, and the test fails.
bool MahjongTileCanStay(uint8_t ownSeat, uint8_t orientation, MahjongPosition p, uint8_t id) {
  return RowClassAt(ownSeat, orientation, p) != kForeignRow &&
         p.z == MahjongStackHeight(id, orientation, p);
}

// Leaves z out; a caller that needs the right height has to compute it from MahjongStackHeight.
bool MahjongIsValidTileSpot(uint8_t ownSeat, uint8_t orientation, MahjongPosition p) {
  return OnGrid(p) && MahjongTileInsideRect(p, orientation, g_Regions[13]) &&
         RowClassAt(ownSeat, orientation, p) != kForeignRow;
}

// Both ends of the move are checked. The old spot must be outside foreign hand rows with nothing
// lying on the tile; the new one must be on the grid, inside the board, outside foreign hand rows,
// and carry the z of the stack there. The tile's own id is excluded at both ends, so a short move
// that overlaps its old place does not count itself.
bool MahjongValidateTileMove(uint8_t ownSeat, uint8_t oldOrientation, MahjongPosition oldP,
                             uint8_t newOrientation, MahjongPosition newP, uint8_t id) {
  return RowClassAt(ownSeat, oldOrientation, oldP) != kForeignRow &&
         MahjongStackHeight(id, oldOrientation, oldP) == oldP.z && OnGrid(newP) &&
         MahjongTileInsideRect(newP, newOrientation, g_Regions[13]) &&
         RowClassAt(ownSeat, newOrientation, newP) != kForeignRow &&
         MahjongStackHeight(id, newOrientation, newP) == newP.z;
}

// Rounds down to the grid, then pushes the piece back inside the edges: x 127 on a grid of 5
// becomes 125. A grid of 0 skips the rounding. The result is always true and z is reset to 0, so a
// caller placing a tile has to work out the height afterwards.
bool MahjongSnapToBoard(uint8_t orientation, int16_t w, int16_t h, int16_t gridX, int16_t gridY,
                        MahjongPosition& p) {
  int32_t x = p.x, y = p.y;
  if (gridX != 0) x -= x % gridX;
  if (gridY != 0) y -= y % gridY;
  const MahjongPosition e = MahjongPieceExtent(orientation, w, h);
  x = std::max(x, 0);
  if (x + e.x > 669) x = kMahjongBoardSize - e.x;
  y = std::max(y, 0);
  if (y + e.y > 669) y = kMahjongBoardSize - e.y;
  p = {int16_t(x), int16_t(y), 0};
  return true;
}

// Moves a tile that touches a foreign hand row to the nearest valid spot just outside it. A tile
// that touches no region fails; one in a free area or the own row is accepted unchanged. On
// failure p keeps its value.
bool MahjongNudgeOutOfForeignHand(uint8_t ownSeat, uint8_t orientation, MahjongPosition& p,
                                  uint8_t id) {
  int32_t found = -1;
  for (int32_t i = 0; i < kMahjongRegionCount && found < 0; ++i)
    if (MahjongTileOverlapsRect(p, orientation, g_Regions[size_t(i)])) found = i;
  if (found < 0) return false;
  if (found > 3 || found == ownSeat) return true;
  const MahjongRegion& r = g_Regions[size_t(found)];
  const MahjongPosition e = MahjongTileExtent(orientation);
  struct Candidate {
    uint16_t distance;
    MahjongPosition spot;
  };
  // One candidate per side: left, below, right, above, with the distance the tile must travel. For
  // seat 1, a tile at (20, 200) with orientation 1 in row 0 gets 39, 319, 14 and 79, so the right
  // side is tried first and gives (35, 200).
  std::array<Candidate, 4> c = {{
      {uint16_t(std::abs(p.x - r.x1 + e.x - 1)), {int16_t(r.x1 - e.x), p.y, 0}},
      {uint16_t(std::abs(p.y - r.y2)), {p.x, int16_t(r.y2 + 1), 0}},
      {uint16_t(std::abs(p.x - r.x2)), {int16_t(r.x2 + 1), p.y, 0}},
      {uint16_t(std::abs(p.y - r.y1 + e.y - 1)), {p.x, int16_t(r.y1 - e.y), 0}},
  }};
  // The stable sort keeps the order left, below, right, above for equal distances, so the same
  // input gives the same spot.
  std::stable_sort(c.begin(), c.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  for (Candidate& k : c) {
    // The height belongs to the candidate spot, so it is taken before the spot is accepted. Spots
    // beyond the board's edge, such as x = -20 left of row 0, are dropped by the validity test.
    k.spot.z = int16_t(MahjongStackHeight(id, orientation, k.spot));
    if (MahjongIsValidTileSpot(ownSeat, orientation, k.spot)) {
      p = k.spot;
      return true;
    }
  }
  return false;
}

// The height comes last because snapping clears z and the nudge may change the spot. On failure p
// has already been snapped, so callers should work on a copy of the tile's position.
bool MahjongPlaceTile(uint8_t ownSeat, uint8_t orientation, MahjongPosition& p, uint8_t id) {
  MahjongSnapToBoard(orientation, 20, 30, 5, 5, p);
  if (RowClassAt(ownSeat, orientation, p) == kForeignRow &&
      !MahjongNudgeOutOfForeignHand(ownSeat, orientation, p, id))
    return false;
  p.z = int16_t(MahjongStackHeight(id, orientation, p));
  return true;
}

// ---- the model ---------------------------------------------------------------

namespace {

// The start shared by the messages sent below: the table's serial and the sub-command. The caller
// appends its fields in order and then sends the buffer.
void BeginMahjong(PacketBuffer& p, uint32_t serial, uint16_t sub) {
  BeginPacket(p, 0xDA);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, sub);
}

// Extent in the source frame: W and H swap for orientations 0 and 2.
void SourceExtent(uint8_t o, int16_t w, int16_t h, int32_t& W, int32_t& H) {
  if (o == 1 || o == 3) {
    W = w;
    H = h;
  } else {
    W = h;
    H = w;
  }
}

}  // namespace

CMahjongGame::CMahjongGame(uint32_t s) : serial(s) { ResetTiles(); }

// The tiles go first: each deletes its window.
CMahjongGame::~CMahjongGame() { tiles.clear(); }

void CMahjongGame::ResetTiles() {
  tiles.clear();
  // Indexed by id / 34, so the table covers ids up to 135. Within each group of 34 the first 17
  // tiles lie at z 0 and the rest at z 1: id 60 gets orientation 1 and z 1, because 60 % 34 is 26.
  static constexpr uint8_t kOrientations[4] = {3, 1, 0, 2};
  for (int32_t id = 0; id < kMahjongTileCount; ++id) {
    auto t = std::make_unique<MahjongTileRecord>();
    t->id = uint8_t(id);
    t->position = {323, 323, int16_t((id % 34) / 17)};
    t->orientation = kOrientations[id / 34];
    tiles.push_back(std::move(t));
  }
}

// Turns server coordinates into the view, in which the own seat is always 1, at the bottom. x and
// y name the top left corner, which is a different corner of the piece after a turn; hence the
// extent is subtracted. For own seat 0, a tile at (0, 150) with orientation 0 lands at x 150, y
// board size - 30, with orientation 1.
void CMahjongGame::RotateForSeat(int16_t* x, int16_t* y, uint8_t* o, int16_t w, int16_t h) const {
  int32_t W = 0, H = 0;
  SourceExtent(*o, w, h, W, H);
  // Each entry brings its own seat to 1 modulo 4: 0+1, 1+0, 2+3, 3+2. The source extent had to be
  // read before the orientation is overwritten.
  static constexpr uint8_t kAdd[4] = {1, 0, 3, 2};
  *o = uint8_t((*o + kAdd[ownSeat & 3]) % 4);
  // Null coordinates turn just the orientation, which is how the seat conversions use this
  // function.
  if (!x || !y) return;
  const int32_t ox = *x, oy = *y;
  switch (ownSeat & 3) {
    case 0: *x = int16_t(oy); *y = int16_t(kMahjongBoardSize - ox - W); break;
    case 2: *x = int16_t(kMahjongBoardSize - oy - H); *y = int16_t(ox); break;
    case 3:
      *x = int16_t(kMahjongBoardSize - ox - W);
      *y = int16_t(kMahjongBoardSize - oy - H);
      break;
    default: break;
  }
}

// The exact inverse of RotateForSeat for the same own seat and piece size. The extent is taken
// from the view orientation passed in, so w and h must be the same in both directions, or the
// piece shifts. Any change to one function needs its counterpart in the other.
void CMahjongGame::RotateToServer(int16_t* x, int16_t* y, uint8_t* o, int16_t w, int16_t h) const {
  int32_t W = 0, H = 0;
  SourceExtent(*o, w, h, W, H);
  static constexpr uint8_t kAdd[4] = {3, 0, 1, 2};
  *o = uint8_t((*o + kAdd[ownSeat & 3]) % 4);
  if (!x || !y) return;
  const int32_t ox = *x, oy = *y;
  switch (ownSeat & 3) {
    case 0: *x = int16_t(kMahjongBoardSize - oy - H); *y = int16_t(ox); break;
    case 2: *x = int16_t(oy); *y = int16_t(kMahjongBoardSize - ox - W); break;
    case 3:
      *x = int16_t(kMahjongBoardSize - ox - W);
      *y = int16_t(kMahjongBoardSize - oy - H);
      break;
    default: break;
  }
}

// A seat number turns like an orientation, so the rotation is reused with no position. With own
// seat 2, server seat 3 is view seat 2, and SeatForServer turns 2 back into 3.
uint8_t CMahjongGame::SeatForView(uint8_t serverSeat) const {
  uint8_t s = serverSeat & 3;
  RotateForSeat(nullptr, nullptr, &s, 0, 0);
  return s;
}

uint8_t CMahjongGame::SeatForServer(uint8_t viewSeat) const {
  uint8_t s = viewSeat & 3;
  RotateToServer(nullptr, nullptr, &s, 0, 0);
  return s;
}

// Positions are held in the view of the current seat. They are first turned back to the server's
// frame with the old seat, then forward with the new one; assigning ownSeat earlier would undo a
// rotation that was never applied.
void CMahjongGame::SetOwnSeat(uint8_t seat) {
  for (auto& t : tiles) {
    if (!t) break;
    RotateToServer(&t->position.x, &t->position.y, &t->orientation, 20, 30);
  }
  RotateToServer(&dealer.position.x, &dealer.position.y, &dealer.orientation, 40, 20);
  // The wall break has no orientation, so a throwaway takes the turned value. Its 25 by 25 extent
  // is the same in either orientation.
  uint8_t none = 0;
  RotateToServer(&wallBreak.position.x, &wallBreak.position.y, &none, 25, 25);
  ownSeat = seat & 3;
  for (auto& t : tiles) {
    if (!t) break;
    RotateForSeat(&t->position.x, &t->position.y, &t->orientation, 20, 30);
    if (t->window) {
      t->window->PlaceAtTile();
      t->window->Redraw();
    }
  }
  RotateForSeat(&dealer.position.x, &dealer.position.y, &dealer.orientation, 40, 20);
  none = 0;
  RotateForSeat(&wallBreak.position.x, &wallBreak.position.y, &none, 25, 25);
  if (dealer.window) dealer.window->Redraw();
  if (wallBreak.window) wallBreak.window->Redraw();
}

// The seat is the key: a record replaces the one at the same seat, whoever sat there. It must
// already hold a view seat, as the lookups compare view seats.
void CMahjongGame::SetPlayer(const MahjongPlayerRecord& record) {
  for (auto& p : players) {
    if (p.seat == record.seat) {
      p = record;
      return;
    }
  }
  players.push_back(record);
}

MahjongTileRecord* CMahjongGame::FindTile(uint8_t id) {
  for (auto& t : tiles)
    if (t && t->id == id) return t.get();
  return nullptr;
}

// Takes view coordinates, so the caller rotates them first. An unknown id is ignored.
void CMahjongGame::UpdateTile(uint8_t id, uint8_t value, MahjongPosition position,
                              uint8_t orientation, uint8_t flags) {
  MahjongTileRecord* t = FindTile(id);
  if (!t) return;
  t->value = value;
  t->position = position;
  t->orientation = orientation & 3;
  t->flags = flags;
  if (t->window) t->window->Redraw();
}

void CMahjongGame::SetDice(uint8_t first, uint8_t second) {
  firstDie = first;
  secondDie = second;
}

// Unlike the players' seats, this number is stored and sent without rotation.
void CMahjongGame::SetDealerSeat(uint8_t seat) {
  dealer.seat = seat & 3;
  if (dealer.window) dealer.window->Redraw();
}

void CMahjongGame::SetDealerPosition(int16_t x, int16_t y) {
  dealer.position = {x, y, 0};
  if (dealer.window) dealer.window->Redraw();
}

void CMahjongGame::SetDealerOrientation(uint8_t orientation) {
  dealer.orientation = orientation & 3;
  if (dealer.window) dealer.window->Redraw();
}

void CMahjongGame::SetWallBreakPosition(int16_t x, int16_t y) {
  wallBreak.position = {x, y, 0};
  if (wallBreak.window) wallBreak.window->Redraw();
}

// States 1 and 2 count as taking part; records in other states stay in the list but are not found
// here.
const MahjongPlayerRecord* CMahjongGame::FindPlayerAtSeat(uint8_t viewSeat) const {
  for (const auto& p : players)
    if ((p.state == 1 || p.state == 2) && p.seat == viewSeat) return &p;
  return nullptr;
}

const MahjongPlayerRecord* CMahjongGame::FindOwnPlayer() const {
  const uint32_t own = g_PlayerObject ? g_PlayerObject->serial : 0;
  // Without a player object the serial is 0, which must not match a record whose serial is 0.
  if (own == 0) return nullptr;
  for (const auto& p : players)
    if ((p.state == 1 || p.state == 2) && p.serial == own) return &p;
  return nullptr;
}

const MahjongPlayerRecord* CMahjongGame::FindPlayerBySerial(uint32_t s) const {
  for (const auto& p : players)
    if (p.serial == s) return &p;
  return nullptr;
}

bool CMahjongGame::OwnInCharge() const {
  const MahjongPlayerRecord* own = FindOwnPlayer();
  return own && own->state == 1;
}

// The seat is the constant 1 because the test works in view coordinates. position.z must already
// be the stack height at the target. A refused move sends nothing and puts the window back at the
// tile's recorded place.
void CMahjongGame::MoveTileTo(uint8_t id, MahjongPosition position) {
  MahjongTileRecord* t = FindTile(id);
  if (!t) return;
  if (!MahjongValidateTileMove(1, t->orientation, t->position, t->orientation, position, id)) {
    if (t->window) {
      t->window->PlaceAtTile();
      t->window->Redraw();
    }
    return;
  }
  SendTileMove(id, t->orientation, t->FaceUp(), position);
}

void CMahjongGame::RotateTile(uint8_t id) {
  MahjongTileRecord* t = FindTile(id);
  if (!t) return;
  const uint8_t o = uint8_t((t->orientation + 1) % 4);
  MahjongPosition p = t->position;
  // The shift of 5 turns the tile about its centre: 20 by 30 at (100, 100) has its centre at (110,
  // 115), and so has 30 by 20 at (95, 105). Placing it afterwards may still snap or nudge it.
  if (t->orientation == 1 || t->orientation == 3) {
    p.x = int16_t(p.x - 5);
    p.y = int16_t(p.y + 5);
  } else {
    p.x = int16_t(p.x + 5);
    p.y = int16_t(p.y - 5);
  }
  if (!MahjongPlaceTile(1, o, p, id)) {
    if (t->window) t->window->Redraw();
    return;
  }
  SendTileMove(id, o, t->FaceUp(), p);
}

void CMahjongGame::FlipTile(uint8_t id) {
  MahjongTileRecord* t = FindTile(id);
  if (!t) return;
  SendTileMove(id, t->orientation, !t->FaceUp(), t->position);
}

// Sends the old and the new state of the tile together, both in the server's frame, then records
// the new one without waiting for an answer. It checks nothing but the id; the callers decide
// whether a move is allowed.
void CMahjongGame::SendTileMove(uint8_t id, uint8_t newOrientation, bool faceUp,
                                MahjongPosition position) {
  MahjongTileRecord* t = FindTile(id);
  if (!t) return;
  // The old state goes into the packet, so it is read and rotated before the record is changed
  // below. Copies are rotated because the record stays in the view's frame.
  int16_t ox = t->position.x, oy = t->position.y;
  uint8_t oo = t->orientation;
  RotateToServer(&ox, &oy, &oo, 20, 30);
  int16_t nx = position.x, ny = position.y;
  uint8_t no = newOrientation & 3;
  RotateToServer(&nx, &ny, &no, 20, 30);
  PacketBuffer p;
  BeginMahjong(p, serial, 23);
  WriteUInt8(p, id);
  WriteUInt8(p, oo);
  WriteUInt8(p, no);
  WriteUInt8(p, t->FaceUp() ? 1 : 0);
  WriteUInt8(p, faceUp ? 1 : 0);
  WriteUInt16BE(p, uint16_t(ox));
  WriteUInt16BE(p, uint16_t(oy));
  WriteUInt8(p, uint8_t(t->position.z));
  WriteUInt16BE(p, uint16_t(nx));
  WriteUInt16BE(p, uint16_t(ny));
  WriteUInt8(p, uint8_t(position.z));
  SendToMainConnection(p);
  t->position = position;
  t->orientation = newOrientation & 3;
  // Turning face up adds one bit to the flags; turning face down clears all of them.
  if (faceUp) t->flags = uint8_t(t->flags | kFaceUp);
  else t->flags = 0;
  if (t->window) {
    t->window->PlaceAtTile();
    t->window->Redraw();
  }
  RestackGumps();
}

void CMahjongGame::MoveDealerIndicatorTo(MahjongPosition position) {
  const bool across = dealer.orientation == 0 || dealer.orientation == 2;
  // The 40 by 20 piece is 20 wide and 40 high at orientations 0 and 2, so x may reach 650
  // (covering 650 to 669) and y 630; the limits swap for the other two.
  const int16_t maxX = across ? 650 : 630, maxY = across ? 630 : 650;
  position.x = std::clamp<int16_t>(position.x, 0, maxX);
  position.y = std::clamp<int16_t>(position.y, 0, maxY);
  position.z = 0;
  SendDealerIndicatorMove(dealer.orientation, dealer.seat, position);
}

void CMahjongGame::RotateDealerIndicator() {
  const uint8_t o = uint8_t((dealer.orientation + 1) % 4);
  MahjongPosition p = dealer.position;
  // As for tiles, the shift keeps the centre: 40 by 20 at (100, 100) and 20 by 40 at (110, 90)
  // both centre on (120, 110). The grid of 1 below leaves just the clamping to the edges.
  if (dealer.orientation == 1 || dealer.orientation == 3) {
    p.x = int16_t(p.x + 10);
    p.y = int16_t(p.y - 10);
  } else {
    p.x = int16_t(p.x - 10);
    p.y = int16_t(p.y + 10);
  }
  MahjongSnapToBoard(o, 40, 20, 1, 1, p);
  SendDealerIndicatorMove(o, dealer.seat, p);
}

void CMahjongGame::AdvanceDealerSeat() {
  SendDealerIndicatorMove(dealer.orientation, uint8_t((dealer.seat + 1) % 4), dealer.position);
}

// The rotated copies go into the packet, while the setters get the unrotated view values. The seat
// is written as it is held.
void CMahjongGame::SendDealerIndicatorMove(uint8_t orientation, uint8_t seat,
                                           MahjongPosition position) {
  int16_t x = position.x, y = position.y;
  uint8_t o = orientation & 3;
  RotateToServer(&x, &y, &o, 40, 20);
  PacketBuffer p;
  BeginMahjong(p, serial, 24);
  WriteUInt8(p, o);
  WriteUInt8(p, seat);
  WriteUInt16BE(p, uint16_t(x));
  WriteUInt16BE(p, uint16_t(y));
  SendToMainConnection(p);
  SetDealerPosition(position.x, position.y);
  SetDealerOrientation(orientation);
  SetDealerSeat(seat);
  RefreshMahjongBoard();
  RestackGumps();
}

void CMahjongGame::SendWallBreakMove(MahjongPosition position) {
  int16_t x = position.x, y = position.y;
  uint8_t o = 0;
  RotateToServer(&x, &y, &o, 25, 25);
  PacketBuffer p;
  BeginMahjong(p, serial, 21);
  WriteUInt16BE(p, uint16_t(x));
  WriteUInt16BE(p, uint16_t(y));
  SendToMainConnection(p);
  SetWallBreakPosition(position.x, position.y);
  RestackGumps();
}

// A request alone: no score is changed here. The seat is turned back to the server's numbering.
void CMahjongGame::SendScoreTransfer(uint8_t viewSeat, uint32_t amount) {
  PacketBuffer p;
  BeginMahjong(p, serial, 10);
  WriteUInt8(p, SeatForServer(viewSeat));
  WriteUInt32BE(p, amount);
  SendToMainConnection(p);
}

void CMahjongGame::SendLeave() {
  PacketBuffer p;
  BeginMahjong(p, serial, 6);
  SendToMainConnection(p);
}

void CMahjongGame::SendSeatCommand(uint16_t sub, uint8_t viewSeat) {
  PacketBuffer p;
  BeginMahjong(p, serial, sub);
  WriteUInt8(p, SeatForServer(viewSeat));
  SendToMainConnection(p);
}

void CMahjongGame::SendPanelCommand(uint16_t sub) {
  PacketBuffer p;
  BeginMahjong(p, serial, sub);
  SendToMainConnection(p);
}

// bit is masked to 0 or 1, and the whole option word is sent so that the other bits survive:
// options 1 with bit 1 switched on sends 3.
void CMahjongGame::SetOption(int32_t bit, bool on) {
  const uint32_t mask = 1u << (bit & 1);
  options = on ? (options | mask) : (options & ~mask);
  PacketBuffer p;
  BeginMahjong(p, serial, 17);
  WriteUInt32BE(p, options);
  SendToMainConnection(p);
}

// Sends the own flags with bit 0 changed and the rest kept. The local record is not touched, and
// nothing is sent when the player has no active record.
void CMahjongGame::SendOwnFlag(bool on) {
  const MahjongPlayerRecord* own = FindOwnPlayer();
  if (!own) return;
  PacketBuffer p;
  BeginMahjong(p, serial, 22);
  WriteUInt32BE(p, on ? (own->flags | 1u) : (own->flags & ~1u));
  SendToMainConnection(p);
}

// The roll is merely asked for; the dice shown change when message 5 brings their values.
void SendMahjongDiceRoll() {
  CMahjongGame* game = GetMahjongGame();
  if (!game || !game->OwnSeated()) return;
  game->SendPanelCommand(11);
}

// ---- the server's messages -------------------------------------------------------

namespace {

// Read positions count from after these 3 bytes, which is why Remaining subtracts them.
constexpr size_t kHeader = 3;
// Must match what ReadPlayer consumes: 14 bytes of numbers, the name and one flag byte, leaving 30
// for the name. The tile size below likewise matches ReadTile: 1+1+2+2+1+1+1.
constexpr size_t kPlayerRecordBytes = 45;
constexpr size_t kTileRecordBytes = 9;

// Bytes left after the position.
size_t Remaining(std::span<const uint8_t> packet, size_t position) {
  // The smaller of the stated length and the bytes at hand counts. With length 50 and position 6,
  // 41 bytes are left; a position past the end gives 0 instead of wrapping around.
  const size_t length = std::min<size_t>(GetPacketLength(packet), packet.size());
  return length > kHeader + position ? length - kHeader - position : 0;
}

// The seat stays in the server's numbering; the caller converts it once the own seat is known. The
// last name byte is forced to zero, so the name always ends.
MahjongPlayerRecord ReadPlayer(std::span<const uint8_t> packet, size_t& pos) {
  MahjongPlayerRecord r;
  ReadUInt32BE(packet, pos, r.serial);
  ReadUInt8(packet, pos, r.state);
  ReadUInt8(packet, pos, r.seat);
  r.seat &= 3;
  ReadUInt32BE(packet, pos, r.score);
  ReadUInt32BE(packet, pos, r.flags);
  // A name cut by the packet's end keeps the bytes that are there.
  const size_t n = std::min<size_t>(sizeof r.name, Remaining(packet, pos));
  std::span<const uint8_t> name;
  if (ReadBytesInPlace(packet, pos, name, n)) std::memcpy(r.name, name.data(), name.size());
  r.name[sizeof r.name - 1] = 0;
  ReadUInt8(packet, pos, r.nameFlags);
  return r;
}

void ReadTile(CMahjongGame& game, std::span<const uint8_t> packet, size_t& pos) {
  uint8_t id = 0, value = 0, z = 0, o = 0, flags = 0;
  uint16_t x = 0, y = 0;
  ReadUInt8(packet, pos, id);
  ReadUInt8(packet, pos, value);
  ReadUInt16BE(packet, pos, x);
  ReadUInt16BE(packet, pos, y);
  ReadUInt8(packet, pos, z);
  ReadUInt8(packet, pos, o);
  ReadUInt8(packet, pos, flags);
  // The orientation is masked before the rotation, and the tile is stored in the view's frame, so
  // the own seat should be known by now; SetOwnSeat re-turns tiles that came earlier.
  int16_t vx = int16_t(x), vy = int16_t(y);
  o &= 3;
  game.RotateForSeat(&vx, &vy, &o, 20, 30);
  game.UpdateTile(id, value, {vx, vy, int16_t(z)}, o, flags);
}

uint32_t OwnSerial() { return g_PlayerObject ? g_PlayerObject->serial : 0; }

}  // namespace

void HandleMahjongPacket(std::span<const uint8_t> packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t sub = 0;
  ReadUInt32BE(packet, pos, serial);
  ReadUInt16BE(packet, pos, sub);
  // Opening comes before the serial check because there may be no game yet, or one for another
  // table, which is left first. The other messages are dropped unless their serial is that of the
  // open table.
  if (sub == 25) {
    if (GetMahjongBoard()) LeaveMahjongGame();
    OpenMahjongGame(serial);
    return;
  }
  CMahjongGame* game = GetMahjongGame();
  if (!game || game->serial != serial) return;
  switch (sub) {
    case 26:
      // Returns at once, since the game pointer must not be used after closing.
      CloseMahjongGame();
      return;
    case 1: {
      MahjongPlayerRecord r = ReadPlayer(packet, pos);
      // The own seat is set before the conversion below, which depends on it.
      if (r.serial != 0 && r.serial == OwnSerial()) game->SetOwnSeat(r.seat);
      r.seat = game->SeatForView(r.seat);
      game->SetPlayer(r);
      break;
    }
    case 2: {
      game->ClearPlayers();
      uint16_t count = 0;
      ReadUInt16BE(packet, pos, count);
      // Two passes are needed: the own record may come last, and converting earlier seats before
      // it is read would use the old own seat.
      std::vector<MahjongPlayerRecord> list;
      // The count is the sender's word: only records the packet holds whole
      // are read, so a count past them adds no empty seats.
      for (uint32_t i = 0; i < count && Remaining(packet, pos) >= kPlayerRecordBytes; ++i) {
        list.push_back(ReadPlayer(packet, pos));
        if (list.back().serial != 0 && list.back().serial == OwnSerial())
          game->SetOwnSeat(list.back().seat);
      }
      for (MahjongPlayerRecord& r : list) {
        r.seat = game->SeatForView(r.seat);
        game->AddPlayer(r);
      }
      break;
    }
    case 3:
      ReadTile(*game, packet, pos);
      break;
    case 4: {
      uint16_t count = 0;
      ReadUInt16BE(packet, pos, count);
      // As for players: a count past the records would otherwise put tile 0
      // in the corner again and again with every record of zeros.
      for (uint32_t i = 0; i < count && Remaining(packet, pos) >= kTileRecordBytes; ++i)
        ReadTile(*game, packet, pos);
      break;
    }
    case 5: {
      uint32_t options = 0;
      uint8_t d1 = 0, d2 = 0, seat = 0, o = 0;
      uint16_t dx = 0, dy = 0, wx = 0, wy = 0;
      ReadUInt32BE(packet, pos, options);
      ReadUInt8(packet, pos, d1);
      ReadUInt8(packet, pos, d2);
      ReadUInt8(packet, pos, seat);
      ReadUInt16BE(packet, pos, dx);
      ReadUInt16BE(packet, pos, dy);
      ReadUInt8(packet, pos, o);
      ReadUInt16BE(packet, pos, wx);
      ReadUInt16BE(packet, pos, wy);
      int16_t vdx = int16_t(dx), vdy = int16_t(dy), vwx = int16_t(wx), vwy = int16_t(wy);
      o &= 3;
      game->RotateForSeat(&vdx, &vdy, &o, 40, 20);
      uint8_t none = 0;
      game->RotateForSeat(&vwx, &vwy, &none, 25, 25);
      game->SetOptions(options);
      game->SetDice(d1, d2);
      game->SetDealerSeat(seat);
      game->SetDealerPosition(vdx, vdy);
      game->SetDealerOrientation(o);
      game->SetWallBreakPosition(vwx, vwy);
      break;
    }
    default:
      return;
  }
  // The handlers above may not close the table, but stay careful.
  game = GetMahjongGame();
  if (!game) return;
  // Tile messages redraw their own windows in UpdateTile, so the board is refreshed just for
  // players and table state. The stacking is renewed for each message that gets this far.
  if (sub == 1 || sub == 2 || sub == 5) RefreshMahjongBoard();
  game->RestackGumps();
}

// When the table object itself goes, the game is left; a serial of 0 is ignored.
void NoteMahjongObjectRemoved(uint32_t serial) {
  CMahjongGame* game = GetMahjongGame();
  if (game && serial != 0 && game->serial == serial) LeaveMahjongGame();
}

// The board is refreshed just when the serial belongs to a listed player, whatever that player's
// state.
void NoteMahjongPropertiesArrived(uint32_t serial) {
  CMahjongGame* game = GetMahjongGame();
  if (game && game->FindPlayerBySerial(serial)) RefreshMahjongBoard();
}
