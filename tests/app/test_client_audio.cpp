// The headless client on the sample data: the login music starts, and the
// sample sound is heard through the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "audio/sound.h"
#include "platform/display.h"
#include "platform/midi.h"
#include "platform/named_objects.h"
#include "platform/sound.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// Runs in the death test's child process and never returns. The parent sees just the exit code and
// the line on stderr.
[[noreturn]] void RunClientAndReport(const std::string& dataDir) {
  platform::InitDisplay(true);
  // Posted before WinMain, so the quit is already waiting when the message loop starts: startup
  // runs in full, then the client leaves. The display must exist first to take the message.
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  platform::GetDisplay().PostMessage(quit);
  std::string line = "--headless -r " + dataDir;
  WinMain(nullptr, nullptr, line.data(), 1);

  int musicTrack = -1;
  if (platform::RecordingMidi* midi = platform::GetRecordingMidi()) {
    for (const std::string& call : midi->Calls()) {
      // Searching from the end skips a "music" in the directory part of the path. The number
      // follows the five letters, so "music3" gives 3; the last matching open call wins.
      const size_t at = call.rfind("music");
      if (call.rfind("open ", 0) == 0 && at != std::string::npos)
        musicTrack = std::atoi(call.c_str() + at + 5);
    }
  }
  int peak = -1;
  if (platform::HeadlessSoundDevice* device = platform::GetHeadlessSoundDevice()) {
    // Pulls and drops earlier output, so the peak is measured from the sample's start onwards.
    device->Pull(4410);
    const int32_t channel = PlaySound(1, 0, 0, 0, 0, 0);
    peak = channel < 0 ? -2 : 0;
    for (int i = 0; i < 20; ++i) {
      for (int16_t s : device->Pull(441)) peak = std::max(peak, std::abs(static_cast<int>(s)));
      ServiceSound();
    }
  }
  std::fprintf(stderr, "music=%d tone=%s\n", musicTrack,
               peak >= 7900 ? "heard" : peak == -2 ? "no-channel" : "silent");
  std::_Exit(0);
}

TEST(ClientAudio, TheLoginMusicStartsAndTheSampleSoundIsHeard) {
  // This style starts the test binary anew for the child, which runs this test again up to
  // EXPECT_EXIT and so makes its own directories.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir locks;
  platform::SetNamedObjectDirectory(locks.Path());
  testsupport::TempDir data;
  ASSERT_TRUE(testsupport::WriteSampleDataDirectory(data.Path()));
  EXPECT_EXIT(RunClientAndReport(data.Path()), ::testing::ExitedWithCode(0),
              "music=[0-8] tone=heard");
  platform::SetNamedObjectDirectory("");
}

}  // namespace
