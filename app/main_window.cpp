#include "core/config.h"
#include "app/main_window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "audio/music.h"
#include "core/options.h"
#include "core/text.h"
#include "frontend/front_end.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/process.h"
#include "services/help.h"
#include "tools/desktop.h"
#include "tools/macros.h"
#include "ui/gump.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "core/session_end.h"
#include "world/player.h"

uint32_t g_CursorTimerId = 0;

namespace {

constexpr uint32_t kKeyDataPreviousDown = 1u << 30;
constexpr uint32_t kKeyDataAlt = 1u << 29;
constexpr uint32_t kVkF4 = 0x73;
constexpr uint32_t kVkF10 = 0x79;

int32_t g_WindowedWidth = 0;
int32_t g_WindowedHeight = 0;
bool g_HaveMainWindow = false;
bool g_HasFocus = true;
// Set when an Alt macro key claimed the key-down: the character the same
// key produces is dropped, as the system character of the key would be.
bool g_DropSystemChar = false;
uint32_t g_DefaultProcCount = 0;

// The pointer position the UI thread stores from the window's events; the
// timer thread only compares it.
std::atomic<int32_t> g_PointerX{0};
std::atomic<int32_t> g_PointerY{0};

// The cursor timer. The id the callback compares with is kept atomically:
// the timer thread reads it.
platform::PeriodicTimer g_CursorTimer;
std::atomic<uint32_t> g_RunningTimerId{0};
std::atomic<bool> g_CursorTimerReentry{false};
// Ticks since the outstanding cursor-poll request was posted; 0 while none
// is. A request the UI thread has not handled within
// kCursorPollLostAfterTicks is
// taken as lost (dropped with a queue, or never delivered) and posted
// again, so the cursor never waits on a message that may not come.
std::atomic<uint32_t> g_CursorPollWaitTicks{0};
uint32_t g_NextTimerId = 1;
// Tests drive the cursor timer by explicit ticks instead of a thread.
bool g_ManualCursorTimer = false;

struct Accelerator {
  uint32_t virtualKey;
  bool ctrl, shift, alt;
  uint32_t command;
};
// Commands 40114 and 40117 have no handler; they stay so that the keys
// match as they always did.
constexpr std::array<Accelerator, 4> kAccelerators = {{
    {'F', true, true, false, kCmdToggleFootsteps},
    {platform::vk::kReturn, false, false, true, kCmdToggleFullScreen},
    {'Z', true, false, false, 40114},
    {'Z', false, false, true, 40117},
}};
bool g_AcceleratorsLoaded = false;

platform::Display& Display() { return platform::GetDisplay(); }

int32_t RoundUpTo4(int32_t v) { return (v + 3) & ~3; }

bool IsNavigationKey(uint32_t vk) {
  return (vk >= platform::vk::kPrior && vk <= platform::vk::kDown) ||
         vk == platform::vk::kInsert || vk == platform::vk::kDelete;
}

bool PlayerAtWar() { return g_PlayerObject && g_PlayerObject->warMode; }

void PostQuit(int code) {
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  quit.wParam = static_cast<uint64_t>(code);
  Display().PostMessage(quit);
}

int64_t DefaultWindowProc(const platform::Message& msg) {
  ++g_DefaultProcCount;
  switch (msg.kind) {
    case platform::kMsgClose:
      Display().DestroyMainWindow();  // the platform posts the destroy message
      break;
    case platform::kMsgSysKeyDown:
      // Alt+F4 closes the window, as the system's handling does.
      if ((msg.wParam & 0xFFFF) == kVkF4 && (static_cast<uint32_t>(msg.lParam) & kKeyDataAlt)) {
        platform::Message close;
        close.kind = platform::kMsgClose;
        Display().PostMessage(close);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Hides the system cursor while the window has the focus and the pointer is
// over the client area (or the display is full screen); shows it otherwise.
void UpdateSystemCursor() {
  platform::Display& display = Display();
  if (!display.HasMainWindow()) return;
  const int32_t x = g_PointerX.load(), y = g_PointerY.load();
  const bool inside = x >= 0 && x < g_ClientWidth && y >= 0 && y < g_ClientHeight;
  const bool hide = g_HasFocus && (FullScreenFlag || inside);
  if (hide == display.IsSystemCursorShown()) display.ShowSystemCursor(!hide);
}

void StorePointer(const platform::Message& msg) {
  g_PointerX.store(msg.x);
  g_PointerY.store(msg.y);
  SetSystemCursorPosition(msg.x, msg.y);
}

// Signed 16-bit client coordinates, as the button messages carry them.
int32_t Coordinate16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void StartCursorTimer() {
  if (g_CursorTimerId != 0) return;
  const uint32_t id = g_NextTimerId++;
  if (g_NextTimerId == 0) g_NextTimerId = 1;
  g_RunningTimerId.store(id);
  g_CursorPollWaitTicks.store(0);
  const bool started = g_ManualCursorTimer ||
                       g_CursorTimer.Start(25, [id] { CursorPollTimerProc(id, 0, 1, 0, 0); });
  if (started) {
    g_CursorTimerId = id;
  } else {
    g_RunningTimerId.store(0);
  }
}

// The UI thread's half of the cursor poll: the shape, the move and the
// drawing that must not run on the timer's thread.
void ServiceCursorPoll() {
  g_CursorPollWaitTicks.store(0);
  const int32_t x = g_PointerX.load(), y = g_PointerY.load();
  int32_t lastX = 0, lastY = 0;
  GetMousePosition(lastX, lastY);
  UpdateCursorShape();
  if (x != lastX || y != lastY || IsCursorChanged()) {
    OnMouseMove(x, y);
    DrawCursorToScreen(1);
  }
}

void ShowSwitchMessage(const char* format) {
  if (!g_Config.runtimeDebugMsg) return;
  char text[96];
  std::snprintf(text, sizeof text, format, g_ClientWidth, g_ClientHeight);
  ShowSystemMessage(33, 3, text);
}

void OpenContextHelp() {
  if (!g_ContextHelpGump) {
    std::u16string page;
    BuildCurrentHelpPage(page);
    g_ContextHelpGump = new CContextHelpGump();
    g_ContextHelpGump->SetPageHtml(page.c_str());
  } else {
    g_ContextHelpGump->ClampToScreen();
    g_ContextHelpGump->BringToFront(0);
  }
}

int64_t OnKeyDown(const platform::Message& msg) {
  const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xFFFF);
  const uint32_t keyData = static_cast<uint32_t>(msg.lParam);
  g_DropSystemChar = false;

  // 1. Tab and war mode; processing goes on either way.
  if (vk == platform::vk::kTab && InWorldFlag) {
    if (GetBoolOption(u"HoldTabForCombat")) {
      if ((g_RequestedWarMode == -1 && !PlayerAtWar()) || g_RequestedWarMode == 0)
        RequestWarMode(1);
    } else if (!(keyData & kKeyDataPreviousDown)) {
      RequestWarMode(-1);
    }
  }

  // 2. The options window's key field takes the raw key.
  if (FocusedGump && FocusedGump->parent && FocusedGump->parent->IsOptionsGump()) {
    OptionsCapturedKey = CapturedKeyPress{vk, keyData};
    FocusedGump->parent->HandleChildChanged(FocusedGump);
    return 0;
  }

  // 3. Modifier states, kept for other code.
  platform::Display& display = Display();
  CtrlKeyDown = display.IsKeyDown(platform::vk::kControl);
  ShiftKeyDown = display.IsKeyDown(platform::vk::kShift);
  AltKeyDown = display.IsKeyDown(platform::vk::kMenu);
  const int32_t ctrl = CtrlKeyDown, shift = ShiftKeyDown, alt = AltKeyDown;

  // 4. Macros, first match in list order.
  int32_t position = 0;
  for (const MacroRecord* m = MacroListHead; m; m = m->next, ++position) {
    if (m->virtualKey == vk && m->ctrl == ctrl && m->alt == alt && m->shift == shift) {
      StartMacro(position);
      if (alt) g_DropSystemChar = true;
      return 0;
    }
  }

  // 5. Context help.
  if (vk == platform::vk::kF1 && !ctrl && !shift && !alt) {
    OpenContextHelp();
    return 0;
  }

  // 6. Paste.
  if (vk == 'V' && ctrl && !shift && !alt) {
    PasteClipboard();
    return 0;
  }

  // 7. The focused gump takes the navigation keys; without one the speech
  // line sees every key.
  if (FocusedGump) {
    if (IsNavigationKey(vk)) {
      FocusedGump->HandleKey(static_cast<int32_t>(0xE000 + vk));
      return 0;
    }
  } else if (g_SpeechEntry && g_SpeechEntry->HandleKeyDown(vk, keyData) != 0) {
    return 0;
  }

  // 8. Alt and F10 never reach the default handling.
  if (vk == platform::vk::kMenu || vk == kVkF10) return 0;
  return DefaultWindowProc(msg);
}

int64_t OnKeyUp(const platform::Message& msg) {
  const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xFFFF);
  g_DropSystemChar = false;
  if (vk == platform::vk::kTab && InWorldFlag && GetBoolOption(u"HoldTabForCombat")) {
    if ((g_RequestedWarMode == -1 && PlayerAtWar()) || g_RequestedWarMode == 1)
      RequestWarMode(0);
  }
  return 0;
}

int64_t OnSize(const platform::Message& msg) {
  g_HaveMainWindow = true;
  const int32_t width = std::min(msg.x, kMaxClientSide);
  const int32_t height = std::min(msg.y, kMaxClientSide);
  if (width <= 0 || height <= 0) return 0;
  // In full screen the window covers the desktop; the frames keep the
  // mode's size.
  int32_t modeWidth = 0, modeHeight = 0;
  if (FullScreenModeSize(modeWidth, modeHeight)) {
    g_ClientWidth = std::max(modeWidth, GetScreenWidth());
    g_ClientHeight = std::max(modeHeight, GetScreenHeight());
  } else if (g_Config.allowWindowResize) {
    g_ClientWidth = RoundUpTo4(std::max(width, GetScreenWidth()));
    g_ClientHeight = RoundUpTo4(std::max(height, GetScreenHeight()));
    ViewportOffset.x = std::max(ViewportOffset.x, 0);
    ViewportOffset.y = std::max(ViewportOffset.y, 0);
  } else {
    ViewportOffset = ViewportOffsetT{};
    g_ClientWidth = GetScreenWidth();
    g_ClientHeight = GetScreenHeight();
  }
  RebuildBackBufferDC();
  return 0;
}

int64_t OnCommand(const platform::Message& msg) {
  const uint32_t id = static_cast<uint32_t>(msg.wParam & 0xFFFF);
  if (id == kCmdToggleFullScreen) {
    DisplaySwitchFlag = true;
    if (FullScreenFlag) {
      SwitchToWindowed();
    } else {
      SwitchToFullScreen();
    }
    DisplaySwitchFlag = false;
    return 0;
  }
  if (id == kCmdToggleFootsteps) {
    SetBoolOption(u"Footsteps", !GetBoolOption(u"Footsteps"));
    return 0;
  }
  return DefaultWindowProc(msg);
}

void TypeUnits(const std::u16string& units, size_t limit, bool stopAtReturn) {
  const size_t n = std::min(units.size(), limit);
  for (size_t i = 0; i < n; ++i) {
    if (stopAtReturn && units[i] == u'\r') break;
    HandleKeyCommand(static_cast<int32_t>(static_cast<uint16_t>(units[i])));
  }
}

}  // namespace

// ---- creation ---------------------------------------------------------------

void TakeMainWindowFocus() {
  Display().TakeKeyboardFocus();
  g_HasFocus = true;
}

bool CreateMainWindow(void*, char*, int) {
  platform::Display& display = Display();
  MainWindowDestroyedFlag = false;
  int desktopW = 0, desktopH = 0;
  display.DesktopSize(desktopW, desktopH);
  int width = 640, height = 480;
  if (desktopW > 0) width = std::min(width, desktopW);
  if (desktopH > 0) height = std::min(height, desktopH);
  if (!display.CreateMainWindow(kProductName, kProductName, width, height)) return false;
  g_HasFocus = true;

  platform::Message create;
  create.kind = kMsgCreate;
  MainWindowProc(create);
  platform::Message size;
  size.kind = platform::kMsgSize;
  size.x = width;
  size.y = height;
  MainWindowProc(size);

  const char* account = g_Config.acctId;
  const char* lastName = g_Config.acctLastName;
  if (account && *account && lastName && *lastName) {
    SetWindowTitleText((std::string(kProductName) + " - " + account + " " + lastName).c_str());
  } else {
    SetWindowTitleText(kProductName);
  }

  if (GetBoolOption(u"FullScreen")) {
    platform::Message command;
    command.kind = platform::kMsgCommand;
    command.wParam = kCmdToggleFullScreen;
    MainWindowProc(command);
  }
  return true;
}


// ---- the window procedure -------------------------------------------------

int64_t MainWindowProc(const platform::Message& msg) {
  switch (msg.kind) {
    case platform::kMsgMouseMove:
    case platform::kMsgLeftButtonDown:
    case platform::kMsgLeftButtonDoubleClick:
    case platform::kMsgLeftButtonUp:
    case platform::kMsgRightButtonDown:
    case platform::kMsgRightButtonUp:
    case platform::kMsgMiddleButtonDown:
    case platform::kMsgMiddleButtonUp:
      StorePointer(msg);
      break;
    default:
      break;
  }
  UpdateSystemCursor();

  switch (msg.kind) {
    case kMsgCreate:
      if (GetBoolOption(u"MouseThread$")) StartCursorTimer();
      return 0;
    case platform::kMsgDestroy:
      if (DisplaySwitchFlag) return 0;
      SaveDesktop();
      g_Quitting = true;
      MainWindowDestroyedFlag = true;
      PostQuit(0);
      return 0;
    case platform::kMsgSize:
      return OnSize(msg);
    case platform::kMsgActivate:
      g_HasFocus = msg.wParam != 0;
      if (msg.wParam != 0 && TargetingFlag) SetCursorKind(17);
      return DefaultWindowProc(msg);
    case platform::kMsgSetFocus:
    case platform::kMsgKillFocus:
      g_HasFocus = msg.kind == platform::kMsgSetFocus;
      return DefaultWindowProc(msg);
    case platform::kMsgPaint:
      return 0;
    case platform::kMsgClose:
      if (InWorldFlag) {
        QuitClient(kQuitFromMainWindow);
        return 0;
      }
      return DefaultWindowProc(msg);
    case platform::kMsgKeyDown:
    case platform::kMsgSysKeyDown:
      return OnKeyDown(msg);
    case platform::kMsgKeyUp:
      return OnKeyUp(msg);
    case platform::kMsgSysKeyUp:
      g_DropSystemChar = false;
      return DefaultWindowProc(msg);
    case platform::kMsgChar:
      if (g_DropSystemChar) {
        g_DropSystemChar = false;
        return DefaultWindowProc(msg);
      }
      HandleKeyCommand(static_cast<int32_t>(msg.wParam & 0xFFFF));
      return 0;
    case platform::kMsgCommand:
      return OnCommand(msg);
    // The window class asks for no double clicks: a second press is a press.
    case platform::kMsgLeftButtonDown:
    case platform::kMsgLeftButtonDoubleClick:
      g_HasFocus = true;
      OnLeftButtonDown(Coordinate16(msg.x), Coordinate16(msg.y));
      return 0;
    case platform::kMsgLeftButtonUp:
      OnLeftButtonUp(Coordinate16(msg.x), Coordinate16(msg.y));
      return 0;
    case platform::kMsgRightButtonDown:
      g_HasFocus = true;
      OnRightButtonDown(Coordinate16(msg.x), Coordinate16(msg.y));
      return 0;
    case platform::kMsgRightButtonUp:
      OnRightButtonUp(Coordinate16(msg.x), Coordinate16(msg.y));
      return 0;
    case platform::kMsgMiddleButtonDown:
      g_HasFocus = true;
      return 0;
    case platform::kMsgMiddleButtonUp:
      return 0;
    case platform::kMsgMouseWheel:
      OnMouseWheel(msg.wheelDelta / 120);
      return 0;
    case platform::kMsgMouseMove:
      return 0;
    case kMsgCursorPoll:
      ServiceCursorPoll();
      return 0;
    case platform::kMsgMciNotify:
      OnMidiTrackEnded();
      return 0;
    default:
      return DefaultWindowProc(msg);
  }
}

uint32_t DefaultProcMessageCount() { return g_DefaultProcCount; }

// ---- the cursor timer -------------------------------------------------------

void CursorPollTimerProc(uint32_t timerId, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  if (!TryTakeBusyFlag()) return;  // the audio code holds it: skip this tick
  if (timerId != 0 && timerId == g_RunningTimerId.load() && user == 1 &&
      !g_CursorTimerReentry.exchange(true)) {
    // Drawing belongs to the UI thread: ask it, once, to bring the cursor
    // up to date.
    // Only this thread counts up; the UI thread's reset to 0 wins a race
    // with it (the compare fails and the next tick posts anew).
    uint32_t waited = g_CursorPollWaitTicks.load();
    const bool post = waited == 0 || waited >= kCursorPollLostAfterTicks;
    const uint32_t next = post ? 1 : waited + 1;
    if (g_CursorPollWaitTicks.compare_exchange_strong(waited, next) && post) {
      platform::Message poll;
      poll.kind = kMsgCursorPoll;
      platform::GetDisplay().PostMessage(poll);
    }
    g_CursorTimerReentry.store(false);
  }
  ReleaseBusyFlag();
}

void UseManualCursorTimer(bool manual) { g_ManualCursorTimer = manual; }

void KillCursorTimer() {
  std::lock_guard<std::recursive_mutex> guard(RenderLock);
  if (g_CursorTimerId == 0) return;
  g_RunningTimerId.store(0);
  g_CursorTimer.Stop();
  g_CursorTimerId = 0;
  g_CursorPollWaitTicks.store(0);
}

// ---- accelerators -------------------------------------------------------------

void LoadAcceleratorTable() { g_AcceleratorsLoaded = true; }

bool TranslateAccelerator(const platform::Message& msg) {
  if (!g_AcceleratorsLoaded) return false;
  if (msg.kind != platform::kMsgKeyDown && msg.kind != platform::kMsgSysKeyDown) return false;
  const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xFFFF);
  platform::Display& display = Display();
  const bool ctrl = display.IsKeyDown(platform::vk::kControl);
  const bool shift = display.IsKeyDown(platform::vk::kShift);
  const bool alt = display.IsKeyDown(platform::vk::kMenu) ||
                   (static_cast<uint32_t>(msg.lParam) & kKeyDataAlt) != 0;
  for (const Accelerator& a : kAccelerators) {
    if (a.virtualKey == vk && a.ctrl == ctrl && a.shift == shift && a.alt == alt) {
      platform::Message command;
      command.kind = platform::kMsgCommand;
      command.wParam = a.command;
      MainWindowProc(command);
      return true;
    }
  }
  return false;
}

// ---- display switches ---------------------------------------------------------

void PostFullScreenToggle() {
  platform::Message command;
  command.kind = platform::kMsgCommand;
  command.wParam = kCmdToggleFullScreen;
  MainWindowProc(command);
}

void SetFullScreenOn() { SetFullScreen(1); }

void SwitchToFullScreen() {
  {
    std::lock_guard<std::recursive_mutex> guard(RenderLock);
    Display().SetFullScreen(true);
    g_WindowedWidth = g_ClientWidth;
    g_WindowedHeight = g_ClientHeight;
    CreatePrimarySurface();
  }
  SetBoolOption(u"FullScreen", true);
  SaveCharacterConfig();
  ShowSwitchMessage("Switching to Full Screen Mode %dx%d");
}

void SwitchToWindowed() {
  {
    std::lock_guard<std::recursive_mutex> guard(RenderLock);
    platform::Display& display = Display();
    display.SetFullScreen(false);
    ReleaseDirectDraw();
    if (g_WindowedWidth > 0 && g_WindowedHeight > 0)
      display.SetClientSize(g_WindowedWidth, g_WindowedHeight);
  }
  SetBoolOption(u"FullScreen", false);
  SaveCharacterConfig();
  ShowSwitchMessage("Switching to Windowed Mode %dx%d");
}

// ---- clipboard ------------------------------------------------------------------

void PasteClipboard() {
  platform::Display& display = Display();
  if (!display.HasMainWindow()) return;
  size_t limit = 240;
  bool stopAtReturn = true;
  if (FocusedGump) {
    if (FocusedGump->IsInputControl() || FocusedGump->IsUnicodeInputControl()) {
      limit = 80;
    } else {
      limit = 1000;
      stopAtReturn = false;
    }
  }
  const std::string text = display.ClipboardText();
  if (text.empty()) return;
  // Every unit typed comes from the first limit + 1 decoded units, even
  // after line ends grow from LF to CR LF.
  std::u16string decoded(limit + 2, u'\0');
  Utf8ToWide(decoded.data(), text.c_str(), decoded.size());
  decoded.resize(std::char_traits<char16_t>::length(decoded.c_str()));
  // The clipboard's line ends are CR LF, as the client has always seen them.
  std::u16string units;
  units.reserve(decoded.size() * 2);
  for (size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == u'\n' && (i == 0 || decoded[i - 1] != u'\r')) units.push_back(u'\r');
    units.push_back(decoded[i]);
  }
  TypeUnits(units, limit, stopAtReturn);
}

