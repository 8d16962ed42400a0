// The data-file table: records of the index/data file pairs by slot.
#pragma once

#include <cstdint>

// Row numbers of the data-file table (only the rows the drawing code reads).
enum DataFileSlot : int32_t {
  kDataSlotArtIndex = 3,
  kDataSlotArt = 4,
  kDataSlotGumpIndex = 11,
  kDataSlotGumpArt = 12,
};

// One 12-byte little-endian entry of an index file. A negative offset marks
// the record absent; the extra value's meaning belongs to the file (gump art:
// width << 16 | height).
struct MulIndexEntry {
  int32_t offset;
  int32_t length;
  int32_t extra;
};

// The record `id` of an index/data pair: a pointer into the mapped data file
// with its length and the index entry's extra value, or null when the record
// is absent, lies beyond the index, runs past the data file, or the process is
// exiting.
const uint8_t* GetIndexedRecord(DataFileSlot indexSlot, DataFileSlot dataSlot, int32_t id,
                                int32_t& length, int32_t& extra);

void InitCacheFilePath();
void ShutdownDataFiles();
void OpenAllDataFiles();
