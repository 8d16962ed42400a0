// Tile data: the land and static records of tiledata.mul, read whole at
// start and rewritten group by group by a direct server.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/file_manager.h"
#include "core/report.h"
#include "platform/files.h"
#include "world/cell_grid.h"
#include "world/walk.h"
#include "world/world_objects.h"

// Starts zeroed and stays so until ParseTileData fills it. It is visible outside this file, unlike
// g_land, which is reached through the accessors below.
std::array<StaticTileEntry, kTileEntries> g_StaticTiles{};

namespace {

// 4 bytes of flags and 2 of texture id leave 20 for the name.
constexpr size_t kLandEntryBytes = 26;
constexpr size_t kStaticEntryBytes = 37;
// The static groups begin right after the last land group, so every static offset is counted from
// here.
constexpr size_t kStaticGroupsOffset = kTileGroupsPerKind * kLandGroupBytes;
constexpr char kTileDataName[] = "tiledata.mul";

std::array<LandTileEntry, kTileEntries> g_land{};
bool g_writeFailureReported = false;

// Builds the value low byte first, whatever the host's byte order or the pointer's alignment:
// bytes 34 12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (uint32_t{U16(p + 2)} << 16); }

LandTileEntry ReadLand(const uint8_t* p) {
  LandTileEntry e;
  e.flags = U32(p);
  e.textureId = U16(p + 4);
  // The field is copied raw at full size, so a name that fills it brings no terminating zero.
  std::memcpy(e.name, p + 6, sizeof e.name);
  return e;
}

StaticTileEntry ReadStatic(const uint8_t* p) {
  StaticTileEntry e;
  e.flags = U32(p);
  e.weight = p[4];
  e.quality = p[5];
  e.misc = U32(p + 6);
  e.animId = U16(p + 10);
  e.hue = U16(p + 12);
  e.word14 = U16(p + 14);
  e.height = p[16];
  std::memcpy(e.name, p + 17, sizeof e.name);
  return e;
}

// Writes one group into the file in place when the file is there, can be
// opened for update and is long enough; never creates or extends it.
void WriteGroupToFile(size_t offset, std::span<const uint8_t> group) {
  // The path the load found; opened directly, so a read-only file is no
  // fatal error of the file manager.
  std::string path;
  // The loop runs to the end, so the last matching entry wins. With no match the path stays empty,
  // nothing is opened and the write counts as failed.
  for (int i = 0; i < FileManager::getOpenFileCount(); ++i) {
    const OpenFileEntry* e = FileManager::getOpenFileEntry(i);
    if (e && strcasecmp(e->name, kTileDataName) == 0) path = e->path;
  }
  std::FILE* f = path.empty() ? nullptr : std::fopen(platform::ResolvePath(path).c_str(), "r+b");
  bool written = false;
  if (f) {
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long size = std::ftell(f);
      // A failed ftell gives -1, which would turn into a huge size in the cast, so the sign is
      // tested first. The whole group must fit, which keeps the file's length unchanged.
      if (size >= 0 && offset + group.size() <= static_cast<size_t>(size) &&
          std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0)
        written = std::fwrite(group.data(), 1, group.size(), f) == group.size();
    }
    // Closing flushes the buffer, so a full disk may show up only here, after fwrite has reported
    // success.
    if (std::fclose(f) != 0) written = false;
  }
  // Later failures stay silent, as a server may send many groups.
  if (!written && !g_writeFailureReported) {
    g_writeFailureReported = true;
    ReportError("WriteTileDataGroup - %s cannot be updated; changes stay in memory\n",
                kTileDataName);
  }
}

}  // namespace

LandTileEntry* GetLandTileEntry(int32_t graphic) {
  return graphic >= 0 && graphic < kTileEntries ? &g_land[size_t(graphic)] : nullptr;
}
const StaticTileEntry* StaticTileTable() { return g_StaticTiles.data(); }
const LandTileEntry* LandTileTable() { return g_land.data(); }

// Clears both tables first, then reads record by record. On short input it returns false but keeps
// the complete records read so far; the rest stay zero.
bool ParseTileData(std::span<const uint8_t> bytes) {
  NoteZRangesChanged();
  g_land.fill(LandTileEntry{});
  g_StaticTiles.fill(StaticTileEntry{});
  for (size_t g = 0; g < kTileGroupsPerKind; ++g) {
    // A group is a 4-byte header, skipped here, and 32 records. Land graphic 33 is group 1, record
    // 1, at kLandGroupBytes + 4 + 26.
    const size_t base = g * kLandGroupBytes + 4;
    for (size_t i = 0; i < 32; ++i) {
      const size_t at = base + i * kLandEntryBytes;
      if (at + kLandEntryBytes > bytes.size()) return false;
      g_land[g * 32 + i] = ReadLand(bytes.data() + at);
    }
  }
  for (size_t g = 0; g < kTileGroupsPerKind; ++g) {
    const size_t base = kStaticGroupsOffset + g * kStaticGroupBytes + 4;
    for (size_t i = 0; i < 32; ++i) {
      const size_t at = base + i * kStaticEntryBytes;
      if (at + kStaticEntryBytes > bytes.size()) return false;
      g_StaticTiles[g * 32 + i] = ReadStatic(bytes.data() + at);
    }
  }
  return true;
}

bool LoadTileData() {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = FileManager::openFile(kTileDataName, "rb")) {
    bytes.resize(kTileDataFileBytes);
    // Shrinks the buffer to the bytes really read, so that a short file fails the parse instead of
    // passing as zeros. A missing file leaves it empty, which still clears the tables.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    FileManager::closeFile(f);
  }
  const bool whole = ParseTileData(bytes);
  if (!whole) ReportError("LoadTileData - %s is missing or short\n", kTileDataName);
  return whole;
}

void FreeTileData() {
  NoteZRangesChanged();
  g_land.fill(LandTileEntry{});
  g_StaticTiles.fill(StaticTileEntry{});
}

// Rejects a bad group number or short data before anything changes. True means the table in memory
// was updated, even when the file could not be written.
bool WriteLandTileDataGroup(int32_t group, std::span<const uint8_t> data) {
  if (group < 0 || group >= kTileGroupsPerKind || data.size() < kLandGroupBytes) return false;
  data = data.first(kLandGroupBytes);
  NoteZRangesChanged();
  for (int32_t i = 0; i < 32; ++i) {
    const int32_t graphic = group * 32 + i;
    const LandTileEntry e = ReadLand(data.data() + 4 + size_t(i) * kLandEntryBytes);
    // Has to be compared before the entry is overwritten; the invalidation follows the store, so a
    // lookup made from there finds the new texture id.
    const bool textureChanged = g_land[size_t(graphic)].textureId != e.textureId;
    g_land[size_t(graphic)] = e;
    if (textureChanged) InvalidateLandTilesWithGraphic(graphic);
  }
  WriteGroupToFile(size_t(group) * kLandGroupBytes, data);
  return true;
}

bool WriteStaticTileDataGroup(int32_t group, std::span<const uint8_t> data) {
  // Static groups are numbered on from the land groups: group kTileGroupsPerKind + 2 holds static
  // graphics 64..95.
  if (group < kTileGroupsPerKind || group >= 2 * kTileGroupsPerKind ||
      data.size() < kStaticGroupBytes)
    return false;
  data = data.first(kStaticGroupBytes);
  NoteZRangesChanged();
  const int32_t first = (group - kTileGroupsPerKind) * 32;
  bool rebuild = false;
  std::vector<int32_t> relink;
  for (int32_t i = 0; i < 32; ++i) {
    const int32_t graphic = first + i;
    const StaticTileEntry e = ReadStatic(data.data() + 4 + size_t(i) * kStaticEntryBytes);
    StaticTileEntry& old = g_StaticTiles[size_t(graphic)];
    // The XOR leaves the bits that differ, and only bits 23 and 24 count: 0x800000 becoming
    // 0x1800000 leaves 0x1000000 and asks for a rebuild.
    if ((old.flags ^ e.flags) & 0x1800000u) rebuild = true;
    if (old.flags != e.flags || old.hue != e.hue) relink.push_back(graphic);
    old = e;
  }
  // Relinking waits until all 32 records are stored, so it works from the finished group; the
  // rebuild then runs at most once.
  for (int32_t graphic : relink) RelinkObjectsWithGraphic(graphic);
  if (rebuild) RebuildLightAndAnimatedLists();
  WriteGroupToFile(kStaticGroupsOffset + size_t(group - kTileGroupsPerKind) * kStaticGroupBytes,
                   data);
  return true;
}
