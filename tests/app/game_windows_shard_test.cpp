// The game windows a server opens, in the built program: logged in through
// the screens, the scripted shard sends what a server sends for the trade
// window, the buff bar, the quest arrow, the map, a text menu, a drag clear
// and a vendor's buy answer, and the checks look at the frame as a player
// sees it, click where a player clicks and read what the program sends
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/app/real_program_fixture.h"
#include "tests/support/client_process.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace {

using real_program::ChangedIn;
using real_program::Colour;
using real_program::Find;
using real_program::FindIn;
using real_program::Found;
using shard::Bytes;
using testsupport::ClientFrame;
using worldtest::Body;

constexpr uint32_t kGameIp = 0x7F000007;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;

Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

// A colour of the sample art, within what 16-bit pixels keep of it.
std::function<bool(Colour)> Near(int r, int g, int b, int slack = 12) {
  return [=](Colour c) {
    return std::abs(c.r - r) <= slack && std::abs(c.g - g) <= slack && std::abs(c.b - b) <= slack;
  };
}

Body& ShortText(Body& b, const std::string& s) {
  b.u8(uint8_t(s.size() + 1));
  for (char c : s) b.u8(uint8_t(c));
  return b.u8(0);
}

class GameWindowsShard : public real_program::RealProgramBase {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareRun(work_.Path(), kGameIp)); }

  // Through the login screen, the shard list and the character list into
  // the world.
  void EnterWorld(const std::string& prefix) {
    prefix_ = prefix;
    ScriptFrontEnd({{3, "First Shard"}, {9, "Second Shard"}}, {"Alpha", "Beta"});
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(client_->Frame(), prefix));
    Click(250, 112);  // the second shard's row
    ASSERT_TRUE(Until([&] { return Count(*login_, 0xA0) == 1; })) << Save(prefix + "-shard-pick");
    ASSERT_TRUE(Until([&] { return Count(0x91) == 1; })) << Save(prefix + "-relay");
    Frames(10);
    game_->After(0x5D, {real_program::LoginConfirm(kPlayer, kStartX, kStartY), Wire(0x55, Body{})});
    Click(300, 205);  // the second character's row
    Click(620, 445);  // the play arrow
    ASSERT_TRUE(Until([&] { return Count(0x5D) == 1; })) << Save(prefix + "-play");
    Frames(40);
  }

  // The frame saved under the test's prefix, for a look.
  std::string Shot(const std::string& what) { return Save(prefix_ + "-" + what); }

  std::string prefix_;
};

// The trade window stands at the top-left corner with its art; a click on
// the player's box asks the server and leaves the box as it was; the
// server's update sets both boxes; the right button asks to cancel and the
// window stays until the server closes it.
TEST_F(GameWindowsShard, TradeWindowAsksTheServerAndFollowsItsAnswers) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("trade"));
  constexpr uint32_t kPartner = 0x00000456, kMine = 0x40000501, kTheirs = 0x40000502;
  ASSERT_TRUE(Deliver(Wire(0x78, Body{}.u32(kPartner).u16(400).u16(kStartX + 2).u16(kStartY).u8(0)
                                    .u8(2).u16(0).u8(0).u8(1).u32(0)),
                      [] { return true; }, 20));
  for (uint32_t serial : {kMine, kTheirs})
    ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(serial).u16(testsupport::sample_art::kChest).u16(kStartX - 3)
                                       .u16(kStartY - 3).u8(0)),
                        [] { return true; }, 20));
  Frames(10);
  const ClientFrame world = client_->Frame();
  Body open;
  open.u8(0).u32(kPartner).u32(kMine).u32(kTheirs).u8(1);
  const std::string name = "Tobin";
  for (size_t i = 0; i < 30; ++i) open.u8(i < name.size() ? uint8_t(name[i]) : 0);
  // The window's face, the sample panel's khaki, fills the corner.
  const auto face = Near(225, 210, 170);
  ASSERT_TRUE(Deliver(Wire(0x6F, open),
                      [&] { return FindIn(client_->Frame(), face, 0, 0, 300, 220, &world).count > 5000; }))
      << Shot("open");
  Frames(5);
  const ClientFrame opened = client_->Frame();
  Shot("open");
  // Nothing of the window lies beyond its art's 300 x 220.
  EXPECT_LT(FindIn(opened, face, 300, 0, 640, 220, &world).count, 200);
  // The two trade containers' areas (the art's wells) and the boxes.
  const auto well = Near(240, 232, 212);
  EXPECT_GT(FindIn(opened, well, 46, 88, 150, 200, &world).count, 500) << "the player's side";
  EXPECT_GT(FindIn(opened, well, 192, 71, 290, 150, &world).count, 500) << "the partner's side";
  const auto ink = [](Colour c) { return c.r + c.g + c.b < 360; };
  EXPECT_GT(FindIn(opened, ink, 84, 38, 150, 58, &world).count, 10) << "the player's name";
  EXPECT_GT(FindIn(opened, ink, 190, 168, 262, 190, &world).count, 10) << "the partner's name";

  // A click on the player's box: the request goes out, the box stays.
  Click(52 + 8, 29 + 8);
  ASSERT_TRUE(Until([&] { return Count(0x6F) >= 1; }, 100)) << Shot("accept");
  EXPECT_EQ(Sent(0x6F)[0], (Bytes{0x6F, 0, 17, 2, 0x40, 0, 5, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  Frames(5);
  EXPECT_EQ(client_->Frame().At(52 + 8, 29 + 8), opened.At(52 + 8, 29 + 8)) << Shot("accept");

  // The server's update: both boxes change their picture.
  ASSERT_TRUE(Deliver(Wire(0x6F, Body{}.u8(2).u32(kMine).u32(1).u32(1)),
                      [&] { return client_->Frame().At(52 + 8, 29 + 8) != opened.At(52 + 8, 29 + 8); },
                      100))
      << Shot("both");
  Frames(3);
  EXPECT_NE(client_->Frame().At(266 + 8, 160 + 8), opened.At(266 + 8, 160 + 8)) << Shot("both");

  // The right button asks to cancel; the window waits for the server.
  RightClick(100, 212);  // the window's lower rim, clear of the menu bar
  ASSERT_TRUE(Until([&] { return Count(0x6F) >= 2; }, 100)) << Shot("cancel");
  EXPECT_EQ(Sent(0x6F)[1], (Bytes{0x6F, 0, 17, 1, 0x40, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Frames(5);
  EXPECT_GT(FindIn(client_->Frame(), face, 0, 0, 300, 220, &world).count, 5000) << Shot("cancel");
  ASSERT_TRUE(Deliver(Wire(0x6F, Body{}.u8(1).u32(kMine).u32(0).u32(0)),
                      [&] { return FindIn(client_->Frame(), face, 0, 0, 300, 220, &world).count < 500; },
                      100))
      << Shot("closed");
  CloseAndExpectCleanExit();
}

// The quest arrow: a target east of the player puts the arrow, pointing
// down to the right, just beside the player; a far target pins it to the
// game view's lower-right edge; the left and right buttons report the
// click without closing it; a hide takes it away.
TEST_F(GameWindowsShard, QuestArrowPointsAtTheTargetAndReportsClicks) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("arrow"));
  const ClientFrame world = client_->Frame();
  // The arrow's head in the sample art, or its blink in hue 34: whatever
  // of it came into the picture.
  const auto arrow = Near(230, 60, 40, 16);
  const auto shown = [&](int atLeast) {
    return [&, atLeast] { return Find(client_->Frame(), arrow, &world).count >= atLeast; };
  };
  ASSERT_TRUE(Deliver(Wire(0xBA, Body{}.u8(1).u16(kStartX + 3).u16(kStartY)), shown(60), 100))
      << Shot("near");
  const Found near = Find(client_->Frame(), arrow, &world);
  Shot("near");
  EXPECT_GT(near.x, world.width / 2) << "east lies down to the right";
  EXPECT_GT(near.y, world.height / 2 - 40);
  EXPECT_LT(near.x, world.width / 2 + 150) << "beside the player";

  // Far away: pinned to the view's corner, still whole.
  ASSERT_TRUE(Deliver(Wire(0xBA, Body{}.u8(1).u16(kStartX + 1000).u16(kStartY)),
                      [&] { return Find(client_->Frame(), arrow, &world).x > near.x + 100; }, 100))
      << Shot("far");
  Frames(12);
  const Found far = Find(client_->Frame(), arrow, &world);
  Shot("far");
  EXPECT_GT(far.y, near.y + 50);
  EXPECT_GT(far.count, 60);

  // The player's two buttons on it: 0xBF sub-command 7 with 0, then 1.
  Click(far.x, far.y);
  ASSERT_TRUE(Until([&] { return Count(0xBF) >= 1; }, 100)) << Shot("click");
  RightClick(far.x, far.y);
  ASSERT_TRUE(Until([&] {
    size_t n = 0;
    for (const Bytes& p : Sent(0xBF)) n += p.size() >= 5 && p[3] == 0 && p[4] == 7;
    return n >= 2;
  }, 100)) << Shot("right-click");
  std::vector<Bytes> clicks;
  for (const Bytes& p : Sent(0xBF))
    if (p.size() >= 5 && p[3] == 0 && p[4] == 7) clicks.push_back(p);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0], (Bytes{0xBF, 0, 6, 0, 7, 0}));
  EXPECT_EQ(clicks[1], (Bytes{0xBF, 0, 6, 0, 7, 1}));
  EXPECT_TRUE(Until(shown(60), 30)) << "the arrow stays" << Shot("after-clicks");

  ASSERT_TRUE(Deliver(Wire(0xBA, Body{}.u8(0).u16(0).u16(0)),
                      [&] { return Find(client_->Frame(), arrow, &world).count < 10; }, 100))
      << Shot("hidden");
  CloseAndExpectCleanExit();
}

// One buff record of packet 0xDF: type, no texts, no timer.
Bytes BuffAdd(uint16_t type) {
  Body b;
  b.u32(kPlayer).u16(type).u16(1);
  b.u16(0).u16(0).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u16(0).u8(0).u8(0).u8(0);
  b.u32(0).u32(0).u32(0).u16(0).u16(0).u16(0);
  return Wire(0xDF, b);
}

// The buff bar at the bottom-left corner: each buff the server adds shows
// its icon, the next one to the right of the first; a removal takes the
// first away and the second moves into its place.
TEST_F(GameWindowsShard, BuffBarShowsTheServersBuffsInArrivalOrder) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("buff"));
  const ClientFrame world = client_->Frame();
  Shot("world");
  // Icons 30010 (type 1009) and 30011 (type 1013) in the sample colours.
  const auto first = Near(170, 90, 90), second = Near(207, 143, 161);
  const auto where = [&](const std::function<bool(Colour)>& kind) {
    return FindIn(client_->Frame(), kind, 0, 380, 220, 480, &world);
  };
  ASSERT_TRUE(Deliver(BuffAdd(1009), [&] { return where(first).count > 200; }, 100)) << Shot("one");
  const Found one = where(first);
  Shot("one");
  EXPECT_LT(one.x, 80) << "the first icon at the bar's start";
  ASSERT_TRUE(Deliver(BuffAdd(1013), [&] { return where(second).count > 200; }, 100)) << Shot("two");
  const Found two = where(second);
  Shot("two");
  EXPECT_GT(two.x, one.x + 15) << "the second to the right";
  EXPECT_LT(std::abs(two.y - one.y), 4) << "on the same row";
  EXPECT_GT(where(first).count, 200) << "the first stays";

  // Removing type 1009 (a count of 0): only the second icon remains, now
  // where the first stood.
  ASSERT_TRUE(Deliver(Wire(0xDF, Body{}.u32(kPlayer).u16(1009).u16(0)),
                      [&] { return where(first).count < 20; }, 100))
      << Shot("removed");
  Frames(3);
  const Found moved = where(second);
  Shot("removed");
  EXPECT_GT(moved.count, 200);
  EXPECT_LT(std::abs(moved.x - one.x), 4) << "the second moved up into the first place";
  CloseAndExpectCleanExit();
}

// The map: a map item's 0x90 opens the course window at the top-left
// corner, its map area on the light ground; the server's edit grant shows the plot
// toggle, and a click in the map then adds a pin there, sent as 0x56 in
// map-area coordinates and drawn at once.
TEST_F(GameWindowsShard, MapWindowOpensAndAClickAddsAPinOnceEditable) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("map"));
  constexpr uint32_t kMapItem = 0x40000600;
  ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(kMapItem).u16(testsupport::sample_art::kMap)
                                     .u16(kStartX + 1).u16(kStartY).u8(0)),
                      [] { return true; }, 20));
  Frames(5);
  const ClientFrame world = client_->Frame();
  const auto overview = Near(216, 200, 144, 6);  // the map area's light ground
  ASSERT_TRUE(Deliver(Wire(0x90, Body{}.u32(kMapItem).u16(5021).u16(0).u16(0).u16(400).u16(400)
                                     .u16(200).u16(200)),
                      [&] { return FindIn(client_->Frame(), overview, 0, 0, 244, 261, &world).count > 10000; },
                      100))
      << Shot("open");
  Frames(3);
  Shot("open");
  const ClientFrame opened = client_->Frame();
  EXPECT_LT(FindIn(opened, overview, 250, 0, 640, 261, &world).count, 200)
      << "the window is 244 x 261";
  // The clear button (the sample's blue bar) shows only while editable.
  const auto clear = Near(0, 0, 216, 8);
  EXPECT_LT(FindIn(opened, clear, 0, 0, 244, 261, &world).count, 20) << "not yet editable";

  // The grant: the clear button appears.
  ASSERT_TRUE(Deliver(Wire(0x56, Body{}.u32(kMapItem).u8(7).u8(1).u16(0).u16(0)),
                      [&] { return FindIn(client_->Frame(), clear, 0, 0, 244, 261, &world).count >= 250; },
                      100))
      << Shot("editable");

  // A click in the map area adds the first pin.
  const size_t before = Count(0x56);
  Click(24 + 100, 31 + 90);
  ASSERT_TRUE(Until([&] { return Count(0x56) > before; }, 100)) << Shot("pin");
  const Bytes pin = Sent(0x56).back();
  EXPECT_EQ(pin, (Bytes{0x56, 0x40, 0, 6, 0, 1, 0, 0, 100, 0, 90}));
  Frames(3);
  const Found mark = FindIn(client_->Frame(), Near(250, 0, 250, 12), 0, 0, 244, 261, &world);
  Shot("pin");
  EXPECT_GT(mark.count, 10) << "the pin is drawn";
  EXPECT_LT(std::abs(mark.x - (24 + 100)), 8);
  EXPECT_LT(std::abs(mark.y - (31 + 90)), 8);
  CloseAndExpectCleanExit();
}

// A server's text menu stands in the middle of the screen and holds every
// click until it is answered: the menu bar's paperdoll button does nothing
// meanwhile; a row checked and accept send the choice, and then the
// button works again.
TEST_F(GameWindowsShard, TextMenuHoldsTheClicksUntilItIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("menu"));
  constexpr uint32_t kMenuSerial = 0x40000700;
  const ClientFrame world = client_->Frame();
  Body menu;
  menu.u32(kMenuSerial).u16(0x0033);
  ShortText(menu, "Which road?");
  menu.u8(2);
  ShortText(menu.u16(0).u16(0), "North");
  ShortText(menu.u16(0).u16(0), "South");
  // The accept and cancel buttons of the sample art.
  const auto accept = Near(90, 150, 90, 10);
  ASSERT_TRUE(Deliver(Wire(0x7C, menu),
                      [&] { return FindIn(client_->Frame(), accept, 120, 100, 520, 400, &world).count > 300; },
                      100))
      << Shot("open");
  Frames(3);
  const ClientFrame shown = client_->Frame();
  Shot("open");
  const Found ok = FindIn(shown, accept, 120, 100, 520, 400, &world);
  // 400 wide and centred: accept stands at 160 in the menu.
  const int left = ok.x - 40 - 160;
  EXPECT_NEAR(left, (640 - 400) / 2, 2);

  // The paperdoll button is held off.
  const size_t requests = Count(0x06);
  Click(138, 8);
  Frames(10);
  EXPECT_EQ(Count(0x06), requests) << Shot("held");

  // The rows' boxes in the menu's left column: the second row checked and
  // accepted.
  const auto box = Near(235, 230, 215, 8);
  int lastRow = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = left + 20; x < left + 36; ++x)
      if (box(real_program::ColourOf(shown, shown.At(x, y)))) lastRow = y;
  ASSERT_GT(lastRow, 0) << Shot("open");
  Click(left + 28, lastRow - 7);
  Click(ok.x, ok.y);
  ASSERT_TRUE(Until([&] { return Count(0x7D) >= 1; }, 100)) << Shot("answered");
  EXPECT_EQ(Sent(0x7D)[0], (Bytes{0x7D, 0x40, 0, 7, 0, 0, 0x33, 0, 2, 0, 0, 0, 0}));
  Frames(5);
  EXPECT_LT(FindIn(client_->Frame(), accept, 120, 100, 520, 400, &world).count, 50) << "closed";

  // The button answers again.
  Click(138, 8);
  EXPECT_TRUE(Until([&] { return Count(0x06) > requests; }, 100)) << Shot("released");
  CloseAndExpectCleanExit();
}

// An item lifted from the ground stays on the pointer when the server's
// drag clear (0x28) comes while it is held, and is dropped where the
// player lets go.
TEST_F(GameWindowsShard, DragClearLeavesTheHeldItemOnThePointer) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("drag"));
  constexpr uint32_t kCoins = 0x40000800;
  const ClientFrame world = client_->Frame();
  ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(kCoins).u16(testsupport::sample_art::kGold)
                                     .u16(kStartX + 2).u16(kStartY + 2).u8(0)),
                      [&] { return ChangedIn(client_->Frame(), world, 250, 230, 400, 380).count > 20; },
                      100))
      << Shot("coins");
  Frames(3);
  const ClientFrame lying = client_->Frame();
  const Found coins = ChangedIn(lying, world, 250, 230, 400, 380);
  Shot("coins");

  // Pressed and carried, a move at a time, to two tiles south of the
  // player, within the reach of a drop.
  const int hx = 320 - 44, hy = 240 + 44;
  client_->Move(coins.x, coins.y);
  Frames(3);
  client_->Press(coins.x, coins.y);
  Frames(3);
  for (int k = 1; k <= 10; ++k) {
    client_->Post(platform::kMsgMouseMove, coins.x + (hx - coins.x) * k / 10,
                  coins.y + (hy - coins.y) * k / 10, 1);
    Frames(2);
  }
  ASSERT_TRUE(Until([&] { return Count(0x07) >= 1; }, 100)) << Shot("lifted");
  const Bytes lift = Sent(0x07)[0];
  EXPECT_EQ(Bytes(lift.begin(), lift.begin() + 5), (Bytes{0x07, 0x40, 0, 8, 0}));

  // The drag clear while it is held: the coins still ride on the pointer.
  game_->Send(Bytes{0x28, 0, 5, 0, 0});
  Frames(10);
  const ClientFrame held = client_->Frame();
  Shot("held");
  // The coins' gold in the sample art, where the pointer is and no longer
  // where they lay.
  const auto gold = Near(220, 170, 20, 12);
  EXPECT_GT(FindIn(held, gold, hx - 30, hy - 30, hx + 30, hy + 30, &lying).count, 30)
      << "the coins at the pointer";
  EXPECT_LT(FindIn(held, gold, coins.x - 15, coins.y - 15, coins.x + 15, coins.y + 15).count, 5)
      << "lifted off the ground";

  // Let go over the ground: the drop goes out.
  client_->Release(hx, hy);
  ASSERT_TRUE(Until([&] { return Count(0x08) >= 1; }, 100)) << Shot("dropped");
  const Bytes drop = Sent(0x08)[0];
  EXPECT_EQ(Bytes(drop.begin(), drop.begin() + 5), (Bytes{0x08, 0x40, 0, 8, 0}));
  CloseAndExpectCleanExit();
}

// The vendor's answer to a purchase (0x3B with flag 1) leaves the shop
// open and empties the bill: the line the player put on it goes.
TEST_F(GameWindowsShard, VendorsBuyAnswerEmptiesTheBill) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld("bill"));
  constexpr uint32_t kVendor = 0x00000500, kStock = 0x40000910, kResale = 0x40000911,
                     kLoaf = 0x40000920, kRoll = 0x40000921;
  constexpr uint16_t kPack = testsupport::sample_art::kBackpack;
  Body vendor = Body{}.u32(kVendor).u16(400).u16(kStartX + 1).u16(kStartY + 1).u8(0).u8(2).u16(0)
                    .u8(0).u8(1);
  vendor.u32(kStock).u16(kPack).u8(26).u32(kResale).u16(kPack).u8(27).u32(0);
  ASSERT_TRUE(Deliver(Wire(0x78, vendor), [] { return true; }, 20));
  Body stock = Body{}.u16(2);
  for (uint32_t serial : {kLoaf, kRoll})
    stock.u32(serial).u16(testsupport::sample_art::kBread).u8(0).u16(5).u16(10).u16(10)
        .u32(kStock).u16(0);
  ASSERT_TRUE(Deliver(Wire(0x3C, stock), [] { return true; }, 20));
  Body prices = Body{}.u32(kStock).u8(2);
  ShortText(prices.u32(4), "roll");
  ShortText(prices.u32(3), "loaf");
  ASSERT_TRUE(Deliver(Wire(0x74, prices), [] { return true; }, 20));
  const ClientFrame world = client_->Frame();
  // The shop at (150, 5) and its bill at (320, 219).
  ASSERT_TRUE(Deliver(Wire(0x24, Body{}.u32(kVendor).u16(48)),
                      [&] { return ChangedIn(client_->Frame(), world, 320, 219, 576, 449).count > 20000; },
                      100))
      << Shot("shop");
  Frames(5);
  const ClientFrame empty = client_->Frame();
  Shot("shop");

  // A double click on the first row puts one on the bill. (The click
  // brings the shop to the front, over the bill's top-left corner: the
  // checks look below it, at the bill's rows and totals.)
  client_->DoubleClick(150 + 100, 5 + 80);
  ASSERT_TRUE(Until([&] { return ChangedIn(client_->Frame(), empty, 320, 250, 576, 449).count > 30; },
                    100))
      << Shot("on-bill");
  Frames(3);
  Shot("on-bill");

  // The vendor's answer: the shop stays, the bill is as it stood empty.
  ASSERT_TRUE(Deliver(Wire(0x3B, Body{}.u32(kVendor).u8(1)),
                      [&] { return ChangedIn(client_->Frame(), empty, 320, 250, 576, 449).count < 10; },
                      100))
      << Shot("answered");
  Shot("answered");
  EXPECT_GT(ChangedIn(client_->Frame(), world, 150, 25, 320, 219).count, 20000) << "the shop stays";
  CloseAndExpectCleanExit();
}

}  // namespace
