// Stand-ins for login front-end services that later work builds.
#include "frontend/credits.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/splash.h"
#include "frontend/video.h"

#include "core/session.h"

// No splash art yet: goes straight to the main menu; the callback is not called.
void ShowSplash(int32_t, uint32_t, void (*)()) { ShowMainMenuGump(); }
// No video plays.
bool IsVideoPlaying() { return false; }
// Nothing to close.
void CloseVideo() {}
// An empty video screen.
CVideoScreenGump::CVideoScreenGump(const char*, int, int) {}
CVideoScreenGump::~CVideoScreenGump() = default;
// No credits: returns at once.
CCreditsScreen::CCreditsScreen() = default;
CCreditsScreen::~CCreditsScreen() = default;
int32_t CCreditsScreen::Run() { return 0; }
// No intro video: shows the login screen again and goes.
CIntroScreenGump::CIntroScreenGump(int32_t, int32_t) { ShowMainMenuGump(); }
CIntroScreenGump::~CIntroScreenGump() = default;

#include "core/window_state.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
// The art alone, centred and modal; the message is not drawn yet.
CIGRSaveGump::CIGRSaveGump(int32_t number) : CGump(0, 0, 0, nullptr, 1, 0, 0) {
  debugName = "IGR save gump";
  messageNumber = number;
  int32_t w = 0, h = 0;
  GetGumpSize(2070, w, h);
  width = rowStride = w;
  height = h;
  x = GetScreenHalfWidth() - w / 2;
  y = GetScreenHalfHeight() - h / 2;
  if (GumpImage* image = SetFrameImage(0, w, h))
    DrawGumpClipped(SpanCopyTransparent, 2070, GumpRect{0, 0, w, h}, 0, 0, image->pixels.data(),
                    image->width, image->height);
  ModalGump = this;
}
CIGRSaveGump::~CIGRSaveGump() {
  if (ModalGump.Get() == this) ModalGump.Reset();
}

#include <string>

#include "frontend/race_change.h"
#include "net/pending_calls.h"
GumpHandle g_RaceChangeGump;
// Records the screen's values; nothing is drawn yet.
CRaceChangeGump::CRaceChangeGump(uint8_t s, uint8_t r) : sex(s), race(r) {
  debugName = "race change gump";
  NotePendingCall("CRaceChangeGump:" + std::to_string(s) + ":" + std::to_string(r));
}
