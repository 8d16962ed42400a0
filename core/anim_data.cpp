/*
 * Reads the animated-tile, palette and animation-info files into tables that last between calls,
 * and looks up art records and single animation frames. LoadPalette also builds the grey table and
 * loads the animation info, while the animated tiles need their own LoadAnimData. Until that has
 * run, and again after FreeAnimData, tile lookups return null. Land, static and gump lookups each
 * fill one shared view, so the next lookup of the same kind overwrites the last result.
 * ReadAnimationFrame keeps no state here and walks a frame's runs to the end marker before it
 * reports success.
 */
#include "core/anim_data.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/file_manager.h"
#include "core/memory.h"
#include "platform/display.h"

namespace {

// ---- animated static tiles ----------------------------------------------------

AnimDataEntry* g_AnimData = nullptr;
uint32_t g_AnimTick = 0;

constexpr size_t kAnimDataRecordSize = 68;
// A block is a 4-byte header, which the parser skips, and eight records: 4 + 8 * 68 = 548 bytes.
constexpr size_t kAnimDataBlockSize = 4 + 8 * kAnimDataRecordSize;

// ---- animation info, palette, grey table --------------------------------------------

constexpr int32_t kAnimInfoEntries = 1000;
AnimInfoEntry g_AnimInfo[kAnimInfoEntries];

uint8_t g_PaletteBytes[768] = {};
struct LogicalPalette {
  uint16_t version = 0x300;
  struct Entry {
    uint8_t red, green, blue, flags;
  } entries[256];
};
// Null unless the desktop had 8 bits per pixel at the last LoadPalette.
std::unique_ptr<LogicalPalette> g_LogicalPalette;
uint16_t g_GreyTable[32768] = {};

// Joins single bytes, low one first, so neither alignment nor the machine's byte order matters.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void BuildGreyTable() {
  // The 555 layout's shifts: red at 10, green at 5.
  constexpr int kRedShift = 10, kGreenShift = 5;
  g_GreyTable[0] = 0;
  for (uint32_t v = 1; v < 32768; ++v) {
    const uint32_t r = v >> kRedShift;
    const uint32_t g = (v >> kGreenShift) & 31;
    const uint32_t b = v & 31;
    // The weights add up to 800, so dividing by 100 and then by 8 keeps the result within 0 to 31.
    // Pure green, 31, gives 3224 / 100 = 32 and then 4, stored as 0x1084.
    const uint32_t grey = ((r * 536 + g * 104 + b * 160) / 100) >> 3;
    g_GreyTable[v] = static_cast<uint16_t>(grey << kRedShift | grey << kGreenShift | grey);
  }
}

// ---- record getters -------------------------------------------------------------------

MulEntryView g_LandView, g_StaticView, g_GumpView;

const MulEntryView* IndexedView(MulEntryView& view, DataFileSlot indexSlot, DataFileSlot dataSlot,
                                int32_t id) {
  // Cleared before the lookup, so a failed one leaves no earlier record behind in the shared view.
  view = MulEntryView{};
  int32_t length = 0;
  uint32_t extra = 0;
  const uint8_t* data = GetIndexedRecord(indexSlot, dataSlot, id, &length, &extra);
  if (!data) return nullptr;
  view.data = data;
  view.length = length;
  view.extra = extra;
  return &view;
}

}  // namespace

void LoadAnimData() {
  std::FILE* file = FileManager::openFile("animdata.mul", "rb");
  if (!file) {
    LoadAnimDataBytes({});
    return;
  }
  // The limit below allows one block more than entries / 8, which covers a count that is not a
  // multiple of 8; the parser stops at the table's end anyway.
  std::vector<uint8_t> bytes;
  uint8_t block[kAnimDataBlockSize];
  // Whole blocks only, and no more than the table holds.
  while (bytes.size() < size_t{kAnimDataEntries / 8 + 1} * sizeof block &&
         FileManager::readFile(block, 1, sizeof block, file) == sizeof block)
    bytes.insert(bytes.end(), block, block + sizeof block);
  FileManager::closeFile(file);
  LoadAnimDataBytes(bytes);
}

void LoadAnimDataBytes(std::span<const uint8_t> bytes) {
  // The table is allocated once and refilled on a reload, so pointers to entries stay valid until
  // FreeAnimData.
  if (!g_AnimData) g_AnimData = new AnimDataEntry[kAnimDataEntries];
  for (int32_t i = 0; i < kAnimDataEntries; ++i) g_AnimData[i] = AnimDataEntry{};
  int32_t entry = 0;
  // The position moves only past whole blocks, so the unsigned subtraction can't wrap; empty input
  // leaves every entry at its default.
  for (size_t at = 0; entry < kAnimDataEntries && bytes.size() - at >= kAnimDataBlockSize;
       at += kAnimDataBlockSize) {
    const uint8_t* block = bytes.data() + at;
    for (size_t r = 0; r < 8 && entry < kAnimDataEntries; ++r, ++entry) {
      // Entry 9 is record 1 of block 1, at byte 548 + 4 + 68 = 620.
      const uint8_t* record = block + 4 + r * kAnimDataRecordSize;
      AnimDataEntry& e = g_AnimData[entry];
      std::memcpy(e.frameOffsets, record, kAnimFrameOffsets);
      e.currentFrame = record[64];
      e.frameCount = record[65];
      e.frameInterval = record[66];
      e.startDelay = record[67];
    }
  }
}

void FreeAnimData() {
  delete[] g_AnimData;
  // The null lets a later load allocate again and makes lookups fail rather than read freed
  // memory.
  g_AnimData = nullptr;
}

AnimDataEntry* GetAnimDataEntry(int32_t tile) {
  if (!g_AnimData || tile < 0 || tile >= kAnimDataEntries) return nullptr;
  return &g_AnimData[tile];
}

uint32_t GetAnimatedTileTick() { return g_AnimTick; }

uint32_t AdvanceAnimatedTileTick() { return ++g_AnimTick; }

void LoadAnimInfo() {
  std::FILE* file = FileManager::openFile("animinfo.mul", "rb");
  // A missing file gives the defaults without a message, unlike a short or damaged one.
  if (!file) {
    for (AnimInfoEntry& e : g_AnimInfo) e = AnimInfoEntry{};
    return;
  }
  std::vector<uint8_t> bytes(sizeof g_AnimInfo / sizeof g_AnimInfo[0] * 2);
  // Cut to what was really read, so that the parser notices a short file.
  bytes.resize(FileManager::readFile(bytes.data(), 1, bytes.size(), file));
  FileManager::closeFile(file);
  LoadAnimInfoBytes(bytes);
}

void LoadAnimInfoBytes(std::span<const uint8_t> bytes) {
  for (AnimInfoEntry& e : g_AnimInfo) e = AnimInfoEntry{};
  bool corrupt = false;
  size_t at = 0;
  for (AnimInfoEntry& e : g_AnimInfo) {
    // Once fewer than two bytes remain the position stops, so all later entries count as missing;
    // an odd last byte is ignored.
    const bool whole = bytes.size() - at >= 2;
    const uint8_t walk = whole ? bytes[at] : 0, run = whole ? bytes[at + 1] : 0;
    if (whole) at += 2;
    if (!whole || walk == 0 || run == 0) {
      // A short file counts as corrupt too: its missing entries are zero.
      corrupt = true;
      // One zero discards the pair: walk 5 with run 0 leaves both fields at their defaults.
      continue;
    }
    e.walkFrames = static_cast<int8_t>(walk);
    e.runFrames = static_cast<int8_t>(run);
  }
  // Reported after the loop, so many bad entries give one message.
  if (corrupt)
    platform::ShowMessageBox(
        "File Error",
        "Your \"animinfo.mul\" file is corrupted!\nYou will need to recopy it from the original "
        "CD.\n\nDefaulting settings temporarily...",
        platform::MessageBoxIcon::Warning);
}

AnimInfoEntry GetAnimInfo(int32_t body) {
  // Any body outside 0 to 999 gets entry 50 instead of an error.
  if (body < 0 || body >= kAnimInfoEntries) body = 50;
  return g_AnimInfo[body];
}

void LoadPalette() {
  std::memset(g_PaletteBytes, 0, sizeof g_PaletteBytes);
  if (std::FILE* file = FileManager::openFile("palette.mul", "rb")) {
    // A short read clears everything, so a half-filled palette is never kept.
    if (FileManager::readFile(g_PaletteBytes, 1, sizeof g_PaletteBytes, file) !=
        sizeof g_PaletteBytes)
      std::memset(g_PaletteBytes, 0, sizeof g_PaletteBytes);
    FileManager::closeFile(file);
  }
  // Dropped first, so a reload at another colour depth leaves no old palette. The display is asked
  // for its depth only once it is initialised.
  g_LogicalPalette.reset();
  if (platform::IsDisplayInitialised() && platform::GetDisplay().DesktopBitsPerPixel() == 8) {
    g_LogicalPalette = std::make_unique<LogicalPalette>();
    for (int i = 0; i < 256; ++i)
      g_LogicalPalette->entries[i] = {g_PaletteBytes[i * 3], g_PaletteBytes[i * 3 + 1],
                                      g_PaletteBytes[i * 3 + 2], 0};
  }
  BuildGreyTable();
  LoadAnimInfo();
}

void FreePalette() { g_LogicalPalette.reset(); }

const uint8_t* GetPaletteBytes() { return g_PaletteBytes; }
bool HasLogicalPalette() { return g_LogicalPalette != nullptr; }
const uint16_t* GetGreyTable() { return g_GreyTable; }

const MulEntryView* GetLandArtEntry(int32_t id) {
  return IndexedView(g_LandView, kSlotArtIdx, kSlotArt, id);
}
const MulEntryView* GetStaticArtEntry(int32_t id) {
  // Static art follows the 0x4000 land pictures: a negative id is none (not
  // a land picture), and an id the sum cannot hold is none either.
  if (id < 0 || id > INT32_MAX - 0x4000) {
    // This path skips IndexedView, so it has to clear the shared view itself.
    g_StaticView = MulEntryView{};
    return nullptr;
  }
  return IndexedView(g_StaticView, kSlotArtIdx, kSlotArt, id + 0x4000);
}
const MulEntryView* GetGumpArtEntry(int32_t id) {
  return IndexedView(g_GumpView, kSlotGumpIdx, kSlotGumpArt, id);
}

// Picks one frame out of a record: 256 palette colours, a frame count, a table of offsets, then
// the frames. On false the view may already be partly overwritten, so its contents must not be
// used. The count can be set even then.
bool ReadAnimationFrame(const uint8_t* record, int32_t length, int32_t frame, AnimFrameView& view,
                        int32_t* frameCount) {
  constexpr size_t kPaletteBytes = 512;
  if (!record || length < 0) return false;
  const size_t size = static_cast<size_t>(length);
  if (size < kPaletteBytes + 4) return false;
  for (int i = 0; i < 256; ++i) view.palette[i] = ReadU16(record + i * 2);
  const uint32_t count = ReadU32(record + kPaletteBytes) & 0xFFFF;
  if (frameCount) *frameCount = static_cast<int32_t>(count);
  // A frame number out of range falls back to frame 0; an empty record still fails on the next
  // line.
  if (frame < 0 || static_cast<uint32_t>(frame) >= count) frame = 0;
  if (count == 0) return false;
  const size_t entry = kPaletteBytes + 4 + static_cast<size_t>(frame) * 4;
  if (entry + 4 > size) return false;
  const uint32_t offset = ReadU32(record + entry);
  if (offset == 0) return false;
  // Offsets count from the end of the palette, so 100 means byte 612. Eight bytes of frame header
  // must fit there.
  const size_t start = kPaletteBytes + offset;
  if (offset > size || start + 8 > size) return false;
  const uint8_t* header = record + start;
  view.centreX = static_cast<int16_t>(ReadU16(header));
  view.centreY = static_cast<int16_t>(ReadU16(header + 2));
  view.width = static_cast<int16_t>(ReadU16(header + 4));
  view.height = static_cast<int16_t>(ReadU16(header + 6));
  // Every run header and its pixels must lie inside the record, up to the
  // end marker.
  size_t p = start + 8;
  for (;;) {
    if (p + 4 > size) return false;
    const uint32_t run = ReadU32(record + p);
    p += 4;
    if (run == 0x7FFF7FFFu) break;
    // The low 12 bits are the run's length, at one byte per pixel.
    const size_t runLength = run & 0xFFF;
    if (runLength > size - p) return false;
    p += runLength;
  }
  // Points into the record, which must outlive the view. The byte count includes run headers and
  // the end marker: a single run of 40 pixels gives 4 + 40 + 4 = 48.
  view.pixels = header + 8;
  view.pixelBytes = static_cast<int32_t>(p - (start + 8));
  return true;
}
