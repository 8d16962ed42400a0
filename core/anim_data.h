// Animation data ("animdata.mul"), animation info ("animinfo.mul"), the
// palette ("palette.mul") with the grey table, and the record getters that
// hand out views into the mapped art, gump and animation files.
#pragma once

#include <cstdint>
#include <span>

// ---- animated static tiles ----------------------------------------------------

inline constexpr int32_t kAnimDataEntries = 16384;
inline constexpr int32_t kAnimFrameOffsets = 64;

struct AnimDataEntry {
  int8_t frameOffsets[kAnimFrameOffsets] = {};
  uint8_t currentFrame = 0;
  uint8_t frameCount = 0;
  uint8_t frameInterval = 8;  // 0: the tile does not animate
  uint8_t startDelay = 0;
  int32_t lastAdvance = 0;  // the tick count of the last frame step
};

void LoadAnimData();
// The table from the bytes of an "animdata.mul" (whole 548-byte blocks of a
// header and eight records; a cut block is not read).
void LoadAnimDataBytes(std::span<const uint8_t> bytes);
void FreeAnimData();
// The entry of a static tile; null outside 0..16383 or before LoadAnimData.
AnimDataEntry* GetAnimDataEntry(int32_t tile);
// The animated-tile tick: the world steps it once per world tick
// (TickAnimatedItems, world/animated_items.h) and reads it back.
uint32_t AdvanceAnimatedTileTick();
uint32_t GetAnimatedTileTick();

// ---- walking and running step frames per body ---------------------------------------

struct AnimInfoEntry {
  int8_t walkFrames = 4;
  int8_t runFrames = 2;
};
void LoadAnimInfo();
// The table from the bytes of an "animinfo.mul": two bytes per body; a zero
// or missing pair keeps the defaults and counts as corrupt (one warning).
void LoadAnimInfoBytes(std::span<const uint8_t> bytes);
// Bodies of 1000 and above use body 50.
AnimInfoEntry GetAnimInfo(int32_t body);

// ---- the palette and the grey table ---------------------------------------------------

void LoadPalette();
void FreePalette();
// The 768 bytes of "palette.mul" (zero when it was missing).
const uint8_t* GetPaletteBytes();
// True while an 8-bit desktop's logical palette exists.
bool HasLogicalPalette();
// 32768 entries: each 15-bit colour as grey in the 555 layout.
const uint16_t* GetGreyTable();

// ---- record getters ------------------------------------------------------------------------

// A view into a mapped data file, overwritten by the next call of the same
// getter.
struct MulEntryView {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  uint32_t extra = 0;
  bool owned = false;
};
const MulEntryView* GetLandArtEntry(int32_t id);
const MulEntryView* GetStaticArtEntry(int32_t id);
const MulEntryView* GetGumpArtEntry(int32_t id);
// One animation frame: the group's palette, the frame header and its pixel
// runs (32-bit run headers each followed by palette indices, ended by
// 0x7FFF7FFF), all checked to lie inside the record.
struct AnimFrameView {
  uint16_t palette[256] = {};
  int32_t centreX = 0, centreY = 0, width = 0, height = 0;
  const uint8_t* pixels = nullptr;
  int32_t pixelBytes = 0;  // through the end marker
};

// Checks one frame of an animation record (offsets count from byte 512)
// and fills `view`'s header and pixels; false when the frame is absent or
// does not lie wholly inside the record.
bool ReadAnimationFrame(const uint8_t* record, int32_t length, int32_t frame, AnimFrameView& view,
                        int32_t* frameCount);
