// The main window as the rest of the client sees it: the game-area and
// client sizes, the title, the modifier keys of the last key-down, the
// display-switch flag and message boxes. The window itself and its message
// handling belong to the application.
#pragma once

#include <cstdint>
#include <functional>

// Set while the display switches between windowed and full screen.
extern bool DisplaySwitchFlag;
// Set once the main window has been destroyed (shutdown): screens that
// would open another screen as they go open none.
extern bool MainWindowDestroyedFlag;
// The Ctrl, Shift and Alt states read at the last key-down.
extern bool CtrlKeyDown;
extern bool ShiftKeyDown;
extern bool AltKeyDown;
// The client (back-buffer) size: the game area unless resizing is allowed.
extern int32_t g_ClientWidth;
extern int32_t g_ClientHeight;

// The product name the title starts with.
inline constexpr const char* kProductName = "Veltra Online";
// Sets the title to kProductName, or kProductName, " - " and the text.
void SetWindowTitleSuffix(const char* text);
// Shows the narrow text as the window title (at most 500 characters).
void SetWindowTitleText(const char* text);

// A message box with an OK button; with exitFlag non-zero the process then
// ends with code 1.
void ShowMessageA(const char* text, const char* caption, int exitFlag);
void ShowMessageW(const char16_t* text, const char16_t* caption, int exitFlag);
// Moves the window to (x, y) where the window system allows it, and sizes
// it so that its client area is width by height.
void SetWindowClientSize(int x, int y, int width, int height);
// A size the window system reports is never taken beyond this.
inline constexpr int32_t kMaxClientSide = 16384;

// The game area: 640x480 or 800x600.
int GetScreenWidth();
int GetScreenHeight();
int GetScreenHalfWidth();
int GetScreenHalfHeight();
// Chooses the game area (800x600, or 640x480 for any other size), then
// calls the handler the screen registered so the back buffer follows.
void SetScreenResolution(int width, int height);
void SetScreenResolutionHandler(std::function<void()> handler);
int GetClientWidth();
int GetClientHeight();

// Switches between windowed and full screen through the main window's
// display command, which the application registers.
void ToggleFullScreen();
void SetToggleFullScreenHandler(std::function<void()> handler);
// The main window's two display switches, run at once (not posted), which
// the application registers; without them nothing switches.
void SwitchDisplayToFullScreen();
void SwitchDisplayToWindowed();
void SetDisplaySwitchHandlers(std::function<void()> toFullScreen,
                              std::function<void()> toWindowed);
