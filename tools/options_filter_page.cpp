// Tab 9 of the options window: the obscenity filter, the ignore and
// profanity lists and the filter password, kept only as a salted hash.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/options.h"
#include "core/session.h"
#include "tools/options_gump.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/input_control.h"
#include "ui/simple_gumps.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "ui/button_callbacks.h"

namespace {

// Page byte of the new-password form. The window draws a child whose page is 0 or equals its own
// page, so setting the window's page to 50 hides tab 9's controls and shows the form. The value
// lies outside the tab numbers 0 to 9.
constexpr uint8_t kFormPage = 50;
// Parks a child out of sight: no code here gives the window this page, so a gump that carries it
// is not drawn.
constexpr uint8_t kHiddenPage = 99;

// The length limit of kConfigTextSize - 1 leaves room for a terminating zero in a text buffer of
// kConfigTextSize.
CInputControlGump* MaskedField(int32_t x, int32_t y, uint8_t page, CGump* parent) {
  auto* f = new CInputControlGump(CInputControlGump::ArtForm{}, x, y, 0, 2440, 0,
                                  text_edit::kTextMode, int32_t(kConfigTextSize - 1), 1, 0, 1, 0,
                                  0);
  f->edit.password = 1;
  f->page = page;
  f->Link(parent, false);
  return f;
}

// The id set here is the number that HandleButtonPressed receives; ids 1 to 7 go on to
// HandleFilterButton. The page byte decides whether the button belongs to the tab or to the
// password form.
CButtonGump* PageButton(int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t id,
                        int32_t kind, int32_t state, uint8_t page, CGump* parent) {
  auto* b = new CButtonGump(x, y, 0, kind, state, &CallOwnerButtonPressed, normal, pressed, 0);
  b->storeId = 1;
  b->idValue = id;
  b->page = page;
  b->Link(parent, false);
  return b;
}

// A null field is accepted, so a wipe may run before the page is built. The redraw takes the old
// mask off the field's picture as well.
void Wipe(CInputControlGump* field) {
  if (!field) return;
  field->edit.Wipe();
  field->Redraw();
}

void IncorrectPassword() { ShowMessageBox("Password incorrect!", nullptr, 0, 0, 0, 0); }

}  // namespace

// A fixed text picture in the option font, page byte `page`.
CGump* MakeOptionTextPicture(int32_t x, int32_t y, const CWideString& text, uint8_t page,
                             CGump* parent);

// Font, space width and shadow are shared drawing state. They are set for both the measuring and
// the drawing, so the two agree on line breaks, and put back before the gump is made.
CGump* MakeOptionTextPicture(int32_t x, int32_t y, const CWideString& text, uint8_t page,
                             CGump* parent) {
  const std::u16string_view view =
      text.CStr() ? std::u16string_view(text.CStr(), size_t(text.Length())) : std::u16string_view();
  const int32_t font = GetUnicodeFontIndex(), space = GetSpaceWidth();
  const bool shadow = GetTextShadow();
  SelectUnicodeFont(0);
  SetSpaceWidth(6);
  SetTextShadow(false);
  int32_t w = 0, h = 0, third = 0;
  MeasureWrappedUnicodeText(view, kOptionLabelWrap, w, h, third);
  // At least one pixel each way keeps the buffer from being empty for an empty text; the upper
  // limits bound the picture, and the clip rectangle below cuts off text that is larger.
  w = std::clamp(w, 1, 600);
  h = std::clamp(h, 1, 200);
  std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
  const uint16_t colour = IsUse565() ? ConvertTo565(kOptionTextColour) : kOptionTextColour;
  DrawWrappedUnicodeText(pixels.data(), kOptionLabelWrap, w, view, 0, 0, colour, GumpRect{0, 0, w, h},
                         false);
  SelectUnicodeFont(font);
  SetSpaceWidth(space);
  SetTextShadow(shadow);
  auto* picture = new CDumbGump(x, y, 0, w, h, 0, pixels.data(), -1);
  picture->page = page;
  picture->Link(parent, false);
  return picture;
}

// Builds the tab and the password form once, all as children of the window. Later handlers never
// rebuild them; they only change page bytes, toggle states and field contents, through the member
// pointers stored here.
void COptionsGump::BuildFilterPage(const std::vector<const CWideString*>& labels) {
  filterPasswordOn = GetBoolOption(u"FilterPWOn");
  obscenityFilterOn = GetBoolOption(u"ObscenityFilter");
  // A stored hash wins; the older plain password is looked at only when there is none.
  if (g_Config.filterPasswordHash[0]) {
    filterPasswordHash = g_Config.filterPasswordHash;
  } else if (g_Config.filterPassword[0]) {
    // An older sealed password: hashed once, stored in hash form from the
    // next Apply on, and no longer kept in the clear.
    filterPasswordHash = HashFilterPassword(g_Config.filterPassword);
    if (!filterPasswordHash.empty()) {
      std::snprintf(g_Config.filterPasswordHash, sizeof g_Config.filterPasswordHash, "%s",
                    filterPasswordHash.c_str());
      // Writing through a volatile pointer keeps the compiler from dropping the clearing loop as a
      // dead store. It covers the whole array, not just the text up to its terminator.
      volatile char* p = g_Config.filterPassword;
      for (size_t i = 0; i < sizeof g_Config.filterPassword; ++i) p[i] = 0;
    }
  }

  passwordField = MaskedField(132, 270, kFilterPageTab, this);
  obscenityToggle = PageButton(128, 110, 2151, 2153, 6, CButtonGump::kToggle,
                               obscenityFilterOn ? 1 : 0, kFilterPageTab, this);
  passwordToggle = PageButton(128, 242, 2151, 2153, 7, CButtonGump::kToggle,
                              filterPasswordOn ? 1 : 0, kFilterPageTab, this);

  ignoreList = new CEditListGump(291, 141, 0, 0, 2433, kMaxIgnored);
  ignoreList->page = kFilterPageTab;
  ignoreList->Link(this, false);
  // The name need not fill its array or end in a zero inside it, so its length is bounded by the
  // array size. The serial travels as the row's value, and ApplyFilters reads it back from there.
  for (int32_t i = 0; i < std::min<int32_t>(g_IgnoreCount, kMaxIgnored); ++i) {
    const IgnoreEntry& e = g_IgnoreList[i];
    ignoreList->AddRow(std::string_view(e.name, strnlen(e.name, sizeof e.name)), int32_t(e.serial));
  }
  // Placeholder row with value 0; ApplyFilters knows it by that value together with this text.
  ignoreList->AddRow("(new)", 0);

  // A push button without art that covers the place of the profanity list until the list is
  // opened. The corners are inclusive: x runs from 122 to 331 and y from 141 to 351, which is 210
  // by 211 pixels.
  profanityArea = new CButtonGump(CButtonGump::RectangleForm{}, 122, 141, 122 + 210 - 1,
                                  141 + 211 - 1, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed,
                                  0);
  profanityArea->storeId = 1;
  profanityArea->idValue = 2;
  profanityArea->page = kFilterPageTab;
  profanityArea->Link(this, false);
  {
    constexpr std::string_view kCaption = "Click to edit Profanity List";
    int32_t w = 0, h = 0, baseline = 0;
    MeasureWrappedAsciiText(1, kCaption, 152, w, h, baseline, 0);
    w = std::clamp(w, 1, 152);
    h = std::clamp(h, 1, 200);
    std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
    DrawAsciiTextWrapped(0, 0, 1, 0, kCaption, 152, pixels.data(), w, GumpRect{0, 0, w, h}, 0, 0,
                         false);
    profanityCaption = new CDumbGump(132, 160, 0, w, h, 0, pixels.data(), -1);
    profanityCaption->page = kFilterPageTab;
    profanityCaption->Link(this, false);
  }
  // Lies at the same spot as the area button but starts hidden, so the words show only after
  // button 2 has passed the password check. One row more than the word limit makes room for the
  // empty row at the end.
  profanityList = new CUnicodeEditListGump(122, 141, 0, 0, 2431, kMaxObsceneWords + 1,
                                           kObsceneWordUnits - 1);
  profanityList->page = kHiddenPage;
  profanityList->Link(this, false);
  for (int32_t i = 0; i < std::min<int32_t>(g_ObsceneWordCount, kMaxObsceneWords); ++i) {
    const char16_t* word = g_ObsceneWords[i];
    // The scan stops at the slot's size, so a word that fills its slot without a terminator is not
    // overrun.
    size_t n = 0;
    while (n < size_t(kObsceneWordUnits) && word[n]) ++n;
    profanityList->AddRow(std::u16string_view(word, n), 0);
  }
  // The empty last row is for typing a new word. ApplyFilters relies on it and leaves out the last
  // row.
  profanityList->AddRow(u"", 0);

  PageButton(300, 242, 2472, 2473, 3, CButtonGump::kPush, 0, kFilterPageTab, this);
  // The form shares the window with the tab: button 3 opens it, 4 cancels and 5 accepts.
  newPasswordField = MaskedField(213, 145, kFormPage, this);
  repeatPasswordField = MaskedField(212, 193, kFormPage, this);
  PageButton(234, 227, 2455, 2454, 4, CButtonGump::kPush, 0, kFormPage, this);
  PageButton(305, 226, 2450, 2451, 5, CButtonGump::kPush, 0, kFormPage, this);

  // The first four labels of the tab; later ones are not shown.
  static constexpr int32_t kPlaces[4][2] = {{162, 115}, {312, 115}, {162, 247}, {332, 247}};
  // The first and third places lie 34 pixels right of and 5 below the toggles at (128, 110) and
  // (128, 242). A tab with fewer labels just leaves the later places empty.
  for (size_t i = 0; i < labels.size() && i < 4; ++i)
    MakeOptionTextPicture(kPlaces[i][0], kPlaces[i][1], *labels[i], kFilterPageTab, this);
}

// With the password switch off everything passes. Otherwise the text now in the tab's field is
// hashed and compared on every call, so it must still be there for each guarded action. With no
// hash stored, only an empty field passes.
bool COptionsGump::FilterPasswordMatches() const {
  if (!filterPasswordOn) return true;
  return CheckFilterPassword(passwordField ? passwordField->Text() : std::string(),
                             filterPasswordHash);
}

// Buttons 2, 3, 6 and 7 ask for the password first and change nothing when it is wrong. Buttons 4
// and 5 exist only on the form, which button 3 has already guarded.
void COptionsGump::HandleFilterButton(int32_t id) {
  switch (id) {
    case 2:
      if (!FilterPasswordMatches()) {
        IncorrectPassword();
        return;
      }
      // Swaps the cover for the list. Nothing in this file swaps them back, and ResetFilterPage
      // takes the list's page byte as the sign that it was opened.
      profanityArea->page = kHiddenPage;
      profanityCaption->page = kHiddenPage;
      profanityList->page = kFilterPageTab;
      return;
    case 3:
      if (!FilterPasswordMatches()) {
        IncorrectPassword();
        return;
      }
      // Shows the form in place of the tab; the fields are wiped so that no earlier entry is left
      // in them.
      page = kFormPage;
      Wipe(newPasswordField);
      Wipe(repeatPasswordField);
      return;
    case 4:
      page = kFilterPageTab;
      Wipe(newPasswordField);
      Wipe(repeatPasswordField);
      return;
    case 5: {
      const std::string& first = newPasswordField->Text();
      const std::string& second = repeatPasswordField->Text();
      // The sizes are compared first because this form of std::equal reads as many characters from
      // the second text as the first one has. On a mismatch the form stays open with both entries
      // kept.
      if (first.size() != second.size() ||
          !std::equal(first.begin(), first.end(), second.begin())) {
        ShowMessageBox("Passwords did not match!", nullptr, 0, 0, 0, 0);
        return;
      }
      // Two empty entries remove the password: with an empty hash the check accepts just an empty
      // field.
      if (first.empty()) {
        filterPasswordHash.clear();
      } else {
        std::string hash = HashFilterPassword(first);
        // Without a random salt the old password stays.
        if (!hash.empty()) filterPasswordHash = std::move(hash);
      }
      // The new password holds from now on; Apply writes it to the file.
      std::snprintf(g_Config.filterPasswordHash, sizeof g_Config.filterPasswordHash, "%s",
                    filterPasswordHash.c_str());
      // Wiped only after hashing, since the two references above may point into the fields' own
      // text.
      Wipe(newPasswordField);
      Wipe(repeatPasswordField);
      page = kFilterPageTab;
      return;
    }
    case 6:
    case 7: {
      bool& flag = id == 6 ? obscenityFilterOn : filterPasswordOn;
      CButtonGump* toggle = id == 6 ? obscenityToggle : passwordToggle;
      // Tested before the flag flips. Turning the password switch off therefore needs the
      // password, while turning it on does not, as the check passes while the switch is off.
      if (FilterPasswordMatches()) {
        flag = !flag;
        toggle->SetState(flag ? 1 : 0);
        // The switch acts at once (speech is filtered by it); Apply writes
        // it to the file.
        SetBoolOption(id == 6 ? u"ObscenityFilter" : u"FilterPWOn", flag);
      } else {
        // The flag did not change, so this puts the button back in step with it.
        toggle->SetState(flag ? 1 : 0);
        IncorrectPassword();
      }
      page = kFilterPageTab;
      return;
    }
    default:
      return;
  }
}

// Runs from Apply, after the controls and macros. Switches and hash go to the configuration, then
// the rows of both lists replace the global tables.
void COptionsGump::ApplyFilters() {
  SetBoolOption(u"FilterPWOn", filterPasswordOn);
  SetBoolOption(u"ObscenityFilter", obscenityFilterOn);
  WriteConfigKey(kCfgFilterPWOn, filterPasswordOn ? "yes" : "no", false);
  WriteConfigKey(kCfgObscenityFilter, obscenityFilterOn ? "yes" : "no", false);
  WriteConfigKey(kCfgFilterPassword, filterPasswordHash.c_str(), false);
  std::snprintf(g_Config.filterPasswordHash, sizeof g_Config.filterPasswordHash, "%s",
                filterPasswordHash.c_str());
  {
    volatile char* p = g_Config.filterPassword;
    for (size_t i = 0; i < sizeof g_Config.filterPassword; ++i) p[i] = 0;
  }

  if (ignoreList) {
    int32_t n = 0;
    for (CEditListGump::Row* r = ignoreList->firstRow; r && n < kMaxIgnored; r = r->next) {
      const std::string& text = r->control->Text();
      // Both tests are needed: a real entry that happens to be named "(new)" has a non-zero serial
      // and is kept.
      if (r->control->edit.value == 0 && text == "(new)") continue;
      IgnoreEntry& e = g_IgnoreList[n++];
      // Clearing the entry first, then copying at most one byte less than the array, leaves the
      // name terminated and no rest of a longer old name behind it.
      e = IgnoreEntry{};
      std::memcpy(e.name, text.data(), std::min(text.size(), sizeof e.name - 1));
      e.serial = uint32_t(r->control->edit.value);
    }
    g_IgnoreCount = n;
  }
  if (profanityList) {
    int32_t n = 0;
    // The test of r->next leaves out the last row, the one for typing. Rows "a", "b" and "" give a
    // count of 2.
    for (CUnicodeEditListGump::Row* r = profanityList->firstRow; r && r->next && n < kMaxObsceneWords;
         r = r->next) {
      const std::u16string& word = r->control->Text();
      char16_t* slot = g_ObsceneWords[n++];
      std::fill(slot, slot + kObsceneWordUnits, u'\0');
      std::copy_n(word.begin(), std::min(word.size(), size_t(kObsceneWordUnits - 1)), slot);
    }
    g_ObsceneWordCount = n;
  }
  // The saves follow once both tables and their counts hold the new contents.
  SaveWordList(0);
  SaveWordList(1);
}

// Does nothing unless the list was opened through button 2, so defaults cannot empty it unseen.
// The global word table keeps its words until ApplyFilters runs.
void COptionsGump::ResetFilterPage() {
  if (!profanityList || profanityList->page != kFilterPageTab) return;
  while (profanityList->firstRow) profanityList->RemoveRow(profanityList->firstRow);
  profanityList->AddRow(u"", 0);
}

// Runs when the user leaves the tab and when the window is destroyed, so the password must be
// typed again after a change of tab.
void COptionsGump::WipeFilterFields() {
  Wipe(passwordField);
  Wipe(newPasswordField);
  Wipe(repeatPasswordField);
}
