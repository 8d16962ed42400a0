/*
 * Paints and runs the messenger's windows: a common base, the web-page window, the message list
 * with its rows, and the inbox around that list. The base paints frame, title and header lines
 * into an image and places the children over it. The list builds its rows from the message store,
 * and a click on a row changes the selection or asks the inbox to open a message. The inbox opens
 * other windows or confirmation boxes and acts when the answer returns. Handlers can delete
 * windows, so object checks and handles guard the steps after such calls.
 */
#include "services/messenger_gumps.h"

#include <algorithm>
#include <mutex>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/session.h"
#include "platform/display.h"
#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger.h"
#include "services/messenger_text.h"
#include "services/messenger_windows.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/button_callbacks.h"
#include "ui/resize.h"

CMessengerWebGump* g_MessengerWebGump = nullptr;
CMessengerInboxGump* g_MessengerInboxGump = nullptr;

namespace {

// First art number of the nine frame pieces for each frame style. The pieces run row by row: base
// + 0 is the top left corner, base + 4 the centre and base + 8 the bottom right corner.
constexpr int32_t kFrameBase[4] = {2600, 5054, 9200, 3500};

// Converts a colour when the display works in 565 and passes it through otherwise, so callers can
// use the same constants on both.
uint16_t Display(int32_t colour) {
  const auto c = uint16_t(colour);
  return IsUse565() ? ConvertTo565(c) : c;
}

// Sets the font style for the life of the object and restores it on every way out of the block. It
// cannot be copied, since a copy would restore the style a second time.
struct FontStyleScope {
  explicit FontStyleScope(uint32_t style) { SetUnicodeFontStyle(style); }
  ~FontStyleScope() { RestoreUnicodeFontStyle(); }
  FontStyleScope(const FontStyleScope&) = delete;
  FontStyleScope& operator=(const FontStyleScope&) = delete;
};

void DrawText(GumpImage& image, std::u16string_view text, int32_t x, int32_t y, uint32_t style,
              int32_t colour) {
  if (text.empty() || image.width == 0 || image.height == 0) return;
  FontStyleScope font(style);
  const GumpRect clip{0, 0, image.width, image.height};
  DrawUnicodeText(image.pixels.data(), image.width, text, x, y, Display(colour), clip);
}

// The style has to match the one used for drawing, or centred and right-aligned text ends up in
// the wrong place.
int32_t MeasureStyled(std::u16string_view text, uint32_t style) {
  FontStyleScope font(style);
  return MeasureUnicodeString(text);
}

// Tiles art over [x0, x1) x [y0, y1) of the image.
void TileArea(GumpImage& image, int32_t art, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t w = CappedGumpArtWidth(art), h = CappedGumpArtHeight(art);
  // Art with no width or height must stop here, because the loops below step by these sizes and
  // would never end.
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return;
  const GumpRect clip{std::max(x0, 0), std::max(y0, 0), std::min<int32_t>(x1, image.width),
                      std::min<int32_t>(y1, image.height)};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // Tiling starts at the unclipped corner, so the pattern stays fixed to the area even when part
  // of it lies outside the image. The clip cuts the last tiles at the area's edge.
  for (int32_t y = y0; y < y1; y += h)
    for (int32_t x = x0; x < x1; x += w)
      DrawGumpClipped(SpanCopy, art, clip, x, y, image.pixels.data(), image.width, image.height);
}

// The nine pieces from `base` over the whole image.
void DrawNinePieces(GumpImage& image, int32_t base) {
  // The centre goes first, then the edges, then the corners, so that later pieces cover the places
  // where sizes do not quite meet. In an image 200 wide with corners of 20, the top edge is tiled
  // from 20 to 180.
  const int32_t W = image.width, H = image.height;
  int32_t w[9], h[9];
  for (int32_t i = 0; i < 9; ++i) {
    w[i] = CappedGumpArtWidth(base + i);
    h[i] = CappedGumpArtHeight(base + i);
  }
  const int32_t left = w[0], right = w[2], top = h[0], bottom = h[6];
  TileArea(image, base + 4, w[3], top, W - w[5], H - bottom);
  TileArea(image, base + 1, left, 0, W - right, h[1]);
  TileArea(image, base + 7, w[6], H - h[7], W - w[8], H);
  TileArea(image, base + 3, 0, top, w[3], H - bottom);
  TileArea(image, base + 5, W - w[5], h[2], W, H - h[8]);
  TileArea(image, base + 0, 0, 0, w[0], h[0]);
  TileArea(image, base + 2, W - w[2], 0, W, h[2]);
  TileArea(image, base + 6, 0, H - h[6], w[6], H);
  TileArea(image, base + 8, W - w[8], H - h[8], W, H);
}

struct ButtonArt {
  int32_t normal, pressed, hover;
};
// Values stand in the order normal, pressed, hover, which is not the order of the numbers: button
// 3 in style 0 is 4023, 4025 when pressed and 4024 under the cursor. Style changes buttons 3 and 4
// alone, and a button without a case, such as 14, takes the default art.
ButtonArt StandardButtonArt(int32_t button, int32_t style) {
  switch (button) {
    case 0: return {2703, 2703, 0};
    case 1: return {2710, 2711, 0};
    case 2: return {2708, 2709, 0};
    case 3: return style == 0 ? ButtonArt{4023, 4025, 4024} : ButtonArt{249, 248, 247};
    case 4: return style == 0 ? ButtonArt{4020, 4022, 4021} : ButtonArt{243, 241, 242};
    case 5: return {4014, 4016, 4015};
    case 6: return {4029, 4031, 4030};
    case 7: return {4014, 4016, 4015};
    case 8: return {4017, 4019, 4018};
    case 9: return {4002, 4004, 4003};
    case 10: return {4005, 4007, 4006};
    case 11: return {4026, 4028, 4027};
    case 12: return {4011, 4013, 4012};
    case 13: return {4008, 4010, 4009};
    default: return {211, 210, 0};
  }
}

void MinimizeWindow(CGump* window) {
  if (window && IsValidObject(window)) window->Minimize();
}

void StartMessengerResize(CGump* window) {
  if (!window || !IsValidObject(window)) return;
  // The resize frame is given the room from the window's corner to the screen's edge: on a screen
  // 800 wide, a window at x 100 gets 700.
  const int32_t sw = ScreenBufferWidth(), sh = ScreenBufferHeight();
  auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, 93, 98,
                                sw - window->x, sh - window->y, window, 0);
  frame->Link(nullptr);
}

bool KeyDown(uint32_t key) { return platform::GetDisplay().IsKeyDown(key); }

CHtmlGump* MakeCell(CGump* parent, uint32_t flags, std::u16string_view text) {
  auto* cell = new CHtmlGump(parent, 0, flags, 0, true);
  cell->SetText(text, 1);
  return cell;
}

// The store index of the message with this id, or -1.
int32_t IndexOfMessageId(int32_t id) {
  const int32_t count = MessageCount();
  for (int32_t i = 0; i < count; ++i) {
    if (auto record = GetMessageRecord(i); record && record->messageId == id) return i;
  }
  return -1;
}

}  // namespace

void DrawMessengerNinePieces(GumpImage& image, int32_t base) { DrawNinePieces(image, base); }

// ---- the base ----------------------------------------------------------------------

CMessengerGump::CMessengerGump(int32_t style) : CPanelGump(nullptr) {
  // A style outside 0 to 3 falls back to 0, which keeps every later lookup in kFrameBase in range.
  // A slot of -1 marks a button that has not been added.
  debugName = "messenger gump";
  frameStyle = (style >= 0 && style < 4) ? style : 0;
  for (int32_t& s : slots) s = -1;
}

CMessengerGump::~CMessengerGump() {
  // Set before the children go, so that handlers they reach on the way can see it and return. The
  // loop takes the first child again each time and stops at one that is no longer valid.
  closing = 1;
  while (CGump* child = firstChild) {
    if (!IsValidObject(child)) break;
    delete child;
  }
}

// Makes one of the numbered buttons and notes the slot in which PlaceChildren will put it. Adding
// the same number twice has no effect. Buttons 0, 1 and 2 resize, minimise and close the window
// directly; the others go to the owner, whose HandleButtonPressed acts on the number in idValue. A
// new button has no position until the next Relayout.
void CMessengerGump::AddStandardButton(int32_t button, int32_t slot) {
  if (button < 0 || button >= kMessengerButtonCount || buttons[button]) return;
  const ButtonArt art = StandardButtonArt(button, frameStyle);
  ButtonCallback callback = CallOwnerButtonPressed;
  if (button == 0) callback = StartMessengerResize;
  if (button == 1) callback = MinimizeWindow;
  if (button == 2) callback = DeleteGump;
  const int32_t kind = button == 14 ? CButtonGump::kToggle : CButtonGump::kPush;
  auto* b = new CButtonGump(0, 0, 0, kind, 0, callback, art.normal, art.pressed, 0);
  b->hoverArt = art.hover;
  b->idValue = button;
  b->storeId = 1;
  b->Link(this);
  buttons[button] = b;
  slots[button] = slot;
}

// A size of 0 or less keeps the present one, so Relayout(0, 0) means draw and place again. With a
// minimum width of 400, a request for 200 gives 400. DrawFrame must run before PlaceChildren,
// which writes the footer into the freshly drawn image.
void CMessengerGump::Relayout(int32_t w, int32_t h) {
  if (w > 0) width = w;
  if (h > 0) height = h;
  width = std::clamp(std::max(width, minimumWidth), 1, kMaxGumpImageSide);
  height = std::clamp(std::max(height, minimumHeight), 1, kMaxGumpImageSide);
  DrawFrame();
  PlaceChildren();
}

void CMessengerGump::Resize(int32_t w, int32_t h, int32_t) { Relayout(w, h); }

void CMessengerGump::DrawFrame() {
  GumpImage* image = SetFrameImage(0, width, height);
  rowStride = image ? image->width : 0;
  if (!image) return;
  const int32_t base = kFrameBase[frameStyle];
  DrawNinePieces(*image, base);
  const int32_t leftW = CappedGumpArtWidth(base + 3);
  const int32_t topH = CappedGumpArtHeight(base + 1);
  if (!title.empty()) {
    int32_t tx = leftW + 2;
    // Measured in style 20, the same style the title is drawn in. A title wider than the window
    // gives a negative start, which is raised to 0 below.
    if (centredTitle) tx = (width - MeasureStyled(title, 20)) / 2;
    DrawText(*image, title, std::max(tx, 0), 16, 20, 1);
  }
  // Text is painted here if no view has been made for it.
  if (!bodyText.empty() && !bodyView) {
    FontStyleScope font(0);
    const GumpRect clip{0, 0, image->width, image->height};
    DrawWrappedUnicodeText(image->pixels.data(), std::max(width - leftW, 1), image->width,
                           bodyText, leftW / 2, topH, Display(1), clip, false);
  }
  const int32_t lh = CappedGumpArtHeight(base + 2);
  static constexpr const char16_t* kLabels[4] = {u"TO: ", u"FROM: ", u"DATE: ", u"SUBJECT: "};
  // Header lines start 5 pixels below the top right corner piece and are 23 apart. PlaceChildren
  // uses the same figures to lay the input fields over them, so the two must change together.
  int32_t y = lh + 5;
  for (int32_t i = 0; i < 4; ++i) {
    if (!headerVisible[size_t(i)]) continue;
    // Labels end at x 120 and values begin there: a label 40 wide starts at 80. A hidden line
    // takes no space, and the ones below it move up.
    DrawText(*image, kLabels[i], 120 - MeasureStyled(kLabels[i], 4), y, 4, 1);
    DrawText(*image, headerValues[size_t(i)], 120, y, 4, 1);
    y += 23;
  }
}

void CMessengerGump::PlaceChildren() {
  const int32_t W = width, H = height;
  const int32_t base = kFrameBase[frameStyle];
  const int32_t lw = CappedGumpArtWidth(base + 2), lh = CappedGumpArtHeight(base + 2);
  for (int32_t i = 0; i < kMessengerButtonCount; ++i) {
    CButtonGump* b = buttons[i];
    if (!b) continue;
    const int32_t bw = b->width, bh = b->height;
    // gap4 spreads four buttons over the row and gap6 spreads six. With W 400, lw 20 and bw 30,
    // gap4 is 230 / 3 = 76, and slots 1, 3, 4 and 5 stand at 25, 131, 239 and 345. gap6 is 170 / 5
    // = 34, and slots 1, 6, 7, 8, 9 and 5 stand at 25, 89, 153, 217, 281 and 345. Both rows share
    // the end slots 1 and 5.
    const int32_t gap4 = (W - 2 * lw - 4 * bw - 10) / 3;
    const int32_t gap6 = (W - 2 * lw - 6 * bw - 10) / 5;
    int32_t bx = 0, by = H - bh - lh;
    switch (slots[i]) {
      case 1: bx = lw + 5; break;
      case 2: bx = (W - bw) / 2; break;
      case 3: bx = gap4 + bw + lw + 5; break;
      case 4: bx = W - 2 * bw - gap4 - lw - 5; break;
      case 5: bx = W - bw - lw - 5; break;
      case 6: bx = gap6 + bw + lw + 5; break;
      case 7: bx = 2 * gap6 + 2 * bw + lw + 5; break;
      case 8: bx = 3 * gap6 + 3 * bw + lw + 5; break;
      case 9: bx = 4 * gap6 + 4 * bw + lw + 5; break;
      default:
        // Slot 0 leaves the place to the button's number: 0 sits in the bottom right corner, 2 at
        // the top right and 1 to its left.
        if (i == 0) {
          bx = W - bw;
          by = H - bh;
        } else if (i == 1) {
          // Without a close button the minimise button moves into its place.
          bx = W - bw - lw - (buttons[2] ? buttons[2]->width : 0);
          by = 12;
        } else if (i == 2) {
          bx = W - bw - lw;
          by = 12;
        } else {
          bx = (W - bw) / 2;
          by = H - lh;
        }
        break;
    }
    b->x = std::max(bx, 0);
    b->y = std::max(by, 0);
  }
  const int32_t fieldH = 2 * CappedGumpArtHeight(2700) + 18;
  int32_t headerY = lh + 5;
  int32_t visibleHeaders = 0;
  for (bool v : headerVisible) visibleHeaders += v ? 1 : 0;
  if (toField) toField->SetRect(120, headerY, std::max(W - lw / 2 - 120, 1), fieldH);
  if (subjectField) {
    int32_t above = 0;
    // Counts the lines shown above the subject. In a compose window to and from are shown and the
    // date is not, so the field lies 2 * 23 = 46 pixels below the first line.
    for (size_t i = 0; i < 3; ++i) above += headerVisible[i] ? 1 : 0;
    subjectField->SetRect(120, headerY + 23 * above, std::max(W - lw / 2 - 120, 1), fieldH);
  }
  const int32_t top = headerY + 23 * visibleHeaders;
  const int32_t left = lw / 2, right = W - lw / 2, bottom = H - lh - 5;
  // A list has priority over a content view for the space between headers and buttons. Its x and y
  // are set first because its Resize keeps the corner it finds.
  if (list) {
    list->x = left;
    list->y = top;
    list->Resize(std::max(right - left, 1), std::max(bottom - top, 1), 0);
  } else if (contentView) {
    const int32_t viewTop = contentLower ? top + 31 : top;
    const int32_t viewH = contentLower ? fieldH : bottom - top;
    contentView->SetRect(left, viewTop, std::max(right - left, 1), std::max(viewH, 1));
  }
  // The footer is painted into the frame image and starts from the position just given to button
  // 14, so this has to come after the loop above.
  if (!footer.empty() && buttons[14]) {
    if (GumpImage* image = FrameImage(0))
      DrawText(*image, footer, buttons[14]->x + buttons[14]->width + 2, buttons[14]->y, 4,
               GetColourOption(u"ChatColorInput"));
  }
}

// Frame image 1 is the minimised picture, and image 0 the open window. The art depends on whether
// any message is unread.
void CMessengerGump::RebuildMinimizedImage() {
  const int32_t art = CountUnreadMessages() > 0 ? 4000 : 4001;
  const int32_t w = CappedGumpArtWidth(art), h = CappedGumpArtHeight(art);
  minimizedWidth = w;
  minimizedHeight = h;
  GumpImage* image = SetFrameImage(1, std::max(w, 1), std::max(h, 1));
  if (!image) return;
  // Pixel value 0 counts as transparent: Draw leaves it out and HitTest lets clicks through it.
  // Clearing keeps old pixels from showing through the new art.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  const GumpRect clip{0, 0, image->width, image->height};
  DrawGumpClipped(SpanCopyTransparent, art, clip, 0, 0, image->pixels.data(), image->width,
                  image->height);
}

// A minimised window answers for itself, so its buttons and fields cannot be hit while they are
// not shown.
CGump* CMessengerGump::ChildAtPoint(int32_t px, int32_t py, CGump* exclude) {
  if (minimized) return HitTest(px, py) ? this : nullptr;
  return CGump::ChildAtPoint(px, py, exclude);
}

// Children are asked first, then the window's own pixels, where a value of 0 is no hit. Minimised,
// the small picture is the only thing tested.
bool CMessengerGump::HitTest(int32_t px, int32_t py) {
  if (minimized) {
    const GumpImage* image = FrameImage(1);
    if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
    return image->At(px, py) != 0;
  }
  if (HitTestChildren(*this, px, py)) return true;
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  return image->At(px, py) != 0;
}

void CMessengerGump::SaveBackground(const GumpRect& rect) {
  if (!visible || SaveMinimizedBackground(*this, rect)) return;
  CGump::SaveBackground(rect);
}

void CMessengerGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  // UpdateButtonStates runs the derived window's own code, which in a compose window can change
  // the recipient and redraw. The handle shows whether the window still exists before any member
  // is used again.
  GumpHandle self(this);
  UpdateButtonStates();
  if (!self.Get()) return;
  if (minimized) {
    // Built anew on each draw, so a change in the unread count shows without a separate notice.
    RebuildMinimizedImage();
    const GumpImage* image = FrameImage(1);
    if (!image) return;
    const GumpRect r = ScreenRectangle();
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                 std::min<int32_t>(r.right - r.left, image->width),
                 std::min<int32_t>(r.bottom - r.top, image->height), r.left, r.top, rect);
    return;
  }
  currentFrame = 0;
  CGump::Draw(rect);
}

void CMessengerGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(FocusedGump.Get() == this ? 1 : 0);
  pressX = px;
  pressY = py;
  dragging = 1;
  // A minimised window opens on a double click. The first press sets clickState to 1, a second
  // press while it is still 1 sets 2, and the release then restores the window. HandleMouseTick
  // sets it back to 0 when the time runs out: with a limit of 500, a press at 1000 and one at 1300
  // open it, while one at 1600 counts as a first press again.
  if (minimized) {
    if (clickState == 1) {
      clickState = 2;
    } else {
      clickState = 1;
      firstPressTick = ClockNow();
    }
  }
  // Bringing the compose window forward would cover its recipient picker, so the picker is raised
  // after it.
  if (static_cast<CGump*>(this) == g_MessengerComposeGump && g_MessengerRecipientGump)
    g_MessengerRecipientGump->BringToFront(0);
}

void CMessengerGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // The window moves by the distance from the point where it was pressed. One without the resize
  // button stays where it is.
  if (dragging && buttons[0]) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CMessengerGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  if (minimized && clickState == 2) {
    clickState = 0;
    Restore();
    restoredJustNow = true;
    PlaySound(81, 0, 0, 0, 0, 1);
    RebuildMinimizedImage();
  }
  // Releases the mouse whether or not the click restored the window.
  SetCapturedGump(nullptr);
}

void CMessengerGump::HandleMouseTick() {
  if (clickState == 1 && TickDiff(ClockNow(), firstPressTick) > GetDoubleClickTime())
    clickState = 0;
}

// The window is gone when this returns, so the caller must not use it afterwards.
void CMessengerGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

void CMessengerGump::HandleKey(int32_t key) {
  if (contentView) contentView->HandleKey(key);
}

// ---- the web-page window ----------------------------------------------------------

MessengerWebHistory& GetMessengerWebHistory() {
  // Created at the first call and kept until the program ends, so the history outlives the web
  // window and the next one carries on with it.
  static MessengerWebHistory history;
  return history;
}

CMessengerWebGump::CMessengerWebGump(int32_t px, int32_t py, int32_t w, int32_t h)
    : CMessengerGump(0) {
  debugName = "messenger web gump";
  centredTitle = true;
  x = px;
  y = py;
  g_MessengerWebGump = this;
  RebuildMinimizedImage();
  contentView = new CHtmlGump(this, 0, kHtmlReadOnly, 0, true);
  ShowPage(u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>");
  MessengerWebHistory& history = GetMessengerWebHistory();
  // An empty history is seeded with the start page, so the back button has something to ask for. A
  // later window finds a count above 0 and leaves the history alone.
  if (history.count == 0) {
    history.pages[0] = kMessengerStartPage;
    history.count = 1;
    history.position = 0;
  }
  AddStandardButton(2, 0);
  AddStandardButton(0, 0);
  AddStandardButton(5, 5);
  minimumWidth = 320;
  minimumHeight = 160;
  Relayout(w, h);
}

CMessengerWebGump::~CMessengerWebGump() {
  if (g_MessengerWebGump == this) g_MessengerWebGump = nullptr;
  if (InWorldFlag) SendMessengerCommandNarrow(0, "leaving");
}

// The title is read from the document after SetText has parsed the page, and cut to
// kMessengerFieldUnits. It is painted into the frame, so Relayout has to follow for it to appear.
void CMessengerWebGump::ShowPage(std::u16string_view html) {
  if (!contentView) return;
  contentView->SetText(html, 1);
  title = contentView->document ? contentView->document->title : std::u16string();
  if (title.size() > kMessengerFieldUnits) title.resize(kMessengerFieldUnits);
  Relayout(0, 0);
}

void CMessengerWebGump::HandleButtonPressed(int32_t button) {
  if (button != 5) return;
  MessengerWebHistory& history = GetMessengerWebHistory();
  if (history.position < 0) return;
  // The modulo keeps the index inside the page array. With the start page alone, count is 1 and
  // position 0: a press asks for that page and leaves position at -1, for which UpdateButtonStates
  // disables the button.
  SendMessengerCommand(1, history.pages[size_t(history.position % MessengerWebHistory::kSize)]);
  if (history.count == history.position + 1) {
    --history.position;
  } else {
    ++history.position;
  }
}

void CMessengerWebGump::UpdateButtonStates() {
  if (buttons[5]) buttons[5]->disabled = GetMessengerWebHistory().position < 0 ? 1 : 0;
}

// ---- rows --------------------------------------------------------------------------

CMessageRowGump::CMessageRowGump(CGump* parent_, int32_t index, std::u16string_view fromName,
                                 std::u16string_view subject, std::u16string_view dateText,
                                 int32_t read)
    : CPanelGump(parent_), messageIndex(index), readState(read) {
  debugName = "message row gump";
  // The read state picks the look of all three cells when the row is made; a later change shows
  // after the list has been rebuilt.
  const uint32_t flags = read ? kMessageRowReadFlags : kMessageRowUnreadFlags;
  cells[0] = MakeCell(this, flags, fromName);
  cells[1] = MakeCell(this, flags, subject);
  cells[2] = MakeCell(this, flags, dateText);
}

// Copies the part of the list's image that lies under a row into the row's own image. px and py
// are the row's place in the list. Pixels outside the background are left as they are, and a null
// image or background makes this do nothing.
void CopyListBackground(GumpImage* image, const GumpImage* background, int32_t px, int32_t py) {
  if (!image || !background) return;
  for (int32_t row = 0; row < image->height; ++row) {
    const int32_t sy = py + row;
    if (sy < 0 || sy >= background->height) continue;
    for (int32_t col = 0; col < image->width; ++col) {
      const int32_t sx = px + col;
      if (sx >= 0 && sx < background->width) image->At(col, row) = background->At(sx, sy);
    }
  }
}

// The column starts are relative to the row, and each cell reaches to the next one: starts of 30,
// 150 and 300 in a row 400 wide give widths of 120, 150 and 100. A start that lies left of the one
// before is raised to it, so no width is negative, and SetRect gets at least 1.
void CMessageRowGump::Place(int32_t px, int32_t py, int32_t w, const int32_t (&columns)[3],
                            const GumpImage* background) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kMaxGumpImageSide);
  height = kMessageRowHeight;
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  CopyListBackground(image, background, px, py);
  // Has to follow the background copy, which would undo it.
  if (selected) InvertRect(GumpRect{0, 0, width, height});
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t cx = std::clamp(columns[i], 0, width);
    const int32_t next = i < 2 ? std::clamp(columns[i + 1], cx, width) : width;
    cells[i]->SetRect(cx, 0, std::max(next - cx, 1), kMessageRowHeight);
  }
}

// A click on a cell counts as a click on the row, since the cells are never returned.
CGump* CMessageRowGump::ChildAtPoint(int32_t px, int32_t py, CGump*) {
  return px >= 0 && py >= 0 && px < width && py < height ? this : nullptr;
}

CMessageGroupRowGump::CMessageGroupRowGump(CGump* parent_, int32_t first,
                                           std::u16string_view heading, int32_t read)
    : CPanelGump(parent_), firstIndex(first), readState(read) {
  debugName = "message group row gump";
  cell = MakeCell(this, read ? kMessageRowReadFlags : kMessageRowUnreadFlags, heading);
}

// textX moves the heading to the list's first column, while the row itself spans the full width.
void CMessageGroupRowGump::Place(int32_t px, int32_t py, int32_t w, int32_t textX) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kMaxGumpImageSide);
  height = kMessageRowHeight;
  rowStride = width;
  SetFrameImage(0, width, height);
  const int32_t cx = std::clamp(textX, 0, width);
  cell->SetRect(cx, 0, std::max(width - cx, 1), kMessageRowHeight);
}

CGump* CMessageGroupRowGump::ChildAtPoint(int32_t px, int32_t py, CGump*) {
  return px >= 0 && py >= 0 && px < width && py < height ? this : nullptr;
}

// ---- the message list ----------------------------------------------------------------

void CMessengerRowListGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CMessengerRowListGump::ScrollBy(int32_t delta) {
  scrollPosition = std::clamp(scrollPosition + delta, 0, scrollMaximum);
  Rebuild();
}

// One row per wheel event, whatever the number of notches; a positive value scrolls up.
void CMessengerRowListGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches != 0) ScrollBy(notches > 0 ? -rowHeight_ : rowHeight_);
}

void CMessengerRowListGump::HandleKey(int32_t key) {
  // Key 27 is Escape.
  if (key == 27) ReleaseFocus();
}

void CMessengerRowListGump::HandleScrollBarMove(int32_t position, int32_t range, CGump*) {
  if (range <= 0) return;
  // Scales the thumb's position to pixels, in 64 bits so that the product cannot overflow, and
  // then cuts it to a whole row. With a maximum of 160 and 20-pixel rows, position 55 of 100 gives
  // 88 and becomes 80.
  int32_t p = int32_t(int64_t(position) * scrollMaximum / range);
  p -= p % rowHeight_;
  scrollPosition = std::clamp(p, 0, scrollMaximum);
  Rebuild();
}

void CMessengerRowListGump::HandleScrollBarButton(int32_t buttonId, CGump*) {
  // Button 0 scrolls up one row and the other one down.
  ScrollBy(buttonId == 0 ? -rowHeight_ : rowHeight_);
}

CMessageListGump::CMessageListGump(CGump* parent_)
    : CMessengerRowListGump(parent_, kMessageRowHeight) {
  debugName = "message list gump";
  for (int32_t i = 0; i < 9; ++i) frameArt[i] = 3500 + i;
  scrollBar = new CScrollBarGump(this);
}

CMessageListGump::~CMessageListGump() { closing = 1; }

void CMessageListGump::Resize(int32_t w, int32_t h, int32_t) {
  // A column value of -1 asks SetRect for its default place.
  SetRect(GumpRect{x, y, x + w, y + h}, -1, -1, -1);
}

// Lays out the frame, the scroll bar and the three columns, then rebuilds the rows, which depend
// on all of them. Column values are in the list's coordinates, and a negative one is replaced by a
// default.
void CMessageListGump::SetRect(const GumpRect& rect, int32_t from, int32_t subject,
                               int32_t date) {
  x = rect.left;
  y = rect.top;
  width = std::clamp(rect.right - rect.left, 1, kMaxGumpImageSide);
  height = std::clamp(rect.bottom - rect.top, 1, kMaxGumpImageSide);
  rowStride = width;
  inner.left = CappedGumpArtWidth(frameArt[3]);
  inner.top = CappedGumpArtHeight(frameArt[1]);
  inner.right = width - CappedGumpArtWidth(frameArt[5]);
  inner.bottom = height - CappedGumpArtHeight(frameArt[7]);
  const int32_t barW = CappedGumpArtWidth(252);
  if (inner.bottom > inner.top) {
    scrollBar->Relayout(width - barW, 0, height);
    scrollBar->visible = 1;
    inner.right = std::min(inner.right, width - barW);
  } else {
    scrollBar->visible = 0;
  }
  // A sample date sets the width of the date column, and the subject starts halfway between the
  // left edge and that column. With an inner area from 10 to 310 and a date 80 wide, the columns
  // start at 10, 120 and 230.
  const int32_t w = MeasureStyled(u"12/30/99    ", 2);
  dateX = date >= 0 ? date : inner.right - w;
  subjectX = subject >= 0 ? subject : (inner.left + inner.right - w) / 2;
  fromX = from >= 0 ? from : inner.left;
  // In a very narrow list the defaults can fall left of the edge; small positive values take their
  // place.
  if (subjectX < 0) subjectX = 1;
  if (dateX < 0) dateX = 2;
  Rebuild();
}

// Draws the frame and then either one status line or the headings and rows. Messages are shown in
// groups under a heading, and the group holding selectionAnchor is open. The old rows are deleted,
// so a row pointer must not be used after this call.
void CMessageListGump::Rebuild() {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawNinePieces(*image, frameArt[0]);
  // Without a live connection the shared state goes back to 0, and the text for an unavailable
  // messenger replaces the list even if messages are stored.
  if (g_GMSSock == nullptr || g_GMSSock->Handle() < 0) MessengerListState = 0;

  for (CGump* row : rows) {
    if (IsValidObject(row)) delete row;
  }
  rows.clear();
  status_.clear();
  const int32_t textX = fromX + 2, textY = inner.top;
  int32_t statusColour = -1;
  if (MessengerListState == 0) {
    status_ = u"Veltra Messenger not available";
    statusColour = 0x3C00;
  } else if (MessengerListState == 1) {
    status_ = u"Waiting for messages...";
    statusColour = 0x3DEF;
  } else if (MessengerListState == 3) {
    status_ = u"Processing...";
    statusColour = 0x3DEF;
  } else if (MessageCount() == 0) {
    status_ = u"You have no messages.";
    statusColour = 1;
  }
  // A status line stands instead of headings and rows, so scrolling starts again from the top.
  if (!status_.empty()) {
    DrawText(*image, status_, textX, textY, 4, statusColour);
    scrollPosition = 0;
    scrollMaximum = 1;
    scrollBar->SetThumbFromIndex(0, 1);
    return;
  }
  DrawText(*image, u"From        ", fromX + 2, textY, 36, 0x3DEF);
  DrawText(*image, u"Subject     ", subjectX + 2, textY, 36, 0x3DEF);
  DrawText(*image, u"Date        ", dateX + 2, textY, 36, 0x3DEF);

  // The column headings take up the first row's height.
  const int32_t viewTop = inner.top + kMessageRowHeight;
  const int32_t viewHeight = std::max(inner.bottom - viewTop, 0);
  const int32_t rowWidth = std::max(inner.right - inner.left, 1);
  // The two ends may come in either order. Both are -1 when nothing is selected, which the test lo
  // >= 0 below catches.
  const int32_t lo = std::min(selectionAnchor, selectionEnd);
  const int32_t hi = std::max(selectionAnchor, selectionEnd);
  int32_t band = 0;  // rows so far
  // The shared pointers keep the messages alive and the grouping consistent while the rows are
  // built, even if the store changes meanwhile. A missing message is kept as null so that the
  // positions still match the store's indexes.
  std::vector<std::shared_ptr<MessageRecord>> records;
  const int32_t count = MessageCount();
  records.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) records.push_back(GetMessageRecord(i));
  // Gives the place of the nth row counted over headings and messages together, and accepts it if
  // the whole row fits in the view.
  auto visibleAt = [&](int32_t n, int32_t& rowY) {
    rowY = viewTop + n * kMessageRowHeight - scrollPosition;
    return rowY >= viewTop && rowY + kMessageRowHeight <= viewTop + viewHeight;
  };
  // Messages with a toName are grouped by it, the others by sender, and the two kinds do not mix.
  // Groups are formed from neighbours: Ann, Ann, Bob, Ann gives three of them.
  auto sameGroup = [](const MessageRecord& a, const MessageRecord& b) {
    if (a.toName.empty() != b.toName.empty()) return false;
    return a.toName.empty() ? a.fromName == b.fromName : a.toName == b.toName;
  };
  int32_t i = 0;
  while (i < count) {
    if (!records[size_t(i)]) {
      ++i;
      continue;
    }
    int32_t j = i + 1;
    int32_t minRead = records[size_t(i)]->readState;
    while (j < count && records[size_t(j)] && sameGroup(*records[size_t(i)], *records[size_t(j)])) {
      // The lowest read state stands for the group, so one unread message is enough to show the
      // heading as unread.
      minRead = std::min(minRead, records[size_t(j)]->readState);
      ++j;
    }
    const MessageRecord& first = *records[size_t(i)];
    const int32_t size = j - i;
    // Gives, for example, "1 Message from Ann" or "3 Messages for Bob".
    std::u16string heading = messenger_text::DecimalText(size);
    if (first.toName.empty()) {
      heading += size < 2 ? u" Message from " : u" Messages from ";
      heading += first.fromName;
    } else {
      heading += size < 2 ? u" Message for " : u" Messages for ";
      heading += first.toName;
    }
    // The selection alone decides which group is open, so at most one is open at a time.
    const bool expanded = selectionAnchor >= i && selectionAnchor < j;
    int32_t rowY = 0;
    if (visibleAt(band, rowY)) {
      auto* header = new CMessageGroupRowGump(this, i, heading, minRead);
      header->expanded = expanded;
      header->Place(inner.left, rowY, rowWidth, fromX - inner.left + 2);
      rows.push_back(header);
    }
    // Counts rows outside the view as well, because the total sets the scroll range.
    ++band;
    if (expanded) {
      // Messages stand 28 pixels further in than their heading, which starts at 2.
      const int32_t columns[3] = {fromX - inner.left + 30, subjectX - inner.left,
                                  dateX - inner.left};
      for (int32_t k = i; k < j; ++k) {
        if (visibleAt(band, rowY)) {
          const MessageRecord& r = *records[size_t(k)];
          auto* row =
              new CMessageRowGump(this, k, r.fromName, r.subject, r.dateText, r.readState);
          // The row holds the record itself, so it stays valid for as long as the row does.
          row->record = records[size_t(k)];
          row->selected = k >= lo && k <= hi && lo >= 0;
          row->Place(inner.left, rowY, rowWidth, columns, image);
          rows.push_back(row);
        }
        ++band;
      }
    }
    i = j;
  }
  int32_t maximum = band * kMessageRowHeight - viewHeight;
  // Rounds up to whole rows: 12 rows of 20 pixels in a view of 150 leave 90, which becomes 100,
  // and the last row can then be seen whole.
  maximum = (maximum + kMessageRowHeight - 1) / kMessageRowHeight * kMessageRowHeight;
  scrollMaximum = maximum <= 0 ? 1 : maximum;
  scrollPosition = std::clamp(scrollPosition, 0, scrollMaximum);
  scrollBar->SetThumbFromIndex(scrollPosition / kMessageRowHeight,
                               std::max(scrollMaximum / kMessageRowHeight, 1));
}

// Changes the selection or opens a message. A click selects; a second click on a message that is
// the whole selection opens it. Shift alone extends from selectionAnchor: with the anchor at 5, a
// click on 2 selects 2 to 5. A click on an open heading clears the selection and so closes the
// group, and one on a closed heading selects its first message, which opens it. Rebuild deletes
// the clicked row, so row is not used after it.
void CMessageListGump::ClickRow(CGump* row) {
  const bool shift = KeyDown(0x10), ctrl = KeyDown(0x11), alt = KeyDown(0x12);
  bool open = false;
  if (auto* message = dynamic_cast<CMessageRowGump*>(row)) {
    const int32_t index = message->messageIndex;
    if (shift && !ctrl && !alt && selectionAnchor >= 0) {
      const int32_t a = selectionAnchor;
      selectionAnchor = std::min(a, index);
      selectionEnd = std::max(a, index);
    } else if (selectionAnchor == index && selectionEnd == index) {
      open = true;
    } else {
      selectionAnchor = selectionEnd = index;
    }
  } else if (auto* group = dynamic_cast<CMessageGroupRowGump*>(row)) {
    if (group->expanded) {
      selectionAnchor = selectionEnd = -1;
    } else if (selectionAnchor == group->firstIndex && selectionEnd == group->firstIndex) {
      open = true;
    } else {
      selectionAnchor = selectionEnd = group->firstIndex;
    }
  }
  if (open) {
    // Action 49 makes the inbox open the message at selectionAnchor. Nothing in the list is
    // touched after the call.
    if (CGump* owner = parent; owner && IsValidObject(owner)) owner->HandleButtonPressed(49);
    return;
  }
  Rebuild();
}

void CMessageListGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  SetFocusGump(this);
  for (CGump* row : rows) {
    if (!IsValidObject(row)) continue;
    if (px >= row->x && px < row->x + row->width && py >= row->y && py < row->y + row->height) {
      ClickRow(row);
      // ClickRow may have replaced the rows, so the loop must not go on.
      return;
    }
  }
}

// ---- the inbox ---------------------------------------------------------------------

CMessengerInboxGump::CMessengerInboxGump(int32_t px, int32_t py, int32_t w, int32_t h)
    : CMessengerGump(0) {
  debugName = "messenger inbox gump";
  x = px;
  y = py;
  g_MessengerInboxGump = this;
  // An action of -1 means that no action is waiting for a message body.
  g_PendingMessageRequest = {};
  g_PendingMessageRequest.action = -1;
  title = u"Messages";
  RebuildMinimizedImage();
  messageList = new CMessageListGump(this);
  // The same object under two names: list lets the base window size it, and messageList gives
  // access to the selection.
  list = messageList;
  AddStandardButton(1, 0);
  AddStandardButton(2, 0);
  AddStandardButton(0, 0);
  // The six action buttons use the slots spaced by gap6, from left to right 1, 6, 7, 8, 9 and 5.
  AddStandardButton(12, 1);
  AddStandardButton(7, 6);
  AddStandardButton(9, 7);
  AddStandardButton(10, 8);
  AddStandardButton(8, 9);
  AddStandardButton(13, 5);
  minimumWidth = 400;
  minimumHeight = 300;
  Relayout(w, h);
  PlaySound(81, 0, 0, 0, 0, 1);
}

CMessengerInboxGump::~CMessengerInboxGump() {
  // The windows it opened go first and report nothing back: closing is set.
  closing = 1;
  if (g_MessengerInboxGump == this) g_MessengerInboxGump = nullptr;
  g_PendingMessageRequest = {};
  g_PendingMessageRequest.action = -1;
  // The pointers are copied before the first delete. Deleting the compose window also deletes its
  // picker, so a later pointer can already be dead, and IsValidObject has to be asked for each
  // one.
  CGump* opened[] = {g_MessengerComposeGump, g_MessengerReadGump, g_MessengerAddressBookGump,
                     g_MessengerRecipientGump};
  for (CGump* w : opened) {
    if (w && IsValidObject(w)) delete w;
  }
  SendMessengerCommand(13, {});
}

void CMessengerInboxGump::RebuildMessageList() {
  if (messageList) messageList->Rebuild();
}

void CMessengerInboxGump::Resize(int32_t w, int32_t h, int32_t mode) {
  CMessengerGump::Resize(w, h, mode);
}

// Acts on the selected messages. Replying, forwarding and reading need the body and go through
// askBody; deleting goes through a confirmation box and is carried out by HandleCommand.
void CMessengerInboxGump::HandleButtonPressed(int32_t action) {
  if (closing || !messageList) return;
  const int32_t anchor = messageList->selectionAnchor;
  // An end that lies before the anchor is raised to it, so the range is never reversed. It counts
  // as several messages when end is above anchor.
  const int32_t end = std::max(messageList->selectionEnd, anchor);
  const bool range = anchor >= 0 && end > anchor;
  // True if the body is here and the window can open at once. Otherwise the action is left in
  // g_PendingMessageRequest, the body is requested with command 6, and this press opens nothing.
  auto askBody = [&](int32_t pendingAction) {
    auto record = GetMessageRecord(anchor);
    if (!record) return false;
    if (record->bodyLoaded) return true;
    g_PendingMessageRequest = {};
    g_PendingMessageRequest.action = pendingAction;
    g_PendingMessageRequest.byInbox = true;
    SendMessengerCommand(6, messenger_text::DecimalText(record->messageId));
    return false;
  };
  // Stores message ids and sender addresses under the answer that the box will return. 8 and 9
  // stand for one message, 47 and 48 for a range.
  auto remember = [&](int32_t answer) {
    confirmAnswer = answer;
    confirmMessages.clear();
    for (int32_t i = anchor; i <= end && anchor >= 0; ++i) {
      if (auto record = GetMessageRecord(i))
        confirmMessages.emplace_back(record->messageId, record->fromAddress);
    }
  };
  const int32_t bx = width / 2 - 130, by = height / 2 - 95;
  switch (action) {
    case 12:
      new CMessengerComposeGump(this, 5, 5, width, height, -1, -1, -1);
      break;
    case 7:
    case 10:
      if (anchor < 0) break;
      if (askBody(action)) {
        // The last two arguments are the reply index and the forward index, and -1 leaves one out.
        if (action == 7)
          new CMessengerComposeGump(this, 5, 5, width, height, -1, anchor, -1);
        else
          new CMessengerComposeGump(this, 5, 5, width, height, -1, -1, anchor);
      }
      break;
    case 49:
      if (anchor < 0) break;
      if (askBody(49)) new CMessengerReadGump(this, 0, 0, width, height, anchor);
      break;
    case 8:
      if (!GetMessageRecord(anchor)) break;
      remember(range ? 47 : 8);
      new CMessengerConfirmGump(this, bx, by, 260, 190, confirmAnswer,
                                range ? u"Are you sure you want to delete these messages?"
                                      : u"Are you sure you want to delete this message?",
                                0);
      break;
    case 9: {
      auto record = GetMessageRecord(anchor);
      if (!record) break;
      remember(range ? 48 : 9);
      const std::u16string text =
          range ? std::u16string(u"This will permanently delete all of these greeting cards") +
                      u". Are you sure you want to do this?"
                : u"This will permanently delete the greeting card you gave " +
                      record->fromName + u". Are you sure you want to do this?";
      new CMessengerConfirmGump(this, bx, by, 260, 190, confirmAnswer, text, 0);
      break;
    }
    case 13:
      new CMessengerAddressBookGump(this, width / 4, height / 4, width / 2, height / 2);
      break;
    default:
      break;
  }
}

// Carries out the confirmed deletion of messages or cards. Anything but the four answers given out
// by HandleButtonPressed returns false.
bool CMessengerInboxGump::HandleCommand(int32_t answer, int32_t, int32_t) {
  if (closing) return false;
  if (answer != 8 && answer != 47 && answer != 9 && answer != 48) return false;
  // The ids remembered when the box opened: a list that arrived meanwhile
  // may have moved or removed them.
  std::vector<std::pair<int32_t, std::u16string>> targets;
  // The remembered messages are taken over if the answer belongs to the box opened last; any other
  // answer finds no targets. Emptying the stored list first means the same answer cannot delete
  // twice.
  if (answer == confirmAnswer) targets.swap(confirmMessages);
  confirmAnswer = 0;
  confirmMessages.clear();
  GumpHandle self(this);
  const bool cards = answer == 9 || answer == 48;
  for (const auto& [id, fromAddress] : targets) {
    // Looked up again for each id, because every deletion can move the messages behind it. One
    // that has gone meanwhile is skipped.
    const int32_t index = IndexOfMessageId(id);
    if (index < 0) continue;
    if (cards) {
      const int32_t addresses = AddressCount();
      // The first address entry with the sender's address is reported with command 5 and removed.
      // The loop ends there, since the deletion changes both the indexes and the count.
      for (int32_t a = 0; a < addresses; ++a) {
        auto entry = GetAddressRecord(a);
        if (!entry || entry->address != fromAddress) continue;
        SendMessengerCommand(5, FormatAddressLine(*entry));
        DeleteAddress(a);
        break;
      }
    } else {
      SendMessengerCommand(8, messenger_text::DecimalText(id));
    }
    DeleteMessage(index);
    RefreshMessengerGumps();
    // The refresh runs code of other windows, so the handle is checked before members are used
    // again. The targets are in a local list and do not depend on the window.
    if (!self.Get()) return true;
  }
  // Sent once after the whole batch rather than once per card.
  if (cards && !targets.empty()) SendMessengerCommand(9, {});
  // A selection past the new end is cleared: if messages 8 and 9 of 10 are deleted, the count is
  // 8, the anchor 8 becomes -1 and the end follows it.
  if (messageList) {
    const int32_t count = MessageCount();
    if (messageList->selectionAnchor >= count) messageList->selectionAnchor = -1;
    if (messageList->selectionEnd >= count) messageList->selectionEnd = messageList->selectionAnchor;
  }
  Relayout(0, 0);
  return true;
}

void CMessengerInboxGump::UpdateButtonStates() {
  // Writing, replying and forwarding are disabled while a compose window is open, because opening
  // a second one would delete the first with its text.
  const bool composing = g_MessengerComposeGump != nullptr;
  const int32_t anchor = messageList ? messageList->selectionAnchor : -1;
  const bool selection = anchor >= 0;
  const bool stored = selection && GetMessageRecord(anchor) != nullptr;
  for (int32_t i = 0; i < kMessengerButtonCount; ++i) {
    CButtonGump* b = buttons[i];
    if (!b) continue;
    bool enabled = true;
    if (i == 12) enabled = !composing;
    if (i == 7 || i == 10) enabled = !composing && selection;
    // Deleting needs a message that is still in the store, not just a selected index.
    if (i == 8 || i == 9) enabled = stored;
    b->disabled = enabled ? 0 : 1;
  }
}
