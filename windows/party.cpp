// The party window and the party table's name and membership queries.
#include "windows/party.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/window_state.h"
#include "net/builders.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "ui/button_callbacks.h"
#include "windows/game_windows.h"
#include "world/player.h"
#include "world/world_objects.h"

// Keeps the names in the party table's rows and runs the party window, from opening it to sending
// what its buttons ask for. OpenPartyGump links the window and stores it in PartyWindowGump,
// through which the other functions find it. The buttons carry numeric ids, and
// HandleButtonPressed turns an id back into a row or a command. Draw reads CPartyTable again on
// each pass, so the rows and labels follow the table without being told. The leader's buttons do
// not: ShowPartyLeaderButtons has to be called when leadership changes.
void SetPartyMemberName(uint32_t serial, const char* name) {
  // Serial 0 marks an empty row, so it never receives a name. The loop does not stop at the first
  // match.
  for (int i = 0; i < CPartyTable::kMaxMembers; ++i)
    if (serial != 0 && CPartyTable::members[i].serial == serial) CPartyTable::SetMemberName(i, name);
}

GumpHandle PartyWindowGump;
// Kept outside the window, so the last state seen survives closing and reopening it.
int32_t g_PartyLootStateSeen = 1;

namespace {

constexpr int32_t kHue = 902;

bool PlayerInParty() { return g_PlayerObject && CPartyTable::Contains(g_PlayerObject->serial); }

// The id and art are set before the button is linked. Callers that must remove the button later
// keep the returned pointer.
CButtonGump* MakeButton(CGump* window, int32_t id, int32_t x, int32_t y, int32_t normal,
                        int32_t pressed, int32_t hover) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed, normal,
                            pressed, 0);
  b->hoverArt = hover;
  b->idValue = id;
  b->storeId = 1;
  b->Link(window);
  return b;
}

// Text whose top is at y (the font's own offset added).
void TextAt(GumpImage& image, int32_t x, int32_t y, int32_t font, std::string_view text) {
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(font, text, w, h, ascent);
  // The clip is the whole image, so text that runs too far is cut at its edges instead of being
  // written past the pixels.
  const GumpRect clip{0, 0, image.width, image.height};
  DrawAsciiText(x, y + ascent, font, kHue, text, image.pixels.data(), image.width, clip);
}

// A text 100 wide in a column of 450 starts 175 to the right of x. A text wider than the column
// starts left of x.
void CentredIn(GumpImage& image, int32_t x, int32_t width, int32_t y, int32_t font,
               std::string_view text) {
  const int32_t w = AsciiTextWidth(font, int32_t(text.size()), text);
  TextAt(image, x + (width - w) / 2, y, font, text);
}

void NoOneThere() { ShowSystemMessage(0, 3, "There is no one in that party slot."); }

}  // namespace

CPartyGump::CPartyGump() : CGump(0, 0, 0, nullptr, 2, 0, 0) {
  debugName = "PartyGump";
  width = GumpArtWidth(202) + GumpArtWidth(203) + 455;
  height = 480;
  rowStride = width;
  x = (GetScreenWidth() - width) / 2;
  y = (GetScreenHeight() - 480) / 2;
  normalX = minimizedX = x;
  normalY = minimizedY = y;
  // Both frames must exist before DrawRows and PaintFrame run, since these do nothing without an
  // image.
  SetFrameImage(0, width, height);
  SetFrameImage(1, width, height);
  // Row 3 gets id 13 at y 125. HandleButtonPressed subtracts the 10 again to find the member.
  for (int32_t row = 0; row < CPartyTable::kMaxMembers; ++row)
    MakeButton(this, 10 + row, 35, 50 + 25 * row, 4029, 4031, 4030);
  MakeButton(this, 60, 70, 310, 4029, 4031, 4030);
  MakeButton(this, 70, 70, 360, 4014, 4016, 4015);
  // Half the art's width is taken off 225, the middle of the 450 wide frame, to centre the button.
  MakeButton(this, 99, 225 - GumpArtWidth(249) / 2, 430, 249, 248, 247);
  AddKickButtons();
  AddAddMemberButton();
  lootCheckBox = new CToggleControlGump(70, 335, 0, 4002, 4009, 2, kHue, "",
                                        CPartyTable::allowLooting ? 1 : 0, 0, 0);
  lootCheckBox->Link(this);
  DrawRows();
  // The window is linked by OpenPartyGump alone: linking a linked gump a
  // second time would corrupt the top-level list.
  PaintFrame();
}

CPartyGump::~CPartyGump() {
  // The handle is cleared only if it names this window, so destroying another instance leaves it
  // alone.
  if (PartyWindowGump.Get() == this) PartyWindowGump.Reset();
}

void CPartyGump::AddKickButtons() {
  if (!CPartyTable::playerLeads) return;
  // Only empty places are filled, so a repeated call does not stack a second button on a row.
  for (int32_t row = 0; row < CPartyTable::kMaxMembers; ++row)
    if (!kickButtons[row]) kickButtons[row] = MakeButton(this, 20 + row, 80, 50 + 25 * row, 4017, 4019, 4018);
}

void CPartyGump::RemoveKickButtons() {
  // Taken by reference so that the array itself is set to null; otherwise AddKickButtons would
  // take the row as filled and hold a dead pointer.
  for (CButtonGump*& b : kickButtons) {
    delete b;
    b = nullptr;
  }
}

void CPartyGump::AddAddMemberButton() {
  if (CPartyTable::playerLeads && !addMemberButton)
    addMemberButton = MakeButton(this, 50, 70, 385, 4008, 4010, 4009);
}

void CPartyGump::RemoveAddMemberButton() {
  delete addMemberButton;
  addMemberButton = nullptr;
}

void CPartyGump::DrawRows() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t rowW = GumpArtWidth(1141), rowH = GumpArtHeight(1141);
  for (int32_t row = 0; row < CPartyTable::kMaxMembers; ++row) {
    // The row art is centred in the 450 wide frame and then moved 45 right, which makes room for
    // the tell and kick buttons. Art 250 wide would start at 145.
    const int32_t rx = (450 - rowW) / 2 + 45, ry = 50 + 25 * row;
    DrawGump(SpanCopyTransparent, 1141, rx, ry, image->pixels.data(), image->width,
             image->height);
    const char* name = CPartyTable::members[row].name;
    // At most 30 characters are read, so a name filling its field without a terminator is not
    // overrun. With "[10] " and the final null that makes 36 bytes, which fits the buffer of 48.
    const std::string shown(name, strnlen(name, 30));
    char text[48];
    std::snprintf(text, sizeof text, "[%d] %s", row + 1, shown.c_str());
    int32_t w = 0, h = 0, ascent = 0;
    MeasureAsciiText(2, text, w, h, ascent);
    CentredIn(*image, rx, rowW, ry + (rowH - h) / 2, 2, text);
  }
}

void CPartyGump::PaintFrame() {
  if (GumpImage* image = FrameImage(0)) DrawNineSliceBox(0, 0, 450, 480, 2600, *image, 0);
}

void CPartyGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpRect r = ScreenRectangle();
  for (int32_t f = 0; f < 2; ++f)
    if (const GumpImage* image = FrameImage(f))
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                   std::min<int32_t>(r.right - r.left, image->width),
                   std::min<int32_t>(r.bottom - r.top, image->height), r.left, r.top, rect);
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The neighbour is fetched before the child draws, so the walk does not depend on the child
    // afterwards.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
  // The check box is read on a drawn frame: a change the table has not seen
  // yet goes to the server while the player is in a party.
  const int32_t state = lootCheckBox ? lootCheckBox->checked : 0;
  if (state != g_PartyLootStateSeen) {
    g_PartyLootStateSeen = state;
    // A difference from the last seen state is not yet a change by the player. If the window opens
    // with looting off while the last seen state is 1, the state becomes 0 but equals the table,
    // and nothing is sent.
    if ((state != 0) != CPartyTable::allowLooting) {
      CPartyTable::allowLooting = state != 0;
      if (PlayerInParty()) SendPartyCanLoot(uint8_t(state));
    }
  }
  // The images were copied to the screen above, so what is painted from here on shows at the next
  // Draw.
  DrawRows();
  GumpImage* back = FrameImage(0);
  GumpImage* labels = FrameImage(1);
  if (!back || !labels) return;
  CentredIn(*back, 0, 450, 20, 2, "Party Manifest");
  TextAt(*back, 40, 30, 1, "Tell");
  // The buttons beside these labels stand at x 70, so the text begins 10 past a button as wide as
  // art 4008.
  const int32_t lx = GumpArtWidth(4008) + 80;
  TextAt(*back, lx, 307, 2, "Send the party a message");
  // These labels change with the check box and the leadership. Without clearing, the new wording
  // would be drawn over the old.
  std::fill(labels->pixels.begin(), labels->pixels.end(), uint16_t(0));
  TextAt(*labels, lx, 334, 2, state ? "Party can loot me" : "Party CANNOT loot me");
  if (CPartyTable::playerLeads) {
    TextAt(*labels, lx, 360, 2, "Disband the party");
    TextAt(*labels, 80, 30, 1, "Kick");
    TextAt(*labels, lx, 385, 2, "Add New Member");
  } else {
    TextAt(*labels, lx, 360, 2, "Leave the party");
  }
}

bool CPartyGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  // The bounds are tested before the pixel is read. A zero pixel is transparent and does not count
  // as the window.
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
         image->At(px, py) != 0;
}

void CPartyGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  buttonHeld = 1;
  // Raising the window may end it, so the handle is asked before another member is touched.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
  }
}

void CPartyGump::HandleLeftButtonUp(int32_t, int32_t) {
  buttonHeld = 0;
  ForgetCapturedGump(this);
}

void CPartyGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!buttonHeld) return;
  // Pressed at x 20 and now at x 27, the window moves by 7.
  MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CPartyGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is given up first, so that it does not point at a deleted window.
  ForgetCapturedGump(this);
  delete this;
}

void CPartyGump::HandleButtonPressed(int32_t id) {
  const uint32_t player = g_PlayerObject ? g_PlayerObject->serial : 0;
  if (id == 99) {
    // The object is gone after this; no branch below may use a member.
    delete this;
  } else if (id == 50) {
    if (!TargetingFlag) SendPartyAddMember(0);
  } else if (id >= 10 && id <= 19) {
    if (CPartyTable::members[id - 10].serial == 0) return NoOneThere();
    if (!g_SpeechEntry) return;
    char text[8];
    // Id 13 gives "t4", the same number that DrawRows shows in brackets for that row.
    std::snprintf(text, sizeof text, "t%d", id - 9);
    std::u16string line;
    for (const char* c = text; *c; ++c) line += char16_t(*c);
    g_SpeechEntry->SetLine(line, 11);
    g_SpeechEntry->RefreshText();
    g_SwallowNextChar = false;
  } else if (id >= 20 && id <= 29) {
    // A copy is needed, because the loop below empties the very entry it was read from.
    const uint32_t serial = CPartyTable::members[id - 20].serial;
    if (serial == 0) return NoOneThere();
    if (!CPartyTable::playerLeads) {
      ShowSystemMessage(0, 3, "You are not the party leader. You shouldn't have this button.");
      return;
    }
    SendPartyRemoveMember(serial);
    // The row is emptied at once, without waiting for the server's answer.
    for (CPartyTable::Member& m : CPartyTable::members)
      if (m.serial == serial) m = CPartyTable::Member{};
    PaintFrame();
  } else if (id == 60) {
    if (!CPartyTable::Contains(player)) {
      ShowSystemMessage(0, 3, "You are not in a party.");
      return;
    }
    if (!g_SpeechEntry) return;
    g_SpeechEntry->SetLine(u" ", 11);
    g_SpeechEntry->RefreshText();
    g_SwallowNextChar = false;
  } else if (id == 70) {
    if (!CPartyTable::Contains(player)) {
      ShowSystemMessage(0, 3, "You are not in a party.");
      return;
    }
    // Leaving and disbanding are the same request, the player's own serial; only the label in Draw
    // differs.
    SendPartyRemoveMember(player);
    PaintFrame();
  }
}

CPartyGump* OpenPartyGump() {
  if (CGump* open = PartyWindowGump.Get()) {
    GumpHandle handle(open);
    open->BringToFront(0);
    if (!handle.Get()) return nullptr;
    open->ClampToScreen();
    return static_cast<CPartyGump*>(open);
  }
  auto* window = new CPartyGump();
  window->Link(nullptr);
  PartyWindowGump = window;
  return window;
}

CGump* OpenPartyChatGump() {
  if (CGump* open = PartyChatGump.Get()) {
    open->BringToFront(0);
    // The handle is read again, so the caller gets null if raising the window ended it.
    return PartyChatGump.Get();
  }
  if (!PlayerInParty()) return nullptr;
  return new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
}

void ShowPartyLeaderButtons(bool shown) {
  auto* window = static_cast<CPartyGump*>(PartyWindowGump.Get());
  if (!window) return;
  if (shown) {
    // Both add functions test CPartyTable::playerLeads themselves, so the table must be updated
    // before this call or no button appears.
    window->AddKickButtons();
    window->AddAddMemberButton();
  } else {
    window->RemoveKickButtons();
    window->RemoveAddMemberButton();
  }
}
