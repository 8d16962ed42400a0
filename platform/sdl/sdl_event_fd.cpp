// The descriptor on which a window's events arrive, for the message loop's
// rest. Kept apart from the display because the window system's headers
// define names (None, Status, Bool) that clash with the client's own.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/sdl/sdl_event_fd.h"

namespace platform::detail {

int SdlWindowEventDescriptor(SDL_Window* window) {
  if (!window) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

bool SdlDriverHasNoEvents() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr &&
         (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

}  // namespace platform::detail
