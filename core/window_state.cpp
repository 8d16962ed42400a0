/*
 * Holds process-wide window and keyboard state and forwards window requests. Titles, message
 * boxes, position and client size go to the platform layer, with wide text turned into UTF-8 on
 * the way. Resolution and full-screen changes go instead to callbacks that other code registers
 * through the setters; until one is set, the matching request calls nothing.
 */
#include "core/window_state.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/text.h"
#include "platform/display.h"

bool DisplaySwitchFlag = false;
bool MainWindowDestroyedFlag = false;
bool CtrlKeyDown = false;
bool ShiftKeyDown = false;
bool AltKeyDown = false;
int32_t g_ClientWidth = 640;
int32_t g_ClientHeight = 480;

namespace {

int32_t g_ScreenWidth = 640;
int32_t g_ScreenHeight = 480;
// The handler is a function-local static, constructed on first use, so it can be set even from
// another file's static initialization.
std::function<void()>& ScreenResolutionHandler() {
  static std::function<void()> handler;
  return handler;
}
std::function<void()>& ToggleFullScreenHandler() {
  static std::function<void()> handler;
  return handler;
}
std::function<void()>& ToFullScreenHandler() {
  static std::function<void()> handler;
  return handler;
}
std::function<void()>& ToWindowedHandler() {
  static std::function<void()> handler;
  return handler;
}

std::string WideToUtf8String(const char16_t* text) {
  if (!text) return {};
  const size_t need = WideToUtf8(nullptr, text, 0);
  // The measured size already includes the NUL; the extra byte is the spare one that WideToUtf8
  // demands. For "abc" need is 4, the buffer has 5 bytes, 4 are written and the string is cut to
  // 3.
  std::string out(need + 1, '\0');
  const size_t wrote = WideToUtf8(out.data(), text, out.size());
  out.resize(wrote > 0 ? wrote - 1 : 0);
  return out;
}

}  // namespace

// The title as the client builds it: widened (at most 500 characters) and
// shown as UTF-8.
void SetWindowTitleText(const char* text) {
  std::array<char16_t, 501> wide{};
  AsciiToWideN(wide.data(), text ? text : "", 500);
  platform::GetDisplay().SetTitle(WideToUtf8String(wide.data()));
}

void SetWindowTitleSuffix(const char* text) {
  if (text) {
    // The product name and the separator count towards the 500 characters, so a long suffix is cut
    // at its end.
    SetWindowTitleText((std::string(kProductName) + " - " + text).c_str());
  } else {
    SetWindowTitleText(kProductName);
  }
}

void ShowMessageA(const char* text, const char* caption, int exitFlag) {
  platform::ShowMessageBox(caption ? caption : "", text ? text : "");
  // std::exit runs static destructors and atexit functions but does not unwind the stack, so
  // destructors of the callers' local objects do not run.
  if (exitFlag) std::exit(1);
}

void ShowMessageW(const char16_t* text, const char16_t* caption, int exitFlag) {
  platform::ShowMessageBox(WideToUtf8String(caption), WideToUtf8String(text));
  if (exitFlag) std::exit(1);
}

void SetWindowClientSize(int x, int y, int width, int height) {
  // The window goes where it is asked wherever the window system lets a
  // client place its window (some compositors place every window
  // themselves, and the request is then without effect).
  platform::Display& display = platform::GetDisplay();
  display.SetWindowPosition(x, y);
  // The position is applied in any case, the size only when both sides are positive.
  if (width > 0 && height > 0)
    display.SetClientSize(std::min(width, kMaxClientSide), std::min(height, kMaxClientSide));
}

int GetScreenWidth() { return g_ScreenWidth; }
int GetScreenHeight() { return g_ScreenHeight; }
int GetScreenHalfWidth() { return g_ScreenWidth / 2; }
int GetScreenHalfHeight() { return g_ScreenHeight / 2; }

void SetScreenResolution(int width, int height) {
  if (width == 800 && height == 600) {
    g_ScreenWidth = 800;
    g_ScreenHeight = 600;
  } else {
    // Every other request falls back to this size, so 1024 by 768 gives 640 by 480.
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
  }
  // Both sides are stored before the call, so the handler can read the new size through the
  // getters. It also runs when the size did not change.
  if (ScreenResolutionHandler()) ScreenResolutionHandler()();
}

void SetScreenResolutionHandler(std::function<void()> handler) {
  ScreenResolutionHandler() = std::move(handler);
}

int GetClientWidth() { return g_ClientWidth; }
int GetClientHeight() { return g_ClientHeight; }

void ToggleFullScreen() {
  if (ToggleFullScreenHandler()) ToggleFullScreenHandler()();
}

void SetToggleFullScreenHandler(std::function<void()> handler) {
  ToggleFullScreenHandler() = std::move(handler);
}

void SwitchDisplayToFullScreen() {
  if (ToFullScreenHandler()) ToFullScreenHandler()();
}
void SwitchDisplayToWindowed() {
  if (ToWindowedHandler()) ToWindowedHandler()();
}
void SetDisplaySwitchHandlers(std::function<void()> toFullScreen,
                              std::function<void()> toWindowed) {
  // Both handlers are replaced together; passing an empty function turns the matching switch into
  // a call without effect.
  ToFullScreenHandler() = std::move(toFullScreen);
  ToWindowedHandler() = std::move(toWindowed);
}
