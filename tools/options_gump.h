// The options window: its tabs, labels and option controls come from the
// localised string table "options", written in a small description language
// (see ParseDescription). Tab 4 edits the macros on a private copy, tab 9 the
// speech filters and the filter password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/wide_string.h"
#include "tools/macros.h"
#include "tools/option_controls.h"
#include "ui/gump.h"

class CButtonGump;
class CInputControlGump;
class CToggleControlGump;
class CEditListGump;
class CUnicodeEditListGump;
class CThumbGump;
class CMacroChoiceListGump;
class COptionsScrollBar;

inline constexpr int32_t kOptionTabs = 10;
inline constexpr int32_t kOptionRowsTop = 104;
inline constexpr int32_t kOptionRowsBottom = 400;
inline constexpr int32_t kMacroPageTab = 4;
inline constexpr int32_t kFilterPageTab = 9;

class COptionsGump : public CGump, public OptionControlOwner {
 public:
  COptionsGump();
  ~COptionsGump() override;

  // ---- the description and the tabs ----
  CWideString restartNotice;
  CWideString tabTitles[kOptionTabs];
  CWideString tabDescriptions[kOptionTabs];
  bool tabDefined[kOptionTabs] = {};
  std::vector<std::unique_ptr<COptionControl>> controls;
  int32_t currentTab = -1;
  int32_t scrollPosition = 0;
  int32_t scrollRange = 0;
  bool changed = false;

  // ---- the pointer ----
  bool buttonDown = false;
  int32_t pressPointX = 0, pressPointY = 0;
  COptionControl* capturedControl = nullptr;
  int32_t capturedRowTop = 0;

  COptionsScrollBar* scrollBar = nullptr;

  // ---- the macro page ----
  std::vector<MacroRecord> macroCopy;
  int32_t currentMacro = -1;  // index into the copy, -1 none
  CInputControlGump* keyField = nullptr;
  CToggleControlGump* shiftToggle = nullptr;
  CToggleControlGump* altToggle = nullptr;
  CToggleControlGump* ctrlToggle = nullptr;
  CMacroChoiceListGump* actionList = nullptr;

  // ---- the filter page ----
  CInputControlGump* passwordField = nullptr;
  CButtonGump* obscenityToggle = nullptr;
  CButtonGump* passwordToggle = nullptr;
  CEditListGump* ignoreList = nullptr;
  CButtonGump* profanityArea = nullptr;
  CGump* profanityCaption = nullptr;
  CUnicodeEditListGump* profanityList = nullptr;
  CInputControlGump* newPasswordField = nullptr;
  CInputControlGump* repeatPasswordField = nullptr;
  bool filterPasswordOn = false;
  bool obscenityFilterOn = false;
  // The filter password in its stored (hashed) form; empty: none set.
  std::string filterPasswordHash;

  // ---- operations ----
  void ParseDescription();
  void SelectTab(int32_t tab);
  void Redraw();
  void ScrollTo(int32_t position, int32_t range);
  void ScrollStep(int32_t button);
  void Apply();
  void ResetToDefaults();
  // The controls of a tab in array order.
  std::vector<COptionControl*> TabControls(int32_t tab) const;
  // The tab at a window point (a non-transparent pixel of its art), or -1.
  int32_t TabAt(int32_t x, int32_t y) const;

  // Macro page.
  void ShowCurrentMacro();
  MacroRecord* CurrentMacro();
  // Filter page: whether the typed password opens the protected settings.
  bool FilterPasswordMatches() const;

  void RedrawOptions() override { Redraw(); }
  void NoteOptionChanged() override { changed = true; }

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  void HandleButtonPressed(int32_t buttonId) override;
  bool IsOptionsGump() const override { return true; }

 private:
  void BuildButtons();
  void BuildMacroPage(const std::vector<const CWideString*>& labels);
  void BuildFilterPage(const std::vector<const CWideString*>& labels);
  void HandleMacroButton(int32_t id);
  void HandleFilterButton(int32_t id);
  void ApplyMacros();
  void ApplyFilters();
  void ResetFilterPage();
  void WipeFilterFields();
};

// The factory's creator for id 5000: the window, not yet linked.
CGump* CreateOptionsGump();
// Registers CreateOptionsGump with the factory.
void RegisterOptionsWindow();

// ---- the macro page's rows ----
class CMacroActionRowGump : public CGump {
 public:
  CMacroActionRowGump(int32_t x, int32_t y, const MacroAction& action);
  ~CMacroActionRowGump() override;
  CInputControlGump* actionChooser = nullptr;
  CInputControlGump* argumentChooser = nullptr;
  CGump* textField = nullptr;  // a CUnicodeInputControlGump
  uint32_t Code() const;
  uint32_t Argument() const;
  std::u16string TextValue() const;
  bool HasText() const { return textField != nullptr; }
  // Rebuilds the argument control for the action's kind.
  void BuildArgument(uint32_t code, uint32_t argument, std::u16string_view text);
  void HandleChildChanged(CGump* child) override;
  void HandleDropDownRequest(CGump* child) override;
  bool HitTest(int32_t x, int32_t y) override;
  bool IsMacroActionRowGump() const override { return true; }
};

class CMacroChoiceListGump : public CGump {
 public:
  static constexpr int32_t kRowPitch = 26;
  CMacroChoiceListGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t maximumRows);
  ~CMacroChoiceListGump() override;
  std::vector<CMacroActionRowGump*> rows;
  int32_t maximumRows = 10;
  CButtonGump* upButton = nullptr;
  CButtonGump* downButton = nullptr;
  void AddRow(const MacroAction& action);
  void RemoveAllRows();
  void RemoveRow(CMacroActionRowGump* row);
  // Rows outside the list's height are hidden, the two buttons shown when
  // there is somewhere to scroll.
  void UpdateVisibility();
  static void ScrollUp(CGump* list);
  static void ScrollDown(CGump* list);
  void HandleChildChanged(CGump* child) override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
};

// The choices a chooser offers: (id, name) in order.
struct MacroChoice {
  int32_t id = 0;
  std::string name;
};
std::vector<MacroChoice> MacroActionChoices();
// The argument choices of an action code; empty for an action without one.
std::vector<MacroChoice> MacroArgumentChoices(uint32_t code);
// 0 nothing, 1 a text field, 2 an argument chooser.
int32_t MacroActionArgumentKind(uint32_t code);

// ---- the filter password ----
// The stored form of a password: "pbkdf2-sha256$<iterations>$<salt hex>$<hash
// hex>" with a fresh random 16-byte salt; empty for an empty password or
// when no random salt could be had.
std::string HashFilterPassword(std::string_view plain);
// The typed text against a stored form, in constant time over the hash; an
// empty stored form matches only an empty text.
bool CheckFilterPassword(std::string_view typed, std::string_view stored);
