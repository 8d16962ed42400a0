// Speech end to end against the scripted shard: the shard's texts stand
// over their speaker and enter the journal; what the player types reaches
// the shard as 0xAD, throttled by "SpamLimit".
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/language.h"
#include "core/options.h"
#include "core/session.h"
#include "net/cipher.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/screen.h"
#include "view/bark.h"
#include "view/journal.h"
#include "view/speech.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint32_t kMobile = 0x00000456;
// Fake milliseconds behind g_ClockFn. They move only where the test adds to them, so the speech
// budget cannot decay between two typed lines.
uint32_t g_ms = 80000;
uint32_t FakeMs() { return g_ms; }

// High byte first, the byte order of the packets built here; the arguments of the 0xC1 message are
// the exception.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}
// Writes the start shared by the three speech messages. It assigns to b, so it must come first:
// anything already there is lost. Bytes 1 and 2 stay zero until Finish knows the length.
void Header(Bytes& b, uint8_t id, uint8_t type) {
  b = {id, 0, 0};
  Put32(b, kMobile);
  Put16(b, 0x190);
  b.push_back(type);
  Put16(b, 0);
  Put16(b, 3);
}
// The name field is a fixed 30 bytes: "Ann" gives three letters and 27 zeros.
void Name(Bytes& b) {
  const std::string name = "Ann";
  for (size_t i = 0; i < 30; ++i) b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}
// Patches the total length, header included, into bytes 1 and 2, so it must run after the last
// byte is added. Speech(u"hello") has 12 bytes before the text, 10 of text and 2 of terminator:
// 24, stored as 0, 24.
void Finish(Bytes& b) {
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
}

// Runs the client's real speech path on global state: fonts, journal, budget, queue and cipher
// settings. SetUp puts each into a known state, and TearDown restores or clears them so that later
// tests in the process do not inherit them.
class SpeechShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeMs;
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    using namespace testsupport;
    // Both files must exist before the data root points here and InitLanguages runs. The message's
    // ~1_what~ is the slot that the 0xC1 arguments fill.
    WriteBytes(dir_.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(dir_.File("cliloc.enu"), ClilocFile({{1005000, "You feel ~1_what~."}}));
    UseDataRoot(dir_.Path());
    setenv("LANG", "en_US", 1);
    InitLanguages();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
    EnsureBackBuffer();
    // The slots share one block font, so font 3, used by the packets and by the player's style,
    // has glyphs to draw.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(
        kAsciiFontSlots, testdata::MakeBlockAsciiFont([](int) { return 6; }, 7, 0, 0x7FFF));
    InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
    static const Bytes unicodeFont = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    for (int32_t i = 0; i <= 2; ++i) InstallUnicodeFont(i, unicodeFont);
    ResetJournal();
    FreeSpeechKeywords();
    ClearSpeechQueue();
    // The budget's last decay is set to the fake present; an older time would count as elapsed at
    // the next decay.
    g_SpeechBudget = SpeechBudget{0, g_ms};
    g_Config.spamLimit = 30;
    SetBoolOption(u"UnicodeSpeech", false);
    // These two values reappear in the bytes 0, 52, 0, 3 that Speech() expects.
    PlayerSpeechStyle = {52, 3};
    g_SpeechEntry = new CSpeechEntry();
  }
  // The speech entry is deleted and its pointer cleared before the gump system shuts down. The
  // cipher settings are restored after the login reset, and the real clock comes back last.
  void TearDown() override {
    ReleaseUnicodeFonts();
    delete g_SpeechEntry;
    g_SpeechEntry = nullptr;
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    FreeClilocTable();
    testsupport::UseDataRoot("");
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    g_Config.spamLimit = 30;
    ClearSpeechQueue();
    ResetJournal();
    g_ClockFn = savedClock_;
  }
  // Hands each character straight to the window procedure, then 13 for Enter, so no message queue
  // has to be drained. The cast to uint8_t keeps a char above 127 from turning into a huge wParam
  // by sign extension.
  static void TypeLine(std::string_view text) {
    for (char c : text) MainWindowProc(platform::Message{.kind = platform::kMsgChar, .wParam = uint8_t(c)});
    MainWindowProc(platform::Message{.kind = platform::kMsgChar, .wParam = 13});
  }
  // Builds the expected packet independently of the client's writer. The language is read from the
  // client and padded to four bytes, the last of them zero; a null code gives four zeros.
  static Bytes Speech(std::u16string_view text) {
    Bytes b = {0xAD, 0, 0, 0, 0, 52, 0, 3};
    const char* lang = GetLanguageCode();
    for (size_t i = 0; i < 4; ++i) b.push_back(i < 3 && lang && lang[i] ? uint8_t(lang[i]) : 0);
    for (char16_t u : text) Put16(b, u);
    Put16(b, 0);
    Finish(b);
    return b;
  }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(SpeechShardTest, TextsStandOverTheSpeakerAndTypedSpeechReachesTheShard) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  auto* mobile = new CMobile(kMobile, 0x190, 0);
  // The position checks below follow from this rectangle: its middle is (200 + 240) / 2 = 220, and
  // its top is 150, with 4 pixels of tolerance making 154.
  mobile->screenRect = {200, 150, 240, 210};
  SetWorldViewCorner(0, 0);

  Bytes ascii;
  Header(ascii, 0x1C, 0);
  Name(ascii);
  for (char c : std::string("one")) ascii.push_back(uint8_t(c));
  ascii.push_back(0);
  Finish(ascii);
  // Unlike 0x1C, this message has a four-byte language code before the name, and its text is
  // 16-bit units ending in a 16-bit zero.
  Bytes unicode;
  Header(unicode, 0xAE, 0);
  for (char c : std::string("enu")) unicode.push_back(uint8_t(c));
  unicode.push_back(0);
  Name(unicode);
  for (char16_t u : std::u16string(u"two")) Put16(unicode, u);
  Put16(unicode, 0);
  Finish(unicode);
  // Carries a message number instead of text. The arguments are 16-bit with the low byte first,
  // the reverse of 0xAE; "warm" turns message 1005000 into "You feel warm."
  Bytes localised;
  Header(localised, 0xC1, 0);
  Put32(localised, 1005000);
  Name(localised);
  for (char c : std::string("warm")) {
    localised.push_back(uint8_t(c));
    localised.push_back(0);
  }
  localised.push_back(0);
  localised.push_back(0);
  Finish(localised);
  shard::PumpAllUntil(links, [] { return false; }, 5);  // the shard takes the connection
  link.Shard().Send(ascii);
  link.Shard().Send(unicode);
  link.Shard().Send(localised);
  ASSERT_TRUE(shard::PumpAllUntil(links, [] { return JournalCount() >= 3; }))
      << JournalCount() << " " << mobile->CountOverheadTexts() << " " << link.Connected();

  std::vector<std::string> journal;
  // An entry may hold narrow or wide text, so both are joined. Narrowing the units loses nothing
  // here, as the texts are ASCII.
  for (const JournalEntry& e : JournalEntries()) {
    std::string s = e.text;
    for (char16_t u : e.wideText) s += static_cast<char>(u);
    journal.push_back(s);
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"Ann: one", "Ann: two", "Ann: You feel warm."}));
  ASSERT_EQ(mobile->CountOverheadTexts(), 3);
  // Each text stands over the mobile's head in the presented frame.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  for (const CBarkGump* b = mobile->overheadTexts; b; b = b->older) {
    EXPECT_LE(b->y + b->height, 154);
    EXPECT_LE(b->x, 220);
    EXPECT_GE(b->x + b->width, 220);
    const GumpImage* image = b->FrameImage(0);
    ASSERT_NE(image, nullptr);
    // Looks at the frame only where the text's image has a nonzero pixel, and one such pixel that
    // is nonzero on screen is enough. A text that was laid out but not drawn there fails.
    bool inked = false;
    for (int32_t yy = 0; yy < b->height && !inked; ++yy)
      for (int32_t xx = 0; xx < b->width && !inked; ++xx)
        if (image->At(xx, yy) != 0)
          inked = d->LastFrame()[size_t(b->y + yy) * size_t(d->LastFrameWidth()) +
                                 size_t(b->x + xx)] != 0;
    EXPECT_TRUE(inked);
  }

  // Typed speech: the exact 0xAD bytes.
  TypeLine("hello");
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xAD) == 1; }));
  EXPECT_EQ(link.Received(0xAD)[0], Speech(u"hello"));

  // With "SpamLimit" 5 the next line waits, with its notice, for the budget.
  g_Config.spamLimit = 5;
  TypeLine("again");
  EXPECT_EQ(SpeechQueue().size(), 1u);
  EXPECT_EQ(JournalEntries().back().text, "[Spam detected, speech queued for 0 seconds]");
  // The condition is never true, so each call pumps up to its own limit. That gives a wrongly sent
  // line time to arrive before the count is checked.
  for (int i = 0; i < 20; ++i) shard::PumpAllUntil(links, [] { return false; }, 2);
  EXPECT_EQ(link.Count(0xAD), 1u);
  // The world step decays the budget by the time passed and flushes.
  g_ms += 1000;
  DecaySpeechBudget(ClockNow(), static_cast<uint32_t>(SpeechRateLimit()));
  FlushSpeechQueue();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xAD) == 2; }));
  EXPECT_EQ(link.Received(0xAD)[1], Speech(u"again"));
}

}  // namespace
