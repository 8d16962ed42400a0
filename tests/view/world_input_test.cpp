// The world-view gump: the click machine, targets and double clicks,
// walking by the right button and pathfinding, and the object help on
// hover, seen as the packets the scripted shard receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/hues.h"
#include "core/language.h"
#include "tests/support/message_writers.h"
#include "ui/popup_help.h"
#include "tests/support/anim_writers.h"
#include "windows/status.h"
#include "world/pathfind.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "handlers/packet_handlers.h"
#include "ui/dialogs.h"
#include "tests/view/world_input_fixture.h"
#include "ui/button.h"
#include "windows/item_props.h"
#include "tests/support/font_writer.h"
#include "ui/ascii_font.h"
#include "view/object_draw.h"
#include "view/speech.h"
#include "world/view_projection.h"
#include "world/walk.h"

namespace {

using namespace worldinput;

constexpr uint32_t kItem = 0x40000100;

class ClickMachineTest : public WorldInputTest {};

TEST_F(ClickMachineTest, ClicksDoubleClicksHoldsAndDragsByTheTable) {
  struct Step {
    char what;  // p press, r release, m move by (dx, dy), t tick of ms
    int32_t a = 0, b = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t looks, uses, pickUps;
  } cases[] = {
      {"a click waits for the double-click time", {{'p'}, {'r'}, {'t', 500}}, 0, 0, 0},
      {"and is sent once it has passed", {{'p'}, {'r'}, {'t', 501}, {'t', 600}}, 1, 0, 0},
      {"a double click uses and does not look",
       {{'p'}, {'r'}, {'t', 100}, {'p'}, {'r'}, {'t', 600}}, 0, 1, 0},
      {"a held press picks the item up", {{'p'}, {'t', 501}}, 0, 0, 1},
      {"a move of 5 pixels drags at once", {{'p'}, {'m', 5, 0}}, 0, 0, 1},
      {"a move of 4 pixels still clicks", {{'p'}, {'m', 4, -4}, {'r'}, {'t', 501}}, 1, 0, 0},
  };
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  uint32_t serial = kItem;
  // The look request is the form without the property feature, which the
  // direct server turns on (then the properties popup answers instead).
  g_Config.hasEditServer = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CItem* item = Item(++serial, kX + 1, kY);
    ASSERT_EQ(PickGameObjectAt(sx, sy, false), item)
        << item->screenRect.left << "," << item->screenRect.top << " " << WorldViewCorner().x
        << "," << WorldViewCorner().y << " " << sx << "," << sy;
    link->ClearReceived();
    int32_t x = sx, y = sy;
    Move(x, y);
    for (const Step& s : c.steps) {
      if (s.what == 'p') OnLeftButtonDown(x, y);
      if (s.what == 'r') OnLeftButtonUp(x, y);
      if (s.what == 'm') Move(x += s.a, y += s.b);
      if (s.what == 't') Tick(uint32_t(s.a));
    }
    EXPECT_EQ(Sent(0x09), c.looks);
    EXPECT_EQ(Sent(0x06), c.uses);
    EXPECT_EQ(Sent(0x07), c.pickUps);
    for (const Bytes& p : SentPackets(0x09)) EXPECT_EQ(U32At(p, 1), serial);
    for (const Bytes& p : SentPackets(0x06)) EXPECT_EQ(U32At(p, 1), serial);
    DeleteDraggedItemGump();
    if (CItem* left = FindObjectBySerial(serial)) left->Release();
    ResetPointerState();
    view->leftClickState = view->rightClickState = 0;
    view->leftHeld = view->dragging = view->swallowRelease = 0;
    Tick(1000);
  }
  g_Config.hasEditServer = true;
  CItem* item = Item(++serial, kX + 1, kY);
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), item);
  link->ClearReceived();
  Move(sx, sy);
  OnLeftButtonDown(sx, sy);
  OnLeftButtonUp(sx, sy);
  Tick(501);
  Tick(600);
  EXPECT_EQ(Sent(0x09), 0u) << "with the property feature a click sends no look request";
}

// Hovering an object with a property list asks the properties popup for
// it (Follow Mouse: after 400 ms); leaving it for the bare ground hides it.
TEST_F(ClickMachineTest, HoverShowsTheObjectsPropertiesAndTheGroundHidesThem) {
  ASSERT_TRUE(ItemPropertiesEnabled()) << "a direct server";
  SetItemPropsMode(2, false);
  CItem* item = Item(kItem, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  Move(sx, sy);
  Tick(399);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  Tick(1);
  EXPECT_EQ(ItemPropertiesSerial(), item->serial);
  CItemPropGump* popup = FindItemPropGump();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->minimized);
  EXPECT_FALSE(popup->HitTest(2, 2)) << "the pointer passes through to the world";
  int32_t lx = 0, ly = 0;
  LandPoint(kX - 2, kY + 2, lx, ly);
  Move(lx, ly);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  EXPECT_TRUE(popup->minimized);
  delete popup;
}

TEST_F(ClickMachineTest, UnderTheTargetCursorAClickActsAtOnce) {
  static CWorldObject* picked = nullptr;
  picked = nullptr;
  CItem* item = Item(kItem, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  SetTargetCursorOn();
  SetPendingTargetCallback([](CWorldObject* o) { picked = o; }, 0);
  Click(sx, sy);
  EXPECT_EQ(picked, item);
  EXPECT_EQ(Sent(0x09), 0u);
}

// A server target of the ground kind (type 1) is answered by a click on
// bare land with the tile; an object target ignores bare land.
TEST_F(ClickMachineTest, AGroundTargetIsAnsweredByAClickOnBareLand) {
  int32_t lx = 0, ly = 0;
  LandPoint(kX - 2, kY + 2, lx, ly);
  ASSERT_NE(PickGameObjectAt(lx, ly, true), nullptr);
  ASSERT_TRUE(PickGameObjectAt(lx, ly, true)->IsLand());
  struct Case {
    uint8_t type;
    size_t answers;
  } cases[] = {{1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    link->ClearReceived();
    HandleTargetCursorPacket(
        Bytes{0x6C, c.type, 0x00, 0x00, 0x00, 0x2A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(TargetingFlag);
    Click(lx, ly);
    const auto answers = SentPackets(0x6C);
    ASSERT_EQ(answers.size(), c.answers);
    if (c.answers == 0) {
      SendTargetCancel();
      continue;
    }
    const Bytes& a = answers[0];
    EXPECT_EQ(a[1], 1) << "a ground answer";
    EXPECT_EQ(U32At(a, 2), 0x2Au) << "echoes the cursor id";
    EXPECT_EQ(U32At(a, 7), 0u) << "no serial";
    EXPECT_EQ(U16At(a, 11), kX - 2);
    EXPECT_EQ(U16At(a, 13), kY + 2);
    EXPECT_FALSE(TargetingFlag);
  }
}

// A mobile of body 400 whose standing frames (24 x 60, feet at the tile's
// centre) make it pickable by the pointer.
CMobile* PickableMobile(uint32_t serial, int32_t x, int32_t y) {
  std::vector<uint16_t> palette(256, 0x4210);
  testsupport::AnimFrame f;
  f.centreX = 12;
  f.width = 24;
  f.height = 60;
  for (int32_t row = -60; row < 0; ++row) f.runs.push_back({-12, row, std::vector<uint8_t>(24, 1)});
  for (uint8_t dir = 0; dir < 8; ++dir) {
    auto* probe = new CMobile(0x7F0000u, 400, 0);
    probe->direction = dir;
    probe->standing = 1;
    int32_t action = 0, group = 0, frame = 0;
    ComputeAnimationIndex(400, dir, 0, -1, &action, 0, false, &group, &frame, probe, nullptr);
    probe->Release();
    SetAnimFileSetSelector(0);
    testdata::RegisterAnimationGroup(group, testsupport::EncodeAnimationRecord(palette, {f}));
  }
  auto* mobile = new CMobile(serial, 400, 0);
  mobile->standing = 1;
  mobile->PlaceAt({int16_t(x), int16_t(y), 0});
  return mobile;
}

// Dragging a mobile out of the world makes its status bar, which hangs from
// its centre on the pointer and follows it; the server is asked for the
// mobile's status. A second drag takes the same bar.
TEST_F(ClickMachineTest, DraggingAMobileOutOfTheWorldPullsItsStatusBar) {
  CMobile* mobile = PickableMobile(0x00000200, kX + 2, kY + 1);
  int32_t sx = 0, sy = 0;
  LandPoint(kX + 2, kY + 1, sx, sy);
  sy -= 20;
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), mobile);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    link->ClearReceived();
    Move(sx, sy);
    OnLeftButtonDown(sx, sy);
    Move(sx + 10, sy);
    CStatusGump* bar = FindStatusGump(mobile->serial);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(CapturedGump.Get(), bar);
    EXPECT_TRUE(bar->IsBarForm());
    EXPECT_TRUE(bar->visible);
    const auto asks = SentPackets(0x34);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0][5], 4) << "a status request";
    EXPECT_EQ(U32At(asks[0], 6), mobile->serial);
    // The bar follows the pointer, hanging from its centre.
    Move(sx + 60, sy + 40);
    int32_t cx = bar->BarWidth() / 2, cy = bar->BarHeight() / 2;
    bar->LocalToScreen(cx, cy);
    EXPECT_EQ(cx, sx + 60);
    EXPECT_EQ(cy, sy + 40);
    OnLeftButtonUp(sx + 60, sy + 40);
    EXPECT_EQ(FindStatusGump(mobile->serial), bar);
    EXPECT_EQ(CapturedGump.Get(), nullptr);
    size_t bars = 0;
    for (CGump* g = TopLevelHead(); g; g = g->next) bars += g->IsStatusGump();
    EXPECT_EQ(bars, 1u);
    Tick(1000);
  }
  // The world view answers the next click as ever.
  g_Config.hasEditServer = false;
  link->ClearReceived();
  Item(kItem, kX + 1, kY);
  int32_t ix = 0, iy = 0;
  ItemPoint(kX + 1, kY, ix, iy);
  Click(ix, iy);
  Tick(DoubleClickTime() + 1);
  EXPECT_EQ(Sent(0x09), 1u);
  g_Config.hasEditServer = true;
}

// A mobile's status bar lights the mobile up while the pointer rests on
// the bar; elsewhere, or once the bar is gone, the mobile is drawn as ever.
TEST_F(ClickMachineTest, AStatusBarsHighlightOfItsMobileGoesWhenThePointerLeavesTheBar) {
  for (int32_t art : {2051, 2052, 2055}) testdata::RegisterSolidGumpArt(art, 150, 60, 0x0303);
  for (int32_t art : {2053, 2054, 2056, 2057}) testdata::RegisterSolidGumpArt(art, 109, 11, 0x0505);
  CMobile* mobile = PickableMobile(0x00000200, kX + 2, kY + 1);
  mobile->notoriety = 3;
  auto* bar = new CStatusGump(mobile, 1);
  bar->Link(nullptr);
  bar->x = 450;
  bar->y = 40;
  ASSERT_TRUE(bar->IsBarForm());
  ASSERT_TRUE(bar->HitTest(20, 20));
  Move(bar->x + 20, bar->y + 20);
  EXPECT_EQ(player->hoveredSerial, mobile->serial);
  EXPECT_EQ(player->hoverOwner.Get(), bar);
  // Over the world the light goes.
  int32_t wx = 0, wy = 0;
  LandPoint(kX - 2, kY - 2, wx, wy);
  Move(wx, wy);
  EXPECT_EQ(player->hoveredSerial, 0u);
  EXPECT_EQ(player->hoverOwner.Get(), nullptr);
  // Back on the bar it returns; the bar closing under the pointer takes it.
  Move(bar->x + 20, bar->y + 20);
  EXPECT_EQ(player->hoveredSerial, mobile->serial);
  delete bar;
  Tick(33);
  EXPECT_EQ(player->hoveredSerial, 0u);
}

// A double click on a listed mobile makes it the current target, unless
// the option "CurrentStatusGump" keeps the status window's choice.
TEST_F(ClickMachineTest, ADoubleClickOnAMobileMakesItTheCurrentTarget) {
  CMobile* mobile = PickableMobile(0x00000200, kX + 2, kY + 1);
  mobile->SetNotoriety(3);
  RebuildTargetLists();
  int32_t sx = 0, sy = 0;
  LandPoint(kX + 2, kY + 1, sx, sy);
  sy -= 20;
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), mobile);
  for (bool option : {true, false}) {
    SCOPED_TRACE(option);
    SetBoolOption(u"CurrentStatusGump", option);
    link->ClearReceived();
    Move(sx, sy);
    Click(sx, sy);
    Click(sx, sy);
    EXPECT_EQ(GetCurrentTargetSerial(), option ? 0u : mobile->serial);
    EXPECT_EQ(Sent(0x06), 1u) << "and the mobile is used";
    Tick(1000);
  }
  SetBoolOption(u"CurrentStatusGump", true);
  ClearCurrentTarget(true, false);
}

TEST_F(ClickMachineTest, AltClickFollowsAndAltClickOnOneselfStops) {
  auto* mobile = new CMobile(0x00000200, 400, 0);
  mobile->PlaceAt({int16_t(kX + 2), int16_t(kY + 1), 0});
  // Mobiles are picked by their animation; the machine's single click is
  // resolved on the object the pointer code recorded at the press.
  view->HandleMouseOver(0, 0);
  Key(platform::vk::kMenu, true);
  struct Case {
    const char* name;
    CWorldObject* object;
    bool ctrl;
    const char* text;
  } cases[] = {
      {"on oneself, not following", player, false, "Not following."},
      {"on a mobile", mobile, false, "Now following."},
      {"on oneself while following", player, false, "Stopped following."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->DestroyAllOverheadTexts();
    Key(platform::vk::kControl, c.ctrl);
    view->ClickObject(c.object);
    ASSERT_FALSE(OverheadTexts(player).empty());
    EXPECT_EQ(OverheadTexts(player).front(), c.text);
  }
  EXPECT_EQ(player->following, 0);
  view->ClickObject(mobile);
  EXPECT_EQ(player->followedSerial, 0x200u);
  int32_t dx = 0, dy = 0;
  GetFollowOffsets(dx, dy);
  EXPECT_EQ(dx, -2);
  EXPECT_EQ(dy, -1);
  // With Ctrl as well it is a plain click (the look request without the
  // property feature).
  g_Config.hasEditServer = false;
  link->ClearReceived();
  Key(platform::vk::kControl, true);
  player->DestroyAllOverheadTexts();
  view->ClickObject(mobile);
  EXPECT_TRUE(OverheadTexts(player).empty());
  EXPECT_EQ(Sent(0x09), 1u);
  g_Config.hasEditServer = true;
}

TEST_F(ClickMachineTest, TheRightButtonHeldWalksEveryTickRunningOutsideTheEllipse) {
  for (const auto& [dx, running] : {std::pair{60, false}, std::pair{300, true}}) {
    SCOPED_TRACE(dx);
    ResetWalkQueue(-1, -1, -1, -1);
    link->ClearReceived();
    const int32_t x = GetScreenWidth() / 2 + dx, y = GetScreenHeight() / 2;
    Move(x, y);
    OnRightButtonDown(x, y);
    Tick(33);
    const auto moves = SentPackets(0x02);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0][1] & 0x07, 1) << "screen direction 2 is wire direction 1";
    EXPECT_EQ((moves[0][1] & 0x80) != 0, running);
    OnRightButtonUp(x, y);
    Tick(600);
  }
}

TEST_F(ClickMachineTest, ARightDoubleClickPathfindsOrCannotGetThere) {
  int32_t sx = 0, sy = 0;
  LandPoint(kX + 2, kY, sx, sy);
  Move(sx, sy);
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  ASSERT_FALSE(OverheadTexts(player).empty());
  EXPECT_EQ(OverheadTexts(player).front(), "Pathfinding!");
  EXPECT_TRUE(IsPathActive());
  // Each world tick walks on: a turn, then steps toward the goal.
  for (int i = 0; i < 4; ++i) StepAlongPath();
  EXPECT_GE(Sent(0x02), 1u);
  EndActivePath();
  EXPECT_EQ(LivePathNodeCount(), 0);

  // A tile walled in on every side cannot be reached.
  Tick(1000);
  ResetWalkQueue(-1, -1, -1, -1);
  player->DestroyAllOverheadTexts();
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (dx || dy) scene->Static(kX + 3 + dx, kY + 3 + dy, 0, kWallGraphic);
  int32_t hx = 0, hy = 0;
  LandPoint(kX + 3, kY + 3, hx, hy);
  CWorldObject* goal = PickWorldObjectAt(hx, hy, false, false);
  ASSERT_NE(goal, nullptr);
  ASSERT_TRUE(goal->IsLand());
  OnRightButtonDown(hx, hy);
  OnRightButtonUp(hx, hy);
  OnRightButtonDown(hx, hy);
  OnRightButtonUp(hx, hy);
  ASSERT_FALSE(OverheadTexts(player).empty());
  EXPECT_EQ(OverheadTexts(player).front(), "Can't get there");
  EXPECT_FALSE(IsPathActive());
}

// ---- targets and double clicks ---------------------------------------------------------------

class TargetTest : public WorldInputTest {
 protected:
  static void Record(CWorldObject* o) { picked.push_back(o); }
  static inline std::vector<CWorldObject*> picked;
  CMobile* Mobile(uint32_t serial, int32_t notoriety) {
    auto* m = new CMobile(serial, 400, 0);
    m->notoriety = notoriety;
    m->PlaceAt({int16_t(kX + 1), int16_t(kY + 1), 0});
    return m;
  }
  static CYesNoGump* Prompt() {
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (std::string(g->GetDebugName()) == "YesNo gump") return static_cast<CYesNoGump*>(g);
    return nullptr;
  }
  static void Press(CYesNoGump* prompt, int32_t buttonX) {
    for (CGump* c = prompt->firstChild; c; c = c->next)
      if (c->x == buttonX) return static_cast<CButtonGump*>(c)->callback(prompt);
  }
};

TEST_F(TargetTest, TheNotorietyTableOfHarmfulAndBeneficialTargets) {
  struct Case {
    uint8_t kind;
    int32_t playerNoto, targetNoto;
    bool asks;
  } cases[] = {
      {1, 1, 1, true},  {1, 4, 1, false}, {1, 1, 101, true}, {1, 1, 2, false},
      {2, 1, 4, true},  {2, 1, 5, true},  {2, 1, 6, true},   {2, 1, 3, false},
      {2, 1, 7, false}, {0, 1, 1, false},
  };
  uint32_t serial = 0x300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.playerNoto << " " << c.targetNoto);
    picked.clear();
    player->notoriety = c.playerNoto;
    CMobile* m = Mobile(++serial, c.targetNoto);
    SetTargetCursorOn();
    SetPendingTargetCallback(&Record, c.kind);
    ApplyTargetToObject(m);
    EXPECT_EQ(Prompt() != nullptr, c.asks);
    EXPECT_EQ(picked.size(), c.asks ? 0u : 1u);
    if (c.asks) {
      EXPECT_FALSE(TargetingFlag);
      EXPECT_EQ(GetPendingTargetKind(), 0);
      delete Prompt();
    }
    ClearPendingTargetCallback();
    m->Release();
  }
}

TEST_F(TargetTest, YesTargetsTheObjectFoundAgainAndNoCancels) {
  picked.clear();
  CMobile* m = Mobile(0x301, 1);
  SetPendingTargetCallback(&Record, 1);
  SetTargetCursorOn();
  ApplyTargetToObject(m);
  ASSERT_NE(Prompt(), nullptr);
  EXPECT_EQ(ModalGump.Get(), Prompt());
  Press(Prompt(), 100);  // yes
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], m);

  // Gone meanwhile: yes does nothing.
  picked.clear();
  SetPendingTargetCallback(&Record, 1);
  ApplyTargetToObject(m);
  m->Release();
  Press(Prompt(), 100);
  EXPECT_TRUE(picked.empty());

  // No cancels the target.
  CMobile* other = Mobile(0x302, 1);
  SetPendingTargetCallback(&Record, 1);
  SetTargetCursorOn();
  ApplyTargetToObject(other);
  link->ClearReceived();
  Press(Prompt(), 37);
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(GetPendingTargetCallback(), nullptr);
  EXPECT_FALSE(TargetingFlag);
  // The server's request is answered with the cancel form.
  const auto cancels = SentPackets(0x6C);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(U32At(cancels[0], 7), 0u);
  EXPECT_EQ(U16At(cancels[0], 11), 0xFFFF);
}

// An overhead text of a mobile answers a pending target with the mobile, a
// click after the double-click time; where the facet warns of crimes it
// asks first when the target would flag the player criminal.
TEST_F(TargetTest, AClickOnAMobilesTextUnderATargetAsksWhereItMayFlagTheAttacker) {
  InstallAsciiFonts(testdata::EncodeAsciiFonts(std::vector<std::optional<testdata::AsciiFontGlyphs>>(
      kAsciiFontSlots, testdata::MakeBlockAsciiFont([](int) { return 6; }, 7, 0, 0x7FFF))));
  // The hover hue, so that the hovered text keeps its pixels.
  const HueEntry savedHue = HueTable[52];
  for (uint16_t& colour : HueTable[52].colours) colour = 0x7C00;
  struct Case {
    uint8_t kind;
    int32_t notoriety;
    bool query;
    bool asks;
  } cases[] = {
      {1, 1, true, true},  {1, 101, true, true}, {1, 3, true, false}, {2, 5, true, true},
      {2, 1, true, false}, {1, 1, false, false},
  };
  uint32_t serial = 0x320;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.notoriety << " " << c.query);
    picked.clear();
    SetBoolOption(u"NotorietyQuery", c.query);
    CMobile* m = Mobile(++serial, c.notoriety);
    CBarkGump* text = m->AddOverheadText("hi", 0, 3, nullptr, false);
    ASSERT_NE(text, nullptr);
    SetTargetCursorOn();
    SetPendingTargetCallback(&Record, c.kind);
    int32_t sx = 2, sy = 2;
    text->LocalToScreen(sx, sy);
    Click(sx, sy);
    EXPECT_TRUE(picked.empty()) << "a single click waits out the double-click time";
    Tick(DoubleClickTime() + 1);
    EXPECT_EQ(Prompt() != nullptr, c.asks);
    if (c.asks) {
      EXPECT_TRUE(picked.empty());
      EXPECT_FALSE(TargetingFlag);
      EXPECT_EQ(GetPendingTargetKind(), 0);
      ASSERT_NE(Prompt(), nullptr);
      Press(Prompt(), 100);  // yes: the mobile after all
    }
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], m);
    ClearPendingTargetCallback();
    TargetingFlag = false;
    m->Release();
    Tick(DoubleClickTime() + 1);
  }
  SetBoolOption(u"NotorietyQuery", true);
  HueTable[52] = savedHue;
  ShutdownAsciiFonts();
}

TEST_F(TargetTest, ConfirmAttackWordsItsWarningByTheFirstNotorietyFlag) {
  g_FirstNotorietyFlag = true;
  ConfirmAttack(0x303);
  ASSERT_NE(Prompt(), nullptr);
  EXPECT_EQ(Prompt()->subject, 0x303u);
  Press(Prompt(), 100);
  const auto attacks = SentPackets(0x05);
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_EQ(U32At(attacks[0], 1), 0x303u);
  // A notoriety of 100 or more read once clears the flag for good.
  CMobile* m = Mobile(0x304, 104);
  EXPECT_EQ(m->GetNotoriety(), 4);
  EXPECT_FALSE(g_FirstNotorietyFlag);
  m->notoriety = 1;
  m->GetNotoriety();
  EXPECT_FALSE(g_FirstNotorietyFlag);
  ConfirmAttack(0x304);
  Press(Prompt(), 37);  // no: only closes
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_EQ(Sent(0x05), 1u);
  g_FirstNotorietyFlag = true;
}

TEST_F(TargetTest, DoubleClicksOnThePlayerMobilesAndACorpsePile) {
  // The player: its own paperdoll (bit 31), or a dismount when mounted.
  DoubleClickWorldObject(player);
  auto uses = SentPackets(0x06);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(U32At(uses[0], 1), kPlayer | 0x80000000u);
  CItem* mount = CreateItem(0x40000900, 0x3EA2, 0);
  ASSERT_TRUE(mount->EquipOnMobile(player, 25));
  DoubleClickWorldObject(player);
  uses = SentPackets(0x06);
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(U32At(uses[1], 1), kPlayer);

  // A mobile: used in peace, attacked in war.
  CMobile* m = Mobile(0x305, 3);
  player->warMode = 0;
  DoubleClickWorldObject(m);
  EXPECT_EQ(U32At(SentPackets(0x06).back(), 1), 0x305u);
  player->warMode = 1;
  DoubleClickWorldObject(m);
  ASSERT_EQ(Sent(0x05), 1u);
  EXPECT_EQ(U32At(SentPackets(0x05)[0], 1), 0x305u);
  // Nothing under an active target cursor.
  SetTargetCursorOn();
  DoubleClickWorldObject(m);
  EXPECT_EQ(Sent(0x05), 1u);
  SetTargetCursorOff();

  // Every corpse lying at the same place is used.
  link->ClearReceived();
  for (uint32_t s : {0x40000A01u, 0x40000A02u}) {
    auto* corpse = new CCorpse(s, 0x2006);
    corpse->PlaceAt({int16_t(kX + 2), int16_t(kY), 0});
  }
  auto* elsewhere = new CCorpse(0x40000A03, 0x2006);
  elsewhere->PlaceAt({int16_t(kX + 2), int16_t(kY), 5});
  DoubleClickWorldObject(FindObjectBySerial(0x40000A01));
  std::vector<uint32_t> used;
  for (const Bytes& p : SentPackets(0x06)) used.push_back(U32At(p, 1));
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, (std::vector<uint32_t>{0x40000A01u, 0x40000A02u}));
}

class RectGump : public CGump {
 public:
  RectGump(int32_t x_, int32_t y_, int32_t w, int32_t h) : CGump(x_, y_, 0, nullptr, 1, w, h) {}
  bool HitTest(int32_t px, int32_t py) override {
    return px >= 0 && py >= 0 && px < width && py < height;
  }
};

// ---- object help on hover ---------------------------------------------------------------------

// A run of the client in a language: the language list names it, and the
// popup-help setting is settled again for it.
void RunInLanguage(const char* code) {
  InitLanguages();
  ParseLanguageList(testsupport::LanguageListIff({{"DEU", 7, "German", "Germany"}}));
  SetChosenLanguageCode(code);
  ResetPopupHelpState();
}

TEST_F(WorldInputTest, ObjectHelpIsAskedOnceAfterThePointerRests) {
  // Help is asked for by a client whose language is not English.
  RunInLanguage("DEU");
  PopupHelpSettings.enabled = 1;
  PopupHelpSettings.delayMs = 1000;
  Item(kItem, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  Move(sx, sy);
  // Moving all the time: never.
  for (int i = 0; i < 40; ++i) {
    Advance(100);
    Move(sx + (i & 1), sy);
  }
  EXPECT_EQ(Sent(0xB6), 0u);
  // Resting: once the delay has passed since the state began.
  ResetPointerState();
  Move(sx, sy);
  for (int i = 0; i < 8; ++i) Tick(100);
  EXPECT_EQ(Sent(0xB6), 0u);
  for (int i = 0; i < 20; ++i) Tick(100);
  const auto asks = SentPackets(0xB6);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(U32At(asks[0], 1), kItem);
  RunInLanguage("ENU");
}

// Whether object help is asked for at all is the option "PopupHelpEnabled",
// whose default follows the client's language: a client in English never
// asks, however long the pointer rests on an object; one in another
// language asks.
TEST_F(WorldInputTest, AnEnglishClientNeverAsksForObjectHelp) {
  struct Case {
    const char* language;
    bool asks;
  } cases[] = {{"ENU", false}, {"DEU", true}};
  Item(kItem, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // A new run: the settings as the client starts with them.
    RunInLanguage(c.language);
    PopupHelpSettings = PopupHelpSettingsT{};
    ResetPointerState();
    link->ClearReceived();
    Move(sx, sy);
    for (int i = 0; i < 100; ++i) Tick(100);
    EXPECT_EQ(Sent(0xB6) > 0, c.asks) << Sent(0xB6);
    EXPECT_EQ(GetBoolOption(u"PopupHelpEnabled"), c.asks);
  }
  RunInLanguage("ENU");
  if (uint8_t* option = BoolOptionVariable("PopupHelpEnabled"))
    *option = GetBoolOptionDefault(u"PopupHelpEnabled");
}

TEST_F(WorldInputTest, LeavingTheHelpPopupClosesItUnlessItIsSticky) {
  for (const bool sticky : {false, true}) {
    SCOPED_TRACE(sticky);
    PopupHelpSettings.sticky = sticky;
    auto* popup = new RectGump(100, 100, 50, 50);
    popup->Link(nullptr);
    PopupHelpGump = popup;
    GumpHandle handle(popup);
    Move(120, 120);
    EXPECT_NE(handle.Get(), nullptr);
    Move(400, 400);
    EXPECT_EQ(handle.Get() != nullptr, sticky);
    delete handle.Get();
  }
}

// What the player sees of an item on the ground stands where the player
// clicked it, and follows the item from there; its speech stands over it.
TEST_F(ClickMachineTest, ALabelOfAnItemOnTheGroundStandsAtTheClick) {
  CItem* item = Item(kItem, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  sx += 5;
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), item);
  Click(sx, sy);
  Tick(DoubleClickTime() + 1);
  DisplayIncomingSpeech(kItem, 0, 6, 0x3B2, 3, "enu", "", u"a coin");
  const CBarkGump* label = item->overheadTexts;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->wideText, u"a coin");
  EXPECT_EQ(label->x + label->width / 2, sx);
  EXPECT_EQ(label->y + label->height, sy);
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldRect& r = item->screenRect;
  DisplayIncomingSpeech(kItem, 0, 0, 0x3B2, 3, "enu", "", u"clink");
  const CBarkGump* speech = item->overheadTexts;
  ASSERT_NE(speech, label);
  EXPECT_EQ(speech->x + speech->width / 2, (r.left + r.right) / 2 - corner.x);
  EXPECT_EQ(speech->y + speech->height, r.top + 4 - corner.y);
  // The view moves on: the label moves with the item.
  const int32_t before = label->x;
  SetWorldViewCorner(corner.x + 10, corner.y);
  RefreshWorldAnchoredGumps();
  EXPECT_EQ(label->x, before - 10);
  SetWorldViewCorner(corner.x, corner.y);
}

}  // namespace
