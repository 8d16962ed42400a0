/*
 * Builds two framed text windows, the object-help popup and the party chat, from a line list, a
 * scroll bar and four border strips. The windows draw and hit-test through these children. Scroll
 * bar events move the list, and the list's size reports move the thumb back in step. A press
 * stores its point and captured moves shift the window until the release. One global reference per
 * kind names the open window, and its destructor clears it.
 */
#include "ui/popup_help.h"

#include <algorithm>
#include <strings.h>

#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/draw.h"
#include "ui/cursor.h"
#include "ui/resize.h"

namespace {
bool g_LanguageChecked = false;
bool g_HasRememberedPosition = false;
int32_t g_RememberedX = 0, g_RememberedY = 0;

// Sets the popup-text flag for a scope and puts the previous value back.
class PopupTextScope {
 public:
  // Restoring the previous value instead of plain false lets scopes nest.
  PopupTextScope() : previous_(PopupTextFlag) { PopupTextFlag = true; }
  ~PopupTextScope() { PopupTextFlag = previous_; }
  PopupTextScope(const PopupTextScope&) = delete;
  PopupTextScope& operator=(const PopupTextScope&) = delete;

 private:
  bool previous_;
};

int32_t PartyMessageColour() { return GetColourOption(u"%PartyMessageColor"); }

// The party chat's resize button: the outline starts at the window's place
// and size and may grow to the screen's bottom-right corner.
void OpenPartyChatResizeFrame(CGump* window) {
  if (!window || !IsValidObject(window)) return;
  auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, 93, 98,
                                GetScreenWidth() - window->x, GetScreenHeight() - window->y,
                                window, 0);
  frame->Link(nullptr);
}
}  // namespace

// Lets the language check run again; the settings it has already written stay as they are.
void ResetPopupHelpState() {
  g_LanguageChecked = false;
  g_HasRememberedPosition = false;
  g_RememberedX = g_RememberedY = 0;
}

// x and y are written in either case; without a remembered place they are 0.
bool GetRememberedPopupPosition(int32_t& x, int32_t& y) {
  x = g_RememberedX;
  y = g_RememberedY;
  return g_HasRememberedPosition;
}

// Runs once until the reset. Popup help is turned on when the language name is anything but
// English, in whatever letter case, and also when there is no name.
void DetectNonEnglishClient() {
  if (g_LanguageChecked) return;
  g_LanguageChecked = true;
  InitLanguages();
  // A configuration that switched popup help off keeps it off.
  if (PopupHelpSettings.setByFile) return;
  const char* name = GetLanguageName();
  const bool english = name && strcasecmp(name, "english") == 0;
  PopupHelpSettings.enabled = english ? 0 : 1;
  // The option is written along with the setting so that both agree; the lookup may find no
  // variable.
  if (uint8_t* option = BoolOptionVariable("PopupHelpEnabled")) *option = english ? 0 : 1;
}

// Keeps to one popup: a persistent one stays open and the new text is dropped, any other is
// deleted before its successor is made.
void ShowObjectHelpPopup(std::u16string_view text) {
  DetectNonEnglishClient();
  if (!PopupHelpSettings.enabled) return;
  if (PopupHelpGump.Get() && PopupHelpSettings.persistent) return;
  if (CGump* open = PopupHelpGump.Get()) delete open;
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  auto* popup = new CPopupHelpGump(px, py, 160, 100, text);
  PopupHelpGump = popup;
  // Centres the popup on the pointer: a size of 160 by 100 moves it 80 left and 50 up. A sticky
  // one stays where its constructor put it.
  if (!PopupHelpSettings.sticky) popup->MoveBy(-popup->width / 2, -popup->height / 2, 1, nullptr, 1);
}

// ---- object-help popup ----------------------------------------------------------------

CPopupHelpGump::CPopupHelpGump(int32_t x_, int32_t y_, int32_t w, int32_t h,
                               std::u16string_view text)
    : CPanelGump(nullptr) {
  debugName = "popup help gump";
  // The first sticky popup has no remembered place yet and opens where asked.
  if (PopupHelpSettings.sticky && g_HasRememberedPosition) {
    x_ = g_RememberedX;
    y_ = g_RememberedY;
  }
  x = x_;
  y = y_;
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Holds the flag while the text is added, laid out and scrolled; the scroll handlers set it
  // again for the same list.
  PopupTextScope popupText;
  lineList = new CTextLineListGump(this, 1, 0, 1, 0, 0);
  scrollBar = new CScrollBarGump(this);
  topStrip = new CPanelGump(this);
  bottomStrip = new CPanelGump(this);
  leftStrip = new CPanelGump(this);
  rightStrip = new CPanelGump(this);
  lineList->AddLine(text, PopupHelpSettings.textColour, PopupHelpSettings.textColour, -1, -1,
                    nullptr);
  LayoutFramedTextWindow(width, height, topStrip, bottomStrip, leftStrip, rightStrip, scrollBar,
                         lineList);
  lineList->SetScrollPos(0);
}

CPopupHelpGump::~CPopupHelpGump() {
  // Only the popup that is still the current one clears the reference, so an older one going away
  // cannot unhook a newer one.
  if (PopupHelpGump.Get() == this) PopupHelpGump.Reset();
}

void CPopupHelpGump::Draw(const GumpRect& rect) { DrawChildrenOnly(*this, rect); }

bool CPopupHelpGump::HitTest(int32_t px, int32_t py) { return HitTestChildren(*this, px, py); }

void CPopupHelpGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CPopupHelpGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  // Letting go here keeps later clicks from all going to the popup.
  SetCapturedGump(nullptr);
}

void CPopupHelpGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Pointer positions are relative to the window, so each move brings the press point back under
  // the pointer. A press at 10, 10 and a pointer at 15, 12 shift the window by 5, 2.
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
  // Stored after MoveBy, so the next sticky popup opens where this one was left.
  g_HasRememberedPosition = true;
  g_RememberedX = x;
  g_RememberedY = y;
}

void CPopupHelpGump::HandleContentSizeChanged(int32_t position, int32_t range, int32_t) {
  if (scrollBar) scrollBar->SetThumbFromIndex(position, range);
}

void CPopupHelpGump::HandleScrollBarMove(int32_t position, int32_t range, CGump*) {
  PopupTextScope popupText;
  if (lineList) lineList->ScrollToFraction(position, range);
}

void CPopupHelpGump::HandleScrollBarButton(int32_t buttonId, CGump*) {
  PopupTextScope popupText;
  if (lineList) lineList->ScrollStep(buttonId);
}

// ---- party chat -----------------------------------------------------------------------

CPartyChatGump::CPartyChatGump(int32_t x_, int32_t y_, int32_t w, int32_t h,
                               std::u16string_view firstLine)
    : CPanelGump(nullptr) {
  debugName = "party chat gump";
  x = x_;
  y = y_;
  width = std::max(w, 0);
  height = std::max(h, 0);
  PartyChatGump = this;
  lineList = new CTextLineListGump(this, 1, 0, 128, 0, 1);
  scrollBar = new CScrollBarGump(this);
  topStrip = new CPanelGump(this);
  bottomStrip = new CPanelGump(this);
  leftStrip = new CPanelGump(this);
  rightStrip = new CPanelGump(this);
  const int32_t colour = PartyMessageColour();
  lineList->AddLine(firstLine, colour, colour, -1, -1, nullptr);
  resizeButton = new CButtonGump(0, 0, 0, CButtonGump::kPush, 0, OpenPartyChatResizeFrame, 2703,
                                 2703, 0);
  resizeButton->Link(this);
  // The button must exist by now, since Relayout places it as well as the frame.
  Relayout();
}

CPartyChatGump::~CPartyChatGump() {
  if (PartyChatGump.Get() == this) PartyChatGump.Reset();
}

void CPartyChatGump::AddLine(std::u16string_view text) {
  // The colour is read for each line, so a changed option applies from the next line on.
  const int32_t colour = PartyMessageColour();
  if (lineList) lineList->AddLine(text, colour, colour, -1, -1, nullptr);
}

void CPartyChatGump::Relayout() {
  LayoutFramedTextWindow(width, height, topStrip, bottomStrip, leftStrip, rightStrip, scrollBar,
                         lineList);
  if (resizeButton) {
    int32_t sideW = 0, sideH = 0, edgeW = 0, edgeH = 0;
    GetGumpSizeCapped(2701, sideW, sideH);
    GetGumpSizeCapped(2700, edgeW, edgeH);
    // The button sits inside the right and bottom edges: width 300, button 20 and side art 8 give
    // x 272. The max keeps it from going negative in a tiny window.
    resizeButton->x = std::max(width - resizeButton->width - sideW, 0);
    resizeButton->y = std::max(height - resizeButton->height - edgeH, 0);
  }
}

void CPartyChatGump::Draw(const GumpRect& rect) { DrawChildrenOnly(*this, rect); }

bool CPartyChatGump::HitTest(int32_t px, int32_t py) { return HitTestChildren(*this, px, py); }

void CPartyChatGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CPartyChatGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CPartyChatGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

void CPartyChatGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

// Limits the size before Relayout, which places the frame and the button from width and height.
void CPartyChatGump::Resize(int32_t w, int32_t h, int32_t) {
  width = std::clamp(w, 0, kMaxGumpImageSide);
  height = std::clamp(h, 0, kMaxGumpImageSide);
  Relayout();
}

void CPartyChatGump::HandleContentSizeChanged(int32_t position, int32_t range, int32_t) {
  if (scrollBar) scrollBar->SetThumbFromIndex(position, range);
}

void CPartyChatGump::HandleScrollBarMove(int32_t position, int32_t range, CGump*) {
  if (lineList) lineList->ScrollToFraction(position, range);
}

void CPartyChatGump::HandleScrollBarButton(int32_t buttonId, CGump*) {
  if (lineList) lineList->ScrollStep(buttonId);
}
