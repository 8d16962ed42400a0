#include "view/land_blit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "core/anim_data.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/pixel_copy.h"

int32_t LandRowStart[44];
int32_t LandRowWidth[44];
int32_t LandRowOffset[44];
int32_t LandRowEnd[44];

namespace {
struct LandTablesInit {
  LandTablesInit() {
    int32_t stored = 0;  // offset of each stored row
    for (int32_t k = 0; k < 44; ++k) {
      const int32_t storedWidth = k < 22 ? 2 * k + 2 : 88 - 2 * k;
      if (k < 22) {
        LandRowStart[k] = 21 - k;
        LandRowWidth[k] = 2 * k + 2;
        LandRowOffset[k] = stored;
      } else {
        // The lower half is drawn one pixel narrower on each side's left.
        LandRowStart[k] = k - 21;
        LandRowWidth[k] = std::max(0, 86 - 2 * k);
        LandRowOffset[k] = stored + 1;
      }
      LandRowEnd[k] = LandRowStart[k] + LandRowWidth[k];
      stored += storedWidth;
    }
  }
} g_landTablesInit;

// The 43 drawn rows, as the tables above hold them, known when compiling.
struct LandRow {
  int32_t start, width, offset;
};
constexpr int32_t kDrawnLandRows = 43;
constexpr std::array<LandRow, kDrawnLandRows> MakeLandRows() {
  std::array<LandRow, kDrawnLandRows> rows{};
  int32_t stored = 0;
  for (int32_t k = 0; k < kDrawnLandRows; ++k) {
    rows[size_t(k)] = k < 22 ? LandRow{21 - k, 2 * k + 2, stored} : LandRow{k - 21, 86 - 2 * k, stored + 1};
    stored += k < 22 ? 2 * k + 2 : 88 - 2 * k;
  }
  return rows;
}
constexpr std::array<LandRow, kDrawnLandRows> kLandRows = MakeLandRows();

// A whole tile, no row or column cut: each row one copy of a size known
// when compiling, with no branch on the width.
template <size_t... K>
void CopyWholeLandRows(uint16_t* d, size_t pitch, const uint8_t* stored, std::index_sequence<K...>) {
  (std::memcpy(d + K * pitch + size_t(kLandRows[K].start), stored + size_t(kLandRows[K].offset) * 2,
               size_t(kLandRows[K].width) * 2),
   ...);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same rows built for AVX2: each row of 16 pixels or more is two or four
// 32-byte moves, the last ones overlapping.
template <size_t... K>
[[gnu::always_inline]] inline void CopyWholeLandRowsInPieces(uint16_t* d, size_t pitch, const uint8_t* stored,
                                                         std::index_sequence<K...>) {
  (CopyPixelsLEWith<PixelMoveWide>(d + K * pitch + size_t(kLandRows[K].start),
                                   stored + size_t(kLandRows[K].offset) * 2, kLandRows[K].width),
   ...);
}
[[gnu::target("avx2")]] void CopyWholeLandRowsWide(uint16_t* d, size_t pitch, const uint8_t* stored) {
  CopyWholeLandRowsInPieces(d, pitch, stored, std::make_index_sequence<kDrawnLandRows>());
}
#endif

void CopyWholeLand(uint16_t* d, size_t pitch, const uint8_t* stored) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (UseWidePixelCopy()) return CopyWholeLandRowsWide(d, pitch, stored);
#endif
  CopyWholeLandRows(d, pitch, stored, std::make_index_sequence<kDrawnLandRows>());
}

template <bool Grey>
void BlitLand(int32_t artId, int32_t x, int32_t y, const GumpRect& clip) {
  const auto* art = static_cast<const LandArtImage*>(GetArtWithFallback(artId));
  // Ids from 0x4000 are static art: not a land picture.
  if (art == nullptr || (artId & 0x7FFF) >= 0x4000) return;
  const BlitTarget& target = GetBlitTarget();
  if (target.base == nullptr) return;
  const int32_t colFrom = std::max({clip.left - x, -x, 0});
  const int32_t colTo = std::min({clip.right - x, target.pitch - x, 44});
  const int32_t rowFrom = std::max({clip.top - y, -y, 0});
  const int32_t rowTo = std::min({clip.bottom - y, target.height - y, 43});
  if constexpr (!Grey && std::endian::native == std::endian::little) {
    if (colFrom == 0 && colTo == 44 && rowFrom == 0 && rowTo == kDrawnLandRows) {
      CopyWholeLand(target.base + size_t(y) * size_t(target.pitch) + size_t(x), size_t(target.pitch),
                    art->pixels);
      return;
    }
  }
  const uint16_t* grey = Grey ? GetGreyTable() : nullptr;
  uint16_t row[44];
  for (int32_t k = rowFrom; k < rowTo; ++k) {
    const int32_t from = std::max(LandRowStart[k], colFrom);
    const int32_t to = std::min(LandRowEnd[k], colTo);
    if (from >= to) continue;
    const int32_t count = to - from;
    const uint8_t* stored = art->pixels + size_t(LandRowOffset[k] + from - LandRowStart[k]) * 2;
    uint16_t* d = target.base + size_t(y + k) * size_t(target.pitch) + size_t(x + from);
    // The stored pixels are the drawn ones: straight into the target.
    if constexpr (!Grey && std::endian::native == std::endian::little) {
      CopyPixelsLE(d, stored, count);
      continue;
    }
    LoadPixels(row, stored, count);
    if constexpr (Grey) {
      for (int32_t i = 0; i < count; ++i) row[i] = grey[row[i] & 0x7FFF];
    }
    SpanCopy(d, row, count);
  }
}
}  // namespace

void BlitLandTile(int32_t artId, int32_t x, int32_t y, const GumpRect& clip) {
  BlitLand<false>(artId, x, y, clip);
}
void BlitLandTileGray(int32_t artId, int32_t x, int32_t y, const GumpRect& clip) {
  BlitLand<true>(artId, x, y, clip);
}
