// Stand-ins for login front-end services that later work builds.
#include "frontend/front_end.h"
#include "frontend/splash.h"
#include "frontend/video.h"

#include "core/session.h"
#include "ui/ascii_font.h"
#include "ui/frames.h"
#include "ui/gump.h"

// No splash art yet: goes straight to the main menu; the callback is not called.
void ShowSplash(int32_t, uint32_t, void (*)()) { ShowMainMenuGump(); }
// No video plays.
bool IsVideoPlaying() { return false; }
// Nothing to close.
void CloseVideo() {}
// An empty video screen.
CVideoScreenGump::CVideoScreenGump(const char*, int, int) {}
CVideoScreenGump::~CVideoScreenGump() = default;
bool InWorldFlag = false;
bool DoNotRememberFlag = false;

// Until the login screen exists: a framed box with one line of text, drawn
// from the data's gump art 1..9 (a nine-piece frame) and an 8-bit font.
void ShowMainMenuGump() {
  CGump* box = new CGump(170, 190, 0, nullptr, 1, 300, 100);
  box->rowStride = box->width;
  if (GumpImage* image = box->SetFrameImage(0, box->width, box->height)) {
    DrawNineSliceFill(1, *image, 1);
    const int32_t font = AsciiFontExists(1) ? 1 : 0;
    const GumpRect clip{0, 0, image->width, image->height};
    DrawAsciiText(24, 56, font, 0, "Welcome", image->pixels.data(), image->width, clip);
  }
  box->Link(nullptr);
}
