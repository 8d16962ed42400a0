#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/backend.h"
#include "platform/named_objects.h"
#include "temp_dir.h"
#include "tests/support/process_helpers.h"

namespace {

using platform::Message;

class PlatformHeadlessDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetNamedObjectDirectory(dir_.path);
    platform::InitDisplay(true);
    display_ = platform::GetHeadlessDisplay();
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    platform::ResetDisplay();
    platform::SetNamedObjectDirectory("");
  }
  platform_test::TempDir dir_;
  platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(PlatformHeadlessDisplay, MessageBoxesAreRecorded) {
  EXPECT_EQ(
      platform::ShowMessageBox("Error", "cannot\x1b[2J connect", platform::MessageBoxIcon::Error),
      1);
  ASSERT_EQ(display_->MessageBoxes().size(), 1u);
  EXPECT_EQ(display_->MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(display_->MessageBoxes()[0].text, "cannot\x1b[2J connect");
  EXPECT_EQ(display_->MessageBoxes()[0].icon, platform::MessageBoxIcon::Error);
  display_->ClearMessageBoxes();
  EXPECT_TRUE(display_->MessageBoxes().empty());

  platform::ResetDisplay();  // with no display, a headless one takes the box
  EXPECT_FALSE(platform::IsDisplayInitialised());
  platform::ShowMessageBox("c", "t");
  ASSERT_NE(platform::GetHeadlessDisplay(), nullptr);
  EXPECT_EQ(platform::GetHeadlessDisplay()->MessageBoxes().size(), 1u);
}

TEST_F(PlatformHeadlessDisplay, PresentKeepsTheLastFramePacked) {
  const uint16_t first[] = {1, 2, 3};
  display_->Present(first, 3, 1, 3, platform::PixelLayout::Rgb555);
  const uint16_t pitched[] = {10, 11, 12, 0xDEAD, 20, 21, 22, 0xDEAD};  // pitch 4
  display_->Present(pitched, 3, 2, 4, platform::PixelLayout::Rgb565);
  EXPECT_EQ(display_->PresentCount(), 2u);
  EXPECT_EQ(display_->LastFrame(), (std::vector<uint16_t>{10, 11, 12, 20, 21, 22}));
  EXPECT_EQ(display_->LastFrameWidth(), 3);
  EXPECT_EQ(display_->LastFrameHeight(), 2);
  EXPECT_EQ(display_->LastFrameLayout(), platform::PixelLayout::Rgb565);
  display_->Present(pitched, 3, 2, 2, platform::PixelLayout::Rgb565);  // pitch < width: ignored
  EXPECT_EQ(display_->PresentCount(), 2u);
}

TEST_F(PlatformHeadlessDisplay, TerminationBecomesQuitThenClose) {
  platform::InstallTerminationHandlers();
  Message m;
  EXPECT_FALSE(display_->PeekMessage(m));
  std::raise(SIGTERM);
  EXPECT_TRUE(platform::TerminationRequested());
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgQuit);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_FALSE(platform::TerminationRequested());
  EXPECT_FALSE(display_->PeekMessage(m));

  ASSERT_TRUE(display_->CreateMainWindow("TermTest", "t", 640, 480));
  std::raise(SIGINT);
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgClose);
}

// A box that stays up ends on a termination signal as if it had been
// dismissed; the request then takes its normal path (a quit message here).
TEST_F(PlatformHeadlessDisplay, TerminationSignalEndsAModalBox) {
  platform::InstallTerminationHandlers();
  display_->SetMessageBoxesWait(true);
  const pid_t self = getpid();
  std::thread signaller([self] {
    // Once the box's process exists; a signal before it would end the box
    // the same way (a pending request shows no box).
    testsupport::WaitForChildProcess(self, 10000);
    kill(self, SIGTERM);
  });
  EXPECT_EQ(display_->ShowMessageBox("ERROR", "held up", platform::MessageBoxIcon::Error), 1);
  signaller.join();
  EXPECT_TRUE(testsupport::ChildProcesses(self).empty());  // the box's process is gone
  Message m;
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgQuit);

  // With a request pending no box waits at all.
  std::raise(SIGINT);
  EXPECT_EQ(display_->ShowMessageBox("ERROR", "not held", platform::MessageBoxIcon::Error), 1);
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgQuit);
  display_->SetMessageBoxesWait(false);
}

// The SDL box under a private X server: SIGINT or SIGTERM ends the client
// that shows it, whichever process of its the signal reaches first.
TEST(PlatformSdlDisplay, TerminationSignalEndsAMessageBox) {
  testsupport::XvfbServer server;
  if (!server.Ok()) GTEST_SKIP() << "no X server for the test (Xvfb)";
  // Runs a client that shows a box and sends it `signal`: its exit code.
  auto run = [&server](int signal) -> std::optional<int> {
    int ready[2];
    if (pipe(ready) != 0) return std::nullopt;
    const pid_t client = fork();
    if (client < 0) return std::nullopt;
    if (client == 0) {
      close(ready[0]);
      ::setenv("DISPLAY", server.Display().c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::setpgid(0, 0);
      auto display = platform::detail::CreateSdlDisplay();
      if (!display) ::_exit(77);
      platform::InstallTerminationHandlers();
      const char byte = 1;
      (void)!write(ready[1], &byte, 1);
      display->ShowMessageBox("ERROR", "Another instance of VL is already running.",
                              platform::MessageBoxIcon::Error);
      ::_exit(platform::TerminationRequested() ? 3 : 4);
    }
    close(ready[1]);
    char byte = 0;
    const bool isReady = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (isReady) {
      // The box is up once the client has a child that leads a process
      // group of its own (helpers the display code starts do not). A signal
      // that comes earlier ends the box the same way.
      for (int waited = 0; waited < 10000; waited += 10) {
        bool box = false;
        for (pid_t p : testsupport::ChildProcesses(client))
          box = box || testsupport::ProcessGroupOf(p) == p;
        if (box) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    // Ctrl+C reaches the terminal's process group; SIGTERM the client alone.
    kill(signal == SIGINT ? -client : client, signal);
    return testsupport::WaitForExit(client, 20000);
  };
  for (int signal : {SIGINT, SIGTERM}) {
    std::optional<int> code;
    // A server that is still starting may refuse the first connection.
    for (int attempt = 0; attempt < 3 && (!code || *code == 77); ++attempt) code = run(signal);
    ASSERT_TRUE(code.has_value()) << "the client did not end";
    if (*code == 77) GTEST_SKIP() << "SDL cannot open the X server";
    EXPECT_EQ(*code, 3) << signal;
  }
}

// A window under a private X server, left to rest until its connection is
// quiet: what is queued after such a rest is read at once, and what the
// window system sends afterwards (the answer to a resize) ends the next rest
// and is read in that pass. The child's exit code tells what went wrong.
TEST(PlatformSdlDisplay, WhatArrivesAfterAQuietRestIsReadInTheNextPass) {
  testsupport::XvfbServer server;
  if (!server.Ok()) GTEST_SKIP() << "no X server for the test (Xvfb)";
  platform_test::TempDir dir;
  auto run = [&]() -> std::optional<int> {
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
      ::setenv("DISPLAY", server.Display().c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      platform::SetNamedObjectDirectory(dir.path);
      auto display = platform::detail::CreateSdlDisplay();
      if (!display || !display->CreateMainWindow("SdlRestTest", "t", 64, 48)) ::_exit(77);
      Message m;
      // Every message read, then rests until one ends on its time-out.
      auto settle = [&]() {
        for (int i = 0; i < 200; ++i) {
          while (display->PeekMessage(m)) {
          }
          if (display->WaitForWork({}, 20) == platform::WakeReason::TimedOut) return true;
        }
        return false;
      };
      if (!settle()) ::_exit(10);
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.state = SDL_PRESSED;
      key.key.keysym.scancode = SDL_SCANCODE_A;
      key.key.keysym.sym = SDLK_a;
      SDL_PushEvent(&key);
      if (!display->PeekMessage(m) || m.kind != platform::kMsgKeyDown || m.wParam != 'A')
        ::_exit(11);
      if (!settle()) ::_exit(12);
      display->SetClientSize(100, 80);
      for (int pass = 0; pass < 100; ++pass) {
        while (display->PeekMessage(m)) {
          if (m.kind == platform::kMsgSize && m.x == 100 && m.y == 80) ::_exit(0);
        }
        display->WaitForWork({}, 100);
      }
      ::_exit(13);
    }
    return testsupport::WaitForExit(child, 60000);
  };
  std::optional<int> code;
  // A server that is still starting may refuse the first connection.
  for (int attempt = 0; attempt < 3 && (!code || *code == 77); ++attempt) code = run();
  ASSERT_TRUE(code.has_value()) << "the client did not end";
  if (*code == 77) GTEST_SKIP() << "SDL cannot open the X server";
  EXPECT_EQ(*code, 0) << "10/12: never quiet; 11: a queued key was not read; 13: no resize";
}

TEST_F(PlatformHeadlessDisplay, WindowClassIsVisibleWhileTheWindowLives) {
  EXPECT_FALSE(platform::FindWindowByClass("Main Class"));
  ASSERT_TRUE(display_->CreateMainWindow("Main Class", "Title", 640, 480));
  EXPECT_TRUE(platform::FindWindowByClass("Main Class"));
  EXPECT_EQ(display_->Title(), "Title");
  display_->PostMessage(Message{.kind = platform::kMsgCommand, .wParam = 7});
  display_->DestroyMainWindow();
  EXPECT_FALSE(platform::FindWindowByClass("Main Class"));
  Message m;
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgCommand);
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgDestroy);
}

TEST_F(PlatformHeadlessDisplay, ScreenshotIsAnRgbPng) {
  // White, pure blue, pure 6-bit green in 565.
  const uint16_t frame[] = {0xFFFF, 0x001F, 0x07E0};
  display_->Present(frame, 3, 1, 3, platform::PixelLayout::Rgb565);
  const std::string path = dir_ / "shot.png";
  ASSERT_TRUE(display_->WriteScreenshot(path));

  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 255, 255, 0, 0, 255, 0, 255, 0}));

  EXPECT_FALSE(platform::WriteFramePng(path, frame, 0, 1, 0, platform::PixelLayout::Rgb555));
}

TEST_F(PlatformHeadlessDisplay, DesktopDepthFromTheEnvironment) {
  EXPECT_EQ(display_->DesktopBitsPerPixel(), 32);
  ::setenv("VL_HEADLESS_DEPTH", "16", 1);
  EXPECT_EQ(platform::HeadlessDisplay().DesktopBitsPerPixel(), 16);
  ::setenv("VL_HEADLESS_DEPTH", "16x", 1);
  EXPECT_EQ(platform::HeadlessDisplay().DesktopBitsPerPixel(), 32);
  ::unsetenv("VL_HEADLESS_DEPTH");
}

// The SDL backend's event translation, through SDL's dummy video driver.
TEST(PlatformSdlDisplay, TranslatesKeysTextAndWheel) {
  platform_test::TempDir dir;
  platform::SetNamedObjectDirectory(dir.path);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto display = platform::detail::CreateSdlDisplay();
  if (!display) GTEST_SKIP() << "no SDL video driver";
  ASSERT_TRUE(display->CreateMainWindow("SdlTest", "t", 64, 48));
  EXPECT_TRUE(platform::FindWindowByClass("SdlTest"));
  Message m;
  while (display->PeekMessage(m)) {
  }

  auto key = [](Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
  key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, KMOD_NONE);  // a layout with 'a' there
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 1);
  key(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE);
  key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
  key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE);
  key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM);
  key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // é, a malformed overlong '/', €, an emoji outside the BMP, a stray
  // continuation byte, then 'z'.
  std::strcpy(text.text.text, "\xC3\xA9\xC0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80\x80z");
  SDL_PushEvent(&text);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  SDL_PushEvent(&wheel);

  const uint32_t up = (1u << 30) | (1u << 31);
  const struct {
    uint32_t kind;
    uint64_t wParam;
    int64_t lParam;  // -1: not checked
  } expected[] = {
      {platform::kMsgKeyDown, 'A', 1 | (0x1E << 16)},
      {platform::kMsgKeyDown, 'A', 1 | (0x10 << 16)},
      {platform::kMsgKeyDown, platform::vk::kReturn, 1 | (0x1C << 16) | (1 << 30)},
      {platform::kMsgChar, 13, -1},
      {platform::kMsgKeyUp, platform::vk::kUp, 1 | (0x48 << 16) | (1 << 24) | up},
      {platform::kMsgSysKeyDown, 0x73, 1 | (0x3E << 16) | (1 << 29)},
      {platform::kMsgKeyDown, platform::vk::kUp, -1},  // Num Lock off
      {platform::kMsgKeyDown, 0x68, -1},               // numpad 8
      {platform::kMsgKeyDown, 0xBA, -1},
      {platform::kMsgChar, 0xE9, -1},
      {platform::kMsgChar, 0x20AC, -1},
      {platform::kMsgChar, 0xD83D, -1},
      {platform::kMsgChar, 0xDE00, -1},
      {platform::kMsgChar, 'z', -1},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(display->PeekMessage(m));
    EXPECT_EQ(m.kind, e.kind);
    EXPECT_EQ(m.wParam, e.wParam) << "kind " << e.kind;
    if (e.lParam >= 0) {
      EXPECT_EQ(m.lParam, e.lParam) << "vk " << e.wParam;
    }
  }
  ASSERT_TRUE(display->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgMouseWheel);
  EXPECT_EQ(m.wheelDelta, -240);

  display->DestroyMainWindow();
  EXPECT_FALSE(platform::FindWindowByClass("SdlTest"));
  display.reset();
  platform::SetNamedObjectDirectory("");
}

}  // namespace
