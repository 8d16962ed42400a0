// The mahjong table: the board geometry, the seat rotation, 0xDA in both
// directions as golden bytes, the model's actions and the table's windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/window_state.h"
#include "net/connection.h"
#include "world/target_request.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/world/world_fixture.h"
#include "tools/mahjong.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "view/journal.h"

namespace {

using worldtest::Body;
using worldtest::Bytes;
using worldtest::Packet;

constexpr uint32_t kGame = 0x40000900;
constexpr uint32_t kPlayer = 0x00001000;
constexpr uint32_t kOther = 0x00002000;

MahjongPosition P(int16_t x, int16_t y, int16_t z = 0) { return {x, y, z}; }

// ---- geometry ----------------------------------------------------------------

TEST(MahjongGeometry, RegionsExtentsAndSnapping) {
  struct RegionCase {
    int16_t x, y;
    uint8_t region;
  };
  for (const RegionCase c : {RegionCase{20, 300, 0}, {100, 300, 8}, {400, 400, 12}, {-1, 0, 255},
                             {669, 669, 13}, {160, 300, 4}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(FindMahjongRegion(P(c.x, c.y)), c.region);
  }
  EXPECT_EQ(MahjongTargetSeat(3), -1);
  EXPECT_EQ(MahjongTargetSeat(11), 3);
  EXPECT_EQ(MahjongTargetSeat(4), 0);
  EXPECT_EQ(MahjongTargetSeat(12), -1);
  EXPECT_EQ(MahjongPieceExtent(4, 20, 30), P(-1, -1));
  EXPECT_EQ(MahjongTileExtent(0), P(30, 20));
  EXPECT_EQ(MahjongTileExtent(3), P(20, 30));

  struct SnapCase {
    uint8_t o;
    MahjongPosition in, out;
  };
  for (const SnapCase c : {SnapCase{1, P(-7, 600), P(0, 600)}, {2, P(652, 10), P(640, 10)},
                           {1, P(103, 668), P(100, 640)}}) {
    MahjongPosition p = c.in;
    EXPECT_TRUE(MahjongSnapToBoard(c.o, 20, 30, 5, 5, p));
    EXPECT_EQ(p, c.out);
  }
  // -7 keeps its sign when snapped: -5, then clamped to the board.
  MahjongPosition p = P(-7, -7);
  MahjongSnapToBoard(1, 20, 30, 5, 1, p);
  EXPECT_EQ(p, P(0, 0));
}

class MahjongTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testdata::RegisterSolidGumpArt(11264, 670, 670, 0x0421);
    testdata::RegisterSolidGumpArt(11265, 120, 520, 0x0842);
    testdata::RegisterSolidGumpArt(11321, 20, 10, 0x1111);
    testdata::RegisterSolidGumpArt(11320, 25, 25, 0x2222);
    for (int32_t s = 0; s < 4; ++s) testdata::RegisterSolidGumpArt(11300 + s, 40, 20, uint16_t(0x3000 + s));
    for (int32_t v = 0; v < 7; ++v) testdata::RegisterSolidGumpArt(11340 + v, 20, 30, uint16_t(0x4000 + v));
    for (int32_t v = 1; v <= 6; ++v) testdata::RegisterSolidGumpArt(11279 + v, 16, 16, uint16_t(0x5000 + v));
    connection_ = new CConnection();
    SetMainConnection(connection_);
    MakePlayer(kPlayer);
  }
  void TearDown() override {
    CloseMahjongGame();
    while (CGump* g = TopLevelHead()) delete g;
    SetMainConnection(nullptr);
    delete connection_;
    testdata::ClearRegisteredArt();
    ClearPendingTargetCallback();
    SetTargetCursorOff();
    WorldTest::TearDown();
  }
  Bytes Sent() {
    const auto pending = connection_->PendingSend();
    Bytes out(pending.begin(), pending.end());
    SetMainConnection(nullptr);
    delete connection_;
    connection_ = new CConnection();
    SetMainConnection(connection_);
    return out;
  }
  static Bytes DA(uint16_t sub, const Bytes& fields = {}) {
    const size_t length = 9 + fields.size();
    Bytes b{0xDA, uint8_t(length >> 8), uint8_t(length), uint8_t(kGame >> 24), uint8_t(kGame >> 16),
            uint8_t(kGame >> 8), uint8_t(kGame), uint8_t(sub >> 8), uint8_t(sub)};
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
  }
  static void Server(uint16_t sub, const Body& fields = {}) {
    Body b;
    b.u32(kGame).u16(sub);
    b.b.insert(b.b.end(), fields.b.begin(), fields.b.end());
    HandleMahjongPacket(Packet(0xDA, b));
  }
  static Body& PlayerFields(Body& b, uint32_t serial, uint8_t state, uint8_t seat, uint32_t score,
                            uint32_t flags, const std::string& name, uint8_t nameFlags) {
    b.u32(serial).u8(state).u8(seat).u32(score).u32(flags);
    for (size_t i = 0; i < 30; ++i) b.u8(i < name.size() ? uint8_t(name[i]) : 0);
    return b.u8(nameFlags);
  }
  static Body TileFields(uint8_t id, uint8_t value, uint16_t x, uint16_t y, uint8_t z, uint8_t o,
                         uint8_t flags) {
    Body b;
    b.u8(id).u8(value).u16(x).u16(y).u8(z).u8(o).u8(flags);
    return b;
  }
  // Opens the table with the own player at `seat` in `state`.
  CMahjongGame* Open(uint8_t seat = 1, uint8_t state = 1) {
    Server(25);
    Body b;
    PlayerFields(b, kPlayer, state, seat, 100, 0, "me", 0);
    Server(1, b);
    Sent();
    return GetMahjongGame();
  }
  CConnection* connection_ = nullptr;
};

TEST_F(MahjongTest, NudgeOrderStackAndRefusedMoves) {
  CMahjongGame* g = Open();
  ASSERT_NE(g, nullptr);
  // Every tile but the ones a case needs lies out of the way, stacked high
  // so nothing lands on them.
  for (auto& t : g->tiles) {
    t->position = P(400, 400, 5);
    t->orientation = 1;
  }
  MahjongPosition p = P(20, 300);
  ASSERT_TRUE(MahjongPlaceTile(1, 1, p, 0));
  EXPECT_EQ(p, P(35, 300, 0));
  p = P(0, 300);
  ASSERT_TRUE(MahjongNudgeOutOfForeignHand(1, 1, p, 0));
  EXPECT_EQ(p, P(35, 300, 0));
  // The own row is free to use.
  p = P(200, 640);
  ASSERT_TRUE(MahjongPlaceTile(1, 1, p, 0));
  EXPECT_EQ(p, P(200, 640, 0));

  // Covering one tile at level 0 and one at level 1 lands at level 2.
  g->FindTile(1)->position = P(100, 100, 0);
  g->FindTile(2)->position = P(110, 100, 1);
  EXPECT_EQ(MahjongStackHeight(0, 1, P(105, 100)), 2);
  // Tile 1 carries tile 2: it cannot stay, tile 2 can.
  EXPECT_FALSE(MahjongTileCanStay(1, 1, g->FindTile(1)->position, 1));
  EXPECT_TRUE(MahjongTileCanStay(1, 1, g->FindTile(2)->position, 2));

  g->FindTile(3)->position = P(300, 300, 0);
  struct MoveCase {
    const char* what;
    MahjongPosition from, to;
    bool ok;
  };
  for (const MoveCase c : {MoveCase{"free", P(300, 300), P(250, 250), true},
                           {"off the grid", P(300, 300), P(102, 250), false},
                           {"foreign row", P(300, 300), P(10, 300), false},
                           {"off the board", P(300, 300), P(660, 300), false},
                           {"from a foreign row", P(10, 300), P(250, 250), false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MahjongValidateTileMove(1, 1, c.from, 1, c.to, 3), c.ok);
  }
  // From under another tile.
  EXPECT_FALSE(MahjongValidateTileMove(1, 1, g->FindTile(1)->position, 1, P(250, 250), 1));
}

TEST_F(MahjongTest, SeatRotationRoundTrips) {
  CMahjongGame game(kGame);
  struct Piece {
    const char* what;
    int16_t w, h;
  };
  for (uint8_t seat = 0; seat < 4; ++seat) {
    game.ownSeat = seat;
    for (const Piece piece : {Piece{"tile", 20, 30}, {"dealer", 40, 20}, {"wall break", 25, 25}}) {
      for (uint8_t o = 0; o < 4; ++o) {
        SCOPED_TRACE(std::string(piece.what) + " seat " + std::to_string(seat) + " o " +
                     std::to_string(o));
        int16_t x = 100, y = 200;
        uint8_t orientation = o;
        game.RotateForSeat(&x, &y, &orientation, piece.w, piece.h);
        game.RotateToServer(&x, &y, &orientation, piece.w, piece.h);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 200);
        EXPECT_EQ(orientation, o);
      }
    }
    EXPECT_EQ(game.SeatForView(seat), 1);  // the own seat always sits at the bottom
    for (uint8_t s = 0; s < 4; ++s) EXPECT_EQ(game.SeatForServer(game.SeatForView(s)), s);
  }
  // The worked examples.
  game.ownSeat = 0;
  int16_t x = 100, y = 200;
  uint8_t o = 1;
  game.RotateForSeat(&x, &y, &o, 20, 30);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 550);
  EXPECT_EQ(o, 2);
  game.ownSeat = 3;
  x = 0, y = 0, o = 1;
  game.RotateForSeat(&x, &y, &o, 40, 20);
  EXPECT_EQ(x, 630);
  EXPECT_EQ(y, 650);
  EXPECT_EQ(o, 3);
}

TEST_F(MahjongTest, ResetTilesAndOwnSeatTurn) {
  CMahjongGame game(kGame);
  ASSERT_EQ(game.tiles.size(), 136u);
  struct TileCase {
    uint8_t id, z, o;
  };
  for (const TileCase c : {TileCase{0, 0, 3}, {16, 0, 3}, {17, 1, 3}, {34, 0, 1}, {68, 0, 0},
                           {102, 0, 2}, {135, 1, 2}}) {
    SCOPED_TRACE(int(c.id));
    const MahjongTileRecord* t = game.FindTile(c.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, P(323, 323, c.z));
    EXPECT_EQ(t->orientation, c.o);
    EXPECT_EQ(t->value, 0);
    EXPECT_EQ(t->flags, 0);
  }
  // From own seat 1 to 3 every piece turns by half a turn.
  game.tiles[0]->position = P(100, 200);
  game.tiles[0]->orientation = 1;
  game.dealer.position = P(10, 20);
  game.dealer.orientation = 0;
  game.wallBreak.position = P(30, 40);
  game.SetOwnSeat(3);
  EXPECT_EQ(game.tiles[0]->position, P(550, 440));
  EXPECT_EQ(game.tiles[0]->orientation, 3);
  EXPECT_EQ(game.dealer.position, P(670 - 10 - 20, 670 - 20 - 40));
  EXPECT_EQ(game.dealer.orientation, 2);
  EXPECT_EQ(game.wallBreak.position, P(615, 605));
}

TEST_F(MahjongTest, ServerMessagesFillTheModel) {
  Server(25);
  CMahjongGame* g = GetMahjongGame();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(Sent().empty());
  // A player list with the own player at server seat 3, not first.
  Body list;
  list.u16(3);
  PlayerFields(list, kOther, 2, 1, 50, 0, "other", 1);
  PlayerFields(list, kPlayer, 1, 3, 70, 1, "me", 0);
  PlayerFields(list, kOther + 1, 2, 1, 60, 0, "dup", 0);
  Server(2, list);
  EXPECT_EQ(g->ownSeat, 3);
  ASSERT_EQ(g->players.size(), 3u);
  EXPECT_EQ(g->players[1].seat, 1);
  EXPECT_EQ(g->players[0].seat, 3);
  EXPECT_EQ(g->FindPlayerAtSeat(3)->serial, kOther);  // duplicates: the first wins
  ASSERT_NE(g->FindOwnPlayer(), nullptr);
  EXPECT_TRUE(g->OwnInCharge());

  // Sub-command 1 replaces the record at the same seat.
  Body one;
  PlayerFields(one, kOther + 5, 1, 1, 5, 0, "new", 0);
  Server(1, one);
  EXPECT_EQ(g->FindPlayerAtSeat(3)->serial, kOther + 5);

  // Tiles arrive turned into the view (own seat 3: half a turn).
  Server(3, TileFields(7, 3, 100, 200, 0, 1, 0x11));
  const MahjongTileRecord* t = g->FindTile(7);
  EXPECT_EQ(t->position, P(550, 440, 0));
  EXPECT_EQ(t->orientation, 3);
  EXPECT_EQ(t->value, 3);
  EXPECT_EQ(t->flags, 0x11);
  // A tile list stops at the first record the packet does not hold whole.
  Body tiles;
  tiles.u16(65535);
  for (const Body& r : {TileFields(1, 1, 10, 10, 0, 5, 0), TileFields(2, 2, 20, 20, 0, 1, 0)})
    tiles.b.insert(tiles.b.end(), r.b.begin(), r.b.end());
  tiles.u8(3).u8(3);  // a cut record
  Server(4, tiles);
  EXPECT_EQ(g->FindTile(1)->orientation, 3);  // orientation 5 read as its low bits, 1
  EXPECT_EQ(g->FindTile(2)->value, 2);
  EXPECT_EQ(g->FindTile(3)->value, 0);
  // An unknown tile id changes nothing.
  Server(3, TileFields(200, 3, 0, 0, 0, 1, 0));

  // Table state: options keep their low byte; seat bytes their low bits.
  Body state;
  state.u32(0x00000103).u8(4).u8(9).u8(6).u16(0).u16(0).u8(5).u16(100).u16(100);
  Server(5, state);
  EXPECT_EQ(g->GetOptions(), 0x03);
  EXPECT_EQ(g->firstDie, 4);
  EXPECT_EQ(g->secondDie, 9);
  EXPECT_EQ(g->dealer.seat, 2);
  EXPECT_EQ(g->dealer.position, P(630, 650));
  EXPECT_EQ(g->dealer.orientation, 3);
  EXPECT_EQ(g->wallBreak.position, P(545, 545));

  // Another game's messages and unknown sub-commands are ignored.
  Body other;
  other.u32(kGame + 1).u16(26);
  HandleMahjongPacket(Packet(0xDA, other));
  Server(99);
  EXPECT_NE(GetMahjongGame(), nullptr);
  EXPECT_TRUE(Sent().empty());

  // A second open replaces the window, and its close sends 6 for the old one.
  Server(25);
  EXPECT_EQ(Sent(), DA(6));
  ASSERT_NE(GetMahjongGame(), nullptr);
  EXPECT_TRUE(GetMahjongGame()->players.empty());
  // The server's close sends nothing.
  Server(26);
  EXPECT_EQ(GetMahjongGame(), nullptr);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MahjongTest, NamesAreBoundedAndWidened) {
  Server(25);
  CMahjongGame* g = GetMahjongGame();
  // A name cut by the packet's end keeps what is there; its flags read 0.
  Body cut;
  cut.u32(kOther).u8(2).u8(0).u32(5).u32(0);
  for (char c : std::string("abcdef")) cut.u8(uint8_t(c));
  Server(1, cut);
  ASSERT_EQ(g->players.size(), 1u);
  EXPECT_STREQ(g->players[0].name, "abcdef");
  EXPECT_EQ(g->players[0].nameFlags, 0);
  // Thirty bytes show 29.
  Body full;
  PlayerFields(full, kOther, 2, 0, 5, 0, std::string(30, 'x'), 0);
  Server(1, full);
  EXPECT_EQ(std::string(g->players[0].name), std::string(29, 'x'));
  // A player list whose count outruns the packet makes only whole records.
  Body list;
  list.u16(65535);
  PlayerFields(list, kOther, 2, 0, 5, 0, "a", 0);
  list.u8(1).u8(2);
  Server(2, list);
  EXPECT_EQ(g->players.size(), 1u);

  CMahjongBoardGump* board = GetMahjongBoard();
  struct NameCase {
    std::string name;
    uint8_t flags;
    std::u16string shown;
  };
  for (const NameCase& c : {NameCase{"bob", 0, u"bob"}, {"bob", 1, u"[bob]"}, {"", 1, u"[???]"},
                            {"", 0, u"???"}, {"\xE9t\xE9", 1, u"[\u00E9t\u00E9]"},
                            {"\xE9t\xE9", 0, u"\u00E9t\u00E9"}}) {
    Body b;
    PlayerFields(b, kOther, 2, 0, 5, 0, c.name, c.flags);
    Server(1, b);
    EXPECT_EQ(board->SeatNameText(0), c.shown);
  }
  // Empty seats.
  EXPECT_EQ(board->SeatNameText(2), u"[---]");
  EXPECT_EQ(board->SeatScoreText(2), u"----");
}

TEST_F(MahjongTest, ScoresShowByTheOptionBit) {
  CMahjongGame* g = Open(1, 2);
  Body b;
  PlayerFields(b, kOther, 2, 2, 55, 0, "x", 0);
  Server(1, b);
  CMahjongBoardGump* board = GetMahjongBoard();
  EXPECT_EQ(board->SeatScoreText(1), u"100");  // own score: seated
  const uint8_t other = g->SeatForView(2);
  EXPECT_EQ(board->SeatScoreText(other), u"----");
  g->SetOptions(1);
  EXPECT_EQ(board->SeatScoreText(other), u"55");
}

TEST_F(MahjongTest, ClientSubCommandsAsGoldenBytes) {
  CMahjongGame* g = Open(0, 1);  // own seat 0: a quarter turn each way
  ASSERT_NE(g, nullptr);
  for (auto& t : g->tiles) {
    t->position = P(400, 400, 9);
    t->orientation = 1;
  }
  Body b;
  PlayerFields(b, kOther, 2, 3, 10, 0, "o", 0);
  Server(1, b);
  Sent();
  struct Case {
    const char* what;
    std::function<void()> act;
    Bytes bytes;
  };
  MahjongTileRecord* t = g->FindTile(5);
  const std::vector<Case> cases = {
      {"leave", [&] { g->SendLeave(); }, DA(6)},
      // View seat 2 is server seat 1 for own seat 0.
      {"score", [&] { g->SendScoreTransfer(2, 0x01020304); }, DA(10, {1, 1, 2, 3, 4})},
      {"dice", [&] { SendMahjongDiceRoll(); }, DA(11)},
      {"panel 1", [&] { g->SendPanelCommand(12); }, DA(12)},
      {"panel 2", [&] { g->SendPanelCommand(13); }, DA(13)},
      {"seat 1", [&] { g->SendSeatCommand(15, 0); }, DA(15, {3})},
      {"seat 2", [&] { g->SendSeatCommand(16, 3); }, DA(16, {2})},
      {"options", [&] { g->SetOption(1, true); }, DA(17, {0, 0, 0, 2})},
      // View (100, 200) is server (445, 100) for own seat 0.
      {"wall break", [&] { g->SendWallBreakMove(P(100, 200)); }, DA(21, {1, 0xBD, 0, 100})},
      {"own flag", [&] { g->SendOwnFlag(true); }, DA(22, {0, 0, 0, 1})},
      // View (200, 550) o2 is server (100, 200) o1; the old place is
      // view (100, 100) o1, server (540, 100) o0.
      {"tile move",
       [&] {
         t->position = P(100, 100, 0);
         t->orientation = 1;
         t->flags = 0x11;
         g->SendTileMove(5, 2, false, P(200, 550, 1));
       },
       DA(23, {5, 0, 1, 1, 0, 0x02, 0x1C, 0, 100, 0, 0, 100, 0, 200, 1})},
      {"dealer",
       [&] {
         g->dealer.orientation = 1;
         g->dealer.seat = 2;
         g->SendDealerIndicatorMove(1, 2, P(0, 0));
       },
       DA(24, {0, 2, 0x02, 0x8A, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(Sent(), c.bytes);
  }
  // The tile took the new place and went face down with flags 0.
  EXPECT_EQ(t->position, P(200, 550, 1));
  EXPECT_EQ(t->orientation, 2);
  EXPECT_EQ(t->flags, 0);
  // The own flag was sent, not stored.
  EXPECT_EQ(g->FindOwnPlayer()->flags, 0u);
  EXPECT_EQ(g->options, 2u);
}

TEST_F(MahjongTest, ModelActions) {
  CMahjongGame* g = Open(1, 1);
  for (auto& t : g->tiles) {
    t->position = P(400, 400, 9);
    t->orientation = 1;
  }
  MahjongTileRecord* t = g->FindTile(0);
  t->position = P(100, 100, 0);
  t->orientation = 1;
  g->RotateTile(0);
  EXPECT_EQ(Sent(), DA(23, {0, 1, 2, 0, 0, 0, 100, 0, 100, 0, 0, 95, 0, 105, 0}));
  EXPECT_EQ(t->position, P(95, 105, 0));
  EXPECT_EQ(t->orientation, 2);
  // Flip twice: face up, then face down with the whole byte cleared.
  t->flags = 0x01;
  g->FlipTile(0);
  EXPECT_EQ(t->flags, 0x11);
  Sent();
  g->FlipTile(0);
  EXPECT_EQ(t->flags, 0);
  Sent();
  // A refused move sends nothing.
  g->MoveTileTo(0, P(102, 100));
  EXPECT_TRUE(Sent().empty());
  // The dealer clamp.
  g->dealer.orientation = 1;
  g->MoveDealerIndicatorTo(P(660, -7));
  EXPECT_EQ(Sent(), DA(24, {1, 0, 0x02, 0x76, 0, 0}));
  EXPECT_EQ(g->dealer.position, P(630, 0));
  g->AdvanceDealerSeat();
  EXPECT_EQ(g->dealer.seat, 1);
  Sent();
}

TEST_F(MahjongTest, RestackOrder) {
  CMahjongGame* g = Open();
  CMahjongBoardGump* board = GetMahjongBoard();
  for (auto& t : g->tiles) t->position.z = 0;
  g->FindTile(0)->position.z = 2;
  g->FindTile(2)->position.z = 1;
  board->AskClose();
  ASSERT_NE(board->closeBox.Get(), nullptr);
  g->RestackGumps();
  // Front to back: the close box, the wall break, the dice, the tiles from
  // high to low, the dealer, the journal.
  std::vector<CGump*> order;
  for (CGump* c = board->firstChild; c; c = c->next) order.push_back(c);
  ASSERT_GE(order.size(), 140u);
  EXPECT_EQ(order[0], board->closeBox.Get());
  EXPECT_EQ(order[1], board->wallBreakWindow);
  EXPECT_EQ(order[2], board->dice);
  int32_t lastZ = 100;
  size_t i = 3;
  for (; i < order.size() && std::string(order[i]->GetDebugName()) == "mahjong tile gump"; ++i) {
    const int32_t z = static_cast<CMahjongTileGump*>(order[i])->tile->position.z;
    EXPECT_LE(z, lastZ);
    lastZ = z;
  }
  EXPECT_EQ(i, 3u + 136u);
  EXPECT_EQ(order[i], board->dealerWindow);
  EXPECT_EQ(order[i + 1], board->journal);
  EXPECT_EQ(static_cast<CMahjongTileGump*>(order[3])->tile->position.z, 2);
}

TEST_F(MahjongTest, CloseBoxPanelAndBringToFront) {
  CMahjongGame* g = Open(1, 1);
  CMahjongBoardGump* board = GetMahjongBoard();
  ASSERT_NE(board->panel, nullptr);
  board->panel->Dock();
  EXPECT_EQ(board->panel->visible, 1);
  EXPECT_EQ(board->panel->x, 5 + 670);
  EXPECT_EQ(board->panel->y, 32);
  // Bringing either forward brings the other too, and returns.
  board->BringToFront(0);
  board->panel->BringToFront(0);
  EXPECT_EQ(TopLevelHead(), board);
  // "No" closes only the box; a new one may be asked for.
  board->AskClose();
  ASSERT_NE(board->closeBox.Get(), nullptr);
  delete board->closeBox.Get();
  EXPECT_EQ(board->closeBox.Get(), nullptr);
  EXPECT_EQ(GetMahjongGame(), g);
  EXPECT_TRUE(Sent().empty());
  board->AskClose();
  // "Yes" deletes the table with the box, sends 6 and answers not handled.
  EXPECT_FALSE(board->HandleCommand(0, 0, 0));
  EXPECT_EQ(GetMahjongBoard(), nullptr);
  EXPECT_EQ(Sent(), DA(6));
  EXPECT_EQ(TopLevelHead(), nullptr);  // the panel went too

  // In state 2 the panel hides; closing it closes the table and sends 6.
  Open(1, 2);
  board = GetMahjongBoard();
  board->panel->Dock();
  EXPECT_EQ(board->panel->visible, 0);
  delete board->panel;
  EXPECT_EQ(GetMahjongBoard(), nullptr);
  EXPECT_EQ(Sent(), DA(6));
}

TEST_F(MahjongTest, SeatTargetingWithOwnSeatOne) {
  Open(1, 1);
  CMahjongBoardGump* board = GetMahjongBoard();
  auto* third = static_cast<CButtonGump*>(board->panel->buttons[2]);
  // Puts the pointer on a board point, whatever the cursor's hot spot.
  auto pointAt = [&](int32_t bx, int32_t by) {
    int32_t sx = bx, sy = by;
    board->LocalToScreen(sx, sy);
    OnMouseMove(sx, sy);
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    OnMouseMove(2 * sx - mx, 2 * sy - my);
  };
  struct Case {
    const char* what;
    int32_t bx, by;
    Bytes sent;
  };
  for (const Case& c : {Case{"left inner strip", 160, 300, DA(15, {0})},
                        Case{"centre", 300, 300, {}}, Case{"own side", 300, 600, {}}}) {
    SCOPED_TRACE(c.what);
    third->callback(board->panel);
    EXPECT_TRUE(TargetingFlag);
    EXPECT_EQ(GetPendingTargetKind(), 3);
    pointAt(c.bx, c.by);
    board->HandleLeftButtonUp(c.bx, c.by);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_FALSE(TargetingFlag);
    EXPECT_EQ(GetPendingTargetCallback(), nullptr);
  }
  // The first button sends 12; losing state 1 leaves a started target up.
  static_cast<CButtonGump*>(board->panel->buttons[0])->callback(board->panel);
  EXPECT_EQ(Sent(), DA(12));
  third->callback(board->panel);
  Body b;
  PlayerFields(b, kPlayer, 2, 1, 100, 0, "me", 0);
  Server(1, b);
  pointAt(160, 300);
  board->HandleLeftButtonUp(160, 300);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(TargetingFlag);
}

TEST_F(MahjongTest, ChipsAndDice) {
  CMahjongGame* g = Open(1, 1);
  CMahjongBoardGump* board = GetMahjongBoard();
  // A press on the own chips: 4 units do nothing, 5 open the amount
  // selector under the pointer, from 0 up to the own score of 100.
  const int32_t cy = 670 - 10 - 152 + 2;
  auto openSelector = [&]() -> CMahjongScoreStackGump* {
    board->HandleLeftButtonDown(240, cy);
    board->HandleCapturedMouseMove(244, cy);
    EXPECT_FALSE(CapturedGump.Get() && CapturedGump.Get()->IsStackGump());
    EXPECT_EQ(board->x, 5);
    board->HandleCapturedMouseMove(245, cy);
    CGump* captured = CapturedGump.Get();
    if (!captured || !captured->IsStackGump()) return nullptr;
    return static_cast<CMahjongScoreStackGump*>(captured);
  };
  CMahjongScoreStackGump* selector = openSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->parent, nullptr);
  EXPECT_EQ(g->scoreDragWindow.Get(), nullptr);
  EXPECT_EQ(selector->amount, 0);
  EXPECT_EQ(selector->maximum, 100);
  EXPECT_EQ(selector->held, 1);
  // Centred on the pointer, it follows it while the button is held.
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  EXPECT_EQ(selector->x + selector->width / 2, mx);
  EXPECT_EQ(selector->y + selector->height / 2, my);
  const int32_t sx0 = selector->x;
  selector->HandleCapturedMouseMove(selector->width / 2 + 7, selector->height / 2);
  EXPECT_EQ(selector->x, sx0 + 7);
  selector->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  // The typed amount is held to the own score; 0 accepted starts nothing.
  GumpHandle selectorHandle = selector;
  for (int32_t key : {'5', '0', '0'}) selector->HandleKey(key);
  EXPECT_EQ(selector->amount, 50);
  for (int32_t key : {8, 8}) selector->HandleKey(key);
  selector->HandleKey(13);
  EXPECT_EQ(selectorHandle.Get(), nullptr);
  EXPECT_EQ(g->scoreDragWindow.Get(), nullptr);
  // A right click closes it without chips.
  selector = openSelector();
  ASSERT_NE(selector, nullptr);
  selectorHandle = selector;
  selector->HandleKey('9');
  selector->HandleRightButtonUp(0, 0);
  EXPECT_EQ(selectorHandle.Get(), nullptr);
  EXPECT_EQ(g->scoreDragWindow.Get(), nullptr);
  // Its OK button starts the chips with the chosen amount.
  selector = openSelector();
  ASSERT_NE(selector, nullptr);
  selectorHandle = selector;
  selector->HandleKey('4');
  selector->HandleKey('2');
  selector->okButton->callback(selector);
  EXPECT_EQ(selectorHandle.Get(), nullptr);
  CGump* chips = g->scoreDragWindow.Get();
  ASSERT_NE(chips, nullptr);
  EXPECT_EQ(CapturedGump.Get(), chips);
  auto* drag = static_cast<CMahjongScoreDragGump*>(chips);
  EXPECT_EQ(drag->amount, 42u);
  // Dropped on region 3 (the top seat's private row) nothing goes out.
  auto dropAt = [&](int32_t bx, int32_t by) {
    auto* d = static_cast<CMahjongScoreDragGump*>(g->scoreDragWindow.Get());
    if (!d) {
      board->StartScoreDrag(7);
      d = static_cast<CMahjongScoreDragGump*>(g->scoreDragWindow.Get());
    }
    int32_t sx = bx, sy = by;
    board->LocalToScreen(sx, sy);
    d->ScreenToLocal(sx, sy);
    d->HandleLeftButtonUp(sx, sy);
  };
  dropAt(300, 20);
  EXPECT_EQ(g->scoreDragWindow.Get(), nullptr);
  EXPECT_TRUE(Sent().empty());
  // On region 11 (its outer area) to view seat 3, server seat 3 for own 1.
  dropAt(300, 100);
  EXPECT_EQ(Sent(), DA(10, {3, 0, 0, 0, 7}));
  // A drop after the table closed sends nothing and removes the chips.
  board->StartScoreDrag(7);
  GumpHandle left = g->scoreDragWindow.Get();
  // A selector still open when the table closes accepts into nothing.
  selector = openSelector();
  ASSERT_NE(selector, nullptr);
  selectorHandle = selector;
  CloseMahjongGame();
  ASSERT_NE(selectorHandle.Get(), nullptr);
  selector->HandleKey('5');
  selector->HandleKey(13);
  EXPECT_EQ(selectorHandle.Get(), nullptr);
  EXPECT_EQ(static_cast<CMahjongScoreDragGump*>(left.Get())->amount, 7u);
  ASSERT_NE(left.Get(), nullptr);
  static_cast<CMahjongScoreDragGump*>(left.Get())->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(left.Get(), nullptr);
  EXPECT_TRUE(Sent().empty());

  CMahjongDiceGump dice(0, 0, 2);
  dice.SetDie(2, 5, true);
  EXPECT_EQ(dice.values, (std::vector<int32_t>{1, 1}));
  dice.SetDie(1, 5, true);
  EXPECT_EQ(dice.values, (std::vector<int32_t>{1, 5}));
  CMahjongDiceGump::RollLocally(&dice);
  for (int32_t v : dice.values) EXPECT_TRUE(v >= 1 && v <= 6);
  // A value outside 1..6 shows no face.
  dice.SetDie(0, 9, true);
  EXPECT_EQ(dice.FrameImage(0)->At(2, 2), 0);
  EXPECT_NE(dice.FrameImage(0)->At(18, 2), 0);
}

// The dice go where the pointer takes them from the first move of a press,
// as every icon window does, held inside the table; the release of a
// single press rolls nothing.
TEST_F(MahjongTest, TheDiceFollowThePointerFromThePressAndStayOnTheTable) {
  // The larger screen, so that only the table holds the dice in.
  struct ScreenGuard {
    int32_t w = GetScreenWidth(), h = GetScreenHeight();
    ~ScreenGuard() { SetScreenResolution(w, h); }
  } screen;
  SetScreenResolution(800, 600);
  Open(1, 1);
  CMahjongDiceGump* dice = GetMahjongBoard()->dice;
  ASSERT_NE(dice, nullptr);
  ASSERT_EQ(dice->x, 515);
  ASSERT_EQ(dice->y, 530);
  struct Move {
    int32_t px, py;  // pointer, in the dice's own frame before the move
    int32_t x, y;    // the dice's place afterwards
  };
  dice->HandleLeftButtonDown(2, 2);
  for (const Move m : {Move{12, 7, 525, 535}, Move{2, 2, 525, 535}, Move{-8, 2, 515, 535},
                       Move{500, 2, 670 - dice->width, 535}, Move{2, -600, 670 - dice->width, 0}}) {
    SCOPED_TRACE(std::to_string(m.px) + "," + std::to_string(m.py));
    dice->HandleCapturedMouseMove(m.px, m.py);
    EXPECT_EQ(dice->x, m.x);
    EXPECT_EQ(dice->y, m.y);
  }
  dice->HandleLeftButtonUp(2, 2);
  EXPECT_TRUE(Sent().empty());
}

// Who may drag which piece on the table: a seated player moves tiles, only
// the one in charge (state 1) the two indicators, a spectator nothing.
TEST_F(MahjongTest, PiecesAnswerTheirDragsByTheOwnPlayersRights) {
  struct Role {
    const char* what;
    int32_t state;  // 0: not seated
    std::vector<uint16_t> sent;
  };
  for (const Role& role : {Role{"in charge", 1, {23, 24, 21}}, Role{"seated", 2, {23}},
                           Role{"spectator", 0, {}}}) {
    SCOPED_TRACE(role.what);
    CloseMahjongGame();
    CMahjongGame* g = nullptr;
    if (role.state) {
      g = Open(1, uint8_t(role.state));
    } else {
      Server(25);
      Body b;
      PlayerFields(b, kOther, 1, 2, 10, 0, "o", 0);
      Server(1, b);
      g = GetMahjongGame();
    }
    ASSERT_NE(g, nullptr);
    Sent();
    for (auto& t : g->tiles) t->position = P(400, 400, 9);
    MahjongTileRecord* tile = g->FindTile(7);
    tile->position = P(300, 300, 0);
    tile->orientation = 1;
    tile->window->PlaceAtTile();
    g->dealer.position = P(100, 100);
    g->dealer.orientation = 1;
    g->dealer.window->Redraw();
    g->wallBreak.position = P(200, 200);
    g->wallBreak.window->Redraw();
    std::vector<uint16_t> sent;
    auto drag = [&](CGump* w) {
      w->HandleLeftButtonDown(2, 2);
      w->HandleCapturedMouseMove(52, 2);
      w->HandleLeftButtonUp(52, 2);
      const Bytes out = Sent();
      if (out.size() >= 9) sent.push_back(uint16_t(out[7] << 8 | out[8]));
    };
    drag(tile->window);
    drag(g->dealer.window);
    drag(g->wallBreak.window);
    EXPECT_EQ(sent, role.sent);
  }
}

// Clicks on the pieces: a double click flips a tile and passes the dealer,
// a right click turns either, a drop back in the same cell only restacks,
// and a tile with another on it does not answer at all.
TEST_F(MahjongTest, PieceClicksFlipTurnPassAndCoveredTilesStayPut) {
  CMahjongGame* g = Open(1, 1);
  for (auto& t : g->tiles) t->position = P(400, 400, 9);
  MahjongTileRecord* tile = g->FindTile(7);
  tile->position = P(300, 300, 0);
  tile->orientation = 1;
  tile->flags = 0;
  tile->window->PlaceAtTile();
  g->dealer.position = P(100, 100);
  g->dealer.orientation = 1;
  g->dealer.seat = 3;
  g->dealer.window->Redraw();
  Sent();
  auto doubleClick = [](CGump* w) {
    for (int i = 0; i < 2; ++i) {
      w->HandleLeftButtonDown(2, 2);
      w->HandleLeftButtonUp(2, 2);
    }
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    Bytes sent;
  };
  const std::vector<Case> cases = {
      {"double click flips the tile", [&] { doubleClick(tile->window); },
       DA(23, {7, 1, 1, 0, 1, 1, 0x2C, 1, 0x2C, 0, 1, 0x2C, 1, 0x2C, 0})},
      {"a drop in the same cell", [&] {
         tile->window->HandleLeftButtonDown(2, 2);
         tile->window->HandleCapturedMouseMove(4, 3);
         tile->window->HandleLeftButtonUp(4, 3);
       }, {}},
      {"right click turns the tile", [&] { tile->window->HandleRightButtonUp(2, 2); },
       DA(23, {7, 1, 2, 1, 1, 1, 0x2C, 1, 0x2C, 0, 1, 0x27, 1, 0x31, 0})},
      {"double click passes the dealer", [&] { doubleClick(g->dealer.window); },
       DA(24, {1, 0, 0, 100, 0, 100})},
      {"right click turns the dealer", [&] { g->dealer.window->HandleRightButtonUp(2, 2); },
       DA(24, {2, 0, 0, 110, 0, 90})},
      {"a covered tile answers nothing", [&] {
         g->FindTile(8)->position = P(tile->position.x, tile->position.y, 1);
         doubleClick(tile->window);
         tile->window->HandleRightButtonUp(2, 2);
         tile->window->HandleLeftButtonDown(2, 2);
         tile->window->HandleCapturedMouseMove(52, 2);
         tile->window->HandleLeftButtonUp(52, 2);
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(Sent(), c.sent);
  }
  EXPECT_EQ(tile->flags, 0x10);
  EXPECT_EQ(tile->orientation, 2);
  EXPECT_EQ(tile->window->x, tile->position.x);
  EXPECT_EQ(g->dealer.seat, 0);
  EXPECT_EQ(g->dealer.orientation, 2);
}

// A click on a piece that the player may not touch does nothing, but it
// must not keep the pointer: every later click of the client would go to
// that piece.
TEST_F(MahjongTest, APieceThePlayerMayNotTouchLetsGoOfThePointer) {
  enum Piece { kTile, kDealer };
  struct Case {
    const char* what;
    int32_t state;  // 0: not seated
    bool covered;
    Piece piece;
    bool right;
  };
  for (const Case& c : {Case{"spectator, tile, left", 0, false, kTile, false},
                        Case{"spectator, tile, right", 0, false, kTile, true},
                        Case{"seated, dealer, left", 2, false, kDealer, false},
                        Case{"seated, dealer, right", 2, false, kDealer, true},
                        Case{"in charge, covered tile, left", 1, true, kTile, false},
                        Case{"in charge, covered tile, right", 1, true, kTile, true}}) {
    SCOPED_TRACE(c.what);
    CloseMahjongGame();
    ResetPointerState();
    CMahjongGame* g = nullptr;
    if (c.state) {
      g = Open(1, uint8_t(c.state));
    } else {
      Server(25);
      g = GetMahjongGame();
    }
    ASSERT_NE(g, nullptr);
    for (auto& t : g->tiles) t->position = P(500, 560, 9);
    MahjongTileRecord* tile = g->FindTile(7);
    tile->position = P(60, 400, 0);
    tile->orientation = 1;
    tile->window->PlaceAtTile();
    if (c.covered) {
      // It rests on the lower half of the tile, whose upper half is clicked.
      g->FindTile(8)->position = P(60, 410, 1);
      g->FindTile(8)->window->PlaceAtTile();
    }
    g->dealer.position = P(60, 200);
    g->dealer.orientation = 1;
    g->dealer.window->Redraw();
    g->RestackGumps();
    Sent();
    CGump* w = c.piece == kTile ? static_cast<CGump*>(tile->window) : g->dealer.window;
    int32_t sx = 3, sy = 3;
    w->LocalToScreen(sx, sy);
    if (c.right) {
      OnRightButtonDown(sx, sy);
      ASSERT_EQ(CapturedGump.Get(), w);
      OnRightButtonUp(sx, sy);
    } else {
      OnLeftButtonDown(sx, sy);
      ASSERT_EQ(CapturedGump.Get(), w);
      OnLeftButtonUp(sx, sy);
    }
    EXPECT_EQ(CapturedGump.Get(), nullptr);
    EXPECT_TRUE(Sent().empty());
  }
  ResetPointerState();
}

TEST_F(MahjongTest, GlidesAndLocalDrops) {
  CMahjongGame* g = Open(1, 1);
  MahjongTileRecord* t = g->FindTile(4);
  CMahjongTileGump* w = t->window;
  ASSERT_NE(w, nullptr);
  w->PlaceAtTile();
  const int32_t x0 = w->x, y0 = w->y;
  Server(3, TileFields(4, 0, 100, 100, 0, 1, 0));
  w->StepGlide();
  EXPECT_EQ(w->x, x0);
  Advance(500);
  w->StepGlide();
  EXPECT_EQ(w->x, x0 + (100 - x0) / 2);
  EXPECT_EQ(w->y, y0 + (100 - y0) / 2);
  // A second move restarts from where the tile is.
  const int32_t x1 = w->x;
  Server(3, TileFields(4, 0, 200, 100, 0, 1, 0));
  EXPECT_EQ(w->glideStartX, x1);
  Server(3, TileFields(4, 0, 200, 100, 0, 1, 0));  // the same target keeps the glide
  EXPECT_EQ(w->glideStartX, x1);
  Advance(1000);
  w->StepGlide();
  EXPECT_EQ(w->x, 200);
  EXPECT_EQ(w->glideStartTime, 0u);
  // A local move puts the window there at once.
  for (auto& other : g->tiles)
    if (other.get() != t) other->position = P(400, 400, 9);
  g->MoveTileTo(4, P(250, 250, 0));
  EXPECT_EQ(w->x, 250);
  EXPECT_EQ(w->glideStartTime, 0u);
  // The dealer tooltip numbers.
  EXPECT_EQ(CMahjongDealerIndicatorGump::TooltipNumber(1), 1062710);
  EXPECT_EQ(CMahjongDealerIndicatorGump::TooltipNumber(2), 1062711);
  EXPECT_EQ(CMahjongDealerIndicatorGump::TooltipNumber(0), 1062713);
}

// The journal view in the middle of the table: the shared journal-view
// scroll and lines, its thumb, its end button and paging in its column.
TEST_F(MahjongTest, JournalViewFollowsUnlessPinnedAndPages) {
  constexpr uint16_t kInk = 0x7C1F;
  const auto font = testdata::MakeBlockAsciiFont([](int) { return 5; }, 10, 0, kInk);
  InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font, font, font, font, font,
                                                font, font}));
  testdata::RegisterSolidGumpArt(2080, 336, 330, 0x0101);
  testdata::RegisterSolidGumpArt(CMahjongJournalGump::kThumbArt, 15, 20, 0x0202);
  testdata::RegisterSolidGumpArt(CMahjongJournalGump::kEndArt, 12, 12, 0x0303);
  ResetJournal();
  ForgetJournalEntryHeights();
  Open();
  CMahjongJournalGump* view = GetMahjongBoard()->journal;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->viewLeft, 15);
  EXPECT_EQ(view->viewBottom, 315);
  ASSERT_NE(view->thumb, nullptr);
  EXPECT_EQ(view->thumb->x, 302);
  EXPECT_EQ(view->thumb->maximumY, 330 - 20 - 20);
  EXPECT_EQ(view->endButton->y, 330 - 20);
  // A short journal starts at its oldest entry.
  AddJournalLine("one", 0);
  AddJournalLine("two", 0);
  EXPECT_EQ(view->firstShown, 0);
  EXPECT_EQ(view->hiddenPixels, 0);
  for (int i = 0; i < 58; ++i) AddJournalLine("line " + std::to_string(i), 0);
  JournalViewState expected;
  expected.viewLeft = 15;
  expected.viewTop = 15;
  expected.viewRight = 321;
  expected.viewBottom = 315;
  ScrollJournalViewToEnd(expected);
  EXPECT_GT(expected.firstShown, 0);
  EXPECT_EQ(view->firstShown, expected.firstShown);
  EXPECT_EQ(view->hiddenPixels, expected.hiddenPixels);
  EXPECT_GT(view->thumb->y, view->thumb->minimumY) << "the thumb follows the text";
  // The lines are drawn over a transparent image.
  const GumpImage* image = view->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->At(2, 2), 0);
  bool inked = false;
  for (int32_t y = 300; y <= 315 && !inked; ++y) inked = image->At(15, y) == kInk;
  EXPECT_TRUE(inked) << "the newest line at the view's bottom";

  // Pinned, a new line leaves the view; clearing the end button jumps back.
  view->SetPinned(true);
  const int32_t kept = view->firstShown;
  AddJournalLine("three", 0);
  EXPECT_EQ(view->firstShown, kept);
  view->SetPinned(false);
  view->JumpToEnd();
  EXPECT_EQ(view->firstShown, kept + 1);

  // A press above the thumb in the scroll column pages ten entries back
  // and pins the view, on the first tick and every second one.
  const int32_t col = view->width - 30;
  view->HandleLeftButtonDown(col, 20);
  view->HandleMouseTick();
  EXPECT_TRUE(view->Pinned());
  EXPECT_EQ(view->firstShown, kept + 1 - 10);
  view->HandleMouseTick();
  EXPECT_EQ(view->firstShown, kept + 1 - 10);
  view->HandleMouseTick();
  EXPECT_EQ(view->firstShown, kept + 1 - 20);
  view->HandleLeftButtonUp(col, 20);
  // The thumb at its end shows the newest entry's last row.
  view->HandleThumbMove(view->thumb->Span(), view->thumb->Span(), view->thumb);
  EXPECT_EQ(view->firstShown, int32_t(JournalCount()) - 1);
  // A thumb without a track leaves the view.
  view->HandleThumbMove(5, 0, view->thumb);
  EXPECT_EQ(view->firstShown, int32_t(JournalCount()) - 1);
  ResetJournal();
  ShutdownAsciiFonts();
}

TEST_F(MahjongTest, WorldRemovalAndJournal) {
  CItem* table = CreateItem(kGame, 0x0EED, 0);
  table->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  Open();
  table->RemoveFromWorld();
  EXPECT_EQ(GetMahjongGame(), nullptr);
  EXPECT_EQ(Sent(), DA(6));
}

}  // namespace
