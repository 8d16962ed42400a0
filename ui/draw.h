// Drawing primitives and gump-art blitters: rectangles, pixel formats, fills
// and lines on 16-bit images, the tile projection, and the blitters that draw
// run-length gump art and plain 16-bit images through span operations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ui/gump_image.h"
#include "ui/blit.h"

// ---- pixel format ----------------------------------------------------------
// Art, fonts and colour values are 555; with "Use565" the screen is 565 and
// the art blitters convert what they write.
struct PixelFormat {
  int32_t redShift = 10;
  int32_t greenShift = 5;
  uint16_t halfMask = 0x7BDE;     // clears the lowest bit of every channel
  uint16_t quarterMask = 0x739C;  // clears the lowest two bits
  uint16_t halfGrey = 0x3DEF;     // half-intensity grey, halfMask >> 1
  uint16_t redBlueMask = 0x781F;
  bool use565 = false;
};
extern PixelFormat PixelFormatConstants;
// The 555 values, flag kept.
void ResetPixelFormatConstants();
// Switches the drawing code to the 565 layout (or back) with its constants.
void SetUse565(bool on);
inline bool IsUse565() { return PixelFormatConstants.use565; }
inline uint16_t ConvertTo565(uint16_t p) { return uint16_t(((p & 0xFFE0) << 1) | (p & 0x001F)); }

// ---- rectangles ------------------------------------------------------------
// For overlapping rectangles (callers test the strict overlap first) `out`
// is their intersection.
void IntersectRect(const GumpRect& a, const GumpRect& b, GumpRect& out);
// Grows a to include b; an all-zero a counts as empty and becomes b.
void UnionRect(GumpRect& a, const GumpRect& b);
inline bool RectsOverlapStrict(const GumpRect& a, const GumpRect& b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

// ---- pixels ----------------------------------------------------------------
uint16_t RgbToPixel(int32_t r, int32_t g, int32_t b);
// Non-zero grey source pixels take hue entry `hueIndex` at their red channel,
// other non-zero pixels are copied; an index outside the table copies all.
void HueRow16(uint16_t* destination, const uint16_t* source, int32_t count, int32_t hueIndex);
// Every zero pixel next to a non-zero pixel that differs from `colour`
// becomes `colour` (border pixels are never looked at).
void DrawTextOutline(uint16_t* pixels, int32_t width, int32_t height, uint16_t colour);

// ---- primitives on an image (coordinates inclusive, clipped to the image) --
void FillRect16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, GumpImage& image);
void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, GumpImage& image);
// Every pixel p of the line becomes half grey + half p.
void DrawTranslucentLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GumpImage& image);
// Every pixel of the line copied from the same place of source.
void CopyLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GumpImage& destination,
                const GumpImage& source);

// ---- gump art ----------------------------------------------------------------
// A gump art record read in place: `height` u32 row starts (in words from the
// record start), then rows of u32 runs (signed length in the high half, 555
// colour in the low half).
struct GumpArt {
  std::span<const uint8_t> record;
  int32_t width = 0;
  int32_t height = 0;

  // Nothing for an empty record, a size of 0 or less, or a record too short
  // for its row starts.
  static std::optional<GumpArt> FromRecord(std::span<const uint8_t> record, int32_t extra);
};
std::optional<GumpArt> FindGumpArt(int32_t artId);

void GetGumpSize(int32_t artId, int32_t& width, int32_t& height);
// The size of an art that sizes an image of its own: art wider or taller
// than the cap counts as missing (0 x 0), so a data file cannot make a
// window allocate without bound.
inline constexpr int32_t kMaxGumpImageSide = 2048;
void GetGumpSizeCapped(int32_t artId, int32_t& width, int32_t& height);
// One side of an art's size, 0 when it is missing; the capped forms as
// GetGumpSizeCapped.
int32_t GumpArtWidth(int32_t artId);
int32_t GumpArtHeight(int32_t artId);
int32_t CappedGumpArtWidth(int32_t artId);
int32_t CappedGumpArtHeight(int32_t artId);
// Clipped to the destination (pitch pixels wide, destinationHeight rows).
void DrawGump(SpanOp op, int32_t artId, int32_t x, int32_t y, uint16_t* destination, int32_t pitch,
              int32_t destinationHeight);
void DrawGumpClipped(SpanOp op, int32_t artId, const GumpRect& clip, int32_t x, int32_t y,
                     uint16_t* destination, int32_t pitch, int32_t destinationHeight);
// Orientation 0..3: unturned, quarter turn counter-clockwise, half turn,
// quarter turn clockwise. Non-zero colours reach the span operation with bit
// 15 set.
void DrawGumpRotated(SpanOp op, int32_t artId, const GumpRect& clip, int32_t x, int32_t y,
                     uint16_t* destination, int32_t pitch, int32_t destinationHeight,
                     int32_t orientation);
// 0 when transparent, outside the art or the art is missing.
uint16_t GetGumpPixel(int32_t artId, int32_t x, int32_t y);

// The same on a record already found.
void DrawGumpArtClipped(SpanOp op, const GumpArt& art, const GumpRect& clip, int32_t x, int32_t y,
                        uint16_t* destination, int32_t pitch, int32_t destinationHeight);
void DrawGumpArtRotated(SpanOp op, const GumpArt& art, const GumpRect& clip, int32_t x, int32_t y,
                        uint16_t* destination, int32_t pitch, int32_t destinationHeight,
                        int32_t orientation);
uint16_t GumpArtPixel(const GumpArt& art, int32_t x, int32_t y);
// Source pixels the turned draws (orientations 1..3) have looked at since the
// process started: the work a draw costs, for tests.
uint64_t TurnedBlitPixelVisits();

// ---- plain images --------------------------------------------------------------
void BlitImage(SpanOp op, const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight,
               int32_t x, int32_t y, uint16_t* destination, int32_t pitch,
               int32_t destinationHeight);
void BlitImageClipped(SpanOp op, const uint16_t* source, const GumpRect& clip, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t x, int32_t y, uint16_t* destination,
                      int32_t pitch, int32_t destinationHeight);
void BlitImageRotated(SpanOp op, const uint16_t* source, const GumpRect& clip, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t x, int32_t y, uint16_t* destination,
                      int32_t pitch, int32_t destinationHeight, int32_t orientation);
// SpanCopyTransparent row by row.
void BlitRows(int32_t rows, int32_t width, uint16_t* destination, const uint16_t* source,
              int32_t destinationStride, int32_t sourceStride);
