// The paperdoll, the backpack window and the amount selector end to end:
// the shard dresses the player, opens the paperdoll and the backpack and
// fills it; the player's clicks, drags and typing reach the shard. And the
// same windows as the headless display presents them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "tests/support/game_session.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

using namespace invtest;

constexpr uint32_t kPackSerial = 0x40000100, kShirtSerial = 0x40000101;
constexpr uint32_t kGemSerial = 0x40000201, kPileSerial = 0x40000202;

class InventoryEndToEnd : public InventoryTest {
 protected:
  void TearDown() override {
    g_PickedUpItem = PickedUpItemState{};
    InventoryTest::TearDown();
  }
  bool Deliver(uint8_t id, const worldtest::Body& body, const std::function<bool()>& done) {
    return link->Deliver(shard::WirePacket(id, body.b), done);
  }
  template <typename T>
  static T* Find() {
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (auto* t = dynamic_cast<T*>(g)) return t;
    return nullptr;
  }
  // The player dressed in a shirt and a backpack by 0x78.
  void Dress() {
    worldtest::Body dress;
    dress.u32(kPlayer).u16(400).u16(kX).u16(kY).u8(0).u8(0).u16(0).u8(0).u8(1);
    dress.u32(kShirtSerial).u16(kShirtGraphic).u8(5);
    dress.u32(kPackSerial).u16(kPackGraphic).u8(21);
    dress.u32(0);
    ASSERT_TRUE(Deliver(0x78, dress, [&] {
      return g_PlayerObject && g_PlayerObject->layers[5] && g_PlayerObject->layers[21];
    }));
  }
  void Fill() {
    worldtest::Body contents;
    contents.u16(2);
    contents.u32(kGemSerial).u16(kGemGraphic).u8(0).u16(1).u16(60).u16(80).u32(kPackSerial).u16(0);
    contents.u32(kPileSerial).u16(kPileGraphic).u8(0).u16(20).u16(100).u16(80).u32(kPackSerial)
        .u16(0);
    ASSERT_TRUE(Deliver(0x3C, contents, [&] { return FindObjectBySerial(kPileSerial) != nullptr; }));
  }
};

TEST_F(InventoryEndToEnd, PaperdollBackpackAndAmountSelector) {
  // 1. The player is placed again and dressed.
  worldtest::Body place;
  place.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(4).u8(0).u32(0).u16(0).u16(0)
      .u16(6144).u16(4096).u32(0).u16(0);
  ASSERT_TRUE(Deliver(0x1B, place, [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  Dress();
  ASSERT_EQ(g_PlayerObject->layers[5]->serial, kShirtSerial);

  // 2. 0x88 opens the paperdoll at the game-area width less art 10's width.
  worldtest::Body open;
  open.u32(kPlayer);
  const std::string title = "Sir Test";
  for (size_t i = 0; i < 60; ++i) open.u8(i < title.size() ? uint8_t(title[i]) : 0);
  open.u8(0);
  ASSERT_TRUE(Deliver(0x88, open, [&] { return Find<CPaperdollGump>() != nullptr; }));
  CPaperdollGump* doll = Find<CPaperdollGump>();
  EXPECT_EQ(doll->x, GetGameAreaWidth() - 230);
  EXPECT_EQ(doll->y, 0);
  EXPECT_EQ(doll->title, "Sir Test");
  ASSERT_NE(doll->warButton, nullptr) << "the command buttons of one's own paperdoll";

  // 3. A double click on the virtue icon sends 0xB1.
  DoubleClick(doll->x + 90, 10);
  const auto virtue = Got(0xB1);
  ASSERT_EQ(virtue.size(), 1u);
  ASSERT_EQ(virtue[0].size(), 23u);
  EXPECT_EQ(U32At(virtue[0], 3), kPlayer);
  EXPECT_EQ(U32At(virtue[0], 7), 461u);
  EXPECT_EQ(U32At(virtue[0], 19), kPlayer);
  doll->MoveTo(0, 200, 1, nullptr, 0);  // out of the backpack's way

  // 4. 0x24 opens the backpack (art 60), 0x3C fills it.
  worldtest::Body openPack;
  openPack.u32(kPackSerial).u16(60);
  ASSERT_TRUE(Deliver(0x24, openPack, [&] { return Find<CContainerGump>() != nullptr; }));
  CContainerGump* window = Find<CContainerGump>();
  EXPECT_EQ(window->artId, 60);
  EXPECT_EQ(window->Container()->serial, kPackSerial);
  Fill();
  EXPECT_EQ(Pixel(window, 62, 82), kGemColour);

  // 5. The gem, dragged 5 px and released near the right edge: 0x07, then
  // 0x08 at the clamped place (area right 186 less its width 10).
  int32_t gx = 62, gy = 82;
  window->LocalToScreen(gx, gy);
  link->ClearReceived();
  Move(gx, gy);
  OnLeftButtonDown(gx, gy);
  Move(gx + 5, gy);
  ASSERT_EQ(Sent(0x07), 1u);
  int32_t rx = 184, ry = 120;
  window->LocalToScreen(rx, ry);
  Move(rx, ry);
  OnLeftButtonUp(rx, ry);
  const auto drops = Got(0x08);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U32At(drops[0], 1), kGemSerial);
  EXPECT_EQ(U16At(drops[0], 5), 176);
  EXPECT_EQ(U16At(drops[0], 7), 115);
  EXPECT_EQ(drops[0][9], 0);
  EXPECT_EQ(U32At(drops[0], 10), kPackSerial);

  // 6. Dragging the pile opens the amount selector; nothing is sent.
  int32_t px = 102, py = 82;
  window->LocalToScreen(px, py);
  link->ClearReceived();
  Move(px, py);
  OnLeftButtonDown(px, py);
  Move(px + 6, py);
  OnLeftButtonUp(px + 6, py);
  CStackGump* selector = Find<CStackGump>();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->amount, 20);
  EXPECT_EQ(Sent(0x07), 0u);
  EXPECT_EQ(Sent(0x09), 0u);
  EXPECT_EQ(Sent(0x08), 0u);

  // 7. "7" and Enter pick up seven.
  ASSERT_EQ(FocusedGump.Get(), selector);
  selector->HandleKey('7');
  selector->HandleKey(13);
  const auto lifts = Got(0x07);
  ASSERT_EQ(lifts.size(), 1u);
  EXPECT_EQ(U32At(lifts[0], 1), kPileSerial);
  EXPECT_EQ(U16At(lifts[0], 5), 7);
}

TEST_F(InventoryEndToEnd, HeadlessFrameShowsTheDollTheBackpackAndTheSelector) {
  Dress();
  CPaperdollGump* doll = OpenDoll(player, 10, 10);
  CItem* pack = player->layers[21];
  auto* window = new CContainerGump(300, 20, nullptr, pack, 2, 200, 180, 60, false);
  window->Link(nullptr);
  Fill();
  CItem* pile = FindObjectBySerial(kPileSerial);
  auto* selector = new CStackGump(300, 300, pile);
  selector->Link(nullptr);
  selector->HandleKey('7');
  RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  auto at = [&](int32_t x, int32_t y) {
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  };
  // The shirt's gump at (8, 19) of the paperdoll, the backpack's at (3, 19).
  EXPECT_EQ(at(doll->x + 8 + 50, doll->y + 19 + 50), kShirtColour);
  EXPECT_EQ(at(doll->x + 3 + 2, doll->y + 19 + 2), kPackColour);
  // Each item at its stored place, the pile's second image at +5.
  EXPECT_EQ(at(300 + 60 + 1, 20 + 80 + 1), kGemColour);
  EXPECT_EQ(at(300 + 100 + 1, 20 + 80 + 1), kPileColour);
  EXPECT_EQ(at(300 + 100 + 12, 20 + 80 + 12), kPileColour);
  EXPECT_EQ(at(300 + 100 + 14, 20 + 80 + 14), kBagColour);
  // The selector's digit in font 1 (6-pixel blocks) from x 29.
  bool digit = false;
  for (int32_t y = 300; y < 360; ++y)
    if (at(300 + 31, y) == 0x7FFF) digit = true;
  EXPECT_TRUE(digit);
  const char* dir = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/inventory_windows.png";
  EXPECT_TRUE(d->WriteScreenshot(path));
}

}  // namespace
