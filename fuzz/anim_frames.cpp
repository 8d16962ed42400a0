// Animation records and the animation tables: every frame of a record
// checked and its runs walked, and the bytes read as "animdata.mul" and
// "animinfo.mul".
#include <cstdint>
#include <span>

#include "core/anim_data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  AnimFrameView view;
  int32_t count = 0;
  const int32_t length = static_cast<int32_t>(size);
  if (ReadAnimationFrame(data, length, 0, view, &count)) {
    if (view.pixels < data || view.pixels + view.pixelBytes > data + size) __builtin_trap();
  }
  for (int32_t frame = 1; frame < count && frame < 64; ++frame) {
    if (ReadAnimationFrame(data, length, frame, view, nullptr) &&
        (view.pixels < data || view.pixels + view.pixelBytes > data + size))
      __builtin_trap();
  }
  ReadAnimationFrame(data, length, -1, view, nullptr);
  const std::span<const uint8_t> bytes(data, size);
  LoadAnimDataBytes(bytes);
  for (int32_t tile : {0, 1, 7, 8, kAnimDataEntries - 1}) GetAnimDataEntry(tile);
  LoadAnimInfoBytes(bytes);
  GetAnimInfo(0);
  GetAnimInfo(999);
  fuzz::EndInput();
  return 0;
}
