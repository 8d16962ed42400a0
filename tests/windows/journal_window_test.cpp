// The journal-view operations and the journal window on the headless
// display, with block fonts and solid arts of known sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/hues.h"
#include "core/options.h"
#include "net/cipher.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/journal.h"
#include "windows/journal_gump.h"
#include "world/player.h"
#include "world/world_objects.h"
#include "tests/support/test_output.h"

namespace {

// Checks which journal entry a view starts with, how many of its pixel rows are hidden, and how
// the window scrolls and draws from that pair. Fixed-size block glyphs make 8-bit lines multiples
// of 10 pixels tall, so the expected positions can be worked out by hand. Early tests use a bare
// JournalViewState; later ones open a CJournalGump, call its input handlers and read firstShown
// and hiddenPixels. The final fixture adds a scripted shard, so a speech packet travels from the
// link to the journal and on to the screen. The journal and the fonts are global and are reset
// around each test.
uint32_t g_Now = 100000;
uint32_t FakeNow() { return g_Now; }

constexpr uint16_t kTop = 0x0421, kMiddle = 0x0842, kBottom = 0x0C63, kMinimizedArt = 0x5294;
constexpr uint16_t kAsciiInk = 0x7FFF;

struct Art {
  int32_t id, w, h;
  uint16_t colour;
};
const Art kArts[] = {
    {2080, 280, 40, kTop},    {2081, 280, 50, kMiddle}, {2082, 280, 50, kMiddle},
    {2083, 280, 40, kBottom}, {2084, 14, 14, 0x1111},   {2085, 14, 14, 0x1112},
    {2090, 40, 10, 0x1113},   {2091, 200, 4, 0x1114},   {2092, 10, 10, 0x1115},
    {2093, 20, 10, 0x1116},   {2094, 20, 8, 0x1117},    {2095, 20, 8, 0x1118},
    {2096, 60, 40, kMinimizedArt}, {31, 14, 16, 0x1119},
};

// Every character is 5 wide, the space included, so "AAAA" measures 20 and "AAAA AAAA" 45, which
// no longer fits in 40.
int BlockWidth(int) { return 5; }

// Encoded on first use and kept, since SetUp installs the same bytes in four slots for each test.
const std::vector<uint8_t>& SparseFont() {
  static const std::vector<uint8_t> bytes =
      testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  return bytes;
}

// n words of "AAAA": at a wrap width of 40 each takes its own 10-pixel row.
std::string Words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " AAAA" : "AAAA";
  return s;
}

class JournalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeNow;
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(640, 480);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    // Art registered by an earlier test would otherwise stay beside the sizes these tests count
    // on.
    testdata::ClearRegisteredArt();
    for (const Art& a : kArts) testdata::RegisterSolidGumpArt(a.id, a.w, a.h, a.colour);
    const auto font = testdata::MakeBlockAsciiFont(BlockWidth, 10, 0, kAsciiInk);
    // All ten slots get the same face, so a line has the same size whichever slot it is drawn
    // with; the window uses slot 9, the last.
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font, font, font, font,
                                                  font, font, font}));
    ReleaseUnicodeFonts();
    for (int f : {0, 1, 2, 3}) ASSERT_TRUE(InstallUnicodeFont(f, SparseFont()));
    SetUnicodeFontStyle(0);
    ResetJournal();
    // Entry heights are cached, and values measured with other fonts must not be used after the
    // new ones are installed.
    ForgetJournalEntryHeights();
  }
  void TearDown() override {
    // The windows go before the fonts and art they draw with.
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ReleaseUnicodeFonts();
    testdata::ClearRegisteredArt();
    ResetJournal();
    g_ClockFn = savedClock_;
  }
  // Opened at 10, 10, the offset the screen checks add to window coordinates.
  CJournalGump* Open() {
    auto* j = new CJournalGump(10, 10);
    j->Link(nullptr);
    return j;
  }
  // The texts are short enough to take one row each, so n lines make 10 * n pixels.
  static void Lines(int n) {
    for (int i = 0; i < n; ++i) AddJournalLine("L" + std::to_string(i), 0);
  }
  ClockFn savedClock_ = nullptr;
};

// ---- ScrollJournalViewToEnd ------------------------------------------------------------

TEST_F(JournalWindowTest, ScrollToEndFillsTheViewFromTheNewestEntry) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // each entry's rows of 10 pixels, oldest first
    int32_t bottom;         // the view's bottom (top 0): the space is bottom - 4
    int32_t first, hidden;
  } cases[] = {
      {"shorter than the view", {1, 1}, 100, 0, 0},
      {"newest taller than the view", {1, 5}, 34, 1, 19},
      {"newest fits exactly", {2, 2}, 23, 1, 0},
      {"two fit exactly", {2, 2, 2}, 43, 1, 0},
      {"one row of an older entry", {2, 2, 2}, 44, 0, 19},
      {"empty", {}, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetJournal();
    for (int rows : c.rows) AddJournalLine(Words(rows), 0);
    JournalViewState view;
    view.viewLeft = 0;
    // Both edges are inclusive, so 0 to 39 gives a wrap width of 40.
    view.viewRight = 39;
    view.viewTop = 0;
    view.viewBottom = c.bottom;
    // Leftover values that fit no case, so the call has to write both fields, even for an empty
    // journal.
    view.firstShown = 7;
    view.hiddenPixels = 3;
    size_t i = 0;
    // Confirms the row counts first, so a wrong font or wrap width fails here and not as a
    // puzzling scroll position.
    for (const JournalEntry& e : JournalEntries())
      ASSERT_EQ(JournalEntryHeight(e, view.WrapWidth()), 10 * c.rows[i++]);
    // The view shows one pixel row more than its space, bottom - 3 in all. Bottom 34 shows 31 of
    // the newest entry's 50 pixels and hides 19. Bottom 43 shows exactly two entries of 20. Bottom
    // 44 adds a single row of the entry before them, which leaves 19 of its rows hidden.
    ScrollJournalViewToEnd(view);
    EXPECT_EQ(view.firstShown, c.first);
    EXPECT_EQ(view.hiddenPixels, c.hidden);
  }
}

TEST_F(JournalWindowTest, EntriesWrapEachInTheirOwnFontAndHeightsAreKeptPerWidth) {
  AddJournalLine(Words(3), 0);
  AddJournalLineWide(u"AAAA AAAA AAAA", 0);
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(JournalEntryHeight(*entries[0], 40), 30);
  // Asking with another width measures again: the 14 characters need 70 pixels, so at 400 they fit
  // in one row.
  EXPECT_EQ(JournalEntryHeight(*entries[0], 400), 10);
  int32_t widest = 0, wideHeight = 0, third = 0;
  // The UTF-16 entry must agree with the Unicode measuring call at the same width, not with the
  // 10-pixel ASCII rows.
  MeasureWrappedUnicodeText(entries[1]->wideText, 40, widest, wideHeight, third);
  EXPECT_EQ(JournalEntryHeight(*entries[1], 40), wideHeight);
  // The kept height answers until it is forgotten.
  entries[0]->wrappedHeight = 77;
  // 77 is not a multiple of 10, so it can only be the cached value. The width must be the one
  // measured last, 400, or the entry would be measured afresh.
  EXPECT_EQ(JournalEntryHeight(*entries[0], 400), 77);
  ForgetJournalEntryHeights();
  EXPECT_EQ(JournalEntryHeight(*entries[0], 400), 10);
}

// ---- the window ------------------------------------------------------------------------

TEST_F(JournalWindowTest, OpensAtTheEndWithItsViewAndChildren) {
  Lines(30);
  CJournalGump* j = Open();
  EXPECT_EQ(j->width, 280);
  EXPECT_EQ(j->height, 300);
  EXPECT_EQ(j->viewLeft, 38);
  EXPECT_EQ(j->viewTop, 68);
  EXPECT_EQ(j->viewRight, 225);
  EXPECT_EQ(j->viewBottom, 222);
  EXPECT_FALSE(j->Pinned());
  // A bare view with the window's own edges goes through the shared calculation, so the window
  // must not apply a different rule when it opens.
  JournalViewState expected;
  expected.viewLeft = j->viewLeft;
  expected.viewRight = j->viewRight;
  expected.viewTop = j->viewTop;
  expected.viewBottom = j->viewBottom;
  ScrollJournalViewToEnd(expected);
  EXPECT_EQ(j->firstShown, expected.firstShown);
  EXPECT_EQ(j->hiddenPixels, expected.hiddenPixels);
  // 150 pixels of space over 10-pixel lines: the last 15 lines and one row.
  EXPECT_EQ(j->firstShown, 14);
  EXPECT_EQ(j->hiddenPixels, 9);
  // The window places its thumb exactly as the thumb's own text-line rule.
  j->firstShown = 6;
  j->PlaceThumb();
  const int32_t placed = j->thumb->y;
  j->thumb->PositionFromTextLines();
  EXPECT_EQ(j->thumb->y, placed);
}

TEST_F(JournalWindowTest, TheFactoryOpensItForArtSeven) {
  // The creator has to be registered before art id 7 is opened, as that is how the factory learns
  // which window to build.
  RegisterJournalWindowCreator();
  CGump* g = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->IsJournalGump());
  EXPECT_STREQ(g->debugName, "text gump");
}

TEST_F(JournalWindowTest, SixPixelScrollingCrossesEntriesBothWaysAndPins) {
  Lines(30);
  CJournalGump* j = Open();
  j->firstShown = 5;
  j->hiddenPixels = 2;
  // In pixels from the oldest entry, 5 * 10 + 2 is 52. Six less is 46, entry 4 with 6 hidden, and
  // scrolling down returns to 52.
  j->ScrollUp();
  EXPECT_TRUE(j->Pinned());
  EXPECT_EQ(j->firstShown, 4);
  EXPECT_EQ(j->hiddenPixels, 6);
  j->ScrollDown();
  EXPECT_EQ(j->firstShown, 5);
  EXPECT_EQ(j->hiddenPixels, 2);
  // At the oldest the view stops with nothing hidden, at the newest with its
  // last row.
  j->firstShown = 0;
  j->hiddenPixels = 3;
  // A positive wheel value goes towards older entries. 3 - 6 would be negative, so the view stops
  // at 0.
  j->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(j->firstShown, 0);
  EXPECT_EQ(j->hiddenPixels, 0);
  j->firstShown = 29;
  j->hiddenPixels = 6;
  // 296 + 6 would be 302, past the 300 pixels of text, so the view stops at 299, entry 29 with 9
  // hidden.
  j->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(j->firstShown, 29);
  EXPECT_EQ(j->hiddenPixels, 9);
}

TEST_F(JournalWindowTest, PinnedViewStaysUntilTheEndButtonIsCleared) {
  Lines(30);
  CJournalGump* j = Open();
  // Scrolling by hand pins the view, so the line added next must not move it.
  j->ScrollUp();
  const int32_t first = j->firstShown, hidden = j->hiddenPixels;
  AddJournalLine("new", 0);
  EXPECT_EQ(j->firstShown, first);
  EXPECT_EQ(j->hiddenPixels, hidden);
  ASSERT_TRUE(j->endButton);
  j->endButton->HandleLeftButtonDown(1, 1);
  j->endButton->HandleLeftButtonUp(1, 1);
  EXPECT_FALSE(j->Pinned());
  // There are 31 lines now: 310 pixels less the 151 shown leaves 159, which is entry 15 with 9
  // rows hidden.
  EXPECT_EQ(j->firstShown, 15);
  EXPECT_EQ(j->hiddenPixels, 9);
  // Unpinned, a new line moves the view on.
  AddJournalLine("newer", 0);
  EXPECT_EQ(j->firstShown, 16);
}

TEST_F(JournalWindowTest, ThumbPositionsPlaceTheFirstEntry) {
  Lines(30);
  CJournalGump* j = Open();
  // The thumb's travel depends on the window's layout, so the cases are built from it and not from
  // a fixed number.
  const int32_t range = j->thumb->Span();
  ASSERT_GT(range, 0);
  struct Case {
    const char* name;
    int32_t position, range;
    int32_t first, hidden;
  } cases[] = {
      {"at 1", 1, range, 0, 0},
      {"at r", range, range, 29, 9},
      {"middle", range / 2, range, int32_t(int64_t(range / 2) * 300 / range / 10),
       int32_t(int64_t(range / 2) * 300 / range % 10)},
      {"range 0 leaves the view", 0, 0, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    j->firstShown = 7;
    j->hiddenPixels = 4;
    // A thumb position becomes a pixel offset, position * 300 / range, and then an entry and a
    // remainder by dividing by 10. With a range of 100, position 50 would give 150, entry 15 with
    // nothing hidden. The two ends are exact: 1 gives the very start and the full range gives 299,
    // not 300. A range of 0 skips the division and keeps the view.
    j->HandleThumbMove(c.position, c.range, j->thumb);
    EXPECT_TRUE(j->Pinned());
    EXPECT_EQ(j->firstShown, c.first);
    EXPECT_EQ(j->hiddenPixels, c.hidden);
  }
}

TEST_F(JournalWindowTest, TrackPagingMovesTenEntriesAndStopsTheThumbAtThePressPoint) {
  Lines(30);
  CJournalGump* j = Open();
  // To the right of the text, which ends at 225, on the scroll track.
  const int32_t trackX = j->width - 30;
  // Above the thumb (at the bottom of its track): ten entries older per page,
  // on the first tick and every second one after it.
  j->HandleLeftButtonDown(trackX, j->viewTop + 2);
  j->HandleMouseTick();
  EXPECT_TRUE(j->Pinned());
  // The window opened at entry 14 with 9 rows hidden; a page goes back ten entries and drops the
  // hidden rows. From 4 the next page would reach -6, so it stops at 0.
  EXPECT_EQ(j->firstShown, 4);
  EXPECT_EQ(j->hiddenPixels, 0);
  j->HandleMouseTick();
  EXPECT_EQ(j->firstShown, 4);
  j->HandleMouseTick();
  EXPECT_EQ(j->firstShown, 0);
  j->HandleLeftButtonUp(trackX, j->viewTop + 2);
  // Below the thumb at the top: ten newer would carry the thumb past the
  // press point, so it stops there and the entry follows from it.
  ASSERT_EQ(j->thumb->y, j->thumb->minimumY);
  // The thumb is expected to stop 8 pixels above the press, which is 10 below its starting place.
  const int32_t pressY = j->thumb->y + 18, b = pressY - 8;
  // Time passes so that this press cannot count as the second half of a double click with the one
  // before.
  g_Now += 10000;
  j->HandleLeftButtonDown(trackX, pressY);
  j->HandleMouseTick();
  EXPECT_EQ(j->thumb->y, b);
  // The same thumb-to-pixel rule as for dragging, with the distance from the top of the track as
  // the position.
  const int64_t d = int64_t(b - j->thumb->minimumY) * 300 / j->thumb->Span();
  EXPECT_EQ(j->firstShown, int32_t(d / 10));
  EXPECT_EQ(j->hiddenPixels, int32_t(d % 10));
  j->HandleLeftButtonUp(trackX, pressY);
}

TEST_F(JournalWindowTest, EmptyJournalDrawsOnlyTheFrameAndPagingDoesNothing) {
  CJournalGump* j = Open();
  EXPECT_EQ(j->firstShown, 0);
  EXPECT_EQ(j->hiddenPixels, 0);
  j->HandleLeftButtonDown(j->width - 30, j->viewTop + 2);
  // The tick would page and pin the view if there were entries; with none the view must stay
  // unpinned, so it still follows the first line that arrives.
  j->HandleMouseTick();
  EXPECT_FALSE(j->Pinned());
  j->HandleLeftButtonUp(j->width - 30, j->viewTop + 2);
  const GumpImage* image = j->FrameImage(0);
  // Looks at each of the 188 x 155 view pixels for text ink and stops at the first one found.
  for (int y = j->viewTop; y <= j->viewBottom; ++y)
    for (int x = j->viewLeft; x <= j->viewRight; ++x)
      ASSERT_NE(image->At(x, y), kAsciiInk) << x << "," << y;
}

TEST_F(JournalWindowTest, ResizeKeepsTheWidthAndMovesTheChildren) {
  Lines(30);
  CJournalGump* j = Open();
  // Positions are kept in child order and compared by index below, so a resize must not reorder
  // the children.
  std::vector<std::pair<int32_t, int32_t>> before;
  for (CGump* c = j->firstChild; c; c = c->next) before.emplace_back(c->x, c->y);
  const int32_t trackEnd = j->thumb->maximumY;
  // The width is fixed at 280 and 300 is the smallest height, so this call changes neither.
  j->Resize(999, 200, 0);
  EXPECT_EQ(j->width, 280);
  EXPECT_EQ(j->height, 300);
  j->Resize(999, 360, 0);
  EXPECT_EQ(j->width, 280);
  EXPECT_EQ(j->height, 360);
  EXPECT_EQ(j->viewBottom, 282);
  EXPECT_EQ(j->thumb->maximumY, trackEnd + 60);
  size_t i = 0;
  for (CGump* c = j->firstChild; c; c = c->next, ++i) {
    // Children that started below 150, half the first height, move down by the 60 pixels added;
    // the others stay. The thumb is left out because its place depends on the text.
    const bool lower = before[i].second > 150;
    EXPECT_EQ(c->x, before[i].first);
    if (c != j->thumb) {
      EXPECT_EQ(c->y, before[i].second + (lower ? 60 : 0)) << i;
    }
  }
  EXPECT_EQ(j->FrameImage(0)->height, 360);
  // 211 of 300 pixels are shown, so 89 lie above the view: entry 8 and 9 hidden rows.
  EXPECT_EQ(j->firstShown, 8);  // 210 pixels of space
}

TEST_F(JournalWindowTest, DoubleClickReleaseRestoresTheMinimisedWindow) {
  CJournalGump* j = Open();
  j->Minimize();
  ASSERT_TRUE(j->minimized);
  EXPECT_TRUE(j->HitTest(1, 1));
  // The fake clock stands still, so the two clicks fall within the double-click time. The first
  // must leave the window minimised, and the release of the second restores it.
  j->HandleLeftButtonDown(1, 1);
  j->HandleLeftButtonUp(1, 1);
  EXPECT_TRUE(j->minimized);
  j->HandleLeftButtonDown(1, 1);
  j->HandleLeftButtonUp(1, 1);
  EXPECT_FALSE(j->minimized);
  EXPECT_EQ(j->x, 10);
}

TEST_F(JournalWindowTest, RightClickCloses) {
  CJournalGump* j = Open();
  // The handle turns null when the window is deleted, so the freed pointer itself is not read.
  GumpHandle h(j);
  j->HandleRightButtonUp(1, 1);
  EXPECT_EQ(h.Get(), nullptr);
}

// ---- pixels ------------------------------------------------------------------------

TEST_F(JournalWindowTest, FrameAndLinesInTheirFontsAndColours) {
  // Hue 30 sits at index 29, and only its level 30 is set to green, so a green pixel proves both
  // the hue and the level used.
  HueTable[29].colours[30] = 0x03E0;
  AddJournalLine("AB", 0);
  AddJournalLineWide(u"AB", 30);
  CJournalGump* j = Open();
  const GumpImage* image = j->FrameImage(0);
  // The frame: the top piece and the bottom piece.
  EXPECT_EQ(image->At(5, 12), kTop);
  // The bottom piece is 40 tall and covers rows 260 to 299 of the 300-pixel window.
  EXPECT_EQ(image->At(5, 285), kBottom);
  // The 8-bit line in ASCII font 9 at the view's top-left.
  EXPECT_EQ(image->At(j->viewLeft, j->viewTop), kAsciiInk);
  // Two glyphs of 5 x 10 cover columns and rows 0 to 9, so this is the last pixel of the B.
  EXPECT_EQ(image->At(j->viewLeft + 9, j->viewTop + 9), kAsciiInk);
  // The UTF-16 line below it in colour 30 of its hue.
  bool green = false;
  // The sparse glyphs are not solid blocks, so a small area is searched instead of testing one
  // fixed pixel.
  for (int y = j->viewTop + 10; y < j->viewTop + 30 && !green; ++y)
    for (int x = j->viewLeft; x < j->viewLeft + 20 && !green; ++x)
      green = image->At(x, y) == 0x03E0;
  EXPECT_TRUE(green);
  // In the presented frame at its place; the frame is kept as a PNG for a
  // person to look at.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  int32_t fw = 0, fh = 0;
  const uint16_t* frame = KeptFramePixels(fw, fh);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(fw, 640);
  // Screen position is the window's 10, 10 plus the view's offset, in rows of 640 pixels.
  EXPECT_EQ(frame[size_t(10 + j->viewTop) * 640 + size_t(10 + j->viewLeft)], kAsciiInk);
  EXPECT_EQ(frame[size_t(10 + 285) * 640 + 15], kBottom);
  const std::string dir = testsupport::TestOutputDir();
  EXPECT_TRUE(WriteLastFrameScreenshot(dir + "/journal_window.png"));
  // The hue table is global, so the entry is cleared for the tests that follow.
  HueTable[29] = HueEntry{};
}

// ---- against the scripted shard -------------------------------------------------------

class JournalShardTest : public JournalWindowTest {
 protected:
  // The cipher settings are saved first and replaced before the link is made, so client and shard
  // agree from the first byte.
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    JournalWindowTest::SetUp();
  }
  void TearDown() override {
    // The base goes first so the window is gone before the world objects and the player are
    // deleted.
    JournalWindowTest::TearDown();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  CipherSettings savedSettings_;
};

TEST_F(JournalShardTest, ASpeechLineFromTheShardIsTheJournalWindowsLastLine) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  shard::GameShardLink* links[] = {&link};
  // Serial 0x456 and body 0x190 are the same as in the packet below, so the speech belongs to a
  // mobile that exists.
  auto* mobile = new CMobile(0x456, 0x190, 0);
  mobile->screenRect = {200, 150, 240, 210};
  RegisterJournalWindowCreator();
  CGump* opened = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->IsJournalGump());
  auto* j = static_cast<CJournalGump*>(opened);
  // Twenty rows are more than the view can show, so the window has to scroll for the line from the
  // shard to be seen.
  for (int i = 0; i < 20; ++i) AddJournalLine("earlier " + std::to_string(i), 0);

  // Fourteen bytes of header; the two zeros after the id are the length, filled in once the size
  // is known.
  std::vector<uint8_t> b = {0x1C, 0, 0, 0, 0, 0x04, 0x56, 0x01, 0x90, 0, 0, 0, 0, 3};
  const std::string name = "Ann";
  // The name field is always 30 bytes, so "Ann" is padded with 27 zeros.
  for (size_t i = 0; i < 30; ++i) b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
  for (char c : std::string("hello there")) b.push_back(uint8_t(c));
  b.push_back(0);
  // Big-endian length of the whole packet: 14 + 30 + 11 + 1 is 56, so the bytes are 0 and 56.
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
  // The condition never holds, so this runs to its limit and lets traffic from entering the world
  // settle before the speech is sent.
  shard::PumpAllUntil(links, [] { return false; }, 5);
  link.Shard().Send(b);
  // Twenty lines were added locally, so the count reaches 21 only once the shard's line has been
  // received and handled.
  ASSERT_TRUE(shard::PumpAllUntil(links, [] { return JournalCount() >= 21; }));
  EXPECT_EQ(JournalEntries().back().text, "Ann: hello there");
  // The window follows: the newest line is drawn last, at the view's bottom.
  JournalViewState expected;
  expected.viewLeft = j->viewLeft;
  expected.viewRight = j->viewRight;
  expected.viewTop = j->viewTop;
  expected.viewBottom = j->viewBottom;
  // With 21 lines, 210 - 151 leaves 59 pixels above the view: entry 5 with 9 rows hidden.
  ScrollJournalViewToEnd(expected);
  EXPECT_EQ(j->firstShown, expected.firstShown);
  EXPECT_EQ(j->hiddenPixels, expected.hiddenPixels);
  // Adds up the heights from the first shown entry to the one before the newest, so y ends as the
  // newest line's top. Here that is 68 - 9 + 15 * 10 = 209, and its last row, 218, lies above the
  // view's bottom at 222.
  int32_t y = j->viewTop - j->hiddenPixels;
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  for (size_t i = size_t(j->firstShown); i + 1 < entries.size(); ++i)
    y += JournalEntryHeight(*entries[i], j->WrapWidth());
  EXPECT_LE(y + JournalEntryHeight(*entries.back(), j->WrapWidth()) - 1, j->viewBottom);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  int32_t fw = 0, fh = 0;
  const uint16_t* frame = KeptFramePixels(fw, fh);
  ASSERT_NE(frame, nullptr);
  // The top-left pixel of the newest line on the screen, which shows that the packet's text was
  // really painted and not only stored.
  EXPECT_EQ(frame[size_t(j->y + y) * size_t(fw) + size_t(j->x + j->viewLeft)], kAsciiInk);
  EXPECT_TRUE(link.Connected());
}

}  // namespace
