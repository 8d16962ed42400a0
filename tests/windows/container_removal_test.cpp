// An item that leaves a container leaves every window showing it at once:
// an item the server deletes, an item the player picks up; and a window of
// a container the server deleted closes with the next step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "handlers/packet_handlers.h"
#include "tests/windows/inventory_fixture.h"
#include "windows/game_windows.h"
#include "world/walk.h"

namespace {

using namespace invtest;

constexpr uint32_t kPack = 0x40000100, kGem = 0x40000201, kPile = 0x40000202;

class ContainerRemovalTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    pack = static_cast<CContainerItem*>(Wear(kPack, kPackGraphic, 21));
  }
  void TearDown() override {
    g_PickedUpItem = PickedUpItemState{};
    InventoryTest::TearDown();
  }
  static void Delete(uint32_t serial) {
    worldtest::Body b;
    b.u32(serial);
    HandleDeleteObjectPacket(worldtest::Packet(0x1D, b));
  }
  CContainerItem* pack = nullptr;
};

TEST_F(ContainerRemovalTest, ADeletedItemLeavesEveryWindowOfItsContainer) {
  Put(pack, kGem, kGemGraphic, 60, 80);
  Put(pack, kPile, kPileGraphic, 100, 70, 20);  // a pile: a second picture at +5
  // The pack's window at top level, and another inside a window of its own
  // (as a trade window holds one).
  CContainerGump* top = OpenPack(pack, 20, 30);
  auto* holder = new CGump(250, 200, 0, nullptr, 1, 220, 200);
  holder->Link(nullptr);
  auto* inner = new CContainerGump(10, 10, nullptr, pack, 1, 200, 180, 60, false);
  inner->Link(holder);
  struct Where {
    const char* what;
    CContainerGump* window;
  };
  const Where windows[] = {{"top-level window", top}, {"window inside another", inner}};
  for (const Where& w : windows) {
    ASSERT_EQ(Pixel(w.window, 102, 72), kPileColour) << w.what;
    ASSERT_EQ(Pixel(w.window, 112, 82), kPileColour) << w.what;
    ASSERT_EQ(Pixel(w.window, 62, 82), kGemColour) << w.what;
  }

  Delete(kPile);
  for (const Where& w : windows) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(Pixel(w.window, 102, 72), kBagColour) << "the pile's first picture";
    EXPECT_EQ(Pixel(w.window, 112, 82), kBagColour) << "the pile's second picture";
    EXPECT_EQ(Pixel(w.window, 62, 82), kGemColour) << "the gem stays";
  }
  Delete(kGem);
  for (const Where& w : windows) EXPECT_EQ(Pixel(w.window, 62, 82), kBagColour) << w.what;
}

TEST_F(ContainerRemovalTest, APickedUpItemLeavesTheWindowAtOnce) {
  Put(pack, kGem, kGemGraphic, 60, 80);
  CContainerGump* window = OpenPack(pack, 20, 30);
  const int32_t sx = 20 + 62, sy = 30 + 82;
  Move(sx, sy);
  ASSERT_EQ(Pixel(window, 62, 82), kHighlightColour) << "hovered, the gem is tinted";

  // Dragged off: the pick-up request goes out and the gem is gone from the
  // window, tint and all.
  OnLeftButtonDown(sx, sy);
  Move(sx + 5, sy);
  ASSERT_EQ(Sent(0x07), 1u);
  EXPECT_EQ(Pixel(window, 62, 82), kBagColour) << "after the pick-up request";
  EXPECT_EQ(Pixel(window, 66, 86), kBagColour);

  // Let go elsewhere in the window: the drop goes out; the server has not
  // put the gem back, so it is not shown.
  Move(20 + 150, 30 + 140);
  OnLeftButtonUp(20 + 150, 30 + 140);
  ASSERT_EQ(Sent(0x08), 1u);
  EXPECT_EQ(Pixel(window, 62, 82), kBagColour) << "after the drop";

  // The window dragged by an empty spot shows the same picture where it lands.
  Move(20 + 170, 30 + 40);
  OnLeftButtonDown(20 + 170, 30 + 40);
  Move(20 + 200, 30 + 70);
  OnLeftButtonUp(20 + 200, 30 + 70);
  ASSERT_EQ(window->x, 50);
  ASSERT_EQ(window->y, 60);
  EXPECT_EQ(Pixel(window, 62, 82), kBagColour) << "after the window moved";
}

TEST_F(ContainerRemovalTest, AStepClosesTheWindowOfAContainerTheServerRemoved) {
  struct Case {
    const char* step;
    std::function<void()> take;
  };
  const Case cases[] = {
      {"a move request", [] { RequestMove(3, 0, 1); }},
      {"a step's acknowledged end", [] { CloseUnreachableContainerWindows(false); }},
  };
  uint32_t serial = 0x40000801;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ResetWalkState();
    auto chestAt = [&](int32_t x) {
      auto* chest = new CContainerItem(serial++, kPackGraphic, 0);
      chest->PlaceAt({int16_t(x), int16_t(kY), 0});
      return chest;
    };
    CContainerItem* gone = chestAt(kX + 1);
    CContainerItem* stays = chestAt(kX - 1);
    Put(gone, serial++, kGemGraphic, 50, 50);
    const GumpHandle goneWindow(OpenPack(gone, 20, 30)), staysWindow(OpenPack(stays, 300, 30));
    const uint32_t goneSerial = gone->serial;
    Delete(goneSerial);
    ASSERT_EQ(FindObjectBySerial(goneSerial), nullptr);
    c.take();
    EXPECT_EQ(goneWindow.Get(), nullptr) << "a removed container is out of reach";
    EXPECT_NE(staysWindow.Get(), nullptr) << "a container in reach keeps its window";
    if (CGump* w = staysWindow.Get()) delete w;
  }
}

}  // namespace
