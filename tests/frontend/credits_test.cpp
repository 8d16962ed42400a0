// The credits screen: its file, its pacing on the fake clock and the fake
// sleep, its message loop; the notice and save boxes.
#include <gtest/gtest.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include "core/session.h"
#include "frontend/credits.h"
#include "frontend/front_end.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/frontend/creation_fixture.h"
#include "tests/support/font_writer.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"

namespace {

using creation_test::g_fakeNow;

// Runs the credits screen and two small boxes on the creation fixture, with time under the tests'
// control. The fixture reads its clock from g_fakeNow and FakeSleep moves that same value, so a
// whole showing passes without real waiting while g_sleeps and g_slept record what was asked for.
// Parser tests hand text straight to LoadFrom; pacing tests call Step or Run. Run keeps its own
// message loop, so a test must write credits.dat and post its messages before calling it.
int g_sleeps = 0;
uint32_t g_slept = 0;
// Sleeping has to move the clock as well as count: code that sleeps and then reads the time again
// would otherwise never see its wait end.
void FakeSleep(uint32_t ms) {
  ++g_sleeps;
  g_slept += ms;
  g_fakeNow += ms;
}

int g_polls = 0;
void CountPoll() { ++g_polls; }
constexpr uint32_t kPollKind = 0x0401;

// The span only points into the string. A literal passed here becomes a temporary that lives to
// the end of the full expression, long enough for a LoadFrom call but not for keeping the span in
// a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Keeps the low byte of each character, which is exact for the ASCII texts used here. A null
// string gives an empty result.
std::string Narrow(const CWideString& w) {
  std::string out;
  for (const char16_t* p = w.CStr(); p && *p; ++p) out.push_back(char(*p));
  return out;
}

class CreditsTest : public creation_test::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    // Fonts 0..2 are 18 pixels a line; font 3 is as high as its glyphs + 1.
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    // Each glyph is a solid block: 0xFC sets the upper six bits of a row's byte, and 29 bytes make
    // 29 rows. In font 3 that gives the line height of 30 checked further down. The blank, code
    // 32, gets no glyph.
    for (char16_t c = 33; c < 127; ++c)
      glyphs[c] = testdata::UnicodeGlyph{0, 0, 6, 29, std::vector<uint8_t>(29, 0xFC)};
    // The encoded font is a member, so its bytes last until TearDown has released the fonts.
    font_ = testdata::EncodeUnicodeFont(glyphs);
    ASSERT_TRUE(InstallUnicodeFont(0, font_));
    ASSERT_TRUE(InstallUnicodeFont(3, font_));
    // The file commands defaultcolor and defaultfont change these globals, so they are saved here
    // and put back, or one test's defaults would reach the next.
    savedColour_ = g_CreditsDefaultColour;
    savedFont_ = g_CreditsDefaultFont;
    platform::SetSleepSource(&FakeSleep);
    g_sleeps = 0;
    g_slept = 0;
    // A key or button message left in the queue would end a later Run early.
    Drain();
  }
  // The base goes last: it resets the display, and Drain still needs that display's queue.
  void TearDown() override {
    g_CreditsDefaultColour = savedColour_;
    g_CreditsDefaultFont = savedFont_;
    platform::SetSleepSource(nullptr);
    SetCreditsCursorPollHandler(0, nullptr);
    ReleaseUnicodeFonts();
    Drain();
    CreationTest::TearDown();
  }
  // The loop body is empty because PeekMessage takes each message off the queue; the call itself
  // does the work.
  static void Drain() {
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) {
    }
  }
  static void Post(uint32_t kind) {
    platform::Message m;
    m.kind = kind;
    platform::GetDisplay().PostMessage(m);
  }
  void WriteCredits(const std::string& text) {
    ASSERT_TRUE(testsupport::WriteBytes(dir_.File("credits.dat"),
                                        std::vector<uint8_t>(text.begin(), text.end())));
  }
  // A running total, so tests read it before and after and compare the difference.
  static uint64_t Presents() { return platform::GetHeadlessDisplay()->PresentCount(); }
  std::vector<uint8_t> font_;
  int32_t savedColour_ = 0, savedFont_ = 0;
};

// Colours are stored with five bits a channel: FF becomes 31, so red is 31 << 10 = 0x7C00 and blue
// is 31 = 0x001F.
TEST_F(CreditsTest, TheFileGivesLinesColoursFontsAndSongs) {
  constexpr int32_t kRed = 0x7C00, kBlue = 0x001F;
  struct Line {
    std::string text;
    int32_t colour, font;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<Line> lines;
    int32_t songs = 0;
  };
  // A default unlike both red and blue, so a line that fell back to it can be told from one that
  // was coloured.
  const int32_t d = 0x7777;
  // A final newline adds no line, so "A\nB\n" gives two, while a blank line in the middle counts
  // and its carriage return is dropped. A line of commands gives no line of its own.
  const std::vector<Case> cases = {
      {"color acts on the next line only", "! color #FF0000\nA\nB\n", {{"A", kRed, 0}, {"B", d, 0}}},
      {"font acts on the next line only", "! font 3\nA\nB\n", {{"A", d, 3}, {"B", d, 0}}},
      {"several commands on one line", "! color #0000FF font 3 song 5\nA\n", {{"A", kBlue, 3}}, 1},
      {"a ! joined to a word is text", "!color #FF0000\n", {{"!color #FF0000", d, 0}}},
      {"a command without its value ends the line", "! font\nA\n", {{"A", d, 0}}},
      {"a song without its number does nothing", "! song\nA\n", {{"A", d, 0}}},
      {"unknown words are skipped", "! bogus 7 color #FF0000\nA\n", {{"A", kRed, 0}}},
      {"leading blanks are kept", "   lead\r\n\r\nx", {{"   lead", d, 0}, {"", d, 0}, {"x", d, 0}}},
      {"an empty file gives one empty line", "", {{"", d, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_CreditsDefaultColour = d;
    g_CreditsDefaultFont = 0;
    CCreditsScreen credits;
    ASSERT_TRUE(credits.LoadFrom(Bytes(c.file)));
    // Must stop the test on a mismatch, since the loop below indexes the parsed lines by the
    // expected count.
    ASSERT_EQ(credits.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(Narrow(credits.lines[i].text), c.lines[i].text) << i;
      EXPECT_EQ(credits.lines[i].colour, c.lines[i].colour) << i;
      EXPECT_EQ(credits.lines[i].font, c.lines[i].font) << i;
    }
    EXPECT_EQ(credits.playlist.Count(), c.songs);
  }
  // Only commands: no line at all.
  CCreditsScreen none;
  EXPECT_FALSE(none.LoadFrom(Bytes("! song 5\n")));
}

TEST_F(CreditsTest, DefaultColourCarriesIntoTheNextShowing) {
  {
    // The first screen is destroyed before the second loads, so the red and font 3 seen there can
    // only have come through the globals.
    CCreditsScreen first;
    ASSERT_TRUE(first.LoadFrom(Bytes("! defaultcolor #FF0000 defaultfont 3\nA\nB\n")));
    EXPECT_EQ(first.lines[0].colour, 0x7C00);
    EXPECT_EQ(first.lines[1].colour, 0x7C00);
    EXPECT_EQ(first.lines[1].font, 3);
  }
  CCreditsScreen second;
  ASSERT_TRUE(second.LoadFrom(Bytes("C\n")));
  EXPECT_EQ(second.lines[0].colour, 0x7C00);
  EXPECT_EQ(second.lines[0].font, 3);
}

TEST_F(CreditsTest, MoreThan32SongsAreIgnored) {
  std::string file = "!";
  // Songs 0 to 39 are offered and 0 to 31 kept. Thirty-one Next calls walk from 1 to 31, and one
  // more wraps to 0.
  for (int i = 0; i < 40; ++i) file += " song " + std::to_string(i);
  file += "\nA\n";
  CCreditsScreen credits;
  ASSERT_TRUE(credits.LoadFrom(Bytes(file)));
  EXPECT_EQ(credits.playlist.Count(), SongPlaylist::kCapacity);
  EXPECT_EQ(credits.playlist.Current(), 0);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(credits.playlist.Next(), i);
  EXPECT_EQ(credits.playlist.Next(), 0);
}

TEST_F(CreditsTest, AMissingFileShowsNothing) {
  std::remove(dir_.File("credits.dat").c_str());  // the sample set has one
  const uint64_t before = Presents();
  CCreditsScreen credits;
  EXPECT_FALSE(credits.Run());
  EXPECT_EQ(Presents(), before);
  EXPECT_EQ(g_sleeps, 0);
}

TEST_F(CreditsTest, ThreeLinesOf18PixelsFinishAfter564Steps) {
  WriteCredits("one\ntwo\nthree\n");
  const uint64_t before = Presents();
  CCreditsScreen credits;
  ASSERT_TRUE(credits.Run());
  EXPECT_EQ(credits.lines[0].height, 18);
  // One picture per one-pixel step: 510 steps plus the three lines' 3 * 18 = 54 make 564.
  EXPECT_EQ(Presents() - before, 564u);
  // Each step but the first waited out its 33 ms in slices of at most 20.
  EXPECT_EQ(g_slept, 563u * 33u);
  // A wait of 33 ms is split into 20 and 13, hence two sleeps for each of the 563 waits.
  EXPECT_EQ(g_sleeps, 563 * 2);
  // The login picture is left in the back buffer.
  EXPECT_EQ(ScreenBufferPixels()[ScreenPixelIndex(0, 0)], GetGumpPixel(5500, 0, 0));
  EXPECT_EQ(ScreenBufferPixels()[ScreenPixelIndex(639, 479)], GetGumpPixel(5500, 639, 479));
}

TEST_F(CreditsTest, LinesOfUnequalHeightMoveOnWithoutAJump) {
  CCreditsScreen credits;
  ASSERT_TRUE(credits.LoadFrom(Bytes("! font 3\nTall\nshort\n! font 3\nTall\nend\n")));
  ASSERT_EQ(credits.lines[0].height, 30);
  ASSERT_EQ(credits.lines[1].height, 18);
  // The top of each line on screen, tracked across the steps.
  auto top = [&](size_t line) {
    // The offset counts from the top of firstLine. When the 30-pixel first line is dropped, the
    // sum below loses 30, so the offset must fall by 30 too or the remaining lines would jump.
    int32_t y = 480 - credits.offset;
    for (size_t i = size_t(credits.firstLine); i < line; ++i) y += credits.lines[i].height;
    return y;
  };
  int32_t previous = top(3);
  int steps = 0;
  while (!credits.finished) {
    credits.Step();
    ++steps;
    if (credits.firstLine <= 3 && !credits.finished) {
      EXPECT_EQ(top(3), previous - 1) << steps;
      previous = top(3);
    }
  }
  EXPECT_EQ(steps, 510 + 30 + 18 + 30 + 18);
}

TEST_F(CreditsTest, AStepBehindAdvancesSeveralWithoutSleeping) {
  CFrameTimer timer;
  g_fakeNow = 1000;
  timer.BeginFrame();
  // A 70 ms frame against a 33 ms step leaves 33 - 70 = -37, a debt the next Step has to make up.
  g_fakeNow += 70;
  timer.EndFrame();
  timer.Accumulate();
  EXPECT_EQ(timer.balance, -37);

  CCreditsScreen credits;
  ASSERT_TRUE(credits.LoadFrom(Bytes("a\n")));
  credits.timer = timer;
  const int32_t offset = credits.offset;
  // The debt of 37 holds one whole step of 33, so one extra pixel is moved and -4 remains. With
  // the step's own pixel the offset grows by 2. The clock stands still meanwhile, so the full 33
  // ms is credited at the end.
  credits.Step();
  EXPECT_EQ(g_sleeps, 0);
  EXPECT_EQ(credits.offset, offset + 2);
  // -4 kept, then this step's own 33 ms.
  EXPECT_EQ(credits.timer.balance, -4 + 33);
}

TEST_F(CreditsTest, KeysAndButtonsEndTheCreditsAndCursorPollsAreServiced) {
  WriteCredits("one\ntwo\n");
  SetCreditsCursorPollHandler(kPollKind, &CountPoll);
  for (uint32_t kind : {uint32_t(platform::kMsgKeyDown), uint32_t(platform::kMsgLeftButtonDown),
                        uint32_t(platform::kMsgRightButtonUp)}) {
    SCOPED_TRACE(kind);
    g_polls = 0;
    Post(kPollKind);
    Post(platform::kMsgMouseMove);  // dropped
    Post(kPollKind);
    Post(kind);
    const uint64_t before = Presents();
    CCreditsScreen credits;
    ASSERT_TRUE(credits.Run());
    // Both polls were queued ahead of the ending message, so a count of 2 shows that the queue is
    // served in order and that the mouse move between them stops nothing.
    EXPECT_EQ(g_polls, 2);
    // Two lines shown to the end would take 510 + 36 = 546 pictures; fewer than 5 means the
    // message ended the showing.
    EXPECT_LT(Presents() - before, 5u);
    EXPECT_EQ(ScreenBufferPixels()[ScreenPixelIndex(0, 0)], GetGumpPixel(5500, 0, 0));
  }
}

using CreditsDeathTest = CreditsTest;

TEST_F(CreditsDeathTest, ACloseMessageEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteCredits("one\n");
  // The child exits with 0 if Run returns, so code 1 shows that the process ended inside Run.
  EXPECT_EXIT(
      {
        Post(platform::kMsgClose);
        CCreditsScreen credits;
        credits.Run();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// ---- the notice and the save box ------------------------------------------------------

int g_okCalls = 0;
void OnOk(CGump*) { ++g_okCalls; }

TEST_F(CreditsTest, TheHtmlNoticeIsCentredWithItsViewAndOkButton) {
  g_okCalls = 0;
  auto* notice = new CYesNoHtmlGump(u"<B>Hello</B>", &OnOk, nullptr);
  notice->Link(nullptr);
  // Centred on the 640 by 480 screen: 320 - 200 = 120 and 240 - 150 = 90.
  EXPECT_EQ(notice->x, 320 - 200);
  EXPECT_EQ(notice->y, 240 - 150);
  EXPECT_EQ(notice->width, 400);
  EXPECT_EQ(notice->height, 300);
  ASSERT_NE(notice->htmlView, nullptr);
  EXPECT_EQ(notice->htmlView->x, 25);
  EXPECT_EQ(notice->htmlView->y, 30);
  EXPECT_EQ(notice->htmlView->width, 350);
  EXPECT_EQ(notice->htmlView->height, 200);
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(2074, w, h);
  ASSERT_NE(notice->okButton, nullptr);
  EXPECT_EQ(notice->okButton->x, 200 - w / 2);
  EXPECT_EQ(notice->okButton->y, 300 - h - 10);
  // Neither key may press the button: the count stays at 0 until a real click, down and then up,
  // below.
  notice->HandleEnterKey();
  notice->HandleEscapeKey();
  EXPECT_EQ(g_okCalls, 0);
  auto* ok = static_cast<CButtonGump*>(notice->okButton);
  ok->HandleLeftButtonDown(1, 1);
  ok->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(g_okCalls, 1);
  delete notice;
}

TEST_F(CreditsTest, TheSaveBoxIsModalAndSwallowsEveryClick) {
  // Covers the whole screen, so each point tried below would find this gump if the box were not
  // modal.
  auto* other = new CGump(0, 0, 0, nullptr, 1, 640, 480);
  other->Link(nullptr);
  auto* box = new CIGRSaveGump(u"Saving...", nullptr);
  box->Link(nullptr);
  EXPECT_EQ(ModalGump.Get(), box);
  EXPECT_TRUE(box->HitTest(-500, 9000));
  for (auto [px, py] : {std::pair{0, 0}, {639, 479}, {box->x + 5, box->y + 5}})
    EXPECT_EQ(FindGumpAtPoint(px, py, nullptr, false), box) << px << "," << py;
  box->HandleEnterKey();
  box->HandleEscapeKey();
  EXPECT_EQ(ModalGump.Get(), box);
  // Deleting the box must also clear ModalGump, or input would stay tied to a gump that is gone.
  delete box;
  EXPECT_EQ(ModalGump.Get(), nullptr);
  delete other;
}

}  // namespace
