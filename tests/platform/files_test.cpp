/*
 * Exercises the platform file layer on real files in temporary directories: path lookup, mapped
 * and whole-file reads, open modes, and directory operations. Files are often created under one
 * spelling and reached under another, so the read and rename checks lean on the same case-blind
 * lookup that the first test covers. The open-mode test is one sequence on a single file, where
 * each step starts from the contents the last one left.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

using platform_test::TempDir;
using platform_test::WriteText;

TEST(PlatformFiles, ResolvesEachComponentIgnoringCase) {
  TempDir t;
  WriteText(t / "map0.mul", "m");
  WriteText(t / "language/x", "x");
  WriteText(t / "Art/Gumps/GumpArt.MUL", "g");
  // A component that matches nothing ends the lookup: "Missing" does not exist, so MAP0.MUL after
  // it keeps its capitals although map0.mul lies in the root.
  const struct {
    const char* client;
    const char* expected;
  } cases[] = {
      {"MAP0.MUL", "map0.mul"},
      {"map0.mul", "map0.mul"},
      {"language\\x", "language/x"},
      {"ART\\gumps\\gumpart.mul", "Art/Gumps/GumpArt.MUL"},
      {"art/NEW/Deeper/File.Txt", "Art/NEW/Deeper/File.Txt"},  // unmatched tail as written
      {"Missing\\MAP0.MUL", "Missing/MAP0.MUL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ResolvePath(t.path + "\\" + c.client), t.path + "/" + c.expected)
        << c.client;
  }
  EXPECT_TRUE(platform::FileExists(t.path + "\\ART\\GUMPS\\gumpart.mul"));
  EXPECT_TRUE(platform::DirectoryExists(t.path + "/LANGUAGE"));

  // Relative paths resolve against the current directory and stay relative.
  const std::string cwd = platform::CurrentDirectory();
  // The current directory belongs to the whole process, so it is put back below. The checks
  // between are EXPECTs, which let a failure still reach that line.
  ASSERT_EQ(::chdir(t.path.c_str()), 0);
  EXPECT_EQ(platform::ResolvePath("Language\\X"), "language/x");
  EXPECT_EQ(platform::ResolvePath("MAP0.MUL"), "map0.mul");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST(PlatformFiles, MappedFileEqualsTheBytes) {
  TempDir t;
  std::vector<uint8_t> bytes(70000);
  // 70000 bytes is 17 pages of 4096 plus 368, so a size rounded up to whole pages would fail the
  // comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  {
    auto f = platform::File::Open(t / "Data.bin", platform::OpenMode::Create);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write(bytes.data(), bytes.size()));
  }
  auto m = platform::MappedFile::Open(t / "DATA.BIN");
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::equal(m->Bytes().begin(), m->Bytes().end(), bytes.begin(), bytes.end()));

  WriteText(t / "empty", "");
  auto e = platform::MappedFile::Open(t / "EMPTY");
  // POSIX mmap rejects a zero length, yet an empty file must open with size 0, unlike an absent
  // one.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Size(), 0u);
  EXPECT_TRUE(e->Bytes().empty());
  EXPECT_FALSE(platform::MappedFile::Open(t / "absent"));
  EXPECT_FALSE(platform::MappedFile::Open(t.path));  // a directory

  // The cap is inclusive; one byte less gives no result, not a shortened one.
  auto whole = platform::ReadWholeFile(t / "data.bin", bytes.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, bytes);
  EXPECT_FALSE(platform::ReadWholeFile(t / "data.bin", bytes.size() - 1));  // over the cap
}

TEST(PlatformFiles, OpenModes) {
  TempDir t;
  const std::string p = t / "f.txt";
  EXPECT_FALSE(platform::File::Open(p, platform::OpenMode::Read));
  EXPECT_FALSE(platform::File::Open(p, platform::OpenMode::ReadWrite));
  auto read = [&] {
    auto data = platform::ReadWholeFile(p, 100);
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
  };
  {
    auto f = platform::File::Open(p, platform::OpenMode::OpenAlways);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("abcdef", 6));
  }
  {
    auto f = platform::File::Open(p, platform::OpenMode::OpenAlways);  // keeps contents
    ASSERT_TRUE(f && f->Write("XY", 2));
    EXPECT_EQ(f->Tell(), 2);
  }
  EXPECT_EQ(read(), "XYcdef");
  {
    auto f = platform::File::Open(p, platform::OpenMode::Append);
    // The seek succeeds, but append mode still writes at the end.
    ASSERT_TRUE(f && f->Seek(0) && f->Write("!", 1));  // still at the end
  }
  EXPECT_EQ(read(), "XYcdef!");
  {
    auto f = platform::File::Open(p, platform::OpenMode::ReadWrite);
    // From offset 3 of "XYcdef!" four bytes remain, so a request for 8 returns 4 and the next
    // returns 0.
    ASSERT_TRUE(f && f->Seek(3));
    char buf[8] = {};
    EXPECT_EQ(f->Read(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "def!");
    EXPECT_EQ(f->Read(buf, sizeof buf), 0);
    EXPECT_TRUE(f->Truncate(2));
  }
  EXPECT_EQ(read(), "XY");
  // A failed size query becomes 1, so it fails here just as a file that was not emptied would.
  EXPECT_FALSE(platform::File::Open(p, platform::OpenMode::Create)->Size().value_or(1));

  EXPECT_TRUE(platform::MakeDirectories(t / "a\\b\\c"));
  EXPECT_TRUE(platform::RenameFile(t / "F.TXT", t / "A/B/moved"));
  EXPECT_EQ(platform::ListDirectory(t / "a/b"), (std::vector<std::string>{"c", "moved"}));
  EXPECT_TRUE(platform::RemoveFile(t / "a/b/MOVED"));
  EXPECT_FALSE(platform::FileExists(t / "a/b/moved"));
}

}  // namespace
