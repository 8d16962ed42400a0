// Tab 4 of the options window: the macros, edited on a private copy that
// replaces the live list only when the window applies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "tools/options_gump.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"
#include "ui/button_callbacks.h"
#include "windows/skills.h"
#include "world/spells.h"

// Turns each macro into a set of child controls and gathers the controls back into the macro after
// a change. BuildMacroPage copies the live records into macroCopy and creates the controls, and
// ShowCurrentMacro fills them from the record that currentMacro selects. A change climbs from an
// argument or action control to its row, then to the list, then to
// COptionsGump::HandleChildChanged, which rewrites the record's actions from the rows. The list
// normally ends in a blank row with code 0, where the next action is entered. ApplyMacros hands
// the copy to the live list and saves it.
CGump* MakeOptionTextPicture(int32_t x, int32_t y, const CWideString& text, uint8_t page,
                             CGump* parent);

namespace {

// The id of the "(NONE)" choice. It asks for the row to be removed, and the row is gone before the
// rows are gathered, so 99 is not stored as an action code.
constexpr uint32_t kNoneChoice = 99;
// The choosers' list box: its art (top, three middle pieces, bottom) and
// the rows it shows at once.
constexpr int32_t kMacroChoiceListArt = 2483;
constexpr int32_t kMacroChoiceVisibleRows = 12;
// Left out of the action chooser, yet a macro that already holds it still gets a row with a text
// field, since MacroActionArgumentKind returns 1 for it.
constexpr uint32_t kCommandCode = 30;

// The key field: it only shows the key name and takes the next key press,
// which the main window hands to the options window; typed characters
// change nothing.
class COptionsKeyField : public CInputControlGump {
 public:
  COptionsKeyField(int32_t x, int32_t y)
      : CInputControlGump(CInputControlGump::ArtForm{}, x, y, 0, 2443, 0, text_edit::kTextMode,
                          19, 1, 0, 1, 0, 0) {}
  void HandleKey(int32_t) override {}
};

// The range test must come first because it guards the table index, so any number may be passed
// in. SkillName has no such test and needs a valid index.
bool SkillHasUseButton(int32_t skill) {
  return skill >= 0 && skill < kSkillCount && (SkillNameTable.flags[skill] & 1) != 0;
}

std::string SkillName(int32_t skill) {
  const char* n = SkillNameTable.names[skill];
  // The length is bounded because a name that fills all kSkillNameUnits has no terminator to stop
  // at.
  return std::string(n, strnlen(n, kSkillNameUnits));
}

// A stored skill without a use button shows the next skill that has one.
int32_t UsableSkillFrom(int32_t skill) {
  // The scan starts at the skill itself, so a usable one comes back unchanged. The remainder wraps
  // past the last skill to 0, a negative skill starts at 0, and if no skill has a button the input
  // is returned as it was.
  for (int32_t i = 0; i < kSkillCount; ++i) {
    const int32_t s = (std::max(skill, 0) + i) % kSkillCount;
    if (SkillHasUseButton(s)) return s;
  }
  return skill;
}

}  // namespace

// ---- choices ----------------------------------------------------------------------------

int32_t MacroActionArgumentKind(uint32_t code) {
  // The codes that give 2 must match the cases of MacroArgumentChoices. A code listed only here
  // would get a chooser with no text and no drop-down.
  switch (code) {
    case 1: case 2: case 3: case 4: case 28: case 30: case 38: case 39:
      return 1;
    case 5: case 8: case 9: case 10: case 11: case 13: case 15: case 24: case 49: case 50:
    case 51: case 52:
      return 2;
    default:
      return 0;
  }
}

std::vector<MacroChoice> MacroActionChoices() {
  std::vector<MacroChoice> out;
  // Code 0, the blank row, is not offered, so a row is emptied by choosing "(NONE)", which removes
  // it.
  for (int32_t code = 1; code <= kMacroActionCodes; ++code) {
    if (uint32_t(code) == kCommandCode) continue;  // typed only in the file
    const char* name = GetMacroActionName(code);
    out.push_back({code, name ? std::string(name) : std::to_string(code) + " missing name"});
  }
  out.push_back({int32_t(kNoneChoice), "(NONE)"});
  return out;
}

std::vector<MacroChoice> MacroArgumentChoices(uint32_t code) {
  std::vector<MacroChoice> out;
  switch (code) {
    case 5: {
      static const char* const kWalk[] = {"NW (top)",    "N (topright)",    "NE (right)",
                                          "E (bottomright)", "SE (bottom)", "S (bottomleft)",
                                          "SW (left)",   "W (topleft)"};
      for (int32_t i = 0; i < 8; ++i) out.push_back({i, kWalk[i]});
      break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
      for (int32_t kind = 0; kind < 20; ++kind) {
        // Minimise and maximise have no form for these windows.
        const bool restricted = (kind >= 8 && kind <= 11) || kind == 17 || kind == 19;
        // Codes 10 and 11 lose kinds 8 to 11, 17 and 19, leaving 14 of the 20; codes 8 and 9 offer
        // all 20. The ids keep their gaps, so an id is not a position in the returned vector.
        if ((code == 10 || code == 11) && restricted) continue;
        out.push_back({kind, GetMacroWindowWord(kind)});
      }
      break;
    case 13: {
      std::vector<int32_t> skills;
      for (int32_t s = 0; s < kSkillCount; ++s)
        if (SkillHasUseButton(s)) skills.push_back(s);
      // Only the display order changes, as each choice keeps its table index as id. The first name
      // in this order also becomes the argument when the skill action is newly picked.
      std::stable_sort(skills.begin(), skills.end(),
                       [](int32_t a, int32_t b) { return SkillName(a) < SkillName(b); });
      for (int32_t s : skills) out.push_back({s, SkillName(s)});
      break;
    }
    case 15:
      for (int32_t n = 0; n < GetSpellCount(); ++n) {
        const int32_t id = GetNthSpellId(n);
        // The choice carries the spell id and not the running number n; negative ids are skipped.
        if (id >= 0) out.push_back({id, GetSpellName(id)});
      }
      break;
    case 24:
      out = {{1, "Left Hand"}, {2, "Right Hand"}};
      break;
    case 49:
      out = {{1, "Honor"}, {2, "Sacrifice"}, {3, "Valor"}};
      break;
    case 50:
    case 51:
    case 52:
      out = {{1, "Hostile"}, {2, "Party"}, {3, "Follower"}, {4, "Object"}, {5, "Mobile"}};
      break;
    default:
      break;
  }
  return out;
}

// ---- a row ------------------------------------------------------------------------------

CMacroActionRowGump::CMacroActionRowGump(int32_t x_, int32_t y_, const MacroAction& action)
    : CGump(x_, y_, 0, nullptr, 1, 300, CMacroChoiceListGump::kRowPitch) {
  debugName = "macro cmd gump";
  actionChooser = new CInputControlGump(CInputControlGump::ArtForm{}, 4, 4, 0, 2445, 0,
                                        text_edit::kSelectorMode, 79, 1, 0, 0, 1, 0);
  // The chooser's value holds the code and the text is only for display. Code() reads this value
  // back, so the row keeps no second copy.
  actionChooser->edit.value = int32_t(action.code);
  const char* name = action.code ? GetMacroActionName(int32_t(action.code)) : nullptr;
  actionChooser->SetText(name ? name : "");
  actionChooser->Redraw();
  actionChooser->Link(this);
  // Must come after the chooser is built, because BuildArgument places its control by the
  // chooser's width.
  BuildArgument(action.code, action.argument, action.text);
}

CMacroActionRowGump::~CMacroActionRowGump() = default;

uint32_t CMacroActionRowGump::Code() const { return uint32_t(actionChooser->edit.value); }
uint32_t CMacroActionRowGump::Argument() const {
  return argumentChooser ? uint32_t(argumentChooser->edit.value) : 0;
}
std::u16string CMacroActionRowGump::TextValue() const {
  // The cast relies on BuildArgument, which puts only a CUnicodeInputControlGump in textField.
  return textField ? static_cast<CUnicodeInputControlGump*>(textField)->Text() : std::u16string();
}

bool CMacroActionRowGump::HitTest(int32_t px, int32_t py) { return HitTestGumpRect(*this, px, py); }

void CMacroActionRowGump::BuildArgument(uint32_t code, uint32_t argument, std::u16string_view text) {
  // Both pointers are cleared before the new kind is built, so a row has at most one argument
  // control, and HasText() and Argument() answer for the present action and not the former one.
  delete argumentChooser;
  argumentChooser = nullptr;
  delete textField;
  textField = nullptr;
  // Four pixels of margin on each side of the chooser: one 100 wide puts the argument control at
  // 108.
  const int32_t left = 4 + actionChooser->width + 4;
  switch (MacroActionArgumentKind(code)) {
    case 1: {
      auto* field = new CUnicodeInputControlGump(CUnicodeInputControlGump::WidthForm{}, left, 4, 0,
                                                 2446, 0, text_edit::kTextMode, 80, 0, 0, 1, 0, 0);
      field->SetText(text);
      field->Redraw();
      field->Link(this);
      textField = field;
      break;
    }
    case 2: {
      argumentChooser = new CInputControlGump(CInputControlGump::ArtForm{}, left, 4, 0, 2446, 0,
                                              text_edit::kSelectorMode, 79, 1, 0, 0, 1, 0);
      int32_t value = int32_t(argument);
      // The replacement skill lives only in this control at first. The macro record takes it when
      // the rows are next gathered.
      if (code == 13) value = UsableSkillFrom(value);
      // Stays empty when no choice has the stored id; the value itself is still kept, so an
      // unknown argument survives being shown and gathered.
      std::string shown;
      for (const MacroChoice& c : MacroArgumentChoices(code))
        if (c.id == value) shown = c.name;
      argumentChooser->edit.value = value;
      argumentChooser->SetText(shown);
      argumentChooser->Redraw();
      argumentChooser->Link(this);
      break;
    }
    default:
      break;
  }
}

void CMacroActionRowGump::HandleDropDownRequest(CGump* child) {
  std::vector<MacroChoice> choices;
  CInputControlGump* target = nullptr;
  if (child == actionChooser) {
    choices = MacroActionChoices();
    target = actionChooser;
  } else if (child == argumentChooser) {
    choices = MacroArgumentChoices(Code());
    target = argumentChooser;
  }
  // Covers a request from a control that is not one of the two choosers, and an action without
  // argument choices.
  if (!target || choices.empty()) return;
  // A scrolling list box under the pointer: the press that opened it holds
  // on, the pointer drags to a choice and the release takes it; the wheel,
  // or the pointer held above or below, scrolls.
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  auto* list = new CListBoxControlGump(px, py, kMacroChoiceListArt, 0, 0, 1, 902,
                                       kMacroChoiceVisibleRows);
  for (const MacroChoice& c : choices) list->AddItem(c.id, c.name);
  list->SetAttachedControl(target);
  list->Redraw(-1);
  list->visible = 1;
  // Linked without a parent, so the list is not a child of the row, which is only 26 pixels high.
  list->Link(nullptr);
  // The capture comes before the hand-made first move, which gives the list the pointer's present
  // place in its own coordinates without waiting for the mouse to move.
  SetCapturedGump(list);
  list->ScreenToLocal(px, py);
  list->HandleCapturedMouseMove(px, py);
}

void CMacroActionRowGump::HandleChildChanged(CGump* child) {
  auto* list = static_cast<CMacroChoiceListGump*>(parent);
  // Only the action chooser rebuilds the argument. Doing so for a report from the argument control
  // would delete that control while its report is still being handled.
  if (child == actionChooser) {
    const uint32_t code = Code();
    if (code == kNoneChoice) {
      // Nothing in the row may be touched after this call, hence the immediate return. The list
      // informs the window itself.
      if (list) list->RemoveRow(this);  // deletes this row
      return;
    }
    // The old argument and text are dropped, as they belong to another action. The first choice is
    // taken instead: code 24 starts at 1, "Left Hand", and code 5 at 0, "NW (top)".
    const std::vector<MacroChoice> choices = MacroArgumentChoices(code);
    BuildArgument(code, choices.empty() ? 0 : uint32_t(choices.front().id), u"");
  }
  if (list) list->HandleChildChanged(this);
}

// ---- the list ---------------------------------------------------------------------------

CMacroChoiceListGump::CMacroChoiceListGump(int32_t x_, int32_t y_, int32_t w, int32_t h,
                                           int32_t maximum)
    : CGump(x_, y_, 0, nullptr, 1, w, h), maximumRows(maximum) {
  debugName = "macro list gump";
  upButton = new CButtonGump(w - 8, 4, 0, CButtonGump::kAutoRepeat, 0, &ScrollUp, 2435, 2436, 0);
  upButton->Link(this);
  downButton =
      new CButtonGump(w - 8, h - 14, 0, CButtonGump::kAutoRepeat, 0, &ScrollDown, 2437, 2438, 0);
  downButton->Link(this);
  // Needs both buttons to exist, since it sets their visibility; with no rows yet it hides both.
  UpdateVisibility();
}

CMacroChoiceListGump::~CMacroChoiceListGump() = default;

void CMacroChoiceListGump::AddRow(const MacroAction& action) {
  if (int32_t(rows.size()) >= maximumRows) return;
  // Placed from the last row and not from the row count, so it stays right while the list is
  // scrolled: after a last row at 26 the new one goes to 52. The parent is not told, which lets
  // ShowCurrentMacro fill the list without triggering a gathering.
  const int32_t y = rows.empty() ? 0 : rows.back()->y + kRowPitch;
  auto* row = new CMacroActionRowGump(0, y, action);
  row->Link(this, false);
  rows.push_back(row);
  UpdateVisibility();
}

void CMacroChoiceListGump::RemoveAllRows() {
  // The vector does not delete its rows, so each is deleted here before the pointers are dropped.
  for (CMacroActionRowGump* r : rows) delete r;
  rows.clear();
  UpdateVisibility();
}

void CMacroChoiceListGump::RemoveRow(CMacroActionRowGump* row) {
  const auto it = std::find(rows.begin(), rows.end(), row);
  if (it == rows.end()) return;
  // This and the next test must be made before the erase, while the row still counts.
  const bool wasLast = it + 1 == rows.end();
  // A full list whose last row has an action has no blank row. With a maximum of 10 and ten
  // actions, removing the third leaves nine, and a blank tenth is added below. In a shorter list
  // the blank row is already there.
  const bool fullWithAction = rows.size() == size_t(maximumRows) && rows.back()->Code() != 0;
  // The rows below close the gap of one pitch; those above keep their places, so the scroll
  // position holds.
  for (auto below = it + 1; below != rows.end(); ++below) (*below)->y -= kRowPitch;
  rows.erase(it);
  delete row;
  if (wasLast || fullWithAction) AddRow(MacroAction{});
  UpdateVisibility();
  // Makes the window gather the remaining rows; otherwise the removed action would stay in the
  // macro copy.
  if (CGump* p = parent) p->HandleChildChanged(this);
}

void CMacroChoiceListGump::UpdateVisibility() {
  int32_t above = 0, below = 0;
  for (CMacroActionRowGump* r : rows) {
    // With the page's height of 70, rows at 0, 26 and 52 are shown and one at 78 is hidden.
    r->visible = r->y >= 0 && r->y < height;
    if (r->y < 0) ++above;
    if (r->y > 0) ++below;
  }
  upButton->visible = above > 0;
  // Rows below the top one are counted even when they are in view. Rows at 0, 26 and 52 give two,
  // so the button shows; one step later they stand at -26, 0 and 26, only one is below, and it
  // hides. Scrolling thus ends with two rows in view.
  downButton->visible = below >= 2;
}

void CMacroChoiceListGump::ScrollUp(CGump* g) {
  auto* list = static_cast<CMacroChoiceListGump*>(g);
  // Stops once the first row is back at 0. Rows move by whole pitches, so it lands there exactly.
  if (!list || list->rows.empty() || list->rows.front()->y >= 0) return;
  for (CMacroActionRowGump* r : list->rows) r->y += kRowPitch;
  list->UpdateVisibility();
}

void CMacroChoiceListGump::ScrollDown(CGump* g) {
  auto* list = static_cast<CMacroChoiceListGump*>(g);
  if (!list) return;
  int32_t below = 0;
  for (CMacroActionRowGump* r : list->rows)
    if (r->y > 0) ++below;
  // The same limit as in UpdateVisibility, tested again here so that a repeating button cannot
  // scroll past the end.
  if (below < 2) return;
  for (CMacroActionRowGump* r : list->rows) r->y -= kRowPitch;
  list->UpdateVisibility();
}

void CMacroChoiceListGump::HandleChildChanged(CGump* child) {
  // When the blank last row receives an action, a new blank one follows it until the maximum is
  // reached. The report then goes on to the window in either case.
  if (!rows.empty() && child == rows.back() && int32_t(rows.size()) < maximumRows &&
      rows.back()->Code() != 0)
    AddRow(MacroAction{});
  if (CGump* p = parent) p->HandleChildChanged(this);
}

void CMacroChoiceListGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The neighbour is read before drawing, so the walk does not depend on the child after its
    // Draw call.
    CGump* p = c->prev;
    if (c->visible) c->Draw(rect);
    c = p;
  }
}

bool CMacroChoiceListGump::HitTest(int32_t px, int32_t py) { return HitTestGumpRect(*this, px, py); }

// ---- the page ---------------------------------------------------------------------------

void COptionsGump::BuildMacroPage(const std::vector<const CWideString*>& labels) {
  for (const MacroRecord* m = MacroListHead; m; m = m->next) {
    MacroRecord copy = *m;
    // The copy lives in a vector, so a kept link would still point into the live list.
    copy.next = nullptr;
    macroCopy.push_back(std::move(copy));
  }
  // One blank macro, so that index 0 is valid and the page has something to edit.
  if (macroCopy.empty()) macroCopy.emplace_back();
  currentMacro = 0;

  keyField = new COptionsKeyField(143, 163);
  keyField->page = kMacroPageTab;
  keyField->Link(this, false);
  auto toggle = [&](int32_t y) {
    auto* t = new CToggleControlGump(258, y, 0, 2151, 2153, 0, 0, "", 0, 0, 0);
    t->page = kMacroPageTab;
    t->Link(this, false);
    return t;
  };
  shiftToggle = toggle(130);
  altToggle = toggle(158);
  ctrlToggle = toggle(186);
  struct Row {
    int32_t x, normal, pressed, id;
  };
  // The last number is the button id that HandleMacroButton switches on: 10 adds, 11 deletes, 12
  // goes back and 13 goes forward.
  static constexpr Row kButtons[] = {
      {162, 2460, 2461, 10}, {215, 2463, 2464, 11}, {283, 2466, 2467, 12}, {367, 2469, 2470, 13}};
  for (const Row& r : kButtons) {
    auto* b = new CButtonGump(r.x, 111, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed,
                              r.normal, r.pressed, 0);
    b->storeId = 1;
    b->idValue = r.id;
    b->page = kMacroPageTab;
    b->Link(this, false);
  }
  actionList = new CMacroChoiceListGump(130, 220, 314, 70, kMacroActionSlots);
  actionList->page = kMacroPageTab;
  actionList->Link(this, false);

  // The first six labels of the tab; later ones are not shown.
  static constexpr int32_t kPlaces[6][2] = {{147, 135}, {212, 163}, {294, 135},
                                            {294, 163}, {294, 191}, {147, 215}};
  for (size_t i = 0; i < labels.size() && i < 6; ++i)
    MakeOptionTextPicture(kPlaces[i][0], kPlaces[i][1], *labels[i], kMacroPageTab, this);
  // Last, because it writes to the key field, the three toggles and the action list.
  ShowCurrentMacro();
}

// The pointer leads into the vector, so it holds only until a macro is added or deleted; fetch it
// anew after that.
MacroRecord* COptionsGump::CurrentMacro() {
  if (currentMacro < 0 || currentMacro >= int32_t(macroCopy.size())) return nullptr;
  return &macroCopy[size_t(currentMacro)];
}

// Also works with no macro selected: the key name is empty, the toggles are off and the list has
// no rows, not even a blank one.
void COptionsGump::ShowCurrentMacro() {
  MacroRecord* m = CurrentMacro();
  char name[32] = {};
  if (m && m->keyCode) platform::GetKeyNameTextA(m->keyCode & ~(1u << 30), name, 20);
  keyField->SetText(std::string_view(name, strnlen(name, 19)));
  keyField->Redraw();
  for (auto [toggle, value] : {std::pair{shiftToggle, m ? m->shift : 0},
                               std::pair{altToggle, m ? m->alt : 0},
                               std::pair{ctrlToggle, m ? m->ctrl : 0}}) {
    toggle->checked = value ? 1 : 0;
    toggle->Redraw();
  }
  actionList->RemoveAllRows();
  if (m) {
    // The clamp keeps a stored count within the actions array: a negative count shows none, and
    // one too large stops at kMacroActionSlots.
    for (int32_t i = 0; i < std::clamp(m->actionCount, 0, kMacroActionSlots); ++i)
      actionList->AddRow(m->actions[i]);
    if (m->actionCount < kMacroActionSlots) actionList->AddRow(MacroAction{});
  }
}

void COptionsGump::HandleMacroButton(int32_t id) {
  // The key field gives up the focus before another macro is shown, so that the next key press is
  // not assigned to that macro.
  if (keyField && FocusedGump.Get() == keyField) ReleaseFocus();
  const int32_t count = int32_t(macroCopy.size());
  switch (id) {
    case 10:
      macroCopy.emplace_back();
      currentMacro = int32_t(macroCopy.size()) - 1;
      break;
    case 11:
      if (currentMacro >= 0 && currentMacro < count) {
        macroCopy.erase(macroCopy.begin() + currentMacro);
        // The index stays, so the following macro moves into view. Deleting index 2 of three steps
        // back to 1, and deleting the only macro gives -1, which CurrentMacro answers with null.
        if (currentMacro >= int32_t(macroCopy.size())) currentMacro = int32_t(macroCopy.size()) - 1;
      }
      break;
    case 12:
      if (currentMacro > 0) --currentMacro;
      break;
    case 13:
      if (currentMacro >= 0 && currentMacro + 1 < count) ++currentMacro;
      break;
    default:
      return;
  }
  ShowCurrentMacro();
}

void COptionsGump::HandleChildChanged(CGump* child) {
  if (!child) return;
  // The main window hands every key-down of a focused child to this window;
  // a text field other than the key field still takes its navigation keys.
  const CapturedKeyPress key = OptionsCapturedKey;
  // Taken and cleared at once, before any return, so one key press serves one report and cannot be
  // assigned again by a later one.
  OptionsCapturedKey = CapturedKeyPress{};
  if (child != keyField && child == FocusedGump.Get() && child->IsInputControl()) {
    // The virtual-key codes from Page Up to the Down arrow, then Insert and Delete. They are
    // passed on above 0xE000, apart from typed characters: the Left arrow, 0x25, becomes 0xE025.
    const bool navigation = (key.virtualKey >= 0x21 && key.virtualKey <= 0x28) ||
                            key.virtualKey == 0x2D || key.virtualKey == 0x2E;
    if (navigation) child->HandleKey(int32_t(0xE000 + key.virtualKey));
    return;
  }
  MacroRecord* m = CurrentMacro();
  if (!m) return;
  if (child == keyField) {
    m->virtualKey = key.virtualKey;
    m->keyCode = key.keyData & 0x00FF0000u;
    ShowCurrentMacro();
  } else if (child == shiftToggle) {
    m->shift = shiftToggle->checked ? 1 : 0;
  } else if (child == altToggle) {
    m->alt = altToggle->checked ? 1 : 0;
  } else if (child == ctrlToggle) {
    m->ctrl = ctrlToggle->checked ? 1 : 0;
  } else if (child == actionList) {
    int32_t n = 0;
    for (CMacroActionRowGump* row : actionList->rows) {
      // Blank rows are skipped and the actions packed together: codes 5, 0, 13 fill slots 0 and 1
      // and give a count of 2.
      if (row->Code() == 0 || n >= kMacroActionSlots) continue;
      MacroAction& a = m->actions[n++];
      a = MacroAction{};
      a.code = row->Code();
      a.argument = row->Argument();
      a.hasText = row->HasText();
      a.text = row->TextValue();
    }
    // Clears the slots behind the last action, so that no removed action or its text is left in
    // the record.
    for (int32_t i = n; i < kMacroActionSlots; ++i) m->actions[i] = MacroAction{};
    m->actionCount = n;
  }
}

// The live list is emptied first, or the macros would be there twice, and is saved only once it is
// refilled in the copy's order. The copy itself stays, so editing and applying can go on.
void COptionsGump::ApplyMacros() {
  // A running macro runs from its own copy, so the old records may go.
  ClearMacroList();
  for (const MacroRecord& m : macroCopy) AppendMacro(m);
  SaveMacros();
}
