// The file manager's search paths and open-file table, the data-file table
// and its record lookups, patching and difference lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

using testsupport::IndexedRecord;
using testsupport::RawIndexEntry;

// Registry key under which SetUp stores InstCDPath, the value that the CD directory in the search
// order is built from.
const char* kInstallKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online\\1.0\\";

// Starts the process-wide file state afresh for a given command line. The data files go first
// because they were opened through the file manager, and the line must be in place before init,
// which takes the data root from its "-r" argument.
void RestartFileManager(const std::string& commandLine) {
  ShutdownDataFiles();
  FileManager::shutdown();
  SetRawCommandLine(commandLine.c_str());
  FileManager::init();
}

// Copies the manager's search paths in the order they are tried, so that a test can compare the
// whole list at once.
std::vector<std::string> SearchPaths() {
  std::vector<std::string> out;
  for (int i = 0; i < FileManager::getSearchPathCount(); ++i)
    out.push_back(FileManager::getSearchPath(i)->path);
  return out;
}

// Each test writes its files into dir_ and then restarts the manager itself with the command line
// it needs; SetUp does not start it.
class FileManagerTest : public ::testing::Test {
 protected:
  // The in-memory registry keeps the tests independent of what is installed on the machine. The
  // manager appends "client\" to InstCDPath without a separator, so "/opt/vl" turns up as
  // "/opt/vlclient\" in the expectations.
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::RegistryWrite(kInstallKey, "InstCDPath", "/opt/vl");
  }
  // The manager is static, so a restart with an empty line keeps this test's root from reaching
  // the next one. It runs before dir_ is destroyed.
  void TearDown() override { RestartFileManager(""); }
  testsupport::TempDir dir_;
};

// With a data root there are five paths: the root twice, the CD directory, then the tutorial
// directory below each of the two. Searching the root first lets its files win over those of the
// CD directory.
TEST_F(FileManagerTest, SearchOrderWithDataRootGivenTwiceFirst) {
  RestartFileManager("--headless -r " + dir_.Path() + " --other");
  const std::string root = dir_.Path() + "\\";
  EXPECT_EQ(FileManager::getRootDir(), root);
  EXPECT_EQ(SearchPaths(), (std::vector<std::string>{root, root, "/opt/vlclient\\",
                                                      root + "tutorial\\",
                                                      "/opt/vlclient\\tutorial\\"}));
  EXPECT_EQ(FileManager::getCdDir(), std::string("/opt/vlclient\\"));
}

TEST_F(FileManagerTest, SearchOrderWithoutDataRootStartsAtCurrentDirectory) {
  const std::string cwd = platform::CurrentDirectory() + "\\";
  // None of these lines names a data root: "-r" has no value after it, does not start its word, or
  // is not followed by a blank. The root then appears once instead of twice, which makes four
  // paths instead of five.
  for (const char* line : {"", "-r", "-r ", "x-r /tmp", "-rfoo"}) {
    RestartFileManager(line);
    EXPECT_EQ(FileManager::getRootDir(), cwd) << line;
    EXPECT_EQ(SearchPaths().front(), cwd) << line;
    EXPECT_EQ(SearchPaths().size(), 4u) << line;
  }
}

TEST_F(FileManagerTest, QuotedDataRootMayHoldBlanks) {
  // The quotes only group the words. They are dropped from the root, and the closing backslash is
  // added after the last character inside them.
  RestartFileManager("-r \"/data/my dir\" --headless");
  EXPECT_EQ(FileManager::getRootDir(), std::string("/data/my dir\\"));
}

// The line exactly as the executable builds it from its arguments: the
// data root is the whole argument after "-r", whatever it holds.
TEST_F(FileManagerTest, DataRootIsTheWholeArgumentAsTheShellGaveIt) {
  const std::string cwd = platform::CurrentDirectory() + "\\";
  struct Case {
    std::vector<const char*> args;
    std::string root;
  };
  // The quoted cases check that BuildCommandLine and the parser in init agree on blanks, tabs and
  // both kinds of quote. A root that already ends in "/" gets no backslash, and an empty argument
  // counts as no root.
  const Case cases[] = {
      {{"-r", "/home/u/My Games/data"}, "/home/u/My Games/data\\"},
      {{"--headless", "-r", "/data/it\"s here", "--other"}, "/data/it\"s here\\"},
      {{"-r", "/data/it's \"two\" words"}, "/data/it's \"two\" words\\"},
      {{"-r", "/data/tab\there/"}, "/data/tab\there/"},
      {{"-r", "/plain"}, "/plain\\"},
      {{"--headless", "-r"}, cwd},
      {{"-r", ""}, cwd},
      {{"x-r", "/tmp"}, cwd},
      {{"-rfoo"}, cwd},
  };
  for (const Case& c : cases) {
    // The first element stands for the program name, which BuildCommandLine leaves out of the
    // line.
    std::vector<const char*> argv = {"vl"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string line = BuildCommandLine(static_cast<int>(argv.size()), argv.data());
    RestartFileManager(line);
    EXPECT_EQ(FileManager::getRootDir(), c.root) << line;
  }
  // Arguments without blanks or quotes are joined as they stand.
  const char* plain[] = {"vl", "-r", "/a/b", "--headless"};
  EXPECT_EQ(BuildCommandLine(4, plain), "-r /a/b --headless");
}

// The table is keyed by name without regard to case, so "data.txt" and "DATA.txt" share entry 0.
// The second open closes the first stream, so first must not be used after it. The entry keeps the
// path as it was spelled at the first open.
TEST_F(FileManagerTest, ReopeningANameInOtherCaseClosesTheEarlierStreamAndReusesThePath) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("Data.TXT"), "hello"));
  RestartFileManager("-r " + dir_.Path());
  std::FILE* first = FileManager::openFile("data.txt", "rb");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(FileManager::getOpenFileCount(), 1);
  EXPECT_EQ(FileManager::getFileSize(first), 5);
  std::FILE* second = FileManager::openFile("DATA.txt", "rb");
  ASSERT_NE(second, nullptr);
  const OpenFileEntry* e = FileManager::getOpenFileEntry(0);
  EXPECT_EQ(FileManager::getOpenFileCount(), 1);
  EXPECT_EQ(e->openCount, 2);
  EXPECT_EQ(e->stream, second);
  EXPECT_STREQ(e->path, (dir_.Path() + "\\data.txt").c_str());
  char buf[8] = {};
  EXPECT_EQ(FileManager::readFile(buf, 1, 5, second), 5u);
  EXPECT_STREQ(buf, "hello");
  // Counts calls, not bytes: one read of five bytes gives 1.
  EXPECT_EQ(e->readCount, 1);
  FileManager::closeFile(second);
  // Closing only marks the entry. It stays in the table with its path, which is why e can still be
  // read here.
  EXPECT_EQ(e->isOpen, 0);
}

// A name that was never opened successfully gives null, unlike a recorded file that has since
// vanished, which ends the process.
TEST_F(FileManagerTest, MissingFileGivesNull) {
  RestartFileManager("-r " + dir_.Path());
  EXPECT_EQ(FileManager::openFile("absent.txt", "rb"), nullptr);
  EXPECT_EQ(FileManager::openFile(".", "rb"), nullptr);  // directories are not files
}

TEST_F(FileManagerTest, ReadWholeFileRespectsTheCallersCapacity) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("w.bin"), "0123456789"));
  RestartFileManager("-r " + dir_.Path());
  uint8_t small[4] = {};
  uint8_t* p = small;
  // Ten bytes do not fit into four, so the read is refused as a whole with result 0 rather than
  // cut short.
  EXPECT_EQ(FileManager::readWholeFile("w.bin", &p, sizeof small), 0);
  EXPECT_EQ(small[0], 0);
  uint8_t big[16] = {};
  p = big;
  EXPECT_EQ(FileManager::readWholeFile("w.bin", &p, sizeof big), 10);
  EXPECT_EQ(std::memcmp(big, "0123456789", 10), 0);
  // With a null pointer the function allocates the buffer itself and the capacity of 0 is not a
  // limit. The caller owns the result and must free it with delete[].
  uint8_t* owned = nullptr;
  EXPECT_EQ(FileManager::readWholeFile("w.bin", &owned, 0), 10);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned[9], '9');
  delete[] owned;
}

TEST_F(FileManagerTest, DeletedRecordedFileIsFatalOnReopen) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("gone.txt"), "x"));
  // The closed file's entry still holds its path, and reopening goes by that record, so a missing
  // file is fatal here. The child reaches _Exit(0) only if nothing was fatal, and the expected
  // code 1 then fails the test.
  EXPECT_EXIT(
      {
        RestartFileManager("-r " + dir_.Path());
        FileManager::closeFile(FileManager::openFile("gone.txt", "rb"));
        platform::RemoveFile(dir_.File("gone.txt"));
        FileManager::openFile("gone.txt", "rb");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
}

using FileManagerDeathTest = FileManagerTest;

TEST_F(FileManagerDeathTest, LimitsEndTheProcessWithAnEmptyFatalReport) {
  // The threadsafe style runs the test binary anew for each death check instead of only forking,
  // so threads already running cannot upset the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A restart without a data root leaves four paths, and six more would make ten.
  EXPECT_EXIT(
      {
        RestartFileManager("");
        for (int i = 0; i < 6; ++i) FileManager::addSearchPath("/x\\");  // the tenth
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
  // A path of 512 characters, 513 bytes with its terminator, is too long to add.
  EXPECT_EXIT(
      {
        RestartFileManager("");
        FileManager::addSearchPath(std::string(512, 'a').c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
  EXPECT_EXIT(
      {
        RestartFileManager("");
        FileManager::recordOpenFile(std::string(1024, 'n').c_str(), "p", "rb", nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
  // The mode string has a limit too; eight characters exceed it.
  EXPECT_EXIT(
      {
        RestartFileManager("");
        FileManager::recordOpenFile("n", "p", "rb+rb+rb", nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
  // The names are all different so that each call needs an entry of its own instead of reusing an
  // earlier one.
  EXPECT_EXIT(
      {
        RestartFileManager("");
        for (int i = 0; i < FileManager::kMaxOpenFiles; ++i)
          FileManager::recordOpenFile(std::to_string(i).c_str(), "p", "rb", nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
  // The size is looked up through the open-file table, so a stream the manager did not open is
  // fatal, not merely unknown.
  EXPECT_EXIT(
      {
        RestartFileManager("");
        FileManager::getFileSize(stdin);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "fatal: ");
}

// ---- the data-file table -----------------------------------------------------

class DataFilesTest : public ::testing::Test {
 protected:
  // Writes the required files only. Tests add or replace files in dir_ before they call Open. If
  // the assertion fails, the test body is not run.
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    ASSERT_TRUE(testsupport::WriteMinimalDataDirectory(dir_.Path()));
  }
  void TearDown() override { RestartFileManager(""); }
  // The restart must come first because the cache path and the data files are both found through
  // the new root. Files written after this call are not mapped.
  void Open() {
    RestartFileManager("-r " + dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
  }
  testsupport::TempDir dir_;
};

TEST_F(DataFilesTest, MapsEveryPresentFileAndLeavesOptionalOnesEmpty) {
  // The file is 196 bytes of 7, one whole record, so byte 195 checked below is its last.
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("MAP2.MUL"), std::vector<uint8_t>(196, 7)));
  Open();
  // A missing optional file leaves its row with present 0 and a null view, and the record lookups
  // on it then give null as well.
  for (DataFileSlot s = 0; s < kDataFileCount; ++s) {
    const DataFileInfo* row = GetDataFileInfo(s);
    const bool expected = row->required || s == kSlotMap2;
    EXPECT_EQ(row->present != 0, expected) << row->name;
    EXPECT_EQ(GetDataFileView(s) != nullptr, expected) << row->name;
  }
  EXPECT_EQ(GetFixedRecord(kSlotMap0, 0), GetDataFileView(kSlotMap0));
  EXPECT_EQ(GetFixedRecord(kSlotMap0, 1), nullptr);
  EXPECT_EQ(GetFixedRecord(kSlotMap0, -1), nullptr);
  ASSERT_NE(GetFixedRecord(kSlotMap2, 0), nullptr);
  EXPECT_EQ(GetFixedRecord(kSlotMap2, 0)[195], 7);
  EXPECT_EQ(GetFixedRecord(kSlotMap3, 0), nullptr);
  EXPECT_EQ(GetFixedRecord(kSlotArt, 0), nullptr);  // variable records have no fixed size
  EXPECT_EQ(GetCacheFilePath(), dir_.Path() + "\\cache0.vl");
}

TEST_F(DataFilesTest, MissingRequiredFileIsFatalWithItsName) {
  platform::RemoveFile(dir_.File("texmaps.mul"));
  // The expected text is a regular expression, hence the escaped dot. Open runs in the child, so
  // the parent never maps the incomplete directory.
  EXPECT_EXIT(Open(), ::testing::ExitedWithCode(1),
              "Failed to open 'texmaps.mul' from HD using a maximum install\\. Either this file "
              "is not readable");
}

TEST_F(DataFilesTest, ShutdownDeletesTheCacheFile) {
  Open();
  ASSERT_TRUE(testsupport::WriteText(dir_.File("cache0.vl"), "x"));
  // TearDown shuts the data files down a second time, so the shutdown has to work when nothing is
  // open and the cache file is already gone.
  ShutdownDataFiles();
  EXPECT_FALSE(platform::FileExists(dir_.File("cache0.vl")));
}

// One lookup and its outcome. The label becomes part of the test's name, so it must be unique and
// hold no blanks.
struct LookupCase {
  const char* label;
  int32_t id;
  bool found;
  int32_t length;  // expected length output (-99: untouched)
};

class IndexedLookupTest : public DataFilesTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(IndexedLookupTest, GivesTheRecordOrNothing) {
  // Entries: 0 a record, 1 absent, 2 past the end of the data, 3 negative
  // length, 4 an offset so large that offset + length overflows 32 bits.
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("gumpart.mul"), {10, 11, 12, 13, 14, 15}));
  // The data has 6 bytes. Entry 0 ends at 2 + 3 = 5 and fits, entry 2 would end at 4 + 3 = 7. For
  // entry 4, 0x7FFFFFF0 + 0x20 is 0x80000010, which is negative as a signed 32-bit sum and would
  // slip past a plain comparison with the size.
  ASSERT_TRUE(testsupport::WriteIndex(dir_.File("gumpidx.mul"),
                                      {{2, 3, 0x00200010},
                                       {-1, 9, 5},
                                       {4, 3, 6},
                                       {0, -2, 7},
                                       {0x7FFFFFF0, 0x20, 8}}));
  Open();
  const LookupCase& c = GetParam();
  int32_t length = -99;
  uint32_t extra = 0;
  // The length is written as soon as the id lies within the index, even if the record is then
  // refused, and stays untouched otherwise. Callers must therefore judge by the pointer, not by
  // the length.
  const uint8_t* p = GetIndexedRecord(kSlotGumpIdx, kSlotGumpArt, c.id, &length, &extra);
  EXPECT_EQ(p != nullptr, c.found);
  EXPECT_EQ(length, c.length);
  if (c.found) {
    EXPECT_EQ(p, GetDataFileView(kSlotGumpArt) + 2);
    EXPECT_EQ(extra, 0x00200010u);
  }
}

// Index entries are 12 bytes long, so HugeId also covers an id whose byte position in the index
// does not fit into 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexedLookupTest,
    ::testing::Values(LookupCase{"Present", 0, true, 3}, LookupCase{"Absent", 1, false, 0},
                      LookupCase{"PastTheDataEnd", 2, false, 3},
                      LookupCase{"NegativeLength", 3, false, -2},
                      LookupCase{"OffsetOverflow", 4, false, 0x20},
                      LookupCase{"PastTheIndexEnd", 5, false, -99},
                      LookupCase{"NegativeId", -1, false, -99},
                      LookupCase{"HugeId", 0x7FFFFFFF, false, -99}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

TEST_F(DataFilesTest, LookupsFailWhileExiting) {
  Open();
  // The exiting flag is set in the child only, so later tests still find their records. Exit code
  // 0 is the expected end here and the result comes back through stderr: no record, and the length
  // reset from 5 to 0.
  EXPECT_EXIT(
      {
        SetExitingFlag();
        int32_t length = 5;
        const uint8_t* p = GetIndexedRecord(kSlotArtIdx, kSlotArt, 0, &length, nullptr);
        std::fprintf(stderr, "%s %d\n", p ? "found" : "none", length);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "none 0");
}

TEST_F(DataFilesTest, AnimationSetSelectorRedirectsOnceWhenBothFilesExist) {
  ASSERT_TRUE(testsupport::WriteIndexDataPair(dir_.File("anim2.idx"), dir_.File("anim2.mul"),
                                              {{{9, 9, 9, 9, 9}, 0, false}}));
  // An index without its data file, so this set is incomplete and cannot be chosen.
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("anim3.idx"), std::vector<uint8_t>(12, 0)));
  Open();
  int32_t length = 0;
  SetAnimFileSetSelector(2);  // anim3.mul is missing: no redirection, selector kept
  EXPECT_EQ(GetIndexedRecord(kSlotAnimIdx, kSlotAnim, 0, &length, nullptr),
            GetDataFileView(kSlotAnim));
  EXPECT_EQ(GetAnimFileSetSelector(), 2);
  SetAnimFileSetSelector(1);
  EXPECT_EQ(GetIndexedRecord(kSlotAnimIdx, kSlotAnim, 0, &length, nullptr),
            GetDataFileView(kSlotAnim2));
  EXPECT_EQ(length, 5);
  // The lookup that was redirected also reset the selector, so the next one reads the base set
  // again. Whoever wants several records from another set has to select it before each lookup.
  EXPECT_EQ(GetAnimFileSetSelector(), 0);
  EXPECT_EQ(GetIndexedRecord(kSlotAnimIdx, kSlotAnim, 0, &length, nullptr),
            GetDataFileView(kSlotAnim));
}

TEST_F(DataFilesTest, PatchingRewritesInPlaceAppendsOrDeletes) {
  ASSERT_TRUE(testsupport::WriteIndexDataPair(dir_.File("multi.idx"), dir_.File("multi.mul"),
                                              {{{1, 2, 3, 4}, 0, false}, {{}, 0, true}}));
  Open();
  int32_t length = 0;
  uint32_t extra = 0;
  const uint8_t shorter[] = {7, 8};
  // Two bytes fit into the room of the old four, so the record keeps its offset and only the
  // length and extra value in its index entry change.
  ASSERT_TRUE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, 42, shorter, 2));
  const uint8_t* p = GetIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, &length, &extra);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, GetDataFileView(kSlotMulti));  // same offset
  EXPECT_EQ(length, 2);
  EXPECT_EQ(extra, 42u);
  EXPECT_EQ(p[0], 7);

  const uint8_t longer[] = {1, 2, 3, 4, 5, 6};
  // Six bytes do not fit at the old place. The record moves to offset 4, the end of the data, and
  // the old bytes stay behind unused: 4 + 6 = 10 bytes in all.
  ASSERT_TRUE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, 1, longer, 6));
  p = GetIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, &length, &extra);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, GetDataFileView(kSlotMulti) + 4);  // appended at the old end
  EXPECT_EQ(length, 6);
  EXPECT_EQ(GetDataFileSize(kSlotMulti), 10);

  // An absent record is appended, never written at its negative offset.
  ASSERT_TRUE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, 1, 0, shorter, 2));
  p = GetIndexedRecord(kSlotMultiIdx, kSlotMulti, 1, &length, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, GetDataFileView(kSlotMulti) + 10);

  // Null data of length 0 deletes the record. Its index entry remains and still delivers the extra
  // value, although the lookup gives no record.
  ASSERT_TRUE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, 3, nullptr, 0));
  EXPECT_EQ(GetIndexedRecord(kSlotMultiIdx, kSlotMulti, 0, &length, &extra), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(extra, 3u);

  // Ids the index does not hold are refused; the pair stays mapped.
  EXPECT_FALSE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, 2, 0, shorter, 2));
  EXPECT_FALSE(WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, -1, 0, shorter, 2));
  // Two entries of 12 bytes: a refused id does not make the index grow.
  EXPECT_EQ(testsupport::ReadBytes(dir_.File("multi.idx")).size(), 24u);
  EXPECT_NE(GetIndexedRecord(kSlotMultiIdx, kSlotMulti, 1, &length, nullptr), nullptr);
}

TEST_F(DataFilesTest, ArtPatchNeverWritesMoreThanTheCallerHolds) {
  // Ids 0 to 0x4000 all get an absent entry, because a record can only be written for an id the
  // index already holds. That covers land tile 1 and 0x4000, the first static.
  std::vector<IndexedRecord> art(0x4001, IndexedRecord{{}, 0, true});
  ASSERT_TRUE(testsupport::WriteIndexDataPair(dir_.File("artidx.mul"), dir_.File("art.mul"), art));
  Open();
  int32_t length = 0;
  std::vector<uint8_t> land(2047, 5);
  WriteArtRecord(land.data(), land.size(), 1, 0, 0);  // one byte short of a land tile
  EXPECT_EQ(GetIndexedRecord(kSlotArtIdx, kSlotArt, 1, &length, nullptr), nullptr);
  land.push_back(5);
  WriteArtRecord(land.data(), land.size(), 1, 0, 0);
  EXPECT_NE(GetIndexedRecord(kSlotArtIdx, kSlotArt, 1, &length, nullptr), nullptr);
  EXPECT_EQ(length, 2048);

  // A static: first u32 4, u16 at byte 6 = 2: 4 + 4 + 8 = 16 bytes.
  std::vector<uint8_t> stat = {4, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1, 1, 1, 1};
  // Only 15 of the 16 bytes the record describes are there, so nothing is written and the entry
  // stays absent.
  WriteArtRecord(stat.data(), stat.size(), 0x4000, 0, 0);
  EXPECT_EQ(GetIndexedRecord(kSlotArtIdx, kSlotArt, 0x4000, &length, nullptr), nullptr);
  stat.push_back(1);
  WriteArtRecord(stat.data(), stat.size(), 0x4000, 0, 0);
  EXPECT_NE(GetIndexedRecord(kSlotArtIdx, kSlotArt, 0x4000, &length, nullptr), nullptr);
  EXPECT_EQ(length, 16);

  // With -1 as the fourth argument the art is removed, and no data is needed for that.
  WriteArtRecord(nullptr, 0, 1, -1, 0);
  EXPECT_EQ(GetIndexedRecord(kSlotArtIdx, kSlotArt, 1, &length, nullptr), nullptr);
}

TEST_F(DataFilesTest, DifferenceListsAreCappedByTheAnnouncedCounts) {
  ASSERT_TRUE(testsupport::WriteDifferenceList(dir_.File("stadifl0.mul"), {100, 200, 300, 400}));
  ASSERT_TRUE(testsupport::WriteDifferenceList(dir_.File("mapdifl0.mul"), {5, 6, 5}));
  ASSERT_TRUE(testsupport::WriteDifferenceList(dir_.File("mapdifl2.mul"), {9}));
  Open();
  // The arguments are the facet, the statics count and the map count. The statics list is cut to
  // two of its four entries, while a map count of 10 simply takes the three that the file has.
  SetDifferenceCounts(0, 2, 10);
  SetDifferenceCounts(2, 0, 1);
  // The counts take effect only when the lists are loaded, so they must be set before this call.
  LoadDifferenceLists();
  EXPECT_EQ(GetStaticsDiffIndex(100, 0), 0);
  EXPECT_EQ(GetStaticsDiffIndex(200, 0), 1);
  EXPECT_EQ(GetStaticsDiffIndex(300, 0), -1);  // beyond the count
  // Results are positions in the list. Block 5 stands at positions 0 and 2, and the later one
  // wins.
  EXPECT_EQ(GetMapDiffIndex(5, 0), 2);          // read twice: the later position
  EXPECT_EQ(GetMapDiffIndex(5, 0), 2);          // from the one-entry cache
  EXPECT_EQ(GetMapDiffIndex(6, 0), 1);
  EXPECT_EQ(GetMapDiffIndex(9, 2), 0);
  EXPECT_EQ(GetMapDiffIndex(9, 1), -1);  // missing file: empty list
  SetDifferenceCounts(0, 0, 0);
  // Loading again replaces the earlier lists, so with counts of zero a block found before is no
  // longer listed.
  LoadDifferenceLists();
  EXPECT_EQ(GetMapDiffIndex(5, 0), -1);
  // A facet number out of range ends the process, whereas a facet without lists just gives -1.
  EXPECT_EXIT(GetStaticsDiffIndex(1, 5), ::testing::ExitedWithCode(1),
              "Facet 5 is not a valid facet");
}

}  // namespace
