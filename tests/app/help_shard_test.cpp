// The offline help and the GM page queue against the scripted shard in the
// game phase: the server's help message opens and moves the context help
// window, the queue count shows its message, a call opens the page-queue
// view, and an escalation typed through the window procedure reaches the
// shard as the exact text command. F1 through the window procedure opens
// the help window on the index page. Failing frame checks write the frame
// as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/language.h"
#include "core/session.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/packets.h"
#include "platform/display.h"
#include "services/help.h"
#include "services/page_queue.h"
#include "tests/app/front_end_steps.h"
#include "tests/app/headless_session.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tests/support/startup_data.h"
#include "tests/ui/html_fixture.h"
#include "ui/html_gump.h"
#include "ui/unicode_input.h"

namespace {

using headless::Drain;
using headless::Post;
using shard::Bytes;

constexpr uint32_t kPlayer = 0x00000C31;
// The frame checks count pixels of exactly these 16-bit values, so each must differ from the
// others and from the colours of the art registered in SetUp.
constexpr uint16_t kTitleColour = 0x7C00, kNoteColour = 0x03E0, kFrameColour = 0x0123;

// Each line holds a topic number and then the cliloc numbers of its title, summary and body,
// parted by tabs. Topic 7 has a fifth column that names topic 5.
std::string IndexFile() {
  std::string file;
  file += "# the sample help\r\n";
  file += "5\t3000005\t3000105\t3000205\r\n";
  file += "7\t3000007\t3000107\t3000207\t5\r\n";
  return file;
}

// Appends the high byte first: 0x42 becomes 00 00 00 42. The shift count is signed because the
// loop ends when it falls to -8.
void U32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void U16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// One length byte and then the characters, with no terminator. An empty string is a single zero
// byte, and the length byte limits a string to 255 characters.
void Counted(Bytes& b, const std::string& s) {
  b.push_back(uint8_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// Writes the total length, high byte first, over the two placeholder bytes behind the id. It has
// to run after the last field is appended, or the length comes out short.
void Finish(Bytes& b) {
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
}

// The fields start at byte 5, after the id, the length and the sub-command 0x0017. HelpMessage({3,
// 9}) is therefore seven bytes long, with 00 07 as its length.
Bytes HelpMessage(std::initializer_list<uint8_t> fields) {
  Bytes b{0xBF, 0, 0, 0x00, 0x17};
  b.insert(b.end(), fields);
  Finish(b);
  return b;
}

// A call of the legacy form (call id `id`) or of the global queue.
Bytes CallEntry(uint32_t id, bool global) {
  Bytes b{0xC3, 0, 0};
  U32(b, 0);
  // The global form replaces `id` with the fixed queue id, so the argument has no effect there and
  // the test passes 0.
  U32(b, global ? kGlobalQueueCallId : id);
  U32(b, 22);
  U32(b, 11);
  U32(b, 0x42);  // the caller
  // Only the global form carries this block. Its "G-1" is the name that the page-queue command of
  // step 6 has to give back.
  if (global) {
    Counted(b, "G-1");
    b.push_back(1);
    Counted(b, "Gameplay");
  }
  Counted(b, "Alice");
  U16(b, 0);
  Counted(b, "");  // the current shard
  U32(b, 61);
  U16(b, 0);
  for (uint32_t v : {100u, 200u, 0u, 4u, 2u, 0u, 0u}) U32(b, v);
  b.push_back(1);
  b.insert(b.end(), {'E', 'N', 'U'});
  const std::u16string message = u"stuck in a wall";
  // The count is in characters, 15 for this message, while 30 bytes follow. The count is written
  // high byte first but the characters low byte first.
  U16(b, uint16_t(message.size()));
  for (char16_t u : message) {
    b.push_back(uint8_t(u));
    b.push_back(uint8_t(u >> 8));
  }
  Finish(b);
  return b;
}

// The text a view shows, its runs one after another.
std::u16string Shown(const CHtmlGump* view) {
  // A missing view or document gives an empty text, so a search fails its check instead of
  // following a null pointer. The runs are joined without a separator, so a phrase split between
  // two of them is still found.
  std::u16string text;
  if (view && view->document)
    for (const HtmlRun& run : view->document->runs) text += run.text;
  return text;
}

// Turns a packet made with the client's own builders into plain bytes, to be compared with what
// the shard received. The vector gets its full size first because CopyForWire fills the space it
// is given.
Bytes Wire(const PacketBuffer& packet) {
  Bytes wire(packet.Size());
  packet.CopyForWire(wire);
  return wire;
}

// Sets up a small help index, its texts and solid-coloured art, so that a single pixel tells which
// piece was drawn. The cipher settings and the two hue entries it overwrites are global, so they
// are saved in SetUp and put back in TearDown.
class HelpShardTest : public html_test::HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    using namespace testsupport;
    // Both files are written before the data root points at them and before the language and help
    // set-up below.
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(dir_.File("helpindx.dat"), IndexFile());
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    InitLanguages();
    LoadClilocAndStringTables();
    // The 3000xxx entries are the numbers IndexFile lists: topic 7 takes its title from 3000007,
    // its summary from 3000107 and its body from 3000207.
    GetClilocTable()->LoadBytes(ClilocFile({{3000005, "Five"},
                                            {3000105, "fifth summary"},
                                            {3000205, "Body five"},
                                            {3000007, "Seven Title"},
                                            {3000107, "about the alpha"},
                                            {3000207, "Body seven"},
                                            {3010000, "Help"},
                                            {3010002, "Back"},
                                            {3010003, "Index"},
                                            {3010004, "Recent"},
                                            {3010005, "Search"},
                                            {3010007, "Related"}}));
    ResetHelpState();
    InitHelp();
    PrepareShownMessages();
    ClearShownMessages();
    // Starting with no caller gives the later check for serial 0x42 its meaning: the value can
    // then only come from the call that the test sends.
    PageQueueCall = PageQueueCallState{};
    PageQueueCallerSerial = kNoPageQueueCaller;
    using testdata::RegisterSolidGumpArt;
    // All nine pieces share one colour, so a pixel two in from a corner of the window shows the
    // frame whichever piece covers it.
    for (int32_t a = 2600; a <= 2608; ++a) RegisterSolidGumpArt(a, 10, 10, kFrameColour);
    RegisterSolidGumpArt(2445, 60, 20, 0x0222);
    RegisterSolidGumpArt(2443, 90, 20, 0x0333);
    RegisterSolidGumpArt(3507, 100, 20, 0x0444);
    // The escalation window: its column, grip, buttons, thumb and rule.
    for (int32_t a = 2080; a <= 2083; ++a) RegisterSolidGumpArt(a, 300, 20, 0x0C63);
    RegisterSolidGumpArt(2093, 20, 10, 0x0C64);
    RegisterSolidGumpArt(2094, 20, 10, 0x0C65);
    RegisterSolidGumpArt(2071, 40, 20, 0x0210);
    // This colour differs from that of 2071, so the check for 0x0218 in the escalation window
    // proves that this button stands where the test then clicks.
    RegisterSolidGumpArt(2074, 40, 20, 0x0218);
    RegisterSolidGumpArt(31, 10, 14, 0x4210);
    for (int32_t a = 92; a <= 94; ++a) RegisterSolidGumpArt(a, 10, 4, 0x2108);
    // Hue numbers start at 1 and the table at 0: hue 902 is entry 901 and hue 2144 is entry 2143.
    // The entries are saved before SetFlatHue overwrites them.
    savedHues_[0] = HueTable[901];
    savedHues_[1] = HueTable[2143];
    SetFlatHue(902, kTitleColour);
    SetFlatHue(2144, kNoteColour);
  }
  void TearDown() override {
    // Deleting null does nothing, so a test that stopped before its windows opened goes through
    // the same steps. The windows are deleted while the gump system still exists.
    delete g_ContextHelpGump;
    delete PageQueueView.Get();
    PageQueueView.Reset();
    ShutdownGumpSystem();
    ResetHelpState();
    FreeClilocTable();
    HueTable[901] = savedHues_[0];
    HueTable[2143] = savedHues_[1];
    testsupport::UseDataRoot("");
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    HtmlTest::TearDown();
  }

  // The move comes first so that the pointer is over the target when the button goes down. The
  // messages are handled inside Drain, so their effect can be checked on return, but the picture
  // changes only with the next Redraw.
  static void Click(int32_t x, int32_t y) {
    Post(platform::kMsgMouseMove, x, y);
    Post(platform::kMsgLeftButtonDown, x, y);
    Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
  }
  // The help window writes its title into its image while drawing, so it
  // shows from the second frame on.
  static void TwoFrames() {
    Redraw();
    Redraw();
  }
  // The right and bottom edges are left out, so neighbouring areas share no pixels. Only an exact
  // colour match counts.
  static int32_t Count(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t colour) {
    int32_t n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) n += Presented(x, y) == colour;
    return n;
  }
  // Pixels of the help window's page view that are not its background.
  static int32_t PageInk(const CContextHelpGump* w) {
    const int32_t left = w->x + 20, top = w->y + 42;
    // The last pixel of the 362 x 216 page view serves as the background sample. The count holds
    // only while the page draws nothing in that corner.
    const uint16_t blank = Presented(left + 361, top + 215);
    int32_t n = 0;
    for (int32_t y = top; y < top + 216; ++y)
      for (int32_t x = left; x < left + 362; ++x) n += Presented(x, y) != blank;
    return n;
  }
  // Records a failure without ending the test, so the later steps still run. The frame is written
  // only when the check fails.
  static bool FrameCheck(bool ok, const std::string& stage) {
    if (!ok) ADD_FAILURE() << stage << ": frame written to " << front_end_test::WriteStageFrame(stage);
    return ok;
  }

  // Right-clicks the page-queue view, picks Escalate from the headless popup
  // menu, types the note and presses OK.
  static void EscalateThroughTheMenu(CGump* view) {
    // The choice is stored before the click because the menu is answered while Drain handles the
    // messages. Typing the note and pressing OK are left to the `escalate` lambda in the test.
    platform::GetHeadlessDisplay()->SetPopupMenuChoice(14);
    Post(platform::kMsgMouseMove, view->x + 30, view->y + 30);
    Post(platform::kMsgRightButtonDown, view->x + 30, view->y + 30);
    Post(platform::kMsgRightButtonUp, view->x + 30, view->y + 30);
    Drain();
  }

  testsupport::TempDir dir_;
  login_test::ConfigSandbox sandbox_;
  CipherSettings savedSettings_{};
  // Slot 0 keeps table entry 901 and slot 1 keeps entry 2143.
  HueEntry savedHues_[2];
};

TEST_F(HelpShardTest, HelpAndThePageQueueAgainstTheShard) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  SetCurrentShardName("Home");
  shard::GameShardLink* links[] = {&link};
  // Nothing is sent until the client's seed has reached the shard.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  // Sends one packet and pumps the link until `done` sees its effect in the client. The condition
  // should be false beforehand, or the wait proves nothing.
  auto send = [&](const Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };

  // 1. Topic 7, creating the window: centred, with its title and the
  // topic's upper-cased title on the page.
  ASSERT_TRUE(send(HelpMessage({1, 0, 0, 0, 7, 1}), [] { return g_ContextHelpGump != nullptr; }));
  CContextHelpGump* help = g_ContextHelpGump;
  // A 400 x 300 window centred on the 640 x 480 screen stands at (120, 90).
  EXPECT_EQ(help->x, (640 - 400) / 2);
  EXPECT_EQ(help->y, (480 - 300) / 2);
  // The capitals tell the topic page from the index, which lists the same title as "Seven Title".
  EXPECT_NE(Shown(help->view).find(u"SEVEN TITLE"), std::u16string::npos);
  TwoFrames();
  FrameCheck(Presented(help->x + 2, help->y + 2) == kFrameColour &&
                 Count(help->x, help->y + 20, help->x + 400, help->y + 40, kTitleColour) > 0 &&
                 PageInk(help) > 0,
             "help-topic");

  // 2. Position 9: the bottom right.
  ASSERT_TRUE(send(HelpMessage({3, 9}), [&] { return help->x == 640 - 400; }));
  // The window now stands at (240, 180), so the pixel checked next, (637, 477), lies two in from
  // its lower-right corner.
  EXPECT_EQ(help->y, 480 - 300);
  Redraw();
  FrameCheck(Presented(639 - 2, 479 - 2) == kFrameColour, "help-moved");

  // 3. Two calls wait: the plural message.
  Bytes count{0xCB, 0, 0};
  // Finish is not called here: the two bytes after the id stay zero and the count follows them,
  // seven bytes in all.
  U32(count, 2);
  ASSERT_TRUE(send(count, [] {
    return testsupport::HasShownMessage(
        "ShowSystemMessage:33:3:There are currently 2 calls in the global queue");
  }));

  // 4. A legacy call opens the view at (10, 10) with the call's page.
  ASSERT_TRUE(send(CallEntry(12, false), [] { return PageQueueView.Get() != nullptr; }));
  auto* view = static_cast<CHtmlGump*>(PageQueueView.Get());
  EXPECT_EQ(view->x, 10);
  EXPECT_EQ(view->y, 10);
  EXPECT_NE(Shown(view).find(u"Alice"), std::u16string::npos);
  EXPECT_NE(Shown(view).find(u"stuck in a wall"), std::u16string::npos);
  EXPECT_EQ(PageQueueCallerSerial, 0x42u);

  // 5. Escalate from the view's menu, type the note, OK.
  const auto escalation = [] {
    // Searches the top-level windows afresh on each call and gives null when none is an escalation
    // window, so it also serves to tell that the window has closed.
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsEscalateGump()) return static_cast<CEscalateGump*>(g);
    return static_cast<CEscalateGump*>(nullptr);
  };
  // Runs the whole escalation and returns true once the window has closed. It returns false at
  // once if the menu did not open one, which the callers' ASSERT_TRUE reports.
  const auto escalate = [&](CGump* v) {
    EscalateThroughTheMenu(v);
    CEscalateGump* w = escalation();
    if (!w) return false;
    Redraw();
    FrameCheck(Presented(w->x + 65 + 2, w->y + 240 + 2) == 0x0218, "escalation-window");
    Click(w->x + 100, w->y + 150);
    for (char16_t c : std::u16string(u"Needs GQ")) Post(platform::kMsgChar, 0, 0, c);
    Drain();
    // The note is read before OK is pressed, because `w` must not be used once the window has
    // closed.
    EXPECT_EQ(w->note, u"Needs GQ");
    Redraw();
    FrameCheck(Count(w->x + 40, w->y + 60, w->x + w->width - 50, w->y + w->height - 70,
                     kNoteColour) > 0,
               "escalation-note");
    // Five pixels into the 40 x 20 button, whose corner is at (65, 240) in the window.
    Click(w->x + 65 + 5, w->y + 240 + 5);
    return escalation() == nullptr;
  };
  ASSERT_TRUE(escalate(view));
  // The window closes before the command has crossed the link, so the shard is pumped until it
  // arrives. The count runs on through the test, which is why step 6 waits for 2.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x12) == 1; }));
  PacketBuffer legacy;
  // The expected command carries the call id 12 as text, then the number 16 and the note. The
  // order of these writes is the order of the bytes compared.
  BuildTextCommand(legacy, 0xEF, "12");
  WriteUInt16BE(legacy, 16);
  const std::u16string note = u"Needs GQ";
  WriteWideChars(legacy, std::span<const char16_t>(note.data(), note.size()));
  EXPECT_EQ(link.Received(0x12)[0], Wire(legacy));
  EXPECT_EQ(PageQueueView.Get(), nullptr) << "the view is gone";

  // 6. A global-queue call and the same steps: the page-queue command.
  ASSERT_TRUE(send(CallEntry(0, true), [] { return PageQueueView.Get() != nullptr; }));
  ASSERT_TRUE(escalate(PageQueueView.Get()));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x12) == 2; }));
  PacketBuffer global;
  BuildPageQueueCommand(global, "G-1", "ESCALATE", u"-16", note);
  EXPECT_EQ(link.Received(0x12)[1], Wire(global));
  EXPECT_EQ(PageQueueView.Get(), nullptr);
  EXPECT_FALSE(link.Shard().Broken());
}

TEST_F(HelpShardTest, F1OpensTheHelpWindowOnTheIndexPage) {
  // The window must not exist yet, or finding it after the key press would prove nothing.
  ASSERT_EQ(g_ContextHelpGump, nullptr);
  Post(platform::kMsgKeyDown, 0, 0, platform::vk::kF1);
  Post(platform::kMsgKeyUp, 0, 0, platform::vk::kF1);
  Drain();
  CContextHelpGump* help = g_ContextHelpGump;
  ASSERT_NE(help, nullptr);
  const std::u16string shown = Shown(help->view);
  EXPECT_NE(shown.find(u"Seven Title"), std::u16string::npos) << "the index lists the topics";
  EXPECT_NE(shown.find(u"Five"), std::u16string::npos);
  // The index gives titles but no bodies, so the missing body text shows that F1 did not open
  // topic 7 itself.
  EXPECT_EQ(shown.find(u"Body seven"), std::u16string::npos) << "no topic page";
  TwoFrames();
  FrameCheck(Presented(help->x + 2, help->y + 2) == kFrameColour &&
                 Count(help->x, help->y + 20, help->x + 400, help->y + 40, kTitleColour) > 0 &&
                 PageInk(help) > 0,
             "help-index");
}

}  // namespace
