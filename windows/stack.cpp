// The amount selector: one implementation of its slider, its typed digits,
// its drawing and its accept.
#include "windows/stack.h"

#include <algorithm>
#include <string>

#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "world/world_objects.h"

namespace {
constexpr int32_t kArt = 2140;

// The sum is kept in 64 bits and capped after each digit, so a long text cannot overflow:
// "2147483648" reaches 214748364 * 10 + 8 and comes out as 2147483647. The characters must already
// be digits; an empty text gives 0.
int32_t ParseAmount(const std::string& text) {
  int64_t v = 0;
  for (char c : text) v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
  return int32_t(v);
}
}  // namespace

CStackGump::CStackGump(int32_t x_, int32_t y_, CItem* item) : CGump(x_, y_, 0, item, 1, 0, 0) {
  debugName = "stack gump";
  artId = kArt;
  if (item) {
    amount = item->amount;
    maximum = std::max<int32_t>(item->amount, 1);
    // The item points back at its window; the destructor undoes this link.
    item->amountWindow = LiveRef<CGump>(this);
  } else {
    amount = 0;
    // At least 1, so that the slider is not given a range of 0.
    maximum = 1;
  }
  text = std::to_string(amount);
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(kArt, w, h);
  // Rounded up to a multiple of 8: an art 101 wide gives 104.
  width = std::max((w + 7) / 8 * 8, 8);
  height = std::max(h, 1);
  rowStride = width;
  SetFrameImage(0, width, height);
  slider = new CThumbGump(28, 16, 0, 28 + 136, this, 2117);
  slider->hoverArt = 2118;
  slider->Link(this);
  slider->SetPosition(amount, maximum);
  okButton = new CButtonGump(102, 37, 0, CButtonGump::kPush, 0, &OnStackAccept, 2141, 2142, 0);
  okButton->hoverArt = 2076;
  okButton->Link(this);
  // Focus is taken before the first drawing, because Redraw shows the caret only when this window
  // holds it.
  SetFocusGump(this);
  Redraw();
}

CStackGump::~CStackGump() {
  // The link is cleared only while it still names this window, so one that a later window of the
  // same item has set stays intact.
  if (CItem* item = Item())
    if (item->amountWindow.Get() == this) item->amountWindow.Reset();
}

CItem* CStackGump::Item() const {
  CWorldObject* o = owner.Get();
  return o && o->IsItem() ? static_cast<CItem*>(o) : nullptr;
}

void CStackGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  uint16_t* px = image->pixels.data();
  DrawGump(SpanCopyTransparent, artId, 0, 0, px, image->width, image->height);
  int32_t aw = 0, ah = 0, above = 0;
  MeasureAsciiText(1, "Aq", aw, ah, above);
  const int32_t baseline = 42 + above;
  const GumpRect clip{0, 0, image->width, image->height};
  if (!text.empty()) DrawAsciiText(29, baseline, 1, 902, text, px, image->width, clip);
  drawnWithFocus = FocusedGump.Get() == this;
  if (drawnWithFocus) {
    const int32_t tw = text.empty() ? 0 : AsciiTextWidth(1, int32_t(text.size()), text);
    DrawAsciiText(30 + tw, baseline, 1, 902, "_", px, image->width, clip);
  }
}

void CStackGump::Draw(const GumpRect& rect) {
  // The caret follows the keyboard focus.
  if ((FocusedGump.Get() == this) != drawnWithFocus) Redraw();
  DrawSimple(rect);
}

bool CStackGump::HitTest(int32_t px, int32_t py) {
  return HitTestWindowImage(*this, FrameImage(0), px, py);
}

void CStackGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // A track without room changes nothing.
  if (range <= 0) return;
  // Multiplied in 64 bits before the division, which rounds down: position 50 of 100 with a
  // maximum of 7 gives 3, and the end of the track gives exactly the maximum.
  amount = int32_t(int64_t(position) * maximum / range);
  text = std::to_string(amount);
  Redraw();
}

void CStackGump::HandleKey(int32_t key) {
  if (key == 13) {
    Accept();
    return;
  }
  const bool digit = key >= '0' && key <= '9';
  if (!digit && key != 8) return;
  // The first edit replaces the amount the window opened with, so even a first Backspace empties
  // the whole text. Later keys edit what is there, including a number the slider has written
  // since.
  if (!typed) {
    text.clear();
    typed = 1;
  }
  if (key == 8) {
    if (!text.empty()) text.pop_back();
  } else if (!(key == '0' && text.empty())) {
    text.push_back(static_cast<char>(key));
    // A digit that would pass the maximum is taken back: with 60 to pick from, "6" followed by "5"
    // stays at 6.
    if (ParseAmount(text) > maximum) text.pop_back();
  }
  amount = ParseAmount(text);
  Redraw();
  if (slider && IsValidObject(slider)) slider->SetPosition(amount, maximum);
}

void CStackGump::Accept() {
  const int32_t taken = amount;
  // A weak look-up: the item may have gone while the window was open.
  CItem* item = Item();
  // The serial is carried over the close instead of the pointer, and the item is looked up again
  // afterwards. An amount of 0 still closes the window but picks up nothing.
  const uint32_t serial = item ? item->serial : 0;
  HandleRightButtonUp(0, 0);  // closes the window: nothing of it is touched below
  if (!serial || taken == 0) return;
  CItem* again = FindObjectBySerial(serial);
  if (again && again->IsDynamic()) PickUpItem(again, taken);
}

void OnStackAccept(CGump* window) {
  // Accept is virtual, so a derived selector's own version runs from the same button.
  if (window && IsValidObject(window) && window->IsStackGump())
    static_cast<CStackGump*>(window)->Accept();
}

void CStackGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressPointX = px;
  pressPointY = py;
  held = 1;
  BringToFront(0);
  SetFocusGump(this);
  Redraw();
}

void CStackGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (held) MoveBy(px - pressPointX, py - pressPointY, 1, nullptr, 1);
}

void CStackGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  ForgetCapturedGump(this);
}

void CStackGump::HandleRightButtonUp(int32_t, int32_t) {
  ForgetCapturedGump(this);
  delete this;
}

namespace {
CGump* CreateStackWindow(const GumpCreateRequest& request) {
  CWorldObject* object = request.object;
  // Without an item the window still opens, with amount 0, and accepting it only closes it.
  return new CStackGump(request.x, request.y,
                        object && object->IsItem() ? static_cast<CItem*>(object) : nullptr);
}
}  // namespace

void RegisterStackWindow() { RegisterGumpCreator(GumpFactoryRow::kStack, &CreateStackWindow); }
