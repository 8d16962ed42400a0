// The SDL2 display: one window, SDL events translated into the client's
// messages (Windows virtual keys and key data), and the 16-bit back buffer
// shown through a streaming texture.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/frame_changes.h"
#include "platform/sdl/sdl_event_fd.h"
#include "platform/named_objects.h"

namespace platform {
namespace {

// Mouse flags the client expects in wParam.
constexpr uint64_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08,
                   kMkMButton = 0x10;

struct KeyInfo {
  SDL_Scancode scancode;
  uint8_t vk;
  uint8_t scan;  // PC set-1 scan code
  bool extended;
};

// Physical keys: the virtual key for the US layout, the set-1 scan code and
// whether the key sends the extended prefix.
constexpr KeyInfo kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x09, 0x0F, false},
    {SDL_SCANCODE_SPACE, 0x20, 0x39, false},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A, false},
    {SDL_SCANCODE_F1, 0x70, 0x3B, false},
    {SDL_SCANCODE_F2, 0x71, 0x3C, false},
    {SDL_SCANCODE_F3, 0x72, 0x3D, false},
    {SDL_SCANCODE_F4, 0x73, 0x3E, false},
    {SDL_SCANCODE_F5, 0x74, 0x3F, false},
    {SDL_SCANCODE_F6, 0x75, 0x40, false},
    {SDL_SCANCODE_F7, 0x76, 0x41, false},
    {SDL_SCANCODE_F8, 0x77, 0x42, false},
    {SDL_SCANCODE_F9, 0x78, 0x43, false},
    {SDL_SCANCODE_F10, 0x79, 0x44, false},
    {SDL_SCANCODE_F11, 0x7A, 0x57, false},
    {SDL_SCANCODE_F12, 0x7B, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46, false},
    {SDL_SCANCODE_PAUSE, 0x13, 0x45, false},
    {SDL_SCANCODE_INSERT, 0x2D, 0x52, true},
    {SDL_SCANCODE_HOME, 0x24, 0x47, true},
    {SDL_SCANCODE_PAGEUP, 0x21, 0x49, true},
    {SDL_SCANCODE_DELETE, 0x2E, 0x53, true},
    {SDL_SCANCODE_END, 0x23, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0x51, true},
    {SDL_SCANCODE_RIGHT, 0x27, 0x4D, true},
    {SDL_SCANCODE_LEFT, 0x25, 0x4B, true},
    {SDL_SCANCODE_DOWN, 0x28, 0x50, true},
    {SDL_SCANCODE_UP, 0x26, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C, true},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x62, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x63, 0x51, false},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D, false},
    {SDL_SCANCODE_KP_7, 0x67, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x68, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x69, 0x49, false},
    {SDL_SCANCODE_KP_0, 0x60, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53, false},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A, false},
    {SDL_SCANCODE_LALT, 0x12, 0x38, false},
    {SDL_SCANCODE_RCTRL, 0x11, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, 0x10, 0x36, false},
    {SDL_SCANCODE_RALT, 0x12, 0x38, true},
};

const KeyInfo* FindKey(SDL_Scancode sc) {
  for (const KeyInfo& k : kKeys)
    if (k.scancode == sc) return &k;
  return nullptr;
}

// Letters, digits and punctuation follow the active layout, as Windows'
// virtual keys do; everything else is positional.
uint8_t LayoutVirtualKey(SDL_Keycode sym) {
  if (sym >= 'a' && sym <= 'z') return static_cast<uint8_t>(sym - 'a' + 'A');
  if (sym >= '0' && sym <= '9') return static_cast<uint8_t>(sym);
  switch (sym) {
    case ';':
      return 0xBA;
    case '=':
      return 0xBB;
    case ',':
      return 0xBC;
    case '-':
      return 0xBD;
    case '.':
      return 0xBE;
    case '/':
      return 0xBF;
    case '`':
      return 0xC0;
    case '[':
      return 0xDB;
    case '\\':
      return 0xDC;
    case ']':
      return 0xDD;
    case '\'':
      return 0xDE;
    default:
      return 0;
  }
}

// With Num Lock off the keypad digits are navigation keys.
uint8_t KeypadNavigation(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_0:
      return vk::kInsert;
    case SDL_SCANCODE_KP_PERIOD:
      return vk::kDelete;
    case SDL_SCANCODE_KP_1:
      return vk::kEnd;
    case SDL_SCANCODE_KP_2:
      return vk::kDown;
    case SDL_SCANCODE_KP_3:
      return vk::kNext;
    case SDL_SCANCODE_KP_4:
      return vk::kLeft;
    case SDL_SCANCODE_KP_5:
      return 0x0C;  // clear
    case SDL_SCANCODE_KP_6:
      return vk::kRight;
    case SDL_SCANCODE_KP_7:
      return vk::kHome;
    case SDL_SCANCODE_KP_8:
      return vk::kUp;
    case SDL_SCANCODE_KP_9:
      return vk::kPrior;
    default:
      return 0;
  }
}

// Appends the UTF-16 units of well-formed UTF-8; a malformed sequence
// (bad lead, missing or stray continuation, overlong form, surrogate, beyond
// U+10FFFF) is dropped and decoding resumes at the next byte.
void Utf8ToUtf16(const char* text, std::vector<char16_t>& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    size_t len;
    uint32_t cp, min;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      ++i;
      continue;
    }
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

// The largest rectangle of the frame's shape that fits the area, centred.
SDL_Rect FitRect(int areaW, int areaH, int frameW, int frameH) {
  if (areaW <= 0 || areaH <= 0 || frameW <= 0 || frameH <= 0) return {0, 0, areaW, areaH};
  int w = areaW, h = static_cast<int>(static_cast<int64_t>(areaW) * frameH / frameW);
  if (h > areaH) {
    h = areaH;
    w = static_cast<int>(static_cast<int64_t>(areaH) * frameW / frameH);
  }
  return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

class SdlDisplay final : public Display {
 public:
  ~SdlDisplay() override {
    DestroyMainWindow();
    if (waitCursor_) SDL_FreeCursor(waitCursor_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool IsHeadless() const override { return false; }

  bool CreateMainWindow(std::string_view className, std::string_view title, int clientWidth,
                        int clientHeight) override {
    if (window_) return false;
    title_ = std::string(title);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (fullScreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               clientWidth, clientHeight, flags);
    if (!window_) {
      std::fprintf(stderr, "cannot create the window: %s\n", SDL_GetError());
      return false;
    }
    eventFd_ = detail::SdlWindowEventDescriptor(window_);
    changes_.Invalidate();
    windowClass_ =
        NamedObject::Create("window-" + std::string(className), NamedHold::Exclusive).object;
    SDL_StartTextInput();
    return true;
  }

  void DestroyMainWindow() override {
    if (!window_) return;
    DestroyRenderer();
    if (source_) SDL_FreeSurface(source_);
    source_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    eventFd_ = -1;
    windowClass_.Release();
    PostMessage(Message{.kind = kMsgDestroy});
  }

  bool HasMainWindow() const override { return window_ != nullptr; }

  void SetTitle(std::string_view title) override {
    title_ = std::string(title);
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
  }
  std::string Title() const override { return title_; }

  void SetClientSize(int width, int height) override {
    if (window_) SDL_SetWindowSize(window_, width, height);
  }

  void GetClientSize(int& width, int& height) const override {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
  }

  void SetWindowPosition(int x, int y) override {
    if (window_) SDL_SetWindowPosition(window_, x, y);
  }

  void GetWindowPosition(int& x, int& y) const override {
    x = y = 0;
    if (window_) SDL_GetWindowPosition(window_, &x, &y);
  }

  void MaximizeWindow() override {
    if (window_) SDL_MaximizeWindow(window_);
  }

  bool IsMaximized() const override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
  }

  void TakeKeyboardFocus() override {
    if (window_) SDL_RaiseWindow(window_);
  }

  bool HasKeyboardFocus() const override {
    return window_ && SDL_GetKeyboardFocus() == window_;
  }

  bool SetFullScreen(bool on) override {
    if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      return false;
    changes_.Invalidate();
    fullScreen_ = on;  // without a window, applied when it is made
    return true;
  }
  bool IsFullScreen() const override { return fullScreen_; }

  void SetVSync(bool on) override {
    if (on != vsync_) changes_.Invalidate();  // the next frame goes whole by the other path
    vsync_ = on;  // the path is chosen by the next present
  }
  bool IsVSync() const override { return vsync_; }

  void ShowSystemCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
  bool IsSystemCursorShown() const override { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

  void SetWaitCursor(bool wait) override {
    if (wait && !waitCursor_) waitCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_Cursor* c = wait ? waitCursor_ : SDL_GetDefaultCursor();
    if (c) SDL_SetCursor(c);
  }

  int DesktopBitsPerPixel() const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
    // X8R8G8B8 counts 24 bits in 4 bytes; the client knows it as 32.
    const int bits = SDL_BITSPERPIXEL(mode.format);
    return bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : bits;
  }

  void DesktopSize(int& width, int& height) const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      width = 1024, height = 768;
      return;
    }
    width = mode.w, height = mode.h;
  }

  uint32_t DoubleClickTimeMs() const override { return 500; }

  bool PeekMessage(Message& out) override {
    if (detail::ConsumeTerminationRequest()) {
      out = Message{.kind = window_ ? uint32_t{kMsgClose} : uint32_t{kMsgQuit},
                    .time = SystemTickCount()};
      return true;
    }
    if (detail::HeadlessControlRunsFree()) detail::ServeReadyHeadlessControl(*this);
    if (PopFront(translated_, out)) return true;
    {
      std::lock_guard lock(postedMutex_);
      if (PopFront(posted_, out)) return true;
    }
    // Right after a rest that pumped the window system's connection and
    // then saw it stay quiet to the time-out, nothing new can be waiting
    // there: SDL's queue is read without pumping it again (the next rest
    // pumps before it waits).
    const bool pump = !quietSincePump_;
    SDL_Event e;
    while (pump ? SDL_PollEvent(&e) == 1
                : SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      Translate(e);
      if (PopFront(translated_, out)) return true;
    }
    quietSincePump_ = false;
    return false;
  }

  void PostMessage(const Message& msg) override {
    Message m = msg;
    m.time = SystemTickCount();
    std::lock_guard lock(postedMutex_);
    posted_.push_back(m);
  }

  WakeReason WaitForWork(std::span<SocketPoll> sockets, int timeoutMs) override {
    quietSincePump_ = false;
    for (SocketPoll& p : sockets) p.readable = p.writable = p.error = false;
    if (TerminationRequested() || !translated_.empty()) return WakeReason::Input;
    {
      std::lock_guard lock(postedMutex_);
      if (!posted_.empty()) return WakeReason::Input;
    }
    // Everything the window system has sent is read into SDL's queue first,
    // so that the descriptor below is quiet until something new arrives.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      return WakeReason::Input;
    int timeout = std::max(timeoutMs, 0);
    // A driver whose events cannot be watched is looked at every
    // millisecond, as the loop did before it rested.
    if (eventFd_ < 0 && !detail::SdlDriverHasNoEvents()) timeout = std::min(timeout, 1);
    int fds[2];
    size_t n = 0;
    if (eventFd_ >= 0) fds[n++] = eventFd_;
    const bool control = detail::HeadlessControlRunsFree();
    if (control) fds[n++] = detail::HeadlessControlDescriptor();
    const WakeReason why = detail::RestOnDescriptors(std::span<const int>(fds, n), sockets, timeout);
    if (why == WakeReason::TimedOut && control) detail::NoteHeadlessControlIdle();
    quietSincePump_ = why != WakeReason::Input && eventFd_ >= 0;
    return why;
  }

  void Present(const uint16_t* pixels, int width, int height, int pitch,
               PixelLayout layout) override {
    if (!window_ || !pixels || width <= 0 || height <= 0 || pitch < width) return;
    Show(changes_.Take(pixels, width, height, pitch, layout), width, height, layout);
  }

  void PresentChanged(const uint16_t* pixels, int width, int height, int pitch,
                      PixelLayout layout, std::span<const FrameRect> changed) override {
    if (!window_ || !pixels || width <= 0 || height <= 0 || pitch < width) return;
    Show(changes_.TakeChanged(pixels, width, height, pitch, layout, changed), width, height,
         layout);
  }

  // Pushes the changed rectangles of the frame just taken.
  void Show(std::span<const FrameRect> changed, int width, int height, PixelLayout layout) {
    if (changes_.Width() != width || changes_.Height() != height) return;  // refused
    frameW_ = width, frameH_ = height;
    if (changed.empty()) return;  // the window already shows this frame
    // The window's own surface is the cheapest way to show a software-drawn
    // picture: no renderer draws it again, and only the changed rectangles
    // travel to the window system. Waiting for the vertical blank needs the
    // renderer.
    if (!vsync_) {
      if (renderer_) DestroyRenderer();
      if (PresentToSurface(changed, layout)) return;
      changes_.Invalidate();  // nothing shown: the next frame goes whole
      return;
    }
    if (!renderer_ && !CreateRenderer()) {
      changes_.Invalidate();
      return;
    }
    PresentWithRenderer(changed, layout);
  }

  void PresentSame(const uint16_t* pixels, int width, int height, int pitch,
                   PixelLayout layout) override {
    if (!window_ || !pixels || width <= 0 || height <= 0 || pitch < width) return;
    // The window still shows this frame unless it lost it (Invalidate).
    if (changes_.Holds(width, height, layout)) return;
    Present(pixels, width, height, pitch, layout);
  }

  // The boxes run in a child process (detail::RunModalBoxInChild), so that
  // Ctrl+C or SIGTERM ends a box as if it had been dismissed.
  int ShowMessageBox(std::string_view caption, std::string_view text,
                     MessageBoxIcon icon) override {
    const Uint32 flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                         : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                           : SDL_MESSAGEBOX_INFORMATION;
    const std::string c(caption), t(text);
    SDL_Window* parent = window_;
    auto show = [&] { return SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), parent) != 0; };
    bool forkFailed = false;
    const std::optional<int> failed =
        detail::RunModalBoxInChild([&] { return show() ? 1 : 0; }, &forkFailed);
    if (forkFailed ? show() : failed.value_or(0) == 1) detail::PrintMessageBox(caption, text);
    return 1;
  }

  // Until the client draws a menu of its own: a message box with one
  // button per item that can be picked, and Cancel.
  // The menu tree flattened into one button per command, submenu labels
  // leading ("Player: Find Player"), without the accelerator marks.
  static void FlattenMenu(std::span<const PopupMenuItem> items, const std::string& prefix,
                          std::vector<std::pair<std::string, int>>& out) {
    for (const PopupMenuItem& item : items) {
      if (item.separator || item.greyed) continue;
      std::string label;
      for (char c : item.label)
        if (c != '&') label.push_back(c);
      const std::string full = prefix.empty() ? label : prefix + ": " + label;
      if (!item.children.empty()) {
        FlattenMenu(item.children, full, out);
      } else if (item.id != 0) {
        out.emplace_back(full, item.id);
      }
    }
  }

  int TrackPopupMenu(std::span<const PopupMenuItem> items) override {
    std::vector<std::pair<std::string, int>> flat;
    FlattenMenu(items, "", flat);
    if (flat.size() > 250) flat.resize(250);  // the answer travels as one byte
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < flat.size(); ++i)
      buttons.push_back({0, static_cast<int>(i + 1), flat[i].first.c_str()});
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"});
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = window_;
    data.title = "Veltra Online";
    data.message = "Choose:";
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    auto show = [&] {
      int picked = 0;
      return SDL_ShowMessageBox(&data, &picked) == 0 ? picked : 0;
    };
    bool forkFailed = false;
    const std::optional<int> answer = detail::RunModalBoxInChild(show, &forkFailed);
    const int picked = forkFailed ? show() : answer.value_or(0);
    return picked >= 1 && static_cast<size_t>(picked) <= flat.size() ? flat[size_t(picked) - 1].second
                                                                     : 0;
  }

  std::string ClipboardText() const override {
    char* text = SDL_GetClipboardText();
    std::string s = text ? text : "";
    SDL_free(text);
    return s;
  }

  void SetClipboardText(std::string_view utf8) override {
    SDL_SetClipboardText(std::string(utf8).c_str());
  }

  bool IsKeyDown(uint32_t virtualKey) const override {
    const SDL_Keymod mod = SDL_GetModState();
    if (virtualKey == vk::kShift) return (mod & KMOD_SHIFT) != 0;
    if (virtualKey == vk::kControl) return (mod & KMOD_CTRL) != 0;
    if (virtualKey == vk::kMenu) return (mod & KMOD_ALT) != 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (const KeyInfo& k : kKeys)
      if (k.vk == virtualKey && k.scancode < count && state[k.scancode]) return true;
    return false;
  }

 private:
  bool CreateRenderer() {
    renderer_ = SDL_CreateRenderer(window_, -1, vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer_) std::fprintf(stderr, "cannot create a renderer: %s\n", SDL_GetError());
    return renderer_ != nullptr;
  }

  void DestroyRenderer() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
  }

  static Uint32 SdlFormat(PixelLayout layout) {
    return layout == PixelLayout::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
  }

  // The kept frame wrapped as a surface (no copy).
  SDL_Surface* Source(PixelLayout layout) {
    const Uint32 format = SdlFormat(layout);
    void* pixels = const_cast<uint16_t*>(changes_.Frame().data());
    if (source_ && (source_->pixels != pixels || source_->w != changes_.Width() ||
                    source_->h != changes_.Height() || source_->format->format != format)) {
      SDL_FreeSurface(source_);
      source_ = nullptr;
    }
    if (!source_)
      source_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, changes_.Width(), changes_.Height(), 16,
                                                   changes_.Width() * 2, format);
    return source_;
  }

  bool PresentToSurface(std::span<const FrameRect> changed, PixelLayout layout) {
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    SDL_Surface* source = Source(layout);
    if (!screen || !source) return false;
    const int w = changes_.Width(), h = changes_.Height();
    updates_.clear();
    if (screen->w == w && screen->h == h) {
      for (const FrameRect& c : changed) {
        SDL_Rect r{c.x, c.y, c.w, c.h};
        if (SDL_BlitSurface(source, &r, screen, &r) != 0) return false;
        updates_.push_back(SDL_Rect{c.x, c.y, c.w, c.h});
      }
    } else {
      // Scaled to the largest centred fit, the bars black; each changed
      // rectangle maps to the screen pixels whose nearest source pixel lies
      // in it, so the picture is the same as one scaled whole.
      const SDL_Rect fit = FitRect(screen->w, screen->h, w, h);
      if (fit.w <= 0 || fit.h <= 0) return false;
      const bool whole = changed.size() == 1 && changed[0] == FrameRect{0, 0, w, h};
      if (whole) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        updates_.push_back(SDL_Rect{0, 0, screen->w, screen->h});
      }
      for (const FrameRect& c : changed) {
        // Screen columns dx with floor(dx * w / fit.w) in [c.x, c.x + c.w).
        const int x0 = static_cast<int>((int64_t{c.x} * fit.w + w - 1) / w);
        const int x1 = static_cast<int>((int64_t{c.x + c.w} * fit.w + w - 1) / w);
        const int y0 = static_cast<int>((int64_t{c.y} * fit.h + h - 1) / h);
        const int y1 = static_cast<int>((int64_t{c.y + c.h} * fit.h + h - 1) / h);
        if (x1 <= x0 || y1 <= y0) continue;
        if (!ScaleInto(screen, layout, fit, x0, y0, x1, y1)) return false;
        if (!whole) updates_.push_back(SDL_Rect{fit.x + x0, fit.y + y0, x1 - x0, y1 - y0});
      }
    }
    if (updates_.empty()) return true;
    return SDL_UpdateWindowSurfaceRects(window_, updates_.data(),
                                        static_cast<int>(updates_.size())) == 0;
  }

  // Nearest-pixel scaling of the kept frame into the fit's columns
  // [x0, x1) and rows [y0, y1) (fit coordinates), through a colour table
  // for the 32-bit window formats and SDL's scaler for any other.
  bool ScaleInto(SDL_Surface* screen, PixelLayout layout, const SDL_Rect& fit, int x0, int y0,
                 int x1, int y1) {
    const int w = changes_.Width(), h = changes_.Height();
    if (screen->format->BytesPerPixel != 4) {
      SDL_Rect whole{fit.x, fit.y, fit.w, fit.h};
      return SDL_BlitScaled(Source(layout), nullptr, screen, &whole) == 0;
    }
    if (coloursFor_ != screen->format->format || coloursLayout_ != layout || colours_.empty()) {
      colours_.resize(65536);
      const bool is565 = layout == PixelLayout::Rgb565;
      for (uint32_t p = 0; p < 65536; ++p) {
        const uint32_t r = is565 ? (p >> 11) & 31 : (p >> 10) & 31;
        const uint32_t g = is565 ? (p >> 5) & 63 : (p >> 5) & 31;
        const uint32_t b = p & 31;
        const auto r8 = static_cast<Uint8>(r * 255 / 31);
        const auto g8 = static_cast<Uint8>(is565 ? g * 255 / 63 : g * 255 / 31);
        const auto b8 = static_cast<Uint8>(b * 255 / 31);
        colours_[p] = SDL_MapRGB(screen->format, r8, g8, b8);
      }
      coloursFor_ = screen->format->format;
      coloursLayout_ = layout;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
    const uint16_t* frame = changes_.Frame().data();
    for (int dy = y0; dy < y1; ++dy) {
      const int sy = static_cast<int>(int64_t{dy} * h / fit.h);
      const uint16_t* src = frame + static_cast<size_t>(sy) * static_cast<size_t>(w);
      auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) +
                                              static_cast<size_t>(fit.y + dy) *
                                                  static_cast<size_t>(screen->pitch)) +
                  fit.x;
      for (int dx = x0; dx < x1; ++dx)
        dst[dx] = colours_[src[static_cast<int>(int64_t{dx} * w / fit.w)]];
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    return true;
  }

  void PresentWithRenderer(std::span<const FrameRect> changed, PixelLayout layout) {
    const int width = changes_.Width(), height = changes_.Height();
    const Uint32 format = SdlFormat(layout);
    bool whole = false;
    if (!texture_ || width != textureW_ || height != textureH_ || format != textureFormat_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!texture_) {
        changes_.Invalidate();
        return;
      }
      textureW_ = width, textureH_ = height, textureFormat_ = format;
      whole = true;
    }
    const uint16_t* frame = changes_.Frame().data();
    if (whole) {
      SDL_UpdateTexture(texture_, nullptr, frame, width * 2);
    } else {
      for (const FrameRect& c : changed) {
        SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_UpdateTexture(texture_, &r,
                          frame + static_cast<size_t>(c.y) * static_cast<size_t>(width) + c.x,
                          width * 2);
      }
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const SDL_Rect dest = FitRect(outW, outH, width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

  static bool PopFront(std::deque<Message>& q, Message& out) {
    if (q.empty()) return false;
    out = q.front();
    q.pop_front();
    return true;
  }

  void Emit(Message m) {
    m.time = SystemTickCount();
    translated_.push_back(m);
  }

  // Window coordinates to the frame's own (logical) coordinates.
  void ToClient(int wx, int wy, int32_t& x, int32_t& y) const {
    int winW = 0, winH = 0;
    if (window_) SDL_GetWindowSize(window_, &winW, &winH);
    if (frameW_ <= 0 || frameH_ <= 0 || winW <= 0 || winH <= 0) {
      x = wx, y = wy;
      return;
    }
    const SDL_Rect r = FitRect(winW, winH, frameW_, frameH_);
    const int64_t lx = r.w > 0 ? static_cast<int64_t>(wx - r.x) * frameW_ / r.w : 0;
    const int64_t ly = r.h > 0 ? static_cast<int64_t>(wy - r.y) * frameH_ / r.h : 0;
    x = static_cast<int32_t>(std::clamp<int64_t>(lx, 0, frameW_ - 1));
    y = static_cast<int32_t>(std::clamp<int64_t>(ly, 0, frameH_ - 1));
  }

  uint64_t MouseFlags() const {
    const SDL_Keymod mod = SDL_GetModState();
    uint64_t f = 0;
    if (buttons_ & SDL_BUTTON_LMASK) f |= kMkLButton;
    if (buttons_ & SDL_BUTTON_RMASK) f |= kMkRButton;
    if (buttons_ & SDL_BUTTON_MMASK) f |= kMkMButton;
    if (mod & KMOD_SHIFT) f |= kMkShift;
    if (mod & KMOD_CTRL) f |= kMkControl;
    return f;
  }

  void TranslateKey(const SDL_KeyboardEvent& k) {
    const KeyInfo* info = FindKey(k.keysym.scancode);
    if (!info) return;
    uint32_t code = info->vk;
    if (const uint8_t layoutVk = LayoutVirtualKey(k.keysym.sym); layoutVk && code >= 0x30)
      code = layoutVk;
    if (!(k.keysym.mod & KMOD_NUM))
      if (const uint8_t nav = KeypadNavigation(info->scancode)) code = nav;
    const bool down = k.type == SDL_KEYDOWN;
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0 || code == vk::kMenu;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    uint32_t data = 1u | (uint32_t{info->scan} << 16);
    if (info->extended) data |= 1u << 24;
    if (alt) data |= 1u << 29;
    if (!down || k.repeat) data |= 1u << 30;  // previous state: down
    if (!down) data |= 1u << 31;
    // Alt with Ctrl is AltGr on many layouts, which Windows reports as
    // ordinary keys.
    const bool sys = alt && !ctrl;
    Message m;
    m.kind = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
    m.wParam = code;
    m.lParam = static_cast<int64_t>(data);
    Emit(m);
    // These keys make no text input event; Windows translates them into
    // characters.
    if (down && !sys &&
        (code == vk::kReturn || code == vk::kTab || code == vk::kBack || code == vk::kEscape)) {
      const uint64_t ch = code == vk::kReturn ? 13
                          : code == vk::kTab  ? 9
                          : code == vk::kBack ? 8
                                              : 27;
      Emit(Message{.kind = kMsgChar, .wParam = ch, .lParam = static_cast<int64_t>(data)});
    } else if (down && ctrl && !alt && code >= 'A' && code <= 'Z') {
      // Ctrl and a letter make no text input either; Windows gives the
      // control character 1..26, which the speech line's history keys expect.
      Emit(Message{.kind = kMsgChar, .wParam = code - 'A' + 1u,
                   .lParam = static_cast<int64_t>(data)});
    }
  }

  void TranslateButton(const SDL_MouseButtonEvent& b) {
    const bool down = b.type == SDL_MOUSEBUTTONDOWN;
    uint32_t kind;
    switch (b.button) {
      case SDL_BUTTON_LEFT:
        kind = down ? (b.clicks >= 2 && b.clicks % 2 == 0 ? kMsgLeftButtonDoubleClick
                                                          : kMsgLeftButtonDown)
                    : kMsgLeftButtonUp;
        break;
      case SDL_BUTTON_RIGHT:
        kind = down ? kMsgRightButtonDown : kMsgRightButtonUp;
        break;
      case SDL_BUTTON_MIDDLE:
        kind = down ? kMsgMiddleButtonDown : kMsgMiddleButtonUp;
        break;
      default:
        return;
    }
    if (down) {
      buttons_ |= SDL_BUTTON(b.button);
    } else {
      buttons_ &= ~SDL_BUTTON(b.button);
    }
    Message m{.kind = kind, .wParam = MouseFlags()};
    ToClient(b.x, b.y, m.x, m.y);
    Emit(m);
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        TranslateKey(e.key);
        break;
      case SDL_TEXTINPUT: {
        std::vector<char16_t> units;
        Utf8ToUtf16(e.text.text, units);
        for (char16_t u : units) Emit(Message{.kind = kMsgChar, .wParam = u, .lParam = 1});
        break;
      }
      case SDL_MOUSEMOTION: {
        buttons_ = e.motion.state;
        Message m{.kind = kMsgMouseMove, .wParam = MouseFlags()};
        ToClient(e.motion.x, e.motion.y, m.x, m.y);
        Emit(m);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        TranslateButton(e.button);
        break;
      case SDL_MOUSEWHEEL: {
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        int32_t steps = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps == 0) break;
        Message m{.kind = kMsgMouseWheel, .wParam = MouseFlags()};
        ToClient(wx, wy, m.x, m.y);
        m.wheelDelta =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{steps} * 120, INT32_MIN, INT32_MAX));
        Emit(m);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            changes_.Invalidate();
            Emit(Message{.kind = kMsgSize, .x = e.window.data1, .y = e.window.data2});
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Emit(Message{.kind = kMsgActivate, .wParam = 1});
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Emit(Message{.kind = kMsgActivate, .wParam = 0});
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            // What the window showed may be gone: the next frame goes whole.
            changes_.Invalidate();
            Emit(Message{.kind = kMsgPaint});
            break;
          case SDL_WINDOWEVENT_CLOSE:
            Emit(Message{.kind = kMsgClose});
            break;
          default:
            break;
        }
        break;
      case SDL_QUIT:
        Emit(Message{.kind = kMsgClose});
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Uint32 textureFormat_ = 0;
  int textureW_ = 0, textureH_ = 0;
  int frameW_ = 0, frameH_ = 0;
  // The kept frame as an SDL surface (its pixels are changes_'s), and the
  // 16-bit to window colour table of the scaled path.
  SDL_Surface* source_ = nullptr;
  std::vector<uint32_t> colours_;
  Uint32 coloursFor_ = 0;
  PixelLayout coloursLayout_ = PixelLayout::Rgb565;
  std::vector<SDL_Rect> updates_;
  FrameChanges changes_;
  int eventFd_ = -1;
  // The last rest pumped the window system and its connection stayed quiet.
  bool quietSincePump_ = false;
  SDL_Cursor* waitCursor_ = nullptr;
  NamedObject windowClass_;
  std::string title_;
  bool fullScreen_ = false;
  Uint32 buttons_ = 0;
  std::deque<Message> translated_;  // SDL events already turned into messages
  bool vsync_ = false;
  std::mutex postedMutex_;          // PostMessage may come from any thread
  std::deque<Message> posted_;
};

}  // namespace

std::unique_ptr<Display> detail::CreateSdlDisplay() {
  // Termination signals are ours (InstallTerminationHandlers), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's surface is the window system's own shared-memory image:
  // the picture is drawn in software already, and SDL would otherwise put an
  // OpenGL texture behind the surface, which on a machine without a GPU
  // driver is a software rasteriser redrawing the whole window on every
  // update. A player's own setting of the hint is kept.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "cannot open the display (%s): running headless\n", SDL_GetError());
    return nullptr;
  }
  // A controller (the idle benchmark) may drive a window too, on the real
  // clock.
  detail::StartFreeControl();
  return std::make_unique<SdlDisplay>();
}

}  // namespace platform
