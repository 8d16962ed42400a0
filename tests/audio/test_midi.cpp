// The MIDI services: FluidSynth rendering into the headless mixer, and the
// completion notice of both backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/sound.h"
#include "tests/support/audio_writers.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// Empties the whole queue, dropping messages of other kinds, so each call counts only what was
// posted since the last one. Calls that ignore the result are there to clear leftovers.
int CountNotices() {
  int n = 0;
  platform::Message m;
  while (platform::GetDisplay().PeekMessage(m)) n += m.kind == platform::kMsgMciNotify;
  return n;
}

TEST(FluidSynthMidi, PlaysAMidiFileOfOurOwnAndPostsTheNoticeAtItsEnd) {
  if (!platform::HasGeneralMidiSoundFont())
    GTEST_SKIP() << "no General MIDI sound font at " << platform::kGeneralMidiSoundFont;
  platform::InitDisplay(true);
  CountNotices();
  testsupport::TempDir dir;
  const std::string path = dir.File("tune.mid");
  // Each note lasts 48 of 96 ticks per quarter, at 250000 microseconds a quarter: 0.125 s, so
  // three make 0.375 s.
  ASSERT_TRUE(testsupport::WriteBytes(
      path, testsupport::MidiFile({{60, 110, 48}, {64, 110, 48}, {67, 110, 48}}, 250000, 96)));
  ASSERT_TRUE(testsupport::WriteText(dir.File("not.mid"), "plain text, not MIDI"));

  // Declared before the synthesiser that renders into it, so it is destroyed after it.
  platform::HeadlessSoundDevice device(44100);
  auto midi = platform::CreateFluidSynthMidi(device);
  EXPECT_TRUE(midi->HasVolumeControl());
  EXPECT_FALSE(midi->Open(dir.File("not.mid"))) << "only files the synthesiser knows as MIDI";
  EXPECT_FALSE(midi->Open(dir.File("absent.mid")));
  ASSERT_TRUE(midi->Open(path));
  ASSERT_TRUE(midi->Play());
  EXPECT_TRUE(midi->IsPlaying());

  // A second of output holds the notes.
  const auto out = device.Pull(44100);
  // The comparison is by magnitude, so the element found may be negative and needs the outer abs.
  const int peak = std::abs(*std::max_element(out.begin(), out.end(), [](int16_t a, int16_t b) {
    return std::abs(a) < std::abs(b);
  }));
  EXPECT_GT(peak, 100);
  // The melody lasts 0.375 s: its end posts one notice.
  for (int i = 0; i < 40 && midi->IsPlaying(); ++i) device.Pull(4410);
  // The loop above gives up after 40 pulls of 0.1 s, so a play that never ends fails here instead
  // of hanging.
  EXPECT_FALSE(midi->IsPlaying());
  EXPECT_EQ(CountNotices(), 1);

  // A close that cuts a play posts it too; a close after the end does not.
  midi->Close();
  EXPECT_EQ(CountNotices(), 0);
  ASSERT_TRUE(midi->Open(path));
  ASSERT_TRUE(midi->Play());
  // 10 ms of the 375 ms melody, so the close below comes mid-play.
  device.Pull(441);
  midi->Close();
  EXPECT_EQ(CountNotices(), 1);
  EXPECT_FALSE(midi->IsOpen());

  // Volume 0 silences it.
  midi->SetVolume(0);
  // The volume was set while nothing was open and must carry over to this file.
  ASSERT_TRUE(midi->Open(path));
  ASSERT_TRUE(midi->Play());
  // Half a second covers the whole melody.
  const auto quiet = device.Pull(22050);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t s) { return s == 0; }));
  midi->Close();
  CountNotices();
}

TEST(RecordingMidi, RecordsTheCallsAndPostsTheNotice) {
  platform::InitDisplay(true);
  CountNotices();
  platform::RecordingMidi midi;
  // Constructing the backend is enough to register it as the current one.
  EXPECT_EQ(platform::GetRecordingMidi(), &midi);
  ASSERT_TRUE(midi.Open("a.mid"));
  ASSERT_TRUE(midi.Play());
  // Stands in for the song reaching its end; it posts the notice but is not recorded as a call.
  midi.EndPlaying();
  EXPECT_EQ(CountNotices(), 1);
  midi.Close();
  EXPECT_EQ(CountNotices(), 0);
  midi.SetFailOpen(true);
  EXPECT_FALSE(midi.Open("b.mid"));
  midi.SetVolume(0x12003400);
  // The refused open is recorded too, and the volume is written in hexadecimal.
  EXPECT_EQ(midi.Calls(), (std::vector<std::string>{"open a.mid", "play", "close", "open b.mid",
                                                     "volume 12003400"}));
}

}  // namespace
