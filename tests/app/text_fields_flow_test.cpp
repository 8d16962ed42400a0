// End to end on the headless display with the sample data: a window of text
// fields and lists driven through the message queue and the window
// procedure (clicks, typed characters, editing keys, Ctrl+V, Tab), a
// drop-down picked with the pointer, rows of both edit lists selected,
// deleted, typed into and emptied, and the focused field's text and caret
// read back from the presented frame. Then a mobile picked for a field asks
// a scripted shard for its name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/data_files.h"
#include "core/hues.h"
#include "core/options.h"
#include "frontend/login_screens.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/shards.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "tests/support/data_writers.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/choice_lists.h"
#include "frontend/scroll_choice.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/world_objects.h"

namespace {

namespace te = text_edit;

// The test window: its fields in Tab order, a selector that opens a
// drop-down list, and two edit lists; every notice is written down.
class FormWindow : public CGump {
 public:
  FormWindow() : CGump(20, 20, 0, nullptr, 1, 600, 420) {
    rowStride = width;
    GumpImage* image = SetFrameImage(0, width, height);
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x2108));
    Link(nullptr);
    text = new CInputControlGump(10, 10, 0, 200, 20, te::kTextMode, 100, 1, 902, 1, 0, 0);
    text->Link(this);
    password = new CInputControlGump(10, 40, 0, 200, 20, te::kTextMode, 183, 1, 902, 1, 0, 0);
    password->edit.password = 1;
    password->Link(this);
    number = new CInputControlGump(10, 70, 0, 200, 20, te::kNumericMode, 5000, 1, 902, 1, 0, 0);
    number->Link(this);
    selector = new CInputControlGump(CInputControlGump::ArtForm{}, 10, 100, 0, 2443, 2443,
                                     te::kSelectorMode, 30, 1, 902, 0, 1, 0);
    selector->SetText("Pick one");
    selector->Redraw();
    selector->Link(this);
    mobiles = new CEditListGump(10, 140, 0, 0, 2440, 20);
    mobiles->Link(this);
    mobiles->AddRow("Alice", 11);
    mobiles->AddRow("Bob", 12);
    mobiles->AddRow("(new)", 0);
    words = new CUnicodeEditListGump(300, 10, 0, 0, 2431, 120, 30);
    words->Link(this);
    words->AddRow(u"one", 0);
    words->AddRow(u"two", 0);
    words->AddRow(u"three", 0);
    words->AddRowAscii("", 0);
  }
  void HandleChildChanged(CGump* child) override { notices.push_back("changed:" + Name(child)); }
  void HandleTabKey() override {
    notices.push_back("tab");
    CGump* order[] = {text, password, number};
    for (size_t i = 0; i + 1 < 3; ++i) {
      if (FocusedGump.Get() == order[i]) {
        ReleaseFocus();
        SetFocusGump(order[i + 1]);
        static_cast<CInputControlGump*>(order[i + 1])->Redraw();
        return;
      }
    }
  }
  void HandleEnterKey() override { notices.push_back("enter"); }
  void HandleDropDownRequest(CGump* child) override {
    notices.push_back("dropdown:" + Name(child));
    int32_t sx = 0, sy = 0;
    selector->LocalToScreen(sx, sy);
    auto* list = new CDropDownListGump(sx, sy + selector->height, 3000, 160, 3 * 14 + 4, 0, 1, 902, 0);
    list->AddItem(1, "Red");
    list->AddItem(2, "Green");
    list->AddItem(3, "Blue");
    list->SetAttachedControl(selector);
    list->visible = 1;
    list->Link(nullptr);
    list->Redraw(-1);
    dropDown = list;
    SetCapturedGump(list);
  }
  std::string Name(CGump* g) const {
    if (g == text) return "text";
    if (g == password) return "password";
    if (g == number) return "number";
    if (g == selector) return "selector";
    if (g == mobiles) return "mobiles";
    if (g == words) return "words";
    return "other";
  }
  CInputControlGump *text, *password, *number, *selector;
  CEditListGump* mobiles;
  CUnicodeEditListGump* words;
  GumpHandle dropDown;
  std::vector<std::string> notices;
};

class TextFieldsFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    font_ = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ASSERT_TRUE(InstallUnicodeFont(0, font_));
    ASSERT_TRUE(InstallUnicodeFont(1, font_));
    platform::InitDisplay(true);
    // A main window, so Ctrl+V pastes.
    SetBoolOption(u"MouseThread$", false);
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    Drain();
    display_ = platform::GetHeadlessDisplay();
    // The text hues the fields use: 902 for text and caret, 88 for a
    // selected row.
    for (uint16_t& c : HueTable[901].colours) c = 0x7C00;
    for (uint16_t& c : HueTable[87].colours) c = 0x001F;
  }
  void TearDown() override {
    display_->SetKeyDown(platform::vk::kControl, false);
    ShutdownGumpSystem();
    ReleaseUnicodeFonts();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    OnMouseMove(0, 0);
    ClearPendingTargetCallback();
    SetTargetCursorOff();
    platform::ResetDisplay();
    SetBoolOption(u"MouseThread$", true);
  }
  static void Drain() {
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) MainWindowProc(m);
  }
  static void Post(uint32_t kind, int32_t x = 0, int32_t y = 0, uint64_t wParam = 0) {
    platform::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.wParam = wParam;
    platform::GetDisplay().PostMessage(m);
  }
  // A click at a point of a gump, in its own coordinates.
  static void ClickOn(CGump* g, int32_t x, int32_t y) {
    int32_t sx = x, sy = y;
    g->LocalToScreen(sx, sy);
    Post(platform::kMsgLeftButtonDown, sx, sy);
    Post(platform::kMsgLeftButtonUp, sx, sy);
    Drain();
  }
  static void Type(std::u16string_view text) {
    for (char16_t c : text) Post(platform::kMsgChar, 0, 0, c);
    Drain();
  }
  static void Key(uint32_t vk) {
    Post(platform::kMsgKeyDown, 0, 0, vk);
    Drain();
  }
  void Paste(const std::string& clipboard) {
    display_->SetClipboardText(clipboard);
    display_->SetKeyDown(platform::vk::kControl, true);
    Key('V');
    display_->SetKeyDown(platform::vk::kControl, false);
  }
  uint16_t Presented(int32_t x, int32_t y) const {
    return display_->LastFrame()[size_t(y) * size_t(display_->LastFrameWidth()) + size_t(x)];
  }
  testsupport::TempDir dir_;
  std::vector<uint8_t> font_;
  platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(TextFieldsFlow, AWindowOfFieldsAndListsThroughTheQueue) {
  auto* form = new FormWindow;
  GumpHandle formHandle(form);

  // Click to focus the text field, type, and edit.
  ClickOn(form->text, 5, 5);
  ASSERT_EQ(FocusedGump.Get(), form->text);
  Type(u"Hellp");
  Key(platform::vk::kLeft);
  Key(platform::vk::kDelete);  // the 'p' under the caret
  Type(u"o");
  Key(platform::vk::kHome);
  Type(u">");
  Key(platform::vk::kEnd);
  Type(u"\b!");
  EXPECT_EQ(form->text->Text(), ">Hell!");
  EXPECT_EQ(form->text->edit.caret, 6);

  // The headless frame shows the focused field's text and its caret.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  {
    const GumpImage& image = *form->text->FrameImage(0);
    int32_t sx = 0, sy = 0;
    form->text->LocalToScreen(sx, sy);
    int ink = 0, shown = 0;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x)
        if (image.At(x, y) != 0) {
          ++ink;
          shown += Presented(sx + x, sy + y) == image.At(x, y);
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(shown, ink);
    // The caret "_" stands after the six characters, below their baseline.
    const AsciiEditMetrics m = form->text->Metrics();
    const int32_t caretX = 3 + m.PrefixWidth(6, form->text->Text());
    bool caretInk = false;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = caretX; x < caretX + 4 && x < image.width; ++x)
        caretInk |= Presented(sx + x, sy + y) != 0x2108;
    EXPECT_TRUE(caretInk);
    bool pastCaret = false;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = caretX + 12; x < image.width - 3; ++x)
        pastCaret |= image.At(x, y) != 0;
    EXPECT_FALSE(pastCaret);
  }

  // Paste 100 characters: 80 are typed.
  form->notices.clear();
  Paste(std::string(100, 'z'));
  EXPECT_EQ(form->text->Text(), ">Hell!" + std::string(80, 'z'));
  EXPECT_EQ(form->notices.size(), 80u);
  Paste(std::string(100, 'y'));  // the field keeps up to its maximum of 100
  EXPECT_EQ(form->text->Text().size(), 100u);

  // Tab to the password field; a paste stops before the line end.
  form->notices.clear();
  Post(platform::kMsgChar, 0, 0, 9);
  Drain();
  EXPECT_EQ(FocusedGump.Get(), form->password);
  Paste(std::string(50, 'p') + "\nrest of the line");
  EXPECT_EQ(form->password->Text(), std::string(50, 'p'));
  EXPECT_EQ(form->notices.front(), "tab");
  EXPECT_EQ(form->notices.size(), 51u);

  // Tab to the number field: digits count, letters do not.
  Post(platform::kMsgChar, 0, 0, 9);
  Drain();
  EXPECT_EQ(FocusedGump.Get(), form->number);
  Type(u"4x2");
  EXPECT_EQ(form->number->edit.value, 42);
  Type(u"99");  // 4299 fits under 5000; a third 9 does not
  Type(u"9");
  EXPECT_EQ(form->number->edit.value, 4299);

  // The selector asks for its drop-down; the pointer picks "Green".
  form->notices.clear();
  ClickOn(form->selector, 20, 5);
  EXPECT_EQ(form->notices, (std::vector<std::string>{"dropdown:selector"}));
  CGump* list = form->dropDown.Get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CapturedGump.Get(), list);
  int32_t lx = 10, ly = 14 + 5;
  list->LocalToScreen(lx, ly);
  OnMouseMove(lx, ly);
  UpdateMouseHover();
  EXPECT_EQ(static_cast<CListBoxControlGump*>(list)->highlighted, 1);
  Post(platform::kMsgLeftButtonDown, lx, ly);
  Post(platform::kMsgLeftButtonUp, lx, ly);
  Drain();
  EXPECT_EQ(form->dropDown.Get(), nullptr);
  EXPECT_EQ(form->selector->Text(), "Green");
  EXPECT_EQ(form->selector->edit.value, 2);
  EXPECT_EQ(form->notices, (std::vector<std::string>{"dropdown:selector", "changed:selector"}));

  // Select Bob's row in the mobile list and delete it with Delete.
  form->notices.clear();
  CInputControlGump* bob = form->mobiles->firstRow->next->control;
  ClickOn(bob, 5, 5);
  EXPECT_EQ(FocusedGump.Get(), form->mobiles);
  EXPECT_EQ(bob->hue, 88);
  Key(platform::vk::kDelete);
  ASSERT_EQ(form->mobiles->rowCount, 2);
  EXPECT_EQ(form->mobiles->firstRow->control->Text(), "Alice");
  EXPECT_EQ(form->mobiles->lastRow->control->Text(), "(new)");
  EXPECT_EQ(form->mobiles->lastRow->control->y, 38 - 17);  // up by the row art's pitch
  EXPECT_EQ(form->notices, (std::vector<std::string>{"changed:mobiles"}));

  // Type into the UTF-16 list's trailing row: a new empty row follows.
  form->notices.clear();
  CUnicodeInputControlGump* trailing = form->words->lastRow->control;
  ClickOn(trailing, 5, 5);
  EXPECT_EQ(FocusedGump.Get(), trailing);
  Type(u"four");
  EXPECT_EQ(form->words->rowCount, 5);
  EXPECT_EQ(form->words->lastRow->control->Text(), u"");
  EXPECT_EQ(form->notices.size(), 4u);

  // Empty the middle row "two": it goes, the caret ends the row above, and
  // the window hears twice of that last change.
  form->notices.clear();
  CUnicodeInputControlGump* two = form->words->firstRow->next->control;
  ClickOn(two, 40, 5);
  Key(platform::vk::kEnd);
  Type(u"\b\b");
  EXPECT_EQ(form->notices, (std::vector<std::string>{"changed:words", "changed:words"}));
  Type(u"\b");
  EXPECT_EQ(form->words->rowCount, 4);
  CUnicodeInputControlGump* one = form->words->firstRow->control;
  EXPECT_EQ(one->Text(), u"one");
  EXPECT_EQ(form->words->firstRow->next->control->Text(), u"three");
  EXPECT_EQ(FocusedGump.Get(), one);
  EXPECT_EQ(one->edit.caret, 3);
  EXPECT_EQ(form->notices.size(), 4u);
  EXPECT_EQ(form->notices[2], "changed:words");
  EXPECT_EQ(form->notices[3], "changed:words");
  EXPECT_EQ(formHandle.Get(), form);
}

// ---- a mobile's name from a scripted shard ------------------------------------------------

class TargetMobileFlow : public TextFieldsFlow {
 protected:
  void SetUp() override {
    TextFieldsFlow::SetUp();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    TextFieldsFlow::TearDown();
  }
  login_test::ConfigSandbox sandbox_;
  CipherSettings savedSettings_;
};

class Mobile : public CWorldObject {
 public:
  bool IsMobile() const override { return true; }
};

TEST_F(TargetMobileFlow, APickedMobileIsNamedByTheServer) {
  shard::ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  shard::ScriptedShard server(options);
  login_test::AddTestLoginServer(shard::kLoopbackIp, server.Port());
  ASSERT_TRUE(ConnectLoginServer());

  auto* form = new FormWindow;
  CInputControlGump* row = form->mobiles->lastRow->control;
  ClickOn(row, 5, 5);
  ClickOn(row, 5, 5);
  ASSERT_TRUE(TargetingFlag);
  ASSERT_EQ(GetPendingTargetCallback(), &OnTargetMobileForInput);
  Mobile mobile;
  mobile.serial = 0x00C0FFEE;
  GetPendingTargetCallback()(&mobile);
  EXPECT_EQ(row->Text(), "(mobile)");
  EXPECT_EQ(row->edit.value, 0x00C0FFEE);
  EXPECT_EQ(form->mobiles->lastRow->control->Text(), "(new)");
  ASSERT_TRUE(shard::PumpUntil(server, [&] { return !server.Received().empty(); }));
  EXPECT_EQ(server.Received()[0], (std::vector<uint8_t>{0x98, 0x00, 0x07, 0x00, 0xC0, 0xFF, 0xEE}));

  // The reply's name, cut to the row's maximum of 29.
  ASSERT_TRUE(DeliverNameToWaitingInput(std::string(30, 'M')));
  EXPECT_EQ(row->Text(), std::string(29, 'M'));
  EXPECT_FALSE(DeliverNameToWaitingInput("again"));
}

TEST_F(TargetMobileFlow, AShardListClosedWithTheRightButtonLeavesTheLoginServer) {
  shard::ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  shard::ScriptedShard server(options);
  login_test::AddTestLoginServer(shard::kLoopbackIp, server.Port());
  ASSERT_TRUE(ConnectLoginServer());
  ASSERT_TRUE(HasOpenMainConnection());
  auto* list = new CScrollChoiceGump(nullptr, 3500, 150, 90, 400, 316, nullptr, 1, 0);
  list->AddItem(1, "Shard", 0, "-", "-");
  list->rightClickCloses = 1;
  list->Link(nullptr);
  list->Redraw();
  GumpHandle alive(list);
  int32_t sx = 100, sy = 20;
  list->LocalToScreen(sx, sy);
  Post(platform::kMsgRightButtonDown, sx, sy);
  Post(platform::kMsgRightButtonUp, sx, sy);
  Drain();
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_NE(LoginScreen.Get(), nullptr);
  EXPECT_FALSE(HasOpenMainConnection());
  EXPECT_EQ(WaitingBox.Get(), nullptr);
}

}  // namespace
