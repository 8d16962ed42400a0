// The hue table from hues.mul and the colour texts of configuration files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/hues.h"
#include "core/process.h"
#include "platform/registry.h"
#include "tests/support/startup_data.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// The expected value is a 15-bit colour with five bits each for red, green and blue, red highest.
struct ColourCase {
  const char* text;
  int32_t expected;
};

class ColourTextTest : public ::testing::TestWithParam<ColourCase> {};

// "#FF8000" gives red 255 >> 3 = 31, green 128 >> 3 = 16 and blue 0, so 31 << 10 plus 16 << 5 is
// 0x7E00. Decimal 16744448 is 0xFF8000 and packs alike, while -5 comes back unpacked. A pair that
// is not hex counts as 0.
TEST_P(ColourTextTest, Parses) {
  EXPECT_EQ(ParseColourText(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourTextTest,
    ::testing::Values(ColourCase{"#FF8000", 0x7E00}, ColourCase{"#ff8000", 0x7E00},
                      ColourCase{"#zz8000", 0x0200}, ColourCase{"#f8f8f8", 0x7FFF},
                      ColourCase{"16744448", 0x7E00}, ColourCase{"0", 0},
                      ColourCase{"-5", -5}, ColourCase{"abc", 0},
                      // Ends at the end of the text: the missing digits are 0.
                      ColourCase{"#F", 0x7800}, ColourCase{"#", 0}, ColourCase{"", 0}));

class HuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    testsupport::UseDataRoot(dir_.Path());
  }
  // The loaded files and the command line live outside the fixture, so they are reset here to keep
  // one test's data root from reaching the next.
  void TearDown() override {
    FileManager::shutdown();
    SetRawCommandLine("");
  }
  testsupport::TempDir dir_;
};

// The table has 3000 entries whatever the file holds, so 2999 is blank but present and 3000 is
// null.
TEST_F(HuesTest, ZeroAndHighBitColoursBecomeOneAndShortFilesLeaveTheRestBlank) {
  std::vector<testsupport::HueRecord> hues(800);
  hues[0].tableStart = 0x1234;
  // A colour with the top bit set is replaced by 1, not masked, and 0x7C00 on the next line must
  // survive unchanged.
  hues[5].colours[3] = 0x8001;
  hues[5].colours[4] = 0x7C00;
  hues[799].name = "Last";
  ASSERT_TRUE(testsupport::WriteHues(dir_.File("hues.mul"), hues));  // 100 groups
  LoadHues();
  const HueEntry* first = GetHueEntry(0);
  EXPECT_EQ(first->tableStart, 0x1234);
  for (uint16_t c : first->colours) EXPECT_EQ(c, 1);
  EXPECT_EQ(GetHueEntry(5)->colours[3], 1);
  EXPECT_EQ(GetHueEntry(5)->colours[4], 0x7C00);
  EXPECT_STREQ(GetHueEntry(799)->name, "Last");
  for (uint16_t c : GetHueEntry(2999)->colours) EXPECT_EQ(c, 1);
  EXPECT_EQ(GetHueEntry(800)->tableStart, 0);
  EXPECT_EQ(GetHueEntry(3000), nullptr);
  EXPECT_EQ(GetHueEntry(-1), nullptr);
}

TEST_F(HuesTest, MissingOrTruncatedFileIsSafe) {
  LoadHues();
  EXPECT_EQ(GetHueEntry(0)->colours[0], 1);
  std::vector<uint8_t> bytes = testsupport::EncodeHues(std::vector<testsupport::HueRecord>(8));
  bytes.resize(4 + 88 + 40);  // one hue and part of the next
  // The group header takes 4 bytes and a hue's colours 32 * 2 = 64, so this is the low byte of the
  // first hue's tableStart.
  bytes[4 + 64] = 0x77;
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("hues.mul"), bytes));
  LoadHues();
  EXPECT_EQ(GetHueEntry(0)->tableStart, 0x77);
  EXPECT_EQ(GetHueEntry(1)->tableStart, 0);
}

}  // namespace
