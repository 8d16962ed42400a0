// The see-through circle's record and blends.
#pragma once

#include <cstdint>

#include "ui/gump_image.h"

using CircleBlendFn = uint16_t (*)(uint16_t source, uint16_t destination, int32_t d2);

struct CircleTransRecord {
  GumpRect box{0, 0, 0, 0};  // centre -/+ (radius + 1), view coordinates
  int32_t radius = 64;
  int32_t radiusSquared = 0;
  int32_t shift = 0;  // log2 of radius squared when that is a power of two, else 0
  int32_t centreX = 0, centreY = 0;
  CircleBlendFn blend = nullptr;
};

// The record, its derived fields built.
const CircleTransRecord& GetCircleTrans();
void RebuildCircleTrans();
// Per 5-bit channel (s x d2 + t x (r2 - d2)) / r2: the destination at the
// centre, the source at the rim; no OR with 1.
uint16_t BlendCircleTransPixelShift(uint16_t source, uint16_t destination, int32_t d2);
uint16_t BlendCircleTransPixelDiv(uint16_t source, uint16_t destination, int32_t d2);
