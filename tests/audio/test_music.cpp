// Music playback and the music requests, with the recording MIDI backend,
// a fake clock and calendar and a fixed seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/digital_music.h"
#include "core/session.h"
#include "platform/midi.h"
#include "tests/audio/music_fixture.h"
#include "world/player.h"

namespace {

using audiotest::MusicTest;


TEST_F(MusicTest, PlayMusicKeepsAYoungTrackUnlessForced) {
  EXPECT_EQ(PlayMusic(5, 1, 0), 1);
  EXPECT_EQ(GetCurrentMusicTrack(), 5);
  EXPECT_EQ(Opened(), std::vector<int>{5});
  EXPECT_TRUE(midi_->OpenPath().find("music05.mid") != std::string::npos);
  // A second track within 10 s stays out.
  Later(9999);
  EXPECT_EQ(PlayMusic(6, 1, 0), 1);
  EXPECT_EQ(GetCurrentMusicTrack(), 5);
  // Forced, it cuts in; the cut posts the notice.
  EXPECT_EQ(PlayMusic(6, 1, 1), 1);
  EXPECT_EQ(GetCurrentMusicTrack(), 6);
  EXPECT_EQ(Opened(), std::vector<int>{6});
  Drain();
  // After 10 s a new track plays without force; the same track does nothing.
  Later(10000);
  EXPECT_EQ(PlayMusic(6, 1, 0), 1);
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(PlayMusic(7, 1, 0), 1);
  EXPECT_EQ(Opened(), std::vector<int>{7});
}

TEST_F(MusicTest, PlayMusicRefusalsAndFailures) {
  EXPECT_EQ(PlayMusic(67, 1, 1), 0);
  EXPECT_EQ(PlayMusic(60, 1, 1), 0) << "an empty track-table entry";
  EXPECT_EQ(GetCurrentMusicTrack(), kNoMusicTrack);
  EXPECT_EQ(PlayMusic(48, 1, 1), 0) << "the file is missing everywhere";
  EXPECT_EQ(GetCurrentMusicTrack(), kNoMusicTrack);
  // Track 0 plays one of 0..8 by the calendar time.
  audiotest::g_FakeCalendar = 9 * 1000 + 4;
  EXPECT_EQ(PlayMusic(0, 1, 1), 1);
  EXPECT_EQ(GetCurrentMusicTrack(), 4);
  EXPECT_EQ(Opened(), std::vector<int>{4});
  // Disabled: 1 and nothing changes.
  EnableMusic(false);
  EXPECT_FALSE(midi_->IsOpen());
  EXPECT_EQ(PlayMusic(3, 1, 1), 1);
  EXPECT_EQ(GetCurrentMusicTrack(), 4);
  EXPECT_TRUE(Opened().empty());
  // Enabled again, the same track does nothing until StopMusic.
  EnableMusic(true);
  EXPECT_EQ(PlayMusic(4, 1, 1), 1);
  EXPECT_TRUE(Opened().empty());
  StopMusic();
  EXPECT_EQ(PlayMusic(4, 1, 1), 1);
  EXPECT_EQ(Opened(), std::vector<int>{4});
}

TEST_F(MusicTest, ForceTable) {
  const bool expected[3][3] = {{false, true, true}, {true, false, true}, {true, true, true}};
  for (int played = 0; played < 3; ++played)
    for (int next = 0; next < 3; ++next)
      EXPECT_EQ(MusicForceTable(played, next), expected[played][next]) << played << "," << next;
}

// One step of a request sequence.
struct Step {
  enum Kind { Region, Forced, War, Peace, Ticks, End, Wait } kind;
  int value = 0;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> opened;  // MIDI tracks opened, in order
  std::vector<std::pair<int, int>> stack;
};

TEST_F(MusicTest, RequestSequences) {
  using S = Step;
  const std::vector<Sequence> cases = {
      {"region music plays; a new region track within 10 s waits",
       {{S::Region, 5}, {S::Region, 6}},
       {5},
       {{0, 6}}},
      {"region music arriving under combat changes only the region entry; peace plays it at once",
       {{S::Region, 5}, {S::War}, {S::Ticks, 1}, {S::Region, 7}, {S::Peace}, {S::Ticks, 36}},
       {5, 51, 7},
       {{0, 7}}},
      {"forced music with the track on top restarts it",
       {{S::Region, 5}, {S::Forced, 9}, {S::Forced, 9}},
       {5, 9, 9},
       {{0, 5}, {2, 9}}},
      {"forced -1 removes the forced entry and the entry below plays",
       {{S::Region, 5}, {S::Forced, 9}, {S::Forced, -1}},
       {5, 9, 5},
       {{0, 5}}},
      {"a forced track that ends is removed at the next examination",
       {{S::Region, 5}, {S::Forced, 9}, {S::End}, {S::Ticks, 1}},
       {5, 9, 5},
       {{0, 5}}},
      {"a region track that ends is followed by the cycle, not by itself",
       {{S::Region, 5}, {S::End}},
       {5, 1},
       {{0, 5}}},
      {"end of forced music without a forced entry silences the region entry",
       {{S::Region, 5}, {S::Forced, -1}},
       {5, 1},
       {{0, -1}}},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    StopMusic();
    ResetMusicRequestsForTests();
    Later(20000);
    Drain();
    midi_->ClearCalls();
    if (!g_PlayerObject) CreatePlayerObject();
    g_PlayerObject->warMode = false;
    audiotest::g_FakeCalendar = 9 * 100 + 1;  // track 0 of the cycle stands for 1
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case S::Region: OnServerMusicRequest(static_cast<int16_t>(s.value), 0); break;
        case S::Forced: OnServerMusicRequest(static_cast<int16_t>(s.value), 1); break;
        case S::War: g_PlayerObject->warMode = true; break;
        case S::Peace: g_PlayerObject->warMode = false; break;
        case S::Ticks:
          for (int i = 0; i < s.value; ++i) MusicTick();
          break;
        case S::End: midi_->EndPlaying(); break;
        case S::Wait: Later(static_cast<uint32_t>(s.value)); break;
      }
      Dispatch();
    }
    std::vector<int> opened = Opened();
    // The combat track is one of 38..40 on facet 0: name it 51 in the table.
    for (int& t : opened)
      if (t >= 38 && t <= 40) t = 51;
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(Stack(), c.stack);
  }
}

TEST_F(MusicTest, TheStackIsExaminedOnEvery36thTick) {
  CreatePlayerObject();
  g_PlayerObject->warMode = true;
  MusicTick();  // the first call examines
  ASSERT_EQ(FindMusicRequest(kMusicWar), 0u);
  g_PlayerObject->warMode = false;
  for (int i = 0; i < 35; ++i) MusicTick();
  EXPECT_EQ(FindMusicRequest(kMusicWar), 0u) << "not examined yet";
  MusicTick();
  EXPECT_EQ(FindMusicRequest(kMusicWar), GetMusicRequests().size());
  // Without CombatMusic war mode adds nothing.
  SetBoolOption(u"CombatMusic", false);
  g_PlayerObject->warMode = true;
  for (int i = 0; i < 36; ++i) MusicTick();
  EXPECT_EQ(FindMusicRequest(kMusicWar), GetMusicRequests().size());
  SetBoolOption(u"CombatMusic", true);
}

TEST(CombatMusic, TrackByFacetAndPlace) {
  struct Case {
    int facet, x, y, track;
  };
  for (const Case& c : {Case{4, 5000, 5000, 51}, Case{3, 0, 0, 51}, Case{3, 279, 711, 51},
                        Case{3, 263, 623, 51}, Case{3, 459, 1175, 51}, Case{3, 280, 100, 0},
                        Case{3, 100, 712, 0}, Case{3, 460, 700, 0}, Case{0, 100, 100, 0},
                        Case{2, 263, 623, 0}}) {
    const int t = CombatMusicTrack(c.facet, c.x, c.y);
    if (c.track == 51) {
      EXPECT_EQ(t, 51) << c.facet << " " << c.x << "," << c.y;
    } else {
      EXPECT_GE(t, 38);
      EXPECT_LE(t, 40);
    }
  }
  SeedRandom(3);
  std::vector<int> seen(3, 0);
  for (int i = 0; i < 60; ++i) ++seen[CombatMusicTrack(0, 0, 0) - 38];
  for (int n : seen) EXPECT_GT(n, 0);
}

TEST_F(MusicTest, EndCyclesThroughTheTracks) {
  ASSERT_EQ(PlayMusic(5, 1, 1), 1);  // young and playing: every PlayMusic keeps it
  auto cycle = [](int count) {
    std::vector<int> next;
    for (int i = 0; i < count; ++i) {
      OnMidiTrackEnded();
      next.push_back(GetNextMusicTrack());
    }
    return next;
  };
  // Without a player object all 67 indexes come in turn.
  std::vector<int> expected;
  for (int i = 1; i <= 66; ++i) expected.push_back(i);
  expected.push_back(0);
  EXPECT_EQ(cycle(67), expected);
  // In peace 0..8.
  CreatePlayerObject();
  EXPECT_EQ(cycle(10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
  // In war with CombatMusic up to 40, then 38.
  g_PlayerObject->warMode = true;
  std::vector<int> war = cycle(42);
  EXPECT_EQ(war[38], 40);
  EXPECT_EQ(war[39], 38);
  EXPECT_EQ(war[40], 39);
  EXPECT_EQ(war[41], 40);
  EXPECT_TRUE(Opened() == std::vector<int>{5});
}

TEST_F(MusicTest, TheNoticeAfterACutStartsTheNextTrackOfTheCycle) {
  // Kept as it is: a region request for silence during a MIDI track closes
  // it, the close posts the notice, and the notice plays the next track.
  OnServerMusicRequest(5, 0);
  EXPECT_EQ(Opened(), std::vector<int>{5});
  audiotest::g_FakeCalendar = 9 * 100 + 3;
  OnServerMusicRequest(-1, 0);
  EXPECT_FALSE(midi_->IsOpen());
  EXPECT_EQ(Dispatch(), 1);
  EXPECT_EQ(Opened(), std::vector<int>{3});
  EXPECT_TRUE(midi_->IsPlaying());
}

TEST_F(MusicTest, MusicVolSetsTheMidiAndThePlayerVolume) {
  SetIntOption(u"MusicVol", 0x80);
  EXPECT_EQ(midi_->GetVolume(), 0x80008000u);
  ASSERT_NE(GetDigitalMusicPlayer(), nullptr);
  EXPECT_EQ(GetDigitalMusicPlayer()->Volume(), 0x80);
  SetMusicVolume(300);
  EXPECT_EQ(midi_->GetVolume(), 0xFF00FF00u);
  SetIntOption(u"MusicVol", 255);
}

}  // namespace
