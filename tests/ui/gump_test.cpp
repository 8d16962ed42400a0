// The gump tree and the gump list: hit testing, focus, moves, destruction,
// sweeps and remembered positions.
#include "ui/gump.h"
#include "ui/input_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/options.h"
#include "core/wide_string.h"
#include "tests/support/art_writer.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

// A gump with its own solid image; `holeX` marks a transparent column.
class TestGump : public CGump {
 public:
  // Pixel value 0 is the transparent one and 0x7FFF is opaque. `holeX` counts from the gump's own
  // left edge, and the default -1 equals no column, so the image is then solid.
  TestGump(int32_t x, int32_t y, int32_t w, int32_t h, int32_t holeX = -1)
      : CGump(x, y, 0, nullptr, 1, w, h) {
    rowStride = w;
    GumpImage* image = SetFrameImage(0, w, h);
    for (int32_t row = 0; row < h; ++row)
      for (int32_t col = 0; col < w; ++col) image->At(col, row) = col == holeX ? 0 : 0x7FFF;
  }
  bool IsButtonGump() const override { return button; }
  // `kind` picks at most one of the three window predicates; the default 0 answers false to them
  // all and stands for an ordinary window.
  bool IsWorldViewGump() const override { return kind == 1; }
  bool IsStatusLineGump() const override { return kind == 2; }
  bool IsPointerGump() const override { return kind == 3; }
  bool IsDisposable() const override { return disposable; }
  bool IsInputControl() const override { return input; }
  // A bark of 1 answers true only here, while a bark of 2 also answers true to IsEquipInfoGump.
  // The hover tests need that difference.
  bool IsBarkGump() const override { return bark != 0; }
  bool IsEquipInfoGump() const override { return bark == 2; }  // a bark that takes clicks
  void Update() override {
    // Calling an empty std::function throws, so gumps without a callback must skip the call.
    if (onUpdate) onUpdate();
  }
  bool button = false;
  bool disposable = true;
  bool input = false;
  int bark = 0;  // 1 clicked through, 2 clickable
  int kind = 0;
  std::function<void()> onUpdate;
};

// Runs each test between InitGumpSystem and ShutdownGumpSystem. Tests may therefore leave linked
// gumps undeleted, but other globals they change, such as the viewport offset, they put back
// themselves. The registered art is cleared only after the gump system is down.
class GumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
  }
};

TEST_F(GumpTest, ConstructionDefaultsAndLinking) {
  CGump* plain = new CGump(12, 34, 99, nullptr, 2, 33, 10);
  // The stride is padded past the width: 33 becomes 40, the next multiple of 8. TestGump
  // overwrites it with its exact width.
  EXPECT_EQ(plain->rowStride, 40);
  EXPECT_EQ(plain->normalX, 12);
  EXPECT_EQ(plain->minimizedY, 34);
  EXPECT_EQ(plain->toolTipNumber, -123);
  EXPECT_EQ(plain->artId, -1);
  EXPECT_STREQ(plain->GetDebugName(), "normal gump");
  EXPECT_EQ(plain->FrameImage(0), nullptr);
  EXPECT_EQ(plain->PickObjectAtPoint(1, 1), nullptr);
  EXPECT_TRUE(plain->HasTransparentPixels());
  EXPECT_TRUE(plain->IsDisposable());
  EXPECT_FALSE(plain->IsStatusGump());
  EXPECT_TRUE(plain->HandleCommand(1, 2, 3));
  plain->Link(nullptr);
  CGump* back = new CGump();
  // Passing false links at the tail, whereas the default links at the head. The three links thus
  // give the order front, plain, back.
  back->Link(nullptr, false);
  CGump* front = new CGump();
  front->Link(nullptr);
  EXPECT_EQ(TopLevelHead(), front);
  EXPECT_EQ(TopLevelTail(), back);
  EXPECT_EQ(front->next, plain);
  EXPECT_EQ(plain->next, back);
  EXPECT_EQ(front->prev, nullptr);
  // Deleting the middle gump must join its neighbours in both directions, which the next two
  // checks read from each side.
  delete plain;
  EXPECT_EQ(front->next, back);
  EXPECT_EQ(back->prev, front);
}

TEST_F(GumpTest, HitTestingThroughPagesMinimisedButtonsAndClickThrough) {
  // The window covers 100 to 299 on both axes, and its transparent column 150 lies at screen x
  // 250. Children are placed relative to it, so screen point (115, 115) is (15, 15) inside and
  // falls on `onPage2`.
  auto* window = new TestGump(100, 100, 200, 200, 150);
  window->Link(nullptr);
  auto* onPage2 = new TestGump(10, 10, 20, 20);
  onPage2->page = 2;
  onPage2->Link(window);
  auto* button = new TestGump(50, 10, 20, 20);
  button->button = true;
  button->Link(window);
  auto* hanging = new TestGump(-10, 60, 30, 30);  // reaches out of its window
  hanging->Link(window);
  window->page = 1;
  EXPECT_EQ(FindGumpAtPoint(115, 115, nullptr, false), window);  // page 2 ignored
  window->page = 2;
  EXPECT_EQ(FindGumpAtPoint(115, 115, nullptr, false), onPage2);
  EXPECT_EQ(FindGumpAtPoint(155, 115, nullptr, false), button);
  window->minimized = 1;  // the button shows only in the other state
  EXPECT_EQ(FindGumpAtPoint(155, 115, nullptr, false), window);
  window->minimized = 0;
  // `hanging` spans screen x 90 to 119, so x 95 lies on the child but left of the window. A child
  // is reachable only where its window's bounds contain the point, as x 105 then shows.
  EXPECT_EQ(FindGumpAtPoint(95, 170, nullptr, false), nullptr);  // outside the window
  EXPECT_EQ(FindGumpAtPoint(105, 170, nullptr, false), hanging);
  EXPECT_EQ(FindGumpAtPoint(250, 250, nullptr, false), nullptr);  // transparent column
  // The third argument names a gump the walk passes over, so the answer is what lies behind it.
  EXPECT_EQ(FindGumpAtPoint(115, 115, onPage2, false), window);
  // A click-through window takes its children out of the search too: `onPage2` was the answer at
  // this point a moment ago.
  window->clickThrough = 1;
  EXPECT_EQ(FindGumpAtPoint(115, 115, nullptr, false), nullptr);
  window->clickThrough = 0;
  window->visible = 0;
  EXPECT_EQ(FindGumpAtPoint(115, 115, nullptr, false), nullptr);
}

// The one walk for both hover questions answers as the two walks would:
// barks in front are taken by the first and passed by the second unless
// they take clicks, and the modal window answers both alike.
TEST_F(GumpTest, BothHoverWalksAnswerAsTheTwoWalks) {
  auto* window = new TestGump(0, 0, 300, 300, 150);
  window->Link(nullptr);
  auto* button = new TestGump(10, 10, 20, 20);
  button->Link(window);
  // Both barks lie over the window's 300 x 300 area. At (110, 110) the second walk therefore has
  // the window to fall back on, while `lone` at x 400 has nothing behind it.
  auto* passed = new TestGump(100, 100, 40, 40);
  passed->bark = 1;
  passed->Link(nullptr);
  auto* taking = new TestGump(200, 100, 40, 40);
  taking->bark = 2;
  taking->Link(nullptr);
  auto* lone = new TestGump(400, 0, 40, 40);  // a bark over nothing
  lone->bark = 1;
  lone->Link(nullptr);
  auto check = [](const char* what) {
    const std::pair<int32_t, int32_t> points[] = {{15, 15}, {50, 50},   {110, 110}, {210, 110},
                                                  {150, 5}, {410, 10}, {600, 400}};
    for (const auto& [x, y] : points) {
      // The first of the pair matches the walk with a false last argument, the second the walk
      // with true, which passes barks that take no clicks.
      const auto both = FindGumpAtPointBothWays(x, y);
      EXPECT_EQ(both.first, FindGumpAtPoint(x, y, nullptr, false)) << what << " " << x << "," << y;
      EXPECT_EQ(both.second, FindGumpAtPoint(x, y, nullptr, true)) << what << " " << x << "," << y;
    }
  };
  check("windows");
  // The answers themselves, as the walks give them.
  using Both = std::pair<CGump*, CGump*>;
  EXPECT_EQ(FindGumpAtPointBothWays(110, 110), Both(passed, window));
  EXPECT_EQ(FindGumpAtPointBothWays(210, 110), Both(taking, taking));
  EXPECT_EQ(FindGumpAtPointBothWays(15, 15), Both(button, button));
  EXPECT_EQ(FindGumpAtPointBothWays(410, 10), Both(lone, nullptr));
  // Once modal, the same bark is also the second answer, where the window was before.
  ModalGump = passed;
  check("a modal bark");
  EXPECT_EQ(FindGumpAtPointBothWays(110, 110), Both(passed, passed));
  ModalGump = nullptr;
}

TEST_F(GumpTest, ArtGumpsHitOnlyOpaqueArtPixels) {
  testdata::RegisterSolidGumpArt(700, 40, 30, 0x1234);
  // The gump claims 500 x 500 but its art is only 40 x 30. Local (39, 29) is the last art pixel,
  // and (40, 10) misses although it is well inside the gump's own size.
  CGump* g = new CGump(0, 0, 0, nullptr, 0, 500, 500);
  g->artId = 700;
  EXPECT_TRUE(g->HitTest(39, 29));
  EXPECT_FALSE(g->HitTest(40, 10));
  EXPECT_FALSE(g->HitTest(-1, 0));
  g->artId = 701;  // missing art misses everywhere
  EXPECT_FALSE(g->HitTest(1, 1));
  delete g;
}

TEST_F(GumpTest, TheModalGumpAloneIsHitTested) {
  auto* below = new TestGump(0, 0, 640, 480);
  below->Link(nullptr);
  // Hole column 50 lies at screen x 250. A miss there, or outside the modal gump, must give null
  // and not fall through to `below`, which covers both points.
  auto* modal = new TestGump(200, 200, 100, 50, 250 - 200);
  modal->visible = 0;  // not looked at
  modal->Link(nullptr);
  ModalGump = modal;
  EXPECT_EQ(FindGumpAtPoint(10, 10, nullptr, false), nullptr);
  EXPECT_EQ(FindGumpAtPoint(250, 210, nullptr, false), nullptr);  // its transparent pixel
  EXPECT_EQ(FindGumpAtPoint(210, 210, nullptr, false), modal);
  // Deleting the gump empties the ModalGump handle, and with it the restriction, so the ordinary
  // search finds `below` again.
  delete modal;
  EXPECT_EQ(ModalGump.Get(), nullptr);
  EXPECT_EQ(FindGumpAtPoint(10, 10, nullptr, false), below);
}

TEST_F(GumpTest, BringToFrontAndItsFocusRules) {
  auto* a = new TestGump(0, 0, 10, 10);
  a->Link(nullptr);
  auto* field = new TestGump(0, 0, 5, 5);
  field->Link(a);
  auto* b = new TestGump(0, 0, 10, 10);
  b->Link(nullptr);
  SetFocusGump(field);
  a->BringToFront(0);  // the focus lies in this window: kept
  EXPECT_EQ(TopLevelHead(), a);
  EXPECT_EQ(FocusedGump.Get(), field);
  b->BringToFront(1);  // from a child: never touches the focus
  EXPECT_EQ(TopLevelHead(), b);
  EXPECT_EQ(FocusedGump.Get(), field);
  a->BringToFront(0);
  // With argument 0 a window coming forward drops a focus that lies outside its own tree. The
  // field belongs to `a`, so raising `a` just before kept it, and raising `b` clears it.
  b->BringToFront(0);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
  EXPECT_EQ(TopLevelHead(), b);
  EXPECT_EQ(TopLevelTail(), a);
  EXPECT_EQ(a->prev, b);
}

TEST_F(GumpTest, MoveByKeepsPartOfTheGumpOnScreen) {
  struct Case {
    int32_t width, dx, expectX;
  };
  // On a 640 wide screen the 30 wide gump stays wholly visible, between 0 and 610. The 200 wide
  // one may slide off until 50 pixels remain: -200 + 50 = -150 on the left, 640 - 50 = 590 on the
  // right.
  const Case cases[] = {{30, -1000, 0}, {30, 5000, 640 - 30}, {200, -1000, -150},
                        {200, 5000, 640 - 50}, {200, 17, 17}};
  for (const Case& c : cases) {
    CGump g(0, 0, 0, nullptr, 0, c.width, 30);
    GumpRect untouched{1, 2, 3, 4};
    g.MoveBy(c.dx, 0, 1, &untouched, 1);
    EXPECT_EQ(g.x, c.expectX) << c.width << " " << c.dx;
    EXPECT_EQ(untouched, (GumpRect{1, 2, 3, 4}));
  }
  CGump g(5, 6, 0, nullptr, 0, 20, 10);
  GumpRect out{};
  // The rectangle describes the gump where it stands, not where the move would take it: 5 + 20 =
  // 25 and 6 + 10 = 16, with no trace of the 100.
  g.MoveBy(100, 100, 0, &out, 1);  // apply 0: only the rectangle
  EXPECT_EQ(g.x, 5);
  EXPECT_EQ(out, (GumpRect{5, 6, 25, 16}));
  // With a last argument of 0 there is no clamping, so a negative position is kept.
  g.MoveTo(-3, 7, 1, nullptr, 0);
  EXPECT_EQ(g.x, -3);
  EXPECT_EQ(g.y, 7);
}

TEST_F(GumpTest, ClampToScreenUsesTheArtSize) {
  testdata::RegisterSolidGumpArt(710, 100, 80, 0x1111);
  struct Case {
    int32_t x, y, expectX, expectY;
  };
  // The 100 x 80 art gives the limits 640 - 100 = 540 and 480 - 80 = 400; the gump's own 1 x 1
  // size would have let (600, 450) stand. A y of -5 becomes 20 although a y of 10 is left alone,
  // so 20 is not a plain lower bound.
  const Case cases[] = {{-5, -5, 0, 20}, {600, 450, 540, 400}, {10, 10, 10, 10}};
  for (const Case& c : cases) {
    CGump g(c.x, c.y, 0, nullptr, 0, 1, 1);
    g.artId = 710;
    g.ClampToScreen();
    EXPECT_EQ(g.x, c.expectX);
    EXPECT_EQ(g.y, c.expectY);
  }
}

TEST_F(GumpTest, LocalToScreenAddsAncestorsAndTheViewportOnce) {
  struct ViewGump : CGump {
    ViewGump() : CGump(10, 20, 0, nullptr, 0, 100, 100) {}
    bool IsViewportRelative() const override { return true; }
  };
  ViewportOffset = ViewportOffsetT{3, 4};
  auto* view = new ViewGump();
  view->Link(nullptr);
  auto* child = new TestGump(5, 6, 10, 10);
  child->Link(view);
  int32_t px = 1, py = 1;
  child->LocalToScreen(px, py);
  EXPECT_EQ(px, 1 + 5 + 10 + 3);
  EXPECT_EQ(py, 1 + 6 + 20 + 4);
  child->ScreenToLocal(px, py);
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 1);
  // The offset is a global, so it is reset here to keep it out of later tests.
  ViewportOffset = ViewportOffsetT{};
}

TEST_F(GumpTest, DestroyingAWindowForgetsEveryHandleThatNamedItsTree) {
  auto* window = new TestGump(0, 0, 50, 50);
  window->Link(nullptr);
  auto* field = new TestGump(0, 0, 5, 5);
  field->input = true;
  field->artId = 2444;
  field->Link(window);
  SetFocusGump(field);
  CapturedGump = window;
  HoverGump = field;
  ModalGump = window;
  GumpHandle remembered = field;
  delete window;
  EXPECT_EQ(FocusedGump.Get(), nullptr);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  EXPECT_EQ(HoverGump.Get(), nullptr);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  EXPECT_EQ(remembered.Get(), nullptr);
  EXPECT_EQ(TopLevelHead(), nullptr);
  EXPECT_EQ(TopLevelTail(), nullptr);
}

TEST_F(GumpTest, AnInputControlLosingTheFocusShowsItsPlainBackground) {
  auto* field = new CInputControlGump(0, 0, 0, 5, 5, 0, 10, 1, 902, 1, 0, 0);
  field->artId = 2444;
  field->Link(nullptr);
  SetFocusGump(field);
  ReleaseFocus();
  EXPECT_EQ(field->artId, 2443);
  // Released while its window deletes it: nothing is committed.
  SetFocusGump(field);
  field->artId = 2444;
  // The flag stands for a window in the middle of deleting its children. ReleaseFocus must still
  // drop the focus then, but leave the control's art at 2444 instead of switching it to 2443.
  DeletingChildrenFlag = 1;
  ReleaseFocus();
  DeletingChildrenFlag = 0;
  EXPECT_EQ(field->artId, 2444);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
}

TEST_F(GumpTest, CloseSweepsKeepExactlyTheWindowsTheyMustKeep) {
  std::vector<GumpHandle> disposable;
  // All four kinds are disposable here, so the first sweep must close even the view, status line
  // and pointer windows: it goes by IsDisposable, not by kind.
  for (int kind = 0; kind <= 3; ++kind) {
    auto* g = new TestGump(0, 0, 5, 5);
    g->kind = kind;
    g->Link(nullptr);
    disposable.push_back(g);
  }
  auto* sticky = new TestGump(0, 0, 5, 5);
  sticky->disposable = false;
  sticky->Link(nullptr);
  // Handles read null once their gump is destroyed, so they can be checked after a sweep where a
  // raw pointer would dangle.
  const GumpHandle stickyHandle = sticky;
  CloseDisposableGumps();
  EXPECT_NE(stickyHandle.Get(), nullptr);
  for (const GumpHandle& h : disposable) EXPECT_EQ(h.Get(), nullptr);

  for (int kind = 1; kind <= 3; ++kind) {
    auto* g = new TestGump(0, 0, 5, 5);
    g->kind = kind;
    g->disposable = false;
    g->Link(nullptr);
  }
  // This sweep goes by kind instead. The sticky window, of kind 0, is closed although it is not
  // disposable, and exactly the three special kinds remain.
  CloseAllGumpsExceptView();
  EXPECT_EQ(stickyHandle.Get(), nullptr);
  int left = 0;
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    ++left;
    EXPECT_TRUE(g->IsWorldViewGump() || g->IsStatusLineGump() || g->IsPointerGump());
  }
  EXPECT_EQ(left, 3);
}

TEST_F(GumpTest, AnUpdateThatDeletesItselfAndItsNeighbourIsSafe) {
  // Each link goes to the head, so the list runs closer, neighbour, last. The first update thus
  // destroys both itself and the gump next in line, and the walk must still reach `last` exactly
  // once.
  auto* last = new TestGump(0, 0, 5, 5);
  last->Link(nullptr);
  auto* neighbour = new TestGump(0, 0, 5, 5);
  neighbour->Link(nullptr);
  auto* closer = new TestGump(0, 0, 5, 5);
  closer->Link(nullptr);
  int lastUpdates = 0;
  last->onUpdate = [&] { ++lastUpdates; };
  neighbour->onUpdate = [] { ADD_FAILURE() << "destroyed before its turn"; };
  closer->onUpdate = [closer, neighbour] {
    // `closer` has to go last: the captured pointers live in its own `onUpdate`, so no capture may
    // be read after it is deleted.
    delete neighbour;
    delete closer;  // a close button's callback deleting its own window
  };
  UpdateGumpsPerFrame();
  EXPECT_EQ(lastUpdates, 1);
  EXPECT_EQ(TopLevelHead(), last);
}

TEST_F(GumpTest, RememberedPositionsFollowMasterIds) {
  RememberedGumpPosition p;
  GetRememberedGumpPosition(p, 77);
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, -1);
  EXPECT_EQ(p.extra, -1);
  // Both ids share master 5, so a position stored through either one is read back through the
  // other, and the later store wins.
  SetMasterGumpId(77, 5);
  SetMasterGumpId(78, 5);
  RememberGumpPosition(77, 10, 20);
  GetRememberedGumpPosition(p, 78);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  RememberGumpPosition(78, 30, 40);
  GetRememberedGumpPosition(p, 77);
  EXPECT_EQ(p.x, 30);
  ClearGumpPositionMaps();
  GetRememberedGumpPosition(p, 77);
  EXPECT_EQ(p.x, -1);
}

TEST_F(GumpTest, NoToolTipNumberAndNoArtGiveNoText) {
  CGump g;
  // The text starts non-empty so that the check proves the call clears it, not merely that nothing
  // was written.
  CWideString text(u"stale");
  g.GetToolTipString(text, 0, 0);  // -1 art and -123 number: no text
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
