// Mobiles sitting on chairs: composed from their standing frames, bent
// through a remap table, the chair redrawn over them where needed.
#pragma once

#include <cstdint>

#include "world/world_objects.h"

// One row of the chair table: the chair's graphic, the facings it allows
// (bit 1 facing 0, 2 facing 2, 4 facing 4, 8 facing 6, 0x10 only mobiles
// with the state that allows it), the picture's y offsets for facings 2 and
// 4 and for 0 and 6, and the chair's overdraw offset.
struct ChairRow {
  int32_t graphic, mask, yFacing24, yFacing06, overdraw;
};
// The row of a chair graphic, or null.
const ChairRow* FindChairRow(int32_t graphic);

// True when the mobile sits on a chair of its cell; the row (and the chair)
// are kept for the drawing of the same mobile.
bool IsSittingOnChair(CMobile* mobile);
// The facing (0..7) the chair row allows, nearest to `facing` first.
int32_t FaceAllowedChairDirection(int32_t facing, int32_t mask);
// The group index and frame of a sitting body, and whether it is mirrored;
// selects the animation file set.
void ComputeSittingAnimationIndex(int32_t body, int32_t facing, int32_t& index, int32_t& frame,
                                  bool& mirrored);

// The sitting draw, rectangle and hit test (world-screen point), for
// mobiles and the player alike.
void DrawSittingMobile(CMobile* mobile, const WorldRect& dirty);
void UpdateSittingScreenRect(CMobile* mobile);
bool SittingHitTest(CMobile* mobile, int32_t x, int32_t y);

// The remap tables: work-image entry shown at (row, column) of the sitting
// picture for facing pair 0..3.
int32_t SittingRemapEntry(int32_t table, int32_t row, int32_t column);
