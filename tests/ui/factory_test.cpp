// The gump factory with test creators, and the search for an object's window.
#include "ui/factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "world/world_objects.h"

namespace {

using control_test::ControlTest;

// A window of any factory kind, answering the kind query it was made for.
class KindGump : public CGump {
 public:
  // The order matters: g_Made records the numeric value, and a test expects the paperdoll to be 2.
  enum Kind { kJournal, kStatus, kPaperdoll, kShop, kStack, kOptions, kRadar, kBook, kContainer };
  // Position and object come from the request, so a test can check where the factory decided to
  // place the window. The art id is kept for the radar test.
  KindGump(Kind kind_, const GumpCreateRequest& r, int32_t w = 50, int32_t h = 40)
      : CGump(r.x, r.y, 0, r.object, 1, w, h), kind(kind_), requestedArt(r.artId) {}
  // Each query is true for exactly one kind, so the searches in the factory see this window as
  // that kind and no other.
  bool IsJournalGump() const override { return kind == kJournal; }
  bool IsStatusGump() const override { return kind == kStatus; }
  bool IsPaperdollGump() const override { return kind == kPaperdoll; }
  bool IsShopGump() const override { return kind == kShop; }
  bool IsStackGump() const override { return kind == kStack; }
  bool IsOptionsGump() const override { return kind == kOptions; }
  bool IsRadarGump() const override { return kind == kRadar; }
  bool IsCombatAbilityBookGump() const override { return kind == kBook; }
  bool IsContainerGump() const override { return kind == kContainer; }
  Kind kind;
  int32_t requestedArt;
  // Set by Make for radars and reported to the factory through the callback registered in SetUp.
  int32_t sizeValue = 0;
};

// One entry per creator call, written as kind@x,y. Its size tells whether a request made a new
// window or reused an open one.
std::vector<std::string> g_Made;

// The creator receives only the request, so the kind is a template argument and each factory row
// gets its own instance.
template <KindGump::Kind K>
CGump* Make(const GumpCreateRequest& r) {
  g_Made.push_back(std::to_string(int(K)) + "@" + std::to_string(r.x) + "," + std::to_string(r.y));
  auto* g = new KindGump(K, r);
  if (K == KindGump::kRadar) {
    // Form 5011 reports 150 and the other 80, on either side of the 100 at which the factory
    // changes form. The global is set because the next request has to find the open radar.
    g->sizeValue = r.artId == 5011 ? 150 : 80;
    RadarWindowGump = g;
  }
  // The book links itself, unlike the other kinds, whose linking is left to the factory. The
  // factory must not link it a second time.
  if (K == KindGump::kBook) g->Link(nullptr);
  return g;
}

class TestMobile : public CWorldObject {
 public:
  bool IsMobile() const override { return true; }
};
class TestContainer : public CWorldObject {
 public:
  bool IsContainer() const override { return true; }
};

// Follows the next pointers of the top level only; children of a window are not counted.
int CountTopLevel() {
  int n = 0;
  for (CGump* g = TopLevelHead(); g; g = g->next) ++n;
  return n;
}

// Registers a KindGump creator for each factory row the tests use, on top of the display and
// window setup of ControlTest. Registrations and options are global, so TearDown clears the
// creators and turns OffsetGumps back on, which the cascade test switches off.
class FactoryTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_Made.clear();
    RegisterGumpCreator(GumpFactoryRow::kJournal, Make<KindGump::kJournal>);
    RegisterGumpCreator(GumpFactoryRow::kStatus, Make<KindGump::kStatus>);
    RegisterGumpCreator(GumpFactoryRow::kPaperdoll, Make<KindGump::kPaperdoll>);
    RegisterGumpCreator(GumpFactoryRow::kShop, Make<KindGump::kShop>);
    RegisterGumpCreator(GumpFactoryRow::kStack, Make<KindGump::kStack>);
    RegisterGumpCreator(GumpFactoryRow::kOptions, Make<KindGump::kOptions>);
    RegisterGumpCreator(GumpFactoryRow::kRadar, Make<KindGump::kRadar>);
    RegisterGumpCreator(GumpFactoryRow::kCombatAbilityBook, Make<KindGump::kBook>);
    RegisterGumpCreator(GumpFactoryRow::kContainer, Make<KindGump::kContainer>);
    // The cast holds only because the radar creator registered above makes a KindGump.
    RegisterRadarSizeValue([](const CGump* radar) {
      return static_cast<const KindGump*>(radar)->sizeValue;
    });
    // The sizes feed the expected positions on the 640 wide screen: 640 - 260 = 380 for art 10 and
    // 640 - 200 = 440 for art 60.
    testdata::RegisterSolidGumpArt(10, 260, 240, 0x1111);
    testdata::RegisterSolidGumpArt(60, 200, 160, 0x2222);
  }
  void TearDown() override {
    ClearGumpFactoryRegistrations();
    SetBoolOption(u"OffsetGumps", true);
    ControlTest::TearDown();
  }
};

TEST_F(FactoryTest, RadarSwitchesSizeInPlace) {
  CGump* small = OpenGumpByArtId(nullptr, 5010, nullptr, 0, 0);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(static_cast<KindGump*>(small)->requestedArt, 5010);
  // Moves the window away from where it was opened, so the checks below can show that its
  // replacement takes over the position.
  small->MoveTo(120, 70, 1, nullptr, 0);
  // The handle becomes null when its window is deleted, so it can be asked afterwards; the raw
  // pointer could not.
  GumpHandle old(small);
  CGump* large = OpenGumpByArtId(nullptr, 5010, nullptr, 0, 0);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(static_cast<KindGump*>(large)->requestedArt, 5011);  // size 80: the other form
  EXPECT_EQ(large->x, 120);
  EXPECT_EQ(large->y, 70);
  // While a radar is open, its size decides the form and not the id asked for: 5011 is requested,
  // but the open one reports 150, so 5010 is made.
  CGump* back = OpenGumpByArtId(nullptr, 5011, nullptr, 0, 0);
  EXPECT_EQ(static_cast<KindGump*>(back)->requestedArt, 5010);  // size 150 > 100
  EXPECT_EQ(CountTopLevel(), 1);
}

TEST_F(FactoryTest, OpenPaperdollIsRaisedNotMadeAgain) {
  TestMobile mobile;
  CGump* doll = OpenGumpByArtId(&mobile, 10, nullptr, 0, 0);
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(g_Made, std::vector<std::string>{"2@380,0"});  // at (W - w, 0)
  // Another window is linked after the paperdoll, so finding the paperdoll at the head again
  // proves that it was raised.
  CGump* other = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  other->Link(nullptr);
  doll->minimized = 1;
  EXPECT_EQ(OpenGumpByArtId(&mobile, 10, nullptr, 0, 0), doll);
  EXPECT_EQ(TopLevelHead(), doll);
  EXPECT_EQ(doll->minimized, 0);
  EXPECT_EQ(g_Made.size(), 1u);
  // The same mobile's status window is a different window.
  CGump* status = OpenGumpByArtId(&mobile, 8, nullptr, 0, 0);
  ASSERT_NE(status, nullptr);
  EXPECT_NE(status, doll);
  // A hidden status window has to be shown again and refreshed, not replaced.
  status->visible = 0;
  // Static so that the lambda can use it without a capture. The assignment below resets it,
  // because a static keeps its value if the test is repeated.
  static int refreshed;
  refreshed = 0;
  RegisterStatusWindowRefresh([](CGump*) { ++refreshed; });
  const int before = CountTopLevel();
  EXPECT_EQ(OpenGumpByArtId(&mobile, 8, nullptr, 0, 0), status);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(status->visible, 1);
  EXPECT_EQ(CountTopLevel(), before);
}

TEST_F(FactoryTest, ContainerCascadeWrapsAtTheScreenEdge) {
  TestContainer box;
  SetBoolOption(u"OffsetGumps", true);
  std::vector<std::pair<int32_t, int32_t>> places;
  // The fourth argument, 1, asks for art 60 as a container; with 0 the same art gives a plain
  // window.
  for (int i = 0; i < 20; ++i) {
    CGump* g = OpenGumpByArtId(nullptr, 60, nullptr, 1, 0);
    ASSERT_NE(g, nullptr);
    places.emplace_back(g->x, g->y);
  }
  // The cascade starts at 16 and moves on by 16 before each placement, so window i stands at 32 +
  // 16 * i until an edge is reached.
  EXPECT_EQ(places[0], std::make_pair(32, 32));
  EXPECT_EQ(places[1], std::make_pair(48, 48));
  // y wraps first: the 18th window would reach y 304, and 304 + 160 >= 464.
  EXPECT_EQ(places[16], std::make_pair(288, 288));
  // Only y goes back to 16; x continues from 288 to 304, and both advance together again after
  // that.
  EXPECT_EQ(places[17], std::make_pair(304, 16));
  EXPECT_EQ(places[18], std::make_pair(320, 32));
  SetBoolOption(u"OffsetGumps", false);
  CGump* fixed = OpenGumpByArtId(nullptr, 60, nullptr, 1, 0);
  // With the option off, the window stands 10 pixels from the right and top edges, here at x =
  // 430.
  EXPECT_EQ(fixed->x, 640 - 200 - 10);
  EXPECT_EQ(fixed->y, 10);
  // With an object, its open container window comes back.
  CGump* own = OpenGumpByArtId(&box, 60, nullptr, 1, 0);
  EXPECT_EQ(OpenGumpByArtId(&box, 60, nullptr, 1, 0), own);
}

TEST_F(FactoryTest, ShopNeedsAnObjectAndReplacesOpenShops) {
  TestMobile vendor, other;
  EXPECT_EQ(OpenGumpByArtId(nullptr, 48, nullptr, 0, 0), nullptr);
  CGump* first = OpenGumpByArtId(&vendor, 48, nullptr, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->x, 150);
  EXPECT_EQ(first->y, 5);
  GumpHandle firstHandle(first);
  // The new shop belongs to another mobile and still closes the first one, so the object is not
  // what decides which shops go.
  CGump* second = OpenGumpByArtId(&other, 48, nullptr, 0, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(firstHandle.Get(), nullptr);  // the old shop went first
  // Without an object the open shops still go, and nothing is made.
  GumpHandle secondHandle(second);
  EXPECT_EQ(OpenGumpByArtId(nullptr, 48, nullptr, 0, 0), nullptr);
  EXPECT_EQ(secondHandle.Get(), nullptr);
}

TEST_F(FactoryTest, OptionsNeedTheirArtsAndStayOne) {
  // The headless display records message boxes, which lets the test read them. Older ones are
  // cleared first so that the count below is exact.
  platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  d->ClearMessageBoxes();
  // Only one of the two arts is present at this point. The request must fail with a message before
  // any creator is called.
  testdata::RegisterSolidGumpArt(5000, 10, 10, 0x1234);
  EXPECT_EQ(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), nullptr);
  ASSERT_EQ(d->MessageBoxes().size(), 1u);
  EXPECT_EQ(d->MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(d->MessageBoxes()[0].text, "Missing ClientCfg GUMP art!");
  EXPECT_TRUE(g_Made.empty());
  testdata::RegisterSolidGumpArt(5001, 10, 10, 0x1234);
  CGump* options = OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
  ASSERT_NE(options, nullptr);
  // Without the options handle set, a second request only clamps the open one.
  EXPECT_EQ(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), nullptr);
  // The creator used here does not set this global, so the test does. From then on a request
  // returns the open window instead of null.
  OptionsWindowGump = options;
  EXPECT_EQ(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), options);
  EXPECT_EQ(g_Made.size(), 1u);
}

TEST_F(FactoryTest, BookLinksItselfJournalAndStackPlaces) {
  CGump* book = OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(CountTopLevel(), 1);  // linked once, by itself
  // The second request returns the open book, and the count confirms that it was not linked twice.
  EXPECT_EQ(OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0), book);
  EXPECT_EQ(CountTopLevel(), 1);
  CGump* journal = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  EXPECT_EQ(OpenGumpByArtId(nullptr, 7, nullptr, 0, 0), journal);
  // The stack window is placed relative to the mouse: 300 - 50 = 250 and 200 - 37 = 163.
  OnMouseMove(300, 200);
  CGump* stack = OpenGumpByArtId(nullptr, 49, nullptr, 0, 0);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->x, 250);
  EXPECT_EQ(stack->y, 163);
  // Linked under a given parent.
  CGump* parent = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  parent->Link(nullptr);
  // The third argument is the parent; the tests before this one pass null and get top-level
  // windows.
  CGump* inner = OpenGumpByArtId(nullptr, 5010, parent, 0, 0);
  EXPECT_EQ(inner->parent, parent);
}

TEST_F(FactoryTest, RowsWithoutCreatorsAndThePlainGump) {
  // SetUp has registered every creator, so they are removed here to reach the case of a row
  // without one.
  ClearGumpFactoryRegistrations();
  TestMobile mobile;
  const int32_t rows[] = {7, 8, 10, 49, 5010, 11010};
  for (int32_t id : rows) EXPECT_EQ(OpenGumpByArtId(&mobile, id, nullptr, 0, 0), nullptr) << id;
  EXPECT_EQ(OpenGumpByArtId(nullptr, 60, nullptr, 1, 0), nullptr);
  int32_t cx = 0, cy = 0;
  // The cascade advances only when a container window is really made. The failed request above
  // must leave it at its starting value.
  GetGumpCascade(cx, cy);
  EXPECT_EQ(cx, 16);  // nothing made, nothing moved
  EXPECT_EQ(CountTopLevel(), 0);
  // An art no row names: its size, no image, no hit.
  CGump* plain = OpenGumpByArtId(nullptr, 60, nullptr, 0, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->width, 200);
  EXPECT_EQ(plain->height, 160);
  EXPECT_EQ(plain->x, 440);
  EXPECT_EQ(plain->y, 0);
  EXPECT_EQ(plain->FrameImage(0), nullptr);
  EXPECT_FALSE(plain->HitTest(10, 10));
  // The point lies within the 200 x 160 area at (440, 0), but a window without an image is not
  // hit, and the redraw below leaves that screen pixel at 0.
  EXPECT_EQ(FindGumpAtPoint(450, 10, nullptr, false), nullptr);
  Redraw();
  EXPECT_EQ(Presented(450, 10), 0);
  // Art beyond the size cap counts as missing.
  testdata::RegisterSolidGumpArt(61, 4000, 1, 0x1234);
  CGump* huge = OpenGumpByArtId(nullptr, 61, nullptr, 0, 0);
  EXPECT_EQ(huge->width, 0);
}

TEST_F(FactoryTest, FindGumpForObjectByKind) {
  TestMobile mobile;
  TestContainer box;
  // All three windows share one object, so only the flags of the search can tell them apart.
  GumpCreateRequest forMobile{&mobile, 0, 0, 0};
  auto* doll = new KindGump(KindGump::kPaperdoll, forMobile);
  auto* status = new KindGump(KindGump::kStatus, forMobile);
  auto* shop = new KindGump(KindGump::kShop, forMobile);
  for (CGump* g : {static_cast<CGump*>(doll), static_cast<CGump*>(status),
                   static_cast<CGump*>(shop)})
    g->Link(nullptr);
  CGump* head = TopLevelHead();
  // The first flag asks for the paperdoll, the second for the shop and the last for the status
  // window. With none set, a mobile has no match.
  EXPECT_EQ(FindGumpForObject(&mobile, true, false, head, false), doll);
  EXPECT_EQ(FindGumpForObject(&mobile, false, true, head, false), shop);
  EXPECT_EQ(FindGumpForObject(&mobile, false, false, head, true), status);
  EXPECT_EQ(FindGumpForObject(&mobile, false, false, head, false), nullptr);
  EXPECT_EQ(FindGumpForObject(nullptr, true, true, head, true), nullptr);
  // A container's window, nested in another window's children.
  auto* holder = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  holder->Link(nullptr);
  auto* inner = new KindGump(KindGump::kContainer, GumpCreateRequest{&box, 0, 0, 0});
  inner->Link(holder);
  // A container object is matched to its container window without any flag, and the search goes
  // down into children. The head is read again because linking the holder changed the top level.
  EXPECT_EQ(FindGumpForObject(&box, false, false, TopLevelHead(), false), inner);
  EXPECT_EQ(FindGumpForObject(&box, true, false, TopLevelHead(), false), nullptr);
  // A status bar bound only by serial.
  auto* bySerial = new KindGump(KindGump::kStatus, GumpCreateRequest{});
  mobile.serial = 77;
  bySerial->ownerSerial = 77;
  bySerial->Link(nullptr, false);
  // The status window bound to the object would also match, so it has to go before the search can
  // show that the serial alone is enough.
  delete status;
  EXPECT_EQ(FindGumpForObject(&mobile, false, false, TopLevelHead(), true), bySerial);
}

}  // namespace
