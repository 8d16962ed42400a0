// Writers of art records: gump art (index extra width << 16 | height, row
// starts, runs), static art (run-length rows), and index/data file pairs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testdata {

struct GumpArtRecord {
  std::vector<uint8_t> bytes;
  int32_t extra = 0;  // width << 16 | height
};

// One run word: length in the high half, colour in the low half.
uint32_t GumpRun(int32_t length, uint16_t colour);
// Rows of pixels (0 transparent) as runs of equal colour covering each row.
GumpArtRecord EncodeGumpArt(int32_t width, int32_t height, std::span<const uint16_t> pixels);
// A record made of the given words (row starts first), for malformed art.
GumpArtRecord GumpArtFromWords(const std::vector<uint32_t>& words, int32_t width, int32_t height);

// Static art: runs of the non-zero pixels, gaps as skips.
std::vector<uint8_t> EncodeStaticArt(int32_t width, int32_t height,
                                     std::span<const uint16_t> pixels);
// A static-art record from raw 16-bit words after the u32 header (width,
// height, row offsets, runs), for malformed art.
std::vector<uint8_t> StaticArtFromWords(const std::vector<uint16_t>& words);

struct IndexedRecord {
  int32_t id = 0;
  std::vector<uint8_t> bytes;
  int32_t extra = 0;
};
// Writes an index file of `entryCount` 12-byte entries (absent ids have
// offset -1) and the data file holding the records.
bool WriteIndexedFiles(const std::string& indexPath, const std::string& dataPath,
                       const std::vector<IndexedRecord>& records, int32_t entryCount);

bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes);

// Makes gump art `id` answer the record (through the data-file stand-in).
void RegisterGumpArt(int32_t id, const GumpArtRecord& record);
// A solid w x h gump art of one colour, registered as `id`.
void RegisterSolidGumpArt(int32_t id, int32_t width, int32_t height, uint16_t colour);
void ClearRegisteredArt();
// Makes texture `id` (size 64 or 128, size x size texels row by row) answer
// through the texture index/data pair; ClearRegisteredArt drops it.
void RegisterTexture(int32_t id, int32_t size, std::span<const uint16_t> texels);

// Land art: the 1012 stored pixels of a 44 x 44 diamond (rows of 2, 4, ...,
// 44, 44, ..., 2), here all of one colour, padded to the 2048 bytes a patch
// writes.
std::vector<uint8_t> EncodeLandArt(uint16_t colour);
// The same from 1012 given pixels.
std::vector<uint8_t> EncodeLandArtPixels(std::span<const uint16_t> pixels);
// Makes art `id` (land below 0x4000, static art id - 0x4000 above) answer
// the record through the art index/data pair.
void RegisterArt(int32_t id, std::vector<uint8_t> record);
void RegisterSolidLandArt(int32_t id, uint16_t colour);
// Static art of graphic `graphic` (art id graphic + 0x4000).
void RegisterStaticArt(int32_t graphic, int32_t width, int32_t height,
                       std::span<const uint16_t> pixels);
void RegisterSolidStaticArt(int32_t graphic, int32_t width, int32_t height, uint16_t colour);

// Makes animation group `group` of the base set answer the record (an
// EncodeAnimationRecord) through anim.idx/anim.mul; ClearRegisteredArt
// drops them too.
void RegisterAnimationGroup(int32_t group, std::vector<uint8_t> record);

}  // namespace testdata
