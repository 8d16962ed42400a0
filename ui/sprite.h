// Run-length and rotated blitters for static art, drawing into the blit
// target (SetBlitTarget) through span operations.
#pragma once

#include <cstdint>

#include "ui/gump_image.h"
#include "ui/blit.h"

struct ArtRleImage;

// Top-left corner at (x, y) of the blit target; nothing for a null image.
void BlitRleImage(SpanOp op, const ArtRleImage* image, int32_t x, int32_t y);
void BlitRleImageClipped(SpanOp op, const ArtRleImage* image, const GumpRect& clip, int32_t x,
                         int32_t y);

// Rotated blits, `angle` in 256ths of a turn. The source-rectangle members
// draw the image part `source` (image coordinates) at (x, y), turned about the
// image centre; the whole-image members are the same with source (0, 0, w, h).
// (Mapping the destination offsets 0..w-1 straight onto centre-relative source
// points would show only a mirrored quarter of the picture at angle 0, so the
// whole-image members measure from the centre as the source-rectangle ones do.)
// Writes stay inside the clip and the blit target. Hued members take a hue
// entry index; an index outside the table draws unhued.
void BlitRotatedSprite(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                       const GumpRect& clip);
void BlitRotatedSpriteHue(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                          const GumpRect& clip, int32_t hueIndex);
void BlitRotatedSpriteBlend(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                            const GumpRect& clip);
void BlitRotatedSpriteHueBlend(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                               const GumpRect& clip, int32_t hueIndex);
void BlitRotatedSpriteRect(const ArtRleImage* image, const GumpRect& source, int32_t x, int32_t y,
                           int32_t angle, const GumpRect& clip);
void BlitRotatedSpriteRectHue(const ArtRleImage* image, const GumpRect& source, int32_t x,
                              int32_t y, int32_t angle, const GumpRect& clip, int32_t hueIndex);
void BlitRotatedSpriteRectBlend(const ArtRleImage* image, const GumpRect& source, int32_t x,
                                int32_t y, int32_t angle, const GumpRect& clip);
void BlitRotatedSpriteRectHueBlend(const ArtRleImage* image, const GumpRect& source, int32_t x,
                                   int32_t y, int32_t angle, const GumpRect& clip,
                                   int32_t hueIndex);

// The bounds of `rect` turned about its centre (right and bottom are the
// largest mapped values, not one past them).
void RotatedRectBounds(int32_t angle, GumpRect& rect);
