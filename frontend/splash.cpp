// The splash screen.
#include "frontend/splash.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/world_view.h"

GumpHandle ShowSplashTarget;

namespace {
// Set once a splash was made in this run.
bool g_splashShown = false;
}  // namespace

void ShowSplash(int32_t artId, uint32_t durationMs, SplashCallback callback) {
  if (g_splashShown) return;
  g_splashShown = true;
  auto* splash = new CSplashGump(artId, durationMs, callback);
  splash->Link(nullptr);
  ShowSplashTarget = splash;
  ModalGump = splash;
}

void ResetSplashForTests() {
  delete ShowSplashTarget.Get();
  ShowSplashTarget.Reset();
  g_splashShown = false;
}

CSplashGump::CSplashGump(int32_t art, uint32_t durationMs, SplashCallback done)
    : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "Splash gump";
  startTime = ClockNow();
  duration = durationMs;
  splashArt = art;
  callback = done;
  artId = art;
  InWorldFlag = false;
  ViewportOffset.x = 0;
  ViewportOffset.y = 0;
  SetScreenResolution(640, 480);
  RequestFullViewRedraw();
  // The new size takes effect in full screen only through a mode switch.
  if (FullScreenFlag) {
    ToggleFullScreen();
    ToggleFullScreen();
  }
  RebuildBackBufferDC();
  SetWindowClientSize(0, 0, 640, 480);
  RequestFullViewRedraw();
  g_Config.allowWindowResize = false;
  // Without resizing the frames are the game area's size, whether or not
  // the window system reports the new client size.
  if (!FullScreenFlag) {
    g_ClientWidth = GetScreenWidth();
    g_ClientHeight = GetScreenHeight();
    RebuildBackBufferDC();
  }
  rowStride = 640;
  GumpImage* image = SetFrameImage(0, 640, 480);
  ClearGameArea();
  if (image) DrawGump(SpanCopy, art, 0, 0, image->pixels.data(), image->width, image->height);
}

CSplashGump::~CSplashGump() {
  if (ModalGump.Get() == this) ModalGump.Reset();
}

void CSplashGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

void CSplashGump::Update() {
  if (TickDiff(ClockNow(), startTime) < duration) return;
  if (ModalGump.Get() == this) ModalGump.Reset();
  const SplashCallback done = callback;
  const int32_t art = splashArt;
  delete this;
  if (done) done(art);
}
