/*
 * Runs the chat window and its small text prompt, and applies the server's chat messages to them.
 * Messages are decoded at the end of the code and reach the open window through GetChatGump; user
 * lines may pass through the translator before they are shown. In the other direction, typed
 * lines, menu picks and prompt answers meet in the input line or go straight to SendChatCommand. A
 * prompt reports its result from its destructor, so deleting it is how it is both closed and
 * answered. Many handlers can end in a deleted window, which is why handles are checked after such
 * calls.
 */
#include "services/chat_window.h"

#include <algorithm>

#include "core/clock.h"
#include "core/options.h"
#include "core/process.h"
#include "core/session.h"
#include "net/connection.h"
#include "net/packets.h"
#include "services/chat.h"
#include "net/builders.h"
#include "services/translation.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/button_callbacks.h"
#include "ui/resize.h"

// An x of -1 stands for no saved placement: the window then keeps its default pane sizes and is
// opened at 640 by 480 in the top left corner.
ChatWindowPlacementRecord ChatWindowPlacement;

namespace {

// Set by the window's constructor and cleared by its destructor. Nothing but a CChatGump is stored
// here, which the static cast in GetChatGump relies on.
GumpHandle g_CurrentChat;


CTextLineListGump* MakeList(CGump* parent, int32_t wrapped, int32_t clickable, int32_t maximum,
                            int32_t tag, const char16_t* backgroundOption) {
  return new CTextLineListGump(parent, wrapped, clickable, maximum, tag,
                               GetColourOption(backgroundOption));
}

// The id is what the owner's HandleButtonPressed tells its buttons apart by: in the prompt 1
// accepts, and in the chat window 0 and 1 choose the menu to open.
CButtonGump* MakeButton(CGump* parent, int32_t normal, int32_t pressedArt, ButtonCallback callback,
                        int32_t id) {
  auto* button = new CButtonGump(0, 0, 0, CButtonGump::kPush, 0, callback, normal, pressedArt, 0);
  button->idValue = id;
  button->storeId = 1;
  button->Link(parent);
  return button;
}

void MinimizeWindow(CGump* window) {
  if (window) window->Minimize();
}

// Both colours are the same and the name span is -1, so the line is drawn without a separate name
// part.
void AddOneLine(CTextLineListGump* list, std::u16string_view text, int32_t colour) {
  if (list) list->AddLine(text, colour, colour, -1, -1, nullptr);
}

}  // namespace

CChatGump* GetChatGump() { return static_cast<CChatGump*>(g_CurrentChat.Get()); }

// ---- prompt -------------------------------------------------------------------------

CChatPromptGump::CChatPromptGump(CPanelGump* owner, int32_t commandId_,
                                 std::u16string_view label1, std::u16string_view label2,
                                 const char16_t* label3)
    : CPanelGump(owner) {
  debugName = "chat prompt gump";
  commandId = commandId_;
  owner_ = owner;
  // Kept apart from the handle, which goes empty when the owner is deleted. The destructor must
  // tell a prompt that lost its owner from one that never had one.
  hadOwner_ = owner != nullptr;
  const int32_t bh = CappedGumpArtHeight(2700), bv = CappedGumpArtWidth(2701);
  const int32_t background = GetColourOption(u"ChatColorDialogBackground");
  width = 200;
  label1List = new CTextLineListGump(this, 1, 0, 1, 0, background);
  // A first rectangle of the final width lets the label wrap, so that its height can be measured;
  // the list is given that height further down.
  label1List->SetRect(bv, bh, std::max(200 - 2 * bv, 1), 18);
  AddOneLine(label1List, label1, 0x7C1F);
  const int32_t l1 = label1List->GetEditLineHeight();
  cancelButton = MakeButton(this, 2708, 2709, CallOwnerButtonPressed, 0);
  okButton = MakeButton(this, 2714, 2715, CallOwnerButtonPressed, 1);
  const int32_t okH = okButton->height;
  // Borders, label, field row and buttons are stacked with a strip between them. With a label of
  // 18, buttons of 20 and strips of 4, the height is 18 + 20 + 16 + 18 = 72; a third label adds
  // another row and strip, giving 94.
  height = l1 + okH + 4 * bh + 18 + (label3 ? bh + 18 : 0);
  rowStride = width;
  label1List->SetRect(bv, bh, std::max(200 - 2 * bv, 1), l1);
  label1List->SetScrollPos(0);

  auto strip = [this](int32_t vertical, int32_t art, int32_t px, int32_t py, int32_t length) {
    auto* s = new CPanelGump(this);
    s->BuildFrameStrip(vertical, art, px, py, length);
  };
  strip(0, 2700, 0, 0, 200);
  strip(0, 2700, 0, height - bh, 200);
  strip(1, 2701, 0, bh, height - 2 * bh);
  strip(1, 2701, 200 - bv, bh, height - 2 * bh);
  strip(0, 2700, 0, l1 + bh, 200);
  strip(0, 2700, 0, l1 + 2 * bh + 18, 200);
  if (label3) strip(0, 2700, 0, height - 2 * bh - okH, 200);

  // Places a label and its edit field side by side in an 18-high row. The label takes its measured
  // width plus 4, or 1 when it is empty, and the field gets what is left up to the right border,
  // at least 1.
  auto row = [&](int32_t rowY, std::u16string_view label, CTextLineListGump*& labelList,
                 CTextLineListGump*& field) {
    labelList = new CTextLineListGump(this, 1, 0, 1, 0, background);
    int32_t labelW = 0;
    {
      labelW = label.empty() ? 1 : MeasureUnicodeString(label) + 4;
    }
    labelList->SetRect(bv, rowY, labelW, 18);
    AddOneLine(labelList, label, 0x7FE0);
    field = new CTextLineListGump(this, 1, 0, 1, 0, background);
    field->SetRect(bv + labelW, rowY, std::max(200 - bv - (bv + labelW), 1), 18);
    AddOneLine(field, u"", 0x7FFF);
  };
  row(l1 + 2 * bh, label2, label2List, field1);
  if (label3) row(height - 2 * bh - 18 - okH, label3, label3List, field2);

  cancelButton->x = 200 - cancelButton->width - bv;
  cancelButton->y = height - okH - bh;
  okButton->x = cancelButton->x - okButton->width;
  okButton->y = height - okH - bh;

  // Centres the prompt over its owner, or around the point 320, 240 when it has none; 100 is half
  // the fixed width of 200.
  if (owner) {
    x = owner->width / 2 - 100;
    y = owner->height / 2 - height / 2;
  } else {
    x = 320 - 100;
    y = 240 - height / 2;
  }
  ReleaseFocus();
  activeField = field1;
  SetFocusGump(field1);
  field1->MoveCaretToEnd();
}

// Each way of closing the prompt ends here, and cancelled decides the outcome. It is cleared for
// the ok button and for an entered line, so any other deletion counts as a cancel. The texts are
// copied while the fields can still be read.
CChatPromptGump::~CChatPromptGump() {
  const std::u16string text1 = field1 ? field1->GetEditText() : std::u16string();
  const std::u16string text2 = field2 ? field2->GetEditText() : std::u16string();
  if (hadOwner_) {
    // A prompt that goes with its owner reports nothing: the owner is being
    // destroyed (or already gone).
    CGump* owner = owner_.Get();
    if (!owner || !owner->IsTextWindowPart()) return;
    auto* panel = static_cast<CPanelGump*>(owner);
    // The chat window sets closing first thing in its destructor, so a prompt deleted along with
    // the window's children stops here instead of calling into an owner that is being taken apart.
    if (panel->closing) return;
    if (cancelled) {
      panel->HandleDialogCancelled(this);
    } else {
      // A null second text tells the owner that the prompt had one field, which differs from a
      // second field left empty.
      panel->HandleDialogAccepted(this, text1.c_str(), field2 ? text2.c_str() : nullptr);
    }
    return;
  }
  // Without an owner the prompt is the one shown for message 1003, and its answer goes to the
  // server as the open-chat request. Nothing is sent while the client is exiting or has no
  // connection.
  if (cancelled || IsExiting() || !HasOpenMainConnection()) return;
  PacketBuffer packet;
  if (BuildOpenChatRequest(packet, text1.c_str())) SendToMainConnection(packet);
}

void CChatPromptGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(FocusedGump.Get() == this ? 1 : 0);
  pressX = px;
  pressY = py;
}

void CChatPromptGump::HandleLeftButtonUp(int32_t, int32_t py) {
  ReleaseFocus();
  SetFocusGump(this);
  CTextLineListGump* field = field1;
  // A release at or below the bottom edge of the first field picks the second one, so a click on
  // the labels or buttons' row also chooses a field.
  if (field2 && field1 && py >= field1->y + field1->height) field = field2;
  // Must come after the focus calls above, since HandleFocusLost empties activeField.
  activeField = field;
  if (field) field->MoveCaretToEnd();
  SetCapturedGump(nullptr);
}

// Leaves cancelled as it is, so the destructor treats this as a cancel.
void CChatPromptGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

// A key that completes the line can come back through HandleLineEntered, which deletes this
// prompt, so no member may be used after the call.
void CChatPromptGump::HandleKey(int32_t key) {
  if (CGump* field = activeField.Get()) field->HandleKey(key);
}

void CChatPromptGump::HandleFocusLost() {
  if (auto* field = static_cast<CTextLineListGump*>(activeField.Get())) field->HandleFocusLost();
  activeField.Reset();
}

void CChatPromptGump::HandleButtonPressed(int32_t id) {
  if (id == 1) cancelled = 0;
  delete this;
}

// An entered line in either field accepts the whole prompt. The object is gone when false is
// returned, unlike the chat window's handler, which stays alive and returns true.
bool CChatPromptGump::HandleLineEntered(std::u16string_view, CGump*) {
  cancelled = 0;
  delete this;
  return false;
}

// ---- chat window ---------------------------------------------------------------------

CChatGump::CChatGump(int32_t px, int32_t py, int32_t w, int32_t h, std::u16string_view name)
    : CPanelGump(nullptr) {
  debugName = "chat gump";
  g_CurrentChat = this;
  ownName.assign(name);
  x = px;
  y = py;
  width = w;
  height = h;
  // Only the pane sizes are read here; position and size come in as arguments from the caller,
  // which reads the same record.
  if (ChatWindowPlacement.x != -1) {
    userListWidth = ChatWindowPlacement.userListWidth;
    lowerPaneHeight = ChatWindowPlacement.lowerPaneHeight;
  }
  minimizedWidth = CappedGumpArtWidth(2642);
  minimizedHeight = CappedGumpArtHeight(2642);
  RedrawFrameImage(false);
  // The strips are created without a place or size. Layout gives them both, and does so again on
  // every resize.
  for (CPanelGump*& s : strips) s = new CPanelGump(this);
  minimizeButton = MakeButton(this, 2710, 2711, MinimizeWindow, 0);
  closeButton = MakeButton(this, 2708, 2709, DeleteGump, 0);
  conferenceArrow = MakeButton(this, 252, 253, CallOwnerButtonPressed, 0);
  commandArrow = MakeButton(this, 252, 253, CallOwnerButtonPressed, 1);
  windowGrip = MakeButton(this, 2703, 2703, StartTextWindowResize, 0);
  paneGrip = MakeButton(this, 2703, 2703, StartChatPaneResize, 0);
  messageBar = new CScrollBarGump(this);
  userBar = new CScrollBarGump(this);
  // The fifth argument is a tag from 0 to 4. HandleContentSizeChanged uses tags 2 and 4 to find
  // the scroll bar that belongs to a list.
  conferenceHeader = MakeList(this, 0, 0, 1, 0, u"ChatColorConferenceMenuBackground");
  commandHeader = MakeList(this, 0, 0, 1, 1, u"ChatColorCommandMenuBackground");
  messageList = MakeList(this, 1, 0, 256, 2, u"ChatColorTextBackground");
  inputLine = MakeList(this, 1, 0, 12, 3, u"ChatColorInputBackground");
  userList = MakeList(this, 0, 1, 3000, 4, u"ChatColorUserListBackground");

  // Row 0 is the menu's own item for making a conference and has no command. It must stay first:
  // adding and removing start at row 1, and a pick of row 0 opens a prompt.
  conferences.emplace_back(GetChatText(0), u"");
  // Each pair holds the entry of the menu label and the entry of its command text. The order
  // matters, because HandleChildEvent derives prompt ids and prompt labels from the row's
  // position.
  static constexpr int32_t kCommandRows[10][2] = {{3, 68},  {4, 71},  {5, 84},  {6, 83},
                                                  {7, 80},  {9, 72},  {10, 73}, {11, 75},
                                                  {12, 76}, {14, 85}};
  for (const auto& r : kCommandRows) commands.emplace_back(GetChatText(r[0]), GetChatText(r[1]));

  // Runs before any line is added, so the lists already have their rectangles when the first texts
  // arrive.
  Layout();
  const int32_t menu = GetColourOption(u"ChatColorMenuOption");
  AddOneLine(messageList, GetChatText(94), GetColourOption(u"ChatColorSystemMessage"));
  AddOneLine(inputLine, u"", GetColourOption(u"ChatColorInput"));
  AddOneLine(conferenceHeader, GetChatText(1), menu);
  AddOneLine(commandHeader, GetChatText(2), menu);
}

CChatGump::~CChatGump() {
  // Set before any child is deleted, so that open prompts among the children do not report back.
  closing = 1;
  if (g_CurrentChat.Get() == this) g_CurrentChat.Reset();
  // Tells the server that the window has closed. This also happens when the server's own message
  // 1004 deletes the window.
  if (InWorldFlag && HasOpenMainConnection()) SendChatCommand(u"X");
  // The children go while this is still a chat window.
  while (CGump* child = firstChild) {
    if (!IsValidObject(child)) break;
    delete child;
  }
}

// Position of the divider between messages and users, measured from the left. With width 640 and a
// user list of 200 it is 440; if the user list leaves less than 34, the result is held at 34.
int32_t CChatGump::GetSplitPaneWidth() const { return std::max(width - userListWidth, 34); }
// Position of the divider above the input line, held at 90 or more in the same way.
int32_t CChatGump::GetSplitPaneHeight() const { return std::max(height - lowerPaneHeight, 90); }

// The frame image is the picture of the minimized window; the open window is drawn from its
// children. Art 2643 is laid over 2642 to show that something was said while the window was
// minimized.
void CChatGump::RedrawFrameImage(bool withActivity) {
  const int32_t w = CappedGumpArtWidth(2642), h = CappedGumpArtHeight(2642);
  GumpImage* image = SetFrameImage(0, std::max(w, 1), std::max(h, 1));
  rowStride = image ? image->width : 0;
  if (!image) return;
  const GumpRect clip{0, 0, image->width, image->height};
  DrawGumpClipped(SpanCopyTransparent, 2642, clip, 0, 0, image->pixels.data(), image->width,
                  image->height);
  if (withActivity)
    DrawGumpClipped(SpanCopyTransparent, 2643, clip, 0, 0, image->pixels.data(), image->width,
                    image->height);
}

void CChatGump::Layout() {
  const int32_t W = width, H = height;
  const int32_t bh = CappedGumpArtHeight(2700), bv = CappedGumpArtWidth(2701), aw = CappedGumpArtWidth(252), ah = CappedGumpArtHeight(252);
  // P and Q are the two dividers that everything below is placed around. With H 480, Q 400, strips
  // of 4 and arrows 20 high, the messages run from 28 for 372 units and end at Q, while the input
  // line runs from 404 for 72 and ends at 476, where the bottom strip starts.
  const int32_t P = GetSplitPaneWidth(), Q = GetSplitPaneHeight();
  const int32_t closeW = closeButton->width, minW = minimizeButton->width;
  strips[0]->BuildFrameStrip(0, 2700, 0, 0, W);
  strips[1]->BuildFrameStrip(0, 2700, 0, H - bh, W);
  strips[2]->BuildFrameStrip(0, 2700, bv, bh + ah, W - 2 * bv);
  strips[3]->BuildFrameStrip(0, 2700, bv, Q, P - bv);
  strips[4]->BuildFrameStrip(1, 2701, 0, bh, H - 2 * bh);
  strips[5]->BuildFrameStrip(1, 2701, W - bv, bh, H - 2 * bh);
  strips[6]->BuildFrameStrip(1, 2701, P, bh, H - 2 * bh);
  strips[7]->BuildFrameStrip(1, 256, bv, bh, ah);
  strips[8]->BuildFrameStrip(1, 256, P + bv, bh, ah);
  conferenceArrow->x = bv;
  conferenceArrow->y = bh;
  conferenceHeader->SetRect(bv + aw, bh, P - aw - bv, ah);
  commandArrow->x = P + bv;
  commandArrow->y = bh;
  commandHeader->SetRect(P + aw + bv, bh, W - P - 2 * bv - aw - closeW - minW, ah);
  minimizeButton->x = W - minW - closeW - bv;
  minimizeButton->y = bh;
  closeButton->x = W - closeW - bv;
  closeButton->y = bh;
  messageBar->Relayout(bv, 2 * bh + ah, Q - 2 * bh - ah);
  messageList->SetRect(bv + aw, 2 * bh + ah, P - bv - aw, Q - 2 * bh - ah);
  userBar->Relayout(P + bv, 2 * bh + ah, H - 3 * bh - ah);
  userList->SetRect(P + bv + aw, 2 * bh + ah, W - P - 2 * bv - aw, H - 3 * bh - ah);
  inputLine->SetRect(bv, Q + bh, P - bv, H - Q - 2 * bh);
  windowGrip->x = W - windowGrip->width - bv;
  windowGrip->y = H - windowGrip->height - bh;
  paneGrip->x = P - paneGrip->width;
  paneGrip->y = Q - paneGrip->height;
  userList->SetScrollPos(0);
  // An open command menu hangs from the divider and must move with it. The conference menu sits at
  // 0 and needs no update.
  if (CGump* dropdown = commandDropdown.Get()) dropdown->x = P;
}

void CChatGump::AddUserLine(std::u16string_view text, int32_t lineClass, int32_t nameStart,
                            int32_t nameEnd, const char* language) {
  int32_t textColour = 0, nameColour = 0;
  ChatClassColours(lineClass, textColour, nameColour);
  messageList->AddLine(text, textColour, nameColour, nameStart, nameEnd, language);
}

// A known name gets a new password mark and no second row. Swapping the last unit is enough,
// because BuildJoinCommand keeps the mark there even when the name was cut.
void CChatGump::AddConference(std::u16string_view name, bool needsPassword) {
  for (size_t i = 1; i < conferences.size(); ++i) {
    if (conferences[i].first != name) continue;
    std::u16string& command = conferences[i].second;
    if (!command.empty()) command.back() = needsPassword ? u' ' : u'$';
    return;
  }
  conferences.emplace_back(std::u16string(name), BuildJoinCommand(name, needsPassword));
}

void CChatGump::RemoveConference(std::u16string_view name) {
  for (size_t i = 1; i < conferences.size(); ++i) {
    if (conferences[i].first == name) {
      conferences.erase(conferences.begin() + std::ptrdiff_t(i));
      return;
    }
  }
}

// A dropdown can be deleted by other code than this window's, so its handle is cleared here to let
// the next press open a new one.
void CChatGump::OnChildDestroyed(CGump* child) {
  if (conferenceDropdown.Get() == child) conferenceDropdown.Reset();
  if (commandDropdown.Get() == child) commandDropdown.Reset();
}

// While minimized, the window itself takes every point, so its hidden children get no clicks.
CGump* CChatGump::ChildAtPoint(int32_t px, int32_t py, CGump* exclude) {
  if (minimized) return this;
  return CGump::ChildAtPoint(px, py, exclude);
}

bool CChatGump::HitTest(int32_t px, int32_t py) {
  if (minimized) {
    const GumpImage* image = FrameImage(0);
    if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
    // Pixels of value 0 are the see-through ones, so clicks beside the icon's shape fall through
    // to what lies behind.
    return image->At(px, py) != 0;
  }
  return HitTestChildren(*this, px, py);
}

void CChatGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  if (minimized) {
    const GumpImage* image = FrameImage(0);
    if (!image) return;
    const GumpRect r = ScreenRectangle();
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                 std::min<int32_t>(r.right - r.left, image->width),
                 std::min<int32_t>(r.bottom - r.top, image->height), r.left, r.top, rect);
    return;
  }
  DrawChildrenOnly(*this, rect);
}

// The window holds the focus, not the input line; HandleKey and HandleFocusLost pass their events
// on to that line.
void CChatGump::TakeFocus() {
  ReleaseFocus();
  SetFocusGump(this);
  inputLine->MoveCaretToEnd();
}

void CChatGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(FocusedGump.Get() == this ? 1 : 0);
  pressX = px;
  pressY = py;
  pressed = 1;
  // clickState is 0 when idle, 1 after a first press and 2 after a second press that came before
  // HandleMouseTick timed the first one out. The release in state 2 restores the window.
  if (minimized) {
    if (clickState == 1) {
      clickState = 2;
    } else {
      clickState = 1;
      firstPressTick = ClockNow();
    }
  }
}

// With a double-click time of 500, a press at tick 1000 is dropped at the first call after 1500.
// If the button is still held by then, the press counts as a drag, so its release will not restore
// the window.
void CChatGump::HandleMouseTick() {
  if (clickState == 1 && TickDiff(ClockNow(), firstPressTick) > GetDoubleClickTime()) {
    clickState = 0;
    if (pressed) dragging = 1;
  }
}

// Moves by the offset from the point first pressed, so that point stays under the cursor.
void CChatGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (pressed) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CChatGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  pressed = 0;
  if (dragging) {
    dragging = 0;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    if (minimized) {
      Restore();
      // The mark for unseen chat is cleared together with its flag, so the next message of kind 39
      // can set both again once the window is minimized.
      activity = 0;
      RedrawFrameImage(false);
    }
  }
  if (minimized) {
    SetCapturedGump(nullptr);
    return;
  }
  const int32_t aw = CappedGumpArtWidth(252), ah = CappedGumpArtHeight(252);
  // The calls below can end with this window deleted. The handle then reads empty, and no member
  // may be used after that.
  GumpHandle self(this);
  auto inBox = [&](const CGump* header) {
    return px >= header->x && px < header->x + aw - 10 && py >= header->y &&
           py < header->y + ah;
  };
  if (inBox(conferenceHeader)) {
    HandleButtonPressed(0);
  } else if (inBox(commandHeader)) {
    HandleButtonPressed(1);
  } else {
    TakeFocus();
  }
  if (!self.Get()) return;
  // With automatic translation off, releasing the button over a message line asks for a
  // translation of that line. The text is copied first, because the answer is appended to the same
  // list.
  if (!GetBoolOption(u"TranslationServerAutomatic")) {
    if (const TextLine* line = messageList->LineAtCursor(nullptr)) {
      const std::u16string text = line->text;
      if (SetTranslationTargetLanguage(line->tag))
        RequestTranslation(nullptr, text.c_str(), AppendTranslatedLine, messageList, nullptr);
    }
  }
  SetCapturedGump(nullptr);
}

// Mode 0 sets the size of the whole window. The other mode gets the dividers' position and stores
// it as distances from the right and bottom edges: a split at 440 of 640 is kept as 200, so at
// width 800 the divider moves to 600 and the user list keeps its width.
void CChatGump::Resize(int32_t w, int32_t h, int32_t mode) {
  if (mode == 0) {
    width = w;
    height = h;
  } else {
    userListWidth = width - w;
    lowerPaneHeight = height - h;
  }
  Layout();
  if (auto* d = static_cast<CTextListBoxGump*>(conferenceDropdown.Get())) d->FitToParent();
  if (auto* d = static_cast<CTextListBoxGump*>(commandDropdown.Get())) d->FitToParent();
}

void CChatGump::HandleKey(int32_t key) { inputLine->HandleKey(key); }

void CChatGump::HandleFocusLost() { inputLine->HandleFocusLost(); }

void CChatGump::HandleButtonPressed(int32_t id) {
  const int32_t bh = CappedGumpArtHeight(2700), ah = CappedGumpArtHeight(252);
  // A press on an open menu closes it; otherwise a list of the pairs' first texts is opened under
  // the header. The menu reports a pick by its label, which HandleChildEvent looks up in the same
  // pairs.
  auto toggle = [&](GumpHandle& handle, const auto& pairs, const char16_t* option, int32_t px) {
    if (CGump* open = handle.Get()) {
      delete open;
      handle.Reset();
      return;
    }
    std::vector<std::u16string> labels;
    for (const auto& p : pairs) labels.push_back(p.first);
    auto* box = new CTextListBoxGump(this, labels, GetColourOption(option));
    box->x = px;
    box->y = bh + ah;
    handle = box;
  };
  if (id == 0) toggle(conferenceDropdown, conferences, u"ChatColorConferenceMenuBackground", 0);
  if (id == 1)
    toggle(commandDropdown, commands, u"ChatColorCommandMenuBackground", GetSplitPaneWidth());
}

void CChatGump::HandleChildEvent(std::u16string_view textView, CGump* child) {
  // Copied because the view may point into the dropdown, which is deleted before the text is last
  // used.
  const std::u16string text(textView);
  GumpHandle self(this);
  bool prompted = false;
  CGump* conference = conferenceDropdown.Get();
  CGump* command = commandDropdown.Get();
  if (conference && (child == conference || child->parent == conference)) {
    for (size_t i = 0; i < conferences.size(); ++i) {
      if (conferences[i].first != text) continue;
      delete conference;
      conferenceDropdown.Reset();
      if (i == 0) {
        const std::u16string third = GetChatText(20);
        new CChatPromptGump(this, -1, GetChatText(18), GetChatText(19), third.c_str());
        prompted = true;
      } else {
        // A listed conference puts its ready join command into the input line, with the password
        // mark as its last unit.
        inputLine->SetEditText(conferences[i].second);
      }
      break;
    }
  } else if (command && (child == command || child->parent == command)) {
    // Counts the commands before the picked one that need an argument, since their prompt labels
    // follow each other from entry 96. If rows 0 and 1 need one and row 2 does not, row 3 gets
    // entry 98.
    int32_t n = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
      const std::u16string& cmd = commands[i].second;
      // A command text ending in "$" is complete and goes straight to the input line; one with
      // another ending asks for its argument first.
      const bool immediate = !cmd.empty() && cmd.back() == u'$';
      if (commands[i].first == text) {
        delete command;
        commandDropdown.Reset();
        if (immediate) {
          inputLine->SetEditText(cmd);
        } else {
          // The id is always odd and positive, which keeps it apart from the -1 of the conference
          // prompt. Row 3 gives 7, and HandleDialogAccepted gets back to the row with (7 - 1) / 2
          // = 3.
          new CChatPromptGump(this, int32_t(2 * i + 1), GetChatText(96 + n), u"", nullptr);
          prompted = true;
        }
        break;
      }
      if (!immediate) ++n;
    }
  } else if (child == userList) {
    // On an empty input line a picked user starts the command of entry 68, the same one as the
    // first menu row. Otherwise the name is added to what is already typed.
    if (inputLine->GetEditText().empty()) {
      inputLine->AppendEditText(GetChatText(68) + text + u" ");
    } else {
      inputLine->AppendEditText(text);
    }
  }
  // A new prompt has taken the focus in its constructor, so the window must not take it back.
  if (!self.Get() || prompted) return;
  TakeFocus();
}

void CChatGump::HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag) {
  if (tag == 2 && messageBar) messageBar->SetThumbFromIndex(position, range);
  if (tag == 4 && userBar) userBar->SetThumbFromIndex(position, range);
}

bool CChatGump::HandleLineEntered(std::u16string_view line, CGump* editor) {
  const std::u16string_view cut = line.substr(0, std::min(line.size(), kMaxChatTextUnits));
  // Text from the input line is searched for command prefixes. Text from any other editor is sent
  // with the default letter "a", whatever it starts with.
  if (editor == inputLine) {
    SendChatCommand(ChatCommandForLine(cut));
  } else {
    SendChatCommand(u"a" + std::u16string(cut));
  }
  return true;
}

void CChatGump::HandleScrollBarMove(int32_t position, int32_t range, CGump* bar) {
  if (bar == messageBar) messageList->ScrollToFraction(position, range);
  if (bar == userBar) userList->ScrollToFraction(position, range);
}

void CChatGump::HandleScrollBarButton(int32_t id, CGump* bar) {
  if (bar == messageBar) messageList->ScrollStep(id);
  if (bar == userBar) userList->ScrollStep(id);
}

// Called from inside the prompt's destructor, so dialog can still be read here but must not be
// deleted or kept.
void CChatGump::HandleDialogAccepted(CGump* dialog, const char16_t* text1, const char16_t* text2) {
  const int32_t id = static_cast<CChatPromptGump*>(dialog)->commandId;
  const std::u16string first = text1 ? text1 : u"";
  if (id == -1) {
    // The password follows the name in braces and is left out when empty: name "Den" with password
    // "key" gives "cDen{key}".
    std::u16string command = u"c" + first;
    if (text2 && *text2) command += u"{" + std::u16string(text2) + u"}";
    SendChatCommand(command);
  } else if (id > 0 && size_t((id - 1) / 2) < commands.size()) {
    GumpHandle self(this);
    // The first menu row has id 1 and ends in a space, leaving room for more text after the name.
    // The other rows end in "$", the mark of a complete command.
    inputLine->SetEditText(commands[size_t((id - 1) / 2)].second + first +
                           (id == 1 ? u" " : u"$"));
    if (!self.Get()) return;
  }
  TakeFocus();
}

// The frame's limits are the space from the window's corner to the screen's right and bottom
// edges. The final 0 corresponds to mode 0 of Resize, the whole window.
void StartTextWindowResize(CGump* window) {
  if (!window) return;
  const int32_t sw = ScreenBufferWidth(), sh = ScreenBufferHeight();
  auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, 93, 98,
                                sw - window->x, sh - window->y, window, 0);
  frame->Link(nullptr);
}

void StartChatPaneResize(CGump* window) {
  // Button callbacks take any gump, so a window of another type is ignored here. The final 1
  // selects the divider mode of Resize.
  auto* chat = dynamic_cast<CChatGump*>(window);
  if (!chat) return;
  auto* frame = new CResizeGump(chat->x, chat->y, chat->GetSplitPaneWidth() + 5,
                                chat->GetSplitPaneHeight() + 4, 39, 80, chat->width - 60,
                                chat->height - 8, chat, 1);
  frame->Link(nullptr);
}

// ---- server messages -------------------------------------------------------------------

namespace {

// A 0-terminated big-endian UTF-16 text, cut at kMaxChatTextUnits; the rest
// up to the terminator is skipped, and a text that meets the packet's end
// ends there.
std::u16string ReadChatText(std::span<const uint8_t> packet, size_t& position) {
  std::u16string text;
  uint16_t unit = 0;
  // Reading goes on past the limit so that position ends up behind the terminator, where the next
  // text begins. A text of 2000 units keeps 1023, and all 2000 are stepped over.
  while (ReadUInt16BE(packet, position, unit) && unit != 0)
    if (text.size() < kMaxChatTextUnits) text.push_back(char16_t(unit));
  return text;
}

// Always tries to read four bytes, and the last is then overwritten with 0, so the code is a
// terminated string of at most three characters.
void ReadLanguage(std::span<const uint8_t> packet, size_t& position, char (&language)[4]) {
  for (char& c : language) {
    uint8_t b = 0;
    ReadUInt8(packet, position, b);
    c = char(b);
  }
  language[3] = 0;
}

// The place of text 1 is dropped, because system lines are shown in one colour.
void SystemLine(CChatGump* chat, int32_t entry, std::u16string_view text1,
                std::u16string_view text2) {
  std::u16string line;
  int32_t start = -1, end = -1;
  FormatChatMessage(entry, line, text1, text2, start, end);
  const int32_t colour = GetColourOption(u"ChatColorSystemMessage");
  chat->messageList->AddLine(line, colour, colour, -1, -1, nullptr);
}

void UserLine(CChatGump* chat, int32_t entry, std::u16string_view text1,
              std::u16string_view text2, const char* language) {
  // Text 1 starts with the class digit and the name follows: "2Bob" is class 2 and "Bob". An empty
  // text gives -48, which ends up with the default colours.
  int32_t lineClass = text1.empty() ? -int32_t(u'0') : int32_t(text1[0]) - int32_t(u'0');
  const std::u16string_view name = text1.empty() ? text1 : text1.substr(1);
  // The user's own lines take class 4 whatever digit the server sent.
  if (name == chat->ownName) lineClass = 4;
  std::u16string line;
  int32_t start = -1, end = -1;
  FormatChatMessage(entry, line, name, text2, start, end);
  // When a request is accepted, its callback adds the line, so the original is not shown as well.
  // With no usable language or a result of -1, the untranslated line is added below.
  if (GetBoolOption(u"TranslationServerAutomatic") && SetTranslationTargetLanguage(language)) {
    const std::u16string prefix(name), text(text2);
    if (RequestTranslation(prefix.c_str(), text.c_str(), AppendTranslatedLine, chat->messageList,
                           nullptr) != -1)
      return;
  }
  chat->AddUserLine(line, lineClass, start, end, language);
}

}  // namespace

void HandleChatPacket(std::span<const uint8_t> packet) {
  size_t position = 0;
  uint16_t kind = 0;
  if (!ReadUInt16BE(packet, position, kind)) return;
  char language[4] = {};
  ReadLanguage(packet, position, language);
  const std::u16string text1 = ReadChatText(packet, position);
  const std::u16string text2 = ReadChatText(packet, position);
  CChatGump* chat = GetChatGump();

  // Kinds 1003 and 1005 come before the check for an open window, because they are the ones that
  // work without it.
  if (kind == 1003) {
    new CChatPromptGump(nullptr, -1, GetChatText(16), GetChatText(17), nullptr);
    return;
  }
  if (kind == 1005) {
    if (chat) {
      // One chat window: the open one is raised and takes the new name.
      chat->ownName = text1;
      chat->BringToFront(0);
      return;
    }
    const ChatWindowPlacementRecord& p = ChatWindowPlacement;
    if (p.x == -1) {
      new CChatGump(0, 0, 640, 480, text1);
    } else {
      auto* window = new CChatGump(p.x, p.y, p.width, p.height, text1);
      if (p.minimized) window->Minimize();
    }
    return;
  }
  if (!chat) return;
  const int32_t menu = GetColourOption(u"ChatColorMenuOption");
  // These kinds map to table entries by adding 20, so kind 3 shows entry 23 and kind 41 entry 61.
  // Kind 3 also takes the user named in text 1 off the list.
  if ((kind >= 1 && kind <= 36) || kind == 40 || kind == 41) {
    SystemLine(chat, kind + 20, text1, text2);
    if (kind == 3) chat->userList->RemoveLine(text1);
    return;
  }
  switch (kind) {
    case 37:
    case 38:
      UserLine(chat, kind + 20, text1, text2, language);
      return;
    case 39:
      // The frame is redrawn for the first such message; later ones find activity already set
      // until the window is restored.
      if (chat->minimized && !chat->activity) {
        chat->activity = 1;
        chat->RedrawFrameImage(true);
      }
      UserLine(chat, 59, text1, text2, language);
      return;
    case 1000:
      chat->AddConference(text1, !text2.empty() && text2[0] == u'1');
      return;
    case 1001:
      chat->RemoveConference(text1);
      return;
    case 1004:
      delete chat;
      return;
    case 1006: {
      // The first unit is the class digit and the rest the name, so an empty text has to be turned
      // away before both are read.
      if (text1.empty()) return;
      const char16_t c = text1[0];
      const char16_t* option = (c == u'1' || c == u'3') ? u"ChatColorOpsName"
                               : c == u'2'              ? u"ChatColorMutedName"
                                                        : u"ChatColorName";
      const int32_t colour = GetColourOption(option);
      chat->userList->UpdateLine(std::u16string_view(text1).substr(1), colour, colour, -1, -1,
                                 nullptr);
      return;
    }
    case 1007:
      chat->userList->RemoveLine(text1);
      return;
    case 1008:
      chat->userList->Clear();
      chat->conferenceHeader->Clear();
      chat->conferenceHeader->AddLine(GetChatText(1), menu, menu, -1, -1, nullptr);
      return;
    // Puts the conference's name in the header and announces it with entry 95. Kind 1008 undoes
    // the header by going back to entry 1.
    case 1009: {
      chat->conferenceHeader->Clear();
      chat->conferenceHeader->AddLine(text1, menu, menu, -1, -1, nullptr);
      std::u16string line;
      int32_t start = -1, end = -1;
      FormatChatMessage(95, line, text1, u"", start, end);
      const int32_t colour = GetColourOption(u"ChatColorSystemMessage");
      chat->messageList->AddLine(line, colour, colour, -1, -1, nullptr);
      return;
    }
    // Reached with a window open and a kind not handled above; the message's own texts are not
    // shown.
    default: {
      const int32_t colour = GetColourOption(u"ChatColorText");
      chat->messageList->AddLine(u"Error", colour, colour, -1, -1, nullptr);
      return;
    }
  }
}

// Unlike the other message, this one starts with the language and has a line class where a kind
// would be. The language is read to step past it, and without an open window the line is dropped.
void HandleChatColoredLinePacket(std::span<const uint8_t> packet) {
  size_t position = 0;
  char language[4] = {};
  ReadLanguage(packet, position, language);
  uint16_t lineClass = 0;
  if (!ReadUInt16BE(packet, position, lineClass)) return;
  CChatGump* chat = GetChatGump();
  if (!chat) return;
  const std::u16string text = ReadChatText(packet, position);
  int32_t textColour = 0, nameColour = 0;
  ChatClassColours(lineClass, textColour, nameColour);
  chat->messageList->AddLine(text, textColour, nameColour, -1, -1, nullptr);
}
