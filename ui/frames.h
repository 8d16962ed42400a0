// Frame painters: window backgrounds built into a window's own image from
// families of consecutive gump arts.
#pragma once

#include <cstdint>

#include "ui/gump_image.h"

// Copies of the art from (0, 0) over the whole image.
void TileGumpFill(int32_t art, GumpImage& image);
// The nine-piece frame of `firstArt` over the whole image, then its
// decorations unless `noDecorations` is non-zero.
void DrawNineSliceFill(int32_t firstArt, GumpImage& image, int32_t noDecorations);
// The same in the rectangle (x, y, width, height) of the image.
void DrawNineSliceBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t firstArt,
                      GumpImage& image, int32_t noDecorations);
// Copies of the art from (x, y) over the rectangle, clipped to it and to the
// image; a non-zero low byte of `stippled` draws them stippled.
void TileGumpRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art,
                  GumpImage& image, int32_t stippled);
// Left piece, tiled middle and right piece across the image's top.
void DrawThreePieceBar(int32_t firstArt, GumpImage& image);
// A translucent bar shaped by the left and right end arts.
void DrawHighlightBar(int32_t x, int32_t y, int32_t width, int32_t firstArt, GumpImage& image);
// A column of consecutive arts: `firstArt` at (0, top), then firstArt + 1 ..
// firstArt + middleCount repeated down the middle (centred on the top piece
// when narrower, the last one cut), and firstArt + middleCount + 1 ending
// `bottomMargin` rows above the image's bottom.
void DrawVerticalStretchedArt(int32_t firstArt, int32_t middleCount, GumpImage& image,
                              int32_t top, int32_t bottomMargin);
// `firstArt` at (x, y), firstArt + 1 repeated to its right and firstArt + 2
// ending at the clip's right edge, every piece clipped to the clip; nothing
// when any of the three pieces is missing.
void DrawHorizontalStretchedArt(int32_t x, int32_t y, int32_t firstArt, GumpImage& image,
                                const GumpRect& clip);
// A bar `width` wide: `firstArt` at (x, y), firstArt + 1 repeated from its
// right edge `middleOffset` rows lower up to where the right piece
// firstArt + 2 starts, then that piece; all clipped to the clip. A missing
// middle piece leaves the middle empty.
void DrawHorizontalThreePieceBar(int32_t firstArt, const GumpRect& clip, int32_t x, int32_t y,
                                 int32_t width, int32_t middleOffset, GumpImage& image);
