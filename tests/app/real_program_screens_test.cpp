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
#include "tests/app/real_program_fixture.h"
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

// The game shard on a loopback address of its own.
constexpr uint32_t kGameIp = 0x7F000006;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;

Bytes LoginConfirm() { return real_program::LoginConfirm(kPlayer, kStartX, kStartY); }

using real_program::Colour;
using real_program::ColourOf;
using real_program::IsGrass;

class RealProgramScreens : public real_program::RealProgramBase {
 protected:
  // The sample world, the shards, and the configuration, each run of the
  // program in a folder of its own: `extraConfig` adds lines to the
  // client's own file.
  void Prepare(const std::string& extraConfig) {
    runDir_ = work_.Path() + "/run" + std::to_string(++runs_);
    ASSERT_TRUE(platform::MakeDirectories(runDir_));
    ASSERT_NO_FATAL_FAILURE(PrepareRun(runDir_, kGameIp, extraConfig));
  }

  // Started, through the splash, the account typed on the login screen and
  // the first shard picked: the game shard sends `characters`.
  void ReachCharacters(const std::vector<std::string>& characters) {
    ScriptFrontEnd({{3, "First Shard"}}, characters);
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(runDir_));
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(client_->Frame(), "screens"));
    Click(250, 104);
    ASSERT_TRUE(Until([&] { return Count(*game_, 0x91) == 1; })) << Save("screens-relay");
    Frames(20);
  }

  std::string runDir_;
  int runs_ = 0;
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
