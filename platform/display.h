// The window, its message queue, presentation of the 16-bit back buffer,
// message boxes and the clipboard. One abstract device with two backends:
// SDL2 (a real window) and headless (tests, CI, no display).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sockets.h"

namespace platform {

// Message kinds carry the numbers the client's window procedure knows.
enum MessageKind : uint32_t {
  kMsgNull = 0x0000,
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,
  kMsgActivate = 0x0006,
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgCommand = 0x0111,
  kMsgMouseMove = 0x0200,
  kMsgLeftButtonDown = 0x0201,
  kMsgLeftButtonUp = 0x0202,
  kMsgLeftButtonDoubleClick = 0x0203,
  kMsgRightButtonDown = 0x0204,
  kMsgRightButtonUp = 0x0205,
  kMsgMiddleButtonDown = 0x0207,
  kMsgMiddleButtonUp = 0x0208,
  kMsgMouseWheel = 0x020A,
  kMsgUser = 0x0400,
  // A MIDI play ended or was cut.
  kMsgMciNotify = 0x03B9,
};

// One message. Field use by kind:
//   key down/up: wParam = virtual-key code, lParam = key data (repeat count
//     in bits 0..15, scan code 16..23, bit 24 extended, bit 29 Alt held,
//     bit 30 previous state: set on auto-repeat, bit 31 set on key up)
//   char: wParam = one UTF-16 unit
//   mouse: x, y client coordinates; wParam = button/modifier flags
//   wheel: wheelDelta in units of 120 (positive away from the user)
//   size: x = client width, y = client height
//   activate: wParam = 0 inactive, 1 active
//   command: wParam = command id
struct Message {
  uint32_t kind = kMsgNull;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t wheelDelta = 0;
  uint32_t time = 0;  // tick count when queued
};

// Virtual-key codes the backends produce (the client compares these).
namespace vk {
constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10,
                   kControl = 0x11, kMenu = 0x12, kPause = 0x13, kCapital = 0x14,
                   kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
                   kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
                   kDown = 0x28, kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E,
                   kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D,
                   kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kF12 = 0x7B,
                   kNumLock = 0x90, kScroll = 0x91;
}  // namespace vk

enum class PixelLayout { Rgb555, Rgb565 };

// A rectangle of a frame: left, top, width, height in pixels.
struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FrameRect&) const = default;
};

enum class MessageBoxIcon { None, Information, Warning, Error };

// Why a rest of the message loop ended.
enum class WakeReason {
  TimedOut,  // the time-out passed with nothing to do
  Input,     // a message can be taken (input, a posted message, a signal)
  Socket,    // one of the watched sockets is ready
  Paced,     // someone else paces the loop (the headless control channel)
};

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

// One item of a popup menu: a command (non-zero id), a separator, or a
// submenu holding child items.
struct PopupMenuItem {
  std::string label;
  int id = 0;  // non-zero for a command
  bool greyed = false;
  bool separator = false;
  std::vector<PopupMenuItem> children;
};

class Display {
 public:
  virtual ~Display() = default;

  virtual bool IsHeadless() const = 0;

  // The one top-level window. `className` is held as a named object while
  // the window exists, so a second client can find it.
  virtual bool CreateMainWindow(std::string_view className, std::string_view title,
                                int clientWidth, int clientHeight) = 0;
  virtual void DestroyMainWindow() = 0;
  virtual bool HasMainWindow() const = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual std::string Title() const = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void GetClientSize(int& width, int& height) const = 0;
  // Full screen covers the desktop at its own resolution; the frames keep
  // their size and are scaled to fit.
  virtual bool SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  // The window's top-left place on the desktop, and its maximised state.
  virtual void SetWindowPosition(int x, int y) = 0;
  virtual void GetWindowPosition(int& x, int& y) const = 0;
  virtual void MaximizeWindow() = 0;
  virtual bool IsMaximized() const = 0;
  // Raises the window and asks for the keyboard focus (the window system
  // may refuse); HasKeyboardFocus tells whether the window holds it.
  virtual void TakeKeyboardFocus() = 0;
  virtual bool HasKeyboardFocus() const = 0;
  // Presentation waits for the display's vertical blank while on.
  virtual void SetVSync(bool on) = 0;
  virtual bool IsVSync() const = 0;
  virtual void ShowSystemCursor(bool show) = 0;
  virtual bool IsSystemCursorShown() const = 0;
  virtual void SetWaitCursor(bool wait) = 0;

  // Desktop properties.
  virtual int DesktopBitsPerPixel() const = 0;
  virtual void DesktopSize(int& width, int& height) const = 0;
  virtual uint32_t DoubleClickTimeMs() const = 0;

  // The message queue. PeekMessage removes one message when there is one;
  // it also turns window-system events and termination signals into
  // messages first.
  virtual bool PeekMessage(Message& out) = 0;
  virtual void PostMessage(const Message& msg) = 0;
  // Rests until a message can be taken, one of `sockets` is ready (their
  // results are filled in as PollSockets does), or `timeoutMs` (0 or more)
  // has passed. A message already waiting ends the rest at once; so does a
  // message posted from another thread or a termination signal.
  virtual WakeReason WaitForWork(std::span<SocketPoll> sockets, int timeoutMs) = 0;

  // Shows a 16-bit frame (pitch in pixels) in the window. Only what differs
  // from the frame shown last is pushed to the screen; a frame equal to it
  // costs one comparison.
  virtual void Present(const uint16_t* pixels, int width, int height, int pitch,
                       PixelLayout layout) = 0;
  // Shows again the very frame of the last Present, which the caller knows
  // to be unchanged: a backend that still shows it skips the comparison
  // (one pass over the frame less, every frame the player waits). One that
  // lost it, or kept another size or layout, presents it as Present would.
  virtual void PresentSame(const uint16_t* pixels, int width, int height, int pitch,
                           PixelLayout layout) {
    Present(pixels, width, height, pitch, layout);
  }
  // Shows a frame that the caller knows to differ from the one of its last
  // Present only inside `changed` (it compared them itself): a backend that
  // still shows that frame takes and pushes just those rectangles, with no
  // comparison of its own. One that lost it, or kept another size or
  // layout, presents the frame as Present would.
  virtual void PresentChanged(const uint16_t* pixels, int width, int height, int pitch,
                              PixelLayout layout, std::span<const FrameRect> changed) {
    (void)changed;
    Present(pixels, width, height, pitch, layout);
  }

  // Modal message box; works before and without a window. Returns 1 (OK).
  virtual int ShowMessageBox(std::string_view caption, std::string_view text,
                             MessageBoxIcon icon) = 0;

  // A popup menu at the pointer; returns the picked item's id, 0 for none.
  // Greyed items cannot be picked.
  virtual int TrackPopupMenu(std::span<const PopupMenuItem> items) = 0;

  // Clipboard text as UTF-8 (empty when none).
  virtual std::string ClipboardText() const = 0;
  virtual void SetClipboardText(std::string_view utf8) = 0;

  // Modifier keys now held (for the macro and key code).
  virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
};

// The display chosen at start-up. Headless when `headless` is true, when the
// environment sets VL_HEADLESS=1, or when no display can be opened.
Display& GetDisplay();
void InitDisplay(bool headless);
bool IsDisplayInitialised();
// Tests and shutdown: drop the current device (the next GetDisplay makes a
// headless one).
void ResetDisplay();

// A message box through the current display (headless when none exists).
int ShowMessageBox(std::string_view caption, std::string_view text,
                   MessageBoxIcon icon = MessageBoxIcon::None);

// SIGINT and SIGTERM post a close message to the main window (a quit
// message when there is no window), so the normal shutdown path runs.
void InstallTerminationHandlers();
// True once a termination signal has arrived and not yet been turned into a
// message.
bool TerminationRequested();

// True while some process's display holds its main window of this class.
bool FindWindowByClass(std::string_view className);

// ---- headless backend, for tests ------------------------------------------
class HeadlessDisplay;
// Null when the real backend runs or no display is initialised.
HeadlessDisplay* GetHeadlessDisplay();

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay();
  ~HeadlessDisplay() override;

  bool IsHeadless() const override { return true; }
  bool CreateMainWindow(std::string_view className, std::string_view title,
                        int clientWidth, int clientHeight) override;
  void DestroyMainWindow() override;
  bool HasMainWindow() const override;
  void SetTitle(std::string_view title) override;
  std::string Title() const override;
  void SetClientSize(int width, int height) override;
  void GetClientSize(int& width, int& height) const override;
  bool SetFullScreen(bool on) override;
  bool IsFullScreen() const override;
  void SetWindowPosition(int x, int y) override;
  void GetWindowPosition(int& x, int& y) const override;
  void MaximizeWindow() override;
  bool IsMaximized() const override;
  void TakeKeyboardFocus() override;
  bool HasKeyboardFocus() const override;
  void SetVSync(bool on) override;
  bool IsVSync() const override;
  void ShowSystemCursor(bool show) override;
  bool IsSystemCursorShown() const override;
  void SetWaitCursor(bool wait) override;
  int DesktopBitsPerPixel() const override;
  void DesktopSize(int& width, int& height) const override;
  uint32_t DoubleClickTimeMs() const override;
  bool PeekMessage(Message& out) override;
  void PostMessage(const Message& msg) override;
  WakeReason WaitForWork(std::span<SocketPoll> sockets, int timeoutMs) override;
  void Present(const uint16_t* pixels, int width, int height, int pitch,
               PixelLayout layout) override;
  void PresentSame(const uint16_t* pixels, int width, int height, int pitch,
                   PixelLayout layout) override;
  void PresentChanged(const uint16_t* pixels, int width, int height, int pitch,
                      PixelLayout layout, std::span<const FrameRect> changed) override;
  int ShowMessageBox(std::string_view caption, std::string_view text,
                     MessageBoxIcon icon) override;
  int TrackPopupMenu(std::span<const PopupMenuItem> items) override;
  std::string ClipboardText() const override;
  void SetClipboardText(std::string_view utf8) override;
  bool IsKeyDown(uint32_t virtualKey) const override;

  // Test controls.
  // The id the next popup menus return (0 = none); a greyed or absent id
  // gives 0. The items of the last menu are kept.
  void SetPopupMenuChoice(int id);
  // With `wait` set, a message box stays up (in a process of its own, as the
  // real ones do) until a termination signal ends it.
  void SetMessageBoxesWait(bool wait);
  const std::vector<PopupMenuItem>& LastPopupMenu() const;
  void SetDesktopBitsPerPixel(int bits);
  void SetDesktopSize(int width, int height);
  void SetKeyDown(uint32_t virtualKey, bool down);
  const std::vector<MessageBoxRecord>& MessageBoxes() const;
  void ClearMessageBoxes();
  // The last presented frame, tightly packed (width × height).
  const std::vector<uint16_t>& LastFrame() const;
  int LastFrameWidth() const;
  int LastFrameHeight() const;
  PixelLayout LastFrameLayout() const;
  uint64_t PresentCount() const;
  // Presents whose frame differed from the one kept before, and the
  // rectangles in which the last of them differed.
  uint64_t ChangedPresentCount() const;
  const std::vector<FrameRect>& LastChangedRects() const;
  // Writes the last frame as a PNG (8-bit RGB).
  bool WriteScreenshot(const std::string& path) const;

 private:
  // Counts a present whose changed rectangles the kept frame gave.
  void Shown(std::span<const FrameRect> changed, int width, int height);
  struct State;
  std::unique_ptr<State> s_;
};

// Writes a 16-bit frame as a PNG; shared by both backends' screenshots.
bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width,
                   int height, int pitch, PixelLayout layout);

}  // namespace platform
