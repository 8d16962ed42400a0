// A gump system on the headless display for the control tests: art is
// registered per test, the screen is redrawn and read back as presented.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/hues.h"
#include "core/options.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"

namespace control_test {

// A window with a solid image that records what its controls tell it.
class RecordingWindow : public CGump {
 public:
  // Fills frame 0 with one colour. A test that reads 0x0842 at a point therefore knows that no
  // control was drawn over the window there.
  RecordingWindow(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour = 0x0842)
      : CGump(x, y, 0, nullptr, 1, w, h) {
    rowStride = w;
    GumpImage* image = SetFrameImage(0, w, h);
    std::fill(image->pixels.begin(), image->pixels.end(), colour);
  }
  void HandleChildChanged(CGump* child) override {
    // Notices of different kinds share one list, so a test can check their order as well as their
    // text. Thumb moves and releases go to lists of their own as pairs of position and range.
    events.push_back("changed");
    changedChild = child;
  }
  void HandleButtonPressed(int32_t id) override { events.push_back("pressed:" + std::to_string(id)); }
  void HandleThumbMove(int32_t position, int32_t range, CGump*) override {
    thumbMoves.emplace_back(position, range);
  }
  void HandleThumbRelease(int32_t position, int32_t range, CGump*) override {
    thumbReleases.emplace_back(position, range);
  }
  void HandleRightButtonDown(int32_t x, int32_t y) override {
    events.push_back("rightdown:" + std::to_string(x) + "," + std::to_string(y));
  }
  void HandleRightButtonUp(int32_t x, int32_t y) override {
    events.push_back("rightup:" + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> events;
  // Kept for comparing addresses; it may outlive the child it points to.
  CGump* changedChild = nullptr;
  std::vector<std::pair<int32_t, int32_t>> thumbMoves, thumbReleases;
};

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display is set up once and then shared by later tests in the process, so it is not shut
    // down in TearDown.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
    // The back buffer has to exist before it can be cleared.
    EnsureBackBuffer();
    ClearBackBuffer();
    OnMouseMove(0, 0);
  }
  void TearDown() override {
    // The gumps go first, while the art they were made from is still registered.
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
    SetBoolOption(u"UseToolTips", true);
    SetCursorKind(17);
    OnMouseMove(0, 0);
  }
  static void Redraw() { RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1); }
  static uint16_t Presented(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    // The frame is stored row by row, so a pixel is found at y times the frame width plus x.
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  // Hue h shows every grey level as `colour`.
  static void SetFlatHue(int32_t hue, uint16_t colour) {
    // Hues count from 1 and the table from 0, so hue must be at least 1.
    for (uint16_t& c : HueTable[hue - 1].colours) c = colour;
  }
};

}  // namespace control_test
