// The client as a player meets it: the built program, started headless on
// the sample world, driven through its own message loop by posted input on
// a fake clock, logs in to scripted login and game shards, enters the world
// and plays; the tests read its frames, its window, its mixer and what the
// shards received, and its exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "net/cipher.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/app/real_program_fixture.h"
#include "tests/support/audio_writers.h"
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

// The game shard listens on a loopback address of its own.
constexpr uint32_t kGameIp = 0x7F000005;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;

[[maybe_unused]] Bytes Wire(uint8_t id, const Body& body) {
  return shard::WirePacket(id, body.b);
}

// The player's place in the world: a man at the start, facing south-east.
Bytes LoginConfirm() { return real_program::LoginConfirm(kPlayer, kStartX, kStartY); }

// ---- pictures ----

using real_program::Colour;
using real_program::ColourOf;
using real_program::Find;
using real_program::Found;
using real_program::IsGrass;
bool IsBrick(Colour c) { return c.r > 140 && c.g < 80 && c.b < 70; }
// The coins' bright rims (the pointer's gold has no such light yellow).
bool IsGold(Colour c) { return c.r > 240 && c.g > 225 && c.b > 115 && c.b < 165; }
bool IsManLegs(Colour c) { return c.r > 55 && c.r < 90 && c.g > 45 && c.g < 75 && c.b > 105 && c.b < 140; }
bool IsFur(Colour c) { return c.r > 180 && c.g > 120 && c.g < 160 && c.b < 80; }


// A colour as the sample data writes it (8-bit channels), matched within
// what 16-bit pixels keep of it.
bool Near(Colour c, int r, int g, int b) {
  return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

// The world as the game screen shows it once the player is in: grass over
// most of the game area and the player's man standing at its centre, where
// the view keeps him.
bool ShowsTheWorldAroundThePlayer(const ClientFrame& f) {
  if (f.width != 640 || f.height != 480) return false;
  const Found man = Find(f, &IsManLegs);
  return Find(f, &IsGrass).count > f.width * f.height / 4 && man.count > 20 &&
         std::abs(man.x - f.width / 2) < 30 && std::abs(man.y - f.height / 2) < 60;
}

// The program, its data and its shards.
class RealProgram : public real_program::RealProgramBase {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareRun(work_.Path(), kGameIp)); }

  void Start() { ASSERT_NO_FATAL_FAILURE(StartClient(work_.Path())); }
  void ReachLoginScreen() { ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path())); }

  void PollShards() override { PollAcknowledgingWalks(); }
  // Through the screens as a player: the account and password typed, Enter,
  // the second shard picked, the second character played; the shards see
  // 0x80, 0xA0 and 0x91, 0x5D, and the game shard places the player.
  // The login screen, the account typed into its fields and Enter, up to
  // the shard list the login shard sends (`shards` and `characters` are the
  // shards' answers).
  void ReachShardList(const std::vector<std::pair<uint16_t, std::string>>& shards,
                      const std::vector<std::string>& characters) {
    ScriptFrontEnd(shards, characters);
    ASSERT_NO_FATAL_FAILURE(ReachLoginScreen());
    loginFrame_ = client_->Frame();
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(loginFrame_, "real"));
  }

  void LogIn() {
    ASSERT_NO_FATAL_FAILURE(
        ReachShardList({{3, "First Shard"}, {9, "Second Shard"}}, {"Alpha", "Beta"}));
    shardFrame_ = client_->Frame();
    // The second row of the list.
    Click(250, 112);
    ASSERT_TRUE(Until([&] { return Count(*login_, 0xA0) == 1; })) << Save("real-shard-pick");
    ASSERT_TRUE(Until([&] { return Count(*game_, 0x91) == 1; })) << Save("real-relay");
    Frames(10);
    characterFrame_ = client_->Frame();
    game_->After(0x5D, {LoginConfirm(), Wire(0x55, Body{})});
    Click(300, 205);  // the second character's row
    Click(620, 445);  // the play arrow
    ASSERT_TRUE(Until([&] { return Count(0x5D) == 1; })) << Save("real-play");
    // The world comes up around the player (the front end's screens gone
    // from over it) and settles.
    ASSERT_TRUE(Until([&] { return ShowsTheWorldAroundThePlayer(client_->Frame()); }, 200))
        << Save("real-world-entered");
    Frames(40);
  }
  bool ShardListShown() { return ShardListShownOver(loginFrame_); }

  ClientFrame loginFrame_, shardFrame_, characterFrame_;
};

// Of the pixels that differ between two frames, the share that b shows as
// a's pixels moved by (dx, dy). A world view that scrolled explains its
// changes by the scroll; the windows over it, unchanged, count for nothing,
// and neither do the even grass and the land's repeating texture, which
// look the same moved by a tile or not.
struct ShiftShare {
  int changed = 0;
  double share = 0;
};
ShiftShare ChangesExplainedByShift(const ClientFrame& a, const ClientFrame& b, int dx, int dy) {
  int changed = 0, explained = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const int ax = x - dx, ay = y - dy;
      if (ax < 0 || ay < 0 || ax >= a.width || ay >= a.height) continue;
      if (a.At(x, y) == b.At(x, y)) continue;
      ++changed;
      explained += a.At(ax, ay) == b.At(x, y);
    }
  return {changed, changed ? double(explained) / changed : 0};
}

uint16_t U16At(const Bytes& p, size_t at) { return uint16_t(p[at] << 8 | p[at + 1]); }
uint32_t U32At(const Bytes& p, size_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}

std::u16string Utf16Of(const Bytes& p, size_t at) {
  std::u16string s;
  for (size_t i = at; i + 1 < p.size(); i += 2) {
    const char16_t c = char16_t(p[i] << 8 | p[i + 1]);
    if (c == 0) break;
    s += c;
  }
  return s;
}

TEST_F(RealProgram, LogsInThroughTheScreensAsAPlayerTypesAndClicks) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Bytes accountLogin{0x80};
  fe::PutText(accountLogin, "walker", 30);
  fe::PutText(accountLogin, "Qx7-unseen-pw", 30);
  accountLogin.push_back(0x00);
  ASSERT_FALSE(login_->Received().empty());
  EXPECT_EQ(login_->Received()[0], accountLogin);
  ASSERT_GE(login_->Received().size(), 2u);
  EXPECT_EQ(login_->Received()[1], (Bytes{0xA0, 0x00, 0x09}));
  const std::vector<Bytes> play = Sent(0x5D);
  ASSERT_EQ(play.size(), 1u);
  ASSERT_EQ(play[0].size(), 73u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(play[0].data() + 5)), "Beta");
  EXPECT_EQ(play[0][68], 1);  // the slot
  EXPECT_FALSE(game_->Broken());
  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, TheAccountPanelLeavesNothingUnderTheShardAndCharacterLists) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // (135, 430) lies on the panel's frame, (135, 470) below it on the same
  // square of the screen's picture: with the panel gone both show the
  // picture.
  EXPECT_NE(loginFrame_.At(135, 430), loginFrame_.At(135, 470)) << "the panel was there";
  EXPECT_EQ(shardFrame_.At(135, 430), shardFrame_.At(135, 470))
      << testsupport::SaveClientFrame(shardFrame_, "real-shard-list");
  EXPECT_EQ(characterFrame_.At(135, 430), characterFrame_.At(135, 470))
      << testsupport::SaveClientFrame(characterFrame_, "real-character-list");
  // The panel's version line left of the shard-name label is gone too.
  int stray = 0;
  for (int y = 421; y < 433; ++y)
    for (int x = 222; x < 239; ++x) stray += shardFrame_.At(x, y) != shardFrame_.At(x, 470);
  EXPECT_EQ(stray, 0) << testsupport::SaveClientFrame(shardFrame_, "real-shard-label");
  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, TheTitleNamesTheShardAndTheCharacter) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const std::string title = client_->Window().title;
  EXPECT_NE(title.find("Second Shard"), std::string::npos) << title;
  EXPECT_NE(title.find("Beta"), std::string::npos) << title;
  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, TheWorldIsDrawnAroundThePlayer) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const ClientFrame before = client_->Frame();
  const int pixels = before.width * before.height;
  // Grass fills the game area; the wall east of the start and the player
  // himself are drawn on it.
  EXPECT_GT(Find(before, &IsGrass).count, pixels / 4) << Save("real-world");
  EXPECT_GT(Find(before, &IsBrick).count, 100) << Save("real-world-statics");
  EXPECT_GT(Find(before, &IsManLegs).count, 20) << Save("real-world-player");

  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, AWalkStepMovesThePictureByATile) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const ClientFrame before = client_->Frame();
  // One step north-west (the up arrow): the shard sees the request and
  // answers it, and the picture moves a tile down the screen.
  const size_t walks = Count(0x02);
  for (int i = 0; i < 2 && Count(0x02) < walks + 2; ++i) {
    client_->KeyDown(platform::vk::kUp);
    client_->KeyUp(platform::vk::kUp);
    Until([&] { return Count(0x02) > walks + size_t(i); }, 100);
    Frames(20);
  }
  // A turn to face north-west, then the step.
  const std::vector<Bytes> requests = Sent(0x02);
  ASSERT_EQ(requests.size(), walks + 2);
  for (size_t i = walks; i < requests.size(); ++i) EXPECT_EQ(requests[i][1] & 7, 7);
  Frames(40);
  const ClientFrame after = client_->Frame();
  // A step north-west scrolls the view a tile up: the picture moves 44
  // pixels down. No other tile's move explains as much of what changed.
  const ShiftShare down = ChangesExplainedByShift(before, after, 0, 44);
  EXPECT_GT(down.changed, 5000) << Save("real-walk");
  EXPECT_GT(down.share, 0.6) << Save("real-walk");
  for (const auto& [dx, dy] : {std::pair{0, -44}, {44, 0}, {-44, 0}, {22, 22}, {-22, 22},
                               {22, -22}, {-22, -22}})
    EXPECT_GT(down.share, ChangesExplainedByShift(before, after, dx, dy).share + 0.2)
        << "moved by " << dx << "," << dy << " " << Save("real-walk");
  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, AnItemAndTheLandAnswerThePointer) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // Gold two tiles east: drawn, and a double click uses it.
  constexpr uint32_t kGoldSerial = 0x40000101;
  EXPECT_EQ(Find(client_->Frame(), &IsGold).count, 0);
  ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(kGoldSerial).u16(0x0EED).u16(kStartX + 2).u16(kStartY).u8(0)),
                      [&] { return Find(client_->Frame(), &IsGold).count > 20; }, 100))
      << Save("real-item");
  const Found gold = Find(client_->Frame(), &IsGold);
  client_->Move(gold.x, gold.y);
  Frames(3);
  client_->DoubleClick(gold.x, gold.y);
  ASSERT_TRUE(Until([&] { return Count(0x06) >= 1; }, 100)) << Save("real-use");
  EXPECT_EQ(U32At(Sent(0x06)[0], 1), kGoldSerial);

  // Targets on the ground, each answered by a click on the middle of a
  // grass tile away from things: the view keeps the player's tile at the
  // centre of the game area, and a tile dx east and dy south of it lies
  // (dx - dy) x 22 pixels right and (dx + dy) x 22 pixels down. The answer
  // is a location (type 1) echoing the request's cursor id and flag, with
  // serial 0, the tile's x, y and z (the land there is flat at 0) and
  // graphic 0.
  struct Pick {
    int dx, dy;
    uint32_t cursor;
    uint8_t flag;
  };
  for (const Pick& pick : {Pick{-2, 2, 0x01020304, 0}, Pick{-3, 3, 0x0A0B0C0D, 2},
                           Pick{-1, 3, 0x00000042, 1}}) {
    SCOPED_TRACE(std::to_string(pick.dx) + "," + std::to_string(pick.dy));
    const size_t answered = Count(0x6C);
    ASSERT_TRUE(Deliver(Wire(0x6C, Body{}.u8(1).u32(pick.cursor).u8(pick.flag).u32(0).u32(0).u32(0)),
                        [] { return true; }, 5));
    Frames(5);
    const ClientFrame world = client_->Frame();
    const int px = world.width / 2 + (pick.dx - pick.dy) * 22;
    const int py = world.height / 2 + (pick.dx + pick.dy) * 22;
    for (const auto& [ox, oy] : {std::pair{0, 0}, {-6, 0}, {6, 0}, {0, -6}, {0, 6}})
      ASSERT_TRUE(IsGrass(ColourOf(world, world.At(px + ox, py + oy))))
          << px + ox << "," << py + oy << " " << Save("real-no-grass");
    Click(px, py);
    ASSERT_TRUE(Until([&] { return Count(0x6C) > answered; }, 100)) << Save("real-target");
    ASSERT_EQ(Count(0x6C), answered + 1);
    const Bytes answer = Sent(0x6C).back();
    ASSERT_EQ(answer.size(), 19u);
    EXPECT_EQ(answer[1], 1);  // on the ground
    EXPECT_EQ(U32At(answer, 2), pick.cursor);
    EXPECT_EQ(answer[6], pick.flag);
    EXPECT_EQ(U32At(answer, 7), 0u) << "a land tile has no serial";
    EXPECT_EQ(U16At(answer, 11), kStartX + pick.dx) << Save("real-target-tile");
    EXPECT_EQ(U16At(answer, 13), kStartY + pick.dy) << Save("real-target-tile");
    EXPECT_EQ(U16At(answer, 15), 0) << "the land's height";
    EXPECT_EQ(U16At(answer, 17), 0) << "a land tile answers graphic 0";
  }

  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, DraggingAMobileOutOfTheWorldOpensItsStatusBar) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // An animal south of the player; dragged out of the world it opens its
  // status bar, which asks the shard for its status.
  // (The menu bar's toggle is of the same colour: only fur that comes
  // with the animal counts.)
  constexpr uint32_t kAnimal = 0x00000777;
  const ClientFrame empty = client_->Frame();
  ASSERT_TRUE(Deliver(Wire(0x78, Body{}.u32(kAnimal).u16(201).u16(kStartX).u16(kStartY + 2).u8(0)
                                    .u8(4).u16(0).u8(0).u8(3).u32(0)),
                      [&] { return Find(client_->Frame(), &IsFur, &empty).count > 20; }, 100))
      << Save("real-animal");
  const Found fur = Find(client_->Frame(), &IsFur, &empty);
  const size_t asked = Count(0x34);
  client_->Move(fur.x, fur.y);
  Frames(3);
  const ClientFrame start = client_->Frame();
  // The button held down and the pointer carried off down to the left, a
  // move at a time; the hand comes to rest before it lets go.
  client_->Press(fur.x, fur.y);
  Frames(3);
  const int32_t dropX = fur.x - 160, dropY = fur.y + 200;
  for (int k = 1; k <= 8; ++k) {
    client_->Post(platform::kMsgMouseMove, fur.x - k * 20, fur.y + k * 25, 1);
    Frames(2);
  }
  Frames(4);
  client_->Release(dropX, dropY);
  ASSERT_TRUE(Until([&] { return Count(0x34) > asked; }, 100)) << Save("real-status");
  EXPECT_EQ(Count(0x34), asked + 1);
  const Bytes request = Sent(0x34).back();
  ASSERT_EQ(request.size(), 10u);
  EXPECT_EQ(request[5], 4);  // the status
  EXPECT_EQ(U32At(request, 6), kAnimal);
  // The bar came along with the pointer and stays where it was let go.
  Frames(5);
  const ClientFrame dropped = client_->Frame();
  int changed = 0;
  for (int y = std::max(0, dropY - 80); y < std::min(dropped.height, dropY + 10); ++y)
    for (int x = std::max(0, dropX - 70); x < std::min(dropped.width, dropX + 70); ++x)
      changed += start.At(x, y) != dropped.At(x, y);
  EXPECT_GT(changed, 2000) << Save("real-status-bar");
  CloseAndExpectCleanExit();
}

TEST_F(RealProgram, TypedSpeechGoesToTheShard) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  client_->Type(u"hello there");
  client_->Type(u"\r");
  ASSERT_TRUE(Until([&] { return Count(0xAD) >= 1; }, 100)) << Save("real-speech");
  const Bytes speech = Sent(0xAD)[0];
  ASSERT_GT(speech.size(), 12u);
  EXPECT_EQ(Utf16Of(speech, 12), u"hello there");
  CloseAndExpectCleanExit();
}

// The loudest sample of a stretch of the mixer's output.
int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

// A sound of its own shape: a triangle wave (period 200 samples, peak
// 12000) under a slower ramp, so that the mixer's output can be laid over
// it sample by sample and no other sound matches it.
std::vector<int16_t> MarkedSound() {
  std::vector<int16_t> s(6000);
  for (size_t i = 0; i < s.size(); ++i) {
    const int phase = int(i % 200);
    const int triangle = phase < 100 ? -9000 + phase * 180 : 9000 - (phase - 100) * 180;
    s[i] = int16_t(triangle + int(i) / 2 - 1500);
  }
  return s;
}

// The sound's samples at a fractional position, linearly between two
// neighbours, silent outside the sound.
double SampleAt(const std::vector<int16_t>& s, double t) {
  const auto at = [&](int64_t i) { return i < 0 || i >= int64_t(s.size()) ? 0.0 : double(s[size_t(i)]); };
  const int64_t i = int64_t(std::floor(t));
  const double f = t - double(i);
  return at(i) + (at(i + 1) - at(i)) * f;
}

TEST_F(RealProgram, ASoundAndAMusicRequestReachTheMixer) {
  // Digital music only for track 20 (the login's track 0 falls back to the
  // MIDI tracks 0..8, which the mixer does not carry), and the feature that
  // opens the tracks beyond 0.
  ASSERT_TRUE(testsupport::WriteText(data_ + "/MUSIC/DIGITAL/CONFIG.TXT", "20 sample,loop\r\n"));
  ASSERT_TRUE(testsupport::WriteBytes(data_ + "/entitled.def", {0x08, 0, 0, 0}));
  // Sound 1 the sample set's tone, sound 2 a shape of its own.
  const std::vector<int16_t> marked = MarkedSound();
  ASSERT_TRUE(testsupport::WriteSounds(
      data_, {{{}, 0, true},
              {testsupport::SoundRecord(testsupport::ToneSamples(11024, 25, 8000)), 0, false},
              {testsupport::SoundRecord(marked), 0, false}}));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  client_->Mix(44100);
  ASSERT_EQ(Peak(client_->Mix(4410)), 0) << "the world starts quiet";

  // 0x54: sound 2 at the player's own tile: no pan and no attenuation, so
  // the mixer's two channels carry the sound's samples as they are, at the
  // output rate (22048 samples a second read at 44100).
  game_->Send(Wire(0x54, Body{}.u8(1).u16(2).u16(0).u16(kStartX).u16(kStartY).u16(0)));
  std::vector<int16_t> left, right;
  size_t lastLoud = 0;
  for (int i = 0; i < 600; ++i) {
    client_->Step();
    PollShards();
    const std::vector<int16_t> mixed = client_->Mix(441);
    for (size_t k = 0; k + 1 < mixed.size(); k += 2) {
      left.push_back(mixed[k]);
      right.push_back(mixed[k + 1]);
      if (mixed[k] != 0 || mixed[k + 1] != 0) lastLoud = left.size();
    }
    if (lastLoud > 0 && left.size() > lastLoud + 4410) break;
  }
  ASSERT_GT(lastLoud, 0u) << "the sound reached the mixer";
  ASSERT_GT(left.size(), lastLoud + 4410) << "the sound ends";
  size_t panned = 0;
  for (size_t k = 0; k < left.size(); ++k) panned += left[k] != right[k];
  EXPECT_EQ(panned, 0u) << "a sound at the player's own tile is not panned";
  size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  const double step = 22048.0 / 44100.0;
  const double expectedFrames = double(marked.size()) / step;
  EXPECT_NEAR(double(lastLoud - first), expectedFrames, 4.0) << "the sound plays once, whole";
  // The output laid over the samples: the best start within two output
  // frames of the first sound, and every frame of the sound within a
  // rounding step of it.
  double best = 1e9;
  for (double start = -2.0; start <= 2.0; start += 0.02) {
    double worst = 0;
    for (size_t k = first; k < lastLoud + 8 && worst < best; ++k)
      worst = std::max(worst, std::abs(left[k] - SampleAt(marked, (double(k) - double(first) + start) * step)));
    best = std::min(best, worst);
  }
  EXPECT_LT(best, 200.0) << "the mixer carries the requested sound's samples";
  const int16_t* loudest = &*std::max_element(left.begin(), left.end());
  EXPECT_NEAR(*loudest, *std::max_element(marked.begin(), marked.end()), 200);

  // 0x6D: music track 20, the digital track, once the login's track is
  // old enough to give way (ten seconds).
  client_->Advance(11000);
  client_->Step();
  game_->Send(Wire(0x6D, Body{}.u16(20)));
  int loud = 0;
  for (int i = 0; i < 600 && loud == 0; ++i) {
    client_->Step(50);
    PollShards();
    loud = Peak(client_->Mix(2205));
  }
  EXPECT_GT(loud, 0) << "the music reached the mixer";
  // Quitting while the music worker decodes ends cleanly.
  CloseAndExpectCleanExit();
}

}  // namespace

namespace {

// The appearance screen: the preview's frame (gump 1800, in the sample set
// a 164 x 284 box with a dark rim and a light fill) drawn at the preview
// point (238, 98), the figure inside it. Its left side and bottom edge are
// whole (the bar over its top is drawn after it), and its fill shows below
// the figure's feet.
bool ShowsTheAppearanceScreen(const ClientFrame& f) {
  if (f.width != 640 || f.height != 480) return false;
  int rim = 0, edge = 0;
  for (int y = 98; y < 98 + 284; ++y, ++edge) rim += Near(ColourOf(f, f.At(238, y)), 90, 80, 60);
  for (int x = 239; x < 238 + 164; ++x, ++edge) rim += Near(ColourOf(f, f.At(x, 381)), 90, 80, 60);
  return rim == edge && Near(ColourOf(f, f.At(244, 370)), 215, 200, 165);
}

// The starting-city screen: the map (gump 5528, in the sample set a green
// land of radius 160 in a blue sea, 380 x 380) drawn at (57, 49). On a
// grid over it, nearly every point shows the sea or the land where the map
// has them (the city markers and names cover a few).
bool ShowsTheCityMap(const ClientFrame& f) {
  if (f.width != 640 || f.height != 480) return false;
  int points = 0, matching = 0;
  for (int y = 5; y < 380; y += 12)
    for (int x = 5; x < 380; x += 12) {
      const int dx = x - 190, dy = y - 190;
      const bool land = dx * dx + dy * dy < 160 * 160 && (dx * 3 + dy * 2) % 97 != 0;
      const Colour c = ColourOf(f, f.At(57 + x, 49 + y));
      ++points;
      matching += land ? Near(c, 90, 150, 70) : Near(c, 40, 90, 160);
    }
  return matching * 10 >= points * 9;
}

// A large message box in the middle of the screen: its light inside (the
// sample set's frame 2600 around a fill of 225, 210, 170) over nearly all
// of the centre (its line of text covers a little).
bool ShowsALargeBox(const ClientFrame& f) {
  if (f.width != 640 || f.height != 480) return false;
  int points = 0, light = 0;
  for (int y = 180; y <= 320; y += 10)
    for (int x = 180; x <= 460; x += 10, ++points) light += Near(ColourOf(f, f.At(x, y)), 225, 210, 170);
  return light * 10 >= points * 9;
}

TEST_F(RealProgram, ACharacterMadeThroughTheCreationScreensReachesTheShard) {
  // An account without characters: the list leads to the creation screens.
  ASSERT_NO_FATAL_FAILURE(ReachShardList({{3, "First Shard"}}, {}));
  Click(250, 104);
  ASSERT_TRUE(Until([&] { return Count(0x91) == 1; })) << Save("real-c-relay");
  Frames(20);
  const ClientFrame professions = client_->Frame();
  EXPECT_FALSE(ShowsTheAppearanceScreen(professions)) << Save("real-c-professions");
  Click(400, 185);  // the warrior
  Frames(10);
  EXPECT_TRUE(ShowsTheAppearanceScreen(client_->Frame())) << Save("real-c-professions");
  EXPECT_FALSE(ShowsTheCityMap(client_->Frame())) << Save("real-c-professions");
  // The name in the field above the figure, then on to the cities.
  Click(350, 92);
  client_->Type(u"Lyra");
  Frames(3);
  // Without the advanced professions the city is drawn at random and the
  // character is created at once: the box says so and the shard gets the
  // create request; the city screen never shows.
  Click(620, 445);
  ASSERT_TRUE(Until([&] { return Count(0x00) == 1; }, 200)) << Save("real-c-city");
  Frames(5);
  EXPECT_TRUE(ShowsALargeBox(client_->Frame())) << Save("real-c-creating");
  EXPECT_FALSE(ShowsTheCityMap(client_->Frame())) << Save("real-c-creating");
  EXPECT_FALSE(ShowsTheAppearanceScreen(client_->Frame())) << Save("real-c-creating");
  const Bytes create = Sent(0x00)[0];
  ASSERT_EQ(create.size(), 104u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(create.data() + 10)), "Lyra");
  CloseAndExpectCleanExit();
}

}  // namespace
