#include "world/animated_items.h"

#include "core/anim_data.h"
#include "core/memory.h"
#include "world/world_objects.h"

void TickAnimatedItems() {
  const uint32_t tick = AdvanceAnimatedTileTick();
  if (!GetAnimDataEntry(0)) return;
  for (CStaticObject* item = g_AnimatedListHead; item; item = item->animatedNext) {
    if (!IsValidObject(item)) break;
    if (item->graphic >= kAnimDataEntries || item->IsHiddenFromView()) continue;
    AnimDataEntry& e = *GetAnimDataEntry(item->graphic);
    if (e.frameInterval == 0 || (tick + e.startDelay) % e.frameInterval != 0) continue;
    item->UnlinkFromGrid();
    // The frame index and count come from the file: never index past the
    // 64 offsets, and leave a tile without frames on its first offset.
    const uint32_t frames = e.frameCount < kAnimFrameOffsets ? e.frameCount : kAnimFrameOffsets;
    if (e.lastAdvance != static_cast<int32_t>(tick)) {
      // A step past the last frame wraps to the first; a tile without
      // frames is always on its first.
      ++e.currentFrame;
      if (e.currentFrame >= frames) e.currentFrame = 0;
      e.lastAdvance = static_cast<int32_t>(tick);
    }
    const uint32_t current = e.currentFrame < kAnimFrameOffsets ? e.currentFrame : 0;
    item->increment = e.frameOffsets[current];
    item->LinkIntoGrid();
  }
}
