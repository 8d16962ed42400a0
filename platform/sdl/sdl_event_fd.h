// Private to the SDL display.
#pragma once

struct SDL_Window;

namespace platform::detail {

// The window system connection's descriptor of the window's display, -1
// when the video driver has none the loop can watch.
int SdlWindowEventDescriptor(SDL_Window* window);
// True for the video drivers that deliver no window-system events at all.
bool SdlDriverHasNoEvents();

}  // namespace platform::detail
