// The patch hand-off in a temporary install directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/patch.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "tests/support/anim_writers.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

using testsupport::ReadText;
using testsupport::WriteText;

// The patch functions work on the current directory, so the fixture makes install_ the current
// one. outside_ holds a file that no command may reach, and locks_ keeps the named lock objects
// apart from those of other processes.
class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    platform::SetNamedObjectDirectory(locks_.Path());
    platform::ClearRecordedExecs();
    char buffer[4096];
    // The old directory must be saved before the chdir, as TearDown has no other way back.
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldCwd_ = buffer;
    ASSERT_EQ(chdir(install_.Path().c_str()), 0);
  }
  void TearDown() override {
    // The current directory belongs to the whole process. It is left here, before the temporary
    // directories are destroyed along with the fixture.
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    platform::SetNamedObjectDirectory("");
    platform::ClearRecordedExecs();
  }
  // lstat looks at the link itself, so a symbolic link counts as present whatever its target is.
  bool Exists(const std::string& name) const {
    struct stat st {};
    return lstat(install_.File(name).c_str(), &st) == 0;
  }
  testsupport::TempDir install_, outside_, locks_;

 private:
  std::string oldCwd_;
};

TEST_F(PatchTest, WithoutACommandFileNothingHappens) {
  EXPECT_FALSE(HasPendingPatch());
  EXPECT_FALSE(ApplyPendingPatch());
  EXPECT_TRUE(platform::RecordedExecs().empty());
}

TEST_F(PatchTest, MovesFilesChangesNumbersAndStartsTheStarter) {
  // The file is "Art.mul" on disk but "art.mul" in the command. The match ignores case, and the
  // result keeps the spelling on disk.
  WriteText(install_.File("Art.mul"), "old art");
  WriteText(install_.File("art.new"), "new art");
  WriteText(install_.File("keep.mul"), "kept");
  WriteText(install_.File("lonely.new"), "lonely");
  WriteText(outside_.File("secret"), "not yours");
  WriteText(install_.File("victim"), "victim");
  ASSERT_EQ(symlink(outside_.File("secret").c_str(), install_.File("link").c_str()), 0);
  // The starter's entry carries eight extra tokens in front of its name; its second token,
  // "vl.exe", is the program expected to be started below.
  ASSERT_TRUE(testsupport::WriteVerInfoFile(
      install_.File("verinfo"),
      {{"art", 3, {}},
       {"starter", 7, {"0", "vl.exe", "x", "1", "2", "3", "4", "5"}},
       {"map", 9, {}}}));
  // A line that is malformed, unknown or refused is skipped without ending the run: the number
  // change for "art" stands near the end and still takes effect, while "notanumber" leaves "map"
  // at 9.
  ASSERT_TRUE(testsupport::WriteLines(
      install_.File("patpat.def"),
      {"MoveAndReplaceFile art.mul art.new",  // case of the word and the file ignored
       "moveandreplacefile keep.mul",         // one file word: ignored
       "", "unknowncommand a b",
       "moveandreplacefile victim ..\\" + outside_.Path().substr(outside_.Path().rfind('/') + 1) +
           "\\secret",                          // "..": refused
       "moveandreplacefile " + outside_.File("secret") + " lonely.new",  // absolute: refused
       "moveandreplacefile link lonely.new",  // a link leading outside: refused
       "changepatchnumber art 4", "changepatchnumber map notanumber"}));
  ASSERT_TRUE(HasPendingPatch());
  EXPECT_TRUE(ApplyPendingPatch());

  // The command file has to go once it is applied, or the next start would run the same commands
  // again.
  EXPECT_FALSE(Exists("patpat.def"));
  EXPECT_EQ(ReadText(install_.File("Art.mul")), "new art");
  EXPECT_FALSE(Exists("art.new"));
  EXPECT_EQ(ReadText(install_.File("keep.mul")), "kept");
  EXPECT_EQ(ReadText(install_.File("victim")), "victim");
  // Two refused commands name this file as their source, so it must still be in place.
  EXPECT_EQ(ReadText(install_.File("lonely.new")), "lonely");
  EXPECT_EQ(ReadText(outside_.File("secret")), "not yours");
  EXPECT_TRUE(Exists("link"));
  // The starter's tokens come back as they were read.
  EXPECT_EQ(ReadText(install_.File("verinfo")),
            "art 4\r\n0 vl.exe x 1 2 3 4 5 starter 7\r\nmap 9\r\n");

  ASSERT_EQ(platform::RecordedExecs().size(), 1u);
  const platform::ExecRecord& exec = platform::RecordedExecs()[0];
  const std::string self = platform::SelfExecutablePath();
  // The starter is looked for beside the running executable, not in the current directory, which
  // here is the temporary install directory.
  EXPECT_EQ(exec.path, self.substr(0, self.rfind('/') + 1) + "vl.exe");
  EXPECT_EQ(exec.directory, self.substr(0, self.rfind('/') + 1));
  EXPECT_TRUE(exec.args.empty());
}

TEST_F(PatchTest, VerInfoIsRewrittenOnlyWhenAnEntryChanges) {
  // The odd spacing and the bare "\n" serve as a marker: any rewrite would turn this into "art
  // 4\r\nmap 9\r\n". One command names an entry that does not exist and the other sets the number
  // already there, so nothing changes.
  const std::string original = "art 4   map 9\n";
  WriteText(install_.File("verinfo"), original);
  ASSERT_TRUE(testsupport::WriteLines(install_.File("patpat.def"),
                                      {"changepatchnumber sound 2", "changepatchnumber art 4"}));
  EXPECT_TRUE(ApplyPendingPatch());
  EXPECT_EQ(ReadText(install_.File("verinfo")), original);
  EXPECT_FALSE(Exists("patpat.def"));
}

TEST_F(PatchTest, AnEmptyCommandFileIsDeletedAndStartUpGoesOn) {
  WriteText(install_.File("patpat.def"), "");
  // An empty file gives false and starts nothing, unlike a file whose commands merely change
  // nothing, which gives true. It is deleted in both cases.
  EXPECT_FALSE(ApplyPendingPatch());
  EXPECT_FALSE(Exists("patpat.def"));
  EXPECT_TRUE(platform::RecordedExecs().empty());
}

TEST_F(PatchTest, AProcessThatIsNotTheStarterIsNeverSignalled) {
  // It holds the starter's lock object but runs another executable.
  testsupport::ObjectHolder holder("VlStarterApp", platform::NamedHold::Exclusive);
  ASSERT_TRUE(holder.Ready());
  // Holding the lock is not enough to count as the starter. The wait reports success although the
  // lock is still held, and the holder is left running.
  EXPECT_TRUE(WaitForStarterExit());
  EXPECT_TRUE(platform::IsProcessRunning(holder.Pid()));
}

TEST(PatchPaths, OnlyNamesInsideTheDirectoryAreAccepted) {
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir((dir.Path() + "/Sub").c_str(), 0755), 0);
  WriteText(dir.File("Sub/File.txt"), "x");
  // The last part may be missing, as in "new.txt", because a move can create it, but its directory
  // must exist. Backslashes count as separators and "." is harmless; "..", absolute paths, drive
  // letters and an empty name are refused.
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"sub\\file.txt", true}, {"new.txt", true},      {"Sub/./file.txt", true},
               {"..\\x", false},         {"sub/../../x", false}, {"/etc/passwd", false},
               {"C:\\x", false},         {"", false},           {"missing/dir/x", false}};
  for (const Case& c : cases) {
    const std::string path = ConfinePatchPath(c.name, dir.Path());
    EXPECT_EQ(!path.empty(), c.accepted) << c.name << " -> " << path;
  }
  // The returned path takes each part's spelling from the disk: "sub\file.txt" becomes
  // "/Sub/File.txt".
  EXPECT_EQ(ConfinePatchPath("sub\\file.txt", dir.Path()).substr(dir.Path().size()),
            "/Sub/File.txt");
}

TEST(VerInfo, EntriesStarterTokensAndCapacity) {
  std::vector<VerInfoEntry> entries;
  // A "0" where a name is expected opens the starter's entry: the eight tokens "0 w1 w2 1 2 3 4
  // -5" come first, then its name "s" and number -2. "b 3" is read as an ordinary entry again.
  ASSERT_TRUE(ParseVerInfo("a 1 0 w1 w2 1 2 3 4 -5 s -2 b 3", entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "s");
  EXPECT_EQ(entries[1].number, -2);
  EXPECT_EQ(entries[1].starterTokens.size(), 8u);
  EXPECT_EQ(FormatVerInfo(entries), "a 1\r\n0 w1 w2 1 2 3 4 -5 s -2\r\nb 3\r\n");

  // Reaching the capacity is a success, not an error: "c 3" is left out. The vector held three
  // entries before, so its old content is replaced, not added to.
  EXPECT_TRUE(ParseVerInfo("a 1 b 2 c 3", entries, 2));  // stops at capacity
  EXPECT_EQ(entries.size(), 2u);
  // In order: a name without a number, a number that is no number, one beyond 32 bits, a starter
  // entry that ends early, one with a word among its five numbers, and a name of 256 characters.
  const std::vector<std::string> bad_cases = {"a", "a x", "a 99999999999", "0 w1 w2 1 2",
                                              "0 w1 w2 1 2 3 4 x s 1",
                                              std::string(256, 'n') + " 1"};
  for (const std::string& bad : bad_cases) {
    EXPECT_FALSE(ParseVerInfo(bad, entries)) << bad;
  }
}

TEST(ExecutablePaths, SiblingsOfTheClientsOwnExecutable) {
  const std::string self = platform::SelfExecutablePath();
  const std::string dir = self.substr(0, self.rfind('/') + 1);
  char buffer[4096];
  EXPECT_EQ(std::string(GetExecutablePath(buffer, sizeof buffer, "ExePath")), dir + "client.exe");
  EXPECT_EQ(std::string(GetExecutablePath(buffer, sizeof buffer, "StartExePath")), dir + "vl.exe");
  EXPECT_EQ(std::string(GetExecutablePath(buffer, sizeof buffer, "PatchExePath")),
            dir + "vlpatch.exe");
  EXPECT_EQ(std::string(GetExecutablePath(buffer, sizeof buffer, "InstCDPath")), dir);
  // Keys are matched with case, so "exepath" is unknown and gives only the directory.
  EXPECT_EQ(std::string(GetExecutablePath(buffer, sizeof buffer, "exepath")), dir);
  // The buffer is filled beforehand so that the check below proves the failing call wrote the
  // terminator: a result that does not fit gives null and an empty text, not a cut path.
  char small[8] = "xxxxxxx";
  EXPECT_EQ(GetExecutablePath(small, sizeof small, "ExePath"), nullptr);
  EXPECT_EQ(small[0], '\0');
}

}  // namespace
