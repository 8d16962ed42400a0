// Stand-ins for login front-end services that later work builds.
#include "frontend/front_end.h"
#include "frontend/splash.h"
#include "frontend/video.h"

// No splash is shown and its callback is not called yet.
void ShowSplash(int32_t, uint32_t, void (*)()) {}
// No video plays.
bool IsVideoPlaying() { return false; }
// Nothing to close.
void CloseVideo() {}
// An empty video screen.
CVideoScreenGump::CVideoScreenGump(const char*, int, int) {}
CVideoScreenGump::~CVideoScreenGump() = default;
bool InWorldFlag = false;
bool DoNotRememberFlag = false;
