// End to end on the headless display with the sample data: a message box is
// drawn from its arts, confirmed with Enter and with a click posted to the
// message queue and dispatched by the window procedure, and a close button
// that deletes its own window.
#include <gtest/gtest.h>

#include "core/data_files.h"
#include "app/main_window.h"
#include "core/options.h"
#include "core/session.h"
#include "core/process.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace {

class MessageBoxFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    Drain();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    OnMouseMove(0, 0);
  }
  // Dispatches every queued message through the window procedure.
  static void Drain() {
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) MainWindowProc(m);
  }
  static void Post(uint32_t kind, int32_t x = 0, int32_t y = 0, uint64_t wParam = 0) {
    platform::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.wParam = wParam;
    platform::GetDisplay().PostMessage(m);
  }
  static void ClickAt(int32_t x, int32_t y) {
    Post(platform::kMsgLeftButtonDown, x, y);
    Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
  }
  static uint16_t Presented(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  // The art's own pixel, as the sample data made it.
  static uint16_t ArtPixel(int32_t art, int32_t x, int32_t y) { return GetGumpPixel(art, x, y); }
  testsupport::TempDir dir_;
};

TEST_F(MessageBoxFlow, BoxIsDrawnFromItsArts) {
  CGump* box = ShowMessageBox("Hello there", nullptr, 0, 0, 0, 0);
  int32_t aw = 0, ah = 0, bw = 0, bh = 0;
  GetGumpSize(2600, aw, ah);
  GetGumpSize(1150, bw, bh);
  ASSERT_GT(aw, 0);
  ASSERT_GT(bw, 0);
  const int32_t w = 2 * aw + 115, h = 2 * ah + 33;
  const int32_t x = 320 - w / 2, y = 240 - h / 2;
  EXPECT_EQ(box->x, x);
  EXPECT_EQ(box->y, y);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  // Frame: the corner art at the box's corner, the edge art along its top.
  EXPECT_EQ(Presented(x, y), ArtPixel(2600, 0, 0));
  EXPECT_EQ(Presented(x + aw + 5, y + 1), ArtPixel(2601, 5, 1));
  EXPECT_EQ(Presented(x + w - 1, y + h - 1), ArtPixel(2608, aw - 1, ah - 1));
  EXPECT_EQ(Presented(x - 1, y), 0);
  // Text: inside (44, 44, 159, 77) something differs from the centre art.
  const uint16_t centre = ArtPixel(2604, 0, 0);
  int text = 0;
  for (int32_t ty = y + 44; ty < y + 60; ++ty)
    for (int32_t tx = x + 44; tx < x + w && tx < x + 159; ++tx) text += Presented(tx, ty) != centre;
  EXPECT_GT(text, 0);
  // Button: art 1153 at ((w - bw) / 2, h - 2 x bh).
  const int32_t bx = x + (w - bw) / 2, by = y + h - 2 * bh;
  for (const auto& [px, py] : {std::pair{0, 0}, std::pair{bw - 1, bh - 1}, std::pair{15, 6}})
    EXPECT_EQ(Presented(bx + px, by + py), ArtPixel(1153, px, py)) << px << "," << py;
  EXPECT_NE(Presented(bx + 15, by + 6), Presented(bx + 2, by + 2));  // the "OK" on the face
}

TEST_F(MessageBoxFlow, EnterThroughTheQueueConfirms) {
  auto* field = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  field->Link(nullptr);
  auto* owner = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  owner->Link(nullptr);
  owner->visible = 0;
  SetFocusGump(field);
  GumpHandle box(ShowMessageBox("Press Enter", owner, 1, 0, 0, 0));
  WaitingBox = box.Get();
  EXPECT_EQ(FocusedGump.Get(), box.Get());
  Post(platform::kMsgChar, 0, 0, 13);
  Drain();
  EXPECT_EQ(box.Get(), nullptr);
  EXPECT_EQ(owner->visible, 1);
  EXPECT_EQ(FocusedGump.Get(), field);
  EXPECT_FALSE(HasModalBox());
}

TEST_F(MessageBoxFlow, ClickOnTheButtonThroughTheQueueConfirms) {
  GumpHandle first(ShowMessageBox("First", nullptr, 0, 0, 0, 0));
  Post(platform::kMsgChar, 0, 0, 13);
  Drain();
  ASSERT_EQ(first.Get(), nullptr);
  GumpHandle second(ShowMessageBox("Second", nullptr, 0, 0, 0, 0));
  CButtonGump* button = static_cast<CWaitingGump*>(second.Get())->Button();
  int32_t bx = 0, by = 0;
  button->LocalToScreen(bx, by);
  // A press beside the button on the box does nothing.
  ClickAt(bx - 5, by + 2);
  EXPECT_NE(second.Get(), nullptr);
  ClickAt(bx + button->width / 2, by + button->height / 2);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  EXPECT_EQ(ModalGump.Get(), nullptr);
}

// A window with a close button that deletes the window, clicked through the
// queue: the button, its window and the pointer state go cleanly.
TEST_F(MessageBoxFlow, CloseButtonDeletesItsWindowThroughTheQueue) {
  auto* window = new CGump(50, 60, 0, nullptr, 1, 200, 100);
  window->rowStride = 200;
  if (GumpImage* image = window->SetFrameImage(0, 200, 100))
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x1234));
  window->Link(nullptr);
  auto* close = new CButtonGump(150, 10, 0, CButtonGump::kPush, 0, DeleteGump, 1153, 1155, 0);
  close->hoverArt = 1154;
  close->Link(window);
  GumpHandle windowHandle(window), closeHandle(close);
  OnMouseMove(210, 75);
  UpdateMouseHover();
  EXPECT_EQ(HoverGump.Get(), close);
  EXPECT_EQ(close->hovered, 1);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(Presented(205, 75), GetGumpPixel(1154, 5, 5));  // the hover look
  ClickAt(210, 75);
  EXPECT_EQ(windowHandle.Get(), nullptr);
  EXPECT_EQ(closeHandle.Get(), nullptr);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  EXPECT_EQ(HoverGump.Get(), nullptr);
  UpdateMouseHover();  // nothing left under the pointer
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(Presented(205, 75), 0);
}

}  // namespace
