// The splash screen and the intro video: generated clips through the FFmpeg
// backend, the headless blank clip with subtitles, on the fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "audio/music.h"
#include "core/config.h"
#include "core/language.h"
#include "core/string_table.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/splash.h"
#include "frontend/video.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/video.h"
#include "tests/frontend/creation_fixture.h"
#include "tests/support/font_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/video_writer.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"

namespace {

using creation_test::g_fakeNow;

// Clip colours as 0xRRGGBB; the screen holds 15-bit pixels, so tests convert them with To555
// before comparing.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

// Keeps the top five bits of each 8-bit channel, red in bits 10 to 14, green in 5 to 9 and blue in
// 0 to 4. Grey 0x808080 gives 16 in each channel, or 0x4210.
uint16_t To555(uint32_t rgb) {
  return uint16_t(((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F));
}

// Within one step of each 5-bit channel.
bool Near555(uint16_t a, uint16_t b) {
  // The channels are compared one by one, since a step of one in red changes the whole number by
  // 1024. 0x4210 and 0x4631 pass, with 16 against 17 throughout; 0x4210 and 0x4212 fail on blue.
  for (int shift : {0, 5, 10}) {
    const int d = int((a >> shift) & 0x1F) - int((b >> shift) & 0x1F);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// Runs video screens against a fake clock. A test writes a clip with one frame per colour, creates
// a screen, moves g_fakeNow to the time a frame is due and calls Frame, then reads the pixels that
// reached the headless display.
class VideoTest : public creation_test::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    platform::SetVideoBackend(platform::VideoBackend::FFmpeg);
    // The clip is written into this directory, so it must exist first.
    ASSERT_TRUE(platform::MakeDirectories(dir_.File("music")));
    // Music starts enabled so that a test can see a playing video turn it off and the end of the
    // video turn it on again.
    EnableMusic(true);
    LoginScreen.Reset();
  }
  void TearDown() override {
    // Screens left open go without opening the login screen.
    for (CGump* g = TopLevelHead(); g; g = g->next) {
      // The cast below is valid for these two screens alone, so the list is filtered by debug name
      // first. With nextScreen at 0 the later teardown does not open a login screen.
      const std::string name = g->GetDebugName();
      if (name == "VideoScreen gump" || name == "IntroScreen gump")
        static_cast<CVideoScreenGump*>(g)->nextScreen = 0;
    }
    // The clip is closed while the backend that opened it is still selected.
    CloseVideo();
    platform::ResetVideoBackend();
    EnableMusic(false);
    CreationTest::TearDown();
  }
  std::string ClipPath() { return dir_.File("music/intro.bik"); }
  // The default 320 by 160 clip is shown doubled, as 640 by 320. The assertion below leaves this
  // helper and not the calling test, so a failed write is reported but the caller runs on.
  void WriteClip(const std::vector<uint32_t>& colours, int32_t w = 320, int32_t h = 160) {
    testsupport::VideoClipShape clip;
    clip.width = w;
    clip.height = h;
    clip.colours = colours;
    ASSERT_TRUE(testsupport::WriteVideoClip(ClipPath(), clip));
  }
  // One 33-ms step of the frame loop: the gump pass, then the whole screen
  // drawn and presented.
  static void Frame() {
    // The update comes before the drawing, so a screen that finishes while being drawn is still
    // there until the next call of Frame.
    UpdateGumpsPerFrame();
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  }
  // Reads a pixel of the last presented frame, stored row by row: (320, 200) on a 640-wide frame
  // is element 128320. The test must have called Frame first.
  static uint16_t Shown(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  static bool LoginShown() { return LoginScreen.Get() != nullptr; }
};

TEST_F(VideoTest, EachFrameShowsDoubledInItsColourThenTheLoginScreenFollows) {
  WriteClip({kRed, kGreen, kBlue, kGrey});
  auto* screen = new CVideoScreenGump("intro.bik", kNextScreenLogin, 1);
  ASSERT_EQ(screen->playing, 1);
  EXPECT_TRUE(IsVideoPlaying());
  // Creating the screen has already turned the music off, before a frame is drawn.
  EXPECT_FALSE(IsMusicEnabled());
  const uint32_t start = g_fakeNow;
  const uint32_t colours[] = {kRed, kGreen, kBlue, kGrey};
  for (int i = 0; i < 4; ++i) {
    // At 15 frames a second the frames are due 0, 66, 133 and 200 ms after the start; the extra
    // millisecond puts the clock just past the rounded-down time.
    g_fakeNow = start + uint32_t(i * 1000 / 15) + 1;
    Frame();
    SCOPED_TRACE(i);
    EXPECT_EQ(GetVideoFrameNumber(), i + 1);
    const uint16_t want = To555(colours[i]);
    // The four corners and an inner point of the picture, which covers the full width and the 320
    // rows from 54 to 373.
    for (auto [x, y] : {std::pair{0, 54}, {639, 54}, {0, 373}, {639, 373}, {320, 200}})
      EXPECT_TRUE(Near555(Shown(x, y), want)) << x << "," << y << " " << Shown(x, y);
    // The rows just above and just below the picture stay black.
    EXPECT_EQ(Shown(0, 53), 0);
    EXPECT_EQ(Shown(320, 374), 0);
    // A second draw within the frame time keeps the frame.
    Frame();
    EXPECT_EQ(GetVideoFrameNumber(), i + 1);
    EXPECT_FALSE(LoginShown());
  }
  // Four frames last 266 ms in whole milliseconds, so the clock now stands at 267.
  g_fakeNow = start + 4 * 1000 / 15 + 1;
  Frame();  // the last frame has had its time: the screen is done
  EXPECT_FALSE(LoginShown());
  Frame();  // and goes at the next update
  EXPECT_TRUE(LoginShown());
  EXPECT_FALSE(IsVideoPlaying());
  EXPECT_TRUE(IsMusicEnabled());
}

TEST_F(VideoTest, AKeyOrAClickSkipsIt) {
  WriteClip({kRed, kGreen, kBlue});
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    // Clears the handle so that LoginShown answers for this pass alone.
    LoginScreen.Reset();
    auto* screen = new CVideoScreenGump("intro.bik", kNextScreenLogin, 1);
    // One frame is run before the input, after which the screen holds the focus.
    Frame();
    EXPECT_EQ(FocusedGump.Get(), screen);
    if (how == 0) screen->HandleKey(27);
    if (how == 1) screen->HandleLeftButtonDown(5, 5);
    if (how == 2) screen->HandleRightButtonDown(5, 5);
    Frame();
    EXPECT_TRUE(LoginShown());
    EXPECT_FALSE(IsVideoPlaying());
    // The login screen opened by this pass must go before the next video screen is created.
    delete LoginScreen.Get();
  }
}

// The intro button of the login screen starts the login sequence again:
// every flag of it back at its start, a fresh main connection, the intro.
TEST_F(VideoTest, ReplayIntroPutsTheLoginFlagsBackAndPlaysTheIntro) {
  WriteClip({kRed, kGreen});
  // Each flag is set to the opposite of its starting value, so a flag the replay left alone would
  // fail below.
  InWorldFlag = true;
  g_EnteringWorld = true;
  g_InGameServer = true;
  g_LoginConfirmed = true;
  g_ConnectionLossNotice = true;
  OnReplayIntroClicked(nullptr);
  EXPECT_FALSE(InWorldFlag);
  EXPECT_FALSE(g_EnteringWorld);
  EXPECT_FALSE(g_InGameServer);
  EXPECT_FALSE(g_LoginConfirmed);
  EXPECT_FALSE(g_ConnectionLossNotice);
  EXPECT_NE(GetMainConnection(), nullptr);
  bool intro = false;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    intro = intro || std::string(g->GetDebugName()) == "IntroScreen gump";
  EXPECT_TRUE(intro);
}

TEST_F(VideoTest, OpeningWhileOneIsOpenIsRefused) {
  WriteClip({kRed, kGreen});
  new CVideoScreenGump("intro.bik", kNextScreenLogin, 1);
  Frame();
  // The refusal returns -1 and leaves the running clip untouched.
  EXPECT_EQ(OpenVideo(ClipPath().c_str(), 320, 160, true, 0), -1);
  EXPECT_TRUE(IsVideoPlaying());
  // 67 ms later the second frame is due. Green at that point shows that the first clip went on
  // playing and was not restarted.
  g_fakeNow += 1000 / 15 + 1;
  Frame();
  EXPECT_EQ(GetVideoFrameNumber(), 2);
  EXPECT_TRUE(Near555(Shown(100, 100), To555(kGreen))) << Shown(100, 100);
}

TEST_F(VideoTest, MissingRandomAndOversizedFilesGiveTheLoginScreenAtOnce) {
  struct Case {
    const char* name;
    int kind;
  };
  for (const Case c : {Case{"missing", 0}, Case{"random bytes", 1}, Case{"oversized", 2},
                       Case{"beyond the size limit", 3}}) {
    SCOPED_TRACE(c.name);
    // Removes the clip of the previous pass; for the missing kind nothing is written in its place.
    std::remove(ClipPath().c_str());
    if (c.kind == 1) {
      // A fixed seed gives the same 4096 bytes in each run.
      std::mt19937 random(5);
      std::vector<uint8_t> bytes(4096);
      for (uint8_t& b : bytes) b = uint8_t(random());
      ASSERT_TRUE(testsupport::WriteBytes(ClipPath(), bytes));
    }
    if (c.kind == 2) WriteClip({kRed}, 400, 100);  // doubled, wider than the screen
    if (c.kind == 3) WriteClip({kRed}, 2100, 16);
    LoginScreen.Reset();
    auto* screen = new CVideoScreenGump("intro.bik", kNextScreenLogin, 1);
    // The 400-wide clip has already turned the music off here, whereas the other three kinds leave
    // it on. All four reach the login screen within two frames with music on.
    EXPECT_EQ(IsMusicEnabled(), c.kind != 2);
    Frame();
    Frame();
    EXPECT_TRUE(LoginShown());
    EXPECT_FALSE(IsVideoPlaying());
    EXPECT_TRUE(IsMusicEnabled());
    (void)screen;
    delete LoginScreen.Get();
  }
}

// ---- subtitles on the headless clip -----------------------------------------------

class SubtitleTest : public VideoTest {
 protected:
  // The base fixture selects FFmpeg, so the headless backend is chosen after it.
  void SetUp() override {
    VideoTest::SetUp();
    platform::SetVideoBackend(platform::VideoBackend::Headless);
    // Font 0: a block of ink for every character.
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    // Glyphs are 6 wide and 12 high; 0xFC sets the six leftmost bits of a row, which makes 72
    // pixels of ink per character.
    for (char16_t c = 32; c < 127; ++c)
      glyphs[c] = testdata::UnicodeGlyph{0, 0, 6, 12, std::vector<uint8_t>(12, 0xFC)};
    // Held in a member so that the font's bytes outlive the test body and last until the fonts are
    // released in TearDown.
    font_ = testdata::EncodeUnicodeFont(glyphs);
    ASSERT_TRUE(InstallUnicodeFont(0, font_));
    FreeStringTables();
    testsupport::StringTableContents table;
    table.code = GetLanguageCode();
    table.tableName = "intro";
    table.texts = {"EARLY", "HELLO"};
    // The ranges meet without a gap: 680 is the end of the first entry and 681 the start of the
    // second.
    table.times = {{600, 680}, {681, 700}};
    ASSERT_TRUE(testsupport::WriteBytes(dir_.File(std::string("intro.") + GetLanguageCode()),
                                        testsupport::StringTableIff(table)));
    // Three bytes are no real clip, but the headless backend plays its blank one regardless of
    // them.
    ASSERT_TRUE(testsupport::WriteBytes(ClipPath(), std::vector<uint8_t>{1, 2, 3}));
  }
  void TearDown() override {
    FreeStringTables();
    ReleaseUnicodeFonts();
    VideoTest::TearDown();
  }
  // Counts white pixels from row 395 down to the bottom, with the unused top bit of the 16-bit
  // pixel either clear or set. The blank clip adds none of its own.
  static int InkInSubtitleRows() {
    int ink = 0;
    for (int y = 395; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ink += Shown(x, y) == 0x7FFF || Shown(x, y) == 0xFFFF;
    return ink;
  }
  std::vector<uint8_t> font_;
};

TEST_F(SubtitleTest, NoneBeforeFrame127ThenTheEntryHolding681) {
  auto* screen = new CIntroScreenGump(kNextScreenLogin, 1);
  ASSERT_EQ(screen->playing, 1);
  ASSERT_NE(screen->subtitles, nullptr);
  const uint32_t start = g_fakeNow;
  // Walks through the frames one at a time, because a draw advances the clip by at most one frame
  // even if the clock has jumped further.
  for (int frame = 1; frame <= 126; ++frame) {
    g_fakeNow = start + uint32_t((frame - 1) * 1000 / 15) + 1;
    Frame();
    ASSERT_EQ(GetVideoFrameNumber(), frame);
    ASSERT_EQ(InkInSubtitleRows(), 0) << frame;
  }
  // Frame 127 is due after 126 frame times, 8400 ms.
  g_fakeNow = start + 126 * 1000 / 15 + 1;
  Frame();
  ASSERT_EQ(GetVideoFrameNumber(), 127);
  // "HELLO": five glyphs 6 wide, centred in the 560-pixel wrap width from x 40.
  const int ink = InkInSubtitleRows();
  EXPECT_EQ(ink, 5 * 6 * 12);
  // The wrap width runs from 40 to 600, so its middle, column 320, lies within the centred word.
  EXPECT_NE(Shown(320, 405), 0);
}

TEST_F(SubtitleTest, TheHeadlessClipEndsAfter200Frames) {
  new CVideoScreenGump("intro.bik", kNextScreenLogin, 0);
  EXPECT_EQ(GetVideoFrameTotal(), platform::kHeadlessClipFrames);
  const uint32_t start = g_fakeNow;
  // One frame per draw at most, each when its time has come.
  for (int frame = 1; frame <= 200; ++frame) {
    g_fakeNow = start + uint32_t((frame - 1) * 1000 / 15) + 1;
    Frame();
    ASSERT_EQ(GetVideoFrameNumber(), frame);
  }
  EXPECT_FALSE(LoginShown());
  // The 200 frames end at 13333 ms. The first call of Frame finishes the screen and the second
  // replaces it with the login screen.
  g_fakeNow = start + 200 * 1000 / 15 + 1;
  Frame();
  Frame();
  EXPECT_TRUE(LoginShown());
}

// ---- the splash ----------------------------------------------------------------------

int g_splashCalls = 0;
int32_t g_splashArt = 0;
// Stands in for the splash's follow-up: it counts the calls and keeps the art number it was given.
void OnSplash(int32_t art) {
  ++g_splashCalls;
  g_splashArt = art;
}

TEST_F(VideoTest, TheSplashHandsOverOnceAtFiveSecondsWithItsArt) {
  // The splash shows once until it is reset, as the last ShowSplash of this test confirms, so the
  // state left by an earlier test has to be cleared.
  ResetSplashForTests();
  g_splashCalls = 0;
  const uint32_t start = g_fakeNow;
  ShowSplash(5500, 5000, OnSplash);
  CGump* splash = ShowSplashTarget.Get();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(ModalGump.Get(), splash);
  // A second splash is ignored.
  ShowSplash(271, 5000, OnSplash);
  EXPECT_EQ(ShowSplashTarget.Get(), splash);
  EXPECT_EQ(TopLevelHead(), splash);
  EXPECT_EQ(splash->next, nullptr);
  // Only the splash takes input while it shows.
  auto* other = new CGump(0, 0, 0, nullptr, 1, 100, 100);
  other->Link(nullptr);
  // The splash is the modal gump, so the hit test returns it although another gump was linked
  // after it.
  EXPECT_EQ(FindGumpAtPoint(10, 10, nullptr, false), splash);
  delete other;

  // One millisecond short of the 5000 the splash is still drawn and the callback has not run; at
  // exactly 5000 it runs.
  g_fakeNow = start + 4999;
  Frame();
  EXPECT_EQ(g_splashCalls, 0);
  EXPECT_EQ(Shown(0, 0), GetGumpPixel(5500, 0, 0));
  g_fakeNow = start + 5000;
  Frame();
  EXPECT_EQ(g_splashCalls, 1);
  EXPECT_EQ(g_splashArt, 5500);
  EXPECT_EQ(ShowSplashTarget.Get(), nullptr);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  // A further frame must not run the callback a second time.
  Frame();
  EXPECT_EQ(g_splashCalls, 1);
  ShowSplash(271, 5000, OnSplash);
  EXPECT_EQ(ShowSplashTarget.Get(), nullptr);
  ResetSplashForTests();
}

TEST_F(VideoTest, TheSplashPutsTheScreenAt640x480) {
  ResetSplashForTests();
  // Starts from another size so that the change to 640 by 480 can be seen.
  SetScreenResolution(800, 600);
  ASSERT_EQ(GetScreenWidth(), 800);
  ShowSplash(5500, 5000, OnSplash);
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);
  EXPECT_FALSE(g_Config.allowWindowResize);
  ResetSplashForTests();
}

}  // namespace
