// The mahjong table against the scripted shard in the game phase: the
// shard seats the player at server seat 3 and lays out the table, a drag
// goes back as a tile move in the server's frame, a server move glides,
// the panel's first command, a score transfer through the amount
// selector, and the three ways the table closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/window_state.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/files.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tools/mahjong.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/world_objects.h"
#include "tests/support/test_output.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234, kTable = 0x40000700, kOther = 0x00004321;

struct Body {
  Bytes b;
  Body& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Body& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  Body& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  Body& name(const char* text) {
    for (int i = 0; i < 30; ++i) u8(i < int(std::char_traits<char>::length(text)) ? uint8_t(text[i]) : 0);
    return *this;
  }
};
Bytes Wire(uint8_t id, const Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    const size_t n = body.b.size() + 3;
    p.push_back(uint8_t(n >> 8));
    p.push_back(uint8_t(n));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}
Bytes DA(uint16_t sub, const Body& fields = {}) {
  Body b;
  b.u32(kTable).u16(sub);
  b.b.insert(b.b.end(), fields.b.begin(), fields.b.end());
  return Wire(0xDA, b);
}

// A 20 x 30 tile face whose top-left pixel is red and the rest blue.
void RegisterTileFace(int32_t id) {
  std::vector<uint16_t> pixels(20 * 30, 0x001F);
  pixels[0] = 0x7C00;
  testdata::RegisterGumpArt(id, testdata::EncodeGumpArt(20, 30, pixels));
}

class MahjongShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
    testdata::RegisterSolidGumpArt(11264, 670, 670, 0x0421);
    testdata::RegisterSolidGumpArt(11265, 120, 520, 0x0842);
    testdata::RegisterSolidGumpArt(11321, 20, 10, 0x1111);
    testdata::RegisterSolidGumpArt(11320, 25, 25, 0x2222);
    for (int32_t s = 0; s < 4; ++s)
      testdata::RegisterSolidGumpArt(11300 + s, 40, 20, uint16_t(0x3000 + s));
    testdata::RegisterSolidGumpArt(11340, 20, 30, 0x4000);
    for (int32_t v = 1; v < 10; ++v) RegisterTileFace(11340 + v);
    for (int32_t v = 1; v <= 6; ++v)
      testdata::RegisterSolidGumpArt(11279 + v, 16, 16, uint16_t(0x5000 + v));
    static const std::vector<uint8_t> font =
        testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ReleaseUnicodeFonts();
    for (int i = 0; i <= 3; ++i) InstallUnicodeFont(i, font);
  }
  void TearDown() override {
    CloseMahjongGame();
    ReleaseUnicodeFonts();
    testdata::ClearRegisteredArt();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // The client's 0xDA messages of one sub-command.
  static std::vector<Bytes> Mahjong(const shard::GameShardLink& link, uint16_t sub) {
    std::vector<Bytes> out;
    for (const Bytes& p : link.Received(0xDA))
      if (p.size() >= 9 && p[7] == (sub >> 8) && p[8] == uint8_t(sub)) out.push_back(p);
    return out;
  }
  // Places the player and the table, then opens the table with the player
  // at server seat 3 in state 1, two tiles and the table state.
  void OpenTable(shard::GameShardLink& link, const std::function<bool(const std::function<bool()>&)>& pump) {
    link.Shard().Send(Wire(0x1B, Body().u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                     .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096)
                                     .u32(0).u16(0)));
    link.Shard().Send(Wire(0x1A, Body().u32(kTable).u16(0x0EED).u16(2001).u16(2100).u8(0)));
    link.Shard().Send(DA(25));
    Body players;
    players.u16(2);
    players.u32(kOther).u8(2).u8(1).u32(40).u32(0).name("guest").u8(0);
    players.u32(kPlayer).u8(1).u8(3).u32(90).u32(0).name("host").u8(1);
    link.Shard().Send(DA(2, players));
    Body tiles;
    tiles.u16(2);
    tiles.u8(10).u8(5).u16(300).u16(300).u8(0).u8(1).u8(0x10);
    tiles.u8(11).u8(6).u16(200).u16(250).u8(0).u8(0).u8(0x10);
    link.Shard().Send(DA(4, tiles));
    link.Shard().Send(DA(5, Body().u32(1).u8(3).u8(5).u8(2).u16(0).u16(0).u8(1).u16(100).u16(50)));
    ASSERT_TRUE(pump([] {
      CMahjongGame* g = GetMahjongGame();
      return g && g->firstDie == 3;
    }));
  }
  CipherSettings savedSettings_;
};

TEST_F(MahjongShardTest, OpenDragServerMovePanelAndClose) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  auto pump = [&](const std::function<bool()>& done) { return shard::PumpAllUntil(links, done); };
  ASSERT_TRUE(pump([&] { return link.Shard().Seed().has_value(); }));

  // 1. The table opens at (5, 32), every piece turned half a turn.
  OpenTable(link, pump);
  CMahjongBoardGump* board = GetMahjongBoard();
  CMahjongGame* g = GetMahjongGame();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->x, 5);
  EXPECT_EQ(board->y, 32);
  EXPECT_EQ(g->ownSeat, 3);
  EXPECT_EQ(g->FindOwnPlayer()->seat, 1);
  MahjongTileRecord* t10 = g->FindTile(10);
  EXPECT_EQ(t10->position, (MahjongPosition{350, 340, 0}));
  EXPECT_EQ(t10->orientation, 3);
  // The first placement glides from the pile; end it.
  t10->window->PlaceAtTile();
  EXPECT_EQ(t10->window->x, 350);
  EXPECT_EQ(g->dealer.position, (MahjongPosition{630, 650, 0}));
  EXPECT_EQ(g->dealer.orientation, 3);
  EXPECT_EQ(g->wallBreak.position, (MahjongPosition{545, 595, 0}));

  // The pictures: the board art, the tile face turned by half a turn (its
  // red corner now bottom right), the dealer art of seat 2, the dice.
  const GumpImage* boardImage = board->FrameImage(0);
  ASSERT_NE(boardImage, nullptr);
  EXPECT_EQ(boardImage->At(0, 0) & 0x7FFF, 0x0421);
  const GumpImage* tileImage = t10->window->FrameImage(0);
  ASSERT_NE(tileImage, nullptr);
  EXPECT_EQ(t10->window->width, 20);
  EXPECT_EQ(tileImage->At(19, 29) & 0x7FFF, 0x7C00);
  EXPECT_EQ(tileImage->At(0, 0) & 0x7FFF, 0x001F);
  const GumpImage* dealerImage = board->dealerWindow->FrameImage(0);
  ASSERT_NE(dealerImage, nullptr);
  EXPECT_EQ(dealerImage->At(1, 1) & 0x7FFF, 0x3002);
  const GumpImage* diceImage = board->dice->FrameImage(0);
  ASSERT_NE(diceImage, nullptr);
  EXPECT_EQ(diceImage->At(1, 1) & 0x7FFF, 0x5003);
  EXPECT_EQ(diceImage->At(17, 1) & 0x7FFF, 0x5005);

  // The same pictures in the headless frame, each in its place on the
  // screen (a window large enough for the whole table).
  const int32_t savedW = g_ClientWidth, savedH = g_ClientHeight;
  g_ClientWidth = 720;
  g_ClientHeight = 720;
  EnsureBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 720, 720}, 1);
  int32_t fw = 0, fh = 0;
  const uint16_t* frame = KeptFramePixels(fw, fh);
  ASSERT_NE(frame, nullptr);
  ASSERT_GE(fw, 680);
  ASSERT_GE(fh, 705);
  auto shown = [&](int32_t x, int32_t y) { return uint16_t(frame[size_t(y) * size_t(fw) + size_t(x)] & 0x7FFF); };
  EXPECT_EQ(shown(5 + 2, 32 + 2), 0x0421) << "the board art at (5, 32)";
  EXPECT_EQ(shown(5 + 350 + 19, 32 + 340 + 29), 0x7C00) << "the tile's red corner, turned";
  EXPECT_EQ(shown(5 + 350, 32 + 340), 0x001F);
  EXPECT_EQ(shown(5 + 630 + 1, 32 + 650 + 1), 0x3002) << "the dealer art of seat 2";
  int32_t dx = 0, dy = 0;
  board->dice->LocalToScreen(dx, dy);
  EXPECT_EQ(shown(dx + 1, dy + 1), 0x5003) << "the first die";
  EXPECT_EQ(shown(dx + 17, dy + 1), 0x5005) << "the second die";
  // Seat 0's label strip (177 wide, one text row high) stands turned at
  // (152, 314) of the table: its text runs down, not across.
  auto label = [&](int32_t x, int32_t y) {
    const uint16_t c = shown(5 + x, 32 + y);
    return c == 0x7BDE || c == 0x7FE0;
  };
  int down = 0, across = 0;
  for (int32_t y = 314; y < 314 + 177; ++y)
    for (int32_t x = 152; x < 152 + 16; ++x) down += label(x, y);
  for (int32_t y = 314; y < 314 + 16; ++y)
    for (int32_t x = 152 + 20; x < 152 + 177; ++x) across += label(x, y);
  EXPECT_GT(down, 20);
  EXPECT_EQ(across, 0);
  const std::string dir = testsupport::TestOutputDir();
  EXPECT_TRUE(WriteLastFrameScreenshot(dir + "/mahjong_table.png"));
  g_ClientWidth = savedW;
  g_ClientHeight = savedH;
  EnsureBackBuffer();

  // 2. A face-up tile dragged 50 units right and released on a free spot.
  CMahjongTileGump* w = t10->window;
  w->HandleLeftButtonDown(2, 2);
  w->HandleCapturedMouseMove(52, 2);
  w->HandleLeftButtonUp(2, 2);
  ASSERT_TRUE(pump([&] { return !Mahjong(link, 23).empty(); }));
  const Bytes move = Mahjong(link, 23)[0];
  const Bytes expected = DA(23, Body().u8(10).u8(1).u8(1).u8(1).u8(1).u16(300).u16(300).u8(0)
                                    .u16(250).u16(300).u8(0));
  EXPECT_EQ(move, expected);
  EXPECT_EQ(t10->position, (MahjongPosition{400, 340, 0}));
  EXPECT_EQ(w->x, 400);

  // 3. The shard moves tile 11: it glides to its turned place.
  MahjongTileRecord* t11 = g->FindTile(11);
  t11->window->PlaceAtTile();
  link.Shard().Send(DA(3, Body().u8(11).u8(6).u16(100).u16(100).u8(0).u8(1).u8(0x10)));
  ASSERT_TRUE(pump([&] { return t11->position.x == 550; }));
  EXPECT_EQ(t11->position, (MahjongPosition{550, 540, 0}));
  EXPECT_EQ(t11->window->glideTargetX, 550);
  EXPECT_EQ(t11->window->glideTargetY, 540);

  // 4. The panel's first button.
  static_cast<CButtonGump*>(board->panel->buttons[0])->callback(board->panel);
  ASSERT_TRUE(pump([&] { return !Mahjong(link, 12).empty(); }));
  EXPECT_EQ(Mahjong(link, 12)[0], DA(12));

  // 4b. A score transfer through the pointer and the keys: the own chips
  // pulled 12 units open the amount selector, 25 typed and Enter start the
  // chips, and dropped on the top seat's outer area they go to it, server
  // seat 1 for the own server seat 3.
  auto clientPoint = [&](int32_t bx, int32_t by, int32_t& cx, int32_t& cy) {
    int32_t sx = bx, sy = by;
    board->LocalToScreen(sx, sy);
    OnMouseMove(sx, sy);
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    cx = 2 * sx - mx;  // the cursor's hot spot comes off again
    cy = 2 * sy - my;
  };
  int32_t cx = 0, cy = 0;
  clientPoint(240, 510, cx, cy);
  OnLeftButtonDown(cx, cy);
  EXPECT_EQ(CapturedGump.Get(), board);
  clientPoint(252, 510, cx, cy);
  UpdateMouseHover();
  CGump* selector = CapturedGump.Get();
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(selector->IsStackGump());
  EXPECT_EQ(static_cast<CMahjongScoreStackGump*>(selector)->maximum, 90);
  OnLeftButtonUp(cx, cy);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  EXPECT_EQ(FocusedGump.Get(), selector);
  for (int32_t key : {int32_t('2'), int32_t('5'), 13}) HandleKeyCommand(key);
  CGump* chips = g->scoreDragWindow.Get();
  ASSERT_NE(chips, nullptr);
  EXPECT_EQ(CapturedGump.Get(), chips);
  clientPoint(300, 100, cx, cy);
  UpdateMouseHover();
  OnLeftButtonUp(cx, cy);
  EXPECT_EQ(g->scoreDragWindow.Get(), nullptr);
  ASSERT_TRUE(pump([&] { return !Mahjong(link, 10).empty(); }));
  EXPECT_EQ(Mahjong(link, 10)[0], DA(10, Body().u8(1).u32(25)));

  // 5. The server closes: nothing is sent.
  link.Shard().Send(DA(26));
  ASSERT_TRUE(pump([] { return GetMahjongBoard() == nullptr; }));
  shard::PumpAllUntil(links, [] { return false; }, 20);
  EXPECT_TRUE(Mahjong(link, 6).empty());

  // Opened again and closed by hand: one 6.
  link.Shard().Send(DA(25));
  ASSERT_TRUE(pump([] { return GetMahjongBoard() != nullptr; }));
  GetMahjongBoard()->AskClose();
  EXPECT_FALSE(GetMahjongBoard()->HandleCommand(0, 0, 0));
  ASSERT_TRUE(pump([&] { return !Mahjong(link, 6).empty(); }));
  shard::PumpAllUntil(links, [] { return false; }, 20);
  EXPECT_EQ(Mahjong(link, 6).size(), 1u);

  // Opened again; the table item leaves the world: the table closes with a 6.
  link.Shard().Send(DA(25));
  ASSERT_TRUE(pump([] { return GetMahjongBoard() != nullptr; }));
  link.Shard().Send(Wire(0x1D, Body().u32(kTable)));
  ASSERT_TRUE(pump([] { return GetMahjongBoard() == nullptr; }));
  ASSERT_TRUE(pump([&] { return Mahjong(link, 6).size() == 2; }));
}

}  // namespace
