// A data root with sound records, the headless display and a headless sound
// device, and a fake millisecond clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/process.h"
#include "core/remap.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "tests/support/anim_writers.h"
#include "tests/support/audio_writers.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace audiotest {

// Time stands still unless a test raises this value, so whatever is timed through g_ClockFn runs
// the same way each time.
inline uint32_t g_FakeNow = 100000;
inline uint32_t FakeClock() { return g_FakeNow; }
inline int64_t g_FakeCalendar = 1000000;
inline int64_t FakeCalendar() { return g_FakeCalendar; }

// Sound 1: a ramp; 2..12: constant samples of 1000 * id; 13 absent; 14 only
// the 40-byte header; 15 reaches past the data file's end.
inline std::vector<int16_t> RampSamples(size_t count) {
  std::vector<int16_t> s(count);
  // The value climbs by 7 from -1000 and wraps when k * 7 reaches 2000: k = 285 gives 995 and k =
  // 286 gives -998.
  for (size_t k = 0; k < count; ++k) s[k] = static_cast<int16_t>(static_cast<int>(k * 7 % 2000) - 1000);
  return s;
}

inline bool WriteSoundFixture(const std::string& dir) {
  using testsupport::RawIndexEntry;
  std::vector<uint8_t> data;
  std::vector<RawIndexEntry> index;
  auto add = [&](const std::vector<uint8_t>& record) {
    // The offset is the data size before the record is appended, so the index entry has to be
    // pushed before the insert.
    index.push_back({static_cast<int32_t>(data.size()), static_cast<int32_t>(record.size()), 0});
    data.insert(data.end(), record.begin(), record.end());
  };
  index.push_back({-1, 0, 0});  // 0
  add(testsupport::SoundRecord(RampSamples(3000)));
  for (int id = 2; id <= 12; ++id)
    add(testsupport::SoundRecord(std::vector<int16_t>(3000, static_cast<int16_t>(1000 * id))));
  index.push_back({-1, 500, 0});  // 13
  add(std::vector<uint8_t>(40, 0));  // 14
  // The entry starts 10 bytes before the end of the data and claims 500, so 490 of its bytes don't
  // exist.
  index.push_back({static_cast<int32_t>(data.size()) - 10, 500, 0});  // 15
  return testsupport::WriteIndex(dir + "/soundidx.mul", index) &&
         testsupport::WriteBytes(dir + "/sound.mul", data);
}

class AudioTest : public ::testing::Test {
 protected:
  // The order matters: the files are written before Restart points the file manager at them, and
  // the options and device settings are in place before InitSound. A failed ASSERT leaves SetUp
  // early, but TearDown still runs.
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::InitDisplay(true);
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeClock;
    platform::SetCalendarSource(&FakeCalendar);
    ASSERT_TRUE(testsupport::WriteMinimalDataDirectory(dir_.Path()));
    ASSERT_TRUE(WriteSoundFixture(dir_.Path()));
    ASSERT_TRUE(testsupport::WriteLines(dir_.File("sound.def"), {"20 {3} 0"}));
    // A derived fixture adds its files here, after the common ones and before the file manager
    // restarts. A failed ASSERT inside the override returns from the override only, not from
    // SetUp.
    WriteMoreData();
    Restart("-r " + dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    ASSERT_TRUE(LoadDefRemapTables());
    SetBoolOption(u"Sound", true);
    SetBoolOption(u"ReverseSpeakers$", false);
    SetIntOption(u"SoundVol", 255);
    platform::HeadlessSoundSettings settings;
    settings.outputRate = OutputRate();
    // The override sees the output rate already filled in and may change it; the settings are
    // handed over only afterwards.
    ConfigureDevice(settings);
    platform::SetHeadlessSoundSettings(settings);
    if (auto* d = platform::GetHeadlessDisplay()) d->ClearMessageBoxes();
    InitSoundDefaults();
    InitSound();
    // A new channel holds no sound; its first service makes it free.
    ServiceSound();
  }
  void TearDown() override {
    ReleaseSound();
    platform::SetHeadlessSoundSettings({});
    FreeDefRemapTables();
    // Closes the data files while the temporary directory still exists, since dir_ is destroyed
    // after TearDown.
    Restart("");
    g_ClockFn = savedClock_;
    platform::SetCalendarSource(nullptr);
  }
  virtual int32_t OutputRate() const { return 22048; }
  virtual void ConfigureDevice(platform::HeadlessSoundSettings&) {}
  virtual void WriteMoreData() {}

  // The command line is replaced between shutdown and init, so that the manager starts with the
  // new one.
  static void Restart(const std::string& commandLine) {
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine(commandLine.c_str());
    FileManager::init();
  }
  static platform::HeadlessSoundDevice& Device() { return *platform::GetHeadlessSoundDevice(); }
  // Pulls `frames` frames in blocks, servicing the channels after each.
  static std::vector<int16_t> Run(int32_t frames, int32_t block = 256) {
    // Run(600) pulls 256, 256 and 88 frames, so the channels are serviced three times.
    std::vector<int16_t> out;
    while (frames > 0) {
      const int32_t n = std::min(frames, block);
      auto part = Device().Pull(n);
      out.insert(out.end(), part.begin(), part.end());
      ServiceSound();
      frames -= n;
    }
    return out;
  }

  testsupport::TempDir dir_;
  ClockFn savedClock_ = nullptr;
};

}  // namespace audiotest
