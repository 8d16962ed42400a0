// The data-file slots: an index and its data file given as bytes, then
// every kind of record getter asked for ids in and out of range.
#include <cstdint>
#include <span>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "fuzz/fuzz_support.h"

// Cuts the input into an index and a data file, installs the same two pieces in each slot pair,
// and queries them all. A returned record must lie wholly inside its data slot's view.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  // The first two bytes, low byte first, give the index length: 0C 00 asks for 12 bytes, or fewer
  // if the input ends sooner.
  const size_t indexBytes = in.U16();
  const std::span<const uint8_t> index = in.Bytes(indexBytes);
  const std::span<const uint8_t> file = in.Rest();
  const DataFileSlot pairs[][2] = {{kSlotGumpIdx, kSlotGumpArt},
                                   {kSlotArtIdx, kSlotArt},
                                   {kSlotAnimIdx, kSlotAnim}};
  for (const auto& pair : pairs) {
    SetDataFileBytes(pair[0], index);
    SetDataFileBytes(pair[1], file);
  }
  SetDataFileBytes(kSlotMap0, file);
  for (int32_t id : {0, 1, 2, 3, 100, 0x3FFF, 0x4000, 0xFFFF, -1, INT32_MAX}) {
    int32_t length = 0;
    uint32_t extra = 0;
    for (const auto& pair : pairs) {
      // A null record is an accepted answer, so only non-null ones are checked.
      const uint8_t* record = GetIndexedRecord(pair[0], pair[1], id, &length, &extra);
      if (record && (record < GetDataFileView(pair[1]) ||
                     record + length > GetDataFileView(pair[1]) + GetDataFileSize(pair[1])))
        __builtin_trap();
    }
    GetFixedRecord(kSlotMap0, id);
    GetGumpArtEntry(id);
    GetLandArtEntry(id);
    GetStaticArtEntry(id);
  }
  // The bytes belong to the caller and last only for this call, so every slot set above is reset.
  for (const auto& pair : pairs) {
    MapDataFile(pair[0], nullptr);
    MapDataFile(pair[1], nullptr);
  }
  MapDataFile(kSlotMap0, nullptr);
  return 0;
}
