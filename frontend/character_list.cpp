// The character list, its play and delete prompts, and the actions behind
// their buttons.
#include <algorithm>
#include <string>

#include "core/config.h"
#include "core/cliloc.h"
#include "core/features.h"
#include "core/wide_string.h"
#include "net/config_sync.h"
#include "ui/controls.h"
#include "ui/unicode_font.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "frontend/char_creation.h"
#include "net/builders.h"
#include "net/packets.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/simple_gumps.h"
#include "ui/blit.h"
#include "view/cursor.h"

// Shows the account's characters and carries out playing, deleting and creating them. The
// packet-side calls make the list with CreateCharacterScreen, fill it with AddCharacterToScreen
// and show it with ActivateCharacterScreen. A play or delete action reads the selected row, turns
// it into a slot through slotNumbers and sends the request, in some cases after a prompt. The list
// is hidden, not deleted, while a prompt or the creation screens are up, and the actions reach it
// through CharacterList, which may be empty.
LiveRef<CLoginGump> CharacterList;

namespace {

// The character password typed into the play prompt, kept until the play
// request went out.
std::string g_typedCharacterPassword;

// The writes go through a volatile pointer so that the optimiser keeps them although the string is
// cleared right after. They run over the capacity, because an earlier, longer text can leave
// characters beyond the current length.
void WipeString(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.capacity(); ++i) p[i] = '\0';
  s.clear();
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->toolTipNumber = tooltip;
  b->Link(parent);
  return b;
}

void OnNewCharacter(CGump*) { StartCharacterCreation(); }
void OnBackToShards(CGump* list) { ReconnectAndLogin(list); }

// The per-slot password of the character-list packet.
bool SlotHasPassword(int32_t slot) {
  // The slot is compared with the entry's own index, not its position in the container. An unknown
  // slot or one without a name counts as having no password.
  for (const CharacterSlot& s : GetCharacterSlots())
    if (s.index == slot && !s.name.empty()) return !s.password.empty();
  return false;
}

void WriteBoth(ConfigKeyId key, const char* value) {
  WriteConfigKey(key, value, false);
  WriteGlobalConfigKey(key, value);
}

void CopyTextToConfig(const std::string& name) {
  const size_t n = std::min(name.size(), sizeof(g_Config.playerName) - 1);
  std::copy_n(name.begin(), n, g_Config.playerName);
  g_Config.playerName[n] = '\0';
}

// The choice of a row that is played: the keys, the slot and its hues.
void ChooseRow(CLoginGump& list, const std::string& name) {
  const int32_t row = list.selectedRow;
  // Row and slot are different numbers: characters in slots 0 and 3 appear in rows 0 and 1. The
  // row is what goes into kCfgDefaultChar, while the slot goes to SetChosenCharacter and picks the
  // hues.
  const int32_t slot = list.slotNumbers[size_t(row)];
  CopyTextToConfig(name);
  WriteBoth(kCfgPlayerName, name.c_str());
  WriteBoth(kCfgDefaultChar, std::to_string(row).c_str());
  SetChosenCharacter(name, slot);
  // An empty row has slot -1, so the range is checked before the hue arrays are read; the current
  // hues then stay.
  if (slot >= 0 && slot < kCharacterSlots) {
    PlayerSpeechStyle.hue = g_SlotSpeechHues[slot];
    g_EmoteHue = g_SlotEmoteHues[slot];
  }
}

// A row out of range becomes 0, not the nearest one: 7 gives the first row, not the last.
int32_t ClampRow(int32_t row) { return row >= 0 && row < CLoginGump::kRows ? row : 0; }

}  // namespace

// ---- the list -----------------------------------------------------------------------------

CLoginGump::CLoginGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "Login gump";
  artId = 1100;
  toolTipNumber = -1;
  rowStride = 640;
  int32_t w = 0, h = 0;
  // The size of art 2600 sets both the frame and the places inside it. With w = 30 the box spans x
  // 160 to 540 and the rows 210 to 490, leaving 50 pixels on each side.
  GetGumpSize(2600, w, h);
  if (GumpImage* image = SetFrameImage(0, 640, 480))
    DrawNineSliceBox(160, 70, 2 * w + 320, 2 * h + 300, 2600, *image, 0);
  auto* title = new CInputControlGump(w + 220, h + 60, 0, 320, 30, text_edit::kTextMode, 60, 2,
                                      847, 0, 0, 0);
  title->toolTipNumber = -1;
  title->SetText("Character Selection");
  title->Redraw();
  title->Link(this);
  // A start row outside the six rows starts at the first.
  selectedRow = ClampRow(GetIntOption(u"DefaultChar"));
  // The slot -1 marks a row without a character. All rows are made now, empty and hidden, and
  // AddCharacter fills them from the top.
  slotNumbers.fill(-1);
  for (int32_t r = 0; r < kRows; ++r) {
    auto* row = new CInputFieldGump(w + 180, 150 + 40 * r, 0, 280, 30, text_edit::kTextMode, 30,
                                    5, 902, 0, 0, 0);
    row->hoverHue = 696;
    row->selectedHue = 35;
    row->leftMargin = 22;
    row->topMargin = 0;
    row->toolTipNumber = 100023;
    row->visible = 0;
    row->Link(this);
    rows[size_t(r)] = row;
  }
  // Marked by hand, because SelectRow does nothing when asked for the row that is already
  // selected.
  rows[size_t(selectedRow)]->selected = 1;
  rows[size_t(selectedRow)]->Redraw();
  // With the configuration files kept on the server: the check box that
  // chooses whether to use them, and its line of text.
  if (UsesServerFiles()) {
    auto* box = new CToggleControlGump(200, 420, 0, 210, 211, 0, 0, "",
                                       CConfigSync::GetSyncChoice() ? 1 : 0, 210, 211);
    box->Link(this);
    syncToggle = box;
    // This line is painted into the frame image, not made as a control, so only the box itself
    // takes clicks.
    CWideString text;
    GetClilocString(text, 1043323);
    if (GumpImage* image = FrameImage(0))
      DrawUnicodeText(image->pixels.data(), image->width,
                      std::u16string_view(text.CStr() ? text.CStr() : u""), 230, 420, 0x7BDE,
                      GumpRect{0, 0, image->width, image->height});
  }
  newButton = AddButton(this, w + 180, 395, 5533, 5535, 5534, 100025, &OnNewCharacter);
  AddButton(this, w + 398, 395, 5530, 5532, 5531, 100024, &OnDeleteCharacterClicked);
  playButton = AddButton(this, 610, 435, 5540, 5542, 5541, 100027, &OnPlayCharacterClicked);
  backButton = AddButton(this, 586, 435, 5537, 5539, 5538, 100026, &OnBackToShards);
  AddMainMenuButtons(this);
}

CLoginGump::~CLoginGump() {
  if (CharacterList.Get() == this) CharacterList.Reset();
}

void CLoginGump::AddCharacter(std::string_view name, int32_t slot) {
  // Nameless entries and those beyond the slot count or the rows are dropped without notice. Rows
  // fill in order of arrival, so count is both the number of characters and the next free row.
  if (name.empty() || count >= GetCharacterSlotCount() || count >= kRows) return;
  CInputFieldGump* row = rows[size_t(count)];
  row->SetText(name);
  row->visible = 1;
  row->toolTipNumber = 100022;
  if (FocusedGump.Get() == row) row->HandleKey(0xE023);
  row->Redraw();
  slotNumbers[size_t(count)] = slot;
  ++count;
  if (count >= GetCharacterSlotCount()) newButton->visible = 0;
}

// Closes the gap by moving the later rows up: with three characters, removing the first moves rows
// 1 and 2 to 0 and 1 and empties row 2. An unknown slot changes nothing. selectedRow stays as it
// is, so it may then point at another character or at an empty row.
void CLoginGump::RemoveCharacter(int32_t slot) {
  int32_t at = -1;
  for (int32_t r = 0; r < count; ++r)
    if (slotNumbers[size_t(r)] == slot) at = r;
  if (at < 0) return;
  for (int32_t r = at; r + 1 < count; ++r) {
    rows[size_t(r)]->SetText(rows[size_t(r + 1)]->Text());
    slotNumbers[size_t(r)] = slotNumbers[size_t(r + 1)];
    rows[size_t(r)]->toolTipNumber = 100023;
    rows[size_t(r)]->Redraw();
  }
  CInputFieldGump* last = rows[size_t(count - 1)];
  last->SetText("");
  last->Redraw();
  slotNumbers[size_t(count - 1)] = -1;
  --count;
  last->editable = 0;
  last->visible = 0;
  if (count < GetCharacterSlotCount()) newButton->visible = 1;
}

// Gives an empty string when the selected row holds no character; the actions test for that before
// they use the slot.
std::string CLoginGump::SelectedName() const {
  return rows[size_t(ClampRow(selectedRow))]->Text();
}

void CLoginGump::SelectRow(int32_t row) {
  row = ClampRow(row);
  if (row == selectedRow) return;
  rows[size_t(selectedRow)]->selected = 0;
  rows[size_t(selectedRow)]->Redraw();
  selectedRow = row;
  rows[size_t(row)]->selected = 1;
  rows[size_t(row)]->Redraw();
}

void CLoginGump::Draw(const GumpRect& rect) {
  // Hidden under the creation screens (or a box): nothing of it shows.
  if (visible) DrawSimple(rect);
}
bool CLoginGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width && py < height;
}
void CLoginGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CLoginGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CLoginGump::HandleMouseOver(int32_t, int32_t) {
  for (CInputFieldGump* r : rows) r->Redraw();
  ResetCursorForKind(0);
}
void CLoginGump::HandleKey(int32_t key) {
  if (key == 13) HandleEnterKey();
}
void CLoginGump::HandleEnterKey() { OnPlayCharacterClicked(this); }
void CLoginGump::HandleEscapeKey() { ReturnToLoginScreen(this); }

void CLoginGump::HandleChildMouseDown(CGump* child) {
  for (int32_t r = 0; r < kRows; ++r)
    if (rows[size_t(r)] == child) SelectRow(r);
}

void CLoginGump::HandleChildMouseUp(CGump* child) {
  // Children that are not rows are ignored. The press has already selected the row through
  // HandleChildMouseDown; the release acts on it, starting creation for an empty row and playing
  // otherwise.
  int32_t row = -1;
  for (int32_t r = 0; r < kRows; ++r)
    if (rows[size_t(r)] == child) row = r;
  if (row < 0) return;
  SelectRow(row);
  if (rows[size_t(row)]->Text().empty()) {
    StartCharacterCreation();
    return;
  }
  if (UsesServerFiles())
    if (auto* box = static_cast<CToggleControlGump*>(syncToggle.Get()))
      CConfigSync::SetSyncChoice(box->checked ? 1 : 0);
  OnPlayCharacterClicked(this);
}

// ---- the prompts ----------------------------------------------------------------------------

CCharPromptGump::CCharPromptGump(int32_t x_, int32_t y_, int32_t w, int32_t h)
    : CGump(x_, y_, 0, nullptr, 1, w, h) {
  rowStride = w;
}

CCharPromptGump::~CCharPromptGump() {
  // The list comes back whichever way the prompt closes. Code that wants it hidden after a prompt
  // has to hide it after the delete, as OnDeleteCharacterConfirmed does.
  if (CLoginGump* list = CharacterList.Get()) list->visible = 1;
}

void CCharPromptGump::Draw(const GumpRect& rect) { DrawSimple(rect); }
void CCharPromptGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // The handle covers the case that the prompt is deleted during BringToFront; members are written
  // only if it still exists.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  dragging = 1;
  dragAnchorX = px;
  dragAnchorY = py;
}
void CCharPromptGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}
void CCharPromptGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is released first, as no member may be used after the delete. Escape takes this
  // same path.
  SetCapturedGump(nullptr);
  delete this;
}
void CCharPromptGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Positions are relative to the prompt, so the anchor stays fixed: pressed at (10, 5) and now at
  // (14, 5), it moves 4 to the right.
  if (dragging) MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}
void CCharPromptGump::HandleEscapeKey() { HandleRightButtonUp(0, 0); }

CPlayCharGump::CPlayCharGump(std::string_view name) : CCharPromptGump(121, 102, 0, 0) {
  debugName = "PlayChar gump";
  artId = 1140;
  int32_t w = 0, h = 0;
  GetGumpSize(1140, w, h);
  width = w;
  height = h;
  rowStride = w;
  // The lower bound of 1 avoids asking for an image without area when the art has no size.
  if (GumpImage* image = SetFrameImage(0, std::max(w, 1), std::max(h, 1))) {
    DrawGump(SpanCopyTransparent, 1140, 0, 0, image->pixels.data(), image->width, image->height);
    const GumpRect clip{0, 0, image->width, image->height};
    DrawAsciiText(60, 125, 2, 902, "Password", image->pixels.data(), image->width, clip);
    const std::string text = "Play as " + std::string(name) + "?";
    DrawAsciiTextWrapped(60, 50, 2, 902, text, std::max(w - 120, 1), image->pixels.data(),
                         image->width, clip, 0, 0, false);
  }
  passwordField = new CInputControlGump(CInputControlGump::ArtForm{}, 60, 130, 0, 1141, 1142,
                                        text_edit::kTextMode, 30, 1, 902, 1, 0, 0);
  passwordField->emptyArt = 1141;
  passwordField->hoverArt = 1142;
  passwordField->selectedArt = 1143;
  passwordField->leftMargin = 12;
  passwordField->topMargin = 5;
  passwordField->edit.password = 1;
  passwordField->selected = 1;
  passwordField->Link(this);
  SetFocusGump(passwordField);
  passwordField->Redraw();
  AddButton(this, 117, 190, 1147, 1148, 1149, -1, &OnPlayCharPasswordAccepted);
  AddButton(this, 204, 190, 1144, 1145, 1146, -1, &DeleteGump);
}

CPlayCharGump::~CPlayCharGump() {
  // Runs for every way of closing, so a cancelled prompt wipes the typed password as well.
  if (passwordField) passwordField->edit.Wipe();
}

bool CPlayCharGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width && py < height;
}
void CPlayCharGump::HandleEnterKey() { OnPlayCharPasswordAccepted(this); }

CDeleteCharGump::CDeleteCharGump(std::string_view name) : CCharPromptGump(0, 0, 0, 0) {
  debugName = "DeleteChar gump";
  artId = 2600;
  int32_t w = 0, h = 0;
  GetGumpSize(2600, w, h);
  width = 2 * w + 268;
  height = 2 * h + 124;
  rowStride = width;
  // Centres the prompt in the 640 by 480 screen: a width of 328 gives x = 156, a height of 184
  // gives y = 148.
  x = 320 - width / 2;
  y = 240 - height / 2;
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    DrawNineSliceFill(2600, *image, 0);
    const GumpRect clip{0, 0, image->width, image->height};
    const std::string text = "Permanently delete " + std::string(name) + "?";
    DrawAsciiTextWrapped(60, 50, 2, 902, text, std::max(width - 120, 1), image->pixels.data(),
                         image->width, clip, 0, 0, true);
  }
  int32_t bw = 0, bh = 0;
  GetGumpSize(1150, bw, bh);
  // Two buttons with a gap of two button widths make a group of four, centred in the frame. With
  // bw = 50 and a width of 328 they start at 64 and 214, leaving 64 on both sides.
  const int32_t bx = (width - 4 * bw) / 2, by = height - 2 * bh;
  AddButton(this, bx, by, 1153, 1155, 1154, -1, &OnDeleteCharacterConfirmed);
  AddButton(this, bx + 3 * bw, by, 1150, 1152, 1151, -1, &DeleteGump);
}

void CDeleteCharGump::HandleEnterKey() { OnDeleteCharacterConfirmed(this); }

// ---- actions ----------------------------------------------------------------------------------

void OnPlayCharacterClicked(CGump*) {
  CLoginGump* list = CharacterList.Get();
  if (!list) return;
  ReleaseFocus();
  const std::string name = list->SelectedName();
  if (name.empty()) {
    list->visible = 0;
    WaitingBox = ShowMessageBox("No character to login with.", list, 1, 0, 0, 0);
    return;
  }
  const int32_t slot = list->slotNumbers[size_t(list->selectedRow)];
  // With a password on the slot only the prompt opens, and ChooseRow waits until
  // OnPlayCharPasswordAccepted, so cancelling leaves the stored choice unchanged. Without one the
  // choice is saved and the request sent at once.
  if (SlotHasPassword(slot)) {
    auto* prompt = new CPlayCharGump(name);
    prompt->Link(nullptr);
  } else {
    ChooseRow(*list, name);
    SendPlayCharacter(name, uint32_t(slot));
  }
  // The list is looked up again rather than kept across the send, in case it has gone by then.
  if (CLoginGump* l = CharacterList.Get()) l->visible = 0;
}

void OnPlayCharPasswordAccepted(CGump* gump) {
  GumpHandle self(gump);
  auto* prompt = dynamic_cast<CPlayCharGump*>(gump);
  CLoginGump* list = CharacterList.Get();
  if (!prompt || !list) return;
  const std::string name = list->SelectedName();
  if (name.empty()) {
    prompt->visible = 0;
    WaitingBox = ShowMessageBox("No character to login with.", prompt, 1, 0, 0, 0);
    return;
  }
  // Wiped before the assignment, which could replace the buffer or leave the tail of a longer old
  // text.
  WipeString(g_typedCharacterPassword);
  g_typedCharacterPassword = prompt->passwordField->Text();
  const int32_t slot = list->slotNumbers[size_t(list->selectedRow)];
  ChooseRow(*list, name);
  // Name, slot and password have been copied out by now, so the prompt can go before the request.
  // Callers must not use the gump after this.
  delete prompt;
  // The play request has no password field; the typed one is dropped.
  SendPlayCharacter(name, uint32_t(slot));
  WipeString(g_typedCharacterPassword);
  // The closed prompt has shown the list again; it stays behind the
  // waiting box until the world comes.
}

void OnDeleteCharacterClicked(CGump*) {
  CLoginGump* list = CharacterList.Get();
  if (!list) return;
  // Hidden before the name test, so the list is out of sight under the message box as well as the
  // prompt.
  list->visible = 0;
  const std::string name = list->SelectedName();
  if (name.empty()) {
    WaitingBox = ShowMessageBox("No character to delete.", list, 1, 0, 0, 0);
    return;
  }
  auto* prompt = new CDeleteCharGump(name);
  prompt->Link(nullptr);
}

void OnDeleteCharacterConfirmed(CGump* prompt) {
  CLoginGump* list = CharacterList.Get();
  const std::string name = list ? list->SelectedName() : std::string();
  if (name.empty()) {
    WaitingBox = ShowMessageBox("No character to delete.", nullptr, 1, 0, 0, 0);
    if (prompt && IsValidObject(prompt)) delete prompt;
    return;
  }
  // The slot is read while the list is known to exist. Deleting the boxes below may run other
  // code, which is why the prompt is checked again and the list fetched anew.
  const int32_t slot = list->slotNumbers[size_t(list->selectedRow)];
  DeleteModalBox();
  if (prompt && IsValidObject(prompt)) delete prompt;
  list = CharacterList.Get();
  auto* box = new CWaitingGump(-1, -1, "Deleting character... ", list, 1, 1, 0, 0, 0);
  // Without its button the box cannot be dismissed by a click on it while the answer is pending.
  if (CButtonGump* b = box->Button()) b->visible = 0;
  ModalGump = box;
  box->Link(nullptr);
  WaitingBox = box;
  PacketBuffer p;
  // The request names the character by slot, not by row or name. The row is not removed here; it
  // stays in the list until RemoveCharacter is called.
  BuildDeleteCharacter(p, std::string_view(), uint32_t(slot), GetLocalIPv4());
  SendToMainConnection(p);
  // Has to come after the prompt's deletion, whose destructor made the list visible again.
  if (list) list->visible = 0;
}

void StartCharacterCreation() {
  CLoginGump* list = CharacterList.Get();
  // Without a list the count is 0, so creation is refused only when no slots are available at all.
  const int32_t listed = list ? list->count : 0;
  if (listed >= GetCharacterSlotCount()) {
    WaitingBox =
        ShowMessageBox("You already have the maximum number of characters.", nullptr, 1, 0, 0, 0);
    return;
  }
  if (CProfessionGump* old = ProfessionScreen.Get()) delete old;
  auto* screen = new CProfessionGump();
  ProfessionScreen = LiveRef<CProfessionGump>(screen);
  screen->Link(nullptr);
  // The list stays, hidden, for the way back.
  HideFrontEndScreen(list);
}

// ---- the calls of the character-list packets --------------------------------------------------

bool HasCharacterScreen() { return CharacterList.Get() != nullptr; }

void CreateCharacterScreen() {
  // The old list goes first, so there is one at most. The new one is not linked yet;
  // ActivateCharacterScreen does that.
  DeleteCharacterScreen();
  CharacterList = LiveRef<CLoginGump>(new CLoginGump());
}

void DeleteCharacterScreen() {
  if (CLoginGump* list = CharacterList.Get()) delete list;
  CharacterList.Reset();
}

void CloseSelectionScreens() {
  // The character list is not among these screens; DeleteCharacterScreen removes it.
  if (CGump* g = ShardListScreen.Get()) delete g;
  if (CGump* g = CityMapScreen.Get()) delete g;
  if (CGump* g = ProfessionScreen.Get()) delete g;
  if (CGump* g = CharCreationScreen.Get()) delete g;
}

void AddCharacterToScreen(std::string_view name, uint32_t slot) {
  if (CLoginGump* list = CharacterList.Get()) list->AddCharacter(name, int32_t(slot));
}

// Removes from the last row upwards, so no rows have to be moved, and each call lowers count by
// one until the loop ends. The list itself stays.
void ClearCharacterScreen() {
  CLoginGump* list = CharacterList.Get();
  if (!list) return;
  while (list->count > 0) list->RemoveCharacter(list->slotNumbers[size_t(list->count - 1)]);
}

size_t CharacterScreenCount() {
  CLoginGump* list = CharacterList.Get();
  return list ? size_t(list->count) : 0;
}

void ActivateCharacterScreen() {
  CLoginGump* list = CharacterList.Get();
  if (!list) return;
  list->visible = 1;
  // A top-level gump has no parent either, so a null parent does not tell whether the list is
  // linked. The top-level chain is searched first, so that repeated calls do not link it twice.
  if (!list->parent) {
    bool linked = false;
    for (CGump* g = TopLevelHead(); g; g = g->next) linked |= g == list;
    if (!linked) list->Link(nullptr);
  }
  SetFocusGump(list);
}

CGump* CharacterListGump() { return CharacterList.Get(); }
