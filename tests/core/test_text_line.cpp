// ReadTextLine: line ends, the length limit and end of file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/text_line.h"

namespace {

// An empty result can be a blank line or the end of the file, so the loop watches the file
// position instead: a blank line still consumes its line end, the end of the file consumes
// nothing. The limit ends the loop if reading never stops.
std::vector<std::string> AllLines(const std::string& content, size_t limit = 20) {
  std::FILE* f = tmpfile();
  std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  std::vector<std::string> lines;
  while (lines.size() < limit) {
    const long before = std::ftell(f);
    const char* line = ReadTextLine(f);
    if (std::ftell(f) == before) break;
    lines.emplace_back(line);
  }
  std::fclose(f);
  return lines;
}

// The label becomes part of the test's name, so it is restricted to letters, digits and
// underscores.
struct LineCase {
  const char* label;
  std::string content;
  std::vector<std::string> lines;
};

class ReadTextLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadTextLineTest, SplitsLines) { EXPECT_EQ(AllLines(GetParam().content), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextLineTest,
    ::testing::Values(LineCase{"Lf", "a\nb\n", {"a", "b"}}, LineCase{"CrLf", "a\r\nb", {"a", "b"}},
                      LineCase{"LfCr", "a\n\rb", {"a", "b"}},
                      LineCase{"CrCrIsTwoLines", "a\r\rb", {"a", "", "b"}},
                      LineCase{"LfLfIsTwoLines", "a\n\nb", {"a", "", "b"}},
                      LineCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

TEST(ReadTextLine, LongLineIsCutTo254BytesAndTheRestDropped) {
  const std::string content = std::string(300, 'x') + "\nnext\n";
  // The first line loses its last 46 bytes. Were they left in the file, they would come back as a
  // third line before "next".
  const auto lines = AllLines(content);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(254, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(ReadTextLine, EndOfFileAndNullFileGiveEmptyText) {
  EXPECT_STREQ(ReadTextLine(nullptr), "");
  std::FILE* f = tmpfile();
  EXPECT_STREQ(ReadTextLine(f), "");
  std::fclose(f);
}

}  // namespace
