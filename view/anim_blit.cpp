/*
 * Decodes run-length animation frames and blends them into the 16-bit target, halves the target
 * under them, or tests a point against them. RunReader turns the bytes into runs, positioned
 * relative to the anchor, and the drawing, shadow and hit-test loops consume them in order. The
 * hued path picks its mode and mirroring once per frame, so the pixel loops are instantiated
 * without those tests. All three loops quit at the first row beyond their limit, so rows must not
 * decrease from run to run. Drawing subtracts the view corner from world-screen positions, while
 * the hit test compares them directly.
 */
#include "view/anim_blit.h"

#include <algorithm>

#include "ui/blit.h"
#include "world/view_projection.h"

namespace {

// Tested before the fields are split, because the same bits would otherwise decode as a run of
// 4095 pixels.
constexpr uint32_t kEndOfRuns = 0x7FFF7FFF;

struct Run {
  int32_t length = 0, dy = 0, dx = 0;
  bool oddRow = false;
  int32_t halfDy = 0;
  const uint8_t* indices = nullptr;
};

// Walks the runs that ReadAnimationFrame checked; stops at the end header
// or at the end of the checked bytes.
class RunReader {
 public:
  explicit RunReader(const AnimFrameView& frame)
      : p_(frame.pixels), end_(frame.pixels ? frame.pixels + frame.pixelBytes : nullptr) {}
  bool Next(Run& run) {
    if (p_ == nullptr || end_ - p_ < 4) return false;
    // Little-endian, byte by byte, so the header needs no alignment. Bits 0..11 hold the length,
    // 12..21 dy and 22..31 dx, both signed.
    const uint32_t h = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 |
                       uint32_t(p_[3]) << 24;
    if (h == kEndOfRuns) return false;
    p_ += 4;
    run.length = int32_t(h & 0xFFF);
    run.dy = int32_t((h >> 12) & 0x3FF);
    // Sign extension of ten bits: 0x3FE is 1022, minus 1024 gives -2.
    if (run.dy & 0x200) run.dy -= 0x400;
    run.dx = int32_t((h >> 22) & 0x3FF);
    if (run.dx & 0x200) run.dx -= 0x400;
    run.oddRow = (h & 0x1000) != 0;
    // Dropping dy's lowest bit halves it, rounding down: -6 is stored as 0x3FA, its upper nine
    // bits are 509, and minus 512 gives -3.
    run.halfDy = int32_t((h >> 13) & 0x1FF);
    if (run.halfDy & 0x100) run.halfDy -= 0x200;
    // A run reaching past the end is refused whole. The header is already consumed by then, so
    // callers must stop at the first false.
    if (end_ - p_ < run.length) return false;
    run.indices = p_;
    p_ += run.length;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

struct Area {
  int32_t left, top, right, bottom;
};
// The pitch serves as the target's width in pixels. Disjoint rectangles give left >= right or top
// >= bottom, which callers test before drawing.
Area ClipArea(const GumpRect& clip) {
  const BlitTarget& t = GetBlitTarget();
  return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, t.pitch),
          std::min(clip.bottom, t.height)};
}

// The background darkened by the colour's level: 23 - red, none below 0.
inline const uint8_t* DarkRowOf(uint16_t c) {
  // Needs the top bit clear so that red is 0..31: red 10 picks row 13, red 31 gives -8 and so row
  // 0.
  const int32_t level = 23 - (c >> 10);
  return DarknessTable[level < 0 ? 0 : level];
}
inline uint16_t DarkenWith(uint16_t back, const uint8_t* dark) {
  return uint16_t(dark[(back >> 10) & 31] << 10 | dark[(back >> 5) & 31] << 5 | dark[back & 31]);
}

enum class HueMode { Plain, Full, Partial, Darken, PartialDarken };

// `hue` is read in Full and Partial alone and `dark` in the darkening modes alone, so callers pass
// null for the other. The red channel, 0..31, is the index into the hue's colours.
template <HueMode Mode>
inline uint16_t Colour(uint16_t back, uint16_t c, const uint16_t* hue, const uint8_t* dark) {
  if constexpr (Mode == HueMode::Plain) {
    return c;
  } else if constexpr (Mode == HueMode::Full) {
    return hue[c >> 10];
  } else if constexpr (Mode == HueMode::Partial) {
    return IsGreyPixel(c) ? hue[c >> 10] : c;
  } else if constexpr (Mode == HueMode::Darken) {
    return DarkenWith(back, dark);
  } else {
    return IsGreyPixel(c) ? DarkenWith(back, dark) : c;
  }
}

template <HueMode Mode, bool Mirrored>
void DrawRunsAs(int32_t x, int32_t y, const Area& a, const AnimFrameView& frame,
                const uint16_t* hue) {
  const BlitTarget& t = GetBlitTarget();
  // The frame's palette with the top bit cleared, once per frame.
  uint16_t palette[256];
  for (int32_t i = 0; i < 256; ++i) palette[i] = frame.palette[i] & 0x7FFF;
  constexpr bool kDarkens = Mode == HueMode::Darken || Mode == HueMode::PartialDarken;
  // Modes that do not darken keep one unused slot, and the pixel loops then index it with a
  // constant 0.
  const uint8_t* darkRows[kDarkens ? 256 : 1] = {};
  if constexpr (kDarkens)
    for (int32_t i = 0; i < 256; ++i) darkRows[i] = DarkRowOf(palette[i]);
  RunReader reader(frame);
  Run run;
  while (reader.Next(run)) {
    const int32_t row = y + run.dy;
    if (row >= a.bottom) break;
    if (row < a.top) continue;
    // Mirroring reflects the run about the anchor: with x 100, dx -10 and length 4 it covers
    // 90..93 plain and 106..109 mirrored.
    const int32_t start = Mirrored ? x - run.dx - run.length : x + run.dx;
    // Offsets within the run: a start of -3 with the area's left at 0 skips the first 3 pixels.
    const int32_t from = std::max(a.left - start, 0);
    const int32_t to = std::min(a.right - start, run.length);
    if (from >= to) continue;
    uint16_t* d = t.base + size_t(row) * size_t(t.pitch) + size_t(start + from);
    const int32_t count = to - from;
    if constexpr (Mirrored) {
      // Target pixels still go left to right while the indices are read backwards: length 10 with
      // 3 clipped starts at index 6 and ends at 0.
      const uint8_t* s = run.indices + (run.length - 1 - from);
      for (int32_t i = 0; i < count; ++i)
        d[i] = Colour<Mode>(d[i], palette[s[-i]], hue, kDarkens ? darkRows[kDarkens ? s[-i] : 0] : nullptr);
    } else {
      const uint8_t* s = run.indices + from;
      for (int32_t i = 0; i < count; ++i)
        d[i] = Colour<Mode>(d[i], palette[s[i]], hue, kDarkens ? darkRows[kDarkens ? s[i] : 0] : nullptr);
    }
  }
}

template <HueMode Mode>
void DrawRuns(bool mirrored, int32_t x, int32_t y, const Area& a, const AnimFrameView& frame,
              const uint16_t* hue) {
  if (mirrored) DrawRunsAs<Mode, true>(x, y, a, frame, hue);
  else DrawRunsAs<Mode, false>(x, y, a, frame, hue);
}

}  // namespace

bool AnimFrameHasRuns(const AnimFrameView& frame) {
  RunReader reader(frame);
  Run run;
  return reader.Next(run);
}

void DrawAnimFrameHued(bool mirrored, uint16_t hue, int32_t x, int32_t y, const GumpRect& clip,
                       const AnimFrameView& frame) {
  if (GetBlitTarget().base == nullptr) return;
  const WorldScreenPoint corner = WorldViewCorner();
  x -= corner.x;
  y -= corner.y;
  const Area a = ClipArea(clip);
  if (a.left >= a.right || a.top >= a.bottom) return;
  const int32_t h = hue & 0x3FFF;
  // Hue numbers beyond the table draw the frame's own colours.
  const uint16_t* colours = h != 0 ? HueColoursOf(h) : nullptr;
  const bool darken = (hue & 0x4000) != 0, partial = (hue & 0x8000) != 0;
  // Darkening needs no colours, so an entry beyond the table still darkens when bit 14 is set.
  // Entry 0 draws plainly whatever the two flags say.
  if (h == 0 || (colours == nullptr && !darken)) {
    DrawRuns<HueMode::Plain>(mirrored, x, y, a, frame, nullptr);
  } else if (darken) {
    if (partial) DrawRuns<HueMode::PartialDarken>(mirrored, x, y, a, frame, nullptr);
    else DrawRuns<HueMode::Darken>(mirrored, x, y, a, frame, nullptr);
  } else if (partial) {
    DrawRuns<HueMode::Partial>(mirrored, x, y, a, frame, colours);
  } else {
    DrawRuns<HueMode::Full>(mirrored, x, y, a, frame, colours);
  }
}

void DrawAnimFrameShadow(bool mirrored, int32_t x, int32_t y, const GumpRect& clip,
                         const AnimFrameView& frame) {
  const BlitTarget& t = GetBlitTarget();
  if (t.base == nullptr) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const Area a = ClipArea(clip);
  if (a.left >= a.right || a.top >= a.bottom) return;
  RunReader reader(frame);
  Run run;
  while (reader.Next(run)) {
    // Odd rows are skipped and even ones land at half their offset, so the shadow's rows stay
    // adjacent and no pixel row is halved twice by neighbouring rows.
    if (run.oddRow) continue;
    const int32_t g = run.halfDy;
    const int32_t row = y + g - corner.y;
    if (row >= a.bottom) break;
    if (row < a.top) continue;
    // Above the anchor g is negative, so subtracting it shifts right in both mirrorings: dy -40
    // lands 20 rows up and 20 columns right.
    const int32_t start =
        (mirrored ? x - run.dx - run.length - g : x + run.dx - g) - corner.x;
    const int32_t from = std::max(a.left, start), to = std::min(a.right, start + run.length);
    uint16_t* d = t.base + size_t(row) * size_t(t.pitch);
    // The mask removes the bits that the shift moved into the next channel: 0x7C00 becomes 0x3E00,
    // then 0x3C00, which is red 31 halved to 15.
    for (int32_t c = from; c < to; ++c) d[c] = uint16_t((d[c] >> 1) & 0x3DEF);
  }
}

bool AnimFrameHitTest(int32_t x, int32_t y, bool mirrored, int32_t ax, int32_t ay,
                      const AnimFrameView& frame) {
  RunReader reader(frame);
  Run run;
  while (reader.Next(run)) {
    const int32_t row = ay + run.dy;
    if (row > y) return false;
    if (row != y) continue;
    // Must match the left edge used in DrawRunsAs, or clicks would miss the drawn pixels.
    const int32_t first = mirrored ? ax - run.dx - run.length : ax + run.dx;
    if (x >= first && x < first + run.length) return true;
  }
  return false;
}
