// The intro video's per-frame work beside a plain copy of the same frame,
// and one credits step beside a plain full-screen copy of its background.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "core/data_files.h"
#include "frontend/credits.h"
#include "platform/display.h"
#include "platform/video.h"
#include "tests/support/data_writers.h"
#include "tests/support/font_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/video_writer.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"

namespace {

constexpr int32_t kPitch = 640, kRows = 480;

// Decoding one frame of the generated 320x160 clip, converting and
// doubling it into the back buffer at (0, 54).
void BM_VideoFrameDecodeConvertDouble(benchmark::State& state) {
  testsupport::TempDir dir;
  testsupport::VideoClipShape clip;
  for (int i = 0; i < 30; ++i) clip.colours.push_back(uint32_t(i * 0x081020) & 0xFFFFFF);
  const std::string path = dir.File("intro.mkv");
  if (!testsupport::WriteVideoClip(path, clip)) {
    state.SkipWithError("cannot write the clip");
    return;
  }
  std::vector<uint16_t> back(size_t(kPitch) * kRows);
  auto decoder = platform::CreateFFmpegVideoDecoder();
  if (decoder->Open(path) != 0) {
    state.SkipWithError("cannot open the clip");
    return;
  }
  for (auto _ : state) {
    if (!decoder->DecodeNext()) {
      state.PauseTiming();
      decoder = platform::CreateFFmpegVideoDecoder();
      decoder->Open(path);
      decoder->DecodeNext();
      state.ResumeTiming();
    }
    decoder->CopyTo(back.data(), kPitch * 2, kRows, 0, 54, true, false);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_VideoFrameDecodeConvertDouble)->Unit(benchmark::kMicrosecond);

// The reference: a memcpy of the same 640x320 16-bit frame.
void BM_VideoFrameMemcpyReference(benchmark::State& state) {
  std::vector<uint16_t> source(size_t(640) * 320, 0x1234), back(size_t(kPitch) * kRows);
  for (auto _ : state) {
    std::memcpy(back.data() + 54 * kPitch, source.data(), source.size() * 2);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_VideoFrameMemcpyReference)->Unit(benchmark::kMicrosecond);

struct CreditsData {
  testsupport::TempDir dir;
  std::vector<uint8_t> font = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  bool ok = false;
  CreditsData() {
    ok = testsupport::WriteSampleDataDirectory(dir.Path());
    InstallUnicodeFont(0, font);
    testsupport::UseDataRoot(dir.Path());
    OpenAllDataFiles();
    platform::InitDisplay(true);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    EnsureBackBuffer();
  }
  ~CreditsData() {
    ReleaseUnicodeFonts();
    ShutdownGumpSystem();
    ShutdownDataFiles();
    testsupport::UseDataRoot("");
  }
};

// One credits step without the present: the 1280 background and 30 lines.
void BM_CreditsStepDraw(benchmark::State& state) {
  CreditsData data;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "A line of the credits, number " + std::to_string(i) + "\n";
  CCreditsScreen credits;
  credits.LoadFrom({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  for (CreditLine& line : credits.lines) line.height = 16;
  credits.offset = 480;  // 30 lines on screen
  for (auto _ : state) {
    credits.Draw();
    benchmark::DoNotOptimize(ScreenBufferPixels());
  }
}
BENCHMARK(BM_CreditsStepDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same art drawn over the whole screen with a plain copy.
void BM_CreditsBackgroundCopyReference(benchmark::State& state) {
  CreditsData data;
  for (auto _ : state) {
    DrawGumpClipped(SpanCopy, 1280, GumpRect{0, 0, 640, 480}, 0, 0, ScreenBufferPixels(),
                    ScreenBufferWidth(), ScreenBufferHeight());
    benchmark::DoNotOptimize(ScreenBufferPixels());
  }
}
BENCHMARK(BM_CreditsBackgroundCopyReference)->Unit(benchmark::kMicrosecond);

}  // namespace
