// The mixer: one 10-ms block of 8 effect channels at jittered rates, pans
// and volumes plus 2 music streams into 44100-Hz stereo, beside a memcpy of
// the block's output; and the sound service per call with 8 idle and 8
// active channels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/process.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "tests/support/audio_writers.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// 441 frames are 10 ms at 44100 Hz. Output is interleaved stereo, so a block needs 882 samples,
// which is why the buffers are sized at twice this value.
constexpr int32_t kBlockFrames = 441;

// Fills a buffer with noise from a linear congruential generator. The same seed gives the same
// bytes, so runs stay comparable. Bits 16 to 23 are taken because the lowest bits of such a
// generator repeat after very few steps.
void Fill(platform::SoundBuffer& b, uint32_t seed) {
  std::span<uint8_t> a, c;
  if (!b.Lock(0, b.Size(), a, c)) return;
  for (size_t i = 0; i < a.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    a[i] = static_cast<uint8_t>(seed >> 16);
  }
  b.Unlock();
}

struct MixFixture {
  platform::HeadlessSoundDevice device{44100};
  std::vector<std::unique_ptr<platform::SoundBuffer>> buffers;
  MixFixture() {
    for (int i = 0; i < 8; ++i) {
      auto b = device.CreateBuffer(1, 22048, 65536);
      Fill(*b, i + 1);
      // Over the 8 channels the rate runs from 19182 to 24082, about 0.43 to 0.55 source frames
      // per output frame, so no channel can be copied straight through. Pan goes from -2500 to
      // 2400 and volume from 0 down to -2100.
      b->SetFrequency(22048 - 2866 + 700 * i);
      b->SetPan(-2500 + 700 * i);
      b->SetVolume(-300 * i);
      b->Play(true);
      buffers.push_back(std::move(b));
    }
    for (int i = 0; i < 2; ++i) {
      auto b = device.CreateBuffer(2, 44100, 0x20000);
      // Seeds 100 and 101 keep the music noise apart from the effects, which use seeds 1 to 8.
      Fill(*b, 100 + i);
      b->SetVolume(-10 - 1000 * i);
      b->Play(true);
      buffers.push_back(std::move(b));
    }
  }
};

void BM_MixBlock(benchmark::State& state) {
  MixFixture f;
  std::vector<int16_t> out(kBlockFrames * 2);
  for (auto _ : state) {
    f.device.Mix(out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixBlock);

void BM_MemcpyOfTheBlock(benchmark::State& state) {
  std::vector<int16_t> in(kBlockFrames * 2, 7), out(kBlockFrames * 2);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheBlock);

struct SoundFixture {
  testsupport::TempDir dir;
  std::string line;
  // Order matters here: the data directory is written and the command line names it before the
  // file manager opens the data files, and the Sound option is set before the sound service
  // starts.
  SoundFixture() {
    // The benchmark pulls the mixer itself, as the tests do.
    setenv("VL_HEADLESS", "1", 1);
    platform::SetRegistryInMemory(true);
    platform::InitDisplay(true);
    testsupport::WriteMinimalDataDirectory(dir.Path());
    // Record 0 is an absent entry, so the eight tones land at indices 1 to 8, the ids that
    // PlaySound is given below.
    std::vector<testsupport::IndexedRecord> sounds{{{}, 0, true}};
    for (int i = 1; i <= 8; ++i)
      sounds.push_back({testsupport::SoundRecord(testsupport::ToneSamples(20000, 20 + i, 6000)), 0,
                        false});
    testsupport::WriteSounds(dir.Path(), sounds);
    // Kept in a member so that the pointer handed to SetRawCommandLine stays valid as long as the
    // fixture lives.
    line = "-r " + dir.Path();
    SetRawCommandLine(line.c_str());
    FileManager::init();
    InitCacheFilePath();
    OpenAllDataFiles();
    SetBoolOption(u"Sound", true);
    InitSoundDefaults();
    InitSound();
    ServiceSound();
  }
};

// Built on the first call and shared by both service benchmarks, because the setup changes
// process-wide state and is meant to run once.
SoundFixture& Sound() {
  static SoundFixture fixture;
  return fixture;
}

void BM_ServiceSoundIdle(benchmark::State& state) {
  Sound();
  // Frees the channels explicitly, so the idle figure does not depend on whether the active
  // benchmark ran earlier in the process.
  for (int i = 0; i < kSoundChannelCount; ++i) {
    if (CSoundChannel* c = GetSoundChannel(i)) c->soundId = kFreeChannel;
  }
  for (auto _ : state) ServiceSound();
}
BENCHMARK(BM_ServiceSoundIdle);

void BM_ServiceSoundActive(benchmark::State& state) {
  Sound();
  for (int i = 1; i <= 8; ++i) PlaySound(i, 0, 0, 1, 0, 1);
  auto* device = platform::GetHeadlessSoundDevice();
  std::vector<int16_t> out(kBlockFrames * 2);
  for (auto _ : state) {
    // Between two services the mixer reads about one block.
    state.PauseTiming();
    device->Mix(out.data(), kBlockFrames);
    state.ResumeTiming();
    ServiceSound();
  }
}
BENCHMARK(BM_ServiceSoundActive);

}  // namespace
