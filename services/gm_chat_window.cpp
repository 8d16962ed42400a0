/*
 * Runs the GM chat window: it builds and lays out the frame, title, message list, input list and
 * buttons, and sends what is typed to the messenger service. Opening, closing and entered lines go
 * out as commands 10, 11 and 12, each starting with the GM's id and name. The window itself holds
 * the keyboard focus and passes keys to the input list, whose entered line comes back through
 * HandleLineEntered. While minimized, it draws and hit-tests one image instead of its children
 * until a double click restores it.
 */
#include "services/gm_chat_window.h"

#include <algorithm>

#include "core/clock.h"
#include "core/options.h"
#include "services/chat.h"
#include "services/messenger.h"
#include "services/messenger_text.h"
#include "services/translation.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/resize.h"

// Points to the window constructed last, without owning it; closing an older window leaves it
// alone.
CGmChatGump* g_GmChatGump = nullptr;

namespace {

CButtonGump* MakeButton(CGump* parent, int32_t normal, int32_t pressedArt,
                        ButtonCallback callback) {
  // The position stays 0, 0 until Layout places the button.
  auto* button = new CButtonGump(0, 0, 0, CButtonGump::kPush, 0, callback, normal, pressedArt, 0);
  button->Link(parent);
  return button;
}

void MinimizeWindow(CGump* window) {
  if (window && IsValidObject(window)) window->Minimize();
}

void StartGmChatResize(CGump* window) {
  if (!window || !IsValidObject(window)) return;
  const int32_t sw = ScreenBufferWidth(), sh = ScreenBufferHeight();
  auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, 93, 98,
                                sw - window->x, sh - window->y, window, 0);
  frame->Link(nullptr);
}

// The reply to a clicked line: the original text, ": " and the translation.
void AddTranslatedGmLine(CGump* userData, CWorldObject*, const char16_t* prefix,
                         const char16_t* text) {
  // The list may be gone by the time a reply arrives, so it is checked before use.
  if (!userData || !IsValidObject(userData)) return;
  auto* list = dynamic_cast<CGmChatLineListGump*>(userData);
  if (!list) return;
  std::u16string line = prefix ? prefix : u"";
  line += u": ";
  if (text) line += text;
  const int32_t colour = GetColourOption(u"ChatColorText");
  // The added line carries a language tag itself, so clicking it can request a translation in
  // turn.
  list->AddLine(line, colour, colour, -1, -1, GetTranslationSettings().sourceCode);
}

std::u16string IdAndName(int32_t id, std::u16string_view name) {
  return messenger_text::DecimalText(id) + u" " + std::u16string(name);
}

}  // namespace

CGmChatGump::CGmChatGump(int32_t px, int32_t py, int32_t w, int32_t h, int32_t id,
                         std::u16string_view name)
    : CPanelGump(nullptr) {
  debugName = "gm chat gump";
  x = px;
  y = py;
  width = std::max(w, 0);
  height = std::max(h, 0);
  gmId = id;
  gmName = messenger_text::Field(name);
  g_GmChatGump = this;
  inputAreaHeight = 120;
  RebuildMinimizedImage();

  for (CGmChatPanelGump*& s : strips) s = new CGmChatPanelGump(this);
  minimizeButton = MakeButton(this, 2710, 2711, MinimizeWindow);
  closeButton = MakeButton(this, 2708, 2709, DeleteGump);
  scrollBar = new CGmChatScrollBarGump(this);
  titleList = new CGmChatLineListGump(this, 0, 0, 1, 0,
                                      GetColourOption(u"ChatColorConferenceMenuBackground"));
  messageList =
      new CGmChatLineListGump(this, 1, 0, 256, 1, GetColourOption(u"ChatColorTextBackground"));
  // Twelve entries hold the line being edited and up to eleven entered before it.
  inputList =
      new CGmChatLineListGump(this, 1, 0, 12, 2, GetColourOption(u"ChatColorInputBackground"));
  resizeGrip = MakeButton(this, 2703, 2703, StartGmChatResize);
  // Runs after the children exist, because it reads the button sizes, and before any text is
  // added, because the lists measure lines against their width.
  Layout();

  const int32_t system = GetColourOption(u"ChatColorSystemMessage");
  titleList->AddLine(u"VELTRA ONLINE GM CHAT", system, system, -1, -1, nullptr);
  messageList->AddLine(u"Welcome to Veltra Online GM chat!", system, system, -1, -1, nullptr);
  const int32_t input = GetColourOption(u"ChatColorInput");
  // This blank line is the one being edited; an empty list ignores keys and appended text.
  inputList->AddLine(u"", input, input, -1, -1, nullptr);

  // Already linked at the top level by the panel base.
  SendMessengerCommand(10, IdAndName(gmId, gmName));
}

CGmChatGump::~CGmChatGump() {
  closing = 1;
  SendMessengerCommand(11, IdAndName(gmId, gmName));
  if (g_GmChatGump == this) g_GmChatGump = nullptr;
  // Deleting a child has to unlink it from firstChild, which is what moves this loop on.
  while (CGump* child = firstChild) {
    if (!IsValidObject(child)) break;
    delete child;
  }
}

void CGmChatGump::RebuildMinimizedImage() {
  const int32_t w = CappedGumpArtWidth(2642), h = CappedGumpArtHeight(2642);
  minimizedWidth = w;
  minimizedHeight = h;
  // The image is at least 1 by 1 even if the art has no size, while minimizedWidth and
  // minimizedHeight keep the measured values.
  GumpImage* image = SetFrameImage(1, std::max(w, 1), std::max(h, 1));
  if (!image) return;
  const GumpRect clip{0, 0, image->width, image->height};
  DrawGumpClipped(SpanCopyTransparent, 2642, clip, 0, 0, image->pixels.data(), image->width,
                  image->height);
}

void CGmChatGump::Layout() {
  const int32_t W = std::max(width, 0), H = std::max(height, 0);
  const int32_t h0 = CappedGumpArtHeight(2700);
  const int32_t w1 = CappedGumpArtWidth(2701);
  const int32_t w2 = CappedGumpArtWidth(252), h2 = CappedGumpArtHeight(252);
  // The divider sits inputAreaHeight above the lower edge, but never above y 90. A height of 400
  // with an input area of 120 puts it at 280; a height of 150 would give 30 and is held at 90.
  const int32_t I = std::max(H - inputAreaHeight, 90);
  // Differences go negative in a small window; such lengths become 0.
  auto len = [](int32_t v) { return std::max(v, 0); };
  strips[0]->BuildFrameStrip(0, 2700, 0, 0, W);
  strips[1]->BuildFrameStrip(0, 2700, 0, H - h0, W);
  strips[2]->BuildFrameStrip(0, 2700, w1, h0 + h2, len(W - 2 * w1));
  strips[3]->BuildFrameStrip(0, 2700, w1, I, len(W - 2 * w1));
  strips[4]->BuildFrameStrip(1, 2701, 0, h0, len(H - 2 * h0));
  strips[5]->BuildFrameStrip(1, 2701, W - w1, h0, len(H - 2 * h0));
  strips[6]->BuildFrameStrip(1, 256, w1, h0, h2);
  const int32_t closeW = closeButton->width, minW = minimizeButton->width;
  resizeGrip->x = W - resizeGrip->width - w1;
  resizeGrip->y = H - resizeGrip->height - h0;
  closeButton->x = W - closeW - w1;
  closeButton->y = h0;
  minimizeButton->x = W - closeW - minW - w1;
  minimizeButton->y = h0;
  // The title ends where the minimise button starts.
  titleList->SetRect(w1, h0, len(W - 2 * w1 - closeW - minW), h2);
  scrollBar->SetRect(w1, 2 * h0 + h2, len(I - 2 * h0 - h2));
  // The list ends at the divider: if h0 were 4 and h2 20, with the divider at 280, it would start
  // at 28 and be 252 high.
  messageList->SetRect(w1 + w2 + 2, 2 * h0 + h2, len(W - 2 * w1 - w2 - 2),
                       len(I - 2 * h0 - h2));
  inputList->SetRect(w1, I + h0, len(W - 2 * w1), len(H - 2 * h0 - I));
}

void CGmChatGump::AddLine(std::u16string_view text, int32_t lineClass, int32_t extra1,
                          int32_t extra2, const char* language) {
  int32_t textColour = 0, nameColour = 0;
  ChatClassColours(lineClass, textColour, nameColour);
  messageList->AddLine(text, textColour, nameColour, extra1, extra2, language);
}

bool CGmChatGump::SendTypedLine(std::u16string_view text) {
  // With id 7 and name Guide, entering "hello" sends "7 Guide hello".
  SendMessengerCommand(12, IdAndName(gmId, gmName) + u" " + std::u16string(text));
  // Reports success even for an empty line, so the input list moves on to a fresh blank one.
  return true;
}

bool CGmChatGump::HandleLineEntered(std::u16string_view text, CGump*) {
  return SendTypedLine(text);
}

void CGmChatGump::HandleChildEvent(std::u16string_view text, CGump*) {
  // Text ending in $ is submitted by the list at once. Focus is taken afterwards, so the caret
  // lands behind whatever remains.
  inputList->AppendToNewest(text);
  TakeFocus();
}

void CGmChatGump::TakeFocus() {
  ReleaseFocus();
  SetFocusGump(this);
  const auto& lines = inputList->Lines();
  // Set after the focus change, because HandleFocusLost resets the caret to -1.
  inputList->caret = lines.empty() ? -1 : int32_t(lines.back().text.size());
  inputList->Redraw();
}

CGump* CGmChatGump::ChildAtPoint(int32_t px, int32_t py, CGump* exclude) {
  // The children still exist while minimized; returning the window keeps them from receiving the
  // mouse.
  if (minimized) return this;
  return CGump::ChildAtPoint(px, py, exclude);
}

bool CGmChatGump::HitTest(int32_t px, int32_t py) {
  if (minimized) {
    const GumpImage* image = FrameImage(1);
    if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
    // Pixel value 0 is transparent, so those parts of the art do not count as a hit.
    return image->At(px, py) != 0;
  }
  return HitTestChildren(*this, px, py);
}

void CGmChatGump::SaveBackground(const GumpRect& rect) {
  if (!visible || SaveMinimizedBackground(*this, rect)) return;
  CGump::SaveBackground(rect);
}

void CGmChatGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  if (minimized) {
    const GumpImage* image = FrameImage(1);
    if (!image) return;
    const GumpRect r = ScreenRectangle();
    // The copy is limited to the image's own size, so a larger window rectangle cannot read past
    // its pixels.
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                 std::min<int32_t>(r.right - r.left, image->width),
                 std::min<int32_t>(r.bottom - r.top, image->height), r.left, r.top, rect);
    return;
  }
  DrawChildrenOnly(*this, rect);
}

void CGmChatGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(FocusedGump.Get() == this ? 1 : 0);
  pressX = px;
  pressY = py;
  dragging = 1;
  if (minimized) {
    // The first press records its time and a second one sets state 2; the window is restored on
    // the release that follows.
    if (clickState == 1) {
      clickState = 2;
    } else {
      clickState = 1;
      firstPressTick = ClockNow();
    }
  }
}

void CGmChatGump::HandleMouseTick() {
  // Forgets an expired first press, so the next one starts a new double click.
  if (clickState == 1 && TickDiff(ClockNow(), firstPressTick) > GetDoubleClickTime())
    clickState = 0;
}

void CGmChatGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Coordinates are relative to the window, so the offset from the press point is the distance
  // still to move: pressed at 10, 10 and now at 15, 12, it moves by 5, 2.
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CGmChatGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  dragging = 0;
  if (minimized) {
    if (clickState == 2) {
      clickState = 0;
      Restore();
      RebuildMinimizedImage();
    }
    SetCapturedGump(nullptr);
    return;
  }
  const bool inTitle = px >= titleList->x && px < titleList->x + titleList->width &&
                       py >= titleList->y && py < titleList->y + titleList->height;
  // Clicking the title leaves the focus where it was.
  if (!inTitle) TakeFocus();
  if (GetTranslationSettings().enabled) {
    if (const ChatLine* line = messageList->LineAtCursor(nullptr)) {
      // Lines added without a tag, such as the welcome text, are not translated.
      if (line->tag[0] != 0 && SetTranslationTargetLanguage(line->tag)) {
        // Copied because line points into the list, where adding a reply can overwrite the oldest
        // entry.
        const std::u16string text = line->text;
        RequestTranslation(text.c_str(), text.c_str(), AddTranslatedGmLine, messageList, nullptr);
      }
    }
  }
  SetCapturedGump(nullptr);
}

void CGmChatGump::Resize(int32_t w, int32_t h, int32_t) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Also rewraps the lists and returns them to their newest lines.
  Layout();
}

void CGmChatGump::HandleKey(int32_t key) { inputList->HandleKey(key); }

// Only the caret goes; a half-typed line stays and can be continued.
void CGmChatGump::HandleFocusLost() { inputList->HandleFocusLost(); }
