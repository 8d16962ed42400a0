/*
 * Builds the menu bar, runs its buttons and sends the requests behind them. The constructor draws
 * two frames, links a check box and a row of buttons, and publishes the bar through two global
 * handles that the destructor clears. The check box is the only record of whether the bar is
 * expanded; frame, width and button visibility are derived from it again on every toggle,
 * background save and draw. Button callbacks ignore their gump argument and work from the player
 * globals, so a press opens a window, sends a packet or runs the registered help opener.
 */
#include "windows/menu_bar.h"

#include <functional>
#include <string>
#include <utility>

#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/frames.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view_gump.h"
#include "windows/skills.h"
#include "world/player.h"
#include "world/world_objects.h"

GumpHandle MenuBarGump;
GumpHandle ContextHelpButton;

namespace {

constexpr int32_t kFrameArt = 5054;
constexpr int32_t kExpanderClearArt = 5537;
constexpr int32_t kExpanderSetArt = 5540;
constexpr int32_t kExpanderHue = 902;
constexpr int32_t kNarrowArt = 2443;
constexpr int32_t kWideArt = 2445;
constexpr int32_t kBackpackLayer = 21;
constexpr uint16_t kGuildCommand = 40;
constexpr uint16_t kQuestCommand = 50;

// Falls back to the stored serial while no player object exists, so requests can be built without
// one.
uint32_t PlayerSerial() { return g_PlayerObject ? g_PlayerObject->serial : g_PlayerSerial; }

void OnMapButton(CGump*) { OpenGumpByArtId(nullptr, 5010, nullptr, 0, 0); }

void OnPaperdollButton(CGump*) { RequestOwnPaperdoll(); }

void OnBackpackButton(CGump*) {
  if (!g_PlayerObject) return;
  const CItem* backpack = g_PlayerObject->layers[kBackpackLayer];
  if (!backpack || !IsValidObject(backpack)) return;
  PacketBuffer packet;
  BuildUseRequest(packet, backpack->serial);
  SendToMainConnection(packet);
}

// Art 7 is the factory row that the journal window registers.
void OnJournalButton(CGump*) { OpenGumpByArtId(nullptr, 7, nullptr, 0, 0); }

void OnSkillsButton(CGump*) {
  PacketBuffer packet;
  BuildStatusRequest(packet, 5, PlayerSerial());
  SendToMainConnection(packet);
  SetSkillGumpRequested(1);
}

// An open chat window is raised and moved back on screen instead of asking the server again. The
// walk ends at the first object that is not valid.
void OnChatButton(CGump*) {
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) {
    if (!g->IsChatGump()) continue;
    g->BringToFront(0);
    g->ClampToScreen();
    return;
  }
  PacketBuffer packet;
  if (BuildOpenChatRequest(packet, u"")) SendToMainConnection(packet);
}

void OnHelpButton(CGump*) { SendHelpRequest(); }

// The function-local static is constructed on first use, so an opener can be registered at any
// time, even during static initialisation.
std::function<void()>& ContextHelpOpener() {
  static std::function<void()> opener;
  return opener;
}

void OnContextHelpButton(CGump*) {
  if (ContextHelpOpener()) ContextHelpOpener()();
}

struct ButtonRow {
  int32_t art;
  int32_t message;  // 0: the fixed caption
  ButtonCallback action;
};
// The order must match the `Button` enum: a row's index is also its index in `buttons_`, which
// `ButtonAt` and `kContextHelp` rely on.
constexpr ButtonRow kRows[CMenuBarGump::kButtonCount] = {
    {kNarrowArt, 3000430, OnMapButton},     {kWideArt, 3001020, OnPaperdollButton},
    {kWideArt, 3000431, OnBackpackButton},  {kWideArt, 3000129, OnJournalButton},
    {kNarrowArt, 3000130, OnSkillsButton},  {kNarrowArt, 3000131, OnChatButton},
    {kNarrowArt, 3000134, OnHelpButton},    {kNarrowArt, 0, OnContextHelpButton},
};

}  // namespace

CMenuBarGump::CMenuBarGump() : CGump(0, 0, 0, nullptr, 2, kFullWidth, kBarHeight) {
  debugName = "menubar";
  rowStride = kFullWidth;
  // Frame 0 is the full bar and frame 1 the collapsed one, the numbers `ApplyExpanded` chooses
  // between.
  if (GumpImage* full = SetFrameImage(0, kFullWidth, kBarHeight))
    DrawNineSliceFill(kFrameArt, *full, 0);
  if (GumpImage* collapsed = SetFrameImage(1, kCollapsedWidth, kBarHeight))
    DrawNineSliceFill(kFrameArt, *collapsed, 0);

  auto* expander = new CToggleControlGump(5, 3, 0, kExpanderClearArt, kExpanderSetArt, 0,
                                          kExpanderHue, "", 1, 0, 0);
  expander->Link(this);
  expander_ = expander;

  // The buttons run left to right in table order, each right after the one
  // before, so that every one of them can be pressed.
  int32_t x = kCollapsedWidth;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const ButtonRow& row = kRows[i];
    auto* button = new CCaptionButtonGump(x, 1, 0, CButtonGump::kPush, 0, row.action, row.art,
                                          row.art, 0);
    button->hoverArt = row.art;
    if (row.message != 0)
      button->SetCaptionCliloc(row.message);
    else
      button->SetCaption(u"< ? >");
    button->Link(this);
    buttons_[i] = button;
    int32_t w = 0, h = 0;
    GetGumpSize(row.art, w, h);
    // The first button stands at 30, just past the collapsed bar, and the second at 30 plus the
    // first art's width.
    x += w;
  }
  ContextHelpButton = buttons_[kContextHelp].Get();
  MenuBarGump = this;
  // Nothing shows until the player is in the world.
  visible = InWorldFlag ? 1 : 0;
  // Must follow the loop, since it skips button handles that are still empty.
  ApplyExpanded();
}

CMenuBarGump::~CMenuBarGump() {
  // The globals are cleared only if they still refer to this bar; a newer bar may have taken them
  // over.
  if (ContextHelpButton.Get() == buttons_[kContextHelp].Get()) ContextHelpButton.Reset();
  if (MenuBarGump.Get() == this) MenuBarGump.Reset();
}

CToggleControlGump* CMenuBarGump::Expander() const {
  return static_cast<CToggleControlGump*>(expander_.Get());
}

bool CMenuBarGump::IsExpanded() const {
  const CToggleControlGump* box = Expander();
  return box && box->checked != 0;
}

CCaptionButtonGump* CMenuBarGump::ButtonAt(Button which) const {
  if (which < 0 || which >= kButtonCount) return nullptr;
  return static_cast<CCaptionButtonGump*>(buttons_[which].Get());
}

void CMenuBarGump::ApplyExpanded() {
  const bool expanded = IsExpanded();
  currentFrame = expanded ? 0 : 1;
  // The stride has to change with the frame, whose image is 610 or 30 pixels wide.
  width = rowStride = expanded ? kFullWidth : kCollapsedWidth;
  for (const GumpHandle& handle : buttons_)
    if (CGump* button = handle.Get()) button->visible = expanded ? 1 : 0;
}

void CMenuBarGump::SaveBackground(const GumpRect& rect) {
  // State is refreshed before the base call, so that the base works with the current width and
  // visibility.
  visible = InWorldFlag ? 1 : 0;
  ApplyExpanded();
  CGump::SaveBackground(rect);
}

void CMenuBarGump::Draw(const GumpRect& rect) {
  if (!InWorldFlag) {
    visible = 0;
    return;
  }
  visible = 1;
  ApplyExpanded();
  CGump::Draw(rect);
}

bool CMenuBarGump::HitTest(int32_t px, int32_t py) {
  if (!visible || px < 0 || py < 0 || px >= width || py >= kBarHeight) return false;
  const GumpImage* image = FrameImage(currentFrame);
  if (!image || px >= image->width || py >= image->height) return false;
  // A zero pixel counts as a miss where the image has transparency. Collapsed, x = 29 can hit but
  // x = 30 cannot.
  return !HasTransparentPixels() || image->At(px, py) != 0;
}

void CMenuBarGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  held = 1;
  dragAnchorX = px;
  dragAnchorY = py;
}

void CMenuBarGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
}

void CMenuBarGump::HandleRightButtonUp(int32_t, int32_t) {
  if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
  // The bar deletes itself, so capture is released first and no member may be touched afterwards.
  delete this;
}

void CMenuBarGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!held) return;
  // Moves by the distance from the press point: pressed at (10, 5) and now at (14, 6), the step is
  // 4 and 1. The anchor stays as pressed.
  MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
  ResetCursorForKind(0);
}

void CMenuBarGump::HandleChildChanged(CGump* child) {
  // The null test keeps a null child from matching an emptied expander handle.
  if (child && child == expander_.Get()) ApplyExpanded();
}

CGump* CreateMenuBarGump() { return new CMenuBarGump(); }

void SetContextHelpOpener(std::function<void()> opener) {
  // Replaces any earlier opener; an empty function makes the button do nothing.
  ContextHelpOpener() = std::move(opener);
}

namespace {
void SendObjectCommand(uint16_t command) {
  PacketBuffer packet;
  BuildObjectCommand(packet, PlayerSerial(), command);
  SendToMainConnection(packet);
}
}  // namespace

void RequestGuildGump() { SendObjectCommand(kGuildCommand); }
void RequestQuestLog() { SendObjectCommand(kQuestCommand); }
