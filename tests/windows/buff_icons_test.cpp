// Packet 0xDF into the real buff repository with a fake calendar clock, and
// the buff-icon window: layout, orientations, rotation, hover, hit-testing
// and the HTML tooltip.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/language.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tools/desktop.h"
#include "ui/button.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "windows/buff_icons.h"
#include "windows/game_windows.h"
#include "world/timers.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

// The clock stands still at this value through each test, since SetUp sets it to 5000 and no test
// changes it. That is why a tooltip can be expected to show a buff's full duration as its time
// left.
int64_t g_seconds = 5000;
int64_t FakeCalendar() { return g_seconds; }

// The expected positions are built from these sizes plus a gap of 3: icons follow each other every
// 23 pixels along a horizontal bar and every 21 along a vertical one.
constexpr int32_t kIconW = 20, kIconH = 18;
constexpr int32_t kButtonW = 10, kButtonH = 8;
// Background art by orientation (0..3) and its size.
constexpr int32_t kBgVerticalW = 34, kBgVerticalH = 90;
constexpr int32_t kBgHorizontalW = 90, kBgHorizontalH = 34;

// Numbers go into the packet high byte first. Text units do not: PutText writes them low byte
// first.
void Be16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, uint16_t(v >> 16));
  Be16(b, uint16_t(v));
}

// One buff record as the packet carries it. The default title and description are entries of the
// cliloc table that SetUp writes, so a record left as it is still gives readable text. The
// description takes two arguments, which come from second, separated by a tab.
struct Record {
  uint16_t sub = 0, comp = 0, key = 0, value = 0;
  uint16_t duration = 0;
  uint32_t title = 1075655, description = 1075656, third = 0;
  std::u16string second;  // the description's arguments, terminator included in the count
  uint16_t l2 = 0xFFFF;   // the count sent; 0xFFFF: the text's length
  std::u16string first, last;
};

// The count is in 16-bit units, not bytes, and is written as given even when it disagrees with the
// text. That lets a test claim more text than the packet holds.
void PutText(Bytes& b, const std::u16string& text, uint16_t count) {
  Be16(b, count);
  for (char16_t c : text) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
}

// The count is independent of how many records are appended, so a test can announce 0 records or
// more than the reader accepts. With three empty texts a record takes 35 bytes: 29 of fixed fields
// and three counts of two bytes each.
Bytes BuffPacket(uint16_t type, uint16_t count, const std::vector<Record>& records) {
  Bytes b{0xDF, 0, 0};
  Be32(b, 0x00001234);
  Be16(b, type);
  Be16(b, count);
  for (const Record& r : records) {
    Be16(b, r.sub);
    Be16(b, r.comp);
    Be16(b, r.key);
    Be16(b, r.value);
    b.insert(b.end(), {1, 2, 0, 3});
    Be16(b, r.duration);
    b.insert(b.end(), {0, 0, 0});
    Be32(b, r.title);
    Be32(b, r.description);
    Be32(b, r.third);
    PutText(b, r.first, uint16_t(r.first.size()));
    PutText(b, r.second, r.l2 == 0xFFFF ? uint16_t(r.second.size()) : r.l2);
    PutText(b, r.last, uint16_t(r.last.size()));
  }
  // The length can only be filled in here, once all texts are in. It covers the whole packet,
  // including the first byte and the length field itself.
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
  return b;
}

// Reads up to the first zero unit, and gives up after 102 units so that text without a terminator
// cannot make the loop run on.
std::u16string Narrow16(const uint16_t* units) {
  std::u16string s;
  for (size_t i = 0; i < 102 && units[i] != 0; ++i) s += units[i];
  return s;
}

// Each unit is cut down to one byte, so the result is right for ASCII text only, which is all the
// expected tooltips contain.
std::string Utf8(const CWideString& w) {
  std::string s;
  for (int32_t i = 0; i < w.Length(); ++i) s += char(w.CStr()[i]);
  return s;
}

// Binary mode keeps the \r\n line ends, so a test can compare the whole file byte for byte with
// what it wrote.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class BuffTest : public ::testing::Test {
 protected:
  // The order matters: the language list and cliloc file must be on disk before the data root is
  // set and the tables are loaded, and the art is registered once the gump system is up. The
  // clock, timers and repository are reset first so nothing carries over from an earlier test.
  void SetUp() override {
    g_seconds = 5000;
    platform::SetCalendarSource(&FakeCalendar);
    g_TimerManager.ResetForTests();
    CDataRepository::Clear();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(wd_.Path()));
    using namespace testsupport;
    WriteBytes(wd_.Path() + "/language/langcode.iff",
               LanguageListIff({{"ENU", 101, "English", "US"}}));
    WriteBytes(wd_.Path() + "/cliloc.enu",
               ClilocFile({{1075655, "Strength"},
                           {1075656, "+~1_val~ str for ~2_t~"},
                           {1075611, "Time Left: ~1_seconds~"},
                           {1075891, "Buffs"}}));
    setenv("LANG", "en_US", 1);
    testsupport::UseDataRoot(wd_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitLanguages();
    LoadClilocAndStringTables();
    platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    // Each icon art has its own colour, so a single pixel tells which icon was drawn at a place.
    testdata::RegisterSolidGumpArt(30010, kIconW, kIconH, 0x001F);
    testdata::RegisterSolidGumpArt(30028, kIconW, kIconH, 0x03E0);
    testdata::RegisterSolidGumpArt(30085, kButtonW, kButtonH, 0x7C00);
    testdata::RegisterSolidGumpArt(30089, kButtonW, kButtonH, 0x7FE0);
    testdata::RegisterSolidGumpArt(30081, kBgVerticalW, kBgVerticalH, 0x1111);
    testdata::RegisterSolidGumpArt(30079, kBgVerticalW, kBgVerticalH, 0x1111);
    testdata::RegisterSolidGumpArt(30080, kBgHorizontalW, kBgHorizontalH, 0x1111);
    testdata::RegisterSolidGumpArt(30082, kBgHorizontalW, kBgHorizontalH, 0x1111);
    // A start near the bottom edge of the 480-pixel screen: even the smallest horizontal window,
    // 34 high, would end at 484 if it were left at y 450.
    g_BuffIconsGumpX = 10;
    g_BuffIconsGumpY = 450;
    g_BuffGumpReopenRequested = false;
  }
  // The gump system goes down first, while the repository, art and data files still exist. The
  // calendar source is put back so that later tests in the process do not read the fake clock.
  void TearDown() override {
    ShutdownGumpSystem();
    g_BuffIconsGump = nullptr;
    CDataRepository::Clear();
    g_TimerManager.ResetForTests();
    FreeClilocTable();
    ShutdownDataFiles();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    platform::SetCalendarSource(nullptr);
    ResetConfigState();
    ResetConfigDefaults();
  }
  // Must be called before Open, which reads the option. The temporary stream is closed at the end
  // of the statement, so the file is complete by then. Opening it also truncates it, which drops
  // any other option written earlier.
  void SetOrientation(const char* value) {
    std::ofstream(wd_.Path() + "/vl.cfg", std::ios::binary)
        << "BuffIconsGumpOrientation=" << value << "\r\n";
  }
  static CBuffIconsGump* Open() {
    OpenBuffIconsGump();
    return g_BuffIconsGump;
  }
  // The s suffix keeps the embedded zero, so the argument text counts six units: five characters
  // and the terminator.
  static void Add(uint16_t type, uint16_t duration = 0, uint16_t comp = 0) {
    Record r;
    r.comp = comp;
    r.duration = duration;
    r.second = u"5\tten\0"s;
    ReadBuffPacket(BuffPacket(type, 1, {r}));
  }
  testsupport::ScopedWorkingDir wd_;
};

TEST_F(BuffTest, ThePacketReaderAppliesRecordsAndRemoves) {
  struct Case {
    const char* name;
    uint16_t type, count;
    size_t records;
    int32_t applied;
    size_t stored;
  };
  // The cases share the repository and depend on their order. The first leaves one record of type
  // 1001, the second removes it and counts as one applied, and the third then finds an empty
  // repository and leaves only type 1002.
  for (const Case& c : {Case{"25 records read as 20", 1001, 25, 25, 20, 1},
                        Case{"a count of 0 removes the type", 1001, 0, 0, 1, 0},
                        Case{"a record cut short ends the packet", 1002, 3, 3, 2, 1}}) {
    std::vector<Record> records(c.records);
    for (size_t i = 0; i < records.size(); ++i) records[i].description = uint32_t(100 + i);
    Bytes packet = BuffPacket(c.type, c.count, records);
    // Five bytes reach only into the last record, whose three empty texts alone take six. With 25
    // records the cut lies beyond the 20 that are read; with 3 it spoils the third, so two are
    // applied. The length is rewritten to match the shorter packet.
    if (c.applied < int32_t(c.records)) {
      packet.resize(packet.size() - 5);
      packet[1] = uint8_t(packet.size() >> 8);
      packet[2] = uint8_t(packet.size());
    }
    EXPECT_EQ(ReadBuffPacket(packet), c.applied) << c.name;
    EXPECT_EQ(CDataRepository::Records().size(), c.stored) << c.name;
    // Records of one type replace each other, so the one stored must be the last applied:
    // description 119 after 20 records, 101 after two.
    if (c.stored && c.applied > 1) {
      EXPECT_EQ(CDataRepository::Records().back().descriptionCliloc, 100 + c.applied - 1) << c.name;
    }
  }
}

TEST_F(BuffTest, TextCountsAreConsumedInFull) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string kept;
  };
  // Longer than what is kept: 99 units are stored, but all 150 must still be skipped for the next
  // record to be read from the right place.
  const std::u16string longText(150, u'x');
  for (const Case& c : {Case{"count 0", u"", u""}, Case{"count 1", u"a", u""},
                        Case{"count 3", u"abc", u"ab"},
                        Case{"count 150", longText, std::u16string(99, u'x')}}) {
    CDataRepository::Clear();
    Record first;
    // The count includes the terminator, so the last unit sent is always given up: "abc" is kept
    // as "ab", and a lone "a" as nothing. The texts before and after it must be skipped without
    // ending up in the arguments.
    first.second = c.text;
    first.first = u"ignored";
    first.last = u"also";
    Record next;
    next.description = 4242;
    next.second = u"n\0"s;
    // Both records land (the second replaces the first's record).
    ReadBuffPacket(BuffPacket(1001, 1, {first}));
    ASSERT_EQ(CDataRepository::Records().size(), 1u) << c.name;
    EXPECT_EQ(Narrow16(CDataRepository::Records()[0].descriptionArgs), c.kept) << c.name;
    // The second record is found only if every text of the first was consumed to its end; one unit
    // too few or too many would shift all its fields.
    EXPECT_EQ(ReadBuffPacket(BuffPacket(1001, 2, {first, next})), 2) << c.name;
    EXPECT_EQ(CDataRepository::Records()[0].descriptionCliloc, 4242) << c.name;
    EXPECT_EQ(Narrow16(CDataRepository::Records()[0].descriptionArgs), u"n") << c.name;
  }
  // A count running past the packet reads nothing beyond it.
  Record cut;
  cut.second = u"ab";
  cut.l2 = 60000;
  EXPECT_EQ(ReadBuffPacket(BuffPacket(1005, 1, {cut})), 0);
}

TEST_F(BuffTest, IconsArtsAndWindowSizes) {
  SetOrientation("2");
  CBuffIconsGump* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x, 10);
  EXPECT_EQ(w->orientation, 2);
  Add(1003);
  Add(1004);
  EXPECT_TRUE(w->icons.empty());  // no art for these types
  // The record names component 1009, and the icon's art follows that rather than the type 1005.
  Add(1005, 0, 1009);
  ASSERT_EQ(w->icons.size(), 1u);
  EXPECT_EQ(w->icons[0].iconArt, 30010);  // the component's art
  Add(1001, 30);
  Add(1006);
  // Three icons: the background alone (grown by 20 along the bar).
  EXPECT_EQ(w->width, kBgHorizontalW + 20);
  EXPECT_EQ(w->height, kBgHorizontalH);
  // The fourth icon adds its own step of 23 and another 20 along the bar, 110 to 153, and 20
  // across it, 34 to 54.
  Add(1007);
  EXPECT_EQ(w->width, kBgHorizontalW + 20 + kIconW + 3 + 20);
  EXPECT_EQ(w->height, kBgHorizontalH + 20);
  // Back at three icons only the step of 23 is given up, so the window is 130 by 54 and not the
  // 110 by 34 it had before the fourth icon came.
  ReadBuffPacket(BuffPacket(1007, 0, {}));
  EXPECT_EQ(w->icons.size(), 3u);
  EXPECT_EQ(w->width, kBgHorizontalW + 20 + 20);
  EXPECT_EQ(w->height, kBgHorizontalH + 20);
  // The window stays on the screen, and the icons are drawn at their steps.
  EXPECT_LE(w->y + w->height, 480);
  const GumpImage* image = w->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->At(20, 7), 0x001F);
  EXPECT_EQ(image->At(20 + kIconW + 3, 7), 0x03E0);
  // The close-all sweeps leave it; a right click deletes it.
  CloseDisposableGumps();
  CloseDisposableGumpsReplying();
  ASSERT_EQ(g_BuffIconsGump, w);
  // The click deletes the window, so w must not be used from here on; only the global pointer can
  // be checked.
  w->HandleRightButtonUp(1, 1);
  EXPECT_EQ(g_BuffIconsGump, nullptr);
}

// The minor-axis option is written back whenever it is not 1, also when the
// file names no value for it.
TEST_F(BuffTest, TheMinorAxisOptionIsWrittenBackWhenNotOne) {
  struct Case {
    const char* file;
    bool written;
    const char* line;
  };
  const Case cases[] = {
      {"BuffIconsGumpOrientation=2\r\n", true, "BuffIconsGumpMinMinorAxisSize=2"},
      {"BuffIconsGumpMinMinorAxisSize=5\r\n", false, "BuffIconsGumpMinMinorAxisSize=5"},
      // The store keeps the option at 2 or more: a 1 in the file is rewritten.
      {"BuffIconsGumpMinMinorAxisSize=1\r\n", true, "BuffIconsGumpMinMinorAxisSize=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case starts from the default options rather than from what the case before it read.
    ResetConfigState();
    ResetConfigDefaults();
    std::ofstream(wd_.Path() + "/vl.cfg", std::ios::binary) << c.file;
    CBuffIconsGump* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string text = ReadFile(wd_.Path() + "/vl.cfg");
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // A value that needs no change leaves the file exactly as it was, with nothing added or
    // reordered.
    if (!c.written) {
      EXPECT_EQ(text, c.file);
    }
    // The window has to go before the next case, so that Open builds a new one from the new file.
    delete w;
  }
}

TEST_F(BuffTest, OrientationOutOfRangeIsRewrittenAndRotationReopens) {
  SetOrientation("7");
  CBuffIconsGump* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->orientation, 1);
  EXPECT_NE(ReadFile(wd_.Path() + "/vl.cfg").find("BuffIconsGumpOrientation=1"), std::string::npos);
  delete w;

  SetOrientation("3");
  w = Open();
  ASSERT_EQ(w->orientation, 3);
  Add(1001, 30);
  g_BuffIconsGumpX = 100;
  g_BuffIconsGumpY = 200;
  // Copied before the click, because the expected position needs the old layout and the window is
  // deleted by then.
  const int32_t W = w->layoutWidth, H = w->layoutHeight, bh = w->backgroundHeight;
  // The handle turns null when the button is deleted, which shows the deletion without touching
  // the dead object.
  GumpHandle button(w->rotationButton);
  ASSERT_NE(button.Get(), nullptr);
  auto* b = static_cast<CButtonGump*>(button.Get());
  b->HandleLeftButtonDown(1, 1);
  b->HandleLeftButtonUp(1, 1);  // the callback deletes the window and the button
  EXPECT_EQ(button.Get(), nullptr);
  EXPECT_EQ(g_BuffIconsGump, nullptr);
  EXPECT_TRUE(g_BuffGumpReopenRequested);
  // Rotation steps to the next orientation and wraps, so 3 is followed by 0. The new value is
  // already saved before the window is reopened.
  EXPECT_NE(ReadFile(wd_.Path() + "/vl.cfg").find("BuffIconsGumpOrientation=0"), std::string::npos);
  EXPECT_EQ(g_BuffIconsGumpX, 100 + W - kButtonW - bh + 5);
  EXPECT_EQ(g_BuffIconsGumpY, 200 + kButtonH + H - W);
  // The frame step reopens it there, in the new orientation, with its buffs.
  g_BuffGumpReopenRequested = false;
  w = Open();
  EXPECT_EQ(w->orientation, 0);
  EXPECT_EQ(w->x, g_BuffIconsGumpX);
  ASSERT_EQ(w->icons.size(), 1u);
  // The buff was sent with a duration of 30, so the rebuilt icon must have a timer again.
  EXPECT_NE(w->icons[0].timerId, -1);
}

TEST_F(BuffTest, TheTooltipGivesTitleDescriptionAndTheWholeTimeLeft) {
  SetOrientation("2");
  CBuffIconsGump* w = Open();
  // With the window at (0, 0), window and screen coordinates are the same, so the points below
  // hold in either.
  w->MoveTo(0, 0, 1, nullptr, 0);
  Record timed;
  timed.duration = 12345;
  timed.second = u"5\tten\0"s;
  ReadBuffPacket(BuffPacket(1001, 1, {timed}));
  Record untimed;
  // The duration stays 0, and such a buff gets no time-left line in its tooltip.
  untimed.second = u"7\tone\0"s;
  ReadBuffPacket(BuffPacket(1009, 1, {untimed}));
  ASSERT_EQ(w->icons.size(), 2u);
  CWideString text;
  // The first icon (orientation 2: from (20, 7) to the right).
  EXPECT_EQ(Utf8(w->GetToolTipString(text, 25, 10)),
            "<body align=left><B>Strength</B><br>+5 str for ten<br>Time Left: 12345</body>");
  EXPECT_EQ(Utf8(w->GetToolTipString(text, 25 + kIconW + 3, 10)),
            "<body align=left><B>Strength</B><br>+7 str for one</body>");
  // Outside every icon: the window's own text.
  EXPECT_EQ(Utf8(w->GetToolTipString(text, 1, 1)), "Buffs");
}

TEST_F(BuffTest, HoverShowsTheButtonsOtherArtAndLeavingRestoresIt) {
  CBuffIconsGump* w = Open();
  // Moved away from the corner so that the point (5, 5) used below lies outside the window.
  w->MoveTo(100, 100, 1, nullptr, 0);
  CGump* button = w->rotationButton;
  int32_t bx = 0, by = 0;
  button->LocalToScreen(bx, by);
  OnMouseMove(bx + 2, by + 2);
  w->HandleMouseTick();
  EXPECT_EQ(button->artId, 30089);
  // Leaving fast: the next draw restores the art even without a tick.
  OnMouseMove(5, 5);
  // No mouse tick runs between the move and this call, so drawing alone has to notice that the
  // pointer has left.
  w->Draw(GumpRect{0, 0, 640, 480});
  EXPECT_EQ(button->artId, 30085);
  EXPECT_FALSE(w->buttonHovered);
}

TEST_F(BuffTest, IconIndexAtForEachOrientation) {
  for (const char* o : {"0", "1", "2", "3"}) {
    SetOrientation(o);
    // A new window shows the buffs still stored, so those of the previous orientation must go or
    // the icons would not be the two added here.
    CDataRepository::Clear();
    CBuffIconsGump* w = Open();
    Add(1001);
    Add(1005, 0, 1009);
    ASSERT_EQ(w->icons.size(), 2u);
    // Read after both buffs are added, because orientations 0 and 3 count their icons from the far
    // edge and the layout size can change with the icons.
    const int32_t W = w->layoutWidth, H = w->layoutHeight;
    int32_t first[2] = {}, second[2] = {};
    // The bar runs upwards in 0, downwards in 1, to the right in 2 and to the left in 3. The
    // points lie just inside the icons: in orientation 2 the first icon starts at (20, 7) and is
    // probed at (21, 8), the second at (44, 8).
    switch (w->orientation) {
      case 0:
        first[0] = 8, first[1] = H - 20;
        second[0] = 8, second[1] = H - 20 - (kIconH + 3);
        break;
      case 1:
        first[0] = 26, first[1] = 26;
        second[0] = 26, second[1] = 26 + kIconH + 3;
        break;
      case 2:
        first[0] = 21, first[1] = 8;
        second[0] = 21 + kIconW + 3, second[1] = 8;
        break;
      default:
        first[0] = W - 20, first[1] = 8;
        second[0] = W - 20 - (kIconW + 3), second[1] = 8;
        break;
    }
    EXPECT_EQ(w->IconIndexAt(first[0], first[1]), 0) << o;
    EXPECT_EQ(w->IconIndexAt(second[0], second[1]), 1) << o;
    EXPECT_EQ(w->IconIndexAt(-5, -5), -1) << o;
    delete w;
  }
}

}  // namespace
