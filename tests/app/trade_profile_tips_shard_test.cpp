// The trade, profile, tips and amount-selector windows against the scripted
// shard in direct mode, in the game phase: the shard's packets open them,
// the player's mouse and keys go through the headless message queue to the
// window procedure, and the shard reads the answers as exact bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/main_window.h"
#include "core/session.h"
#include "tests/app/headless_session.h"
#include "tests/support/game_session.h"
#include "tests/windows/trade_profile_tips_fixture.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/input_control.h"

namespace {

using namespace tpttest;
using headless::Drain;
using headless::Post;

// The item serials below carry the 0x40000000 bit and the partner's serial does not, the
// protocol's way of telling items from mobiles.
constexpr uint32_t kPartner = 0x00000444;
constexpr uint32_t kMine = 0x40000401, kTheirs = 0x40000402, kPile = 0x40000403;

class WindowsShardTest : public WindowsTest {
 protected:
  // The name and the lifted item are globals that outlive the fixture, so they are cleared here or
  // they would carry over into the next test in the process.
  void TearDown() override {
    std::memset(g_CharacterName, 0, sizeof g_CharacterName);
    g_PickedUpItem = PickedUpItemState{};
    WindowsTest::TearDown();
  }
  // Callers assert the result, since the lines after a delivery dereference the object or window
  // that `done` waits for.
  bool Deliver(uint8_t id, const worldtest::Body& body, const std::function<bool()>& done) {
    return link->Deliver(shard::WirePacket(id, body.b), done);
  }
  static void ClickAt(int32_t x, int32_t y) {
    SetSystemCursorPosition(x, y);
    Post(platform::kMsgMouseMove, x, y);
    Post(platform::kMsgLeftButtonDown, x, y);
    Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
    // Past the double-click time, so that the next press is a new click.
    Tick(GetDoubleClickTime() + 1);
  }
  static void RightClickAt(int32_t x, int32_t y) {
    Post(platform::kMsgMouseMove, x, y);
    Post(platform::kMsgRightButtonDown, x, y);
    Post(platform::kMsgRightButtonUp, x, y);
    Drain();
  }
  // Each UTF-16 unit goes as its own character message, control characters included: "\x1b" stands
  // for Escape and "\r" for Enter.
  static void Type(std::u16string_view keys) {
    for (char16_t k : keys) Post(platform::kMsgChar, 0, 0, k);
    Drain();
  }
  // The offset counts from the child's own corner and LocalToScreen converts it in place. The
  // click may close the child's window, as the tip button does, so the child is not used after it.
  static void ClickChild(CGump* child, int32_t dx = 2, int32_t dy = 2) {
    int32_t sx = dx, sy = dy;
    child->LocalToScreen(sx, sy);
    ClickAt(sx, sy);
  }
};

TEST_F(WindowsShardTest, TradeProfileTipAndAmountAgainstTheShard) {
  // Set before the trade opens, because the window draws this name and the login packet below does
  // not carry it.
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
  worldtest::Body place;
  place.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(4).u8(0).u32(0).u16(0).u16(0)
      .u16(6144).u16(4096).u32(0).u16(0);
  ASSERT_TRUE(Deliver(0x1B, place, [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  worldtest::Body mobile;
  mobile.u32(kPartner).u16(400).u16(kX + 2).u16(kY).u8(0).u8(2).u16(0).u8(0).u8(1).u32(0);
  ASSERT_TRUE(Deliver(0x78, mobile, [] { return FindObjectBySerial(kPartner) != nullptr; }));

  // 1. The two trade containers, then the trade with the partner's name.
  for (uint32_t serial : {kMine, kTheirs}) {
    worldtest::Body item;
    // Without the high bit in the serial the packet has no amount field, unlike the pile in step
    // 4.
    item.u32(serial).u16(kPackGraphic).u16(kX - 3).u16(kY - 3).u8(0);
    ASSERT_TRUE(Deliver(0x1A, item, [serial] { return FindObjectBySerial(serial) != nullptr; }));
  }
  worldtest::Body open;
  open.u8(0).u32(kPartner).u32(kMine).u32(kTheirs).u8(1);
  const std::string name = "Bob";
  // The name field has a fixed width of 30 bytes: "Bob" and 27 zeros.
  for (size_t i = 0; i < 30; ++i) open.u8(i < name.size() ? uint8_t(name[i]) : 0);
  ASSERT_TRUE(Deliver(0x6F, open, [&] { return !Windows<CTradeGump>().empty(); }));
  // Good only until the close packet below removes the window.
  CTradeGump* trade = Windows<CTradeGump>().front();
  EXPECT_EQ(trade->partnerName, "Bob");
  EXPECT_TRUE(Has(trade, kInk, 84, 40, 104, 60)) << "the player's name";
  EXPECT_TRUE(Has(trade, kInk, 242, 170, 260, 190)) << "the partner's name";
  link->ClearReceived();
  ClickChild(trade->checkBoxes[0]);
  const auto asks = SentPackets(0x6F);
  ASSERT_EQ(asks.size(), 1u);
  // Length 17, action 2, the player's own container 0x40000401, then 1 for the wanted tick.
  EXPECT_EQ(asks[0], (Bytes{0x6F, 0, 17, 2, 0x40, 0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  // The click only asks; the box stays clear until the shard's answer sets it.
  EXPECT_EQ(trade->checkBoxes[0]->checked, 0);
  worldtest::Body both;
  both.u8(2).u32(kMine).u32(1).u32(1);
  // Waits on the partner's box, which no click touched, so only the packet can have ticked it.
  ASSERT_TRUE(Deliver(0x6F, both, [&] { return trade->checkBoxes[1]->checked == 1; }));
  EXPECT_EQ(trade->checkBoxes[0]->checked, 1);
  worldtest::Body close;
  // Action 1 ends the trade, which is named by the player's own container.
  close.u8(1).u32(kMine).u32(0).u32(0);
  ASSERT_TRUE(Deliver(0x6F, close, [&] { return Windows<CTradeGump>().empty(); }));

  // 2. The player's profile: a click, "Hi", Escape, and the right button.
  worldtest::Body reply;
  reply.u32(kPlayer);
  // An ASCII title ended by one zero byte, then two UTF-16 texts each ended by a zero unit: the
  // fixed one and the editable "Me".
  for (char c : std::string("Sir Test")) reply.u8(uint8_t(c));
  reply.u8(0);
  for (char16_t u : std::u16string(u"Fixed")) reply.u16(u);
  reply.u16(0);
  for (char16_t u : std::u16string(u"Me")) reply.u16(u);
  reply.u16(0);
  ASSERT_TRUE(Deliver(0xB8, reply, [&] { return !Windows<CProfileGump>().empty(); }));
  CProfileGump* profile = Windows<CProfileGump>().front();
  EXPECT_TRUE(profile->editable);
  link->ClearReceived();
  ClickAt(profile->x + 60, profile->y + 150);
  ASSERT_TRUE(profile->editing);
  Type(u"Hi");
  // Escape ends the editing but keeps the typed text, which was appended to "Me".
  Type(u"\x1b");
  EXPECT_FALSE(profile->editing);
  EXPECT_EQ(profile->biography, u"MeHi");
  RightClickAt(profile->x + 60, profile->y + 150);
  EXPECT_TRUE(Windows<CProfileGump>().empty());
  const auto updates = SentPackets(0xB8);
  ASSERT_EQ(updates.size(), 1u);
  // Length 20 = 3 for the header, 1 for the action, 4 for the serial 0x00001234, 2 for the value
  // 1, 2 for the character count 4, and 8 for "MeHi" in big-endian UTF-16.
  EXPECT_EQ(updates[0], (Bytes{0xB8, 0, 20, 1, 0, 0, 0x12, 0x34, 0, 1, 0, 4, 0, 'M', 0, 'e', 0,
                               'H', 0, 'i'}));

  // 3. Tip number 7; the right tip button asks for the next one.
  worldtest::Body tip;
  // The text length 8 matches "Tip text", which is sent without a terminator.
  tip.u8(0).u32(7).u16(8);
  for (char c : std::string("Tip text")) tip.u8(uint8_t(c));
  ASSERT_TRUE(Deliver(0xA6, tip, [&] { return !Windows<CTipsGump>().empty(); }));
  CTipsGump* tips = Windows<CTipsGump>().front();
  EXPECT_EQ(tips->lines, std::vector<std::string>{"Tip text"});
  link->ClearReceived();
  ClickChild(tips->nextTip);
  EXPECT_TRUE(Windows<CTipsGump>().empty());
  const auto requests = SentPackets(0xA7);
  ASSERT_EQ(requests.size(), 1u);
  // The request names the tip being shown, 7 and not 8, in two bytes where the shard sent four;
  // the last byte, 1, asks for the next.
  EXPECT_EQ(requests[0], (Bytes{0xA7, 0, 7, 1}));

  // 4. A pile of 250 lifted without Shift: the amount selector; "40" and Enter.
  worldtest::Body pile;
  // The high bit says that an amount follows the graphic. It is not part of the serial, so the
  // object is found under plain kPile.
  pile.u32(kPile | 0x80000000u).u16(uint16_t(kItemGraphic)).u16(250).u16(kX + 1).u16(kY).u8(0);
  ASSERT_TRUE(Deliver(0x1A, pile, [] { return FindObjectBySerial(kPile) != nullptr; }));
  link->ClearReceived();
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  SetSystemCursorPosition(sx, sy);
  Post(platform::kMsgMouseMove, sx, sy);
  Post(platform::kMsgLeftButtonDown, sx, sy);
  Drain();
  // Held past the double-click time: a lift.
  Tick(GetDoubleClickTime() + 1);
  Post(platform::kMsgLeftButtonUp, sx, sy);
  Drain();
  ASSERT_EQ(Windows<CStackGump>().size(), 1u);
  EXPECT_EQ(Windows<CStackGump>().front()->amount, 250);
  // No lift goes out while the selector is open, since the amount is not settled yet.
  EXPECT_EQ(Sent(0x07), 0u);
  // The first digit replaces the preset 250, so the result is 40 and not 25040.
  Type(u"40\r");
  EXPECT_TRUE(Windows<CStackGump>().empty());
  const auto lifts = SentPackets(0x07);
  ASSERT_EQ(lifts.size(), 1u);
  // Serial 0x40000403, then the amount 40 in two bytes.
  EXPECT_EQ(lifts[0], (Bytes{0x07, 0x40, 0, 4, 3, 0, 40}));
}

}  // namespace
