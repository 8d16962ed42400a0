// The pointer's dispatch: presses capture, releases go to the captured gump
// only, the wheel and the right button find the top gump, and a handler
// may delete its own window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/options.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "windows/container.h"

namespace {

// Feeds pointer events to the dispatcher and reads back which gump was called, and with which
// coordinates. Recorder writes each button and wheel call as one string into a log owned by the
// fixture, and Make links such gumps so that a later one lies in front. The dispatcher keeps state
// between events (the captured gump, the last position, the last press), so the order of calls in
// a test matters, and the fixture resets that state before and after each test.
class Recorder : public CGump {
 public:
  Recorder(int32_t x_, int32_t y_, int32_t w, int32_t h, std::vector<std::string>* log_,
           std::string name_)
      : CGump(x_, y_, 0, nullptr, 1, w, h), log(log_), name(std::move(name_)) {}
  bool HitTest(int32_t px, int32_t py) override {
    return px >= 0 && py >= 0 && px < width && py < height;
  }
  void Note(const std::string& what, int32_t px, int32_t py) {
    log->push_back(name + ":" + what + ":" + std::to_string(px) + "," + std::to_string(py));
  }
  void HandleLeftButtonDown(int32_t px, int32_t py) override {
    Note("down", px, py);
    // Deleting itself must stay the last act here: no member may be touched after it.
    if (deleteOnPress) delete this;
  }
  void HandleLeftButtonUp(int32_t px, int32_t py) override {
    Note("up", px, py);
    if (releaseOnUp) SetCapturedGump(nullptr);
  }
  void HandleRightButtonDown(int32_t px, int32_t py) override { Note("rdown", px, py); }
  void HandleRightButtonUp(int32_t px, int32_t py) override { Note("rup", px, py); }
  void HandleMouseWheel(int32_t px, int32_t py, int32_t notches) override {
    // The "c" appears only while a gump is still captured, so its absence shows that the capture
    // was dropped before the handler ran.
    Note("wheel" + std::to_string(notches) + (CapturedGump.Get() ? "c" : ""), px, py);
  }
  std::vector<std::string>* log;
  std::string name;
  bool deleteOnPress = false;
  bool releaseOnUp = false;
};

class Bark : public Recorder {
 public:
  using Recorder::Recorder;
  bool IsBarkGump() const override { return true; }
};

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display is started once and stays up between tests; TearDown shuts down only the gump
    // system.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
    InitCursors();
    ResetPointerState();
  }
  void TearDown() override {
    ResetPointerState();
    ShutdownGumpSystem();
  }
  Recorder* Make(int32_t x, int32_t y, const char* name) {
    auto* g = new Recorder(x, y, 100, 100, &log, name);
    g->Link(nullptr);
    return g;
  }
  std::vector<std::string> log;
};

TEST_F(PointerTest, APressCapturesAndTheReleaseGoesToTheCapturedGumpOnly) {
  Recorder* back = Make(0, 0, "back");
  Recorder* front = Make(50, 50, "front");
  // Both windows contain (60, 70), and the front one gets the press as (60 - 50, 70 - 50) = (10,
  // 20).
  OnLeftButtonDown(60, 70);
  EXPECT_EQ(CapturedGump.Get(), front);
  EXPECT_TRUE(IsLeftButtonHeld());
  // Released over the other window: still the captured one, in its own
  // coordinates, and the capture stays until the gump lets go.
  OnLeftButtonUp(20, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"front:down:10,20", "front:up:-30,-30"}));
  EXPECT_EQ(CapturedGump.Get(), front);
  EXPECT_FALSE(IsLeftButtonHeld());
  int32_t px = 0, py = 0;
  GetLastPressPosition(px, py);
  EXPECT_EQ(px, 60);
  EXPECT_EQ(py, 70);
  // Without a capture a release reaches nobody.
  SetCapturedGump(nullptr);
  log.clear();
  OnLeftButtonUp(20, 20);
  EXPECT_TRUE(log.empty());
  (void)back;
}

TEST_F(PointerTest, TheWheelClearsTheCaptureFirstAndAPartialNotchIsZero) {
  Recorder* g = Make(0, 0, "g");
  Make(200, 200, "other");
  SetCapturedGump(g);
  OnMouseMove(210, 210);
  // 119 / 120 is 0 in integer division, yet the wheel call is still delivered. It goes to the
  // captured g although the pointer is over "other"; with the capture gone, the next turn, -240 /
  // 120 = -2, goes to "other".
  OnMouseWheel(119 / 120);
  EXPECT_EQ(log, std::vector<std::string>{"g:wheel0:210,210"});
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  log.clear();
  OnMouseWheel(-240 / 120);
  EXPECT_EQ(log, std::vector<std::string>{"other:wheel-2:10,10"});
}

TEST_F(PointerTest, TheRightButtonSkipsOverheadTextsAndRespectsTheModalGump) {
  Recorder* under = Make(0, 0, "under");
  auto* bark = new Bark(0, 0, 100, 100, &log, "bark");
  bark->Link(nullptr);
  OnRightButtonDown(10, 10);
  OnRightButtonUp(10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"under:rdown:10,10", "under:rup:10,10"}));
  SetCapturedGump(nullptr);
  log.clear();
  Recorder* modal = Make(300, 300, "modal");
  ModalGump = modal;
  // This point lies over both "under" and "bark", but neither is tried while a modal gump is set.
  OnRightButtonDown(10, 10);
  EXPECT_TRUE(log.empty()) << "only the modal gump is hit-tested";
  OnRightButtonDown(310, 320);
  EXPECT_EQ(log, std::vector<std::string>{"modal:rdown:10,20"});
  ModalGump.Reset();
  (void)under;
}

class ClosingContainer : public CContainerGump {
 public:
  ClosingContainer() {
    width = height = 100;
  }
  bool HitTest(int32_t, int32_t) override { return true; }
  void HandleLeftButtonDown(int32_t, int32_t) override { delete this; }
};

TEST_F(PointerTest, APressHandlerMayDeleteItsWindow) {
  // A container window that closes on the press is not asked for its item.
  auto* bag = new ClosingContainer();
  bag->Link(nullptr);
  GumpHandle bagHandle(bag);
  // The handler destroys the window in the middle of the dispatch, which has to notice this before
  // asking for the pressed item; the serial therefore stays 0.
  OnLeftButtonDown(10, 10);
  EXPECT_EQ(bagHandle.Get(), nullptr);
  EXPECT_EQ(GetPressedObjectSerial(), 0u);
  OnLeftButtonUp(10, 10);

  Recorder* g = Make(0, 0, "g");
  g->deleteOnPress = true;
  GumpHandle handle(g);
  OnLeftButtonDown(10, 10);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  OnLeftButtonUp(10, 10);
  // The capture is empty once the gump is gone, so release and hover find no recorder, and the
  // press stays the only entry.
  UpdateMouseHover();
  EXPECT_EQ(log, std::vector<std::string>{"g:down:10,10"});
}

}  // namespace
