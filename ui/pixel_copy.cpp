/*
 * Picks the wide or narrow copy kernels from what the processor offers, and lets a caller change
 * that choice for later copies.
 */
#include "ui/pixel_copy.h"

namespace {
bool& WideChoice() {
  static bool wide = HaveWidePixelCopy();
  return wide;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Built with AVX2 instructions, so it may be called only where HaveWidePixelCopy is true; the
// choice above keeps to that.
[[gnu::target("avx2")]] void CopyPixelsLEWide(uint16_t* d, const uint8_t* s, int32_t n) {
  CopyPixelsLEWith<PixelMoveWide>(d, s, n);
}
#endif
}  // namespace

bool HaveWidePixelCopy() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
#else
  return false;
#endif
}

bool UseWidePixelCopy() { return WideChoice(); }

bool ChooseWidePixelCopy(bool wide) {
  WideChoice() = wide && HaveWidePixelCopy();
  return WideChoice() == wide;
}

void CopyPixelsLEChosen(uint16_t* d, const uint8_t* s, int32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (UseWidePixelCopy()) return CopyPixelsLEWide(d, s, n);
#endif
  CopyPixelsLE(d, s, n);
}
