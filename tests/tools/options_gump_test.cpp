// The options window on the headless display with "options" tables of the
// IFF writer: the description language, scrolling and tab hits, Apply,
// Reset and Cancel, the macro page on its copy and the filter page with its
// hashed password.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/options.h"
#include "core/session.h"
#include "core/string_table.h"
#include "platform/keyboard.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/font_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/ui/control_fixture.h"
#include "tools/macros.h"
#include "tools/options_gump.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/factory.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/unicode_input.h"

namespace {

using Entries = std::vector<std::string>;

class OptionsGumpTest : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(3, testdata::MakePixelAsciiFont(0x7FFF));
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 3);
    ResetConfigDefaults();
    ResetConfigState();
    ClearMacroList();
    ResetMacroRunner();
    g_ObsceneWordCount = 0;
    g_IgnoreCount = 0;
    testdata::RegisterSolidGumpArt(210, 16, 16, 0x0101);
    testdata::RegisterSolidGumpArt(211, 16, 16, 0x0202);
    testdata::RegisterSolidGumpArt(208, 12, 12, 0x0101);
    testdata::RegisterSolidGumpArt(209, 12, 12, 0x0202);
    for (int art = 213; art <= 215; ++art) testdata::RegisterSolidGumpArt(art, 10, 8, 0x0404);
    testdata::RegisterSolidGumpArt(216, 6, 8, 0x0303);
    testdata::RegisterSolidGumpArt(5000, 10, 10, 0x1111);
    testdata::RegisterSolidGumpArt(5001, 10, 10, 0x1111);
    // Tab 1's art: its top-left pixel is transparent.
    std::vector<uint16_t> tab(40 * 60, 0x2222);
    tab[0] = 0;
    testdata::RegisterGumpArt(220, testdata::EncodeGumpArt(40, 60, tab));
    testdata::RegisterGumpArt(219, testdata::EncodeGumpArt(40, 60, tab));
    testsupport::UseDataRoot(dir_.Path());
  }
  void TearDown() override {
    CloseWindow();
    FreeStringTables();
    testsupport::UseDataRoot("");
    ClearMacroList();
    ResetMacroRunner();
    ResetConfigDefaults();
    ResetConfigState();
    ControlTest::TearDown();
  }
  // Entry 0 is the restart notice.
  void WriteTable(const Entries& texts) {
    FreeStringTables();
    testsupport::StringTableContents contents;
    contents.code = "enu";
    contents.charSize = 2;
    contents.tableName = "options";
    contents.texts = texts;
    testsupport::WriteBytes(dir_.File("options.enu"), testsupport::StringTableIff(contents));
    testsupport::UseDataRoot(dir_.Path());
  }
  COptionsGump* Open(const Entries& texts) {
    WriteTable(texts);
    CloseWindow();
    window_ = static_cast<COptionsGump*>(CreateOptionsGump());
    window_->Link(nullptr);
    handle_ = window_;
    return window_;
  }
  void CloseWindow() {
    if (CGump* g = handle_.Get()) delete g;
    handle_.Reset();
    window_ = nullptr;
    DeleteModalBox();
    if (CGump* m = ModalGump.Get()) delete m;
  }
  static Entries Tab0(const Entries& rows) {
    Entries e = {"Restart!", "##", "#TAB0", "General", "Settings"};
    e.insert(e.end(), rows.begin(), rows.end());
    return e;
  }
  testsupport::TempDir dir_;
  COptionsGump* window_ = nullptr;
  GumpHandle handle_;
};

// The desktop save itself is tested with the file it writes
// (tests/tools/desktop_test.cpp); outside the world it writes nothing.

std::u16string U(const CWideString& s) { return s.CStr() ? std::u16string(s.CStr()) : u""; }

TEST_F(OptionsGumpTest, TheDescriptionLanguage) {
  CWideString cliloc;
  GetClilocString(cliloc, 1044060);
  struct Case {
    const char* what;
    Entries texts;
    int controls;
    int tab;  // the tab of the last control, or the tab that must be defined
  };
  const Case cases[] = {
      {"label before any header", {"n", "Label", "#CHECKBOX%AlwaysRun"}, 0, -1},
      {"#TAB9 defines tab 9, #TABA ends",
       {"n", "##", "#TAB9", "T9", "D9", "a", "#CHECKBOX%AlwaysRun", "##", "#TABA", "TA", "DA", "b",
        "#CHECKBOX%AlwaysRun"},
       1, 9},
      {"skipped check box",
       {"n", "##", "#TAB0", "T", "D", "a", "#CHECKBOX%SoundVol", "b", "#SLIDER[0-255]%SoundVol"},
       1, 0},
      {"no keyword stops", {"n", "##", "#TAB0", "T", "D", "a", "#BOGUS%x", "b", "#DUMMY"}, 0, 0},
      {"#END stops", {"n", "##", "#TAB0", "T", "D", "a", "#DUMMY", "#end", "b", "#DUMMY"}, 1, 0},
      {"a label without its description", {"n", "##", "#TAB0", "T", "D", "a", "#DUMMY", "b"}, 1, 0},
      {"second table", {"n", "##", "#TAB3", "T", "D", "a", "#CHECKBOX%PageFlip$"}, 1, 3},
  };
  for (const Case& c : cases) {
    COptionsGump* w = Open(c.texts);
    EXPECT_EQ(int(w->controls.size()), c.controls) << c.what;
    if (c.tab >= 0) {
      EXPECT_TRUE(w->tabDefined[c.tab]) << c.what;
    }
    if (c.controls > 0) {
      EXPECT_EQ(w->controls.back()->tab, c.tab) << c.what;
    }
  }
  EXPECT_EQ(U(window_->controls[0]->key), u"PageFlip$");

  // Two headers for one digit: the later texts win, both parts' controls stay.
  COptionsGump* w = Open({"Restart", "##", "#TAB1", "T1", "D1", "a", "#DUMMY", "##", "#TAB1",
                          "T1b", "D1b", "#1044060", "#SLIDER[5-9]%SoundVol"});
  ASSERT_EQ(w->controls.size(), 2u);
  EXPECT_EQ(U(w->tabTitles[1]), u"T1b");
  EXPECT_EQ(U(w->tabDescriptions[1]), u"D1b");
  EXPECT_EQ(w->controls[1]->tab, 1);
  EXPECT_EQ(U(w->restartNotice), u"Restart");
  EXPECT_EQ(U(w->controls[1]->label), U(cliloc));
  auto* slider = dynamic_cast<COptionSlider*>(w->controls[1].get());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->minimum, 5);
  EXPECT_EQ(slider->maximum, 9);

  // No table: no tabs, no controls.
  FreeStringTables();
  std::remove(dir_.File("options.enu").c_str());
  testsupport::UseDataRoot(dir_.Path());
  CloseWindow();
  window_ = static_cast<COptionsGump*>(CreateOptionsGump());
  handle_ = window_;
  EXPECT_TRUE(window_->controls.empty());
  for (bool defined : window_->tabDefined) EXPECT_FALSE(defined);
}

TEST_F(OptionsGumpTest, ScrollingRowsAndTabHits) {
  Entries rows;
  for (int i = 0; i < 7; ++i) {
    rows.push_back("");
    rows.push_back("#CHECKBOX%AlwaysRun");
  }
  COptionsGump* w = Open(Tab0(rows));
  ASSERT_EQ(w->controls.size(), 7u);
  EXPECT_EQ(w->scrollRange, 6);
  w->HandleMouseWheel(0, 0, -100);
  EXPECT_EQ(w->scrollPosition, 6);
  w->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(w->scrollPosition, 6);
  w->HandleMouseWheel(0, 0, 2);
  EXPECT_EQ(w->scrollPosition, 4);
  // A bar without travel reads as the top.
  w->ScrollTo(10, 0);
  EXPECT_EQ(w->scrollPosition, 0);
  w->ScrollTo(50, 100);
  EXPECT_EQ(w->scrollPosition, 3);

  // Font rows of 176 pixels: the second would pass 400, so it is neither
  // drawn nor clicked.
  w = Open(Tab0({"", "#UNIFONT%ChatFontNumber", "", "#UNIFONT%BarkFontNumber"}));
  auto* first = static_cast<COptionFontControl*>(w->controls[0].get());
  auto* second = static_cast<COptionFontControl*>(w->controls[1].get());
  const int32_t before = second->value;
  w->HandleLeftButtonDown(80, 104 + 176 + 30);
  w->HandleLeftButtonUp(80, 0);
  EXPECT_EQ(second->value, before);
  w->HandleLeftButtonDown(80, 104 + 25 * 6 + 3);
  EXPECT_EQ(w->capturedControl, first);
  EXPECT_EQ(first->value, 6);
  w->HandleCapturedMouseMove(80, 104 + 3);  // dragging follows
  EXPECT_EQ(first->value, 0);
  w->HandleLeftButtonUp(80, 0);
  EXPECT_EQ(w->capturedControl, nullptr);

  // Tab 1's art at (10, 111): its transparent corner does nothing.
  EXPECT_EQ(w->currentTab, 0);
  w->HandleLeftButtonDown(10, 111);
  w->HandleLeftButtonUp(10, 111);
  EXPECT_EQ(w->currentTab, 0);
  w->HandleLeftButtonDown(20, 120);
  w->HandleLeftButtonUp(20, 120);
  EXPECT_EQ(w->currentTab, 1);
  EXPECT_EQ(w->scrollRange, 0);
}

TEST_F(OptionsGumpTest, ApplyResetAndCancel) {
  testsupport::ScopedWorkingDir cwd;
  Entries texts = Tab0({"", "#CHECKBOX%AlwaysRun", "", "#SLIDER[0-255]%SoundVol"});
  texts.insert(texts.end(), {"##", "#TAB1", "Other", "More", "", "#CHECKBOX%Footsteps", "",
                             "#CHECKBOX%PageFlip$"});
  SetBoolOption(u"AlwaysRun", false);
  SetBoolOption(u"Footsteps", true);
  COptionsGump* w = Open(texts);
  auto* run = static_cast<COptionCheckBox*>(w->controls[0].get());
  auto* volume = static_cast<COptionSlider*>(w->controls[1].get());
  auto* steps = static_cast<COptionCheckBox*>(w->controls[2].get());
  run->value = 1;
  volume->value = 17;
  steps->value = 0;

  // Reset on tab 0 touches only tab 0, and writes nothing.
  w->ResetToDefaults();
  EXPECT_EQ(run->value, GetBoolOptionDefault(u"AlwaysRun") ? 1 : 0);
  EXPECT_EQ(volume->value, 255);
  EXPECT_EQ(steps->value, 0);
  EXPECT_TRUE(w->changed);
  EXPECT_TRUE(GetBoolOption(u"Footsteps"));

  // Cancel writes nothing.
  run->value = 1;
  w->HandleButtonPressed(20);
  EXPECT_EQ(handle_.Get(), nullptr);
  EXPECT_FALSE(GetBoolOption(u"AlwaysRun"));

  // Apply writes every control, saves the desktop; no notice without a
  // start-time change.
  w = Open(texts);
  static_cast<COptionCheckBox*>(w->controls[0].get())->value = 1;
  static_cast<COptionSlider*>(w->controls[1].get())->value = 17;
  w->HandleButtonPressed(22);
  EXPECT_TRUE(GetBoolOption(u"AlwaysRun"));
  EXPECT_EQ(GetIntOption(u"SoundVol"), 17);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  // A changed start-time setting shows the notice.
  auto* flip = static_cast<COptionCheckBox*>(w->controls[3].get());
  flip->value = !flip->value;
  w->HandleButtonPressed(21);  // Okay: apply and close
  EXPECT_EQ(handle_.Get(), nullptr);
  EXPECT_NE(ModalGump.Get(), nullptr);
}

MacroRecord MacroWith(int32_t actions, uint32_t code = 18) {
  MacroRecord m;
  m.virtualKey = uint32_t(platform::vk::kF1 + 4);
  m.keyCode = 0x3F << 16;
  m.actionCount = actions;
  for (int i = 0; i < actions; ++i) m.actions[i].code = code;
  return m;
}

TEST_F(OptionsGumpTest, TheMacroPageEditsACopy) {
  testsupport::ScopedWorkingDir cwd;
  // No macros: one empty macro, saved as one macro without a key.
  COptionsGump* w = Open(Tab0({}));
  ASSERT_EQ(w->macroCopy.size(), 1u);
  EXPECT_EQ(w->actionList->rows.size(), 1u);
  w->Apply();
  ASSERT_EQ(MacroCount(), 1);
  EXPECT_EQ(MacroListHead->virtualKey, 0u);
  EXPECT_EQ(MacroListHead->actionCount, 0);

  // Ten actions: ten rows and no empty one; removing one brings it back.
  ClearMacroList();
  AppendMacro(MacroWith(10));
  MacroRecord command = MacroWith(1, 30);
  command.actions[0].text = u"go";
  command.actions[0].hasText = true;
  AppendMacro(command);
  w = Open(Tab0({}));
  ASSERT_EQ(w->actionList->rows.size(), 10u);
  for (auto* r : w->actionList->rows) EXPECT_EQ(r->Code(), 18u);
  CMacroActionRowGump* row = w->actionList->rows[3];
  row->actionChooser->edit.value = 99;
  row->HandleChildChanged(row->actionChooser);
  ASSERT_EQ(w->actionList->rows.size(), 10u);
  EXPECT_EQ(w->actionList->rows.back()->Code(), 0u);
  EXPECT_EQ(w->macroCopy[0].actionCount, 9);
  EXPECT_EQ(w->actionList->rows[3]->y, 3 * CMacroChoiceListGump::kRowPitch);

  // A captured key sets the key and shows its name.
  OptionsCapturedKey = CapturedKeyPress{uint32_t(platform::vk::kF1 + 5), 0x00400001u};
  w->HandleChildChanged(w->keyField);
  EXPECT_EQ(w->macroCopy[0].virtualKey, uint32_t(platform::vk::kF1 + 5));
  EXPECT_EQ(w->macroCopy[0].keyCode, 0x00400000u);
  char name[32] = {};
  platform::GetKeyNameTextA(0x00400000u, name, 20);
  EXPECT_EQ(w->keyField->Text(), name);
  // Toggles set the flags.
  w->shiftToggle->checked = 1;
  w->HandleChildChanged(w->shiftToggle);
  EXPECT_EQ(w->macroCopy[0].shift, 1);

  // Previous and next stop at the ends; delete picks the next, then the previous.
  w->HandleButtonPressed(12);
  EXPECT_EQ(w->currentMacro, 0);
  w->HandleButtonPressed(13);
  EXPECT_EQ(w->currentMacro, 1);
  w->HandleButtonPressed(13);
  EXPECT_EQ(w->currentMacro, 1);
  // The Command row of the copy shows its text and survives Apply.
  ASSERT_GE(w->actionList->rows.size(), 1u);
  EXPECT_EQ(w->actionList->rows[0]->TextValue(), u"go");
  w->HandleButtonPressed(10);
  EXPECT_EQ(w->currentMacro, 2);
  EXPECT_EQ(w->macroCopy.size(), 3u);
  w->HandleButtonPressed(11);  // the last: the previous becomes current
  EXPECT_EQ(w->currentMacro, 1);
  w->HandleButtonPressed(12);
  w->HandleButtonPressed(11);  // the first: the next becomes current
  EXPECT_EQ(w->currentMacro, 0);
  EXPECT_EQ(w->macroCopy[0].actions[0].code, 30u);
  // The live list is untouched until Apply.
  EXPECT_EQ(MacroCount(), 2);
  w->Apply();
  ASSERT_EQ(MacroCount(), 1);
  EXPECT_EQ(MacroListHead->actions[0].code, 30u);
  EXPECT_EQ(MacroListHead->actions[0].text, u"go");
}

TEST_F(OptionsGumpTest, TheChoosersOfferWhatTheActionAllows) {
  for (const MacroChoice& c : MacroActionChoices()) EXPECT_NE(c.id, 30) << c.name;
  EXPECT_EQ(MacroActionChoices().back().name, "(NONE)");
  EXPECT_EQ(MacroActionChoices().back().id, 99);
  for (uint32_t code : {10u, 11u}) {
    const std::vector<MacroChoice> kinds = MacroArgumentChoices(code);
    EXPECT_EQ(kinds.size(), 14u);
    for (const MacroChoice& c : kinds)
      for (const char* banned : {"Overview", "Mail", "PartyManifest", "PartyChat", "Guild", "QuestLog"})
        EXPECT_NE(c.name, banned);
  }
  EXPECT_EQ(MacroArgumentChoices(8).size(), 20u);
  EXPECT_EQ(MacroArgumentChoices(5)[0].name, "NW (top)");
  EXPECT_EQ(MacroArgumentChoices(49)[2].name, "Valor");
}

TEST_F(OptionsGumpTest, ApplyWhileAMacroRunsKeepsTheRunnerOnItsCopy) {
  testsupport::ScopedWorkingDir cwd;
  MacroRecord m = MacroWith(2, 28);  // Delay "3", twice
  m.actions[0].text = u"3";
  m.actions[0].hasText = true;
  m.actions[1].text = u"3";
  m.actions[1].hasText = true;
  AppendMacro(m);
  StartMacro(0);
  RunMacros();
  ASSERT_TRUE(IsMacroRunning());
  COptionsGump* w = Open(Tab0({}));
  w->Apply();
  w->Apply();
  for (int i = 0; i < 20; ++i) RunMacros();
  EXPECT_FALSE(IsMacroRunning());
}

TEST_F(OptionsGumpTest, TheFilterPage) {
  testsupport::ScopedWorkingDir cwd;
  g_ObsceneWordCount = 1;
  std::memset(g_ObsceneWords[0], 0, sizeof g_ObsceneWords[0]);
  std::copy_n(u"darn", 4, g_ObsceneWords[0]);
  SetBoolOption(u"FilterPWOn", false);
  SetBoolOption(u"ObscenityFilter", true);
  COptionsGump* w = Open(Tab0({}));
  // Password off: every button works.
  w->HandleButtonPressed(6);
  EXPECT_FALSE(w->obscenityFilterOn);
  w->HandleButtonPressed(2);
  EXPECT_EQ(w->profanityList->page, kFilterPageTab);
  w->HandleButtonPressed(3);
  EXPECT_EQ(w->page, 50);
  w->newPasswordField->SetText("abc");
  w->repeatPasswordField->SetText("abd");
  w->HandleButtonPressed(5);
  EXPECT_EQ(w->page, 50);  // mismatch keeps the form open and the old password
  EXPECT_TRUE(w->filterPasswordHash.empty());
  EXPECT_NE(ModalGump.Get(), nullptr);
  DeleteModalBox();
  if (CGump* m = ModalGump.Get()) delete m;
  w->repeatPasswordField->SetText("abc");
  w->HandleButtonPressed(5);
  EXPECT_EQ(w->page, kFilterPageTab);
  EXPECT_TRUE(CheckFilterPassword("abc", w->filterPasswordHash));
  EXPECT_TRUE(w->newPasswordField->Text().empty());
  w->HandleButtonPressed(7);
  EXPECT_TRUE(w->filterPasswordOn);

  // Password on and a wrong one typed: the toggle stays and the box shows.
  w->passwordField->SetText("nope");
  w->HandleButtonPressed(6);
  EXPECT_FALSE(w->obscenityFilterOn);
  EXPECT_EQ(w->obscenityToggle->State(), 0);
  EXPECT_NE(ModalGump.Get(), nullptr);
  DeleteModalBox();
  if (CGump* m = ModalGump.Get()) delete m;
  // A key-down handed over for the focused field still moves its caret.
  w->passwordField->SetText("ab");
  SetFocusGump(w->passwordField);
  w->passwordField->edit.caret = 2;
  OptionsCapturedKey = CapturedKeyPress{0x25, 0x004B0001u};  // Left
  w->HandleChildChanged(w->passwordField);
  EXPECT_EQ(w->passwordField->edit.caret, 1);
  EXPECT_EQ(w->macroCopy[0].virtualKey, 0u);
  ReleaseFocus();
  EXPECT_EQ(w->passwordField->edit.Shown(), "**");  // drawn masked
  w->passwordField->SetText("abc");
  w->HandleButtonPressed(6);
  EXPECT_TRUE(w->obscenityFilterOn);

  // Okay keeps the word list, stores the hash and the flags.
  const std::string first = w->filterPasswordHash;
  w->HandleButtonPressed(21);
  EXPECT_EQ(g_ObsceneWordCount, 1);
  EXPECT_EQ(std::u16string(g_ObsceneWords[0]), u"darn");
  EXPECT_TRUE(GetBoolOption(u"FilterPWOn"));
  EXPECT_STREQ(g_Config.filterPasswordHash, first.c_str());
  EXPECT_EQ(first.rfind(kFilterPasswordHashPrefix, 0), 0u);
  // The same password saved again gets a fresh salt.
  EXPECT_NE(HashFilterPassword("abc"), first);
  EXPECT_TRUE(CheckFilterPassword("abc", HashFilterPassword("abc")));
  EXPECT_FALSE(CheckFilterPassword("abd", first));
  EXPECT_TRUE(CheckFilterPassword("", ""));
  EXPECT_FALSE(CheckFilterPassword("x", ""));
  EXPECT_FALSE(CheckFilterPassword("abc", "pbkdf2-sha256$1$zz$00"));

  // A value in hash form is kept as read; an older sealed one is taken over.
  ResetConfigState();
  ApplyConfigKey(kCfgFilterPassword, first.c_str(), false);
  EXPECT_STREQ(g_Config.filterPasswordHash, first.c_str());
  ResetConfigState();
  std::snprintf(g_Config.filterPassword, sizeof g_Config.filterPassword, "%s", "older");
  w = Open(Tab0({}));
  EXPECT_TRUE(CheckFilterPassword("older", w->filterPasswordHash));
  EXPECT_EQ(g_Config.filterPassword[0], '\0');
}

// The two filter switches and a new filter password change the settings
// at once; Apply only writes them to the configuration file.
TEST_F(OptionsGumpTest, FilterSwitchesAndANewPasswordTakeEffectAtOnce) {
  testsupport::ScopedWorkingDir cwd;
  SetBoolOption(u"FilterPWOn", false);
  SetBoolOption(u"ObscenityFilter", true);
  COptionsGump* w = Open(Tab0({}));
  w->HandleButtonPressed(6);
  EXPECT_FALSE(GetBoolOption(u"ObscenityFilter"));
  w->HandleButtonPressed(3);
  w->newPasswordField->SetText("abc");
  w->repeatPasswordField->SetText("abc");
  w->HandleButtonPressed(5);
  EXPECT_TRUE(CheckFilterPassword("abc", g_Config.filterPasswordHash));
  w->HandleButtonPressed(7);
  EXPECT_TRUE(GetBoolOption(u"FilterPWOn"));
  // A refused switch leaves the setting as it was.
  w->passwordField->SetText("nope");
  w->HandleButtonPressed(6);
  EXPECT_FALSE(GetBoolOption(u"ObscenityFilter"));
  if (CGump* m = ModalGump.Get()) delete m;
  w->HandleButtonPressed(20);  // closed without applying
  EXPECT_FALSE(GetBoolOption(u"ObscenityFilter"));
  EXPECT_TRUE(GetBoolOption(u"FilterPWOn"));
  // A window opened now starts from them.
  w = Open(Tab0({}));
  EXPECT_FALSE(w->obscenityFilterOn);
  EXPECT_TRUE(w->filterPasswordOn);
  EXPECT_TRUE(CheckFilterPassword("abc", w->filterPasswordHash));
}

TEST_F(OptionsGumpTest, TheFactoryOpensOneWindowAndADragMovesTheSlider) {
  testsupport::ScopedWorkingDir cwd;
  WriteTable(Tab0({"Run", "#CHECKBOX%AlwaysRun", "Volume", "#SLIDER[0-255]%SoundVol"}));
  SetBoolOption(u"AlwaysRun", false);
  SetIntOption(u"SoundVol", 0);
  CGump* g = OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
  ASSERT_NE(g, nullptr);
  handle_ = g;
  window_ = static_cast<COptionsGump*>(g);
  EXPECT_TRUE(g->IsOptionsGump());
  EXPECT_EQ(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), g);
  auto* box = static_cast<COptionCheckBox*>(window_->controls[0].get());
  const int32_t boxTop = kOptionRowsTop;
  const int32_t sliderTop = boxTop + box->GetHeight();
  window_->HandleLeftButtonDown(75, boxTop + 2);
  window_->HandleLeftButtonUp(75, boxTop + 2);
  window_->HandleLeftButtonDown(71, sliderTop + 10);
  window_->HandleCapturedMouseMove(500, sliderTop + 10);
  window_->HandleLeftButtonUp(500, sliderTop + 10);
  EXPECT_EQ(window_->controls[1]->GetHeight() > 0, true);
  // The check box's row shows art 211 before Okay.
  EXPECT_EQ(window_->FrameImage(0)->At(70, boxTop), 0x0202);
  window_->HandleButtonPressed(21);
  EXPECT_EQ(handle_.Get(), nullptr);
  EXPECT_TRUE(GetBoolOption(u"AlwaysRun"));
  EXPECT_EQ(GetIntOption(u"SoundVol"), 255);
  EXPECT_EQ(OptionsWindowGump.Get(), nullptr);
}

}  // namespace
