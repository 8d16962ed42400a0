// Music playback on the recording MIDI backend, a fake clock and calendar
// and a fixed seed: the fixture of the music tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audio/music.h"
#include "core/options.h"
#include "core/session.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "tests/audio/audio_fixture.h"
#include "world/player.h"

namespace audiotest {

class MusicTest : public AudioTest {
 protected:
  void WriteMoreData() override {
    ASSERT_TRUE(platform::MakeDirectories(dir_.File("music")));
    // Every named track but 48, whose file is missing.
    for (int t = 0; t < kMusicTrackCount; ++t) {
      const char* name = GetMusicTrackFileName(t);
      if (name && t != 48) {
        ASSERT_TRUE(testsupport::WriteBytes(dir_.File("music/") + name, testsupport::SampleMelody(t)));
      }
    }
  }
  void SetUp() override {
    AudioTest::SetUp();
    SetBoolOption(u"Music", true);
    SetBoolOption(u"CombatMusic", true);
    SetIntOption(u"MusicVol", 255);
    InitMusic();
    midi_ = platform::GetRecordingMidi();
    ASSERT_NE(midi_, nullptr);
    // Start from silence with an empty stack, long after the start-up track.
    StopMusic();
    ResetMusicRequestsForTests();
    Later(20000);
    Drain();
    midi_->ClearCalls();
    SeedRandom(7);
  }
  void TearDown() override {
    ShutdownMusic();
    if (g_PlayerObject) DeletePlayerObject();
    Drain();
    AudioTest::TearDown();
  }
  static void Later(uint32_t ms) { audiotest::g_FakeNow += ms; }
  // Throws away posted messages.
  static void Drain() {
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) {
    }
  }
  // Hands every completion notice to the music code, as the window does.
  static int Dispatch() {
    int notices = 0;
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) {
      if (m.kind == platform::kMsgMciNotify) {
        ++notices;
        OnMidiTrackEnded();
      }
    }
    return notices;
  }
  // The tracks opened since the last call, in order.
  std::vector<int> Opened() {
    std::vector<int> tracks;
    for (const std::string& c : midi_->Calls()) {
      const size_t at = c.find("music");
      if (c.rfind("open ", 0) == 0 && at != std::string::npos)
        tracks.push_back(std::atoi(c.c_str() + c.rfind("music") + 5));
    }
    midi_->ClearCalls();
    return tracks;
  }
  static std::vector<std::pair<int, int>> Stack() {
    std::vector<std::pair<int, int>> out;
    for (const MusicRequest& r : GetMusicRequests()) out.emplace_back(r.kind, r.track);
    return out;
  }
  platform::RecordingMidi* midi_ = nullptr;
};

}  // namespace audiotest
