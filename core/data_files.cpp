/*
 * Gives read-only access to the data files, whether a slot's bytes are mapped from disk or held in
 * memory, and finds records by fixed size or through an index file. One slot number selects the
 * same row in the table and in the parallel arrays of files, held bytes, views and sizes, so these
 * must change together. OpenAllDataFiles fills the slots once, and lookups then check bounds
 * against the stored sizes. Patching unmaps an index and data pair, rewrites the files and maps
 * them again, which ends the life of earlier record pointers. Difference lists need their counts
 * set before they are loaded.
 */
#include "core/data_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/file_manager.h"
#include "core/report.h"
#include "core/session.h"
#include "core/process.h"
#include "platform/display.h"
#include "platform/files.h"

namespace {

// The slot number is the row index, so rows must stay in the order of the slot constants. A record
// size of -1 marks a file without fixed-size records, which GetFixedRecord refuses. The table is
// not const because the present flag changes as slots are filled and emptied.
DataFileInfo g_Table[kDataFileCount] = {
    {196, "map0.mul", 1, 0},      {12, "staidx0.mul", 1, 0},   {-1, "statics0.mul", 1, 0},
    {12, "artidx.mul", 1, 0},     {-1, "art.mul", 1, 0},       {12, "anim.idx", 1, 0},
    {-1, "anim.mul", 1, 0},       {12, "soundidx.mul", 1, 0},  {-1, "sound.mul", 1, 0},
    {12, "texidx.mul", 1, 0},     {-1, "texmaps.mul", 1, 0},   {12, "gumpidx.mul", 1, 0},
    {-1, "gumpart.mul", 1, 0},    {12, "multi.idx", 1, 0},     {-1, "multi.mul", 1, 0},
    {12, "skills.idx", 1, 0},     {-1, "skills.mul", 1, 0},    {12, "stadifi0.mul", 0, 0},
    {-1, "stadif0.mul", 0, 0},    {12, "stadifi1.mul", 0, 0},  {-1, "stadif1.mul", 0, 0},
    {12, "stadifi2.mul", 0, 0},   {-1, "stadif2.mul", 0, 0},   {12, "stadifi3.mul", 0, 0},
    {-1, "stadif3.mul", 0, 0},    {12, "stadifi4.mul", 0, 0},  {-1, "stadif4.mul", 0, 0},
    {196, "mapdif0.mul", 0, 0},   {196, "mapdif1.mul", 0, 0},  {196, "mapdif2.mul", 0, 0},
    {196, "mapdif3.mul", 0, 0},   {196, "mapdif4.mul", 0, 0},  {196, "map2.mul", 0, 0},
    {12, "staidx2.mul", 0, 0},    {-1, "statics2.mul", 0, 0},  {12, "anim2.idx", 0, 0},
    {-1, "anim2.mul", 0, 0},      {12, "anim3.idx", 0, 0},     {-1, "anim3.mul", 0, 0},
    {196, "map3.mul", 0, 0},      {12, "staidx3.mul", 0, 0},   {-1, "statics3.mul", 0, 0},
    {12, "anim4.idx", 0, 0},      {-1, "anim4.mul", 0, 0},     {196, "map4.mul", 0, 0},
    {12, "staidx4.mul", 0, 0},    {-1, "statics4.mul", 0, 0},  {12, "anim5.idx", 0, 0},
    {-1, "anim5.mul", 0, 0},
};

// A slot keeps its file object even when mapping failed, so a non-null pointer here does not mean
// there are bytes to read.
std::unique_ptr<CMappedFile> g_Files[kDataFileCount];
// A slot given its bytes in memory instead of a file.
std::vector<uint8_t> g_Held[kDataFileCount];
const uint8_t* g_Views[kDataFileCount];
int64_t g_Sizes[kDataFileCount];  // bytes of each view, 0 without one
// Choice of animation set for a lookup through kSlotAnimIdx; GetIndexedRecord puts it back to 0
// once it is used. 0 and values above 4 select the base pair.
uint8_t g_AnimSelector = 0;
std::string g_CachePath;
bool g_Opened = false;

// The pair of each animation file set 1..4.
constexpr DataFileSlot kAnimSets[5][2] = {
    {kSlotAnimIdx, kSlotAnim},   {kSlotAnim2Idx, kSlotAnim2}, {kSlotAnim3Idx, kSlotAnim3},
    {kSlotAnim4Idx, kSlotAnim4}, {kSlotAnim5Idx, kSlotAnim5}};

// Each map leads from a block number to that block's position in the facet's list file. The counts
// limit how many entries are read from the file, not how many the map ends up with, since a block
// can be listed twice.
struct FacetDiffs {
  std::map<int32_t, int32_t> statics;
  std::map<int32_t, int32_t> map;
  int32_t staticsCount = 0;
  int32_t mapCount = 0;
};
FacetDiffs g_Diffs[kFacetCount];
// The last answer of GetMapDiffIndex, kept so that repeated queries for one block skip the map
// search.
int32_t g_MapDiffCacheFacet = -1, g_MapDiffCacheBlock = -1, g_MapDiffCacheResult = -1;

bool ValidSlot(DataFileSlot slot) { return slot >= 0 && slot < kDataFileCount; }

// Both checks are needed: OpenAllDataFiles marks a file present as soon as it opens, and mapping
// it can still fail and leave a null view.
bool Usable(DataFileSlot slot) {
  return ValidSlot(slot) && g_Table[slot].present && g_Views[slot] != nullptr;
}

int64_t MappedSize(DataFileSlot slot) { return g_Sizes[slot]; }

// Sets view and size together, so that bounds checks match the bytes behind the pointer. The size
// comes from the slot's file object if it has one, otherwise from the held bytes, so those must be
// up to date before the call.
void SetView(DataFileSlot slot, const uint8_t* view) {
  g_Views[slot] = view;
  if (!view) {
    g_Sizes[slot] = 0;
  } else if (g_Files[slot]) {
    g_Sizes[slot] = g_Files[slot]->Size();
  } else {
    g_Sizes[slot] = static_cast<int64_t>(g_Held[slot].size());
  }
}

void Remap(DataFileSlot slot, bool showErrors) {
  if (g_Files[slot]) SetView(slot, g_Files[slot]->Map(showErrors));
}

// Reads up to `count` little-endian block numbers and stores each one's position. The list is
// emptied first, so a file that does not open leaves no patches, and a short file ends the list
// early. For example, the numbers 528, 7, 528 give 7 -> 1 and 528 -> 2.
void ReadDiffList(const char* pattern, int32_t facet, int32_t count,
                  std::map<int32_t, int32_t>& list) {
  list.clear();
  char name[32];
  std::snprintf(name, sizeof name, pattern, facet);
  auto file = platform::File::Open(MakeDataFilePath(name), platform::OpenMode::Read);
  if (!file) return;
  uint8_t word[4];
  for (int32_t n = 0; n < count; ++n) {
    if (file->Read(word, 4) != 4) break;
    const int32_t block = static_cast<int32_t>(static_cast<uint32_t>(word[0]) |
                                               static_cast<uint32_t>(word[1]) << 8 |
                                               static_cast<uint32_t>(word[2]) << 16 |
                                               static_cast<uint32_t>(word[3]) << 24);
    // A repeated block keeps its last position, as the assignment overwrites the earlier one.
    list[block] = n;
  }
}

[[noreturn]] void InvalidFacet(int32_t facet) {
  ReportFatal("Facet %d is not a valid facet.\n", facet);
}

}  // namespace

const DataFileInfo* GetDataFileInfo(DataFileSlot slot) {
  return ValidSlot(slot) ? &g_Table[slot] : nullptr;
}

// Puts the values together byte by byte, so the result depends neither on the machine's byte order
// nor on the alignment of `b`, which must have 12 readable bytes. Four bytes of 0xFF become -1,
// and a negative offset marks an absent record.
MulIndexEntry ReadMulIndexEntry(const uint8_t* b) {
  auto u32 = [b](int at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  return MulIndexEntry{static_cast<int32_t>(u32(0)), static_cast<int32_t>(u32(4)), u32(8)};
}

void WriteMulIndexEntry(uint8_t* b, const MulIndexEntry& e) {
  const uint32_t words[3] = {static_cast<uint32_t>(e.offset), static_cast<uint32_t>(e.length),
                             e.extra};
  for (int w = 0; w < 3; ++w)
    for (int i = 0; i < 4; ++i) b[w * 4 + i] = static_cast<uint8_t>(words[w] >> (8 * i));
}

// ---- CMappedFile ---------------------------------------------------------------

struct CMappedFile::Impl {
  platform::MappedFile map;
};

CMappedFile::CMappedFile(const char* path) {
  if (!path) ReportFatal("%s", "");
  path_ = path;
}

CMappedFile::~CMappedFile() { Unmap(); }

// Drops any earlier mapping first, so pointers from a previous call are invalid even when this one
// fails. On failure the object stays unmapped with size 0; `showErrors` only decides whether the
// player sees a message box.
const uint8_t* CMappedFile::Map(bool showErrors) {
  Unmap();
  if (path_.empty()) return nullptr;
  // Asked for before the open, so that this call cannot overwrite the errno that the failure
  // branch below reads.
  const std::optional<uint64_t> size = platform::FileSize(path_);
  auto mapped = platform::MappedFile::Open(path_);
  char text[1200];
  if (!mapped) {
    if (errno == ENOMEM) OnOutOfMemory();
    if (showErrors) {
      std::snprintf(text, sizeof text, "Failed to open file %s: Error %d.", path_.c_str(), errno);
      platform::ShowMessageBox("File Error", text, platform::MessageBoxIcon::Error);
    }
    return nullptr;
  }
  // An empty file has nothing to map; a file of 2 GiB or more cannot be
  // addressed through the signed 32-bit offsets of its records.
  if (mapped->Size() == 0 || !size || mapped->Size() > static_cast<size_t>(INT32_MAX)) {
    if (showErrors) {
      std::snprintf(text, sizeof text, "Failed to create mapping for file %s: Error %d.",
                    path_.c_str(), mapped->Size() == 0 ? 1006 : 8);
      platform::ShowMessageBox("File Error", text, platform::MessageBoxIcon::Error);
    }
    return nullptr;
  }
  impl_ = new Impl{std::move(*mapped)};
  size_ = static_cast<int32_t>(impl_->map.Size());
  // Taken from the map inside impl_, after the move, because that object now owns the mapping and
  // keeps it alive until Unmap.
  view_ = impl_->map.Data();
  return view_;
}

void CMappedFile::Unmap() {
  delete impl_;
  impl_ = nullptr;
  view_ = nullptr;
  size_ = 0;
}

// ---- the table -------------------------------------------------------------------

void InitCacheFilePath() {
  for (int i = 0; i < kDataFileCount; ++i) {
    g_Files[i].reset();
    g_Held[i] = {};
    SetView(i, nullptr);
  }
  g_CachePath = std::string(FileManager::getRootDir()) + "cache0.vl";
}

const char* GetCacheFilePath() { return g_CachePath.c_str(); }

// Works in two passes: the first finds out which files open and stops the program if a required
// one does not, the second maps them. No file is mapped until all required ones have been found.
void OpenAllDataFiles() {
  if (g_Opened) return;
  g_Opened = true;
  for (int i = 0; i < kDataFileCount; ++i) {
    DataFileInfo& row = g_Table[i];
    auto file = platform::File::Open(MakeDataFilePath(row.name), platform::OpenMode::Read);
    if (file) {
      row.present = 1;
    } else if (row.required) {
      ReportFatal(
          "Failed to open '%s' from HD using a maximum install. Either this file is not "
          "readable, your system needs to be rebooted, or the file does not exist and you "
          "either need to reinstall or switch to a non-maximum install.\n",
          row.name);
    }
  }
  for (int i = 0; i < kDataFileCount; ++i) {
    g_Files[i] = std::make_unique<CMappedFile>(MakeDataFilePath(g_Table[i].name));
    // Only a required file reports a mapping error to the player; an optional one is left without
    // a view.
    SetView(i, g_Table[i].present ? g_Files[i]->Map(g_Table[i].required != 0) : nullptr);
  }
}

// Clears g_Opened so that the files can be opened again, and deletes the cache file. The cache
// path is empty afterwards until InitCacheFilePath sets it again.
void ShutdownDataFiles() {
  for (int i = 0; i < kDataFileCount; ++i) {
    g_Files[i].reset();
    g_Held[i] = {};
    SetView(i, nullptr);
    g_Table[i].present = 0;
  }
  g_Opened = false;
  g_AnimSelector = 0;
  if (!g_CachePath.empty() && platform::FileExists(g_CachePath))
    platform::RemoveFile(g_CachePath);
  g_CachePath.clear();
}

// Copies the bytes, so the caller may release its own. Empty or oversized input returns false and
// leaves the slot absent, whatever it held before.
bool SetDataFileBytes(DataFileSlot slot, std::span<const uint8_t> bytes) {
  if (!ValidSlot(slot)) return false;
  // The file object has to go first, because SetView would otherwise take the size from it instead
  // of from the held bytes.
  g_Files[slot].reset();
  SetView(slot, nullptr);
  // Record offsets are signed 32-bit, as for a mapped file.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
    g_Held[slot] = {};
    g_Table[slot].present = 0;
    return false;
  }
  g_Held[slot].assign(bytes.begin(), bytes.end());
  g_Table[slot].present = 1;
  SetView(slot, g_Held[slot].data());
  return true;
}

// A null path just empties the slot and counts as success. Otherwise the result tells whether the
// file could be mapped, and errors are not shown to the player.
bool MapDataFile(DataFileSlot slot, const char* path) {
  if (!ValidSlot(slot)) return false;
  g_Held[slot] = {};
  g_Files[slot].reset();
  SetView(slot, nullptr);
  g_Table[slot].present = 0;
  if (!path) return true;
  g_Files[slot] = std::make_unique<CMappedFile>(path);
  const uint8_t* view = g_Files[slot]->Map(false);
  g_Table[slot].present = view ? 1 : 0;
  SetView(slot, view);
  return view != nullptr;
}

const uint8_t* GetDataFileView(DataFileSlot slot) { return ValidSlot(slot) ? g_Views[slot] : nullptr; }

int32_t GetDataFileSize(DataFileSlot slot) {
  // The narrowing loses nothing, as both mapped files and held bytes are limited to INT32_MAX
  // bytes.
  return ValidSlot(slot) && g_Views[slot] ? static_cast<int32_t>(MappedSize(slot)) : 0;
}

const uint8_t* GetFixedRecord(DataFileSlot slot, int32_t index) {
  if (!Usable(slot) || index < 0) return nullptr;
  const int64_t recordSize = g_Table[slot].recordSize;
  if (recordSize <= 0) return nullptr;
  // The whole record must fit, and the 64-bit product cannot overflow. With 196-byte records,
  // index 2 covers bytes 392 to 587, so the view needs at least 588 bytes.
  if ((static_cast<int64_t>(index) + 1) * recordSize > MappedSize(slot)) return nullptr;
  return g_Views[slot] + static_cast<int64_t>(index) * recordSize;
}

void SetAnimFileSetSelector(uint8_t set) { g_AnimSelector = set; }
uint8_t GetAnimFileSetSelector() { return g_AnimSelector; }

// Callers must test the returned pointer, not `length`: an entry that points outside the data file
// still reports its length but returns null. Either output pointer may be null, and neither is
// written when a slot is unusable or the id is out of range. The base animation pair must be
// usable even when another set is selected.
const uint8_t* GetIndexedRecord(DataFileSlot indexSlot, DataFileSlot dataSlot, int32_t id,
                                int32_t* length, uint32_t* extra) {
  if (!Usable(indexSlot) || !Usable(dataSlot)) return nullptr;
  if (indexSlot == kSlotAnimIdx && g_AnimSelector >= 1 && g_AnimSelector <= 4) {
    const DataFileSlot* set = kAnimSets[g_AnimSelector];
    // Selector 2, for example, leads to anim3.idx and anim3.mul. If either file of the set is not
    // present, the base pair is used and the selector keeps its value.
    if (g_Table[set[0]].present && g_Table[set[1]].present) {
      indexSlot = set[0];
      dataSlot = set[1];
      g_AnimSelector = 0;
      if (!Usable(indexSlot) || !Usable(dataSlot)) return nullptr;
    }
  }
  if (IsExiting()) {
    if (length) *length = 0;
    return nullptr;
  }
  const int64_t recordSize = g_Table[indexSlot].recordSize;
  if (id < 0 || recordSize < static_cast<int64_t>(kMulIndexEntrySize) ||
      (static_cast<int64_t>(id) + 1) * recordSize > MappedSize(indexSlot))
    return nullptr;
  const MulIndexEntry e = ReadMulIndexEntry(g_Views[indexSlot] + static_cast<int64_t>(id) * recordSize);
  if (length) *length = e.length;
  if (extra) *extra = e.extra;
  if (e.offset < 0) {
    // An absent record reports length 0 whatever the entry says, while `extra` still carries the
    // entry's value.
    if (length) *length = 0;
    return nullptr;
  }
  // The sum is made in 64 bits, since offset and length can each be near INT32_MAX.
  if (e.length < 0 || static_cast<int64_t>(e.offset) + e.length > MappedSize(dataSlot))
    return nullptr;
  return g_Views[dataSlot] + e.offset;
}

// ---- patching ----------------------------------------------------------------------

bool WriteIndexedRecord(DataFileSlot indexSlot, DataFileSlot dataSlot, int32_t id, uint32_t extra,
                        const uint8_t* data, int32_t length) {
  if (!ValidSlot(indexSlot) || !ValidSlot(dataSlot) || indexSlot == dataSlot ||
      !g_Files[indexSlot] || !g_Files[dataSlot] || (length > 0 && !data))
    return false;
  const int64_t recordSize = g_Table[indexSlot].recordSize;
  if (recordSize < static_cast<int64_t>(kMulIndexEntrySize)) return false;

  // The views go before the files are opened for writing, and each exit below maps again what was
  // unmapped. The mode "r+b" neither creates nor truncates a file.
  g_Files[indexSlot]->Unmap();
  SetView(indexSlot, nullptr);
  const std::string indexPath = platform::ResolvePath(MakeDataFilePath(g_Table[indexSlot].name));
  std::FILE* index = std::fopen(indexPath.c_str(), "r+b");
  if (!index) {
    Remap(indexSlot, true);
    return false;
  }
  g_Files[dataSlot]->Unmap();
  SetView(dataSlot, nullptr);
  const std::string dataPath = platform::ResolvePath(MakeDataFilePath(g_Table[dataSlot].name));
  std::FILE* dataFile = std::fopen(dataPath.c_str(), "r+b");
  if (!dataFile) {
    Remap(dataSlot, true);
    std::fclose(index);
    Remap(indexSlot, true);
    return false;
  }

  bool ok = false;
  const int64_t at = static_cast<int64_t>(id) * recordSize;
  uint8_t raw[kMulIndexEntrySize];
  // Only entries the index already has can be patched.
  if (id >= 0 && std::fseek(index, 0, SEEK_END) == 0 && at + recordSize <= std::ftell(index) &&
      std::fseek(index, static_cast<long>(at), SEEK_SET) == 0 &&
      std::fread(raw, 1, sizeof raw, index) == sizeof raw) {
    const MulIndexEntry old = ReadMulIndexEntry(raw);
    // An absent record has no room of its own to overwrite.
    const int32_t oldLength = old.offset < 0 || old.length < 0 ? 0 : old.length;
    MulIndexEntry entry{};
    bool appendData = false;
    // Take an old record of 100 bytes at offset 5000 in a data file of 90000 bytes. A new one of
    // 150 bytes is appended and its entry becomes offset 90000, length 150; the old bytes stay
    // unreferenced. One of 80 bytes overwrites the start of the old place and keeps offset 5000.
    // Length 0 only sets the offset to -1.
    if (length > oldLength) {
      if (std::fseek(dataFile, 0, SEEK_END) == 0) {
        const long end = std::ftell(dataFile);
        // The grown file must stay within INT32_MAX bytes, or Map would refuse it afterwards.
        if (end >= 0 && static_cast<int64_t>(end) + length <= INT32_MAX) {
          entry = MulIndexEntry{static_cast<int32_t>(end), length, extra};
          appendData = true;
          ok = true;
        }
      }
    } else if (length < 1) {
      entry = MulIndexEntry{-1, 0, extra};
      ok = true;
    } else {
      entry = MulIndexEntry{old.offset, length, extra};
      ok = std::fseek(dataFile, old.offset, SEEK_SET) == 0;
      appendData = ok;
    }
    if (ok && appendData)
      ok = std::fwrite(data, 1, static_cast<size_t>(length), dataFile) ==
           static_cast<size_t>(length);
    // The index entry is written only after the data write reported success, so a failed append
    // leaves the old entry pointing at the old record.
    if (ok) {
      WriteMulIndexEntry(raw, entry);
      ok = std::fseek(index, static_cast<long>(at), SEEK_SET) == 0 &&
           std::fwrite(raw, 1, sizeof raw, index) == sizeof raw;
    }
  }
  // Buffered bytes may reach the disk only on closing, so a failure here also counts as a failed
  // write. Both files are closed before they are mapped again.
  if (std::fclose(dataFile) != 0) ok = false;
  if (std::fclose(index) != 0) ok = false;
  Remap(dataSlot, true);
  Remap(indexSlot, true);
  return ok;
}

namespace {
// A static inside the function is built on first use, so a handler can be set even while other
// global objects are still being constructed.
std::function<void(int32_t)>& ArtPatchHandler() {
  static std::function<void(int32_t)> handler;
  return handler;
}
}  // namespace

void SetArtPatchHandler(std::function<void(int32_t id)> handler) {
  ArtPatchHandler() = std::move(handler);
}

// Mode -1 removes the record; any other mode writes it. Ids below 0x4000 take exactly 2048 bytes,
// while for higher ids the length is worked out from the record itself. Input that is refused
// returns early, without a call to the handler.
void WriteArtRecord(const uint8_t* record, size_t recordSize, int32_t id, int32_t mode,
                    uint32_t extra) {
  if (id < 0 || id > 0xFFFF) return;
  if (mode == -1) {
    WriteIndexedRecord(kSlotArtIdx, kSlotArt, id, extra, nullptr, 0);
  } else {
    if (!record) return;
    uint64_t bytes = 2048;
    if (id >= 0x4000) {
      if (recordSize < 8) return;
      const uint32_t first = static_cast<uint32_t>(record[0]) |
                             static_cast<uint32_t>(record[1]) << 8 |
                             static_cast<uint32_t>(record[2]) << 16 |
                             static_cast<uint32_t>(record[3]) << 24;
      const uint32_t at6 = static_cast<uint32_t>(record[6]) | static_cast<uint32_t>(record[7]) << 8;
      // With 1000 in the first four bytes and 44 at byte 6, the length is 1000 + 88 + 8 = 1096. A
      // caller holding 1200 bytes gets 1096 of them written; one holding 1000 gets nothing
      // written.
      bytes = static_cast<uint64_t>(first) + 2ull * at6 + 8;
    }
    // Never more than the caller holds.
    if (bytes > recordSize || bytes > static_cast<uint64_t>(INT32_MAX)) return;
    WriteIndexedRecord(kSlotArtIdx, kSlotArt, id, extra, record, static_cast<int32_t>(bytes));
  }
  if (ArtPatchHandler()) ArtPatchHandler()(id);
}

// ---- difference lists ----------------------------------------------------------------

void SetDifferenceCounts(int32_t facet, int32_t staticsPatches, int32_t mapPatches) {
  if (facet < 0 || facet >= kFacetCount) return;
  g_Diffs[facet].staticsCount = staticsPatches < 0 ? 0 : staticsPatches;
  g_Diffs[facet].mapCount = mapPatches < 0 ? 0 : mapPatches;
}

void LoadDifferenceLists() {
  for (int32_t f = 0; f < kFacetCount; ++f)
    ReadDiffList("stadifl%d.mul", f, g_Diffs[f].staticsCount, g_Diffs[f].statics);
  for (int32_t f = 0; f < kFacetCount; ++f)
    ReadDiffList("mapdifl%d.mul", f, g_Diffs[f].mapCount, g_Diffs[f].map);
  // Without this a repeated query could return a position from the lists just replaced.
  g_MapDiffCacheFacet = g_MapDiffCacheBlock = g_MapDiffCacheResult = -1;
}

// Returns -1 for a block without a patch, so 0 is a valid position. A facet out of range ends the
// program.
int32_t GetStaticsDiffIndex(int32_t block, int32_t facet) {
  if (facet < 0 || facet >= kFacetCount) InvalidFacet(facet);
  const auto& list = g_Diffs[facet].statics;
  const auto it = list.find(block);
  return it == list.end() ? -1 : it->second;
}

int32_t GetMapDiffIndex(int32_t block, int32_t facet) {
  if (facet == g_MapDiffCacheFacet && block == g_MapDiffCacheBlock) return g_MapDiffCacheResult;
  if (facet < 0 || facet >= kFacetCount) InvalidFacet(facet);
  const auto& list = g_Diffs[facet].map;
  const auto it = list.find(block);
  g_MapDiffCacheFacet = facet;
  g_MapDiffCacheBlock = block;
  g_MapDiffCacheResult = it == list.end() ? -1 : it->second;
  return g_MapDiffCacheResult;
}
