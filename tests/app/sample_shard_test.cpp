// The local sample shard as `./dev run` starts it: the built shard program
// on the sample world's data directory, writing its login.cfg, and the built
// client, headless on a fake clock, played through the screens into the
// world as a newcomer does: any account, the one shard and character, the
// chest opened and an item dragged out, the vendor's shop bought from.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/app/real_program_fixture.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_shard.h"
#include "tests/support/sample_world.h"

namespace {

using testsupport::ClientFrame;
using real_program::Colour;
using real_program::ColourOf;
using real_program::Find;
using real_program::FindIn;
using real_program::Found;
using real_program::IsGrass;

// The shard program built beside the test binary.
std::string BuiltShardExecutable() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "vl_sample_shard";
  return (self.parent_path() / "vl_sample_shard").string();
}

// The shard program as a child of the test, its output read line by line.
class ShardProcess {
 public:
  explicit ShardProcess(std::vector<std::string> args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    args.insert(args.begin(), BuiltShardExecutable());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::dup2(fds[1], STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~ShardProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  ShardProcess(const ShardProcess&) = delete;
  ShardProcess& operator=(const ShardProcess&) = delete;

  // Reads what the shard wrote, waiting at most `waitMs` for something.
  void Read(int waitMs) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n == 0) {
          ::close(fd_);
          fd_ = -1;
        }
        break;
      }
      pending_.append(buffer, size_t(n));
    }
    for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
      lines_.push_back(pending_.substr(0, nl));
      pending_.erase(0, nl + 1);
    }
  }
  // How many lines so far begin with `prefix`.
  size_t Count(const std::string& prefix) const {
    return size_t(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
      return l.compare(0, prefix.size(), prefix) == 0;
    }));
  }
  // Reads until a line begins with `prefix` or the output ends; a ceiling
  // of a minute guards against a hang, not against a slow machine.
  bool WaitFor(const std::string& prefix, size_t count = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Count(prefix) < count && fd_ >= 0 && std::chrono::steady_clock::now() < until) Read(50);
    return Count(prefix) >= count;
  }
  std::string Output() const {
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all + pending_;
  }
  // SIGTERM, then its exit status.
  std::optional<int> Stop() {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, SIGTERM);
    const std::optional<int> code = testsupport::WaitForExit(pid_, 60000);
    pid_ = -1;
    while (fd_ >= 0) Read(50);
    return code;
  }
  std::optional<int> Exit() {
    const std::optional<int> code = testsupport::WaitForExit(pid_, 60000);
    pid_ = -1;
    while (fd_ >= 0) Read(50);
    return code;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

// ---- the shard's own promises ----

class SampleShardProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::create_directories(data_)); }
  testsupport::TempDir work_;
  std::string data_ = work_.Path() + "/data";
};

TEST_F(SampleShardProgram, RefusesToListenOnAnythingButALoopbackAddress) {
  for (const char* host : {"0.0.0.0", "192.168.1.10", "10.0.0.1", "8.8.8.8", "localhost",
                           "::1", "127.0.0.256", "127.0.0.1.5"}) {
    SCOPED_TRACE(host);
    ShardProcess shard({"--data", data_, "--host", host});
    EXPECT_EQ(shard.Exit(), 2);
    EXPECT_NE(shard.Output().find("refusing to listen"), std::string::npos) << shard.Output();
    EXPECT_FALSE(std::filesystem::exists(data_ + "/login.cfg"));
  }
  // Another loopback address is taken, and login.cfg names it.
  ShardProcess shard({"--data", data_, "--host", "127.0.0.7"});
  ASSERT_TRUE(shard.WaitFor("sample shard: listening on 127.0.0.7:")) << shard.Output();
  EXPECT_NE(testsupport::ReadText(data_ + "/login.cfg").find("LoginServer=127.0.0.7,"),
            std::string::npos);
  EXPECT_EQ(shard.Stop(), 0);
}

TEST_F(SampleShardProgram, EachRunWritesLoginCfgWithItsPortAndFreshConstants) {
  const std::regex line(
      "; Written by the sample shard[^\r]*\r\n"
      "LoginServer=127\\.0\\.0\\.1,([0-9]+)\r\n"
      "CipherD1=0x[0-9A-F]{1,4}\r\nCipherD2=0x[0-9A-F]{1,4}\r\n"
      "CipherD3=0x[0-9A-F]{1,4}\r\nCipherD4=0x[0-9A-F]{1,4}\r\n"
      "CipherE=0x[0-9A-F]{1,8}\r\nCipherF=0x[0-9A-F]{1,8}\r\n"
      "CipherG=0x[0-9A-F]{1,8}\r\nCipherH=0x[0-9A-F]{1,8}\r\n"
      "ProbeScramble=[0-9A-F]{32}\r\n");
  std::vector<std::string> configs;
  for (int run = 0; run < 2; ++run) {
    ShardProcess shard({"--data", data_});
    ASSERT_TRUE(shard.WaitFor("sample shard: listening on 127.0.0.1:")) << shard.Output();
    const std::string config = testsupport::ReadText(data_ + "/login.cfg");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(config, m, line)) << config;
    EXPECT_NE(shard.Output().find("127.0.0.1:" + m[1].str() + "\n"), std::string::npos)
        << shard.Output();
    configs.push_back(config.substr(config.find("CipherD1")));
    EXPECT_EQ(shard.Stop(), 0);
  }
  EXPECT_NE(configs[0], configs[1]) << "the constants are made fresh for each run";
}

TEST_F(SampleShardProgram, EndsWhenTheProgramThatStartedItEnds) {
  // As `./dev run` does: a process starts the shard naming itself as the
  // parent, then becomes something else; when it ends, so does the shard.
  // The test adopts the orphan to see it end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Unadopt {
    ~Unadopt() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } unadopt;
  const std::string exe = BuiltShardExecutable();
  const pid_t starter = ::fork();
  if (starter == 0) {
    const std::string self = std::to_string(::getpid());
    const pid_t shard = ::fork();
    if (shard == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::execl(exe.c_str(), exe.c_str(), "--data", data_.c_str(), "--parent", self.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits until the shard is listening, then ends.
    for (int i = 0; i < 600 && !std::filesystem::exists(data_ + "/login.cfg"); ++i) ::usleep(100000);
    ::_exit(0);
  }
  ASSERT_GT(starter, 0);
  ASSERT_TRUE(testsupport::WaitForChildProcess(starter, 60000));
  const std::vector<pid_t> children = testsupport::ChildProcesses(starter);
  ASSERT_EQ(children.size(), 1u);
  const pid_t shard = children[0];
  EXPECT_EQ(testsupport::WaitForExit(starter, 60000), 0);
  EXPECT_TRUE(std::filesystem::exists(data_ + "/login.cfg"));
  // The shard, adopted by the test, ends by itself on a SIGTERM.
  EXPECT_EQ(testsupport::WaitForExit(shard, 60000), 0);
}

// ---- a newcomer plays ----

bool Near(Colour c, int r, int g, int b, int slack = 10) {
  return std::abs(c.r - r) <= slack && std::abs(c.g - g) <= slack && std::abs(c.b - b) <= slack;
}
bool IsChest(Colour c) { return Near(c, 120, 75, 30, 6); }
[[maybe_unused]] bool IsChestFloor(Colour c) { return Near(c, 190, 160, 110, 6); }
bool IsShirt(Colour c) { return Near(c, 50, 90, 200, 6); }
// A point of a kind whose neighbours within two pixels are all of the kind,
// inside a box: somewhere a click lands on the thing itself.
std::optional<std::pair<int, int>> SolidPoint(const ClientFrame& f, bool (*kind)(Colour), int x0,
                                              int y0, int x1, int y1, int r = 2) {
  for (int y = std::max(r, y0); y < std::min(f.height - r, y1); ++y)
    for (int x = std::max(r, x0); x < std::min(f.width - r, x1); ++x) {
      bool solid = true;
      for (int dy = -r; dy <= r && solid; ++dy)
        for (int dx = -r; dx <= r && solid; ++dx) solid = kind(ColourOf(f, f.At(x + dx, y + dy)));
      if (solid) return std::pair{x, y};
    }
  return std::nullopt;
}
bool IsSkillsFace(Colour c) { return Near(c, 180, 160, 120, 6); }
// The properties popup's dark ground.
bool IsPopupGround(Colour c) { return Near(c, 16, 16, 24, 6); }
// How many pixels differ between two frames inside a box.
int Changed(const ClientFrame& a, const ClientFrame& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min({a.height, b.height, y1}); ++y)
    for (int x = std::max(0, x0); x < std::min({a.width, b.width, x1}); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}
bool IsManLegs(Colour c) {
  return c.r > 55 && c.r < 90 && c.g > 45 && c.g < 75 && c.b > 105 && c.b < 140;
}
// The player's own legs: in the brown pants he wears.
bool IsPlayersPants(Colour c) { return Near(c, 90, 49, 16, 8); }
// The vendor windows' light list area (the sample's 225, 210, 170).
[[maybe_unused]] bool IsListFill(Colour c) { return Near(c, 225, 210, 170, 6); }

class NewcomerOnTheSampleShard : public real_program::RealProgramBase {
 protected:
  void SetUp() override {
    data_ = work_.Path() + "/data";
    ASSERT_TRUE(testsupport::WriteSampleWorld(data_));
    // The first start's intro and the pointer's own timer thread are the
    // only things a test cannot step through.
    // The journal is kept in a file, so that what reached it can be read.
    ASSERT_TRUE(testsupport::WriteText(
        data_ + "/vl.cfg", "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n"
                           "JournalSaveFile=" + JournalPath() + "\r\n"));
    shard_ = std::make_unique<ShardProcess>(std::vector<std::string>{
        "--data", data_, "--parent", std::to_string(::getpid())});
    ASSERT_TRUE(shard_->WaitFor("sample shard: listening")) << shard_->Output();
  }
  void TearDown() override {
    client_.reset();
    if (shard_) {
      EXPECT_EQ(shard_->Stop(), 0) << shard_->Output();
    }
    // Whatever the newcomer did, every message the client looked up was in
    // the sample table: no "not found" text reached the journal or the
    // client's error output.
    for (const std::string& file : {JournalPath(), work_.Path() + "/stderr.txt"}) {
      const std::string text = testsupport::ReadText(file);
      EXPECT_EQ(text.find("StringId Not Found"), std::string::npos) << file << ":\n" << text;
      EXPECT_EQ(text.find("MegaCliloc"), std::string::npos) << file << ":\n" << text;
    }
  }
  std::string JournalPath() const { return work_.Path() + "/journal.txt"; }
  void PollShards() override { shard_->Read(0); }

  // Passes of the client (its clock still) while the shard works, until it
  // printed `prefix` `count` times.
  bool AwaitShard(const std::string& prefix, size_t count = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shard_->Count(prefix) < count && std::chrono::steady_clock::now() < until) {
      if (!client_->Step(1)) return false;
      shard_->Read(5);
    }
    return shard_->Count(prefix) >= count;
  }
  std::string Log() const { return shard_->Output(); }

  bool ShowsTheWorldAroundThePlayer(const ClientFrame& f) {
    if (f.width != 640 || f.height != 480) return false;
    const Found man = FindIn(f, &IsPlayersPants, 280, 180, 360, 300);
    return Find(f, &IsGrass).count > f.width * f.height / 4 && man.count > 20;
  }

  // Through the screens to the character list: any account and password,
  // then the shard. `shots` names the frames saved on a failure.
  void ToTheCharacterList(const std::string& shots) {
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
    const ClientFrame login = client_->Frame();
    Click(340, 355);
    client_->Type(u"anybody");
    client_->Type(u"\t");
    client_->Type(u"any secret");
    client_->Type(u"\r");
    ASSERT_TRUE(AwaitShard("> A8")) << Log() << Save(shots + "-login");
    ASSERT_TRUE(Until([&] { return ShardListShownOver(login); })) << Save(shots + "-shards");
    Frames(5);
    Click(250, 104);  // "Sample Shard", the only row
    ASSERT_TRUE(AwaitShard("> A9")) << Log() << Save(shots + "-relay");
    Frames(20);
  }

  // Through the screens: any account and password, the shard, the character.
  void EnterTheWorld() {
    ASSERT_NO_FATAL_FAILURE(ToTheCharacterList("sample"));
    Save("sample-characters");
    Click(300, 165);  // the first character's row
    Click(620, 445);  // the play arrow
    ASSERT_TRUE(AwaitShard("> 55")) << Log() << Save("sample-play");
    ASSERT_TRUE(Until([&] { return ShowsTheWorldAroundThePlayer(client_->Frame()); }, 200))
        << Save("sample-world");
    Frames(30);
  }

  std::unique_ptr<ShardProcess> shard_;
};

TEST_F(NewcomerOnTheSampleShard, LogsInWithAnyAccountAndSeesTheWorld) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  const ClientFrame world = client_->Frame();
  EXPECT_GT(Find(world, &IsChest).count, 100) << Save("sample-world-chest");
  Save("sample-world");
  // The village's music began as the world came.
  EXPECT_EQ(shard_->Count("> 6D"), 1u) << Log();

  // The menu bar's "SKILLS" asks for the skills; the shard's list opens
  // the skills window with a row per skill group.
  Click(318, 8);
  ASSERT_TRUE(AwaitShard("< 34")) << Log() << Save("sample-skills-ask");
  ASSERT_TRUE(AwaitShard("> 3A")) << Log();
  ASSERT_TRUE(Until([&] {
    return FindIn(client_->Frame(), &IsSkillsFace, 100, 100, 445, 390, &world).count > 20000;
  }, 100)) << Save("sample-skills");
  Frames(5);
  Save("sample-skills");
  // Its one group, opened with a click on its header's mark, lists the
  // skills below it: rows of names and values where the well was empty.
  const ClientFrame closed = client_->Frame();
  Click(134, 181);
  Frames(10);
  Save("sample-skills-open");
  EXPECT_GT(Changed(closed, client_->Frame(), 128, 190, 355, 300), 500) << Save("sample-skills-open");
  const std::string title = client_->Window().title;
  EXPECT_NE(title.find("Sample Shard"), std::string::npos) << title;
  EXPECT_NE(title.find("Newcomer"), std::string::npos) << title;
  CloseAndExpectCleanExit();
}

// The box around the pixels of a kind.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0; }
};
Box BoxOf(const ClientFrame& f, bool (*kind)(Colour), int x0 = 0, int y0 = 0, int x1 = 1 << 20,
          int y1 = 1 << 20) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(f.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(f.width, x1); ++x)
      if (kind(ColourOf(f, f.At(x, y)))) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

TEST_F(NewcomerOnTheSampleShard, OpensTheChestAndDragsAShirtFromItToTheGround) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // The chest two tiles east of the player: a double click opens it.
  const ClientFrame world = client_->Frame();
  const Found chest = FindIn(world, &IsChest, 320, 240, 420, 320);
  ASSERT_GT(chest.count, 100) << Save("sample-chest");
  client_->Move(chest.x, chest.y);
  Frames(3);
  client_->DoubleClick(chest.x, chest.y);
  ASSERT_TRUE(AwaitShard("< 06 40000100")) << Log() << Save("sample-chest-click");
  ASSERT_TRUE(AwaitShard("> 3C")) << Log();
  ASSERT_TRUE(AwaitShard("> 54")) << Log();
  ASSERT_TRUE(Until([&] { return Find(client_->Frame(), &IsChestFloor).count > 10000; }, 100))
      << Save("sample-chest-open");
  ASSERT_TRUE(AwaitShard("properties of 40000104")) << Log();
  Frames(5);
  const ClientFrame open = client_->Frame();
  Save("sample-chest-open");
  // The shirt lies in the window among the gold, pearls and roots; dragged
  // out onto the ground two tiles south of the player, it goes to the ground.
  const Box window = BoxOf(open, &IsChestFloor);
  const auto shirt = SolidPoint(open, &IsShirt, window.x0, window.y0, window.x1 + 1, window.y1 + 1);
  ASSERT_TRUE(shirt) << Save("sample-chest-shirt");
  const Found coins{1, shirt->first, shirt->second};
  // Resting on the shirt, the pointer brings up its properties beside it:
  // a small dark popup with the shirt's name and weight, as narrow as
  // those two short lines (a message missing from the table would show a
  // long error text instead).
  client_->Move(shirt->first, shirt->second);
  const int px = shirt->first, py = shirt->second;
  ASSERT_TRUE(Until([&] {
    return FindIn(client_->Frame(), &IsPopupGround, px - 300, py, px + 300, py + 150).count > 1500;
  }, 100)) << Save("sample-properties");
  Frames(3);
  const ClientFrame hovered = client_->Frame();
  Save("sample-properties");
  const Box popup = BoxOf(hovered, &IsPopupGround, px - 300, py, px + 300, py + 150);
  EXPECT_GT(popup.x1 - popup.x0, 60) << Save("sample-properties");
  EXPECT_LT(popup.x1 - popup.x0, 180) << Save("sample-properties");
  EXPECT_GT(popup.y1 - popup.y0, 25) << Save("sample-properties");
  EXPECT_LT(popup.y1 - popup.y0, 70) << Save("sample-properties");
  const Found text = FindIn(hovered, [](Colour c) { return c.r > 200 && c.g > 200; }, popup.x0,
                            popup.y0, popup.x1 + 1, popup.y1 + 1);
  EXPECT_GT(text.count, 80) << Save("sample-properties");
  // Two tiles south of the player.
  const int dropX = 320 - 44, dropY = 240 + 44;
  ASSERT_TRUE(dropX < window.x0 || dropX > window.x1 || dropY < window.y0 || dropY > window.y1);
  client_->Move(coins.x, coins.y);
  Frames(3);
  client_->Press(coins.x, coins.y);
  Frames(3);
  for (int k = 1; k <= 10; ++k) {
    client_->Post(platform::kMsgMouseMove, coins.x + (dropX - coins.x) * k / 10,
                  coins.y + (dropY - coins.y) * k / 10, 1);
    Frames(2);
  }
  ASSERT_TRUE(AwaitShard("< 07 40000104")) << Log() << Save("sample-drag");
  Frames(3);
  client_->Release(dropX, dropY);
  ASSERT_TRUE(AwaitShard("< 08 40000104")) << Log() << Save("sample-drop");
  ASSERT_TRUE(AwaitShard("> 29")) << Log();
  // The shirt now lies on the grass where it was let go, and the chest
  // window no longer shows it.
  ASSERT_TRUE(Until([&] {
    return FindIn(client_->Frame(), &IsShirt, dropX - 30, dropY - 30, dropX + 30, dropY + 30).count > 100;
  }, 100)) << Save("sample-dropped");
  EXPECT_EQ(FindIn(client_->Frame(), &IsShirt, window.x0, window.y0, window.x1 + 1, window.y1 + 1).count, 0)
      << Save("sample-dropped");
  Save("sample-dropped");
  CloseAndExpectCleanExit();
}

bool IsPaperdollFace(Colour c) { return Near(c, 205, 185, 145, 6); }
bool IsWarPointer(Colour c) { return Near(c, 200, 40, 30, 8); }

TEST_F(NewcomerOnTheSampleShard, TalksToMiraOpensThePaperdollAndGoesToWar) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // Said aloud: the shard reads it and Mira's answer shows over her head,
  // north of the player.
  const ClientFrame before = client_->Frame();
  const size_t answers = shard_->Count("> AE");
  client_->Type(u"hello there");
  client_->Type(u"\r");
  ASSERT_TRUE(AwaitShard("< AD")) << Log() << Save("sample-say");
  // The shard repeats the player's words (everyone around hears them), then
  // Mira answers.
  ASSERT_TRUE(AwaitShard("> AE", answers + 2)) << Log();
  // The shard logs a packet as it sends it; on a loaded machine the bytes
  // may reach the client some passes later.
  EXPECT_TRUE(Until([&] { return Changed(before, client_->Frame(), 220, 30, 420, 110) > 300; }, 300))
      << Save("sample-answer");
  EXPECT_TRUE(Until([&] { return Changed(before, client_->Frame(), 260, 150, 380, 182) > 100; }, 300))
      << "the player's own words over his head" << Save("sample-answer");
  EXPECT_NE(testsupport::ReadText(JournalPath()).find("hello there"), std::string::npos)
      << testsupport::ReadText(JournalPath());

  // A double click on himself opens the player's paperdoll.
  EXPECT_LT(Find(client_->Frame(), &IsPaperdollFace).count, 1000);
  const auto self = SolidPoint(client_->Frame(), &IsPlayersPants, 300, 180, 340, 245, 1);
  ASSERT_TRUE(self) << Save("sample-self");
  DoubleClickAt(*self);
  ASSERT_TRUE(AwaitShard("< 06 80000100")) << Log() << Save("sample-self-click");
  ASSERT_TRUE(AwaitShard("> 88")) << Log();
  ASSERT_TRUE(Until([&] { return Find(client_->Frame(), &IsPaperdollFace).count > 20000; }, 100))
      << Save("sample-paperdoll");
  Save("sample-paperdoll");

  // Holding Tab asks for war mode; the shard agrees and the pointer turns
  // red. Letting go asks for peace again.
  client_->Move(200, 300);
  Frames(5);
  EXPECT_EQ(FindIn(client_->Frame(), &IsWarPointer, 190, 290, 240, 340).count, 0);
  client_->KeyDown(platform::vk::kTab);
  ASSERT_TRUE(AwaitShard("< 72 01")) << Log() << Save("sample-war");
  ASSERT_TRUE(AwaitShard("> 72")) << Log();
  Frames(5);
  client_->Move(205, 305);
  ASSERT_TRUE(Until([&] {
    return FindIn(client_->Frame(), &IsWarPointer, 195, 295, 245, 345).count > 20;
  }, 100)) << Save("sample-war") << Log();
  Save("sample-war");
  client_->KeyUp(platform::vk::kTab);
  ASSERT_TRUE(AwaitShard("< 72 00")) << Log() << Save("sample-peace");
  CloseAndExpectCleanExit();
}

bool IsBookCover(Colour c) { return Near(c, 140, 40, 40, 6); }

TEST_F(NewcomerOnTheSampleShard, ReadsTheBookAnswersMirasWindowAndPointsAtTheGround) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // The book by the road, south of the player: a double click opens it
  // with its pages, at the top-left corner; a right click closes it.
  const ClientFrame world = client_->Frame();
  const auto book = SolidPoint(world, &IsBookCover, 260, 260, 340, 330, 1);
  ASSERT_TRUE(book) << Save("sample-book-lying");
  DoubleClickAt(*book);
  ASSERT_TRUE(AwaitShard("< 06 40000150")) << Log() << Save("sample-book-click");
  ASSERT_TRUE(AwaitShard("> 66")) << Log();
  ASSERT_TRUE(Until([&] { return Changed(world, client_->Frame(), 0, 30, 300, 200) > 10000; }, 100))
      << Save("sample-book");
  Frames(5);
  Save("sample-book");
  RightClick(150, 100);
  Frames(10);

  // Mira, north of the player, asks for a name in a window of her own: the
  // name typed into its entry and the green button send it back.
  const ClientFrame beforeGump = client_->Frame();
  const auto mira = SolidPoint(beforeGump, &IsManLegs, 300, 90, 340, 160, 1);
  ASSERT_TRUE(mira) << Save("sample-mira");
  DoubleClickAt(*mira);
  ASSERT_TRUE(AwaitShard("< 06 00000200")) << Log() << Save("sample-mira-click");
  ASSERT_TRUE(AwaitShard("> B0")) << Log();
  ASSERT_TRUE(Until([&] { return Changed(beforeGump, client_->Frame(), 180, 120, 460, 270) > 10000; }, 100))
      << Save("sample-gump");
  Frames(5);
  Save("sample-gump");
  Click(180 + 200, 120 + 80);  // the entry's end
  client_->Type(u" Ann");
  Frames(5);
  Click(180 + 40 + 5, 120 + 110 + 5);  // the green button
  ASSERT_TRUE(AwaitShard("gump answered with button 1: ")) << Log() << Save("sample-gump-typed");
  EXPECT_EQ(shard_->Count("gump answered with button 1: Newcomer Ann"), 1u) << Log();

  // Asked to point, Mira sends a target cursor; a click on the grass picks
  // that tile and she names it.
  client_->Type(u"may I point?");
  client_->Type(u"\r");
  ASSERT_TRUE(AwaitShard("> 6C")) << Log() << Save("sample-point");
  Frames(10);
  Click(320 - 22, 240 + 110);  // the tile two east and three south of the player
  ASSERT_TRUE(AwaitShard("You pointed at ")) << Log() << Save("sample-pointed");
  EXPECT_EQ(shard_->Count("You pointed at 62, 63."), 1u) << Log() << Save("sample-pointed");
  CloseAndExpectCleanExit();
}

bool IsSpellbookCover(Colour c) { return Near(c, 56, 40, 136, 6); }
bool IsBookPaper(Colour c) { return Near(c, 232, 224, 192, 6); }

TEST_F(NewcomerOnTheSampleShard, CastsASpellFromTheSpellbookInTheBackpackAtMira) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // The menu bar's "BACKPACK" opens the pack, where the spellbook lies.
  Click(193, 8);
  ASSERT_TRUE(AwaitShard("< 06 40000010")) << Log() << Save("sample-pack-ask");
  ASSERT_TRUE(AwaitShard("> 3C")) << Log();
  ASSERT_TRUE(Until([&] { return SolidPoint(client_->Frame(), &IsSpellbookCover, 0, 0, 640, 480, 1).has_value(); }, 100))
      << Save("sample-pack");
  Frames(5);
  const ClientFrame pack = client_->Frame();
  Save("sample-pack");
  const auto book = SolidPoint(pack, &IsSpellbookCover, 0, 0, 640, 480, 1);
  ASSERT_TRUE(book) << Save("sample-pack");
  // A double click on it: the shard sends what the book holds and opens it.
  DoubleClickAt(*book);
  ASSERT_TRUE(AwaitShard("< 06 40000012")) << Log() << Save("sample-spellbook-click");
  ASSERT_TRUE(AwaitShard("> 24", 2)) << Log();
  ASSERT_TRUE(Until([&] { return FindIn(client_->Frame(), &IsBookPaper, 0, 0, 640, 480, &pack).count > 30000; }, 100))
      << Save("sample-spellbook");
  Frames(5);
  Save("sample-spellbook");
  // The book opens in the middle of the screen at its index; a double
  // click on "Magic Arrow", the fifth line of the first circle, casts it
  // and the book folds away. The shard wants a target: the cursor comes up.
  client_->DoubleClick(130 + 70, 130 + 82);
  ASSERT_TRUE(AwaitShard("cast spell ")) << Log() << Save("sample-cast");
  EXPECT_EQ(shard_->Count("cast spell 5"), 1u) << Log();
  ASSERT_TRUE(AwaitShard("> 6C")) << Log();
  Frames(10);
  Save("sample-spell-cursor");
  // Mira, north of the player, is picked; the target reaches the shard.
  const auto mira = SolidPoint(client_->Frame(), &IsManLegs, 300, 90, 340, 160, 1);
  ASSERT_TRUE(mira) << Save("sample-spell-mira");
  Click(mira->first, mira->second);
  ASSERT_TRUE(AwaitShard("spell 5 on ")) << Log() << Save("sample-spell-target");
  EXPECT_EQ(shard_->Count("spell 5 on 00000200"), 1u) << Log();
  Frames(10);
  Save("sample-spell-landed");
  CloseAndExpectCleanExit();
}

bool IsBoardFace(Colour c) { return Near(c, 168, 128, 80, 6); }
bool IsBoardList(Colour c) { return Near(c, 232, 224, 200, 6); }
bool IsMapSea(Colour c) { return Near(c, 64, 104, 184, 6); }
bool IsCourseFill(Colour c) { return Near(c, 160, 128, 80, 6); }

TEST_F(NewcomerOnTheSampleShard, ReadsTheVillageBoardAndOpensTheMap) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // The board stands on the grass south-west of the player: a double click
  // opens it in the middle of the screen, and its notes come in as lines.
  const ClientFrame world = client_->Frame();
  Save("sample-board-lying");
  const auto board = SolidPoint(world, &IsBoardFace, 150, 250, 280, 380, 2);
  ASSERT_TRUE(board) << Save("sample-board-lying");
  DoubleClickAt(*board);
  ASSERT_TRUE(AwaitShard("< 06 40000170")) << Log() << Save("sample-board-click");
  ASSERT_TRUE(AwaitShard("> 71", 4)) << Log();
  // The notes are listed at the top of the light list: Mira's first.
  const int boardX = (640 - 400) / 2, boardY = (480 - 350) / 2;
  const int listX = boardX + 109, listY = boardY + 159;
  const auto dark = [](Colour c) { return c.r < 100 && c.g < 100 && c.b < 100; };
  const auto row = [&](const ClientFrame& f, int k) {
    return FindIn(f, dark, listX + 30, listY + 18 * k, listX + 246, listY + 18 * (k + 1)).count;
  };
  ASSERT_TRUE(Until([&] { return row(client_->Frame(), 0) > 100; }, 100)) << Save("sample-board");
  Frames(10);
  const ClientFrame open = client_->Frame();
  Save("sample-board");
  EXPECT_GT(FindIn(open, &IsBoardList, listX, listY, listX + 246, listY + 160).count, 30000)
      << Save("sample-board");
  // Her thread has an answer: a click on its fold mark shows it under
  // her note, and Tobin's note follows: three lines.
  Click(listX + 4, listY + 6);
  Frames(10);
  const ClientFrame unfolded = client_->Frame();
  Save("sample-board-unfolded");
  for (int k = 0; k < 3; ++k) EXPECT_GT(row(unfolded, k), 100) << k << Save("sample-board-unfolded");
  EXPECT_EQ(row(unfolded, 3), 0) << Save("sample-board-unfolded");
  // A double click on the first line asks for Mira's note; it opens.
  client_->DoubleClick(listX + 100, listY + 8);
  ASSERT_TRUE(AwaitShard("note 40000171 read")) << Log() << Save("sample-board-read");
  ASSERT_TRUE(AwaitShard("> 71", 5)) << Log();
  ASSERT_TRUE(Until([&] { return Changed(unfolded, client_->Frame(), 250, 100, 590, 370) > 20000; }, 100))
      << Save("sample-board-note");
  Frames(5);
  Save("sample-board-note");
  // Right clicks put the note and the board away.
  RightClick(420, 300);
  RightClick(180, 380);
  Frames(10);

  // The map in the backpack: a double click brings the map window of the
  // lands to the top-left corner, the islands drawn in it.
  Click(193, 8);
  ASSERT_TRUE(AwaitShard("< 06 40000010")) << Log() << Save("sample-map-pack");
  ASSERT_TRUE(Until([&] { return SolidPoint(client_->Frame(), &IsMapSea, 0, 0, 640, 480, 2).has_value(); }, 100))
      << Save("sample-map-pack");
  Frames(5);
  const ClientFrame pack = client_->Frame();
  const auto map = SolidPoint(pack, &IsMapSea, 0, 0, 640, 480, 2);
  ASSERT_TRUE(map) << Save("sample-map-pack");
  DoubleClickAt(*map);
  ASSERT_TRUE(AwaitShard("< 06 40000013")) << Log() << Save("sample-map-click");
  ASSERT_TRUE(AwaitShard("> 90")) << Log();
  ASSERT_TRUE(Until([&] { return FindIn(client_->Frame(), &IsCourseFill, 0, 0, 244, 221, &pack).count > 3000; }, 100))
      << Save("sample-map");
  Frames(5);
  const ClientFrame course = client_->Frame();
  Save("sample-map");
  // The islands in the overview's colours on the window's light ground,
  // which the sea keeps.
  const Found ground = FindIn(course, [](Colour c) { return Near(c, 216, 200, 144, 6); }, 24, 31, 224, 191);
  EXPECT_GT(ground.count, 8000) << Save("sample-map");
  EXPECT_LT(ground.count, 200 * 160 - 3000) << Save("sample-map");
  CloseAndExpectCleanExit();
}

TEST_F(NewcomerOnTheSampleShard, MakesACharacterThroughTheCreationScreensAndPlaysIt) {
  ASSERT_NO_FATAL_FAILURE(ToTheCharacterList("sample-new"));
  // The new-character button under the rows, a warrior, a name, and on:
  // the shard gets the character and the world follows.
  Click(244, 407);
  Frames(20);
  Save("sample-new-professions");
  Click(400, 185);
  Frames(10);
  Click(350, 92);
  client_->Type(u"Lyra");
  Frames(3);
  Save("sample-new-appearance");
  Click(620, 445);
  ASSERT_TRUE(AwaitShard("character created: ")) << Log() << Save("sample-new-create");
  EXPECT_EQ(shard_->Count("character created: Lyra"), 1u) << Log();
  ASSERT_TRUE(AwaitShard("> 55")) << Log();
  ASSERT_TRUE(Until([&] { return ShowsTheWorldAroundThePlayer(client_->Frame()); }, 200))
      << Save("sample-new-world");
  Frames(10);
  Save("sample-new-world");
  CloseAndExpectCleanExit();
}

TEST_F(NewcomerOnTheSampleShard, ASingleClickOnTobinOpensHisContextMenuAndItsBuyEntryTheShop) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  const ClientFrame world = client_->Frame();
  const int pale = FindIn(world, &IsListFill, 150, 5, 406, 245).count;
  const auto tobin = SolidPoint(world, &IsManLegs, 200, 160, 265, 250, 1);
  ASSERT_TRUE(tobin) << Save("sample-menu-vendor");
  Click(tobin->first, tobin->second);
  // Once the double-click time has passed the click counts as single.
  ASSERT_TRUE(AwaitShard("< BF 13")) << Log() << Save("sample-menu-ask");
  ASSERT_TRUE(AwaitShard("> BF")) << Log();
  ASSERT_TRUE(Until([&] { return Changed(world, client_->Frame(), tobin->first, tobin->second,
                                         tobin->first + 120, tobin->second + 60) > 200; }, 100))
      << Save("sample-menu");
  Frames(5);
  const ClientFrame menu = client_->Frame();
  Save("sample-menu");
  // The menu opens where the click was, down and to the right of it: the
  // rows and columns where many pixels changed (not the odd rain drop) are
  // its box, and its one entry, "Buy", fills its middle.
  const int x0 = tobin->first - 10, y0 = tobin->second + 3;
  const int x1 = std::min(menu.width, tobin->first + 120), y1 = std::min(menu.height, tobin->second + 70);
  std::vector<int> rows(size_t(y1 - y0), 0), columns(size_t(x1 - x0), 0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (menu.At(x, y) != world.At(x, y)) {
        ++rows[size_t(y - y0)];
        ++columns[size_t(x - x0)];
      }
  Box box;
  for (int y = y0; y < y1; ++y)
    if (rows[size_t(y - y0)] > 20) box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
  for (int x = x0; x < x1; ++x)
    if (columns[size_t(x - x0)] > 20) box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
  ASSERT_FALSE(box.Empty()) << Save("sample-menu");
  ASSERT_GT(box.y1 - box.y0, 10) << Save("sample-menu");
  Click(box.x0 + 20, (box.y0 + box.y1) / 2);
  ASSERT_TRUE(AwaitShard("menu entry 3")) << Log() << Save("sample-menu-pick");
  ASSERT_TRUE(Until([&] { return FindIn(client_->Frame(), &IsListFill, 150, 5, 406, 245).count > pale + 20000; }, 100))
      << Save("sample-menu-shop");
  CloseAndExpectCleanExit();
}

TEST_F(NewcomerOnTheSampleShard, BuysFromTheVendorThroughTheShopAndTheBill) {
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld());
  // Tobin stands two tiles south-west of the player: a double click on him
  // opens his shop (the buy form at 150, 5 and its bill below it).
  const ClientFrame world = client_->Frame();
  // The status window's pale wells share the list's colour: only what the
  // shop adds counts.
  const int pale = FindIn(world, &IsListFill, 150, 5, 406, 245).count;
  const auto tobin = SolidPoint(world, &IsManLegs, 200, 160, 265, 250, 1);
  ASSERT_TRUE(tobin) << Save("sample-vendor");
  client_->Move(tobin->first, tobin->second);
  Frames(3);
  const size_t opened = shard_->Count("> 24");
  client_->DoubleClick(tobin->first, tobin->second);
  ASSERT_TRUE(AwaitShard("< 06 00000300")) << Log() << Save("sample-vendor-click");
  ASSERT_TRUE(AwaitShard("> 24", opened + 1)) << Log();
  ASSERT_TRUE(Until([&] { return FindIn(client_->Frame(), &IsListFill, 150, 5, 406, 245).count > pale + 20000; }, 100))
      << Save("sample-shop");
  Frames(40);
  Save("sample-shop");
  // The rows list the stock's last arrival first: the shirts at 12 gold
  // each. A double click on the first row puts one of them on the bill; the bill's
  // accept signs it and the purchase goes to the shard.
  client_->DoubleClick(150 + 100, 5 + 80);
  Frames(40);
  Save("sample-shop-bill");
  const size_t buys = shard_->Count("< 3B");
  Click(320 + 44, 219 + 207);
  ASSERT_TRUE(AwaitShard("< 3B", buys + 1)) << Log() << Save("sample-bill-accept");
  // One of the first row's goods, at its price.
  ASSERT_TRUE(AwaitShard("bought ")) << Log();
  EXPECT_EQ(shard_->Count("bought "), 1u) << Log();
  EXPECT_EQ(shard_->Count("bought 1 of 40000203 for 12"), 1u) << Log();
  // The shard closes the shop, puts the goods into the backpack and says
  // thanks; both vendor windows go.
  ASSERT_TRUE(AwaitShard("> 25")) << Log();
  ASSERT_TRUE(Until([&] { return FindIn(client_->Frame(), &IsListFill, 150, 5, 406, 245).count < pale + 1000; }, 100))
      << Save("sample-shop-closed");
  Save("sample-shop-closed");
  CloseAndExpectCleanExit();
}

}  // namespace
