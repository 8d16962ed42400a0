// The data-file table: 49 data files, each tested for presence and mapped
// read-only at start-up; records are reached by slot, fixed-size ones
// directly and variable-size ones through 12-byte index entries.
#pragma once

#include <functional>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The row 0..48 of a data file in the table.
using DataFileSlot = int32_t;

inline constexpr int32_t kDataFileCount = 49;
inline constexpr DataFileSlot kSlotMap0 = 0, kSlotStaIdx0 = 1, kSlotStatics0 = 2,
                              kSlotArtIdx = 3, kSlotArt = 4, kSlotAnimIdx = 5, kSlotAnim = 6,
                              kSlotSoundIdx = 7, kSlotSound = 8, kSlotTexIdx = 9,
                              kSlotTexMaps = 10, kSlotGumpIdx = 11, kSlotGumpArt = 12,
                              kSlotMultiIdx = 13, kSlotMulti = 14, kSlotSkillsIdx = 15,
                              kSlotSkills = 16;
// Facet f's statics patch index and data: 17 + 2f and 18 + 2f; map patch
// file: 27 + f.
inline constexpr DataFileSlot kSlotStaDifI0 = 17, kSlotStaDif0 = 18, kSlotMapDif0 = 27;
inline constexpr DataFileSlot kSlotMap2 = 32, kSlotStaIdx2 = 33, kSlotStatics2 = 34,
                              kSlotAnim2Idx = 35, kSlotAnim2 = 36, kSlotAnim3Idx = 37,
                              kSlotAnim3 = 38, kSlotMap3 = 39, kSlotStaIdx3 = 40,
                              kSlotStatics3 = 41, kSlotAnim4Idx = 42, kSlotAnim4 = 43,
                              kSlotMap4 = 44, kSlotStaIdx4 = 45, kSlotStatics4 = 46,
                              kSlotAnim5Idx = 47, kSlotAnim5 = 48;

struct DataFileInfo {
  int32_t recordSize;  // 196 map blocks, 12 index entries, -1 variable records
  char name[40];
  uint8_t required;
  uint8_t present;
};

// The table row of a slot; null outside 0..48.
const DataFileInfo* GetDataFileInfo(DataFileSlot slot);

// One 12-byte little-endian entry of an index file.
struct MulIndexEntry {
  int32_t offset;  // negative: the record is absent
  int32_t length;
  uint32_t extra;  // meaning belongs to the file (e.g. a gump's width and height)
};
inline constexpr size_t kMulIndexEntrySize = 12;
MulIndexEntry ReadMulIndexEntry(const uint8_t* bytes);
void WriteMulIndexEntry(uint8_t* bytes, const MulIndexEntry& entry);

// A read-only memory map of one whole data file.
class CMappedFile {
 public:
  explicit CMappedFile(const char* path);  // a null path is fatal
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Maps the whole file; null when it has no path, cannot be opened or is
  // empty (with `showErrors` a "File Error" box says why).
  const uint8_t* Map(bool showErrors);
  void Unmap();
  const uint8_t* View() const { return view_; }
  int32_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  struct Impl;
  Impl* impl_ = nullptr;
  int32_t size_ = 0;
  const uint8_t* view_ = nullptr;
  std::string path_;
};

void InitCacheFilePath();
const char* GetCacheFilePath();
void OpenAllDataFiles();
void ShutdownDataFiles();

// Maps one slot from an explicit path in place of what it held; a null path
// only unmaps it. False when the file cannot be mapped.
bool MapDataFile(DataFileSlot slot, const char* path);
// Gives one slot a copy of `bytes` in place of a file, read as a mapped
// file would be (a file's records cannot be patched there). False, with the
// slot absent, for no bytes or more than record offsets can reach.
bool SetDataFileBytes(DataFileSlot slot, std::span<const uint8_t> bytes);

// The mapped bytes of a slot (null and 0 when absent or not mapped).
const uint8_t* GetDataFileView(DataFileSlot slot);
int32_t GetDataFileSize(DataFileSlot slot);

// Record `index` of a file of fixed-size records, or null when the file is
// absent or the record does not lie wholly inside it.
const uint8_t* GetFixedRecord(DataFileSlot slot, int32_t index);

// Record `id` through its index entry; fills the length and extra (either
// may be null) and returns a pointer into the mapped data file, or null for
// an absent, out-of-range or damaged record. The pointer is valid until the
// pair is next patched.
const uint8_t* GetIndexedRecord(DataFileSlot indexSlot, DataFileSlot dataSlot, int32_t id,
                                int32_t* length, uint32_t* extra);

// One-shot choice (1..4) of the animation file set for the next lookup
// through anim.idx; 0 means none.
void SetAnimFileSetSelector(uint8_t set);
uint8_t GetAnimFileSetSelector();

// Patches record `id` of an index/data pair on disk and maps both again.
bool WriteIndexedRecord(DataFileSlot indexSlot, DataFileSlot dataSlot, int32_t id, uint32_t extra,
                        const uint8_t* data, int32_t length);
// An art patch from the server: `record` holds `recordSize` bytes. Mode -1
// deletes the entry.
void WriteArtRecord(const uint8_t* record, size_t recordSize, int32_t id, int32_t mode,
                    uint32_t extra);
// The world registers what must follow an art patch: land tiles drawn with
// the land graphic (id below 0x4000) and objects showing the static graphic
// (id - 0x4000) are redrawn and relinked. The handler gets the patched id.
void SetArtPatchHandler(std::function<void(int32_t id)> handler);

// The per-facet difference lists.
inline constexpr int32_t kFacetCount = 5;
void SetDifferenceCounts(int32_t facet, int32_t staticsPatches, int32_t mapPatches);
void LoadDifferenceLists();
int32_t GetStaticsDiffIndex(int32_t block, int32_t facet);
int32_t GetMapDiffIndex(int32_t block, int32_t facet);
