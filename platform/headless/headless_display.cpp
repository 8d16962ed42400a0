// The display without a screen: a message queue tests fill, window state in
// memory, the last presented frame kept for inspection.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/frame_changes.h"
#include "platform/named_objects.h"

namespace platform {

// Everything the display knows. Only the queue is guarded by queueMutex; the other fields are read
// and written without a lock, so they must not be touched from several threads at once.
struct HeadlessDisplay::State {
  mutable std::mutex queueMutex;  // PostMessage may come from any thread
  std::deque<Message> queue;

  bool hasWindow = false;
  NamedObject windowClass;
  std::string title;
  int clientWidth = 0, clientHeight = 0;
  int windowX = 0, windowY = 0;
  bool maximized = false;
  bool keyboardFocus = false;
  bool fullScreen = false;
  bool vsync = false;
  // When set, ShowMessageBox blocks after recording the box instead of returning at once.
  bool boxesWait = false;
  bool cursorShown = true;
  bool waitCursor = false;

  int desktopBits = 32;
  int desktopWidth = 1024, desktopHeight = 768;
  std::set<uint32_t> keysDown;
  std::string clipboard;
  std::vector<MessageBoxRecord> messageBoxes;
  // The id TrackPopupMenu answers with when the menu offers it; 0 stands for no choice.
  int popupChoice = 0;
  std::vector<PopupMenuItem> lastPopup;

  FrameChanges frame;
  // Counts accepted presentations, changed or not; changedPresents counts only those that reported
  // at least one rectangle.
  uint64_t presents = 0;
  uint64_t changedPresents = 0;
  // Rectangles of the last presentation that changed something; an unchanged one leaves them
  // standing.
  std::vector<FrameRect> lastChanged;
};

// The depth is taken only when the whole variable is a number from 1 to 32: "16" sets 16, while
// "16x", "0" or "64" leave the default of 32. The thread that runs this constructor becomes the
// one whose sleeps move the controller's clock.
HeadlessDisplay::HeadlessDisplay() : s_(std::make_unique<State>()) {
  if (const char* depth = std::getenv("VL_HEADLESS_DEPTH")) {
    char* end = nullptr;
    const long bits = std::strtol(depth, &end, 10);
    if (end != depth && *end == '\0' && bits > 0 && bits <= 32)
      s_->desktopBits = static_cast<int>(bits);
  }
  detail::StartHeadlessControl();
}

HeadlessDisplay::~HeadlessDisplay() = default;

bool HeadlessDisplay::CreateMainWindow(std::string_view className, std::string_view title,
                                       int clientWidth, int clientHeight) {
  // One main window at a time: a second call fails and leaves the first window's title, size and
  // class hold alone.
  if (s_->hasWindow) return false;
  // Another process holding the class is not an error: two windows of one
  // class may exist, and FindWindowByClass sees the first.
  auto held = NamedObject::Create("window-" + std::string(className), NamedHold::Exclusive);
  s_->windowClass = std::move(held.object);
  s_->hasWindow = true;
  s_->title = std::string(title);
  s_->clientWidth = clientWidth;
  s_->clientHeight = clientHeight;
  return true;
}

// Posts kMsgDestroy once per window, since a repeated call returns early. Title and client size
// keep their last values.
void HeadlessDisplay::DestroyMainWindow() {
  if (!s_->hasWindow) return;
  s_->hasWindow = false;
  s_->keyboardFocus = false;
  s_->windowClass.Release();
  PostMessage(Message{.kind = kMsgDestroy});
}

bool HeadlessDisplay::HasMainWindow() const { return s_->hasWindow; }
void HeadlessDisplay::SetTitle(std::string_view title) { s_->title = std::string(title); }
std::string HeadlessDisplay::Title() const { return s_->title; }

void HeadlessDisplay::SetClientSize(int width, int height) {
  // Setting the size it already has posts nothing, so a handler of kMsgSize that sets the same
  // size again does not feed itself messages.
  if (width == s_->clientWidth && height == s_->clientHeight) return;
  s_->clientWidth = width;
  s_->clientHeight = height;
  if (s_->hasWindow) PostMessage(Message{.kind = kMsgSize, .x = width, .y = height});
}

void HeadlessDisplay::GetClientSize(int& width, int& height) const {
  width = s_->clientWidth;
  height = s_->clientHeight;
}

void HeadlessDisplay::SetWindowPosition(int x, int y) {
  s_->windowX = x;
  s_->windowY = y;
}

void HeadlessDisplay::GetWindowPosition(int& x, int& y) const {
  x = s_->windowX;
  y = s_->windowY;
}

void HeadlessDisplay::MaximizeWindow() { s_->maximized = true; }

bool HeadlessDisplay::IsMaximized() const { return s_->maximized; }

void HeadlessDisplay::TakeKeyboardFocus() {
  if (s_->hasWindow) s_->keyboardFocus = true;
}

bool HeadlessDisplay::HasKeyboardFocus() const { return s_->keyboardFocus; }

// Only the flag changes: the client size stays and no kMsgSize is posted.
bool HeadlessDisplay::SetFullScreen(bool on) {
  s_->fullScreen = on;
  return true;
}

bool HeadlessDisplay::IsFullScreen() const { return s_->fullScreen; }
void HeadlessDisplay::SetVSync(bool on) { s_->vsync = on; }
bool HeadlessDisplay::IsVSync() const { return s_->vsync; }
void HeadlessDisplay::ShowSystemCursor(bool show) { s_->cursorShown = show; }
bool HeadlessDisplay::IsSystemCursorShown() const { return s_->cursorShown; }
void HeadlessDisplay::SetWaitCursor(bool wait) { s_->waitCursor = wait; }
int HeadlessDisplay::DesktopBitsPerPixel() const { return s_->desktopBits; }

void HeadlessDisplay::DesktopSize(int& width, int& height) const {
  width = s_->desktopWidth;
  height = s_->desktopHeight;
}

uint32_t HeadlessDisplay::DoubleClickTimeMs() const { return 500; }

// Looks in a fixed order: a termination request, then the control channel, then the queue. The
// channel comes before the queue so that a message posted by a request can be returned by this
// same call.
bool HeadlessDisplay::PeekMessage(Message& out) {
  if (detail::ConsumeTerminationRequest()) {
    // This message overtakes whatever is queued and does not pass through PostMessage, so it gets
    // its time stamp here.
    out = Message{.kind = s_->hasWindow ? uint32_t{kMsgClose} : uint32_t{kMsgQuit},
                  .time = SystemTickCount()};
    return true;
  }
  if (detail::HeadlessControlRunsFree()) {
    detail::ServeReadyHeadlessControl(*this);
  } else if (detail::HeadlessControlActive()) {
    bool empty = false;
    {
      // The lock must be gone before the wait: a served 'm' request calls PostMessage on this
      // thread, which takes the same non-recursive mutex and would deadlock.
      std::lock_guard lock(s_->queueMutex);
      empty = s_->queue.empty();
    }
    // A dry queue hands the pass back to the controller.
    if (empty) detail::WaitForHeadlessControl(*this);
  }
  std::lock_guard lock(s_->queueMutex);
  // The queue is looked at afresh because the wait may have filled it. If the controller asked for
  // a step without posting anything, it is still empty and the caller gets false, which lets its
  // loop run one pass.
  if (s_->queue.empty()) return false;
  out = s_->queue.front();
  s_->queue.pop_front();
  return true;
}

void HeadlessDisplay::PostMessage(const Message& msg) {
  Message m = msg;
  // Overwrites any time the caller set, so queued messages carry the tick count of their posting.
  m.time = SystemTickCount();
  {
    std::lock_guard lock(s_->queueMutex);
    s_->queue.push_back(m);
  }
  // Wakes only after the message is queued, so a rest ended by this finds it in WaitForWork's next
  // look at the queue.
  detail::WakeRest();
}

WakeReason HeadlessDisplay::WaitForWork(std::span<SocketPoll> sockets, int timeoutMs) {
  // Cleared before any return, so a caller never sees readiness left from an earlier wait.
  for (SocketPoll& p : sockets) p.readable = p.writable = p.error = false;
  // The controller paces a stepped loop: its 's' is the loop's rest.
  if (detail::HeadlessControlActive() && !detail::HeadlessControlRunsFree())
    return WakeReason::Paced;
  // The control descriptor joins the wait only when the loop runs free; otherwise -1 keeps it out
  // and the span below is empty.
  const int control = detail::HeadlessControlRunsFree() ? detail::HeadlessControlDescriptor() : -1;
  const int fds[1] = {control};
  // Fixed once, so that leftover wake-ups cannot stretch the wait: with a timeout of 50 ms, a
  // stray wake after 20 leaves about 30. A negative timeout counts as 0. The steady clock is used,
  // not the one the controller moves.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (TerminationRequested()) return WakeReason::Input;
    {
      std::lock_guard lock(s_->queueMutex);
      if (!s_->queue.empty()) return WakeReason::Input;
    }
    // Rounded up: 0.4 ms left rests for 1 ms, where rounding down would give 0 and spin until the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int leftMs = static_cast<int>(std::max<int64_t>(0, left.count()));
    const WakeReason why = detail::RestOnDescriptors(
        std::span<const int>(fds, control >= 0 ? 1 : 0), sockets, leftMs);
    // The rest has just found the channel quiet, so the next ServeReadyHeadlessControl may skip
    // its own poll once.
    if (why == WakeReason::TimedOut && control >= 0) detail::NoteHeadlessControlIdle();
    // With a control descriptor, Input may mean a waiting request, which this loop does not read;
    // returning lets PeekMessage serve it.
    if (why != WakeReason::Input || control >= 0) return why;
    // A wake-up left over from a message taken since is no input: the
    // queue is looked at again and the rest goes on.
    if (leftMs == 0) {
      // Time is up, but a message or termination request may have come since the look at the top
      // of the loop, and it wins over the timeout.
      std::lock_guard lock(s_->queueMutex);
      return s_->queue.empty() && !TerminationRequested() ? WakeReason::TimedOut
                                                          : WakeReason::Input;
    }
  }
}

void HeadlessDisplay::Present(const uint16_t* pixels, int width, int height, int pitch,
                              PixelLayout layout) {
  if (!pixels || width <= 0 || height <= 0 || pitch < width) return;
  Shown(s_->frame.Take(pixels, width, height, pitch, layout), width, height);
}

void HeadlessDisplay::PresentChanged(const uint16_t* pixels, int width, int height, int pitch,
                                     PixelLayout layout, std::span<const FrameRect> changed) {
  if (!pixels || width <= 0 || height <= 0 || pitch < width) return;
  // Only the listed rectangles are copied into the kept frame, so a change the caller leaves out
  // would be missing from LastFrame and screenshots.
  Shown(s_->frame.TakeChanged(pixels, width, height, pitch, layout, changed), width, height);
}

void HeadlessDisplay::Shown(std::span<const FrameRect> changed, int width, int height) {
  // An empty list can mean either an unchanged or a refused frame, so the size tells them apart:
  // if 640 x 480 is kept and a frame of another size is refused, the kept size still differs and
  // nothing is counted.
  if (s_->frame.Width() != width || s_->frame.Height() != height) return;  // refused
  ++s_->presents;
  if (changed.empty()) return;
  ++s_->changedPresents;
  // Copied because the span does not own its rectangles.
  s_->lastChanged.assign(changed.begin(), changed.end());
}

void HeadlessDisplay::PresentSame(const uint16_t* pixels, int width, int height, int pitch,
                                  PixelLayout layout) {
  if (!pixels || width <= 0 || height <= 0 || pitch < width) return;
  // Without a matching kept frame the promise of sameness has nothing to rest on, so the frame is
  // presented in full, and Present does the counting. Otherwise the pixels are not looked at.
  if (!s_->frame.Holds(width, height, layout)) {
    Present(pixels, width, height, pitch, layout);
    return;
  }
  ++s_->presents;
}

int HeadlessDisplay::ShowMessageBox(std::string_view caption, std::string_view text,
                                    MessageBoxIcon icon) {
  detail::PrintMessageBox(caption, text);
  // Recorded before any waiting, so the box is listed even if it never gets an answer. The result
  // is 1 whatever the text or icon.
  s_->messageBoxes.push_back({std::string(caption), std::string(text), icon});
  if (s_->boxesWait) {
    // A box that stays up until a termination signal ends it.
    detail::RunModalBoxInChild(
        [] {
          // pause returns after each handled signal, hence the loop.
          for (;;) ::pause();
          return 0;
        },
        nullptr);
  }
  return 1;
}

namespace {
// The chosen id when a command of the tree carries it and is not greyed.
bool HoldsChoice(std::span<const PopupMenuItem> items, int id) {
  for (const PopupMenuItem& item : items) {
    // A greyed entry with children closes its whole subtree, so a choice inside it does not count.
    if (item.greyed || item.separator) continue;
    if (!item.children.empty()) {
      // An entry with children is only a way into them: its own id is not compared.
      if (HoldsChoice(item.children, id)) return true;
    } else if (item.id != 0 && item.id == id) {
      return true;
    }
  }
  return false;
}
}  // namespace

int HeadlessDisplay::TrackPopupMenu(std::span<const PopupMenuItem> items) {
  s_->lastPopup.assign(items.begin(), items.end());
  // The preset choice is not used up: it answers later menus too, until it is set again.
  return HoldsChoice(items, s_->popupChoice) ? s_->popupChoice : 0;
}

void HeadlessDisplay::SetPopupMenuChoice(int id) { s_->popupChoice = id; }
void HeadlessDisplay::SetMessageBoxesWait(bool wait) { s_->boxesWait = wait; }
const std::vector<PopupMenuItem>& HeadlessDisplay::LastPopupMenu() const { return s_->lastPopup; }

std::string HeadlessDisplay::ClipboardText() const { return s_->clipboard; }
void HeadlessDisplay::SetClipboardText(std::string_view utf8) { s_->clipboard = std::string(utf8); }

bool HeadlessDisplay::IsKeyDown(uint32_t virtualKey) const {
  return s_->keysDown.count(virtualKey) != 0;
}

void HeadlessDisplay::SetDesktopBitsPerPixel(int bits) { s_->desktopBits = bits; }

void HeadlessDisplay::SetDesktopSize(int width, int height) {
  s_->desktopWidth = width;
  s_->desktopHeight = height;
}

void HeadlessDisplay::SetKeyDown(uint32_t virtualKey, bool down) {
  // Held keys form a set, so repeated presses count once and one release ends them.
  if (down) {
    s_->keysDown.insert(virtualKey);
  } else {
    s_->keysDown.erase(virtualKey);
  }
}

const std::vector<MessageBoxRecord>& HeadlessDisplay::MessageBoxes() const {
  return s_->messageBoxes;
}
void HeadlessDisplay::ClearMessageBoxes() { s_->messageBoxes.clear(); }
// This refers to the live kept frame, so the next presentation may change what the caller sees;
// copy it to compare two frames.
const std::vector<uint16_t>& HeadlessDisplay::LastFrame() const { return s_->frame.Frame(); }
int HeadlessDisplay::LastFrameWidth() const { return s_->frame.Width(); }
int HeadlessDisplay::LastFrameHeight() const { return s_->frame.Height(); }
PixelLayout HeadlessDisplay::LastFrameLayout() const { return s_->frame.Layout(); }
uint64_t HeadlessDisplay::PresentCount() const { return s_->presents; }
uint64_t HeadlessDisplay::ChangedPresentCount() const { return s_->changedPresents; }
const std::vector<FrameRect>& HeadlessDisplay::LastChangedRects() const {
  return s_->lastChanged;
}

bool HeadlessDisplay::WriteScreenshot(const std::string& path) const {
  // The kept frame is tightly packed, so its width is also its pitch. Before the first accepted
  // frame the size is 0 x 0 and WriteFramePng returns false.
  return WriteFramePng(path, s_->frame.Frame().data(), s_->frame.Width(), s_->frame.Height(),
                       s_->frame.Width(), s_->frame.Layout());
}

}  // namespace platform
