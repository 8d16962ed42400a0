// Span operations and the tables they read. Every blitter hands each visible
// run of pixels to a span operation; the world view, the sprites and the gump
// blitters choose among them. Pixel arithmetic is that of 555 pixels.
#pragma once

#include <cstdint>

// Processes `count` (at least 1) 16-bit pixels from source onto destination.
using SpanOp = void (*)(uint16_t* destination, const uint16_t* source, int32_t count);

// ---- process-wide drawing state (UI thread; set right before blitting) ----
// Hue-table entry of the hued operations (hue number - 1).
extern int32_t CurrentHueIndex;
using EffectBlendTable = uint16_t[32 * 32];
// One of EffectBlendTables, chosen by SelectEffectBlendMode.
extern const uint16_t* CurrentEffectBlendTable;
// Flipped by every SpanStipple call.
extern int32_t StippleParity;

inline constexpr uint16_t HalfChannelMask = 0x7BDE;
inline constexpr uint16_t QuarterChannelMask = 0x739C;

// ---- tables, built before main() ----
extern int32_t CosTable16[256];  // cos(i * 2pi / 256) * 65536, truncated
extern int32_t SinTable16[256];
extern uint8_t GreyLevelTable[65536];  // (G + (R >> 1) + B) / 3 of a 555 pixel
// Index destination channel * 32 + source channel; table 0 is all zeros.
extern EffectBlendTable EffectBlendTables[8];
// [d][c] = c * (32 - d) / 32: channel c at darkness d.
extern uint8_t DarknessTable[32][32];

// [channel][darkness] shaded values: plain, at the red and at the green
// position of a 555 pixel.
extern int32_t RadarShadeTables[3][32][32];

void InitRotationTables();
void InitBlendTables();
// The darkness and radar shading tables (InitBlendTables runs it).
void BuildLightBlendTables();

// Sets CurrentEffectBlendTable from mode & 15 and returns mode & 15.
int SelectEffectBlendMode(int mode);
bool IsOpaqueBlendMode(int mode);

// ---- the blit target of the run-length and rotated blitters ----
// `height` rows of `pitch` pixels from `base`; nothing is written outside.
void SetBlitTarget(uint16_t* base, int32_t pitch, int32_t height);
struct BlitTarget {
  uint16_t* base = nullptr;
  int32_t pitch = 0;
  int32_t height = 0;
};
// Set only through SetBlitTarget; read by every blit.
extern BlitTarget g_BlitTarget;
inline const BlitTarget& GetBlitTarget() { return g_BlitTarget; }

// ---- the span operations ----
void SpanCopy(uint16_t* d, const uint16_t* s, int32_t n);
void SpanCopyTransparent(uint16_t* d, const uint16_t* s, int32_t n);
// The same copy one pixel at a time, as machines without vectors do it.
void SpanCopyTransparentPlain(uint16_t* d, const uint16_t* s, int32_t n);
void SpanStipple(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHue(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHueByRed(uint16_t* d, const uint16_t* s, int32_t n);
void SpanPartialHue(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHueGump(uint16_t* d, const uint16_t* s, int32_t n);
void SpanPartialHueTransparent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHueBlend(uint16_t* d, const uint16_t* s, int32_t n);
void SpanBlend(uint16_t* d, const uint16_t* s, int32_t n);
void SpanTranslucent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanTranslucentLight(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHueTranslucent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanPartialHueTranslucent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHalfBlendTransparent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanHueTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanPartialHueTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n);
void SpanTintReddish(uint16_t* d, const uint16_t* s, int32_t n);
// Draws nothing (blood hidden by "OmitBlood").
void NoOp(uint16_t* d, const uint16_t* s, int32_t n);

// ---- pixel helpers shared with the blitters ----
inline bool IsGreyPixel(uint16_t p) { return (p >> 5) == (p & 0x3FF); }
// (D + 3X) / 4 per channel, never 0.
inline uint16_t ThreeQuarterOver(uint16_t d, uint16_t x) {
  return uint16_t(((((((d & 0x739C) + (x & 0x739C)) >> 1) + (x & 0x7BDE)) >> 1)) | 1);
}
// (D + S) / 2 per channel, never 0.
inline uint16_t HalfBlend(uint16_t d, uint16_t s) {
  return uint16_t((((d & 0x7BDE) + (s & 0x7BDE)) >> 1) | 1);
}
// S over D through an effect blend table (no OR 1).
inline uint16_t BlendThrough(const uint16_t* table, uint16_t d, uint16_t s) {
  const unsigned r = table[((d >> 10) & 31) * 32 + ((s >> 10) & 31)];
  const unsigned g = table[((d >> 5) & 31) * 32 + ((s >> 5) & 31)];
  const unsigned b = table[(d & 31) * 32 + (s & 31)];
  return uint16_t(r << 10 | g << 5 | b);
}
// The 32 colours of hue-table entry `index`, or null when out of range.
const uint16_t* HueColoursOf(int32_t index);
