// The bulletin board window: the board's name and its threaded list of
// message lines, folded threads, scrolling, the clicks that open a message
// and the buttons that post and scroll.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/session.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "core/window_state.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/object_windows.h"
#include "world/world_objects.h"

// Keeps the board's messages as one flat vector of line gumps in which a reply is inserted behind
// its thread, and works out anew on each layout which of them can be seen. Folding changes only a
// line's threadState; IsListed reads the states above a line, ShowFrom turns the result into
// positions and visibility, and UpdateThumb then matches the scroll thumb to it. Adding, removing,
// folding and button scrolling end with those two calls in that order, since the thumb is placed
// from the firstShown that ShowFrom stores. A double click on a line sends a request for its
// message, and the two globals below carry that request's state.
bool g_BulletinRequestPending = false;
// Serial of the parent of the message being requested, 0 when that message is no reply. It is
// written together with the pending flag, before the packet goes out.
uint32_t g_BulletinRequestParent = 0;

namespace {

constexpr uint16_t kTextColour = 0x8842;
// kIconAreaArt is not drawn here: only its size is used, both for the area DrawFoldIcon clears and
// for the area in which ToggleThread accepts a click.
constexpr int32_t kFoldedArt = 55, kOpenArt = 56, kIconAreaArt = 5401, kLineArt = 5411;
constexpr int32_t kBoardArt = 2170;

// Unicode font 1 while it lives; the font before it afterwards.
class UnicodeFontOne {
 public:
  // The initialiser list runs before the body, so the old index is read before font 1 replaces it.
  UnicodeFontOne() : saved_(GetUnicodeFontIndex()) { SelectUnicodeFont(1); }
  ~UnicodeFontOne() { SelectUnicodeFont(saved_); }
  UnicodeFontOne(const UnicodeFontOne&) = delete;
  UnicodeFontOne& operator=(const UnicodeFontOne&) = delete;

 private:
  int32_t saved_;
};

// Validity is tested before the virtual kind query, so a stale or null pointer gives null instead
// of a call through it. The button callbacks and the lines reach their board this way.
CBulletinBoardGump* AsBoard(CGump* g) {
  return g && IsValidObject(g) && g->IsBulletinBoardGump() ? static_cast<CBulletinBoardGump*>(g)
                                                          : nullptr;
}

// The whole line has to fit: its last pixel row is y + kLineHeight - 1, and a line cut by either
// edge counts as outside.
bool InsideList(int32_t y) {
  return y >= CBulletinBoardGump::kListTop &&
         y + CBulletinBoardGump::kLineHeight - 1 <= CBulletinBoardGump::kListBottom;
}

CButtonGump* AddRectButton(CGump* parent, int32_t l, int32_t t, int32_t r, int32_t b, int32_t kind,
                           ButtonCallback callback) {
  auto* button = new CButtonGump(CButtonGump::RectangleForm{}, l, t, r, b, 0, kind, 0, callback, 0);
  button->Link(parent, false);
  return button;
}

}  // namespace

// ---- the board window ------------------------------------------------------------------

CBulletinBoardGump::CBulletinBoardGump(CItem* board, std::u16string_view n)
    : CGump(0, 0, 0, board, 1, 0, 0), name(n.substr(0, kNameChars)) {
  debugName = "bulletinboard gump";
  artId = kBoardArt;
  int32_t w = 0, h = 0;
  GetGumpSize(kBoardArt, w, h);
  // Without the art the window shrinks to 1 by 1, so the frame image and the row stride never get
  // a zero size.
  if (w <= 0 || h <= 0) w = h = 1;
  width = w;
  height = h;
  rowStride = w;
  x = (GetScreenWidth() - w) / 2;
  y = (GetScreenHeight() - h) / 2;
  // The title is painted into the frame image once, so later draws need no text work. It is
  // centred on the point (240, 47): a name 100 pixels wide starts at x = 190.
  if (GumpImage* image = SetFrameImage(0, w, h)) {
    DrawGump(SpanCopy, kBoardArt, 0, 0, image->pixels.data(), image->width, image->height);
    UnicodeFontOne font;
    int32_t tw = 0, th = 0, third = 0;
    MeasureUnicodeText(name, tw, th, third);
    const GumpRect clip{0, 0, image->width, image->height};
    DrawUnicodeTextCropped(image->pixels.data(), image->width, name, 240 - tw / 2, 47 - th / 2,
                           kTextColour, clip);
  }
  thumb = new CThumbGump(356, 162, 1, 316, this, 2088);
  thumb->Link(this, false);
  thumb->SetPosition(0, 1);
  postButton = AddRectButton(this, 21, 171, 92, 250, CButtonGump::kPush, &OnBoardPostClicked);
  upButton = AddRectButton(this, 356, 144, 374, 156, CButtonGump::kAutoRepeat,
                           &OnBoardScrollUpClicked);
  downButton = AddRectButton(this, 356, 320, 374, 334, CButtonGump::kAutoRepeat,
                             &OnBoardScrollDownClicked);
  // Registers this window with the item; the destructor takes the entry back only if it still
  // points here.
  if (board && board->IsContainer()) board->openContainerGump = this;
}

CBulletinBoardGump::~CBulletinBoardGump() {
  // Has to be set before the contents are released, because RemoveMessageLine tests it and returns
  // before touching the list.
  destroying = true;
  // The one request in flight ends with the board, so a server that never
  // answers cannot keep every later board from opening a message.
  g_BulletinRequestPending = false;
  // The board is filled anew when it opens again; the messages' own
  // windows close with their items, and their line removals do nothing.
  if (CWorldObject* o = owner.Get(); o && o->IsContainer())
    static_cast<CContainerItem*>(o)->ReleaseContents();
  if (CWorldObject* o = owner.Get(); o && o->openContainerGump == this)
    o->openContainerGump = nullptr;
  // The vector holds plain pointers, so clearing it deletes no line gump.
  lines.clear();
}

// The null test matters: a line whose item has gone yields null from its reference and would
// otherwise match a null argument.
CBBLineGump* CBulletinBoardGump::LineOf(const CItem* message) const {
  if (!message) return nullptr;
  for (CBBLineGump* l : lines)
    if (l->message.Get() == message) return l;
  return nullptr;
}

// Climbs from the line to its thread's top. A line without a parent line is listed, and one parent
// whose state is not 1 (open) hides everything below it. The limit of 256 steps ends the walk if
// parents form a loop; such a line counts as listed, a null one does not.
bool CBulletinBoardGump::IsListed(const CBBLineGump* line) const {
  // Replies of replies are listed only while every thread above them is open.
  for (int32_t depth = 0; line && depth < 256; ++depth) {
    const CBBLineGump* parentLine = line->isReply ? LineOf(line->parentMessage.Get()) : nullptr;
    if (!parentLine || parentLine == line) return true;
    if (parentLine->threadState != 1) return false;
    line = parentLine;
  }
  return line != nullptr;
}

// Keeps the order of lines, so an index in the result is the line's row number counted from the
// top of the unfolded list.
std::vector<CBBLineGump*> CBulletinBoardGump::ListedLines() const {
  std::vector<CBBLineGump*> listed;
  for (CBBLineGump* l : lines)
    if (IsListed(l)) listed.push_back(l);
  return listed;
}

// Lays out all lines so that the given one stands at the top of the list. Null means the first
// listed line; with nothing listed firstShown becomes null.
void CBulletinBoardGump::ShowFrom(CBBLineGump* line) {
  const std::vector<CBBLineGump*> listed = ListedLines();
  // A first line that is no longer listed gives way to the listed line
  // before it.
  if (line && !IsListed(line)) {
    auto it = std::find(lines.begin(), lines.end(), line);
    CBBLineGump* before = nullptr;
    for (auto b = lines.begin(); b != it && b != lines.end(); ++b)
      if (IsListed(*b)) before = *b;
    line = before;
  }
  if (!line && !listed.empty()) line = listed.front();
  firstShown = line;
  const auto first = std::find(listed.begin(), listed.end(), line);
  const int32_t firstIndex = first == listed.end() ? 0 : int32_t(first - listed.begin());
  int32_t index = 0;
  // Starts one row above the list, so a hidden line ahead of every listed one lands exactly on
  // kListTop.
  int32_t lastY = kListTop - kLineHeight;
  for (CBBLineGump* l : lines) {
    if (IsListed(l)) {
      // With firstIndex 2, row 2 lands on kListTop, row 3 one line height lower, and row 0 two
      // line heights above, where InsideList hides it.
      l->y = kListTop + (index - firstIndex) * kLineHeight;
      l->visible = InsideList(l->y) ? 1 : 0;
      lastY = l->y;
      ++index;
    } else {
      // A folded reply waits just below the line it follows, hidden.
      l->y = lastY + kLineHeight;
      l->visible = 0;
    }
  }
}

void CBulletinBoardGump::UpdateThumb() {
  if (!thumb || !IsValidObject(thumb)) return;
  const std::vector<CBBLineGump*> listed = ListedLines();
  const auto it = std::find(listed.begin(), listed.end(), static_cast<CGump*>(firstShown.Get()));
  const int32_t index = it == listed.end() ? 0 : int32_t(it - listed.begin());
  // Five listed lines give the positions 0 to 4, hence size - 1. The floor of 1 keeps the range
  // from being zero on an empty board or one with a single line.
  thumb->SetPosition(index, std::max<int32_t>(int32_t(listed.size()) - 1, 1));
}

// Returns null past either end, and also when the first shown line is gone or not listed, so
// callers simply leave the view as it is.
CBBLineGump* CBulletinBoardGump::NeighbourOfFirst(int32_t step) const {
  const std::vector<CBBLineGump*> listed = ListedLines();
  const auto it = std::find(listed.begin(), listed.end(), static_cast<CGump*>(firstShown.Get()));
  if (it == listed.end()) return nullptr;
  const int64_t index = (it - listed.begin()) + step;
  if (index < 0 || index >= int64_t(listed.size())) return nullptr;
  return listed[size_t(index)];
}

void CBulletinBoardGump::AddMessageLine(CItem* message, CItem* parent, std::u16string_view poster,
                                        std::u16string_view subject, std::u16string_view time) {
  if (!message) return;
  // A summary sent again replaces the message's line.
  if (CBBLineGump* old = LineOf(message)) RemoveMessageLine(old);
  // A reply whose parent has no line here stands as a thread of its own.
  CBBLineGump* parentLine = parent && parent != message ? LineOf(parent) : nullptr;
  CBBLineGump* line = nullptr;
  if (!parentLine) {
    line = new CBBLineGump(kListLeft, kListTop, kListRight - kListLeft + 1, message, nullptr,
                           poster, subject, time);
    lines.push_back(line);
  } else {
    // A reply is indented by 20 and is 20 narrower than a thread line, so both end at the same
    // right edge.
    line = new CBBLineGump(kListLeft + 20, kListTop, kListRight - kListLeft - 19, message, parent,
                           poster, subject, time);
    // State -1 means no replies. The first reply turns it into 0, folded, so that reply stays
    // hidden until the thread is opened.
    if (parentLine->threadState == -1) {
      parentLine->threadState = 0;
      parentLine->DrawFoldIcon();
    }
    // After the parent's replies, before the next thread.
    auto at = std::find(lines.begin(), lines.end(), parentLine) + 1;
    while (at != lines.end() && (*at)->isReply && LineOf((*at)->parentMessage.Get())) ++at;
    // With A, A1, A2, B in the list, a reply to A goes between A2 and B. A reply whose parent has
    // no line ends the run as well, since it stands as its own thread.
    lines.insert(at, line);
  }
  line->Link(this, false);
  ++lineCount;
  // Passing the current first line keeps the view in place while lines are added; for the first
  // message it is null and ShowFrom picks the new line.
  ShowFrom(static_cast<CBBLineGump*>(static_cast<CGump*>(firstShown.Get())));
  UpdateThumb();
}

// Takes the line out of the list before deleting it, so neither the layout nor the searches below
// can meet a dead pointer. A line that is not in the list is left untouched.
void CBulletinBoardGump::RemoveMessageLine(CBBLineGump* line) {
  if (destroying || !line) return;
  const auto it = std::find(lines.begin(), lines.end(), line);
  if (it == lines.end()) return;
  CBBLineGump* first = static_cast<CBBLineGump*>(static_cast<CGump*>(firstShown.Get()));
  const bool wasFirst = first == line;
  const size_t at = size_t(it - lines.begin());
  CBBLineGump* parentLine = line->isReply ? LineOf(line->parentMessage.Get()) : nullptr;
  lines.erase(it);
  --lineCount;
  if (parentLine) {
    const bool others = std::any_of(lines.begin(), lines.end(), [&](CBBLineGump* l) {
      return l->isReply && LineOf(l->parentMessage.Get()) == parentLine;
    });
    if (!others) {
      // The last reply has gone, so the thread returns to the state without an icon and no longer
      // reacts to fold clicks.
      parentLine->threadState = -1;
      parentLine->DrawFoldIcon();
    }
  }
  delete line;
  // The next listed line takes the first place (its replies, now without a
  // parent, are listed too), else the one before it.
  if (wasFirst) {
    // The old first line was just deleted and must not reach ShowFrom. After the erase, index at
    // names the successor: removing B from A, B, C leaves at = 1, which tries C first and then A.
    first = nullptr;
    for (size_t i = at; i < lines.size() && !first; ++i)
      if (IsListed(lines[i])) first = lines[i];
    for (size_t i = std::min(at, lines.size()); i > 0 && !first; --i)
      if (IsListed(lines[i - 1])) first = lines[i - 1];
  }
  ShowFrom(first);
  UpdateThumb();
}

void CBulletinBoardGump::PostMessage(uint32_t replyTo, std::u16string_view subject) {
  CWorldObject* o = owner.Get();
  CItem* board = o && o->IsItem() ? static_cast<CItem*>(o) : nullptr;
  // One byte longer than the stored name and zeroed, so the copy is terminated even when the name
  // fills its whole array.
  char name[sizeof g_CharacterName + 1] = {};
  std::memcpy(name, g_CharacterName, sizeof g_CharacterName);
  char16_t poster[sizeof name] = {};
  Utf8ToWide(poster, name, sizeof name);
  (new CBBMsgGump(board, replyTo, poster, subject, u"-/-", true))->Link(nullptr);
}

void CBulletinBoardGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }

bool CBulletinBoardGump::HitTest(int32_t px, int32_t py) {
  return HitTestWindowImage(*this, FrameImage(0), px, py);
}

// The anchor stays fixed during the drag: the coordinates are relative to the window, so each move
// shifts it by just the distance the pointer has left the anchor.
void CBulletinBoardGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  dragAnchorX = px;
  dragAnchorY = py;
}

void CBulletinBoardGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CBulletinBoardGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is released first, and no member may be touched once the window has deleted
  // itself.
  SetCapturedGump(nullptr);
  delete this;
}

void CBulletinBoardGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging) MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

// Turns a thumb position into a row. UpdateThumb sets the range to n - 1, so with 7 lines and
// range 6, position 5 gives 5 * 7 / 6 = 5. Position 6 would give 7, one past the end, and is
// therefore set to the last row.
void CBulletinBoardGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  if (!firstShown.Get()) return;
  const std::vector<CBBLineGump*> listed = ListedLines();
  if (listed.empty()) return;
  const int32_t n = int32_t(listed.size());
  int32_t index = range > 0 ? int32_t(int64_t(position) * n / range) : 0;
  if (position >= range) index = n - 1;
  ShowFrom(listed[size_t(std::clamp(index, 0, n - 1))]);
}

// ---- a message line --------------------------------------------------------------------

CBBLineGump::CBBLineGump(int32_t x_, int32_t y_, int32_t w, CItem* item, CItem* parentItem,
                         std::u16string_view poster, std::u16string_view subject,
                         std::u16string_view time)
    : CGump(x_, y_, 0, item, 1, w, CBulletinBoardGump::kLineHeight),
      parentMessage(parentItem),
      message(item),
      parentSerial(parentItem ? parentItem->serial : 0),
      isReply(parentItem != nullptr) {
  debugName = "bbline gump";
  artId = kLineArt;
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  // Gives the item a way back to its line; a later line for the same item overwrites it.
  if (item) item->boardLine = LiveRef<CGump>(this);
  text = std::u16string(poster) + u" - " + std::u16string(subject) + u" [" + std::u16string(time) +
         u"]";
  // Cuts the joined text, so an overlong subject costs the closing time part first.
  if (text.size() > size_t(kMaxTextChars)) text.resize(size_t(kMaxTextChars));
  if (!image) return;
  const int32_t artWidth = GumpArtWidth(kLineArt);
  if (artWidth > 0) {
    DrawGump(SpanCopy, kLineArt, 18, 0, image->pixels.data(), image->width, image->height);
    UnicodeFontOne font;
    int32_t w2 = 0, h = 0, third = 0;
    // Measures a fixed sample with a capital and a descender, so every line's text sits at the
    // same height whatever letters it holds.
    MeasureUnicodeText(u"Aq", w2, h, third);
    const GumpRect clip{0, 0, image->width, image->height};
    // The line art begins at x = 18, so artWidth + 24 leaves 6 pixels between its right edge and
    // the text.
    DrawUnicodeTextCropped(image->pixels.data(), image->width, text, artWidth + 24,
                           (CBulletinBoardGump::kLineHeight - h) / 2, kTextColour, clip);
  }
  DrawFoldIcon();
}

CBBLineGump::~CBBLineGump() {
  // A line deleted on its own leaves the board's list; a dying board no
  // longer answers its kind query, so its list is left alone.
  if (CBulletinBoardGump* b = Board()) std::erase(b->lines, this);
}

CBulletinBoardGump* CBBLineGump::Board() const { return AsBoard(parent); }

void CBBLineGump::DrawFoldIcon() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  int32_t w = 0, h = 0;
  GetGumpSize(kIconAreaArt, w, h);
  // Clears the old icon first; for state -1 this is the whole job, as nothing is drawn afterwards.
  if (w > 0 && h > 0) FillRect16(0, 0, w - 1, h - 1, 0, *image);
  if (threadState < 0) return;
  DrawGump(SpanCopy, threadState == 0 ? kFoldedArt : kOpenArt, 0, 0, image->pixels.data(),
           image->width, image->height);
}

// Flips between 0, folded, and 1, open. Lines without replies and points outside the icon area are
// ignored, so callers may pass any click.
void CBBLineGump::ToggleThread(int32_t px, int32_t py) {
  if (threadState < 0) return;
  int32_t w = 0, h = 0;
  GetGumpSize(kIconAreaArt, w, h);
  if (px < 0 || py < 0 || px >= w || py >= h) return;
  threadState = threadState == 0 ? 1 : 0;
  DrawFoldIcon();
  if (CBulletinBoardGump* b = Board()) {
    // Folding can hide the line that was at the top; ShowFrom then falls back to the nearest
    // listed line before it.
    b->ShowFrom(static_cast<CBBLineGump*>(static_cast<CGump*>(b->firstShown.Get())));
    b->UpdateThumb();
  }
}

// A folded line shares its y with the next listed line, so without the visible test it could take
// that line's clicks.
bool CBBLineGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CBBLineGump::Draw(const GumpRect& rect) {
  if (visible) CGump::Draw(rect);
}

// clickState is 0 when idle, 1 after a first press and 2 after a second press within the
// double-click time. A press that comes later starts again at 1 with a new time.
void CBBLineGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (CBulletinBoardGump* b = Board()) b->BringToFront(0);
  dragAnchorX = px;
  dragAnchorY = py;
  pressed = 1;
  const uint32_t now = ClockNow();
  if (clickState == 1 && TickDiff(now, pressTime) <= GetDoubleClickTime()) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = now;
  }
}

void CBBLineGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed) return;
  if (CBulletinBoardGump* b = Board()) b->MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

// Settles a single click once no second press can make it a double click. If the button is already
// up, the thread toggles at the point of the press; if it is still held, the press counts as a
// drag and toggles nothing.
void CBBLineGump::HandleMouseTick() {
  if (clickState != 1 || TickDiff(ClockNow(), pressTime) <= GetDoubleClickTime()) return;
  clickState = 0;
  if (pressed) dragged = 1;
  else ToggleThread(dragAnchorX, dragAnchorY);
}

void CBBLineGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  pressed = 0;
  SetCapturedGump(nullptr);
  dragged = 0;
  if (clickState == 2) {
    // Reset before the checks below, so a double click refused while another request is pending is
    // dropped and not kept for later.
    clickState = 0;
    CBulletinBoardGump* b = Board();
    CItem* m = message.Get();
    CWorldObject* boardItem = b ? b->owner.Get() : nullptr;
    if (g_BulletinRequestPending || !m || !boardItem) return;
    g_BulletinRequestPending = true;
    // The serial was copied when the line was built, so it is available even if the parent item
    // has gone since.
    g_BulletinRequestParent = parentSerial;
    PacketBuffer packet;
    BuildBulletinRequest(packet, 3, boardItem->serial, m->serial);
    SendToMainConnection(packet);
  } else if (clickState == 1 && px < 22) {
    // The toggle is done: the waiting click must not toggle back later.
    clickState = 0;
    ToggleThread(px, py);
  }
}

void CBBLineGump::HandleRightButtonUp(int32_t px, int32_t py) { ForwardRightButtonUp(*this, px, py); }

// ---- the board's buttons ---------------------------------------------------------------

void OnBoardPostClicked(CGump* board) {
  // A reply serial of 0 starts a new thread.
  if (CBulletinBoardGump* b = AsBoard(board)) b->PostMessage(0, u"");
}

void OnBoardScrollUpClicked(CGump* board) {
  CBulletinBoardGump* b = AsBoard(board);
  if (!b || !b->firstShown.Get()) return;
  // On the first listed line there is no neighbour above, so the click changes nothing.
  if (CBBLineGump* previous = b->NeighbourOfFirst(-1)) {
    b->ShowFrom(previous);
    b->UpdateThumb();
  }
}

void OnBoardScrollDownClicked(CGump* board) {
  CBulletinBoardGump* b = AsBoard(board);
  if (!b || !b->firstShown.Get()) return;
  // Scrolling goes on until the last listed line stands at the top, even when all lines would fit.
  if (CBBLineGump* next = b->NeighbourOfFirst(1)) {
    b->ShowFrom(next);
    b->UpdateThumb();
  }
}
