/*
 * Hands callbacks to the core layer, which can then reach the world model without depending on it.
 * The lambdas capture nothing and work on global state.
 */
#include "world/hooks.h"

#include "core/cliloc.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/remap.h"
#include "world/cell_grid.h"
#include "world/multicache.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/view_range.h"
#include "world/walk.h"
#include "world/world_objects.h"

void RegisterWorldHooks() {
  SetSettingHandler("CurrentStatusGump", [](int32_t on) { ClearCurrentTarget(on != 0, false); });
  // The new value is ignored here; the call only triggers the trim.
  SetSettingHandler("HouseCacheSize", [](int32_t) { CMulticache::TrimToCapacity(); });
  SetSettingHandler("ColorOutOfRange", [](int32_t on) { SetRangeDisplay(on != 0); });
  SetMessageArgumentFilter([](char16_t* text) { FilterObscenityWide(text); });
  // Art ids below 0x4000 are land, the rest are object graphics offset by 0x4000: id 0x4005
  // relinks objects with graphic 5.
  SetArtPatchHandler([](int32_t id) {
    if (id < 0x4000) {
      InvalidateLandTilesWithGraphic(id);
    } else {
      RelinkObjectsWithGraphic(id - 0x4000);
    }
  });
  SetRemapStaticTileQuery([](int32_t tile) -> uint32_t* {
    // The caller may rewrite the flags through the pointer.
    NoteZRangesChanged();
    StaticTileEntry* entry = GetStaticTileEntry(tile);
    return entry ? &entry->flags : nullptr;
  });
  SetRemapBodyQuery([](int32_t body, int32_t set) {
    // Sets count from 1 but columns from 0, and -1 marks a body without a conversion in that set.
    return body >= 0 && body < kBodyConversionCount && set >= 1 && set <= 4 &&
           g_BodyConversionTable[body][set - 1] != -1;
  });
}
