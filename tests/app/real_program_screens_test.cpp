// The screens of the built program as a player sees them: started headless
// on the sample world and driven through its own message loop on a fake
// clock against scripted login and game shards. The game area is drawn
// whole from the first frames in the world at 800x600, and the creation
// screens show nothing of the screens they cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/cipher.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/game_session.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace {

using shard::Bytes;
using testsupport::ClientFrame;
using testsupport::ClientProcess;
using worldtest::Body;
namespace fe = front_end_test;

constexpr uint32_t kRelayKey = 0x0BADF00D;
// The game shard on a loopback address of its own (the relay must not name
// the client's own host address).
constexpr uint32_t kGameIp = 0x7F000006;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;

std::string Hex(std::optional<uint32_t> v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", unsigned(v.value_or(0)));
  return buf;
}

Bytes LoginConfirm() {
  return shard::WirePacket(0x1B, Body{}.u32(kPlayer).u32(0).u16(0x190).u16(kStartX).u16(kStartY)
                                     .u16(0).u8(3).u8(0).u32(0).u16(0).u16(0).u16(4096)
                                     .u16(4096).u32(0).u16(0).b);
}

struct Colour {
  int r, g, b;
};
Colour ColourOf(const ClientFrame& f, uint16_t p) {
  if (f.rgb555) return {((p >> 10) & 31) * 8, ((p >> 5) & 31) * 8, (p & 31) * 8};
  return {((p >> 11) & 31) * 8, ((p >> 5) & 63) * 4, (p & 31) * 8};
}
bool IsGrass(Colour c) { return c.g > c.r + 40 && c.g > c.b + 40; }

class RealProgramScreens : public ::testing::Test {
 protected:
  // The sample world, the shards, and the configuration: `extraConfig` adds
  // lines to the client's own file.
  void Prepare(const std::string& extraConfig) {
    // Each run of the program in a folder of its own.
    runDir_ = work_.Path() + "/run" + std::to_string(++runs_);
    ASSERT_TRUE(platform::MakeDirectories(runDir_));
    data_ = runDir_ + "/data";
    ASSERT_TRUE(testsupport::WriteSampleWorld(data_));
    const CipherSettings c = shard::TestCipherSettings();
    options_.constants = c;
    login_ = std::make_unique<shard::ScriptedShard>(options_);
    shard::ScriptedShard::Options g = options_;
    g.rawSeed = true;
    g.gamePhase = true;
    g.listenIp = kGameIp;
    game_ = std::make_unique<shard::ScriptedShard>(g);
    std::string loginCfg = "LoginServer=127.0.0.1," + std::to_string(login_->Port()) + "\r\n";
    loginCfg += "CipherD1=" + Hex(c.d1) + "\r\nCipherD2=" + Hex(c.d2) + "\r\nCipherD3=" +
                Hex(c.d3) + "\r\nCipherD4=" + Hex(c.d4) + "\r\nCipherE=" + Hex(c.e) +
                "\r\nCipherF=" + Hex(c.f) + "\r\nCipherG=" + Hex(c.g) + "\r\nCipherH=" +
                Hex(c.h) + "\r\n";
    ASSERT_TRUE(testsupport::WriteText(data_ + "/login.cfg", loginCfg));
    // No intro on the first start; the pointer follows the posted moves.
    ASSERT_TRUE(testsupport::WriteText(
        data_ + "/vl.cfg",
        "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n" + extraConfig));
  }

  void PollShards() {
    login_->Poll(0);
    game_->Poll(0);
  }
  bool Until(const std::function<bool()>& done, int passes = 600) {
    return client_->StepUntil(done, [this] { PollShards(); }, passes);
  }
  void Frames(int n) { Until([] { return false; }, n); }
  size_t Count(const shard::ScriptedShard& s, uint8_t id) const {
    return size_t(std::count_if(s.Received().begin(), s.Received().end(),
                                [id](const Bytes& p) { return !p.empty() && p[0] == id; }));
  }
  std::string Save(const std::string& name) {
    return testsupport::SaveClientFrame(client_->Frame(), name);
  }
  void Click(int32_t x, int32_t y) {
    client_->Move(x, y);
    Frames(3);
    client_->Press(x, y);
    Frames(3);
    client_->Release(x, y);
    Frames(3);
  }

  // Started, through the splash, the account typed on the login screen and
  // the first shard picked: the game shard sends `characters`.
  void ReachCharacters(const std::vector<std::string>& characters) {
    login_->After(0x80, {fe::ServerList({{3, "First Shard"}})});
    login_->After(0xA0, {fe::Relay(kGameIp, game_->Port(), kRelayKey)});
    game_->After(0x91, {fe::CharacterList(characters)});
    ClientProcess::Options o;
    o.executable = testsupport::BuiltClientExecutable();
    o.dataDir = data_;
    o.workDir = runDir_;
    client_ = std::make_unique<ClientProcess>(o);
    ASSERT_TRUE(client_->Running());
    for (int i = 0; i < 70; ++i) client_->Step(100);
    Frames(5);
    const ClientFrame login = client_->Frame();
    Click(340, 355);
    client_->Type(u"walker");
    client_->Type(u"\t");
    client_->Type(u"Qx7-unseen-pw");
    client_->Type(u"\r");
    ASSERT_TRUE(Until([&] { return Count(*login_, 0x80) == 1; })) << Save("screens-login");
    ASSERT_TRUE(Until([&] {
      const ClientFrame f = client_->Frame();
      return f.width == 640 && f.At(152, 92) != login.At(152, 92);
    })) << Save("screens-shards");
    Click(250, 104);
    ASSERT_TRUE(Until([&] { return Count(*game_, 0x91) == 1; })) << Save("screens-relay");
    Frames(20);
  }

  void CloseAndExpectCleanExit() {
    client_->Post(platform::kMsgClose, 0, 0);
    for (int i = 0; i < 50 && client_->Step(); ++i) PollShards();
    const std::optional<int> code = client_->WaitForExit();
    const std::string err = client_->ErrorOutput();
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
  }

  testsupport::TempDir work_;
  std::string runDir_, data_;
  int runs_ = 0;
  shard::ScriptedShard::Options options_;
  std::unique_ptr<shard::ScriptedShard> login_, game_;
  std::unique_ptr<ClientProcess> client_;
};

// The share of the pixels of a frame's rectangle that show grass.
double GrassShare(const ClientFrame& f, int left, int top, int right, int bottom) {
  int64_t grass = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x, ++all) grass += IsGrass(ColourOf(f, f.At(x, y)));
  return all ? double(grass) / double(all) : 0;
}

// A character configured for a game area of 800x600 enters the world: the
// first frames there show the world over the whole area, the right 160 and
// the bottom 120 pixels too, and before the player takes a step.
TEST_F(RealProgramScreens, TheGameAreaIsDrawnWholeRightAfterWorldEntryAt800x600) {
  ASSERT_NO_FATAL_FAILURE(Prepare("GamePlayWindowSize=800x600\r\n"));
  ASSERT_NO_FATAL_FAILURE(ReachCharacters({"Alpha"}));
  game_->After(0x5D, {LoginConfirm(), shard::WirePacket(0x55, Bytes{})});
  Click(300, 165);  // the character's row
  Click(620, 445);  // the play arrow
  ASSERT_TRUE(Until([&] { return Count(*game_, 0x5D) == 1; })) << Save("screens-play");
  // The world at its size: grass in the part the 640x480 area had.
  ASSERT_TRUE(Until([&] {
    const ClientFrame f = client_->Frame();
    return f.width == 800 && f.height == 600 && GrassShare(f, 0, 100, 300, 400) > 0.5;
  }, 300)) << Save("screens-world");
  Frames(5);
  const ClientFrame f = client_->Frame();
  ASSERT_EQ(f.width, 800);
  ASSERT_EQ(f.height, 600);
  // The bands beyond 640x480 (below the journal and the tree at the right,
  // beside the frame counter at the bottom): grass, not black.
  EXPECT_GT(GrassShare(f, 750, 370, 800, 600), 0.9) << Save("screens-world-right");
  EXPECT_GT(GrassShare(f, 20, 545, 800, 600), 0.9) << Save("screens-world-bottom");
  CloseAndExpectCleanExit();
}

// The creation screens as a new account first meets them, and as an
// account with a character meets them from its character list: the same
// pictures, with nothing of the list (hidden behind them) showing through.
struct CreationPictures {
  ClientFrame professions, appearance;
};

class RealProgramCreation : public RealProgramScreens {
 protected:
  // Through the screens to the appearance screen with its name typed; from
  // the list with `characters`, by its new-character button.
  void ReachAppearance(const std::vector<std::string>& characters, CreationPictures& out) {
    ASSERT_NO_FATAL_FAILURE(Prepare(""));
    ASSERT_NO_FATAL_FAILURE(ReachCharacters(characters));
    if (!characters.empty()) {
      characters_ = client_->Frame();
      Click(244, 407);  // the new-character button under the rows
      Frames(20);
    }
    client_->Move(600, 20);
    Frames(5);
    out.professions = client_->Frame();
    Click(400, 185);  // the warrior: straight on to the appearance
    Frames(10);
    Click(350, 92);   // the name field above the figure
    client_->Type(u"Lyra");
    client_->Move(600, 20);
    Frames(5);
    out.appearance = client_->Frame();
  }
  ClientFrame characters_;
};

int64_t Differing(const ClientFrame& a, const ClientFrame& b, std::string& where) {
  if (a.width != b.width || a.height != b.height) return -1;
  int64_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y) && ++n < 6)
        where += " " + std::to_string(x) + "," + std::to_string(y);
  return n;
}

TEST_F(RealProgramCreation, TheCreationScreensShowNothingOfTheCharacterListTheyCover) {
  CreationPictures fresh, fromList;
  ASSERT_NO_FATAL_FAILURE(ReachAppearance({}, fresh));
  CloseAndExpectCleanExit();
  client_.reset();
  login_.reset();
  game_.reset();
  ASSERT_NO_FATAL_FAILURE(ReachAppearance({"Alpha"}, fromList));
  std::string where;
  ASSERT_GT(Differing(characters_, fresh.professions, where), 1000)
      << testsupport::SaveClientFrame(characters_, "screens-characters");
  where.clear();
  EXPECT_EQ(Differing(fromList.professions, fresh.professions, where), 0)
      << where << " " << testsupport::SaveClientFrame(fromList.professions, "screens-professions")
      << " " << testsupport::SaveClientFrame(fresh.professions, "screens-professions-fresh");
  where.clear();
  EXPECT_EQ(Differing(fromList.appearance, fresh.appearance, where), 0)
      << where << " " << testsupport::SaveClientFrame(fromList.appearance, "screens-appearance")
      << " " << testsupport::SaveClientFrame(fresh.appearance, "screens-appearance-fresh");
  CloseAndExpectCleanExit();
}

}  // namespace
