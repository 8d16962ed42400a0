// Run-length animation frames drawn into the blit target: hued, as a
// shadow, and hit-tested. Positions are world-screen coordinates; the clip
// is in view coordinates, right and bottom exclusive.
#pragma once

#include <cstdint>

#include "core/anim_data.h"
#include "ui/gump_image.h"

// Hue word: bits 0..13 the hue entry, bit 14 darkens what lies behind,
// bit 15 hues only the grey colours.
void DrawAnimFrameHued(bool mirrored, uint16_t hue, int32_t x, int32_t y, const GumpRect& clip,
                       const AnimFrameView& frame);
// The frame flattened to half height, leaning right, halving what lies behind.
void DrawAnimFrameShadow(bool mirrored, int32_t x, int32_t y, const GumpRect& clip,
                         const AnimFrameView& frame);
// Whether the frame drawn with its anchor at (ax, ay) covers world-screen (x, y).
bool AnimFrameHitTest(int32_t x, int32_t y, bool mirrored, int32_t ax, int32_t ay,
                      const AnimFrameView& frame);
// True when the frame has at least one run.
bool AnimFrameHasRuns(const AnimFrameView& frame);
