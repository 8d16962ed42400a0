// Localised string tables: which file is read, caching and reloading, and
// the per-string extras, with malformed counts kept inside the arrays.
#include <gtest/gtest.h>

#include <string>

#include "core/iff_reader.h"
#include "core/language.h"
#include "core/report.h"
#include "core/string_table.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"

namespace {

using testsupport::StringTableIff;
using testsupport::StringTableContents;

std::string Narrow(const CWideString* s) {
  if (!s) return "(null)";
  std::string out;
  for (const char16_t* p = s->CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

testsupport::Bytes TableSaying(const std::string& text, const std::string& code = "deu") {
  StringTableContents contents;
  contents.code = code;
  contents.texts = {text};
  return StringTableIff(contents);
}

class StringTableTest : public DataDirTest {
 protected:
  // French is the chosen language, so the fallbacks are French, then English.
  void ChooseFrench() {
    Write("language/langcode.iff", testsupport::LanguageListIff({{"fra", 1, "French", "France"}}));
    setenv("LANG", "fr_FR", 1);
    InitLanguages();
    ASSERT_STREQ(GetLanguageCode(), "fra");
  }
};

TEST_F(StringTableTest, FileChoiceFollowsTheFallbackOrder) {
  ChooseFrench();
  const char* order[] = {"tips.deu", "language/tips.deu", "tips.fra",
                         "language/tips.fra", "tips.enu", "language/tips.enu"};
  // With every file from position k on present, position k is read.
  for (int k = 5; k >= 0; --k) {
    Write(order[k], TableSaying(order[k], k < 2 ? "deu" : k < 4 ? "fra" : "enu"));
    FreeStringTables();
    CStringTable* table = GetStringTable("tips", "deu", nullptr, false, false, false);
    ASSERT_NE(table, nullptr) << k;
    EXPECT_EQ(Narrow(table->FindEntry(0)), order[k]);
  }
  // Exact lookups never fall back.
  // (A file removed while the client runs is an error of its own: start
  // afresh, as after a restart.)
  for (int k = 0; k < 2; ++k) Remove(order[k]);
  RestartFileManager();
  FreeStringTables();
  EXPECT_EQ(GetStringTable("tips", "deu", nullptr, false, false, true), nullptr);
  EXPECT_NE(GetStringTable("tips", "deu", nullptr, false, false, false), nullptr);
}

TEST_F(StringTableTest, LoadedTablesAreKeptUntilReloaded) {
  ChooseFrench();
  Write("chat.fra", TableSaying("first", "fra"));
  CStringTable* first = GetStringTable("chat", "fra", "table", false, false, true);
  ASSERT_NE(first, nullptr);
  Write("chat.fra", TableSaying("second", "fra"));
  EXPECT_EQ(GetStringTable("Chat", "FRA", "table", false, false, true), first);
  EXPECT_EQ(Narrow(first->FindEntry(0)), "first");
  EXPECT_EQ(FindStringTable("chat", "fra", "other", true), nullptr);
  CStringTable* again = GetStringTable("chat", "fra", "table", true, false, true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Narrow(again->FindEntry(0)), "second");
  EXPECT_EQ(GetStringTable("absent", "fra", nullptr, false, false, false), nullptr);
}

// A table that no file holds is not searched for again on every lookup,
// until the search paths change.
TEST_F(StringTableTest, AnAbsentTableIsRememberedUntilTheSearchPathsChange) {
  ChooseFrench();
  EXPECT_EQ(GetStringTable("gt_5000", "fra", nullptr, false, false, false), nullptr);
  Write("gt_5000.fra", TableSaying("late", "fra"));
  EXPECT_EQ(GetStringTable("gt_5000", "fra", nullptr, false, false, false), nullptr);
  // Asking with reload looks again.
  EXPECT_NE(GetStringTable("gt_5000", "fra", nullptr, true, false, false), nullptr);

  EXPECT_EQ(GetStringTable("gt_4000", "fra", nullptr, false, false, false), nullptr);
  Write("gt_4000.fra", TableSaying("added", "fra"));
  testsupport::TempDir other;
  FileManager::addSearchPath((other.Path() + "/").c_str());
  CStringTable* table = GetStringTable("gt_4000", "fra", nullptr, false, false, false);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Narrow(table->FindEntry(0)), "added");
}

TEST(StringTable, ExtrasArePerString) {
  StringTableContents contents;
  contents.texts = {"zero", "one"};
  contents.colours = {{{255, 128, 0}}, {{1, 2, 3}}};
  contents.fonts = {3, 9};
  contents.positions = {{10, 20}, {-5, 7}};
  contents.times = {{0, 99}, {100, 199}};
  CStringTable table;
  table.Parse("t", StringTableIff(contents));
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_EQ(table.Colours()[0], 16744448u);
  EXPECT_EQ(table.Fonts()[1], 9u);
  EXPECT_EQ(table.PosX()[1], -5);
  EXPECT_EQ(table.PosY()[0], 20);
  int32_t index = 0;
  EXPECT_EQ(Narrow(table.FindByTime(100, index)), "one");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(table.FindByTime(200, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Narrow(table.FindEntry(1)), "one");
  EXPECT_EQ(table.FindEntry(2), nullptr);
}

TEST(StringTable, KeysNameTheirStrings) {
  StringTableContents contents;
  contents.texts = {"a", "b", "c", "d"};
  contents.keys = {{0, {1}}, {1, {}}, {2, {10, 11}}, {99, {12}}};
  CStringTable table;
  table.Parse("t", StringTableIff(contents));
  EXPECT_EQ(Narrow(table.FindEntry(11)), "c");
  EXPECT_EQ(Narrow(table.FindEntry(1)), "a");
  EXPECT_EQ(table.FindEntry(2), nullptr);
  EXPECT_EQ(table.FindEntry(12), nullptr);  // a block naming a string past the end
}

TEST(StringTable, WideTextsAreRead) {
  StringTableContents contents;
  contents.charSize = 2;
  contents.texts = {"wide", "two"};
  CStringTable table;
  table.Parse("t", StringTableIff(contents));
  EXPECT_EQ(Narrow(table.FindEntry(1)), "two");
}

TEST(StringTable, MalformedCountsStayInsideTheArrays) {
  // A count far beyond the strings there, a TKEY block declaring more keys
  // than the chunk holds, and a count below 1.
  StringTableContents contents;
  contents.texts = {"only"};
  contents.count = 0x7FFFFFFF;
  CStringTable big;
  big.Parse("t", StringTableIff(contents));
  EXPECT_LE(static_cast<size_t>(big.GetCount()), StringTableIff(contents).size());
  EXPECT_EQ(Narrow(big.FindEntry(0)), "only");
  EXPECT_EQ(big.FindEntry(1), nullptr);

  testsupport::Bytes tkey;
  testsupport::PutLe32(tkey, 0);
  testsupport::PutLe32(tkey, 5000);
  for (uint32_t k = 0; k < 1200; ++k) testsupport::PutLe32(tkey, 100 + k);
  testsupport::Bytes info;
  testsupport::PutCString(info, "enu");
  testsupport::PutLe32(info, 1);
  testsupport::PutLe32(info, 0);
  testsupport::PutCString(info, "t");
  testsupport::PutLe32(info, 0);
  testsupport::PutLe32(info, 1);
  testsupport::Bytes text;
  testsupport::PutCString(text, "keyed");
  using testsupport::IffChunk;
  using testsupport::IffForm;
  const auto data = IffForm("DATA", {IffForm("LANG", {IffChunk("INFO", info),
                                                      IffChunk("TEXT", text),
                                                      IffChunk("TKEY", tkey)})});
  CStringTable keyed;
  keyed.Parse("t", data);
  EXPECT_EQ(Narrow(keyed.FindEntry(100)), "keyed");
  EXPECT_EQ(Narrow(keyed.FindEntry(1099)), "keyed");
  EXPECT_EQ(keyed.FindEntry(1100), nullptr);  // past the 1000 kept keys

  contents.count = -3;
  CStringTable empty;
  empty.Parse("t", StringTableIff(contents));
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.FindEntry(0), nullptr);

  // Every cut of a good file still parses.
  StringTableContents small;
  small.texts = {"a", "b"};
  small.colours = {{{1, 2, 3}}, {{4, 5, 6}}};
  const auto whole = StringTableIff(small);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CStringTable part;
    part.Parse("t", std::span<const uint8_t>(whole.data(), cut));
    EXPECT_LE(part.GetCount(), 2);
  }
}

// A huge count over many empty (or short) per-string chunks: each chunk's
// work is bounded by its bytes, with one report per short chunk.
TEST(StringTable, ShortChunksCostTheirBytesNotTheCount) {
  using testsupport::IffChunk;
  using testsupport::IffForm;
  using testsupport::PutCString;
  using testsupport::PutLe32;
  testsupport::Bytes info;
  PutCString(info, "enu");
  PutLe32(info, 1);
  PutLe32(info, 0);
  PutCString(info, "t");
  PutLe32(info, 0);
  PutLe32(info, 0x7FFFFFFF);
  std::vector<testsupport::Bytes> children = {IffChunk("INFO", info)};
  const char* tags[] = {"COLR", "FONT", "POSN", "TIME"};
  constexpr int kChunksPerTag = 160;
  for (const char* tag : tags)
    for (int i = 0; i < kChunksPerTag; ++i) children.push_back(IffChunk(tag, {}));
  // One short value in a last chunk: it reads as 0.
  children.push_back(IffChunk("FONT", {7, 0, 0, 0, 9, 0}));
  const auto data = IffForm("DATA", {IffForm("LANG", children)});
  ASSERT_GT(data.size(), 4096u);  // the count is capped by the file size only

  const uint64_t before = ReportCount();
  CStringTable table;
  table.Parse("t", data);
  const uint64_t reports = ReportCount() - before;
  EXPECT_LE(reports, 4u * kChunksPerTag + 4u);
  // The last FONT chunk held two entries, the second cut short.
  ASSERT_EQ(table.Fonts().size(), 2u);
  EXPECT_EQ(table.Fonts()[0], 7u);
  EXPECT_EQ(table.Fonts()[1], 0u);
}

// The arrays a per-string or key chunk fills are sized by what the chunk
// holds, not by the count: N empty chunks under a count capped only by the
// file's size would otherwise cost N times the file size.
TEST(StringTable, PerStringArraysAreSizedByTheirChunk) {
  // The smallest form: an INFO count of 0x7FFFFFFF and two empty COLR chunks.
  const std::string hex =
      "464f524d0000003e44415441464f524d000000324c414e47494e464f00000016656e7500010000000000"
      "0000740000000000ffffff7f434f4c5200000000434f4c5200000000";
  testsupport::Bytes small;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    small.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_EQ(small.size(), 70u);
  CStringTable tiny;
  tiny.Parse("t", small);
  EXPECT_EQ(tiny.GetCount(), 70);
  EXPECT_EQ(tiny.Colours().capacity(), 0u);

  using testsupport::IffChunk;
  using testsupport::IffForm;
  testsupport::Bytes info;
  testsupport::PutCString(info, "enu");
  testsupport::PutLe32(info, 1);
  testsupport::PutLe32(info, 0);
  testsupport::PutCString(info, "t");
  testsupport::PutLe32(info, 0);
  testsupport::PutLe32(info, 0x7FFFFFFF);
  std::vector<testsupport::Bytes> children = {IffChunk("INFO", info)};
  for (int i = 0; i < 400; ++i)
    for (const char* tag : {"COLR", "FONT", "POSN", "TIME", "TKEY"})
      children.push_back(IffChunk(tag, {}));
  // Last, one real record of each kind.
  testsupport::Bytes colour, font, position, key;
  for (uint32_t v : {1u, 2u, 3u}) testsupport::PutLe32(colour, v);
  testsupport::PutLe32(font, 9);
  for (uint32_t v : {4u, 5u}) testsupport::PutLe32(position, v);
  for (uint32_t v : {0u, 1u, 77u}) testsupport::PutLe32(key, v);
  children.push_back(IffChunk("COLR", colour));
  children.push_back(IffChunk("FONT", font));
  children.push_back(IffChunk("POSN", position));
  children.push_back(IffChunk("TKEY", key));
  testsupport::Bytes text;
  testsupport::PutCString(text, "first");
  children.push_back(IffChunk("TEXT", text));
  const auto data = IffForm("DATA", {IffForm("LANG", children)});
  ASSERT_GT(data.size(), 16000u);
  CStringTable table;
  table.Parse("t", data);
  EXPECT_EQ(static_cast<size_t>(table.GetCount()), data.size());
  EXPECT_EQ(table.Colours(), std::vector<uint32_t>{0x010203u});
  EXPECT_LE(table.Colours().capacity(), 1u);
  EXPECT_EQ(table.Fonts(), std::vector<uint32_t>{9u});
  EXPECT_EQ(table.PosX(), std::vector<int32_t>{4});
  EXPECT_EQ(table.PosY(), std::vector<int32_t>{5});
  // The last TIME chunk was empty: every string spans [0, 0].
  EXPECT_EQ(table.TimeStart().capacity(), 0u);
  EXPECT_EQ(table.TimeEnd().capacity(), 0u);
  int32_t index = -1;
  EXPECT_EQ(Narrow(table.FindByTime(0, index)), "first");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(table.FindByTime(1, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(table.KeyBlockCount(), 1u);
  EXPECT_EQ(Narrow(table.FindEntry(77)), "first");
}

}  // namespace
