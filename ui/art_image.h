// Static art as stored in the art data file, read in place: a u32 header,
// u16 width, u16 height, u16 row offsets (16-bit units from the end of the
// offset table), then per row runs of u16 skip, u16 length and the pixels; a
// run of length 0 ends a row. Every read is bounded by the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The one run of a row: columns [start, start + length) cut to the
// picture's width (length 0 for a row with nothing to draw), its first pixel
// `at` bytes into the record.
struct RleSingleRun {
  uint16_t start = 0;
  uint16_t length = 0;
  uint32_t at = 0;
};

struct ArtRleImage {
  std::span<const uint8_t> record;
  int32_t width = 0;
  int32_t height = 0;
  // One entry a row when no row holds more than one run, else null. Only
  // the art cache fills it (GetArtImage), for as long as the record stands.
  const RleSingleRun* singleRuns = nullptr;

  // Nothing when the record cannot hold its header and row-offset table.
  static std::optional<ArtRleImage> FromRecord(std::span<const uint8_t> record);
};

// One run of a row: columns [start, start + length), pixels little-endian.
struct RleRun {
  int32_t start = 0;
  int32_t length = 0;
  const uint8_t* pixels = nullptr;
};

// Walks the runs of one row. A row whose offset lies outside the record has
// no runs; a run cut short by the record's end keeps the pixels that are there
// and ends the row.
class RleRowReader {
 public:
  RleRowReader(const ArtRleImage& image, int32_t row) {
    if (row < 0 || row >= image.height) return;
    const uint8_t* base = image.record.data();
    const size_t size = image.record.size();
    const size_t table = 8 + size_t(image.height) * 2;
    const size_t start = table + size_t(ReadU16(base + 8 + size_t(row) * 2)) * 2;
    if (start >= size) return;
    p_ = base + start;
    end_ = base + size;
  }

  bool Next(RleRun& run) {
    if (p_ == nullptr || end_ - p_ < 4) return false;
    const int32_t skip = ReadU16(p_);
    int32_t length = ReadU16(p_ + 2);
    p_ += 4;
    if (length == 0) {
      p_ = nullptr;
      return false;
    }
    const int32_t available = int32_t((end_ - p_) / 2);
    run.start = column_ + skip;
    run.pixels = p_;
    if (length > available) {
      length = available;
      p_ = nullptr;  // nothing of the row lies beyond the record
    } else {
      p_ += size_t(length) * 2;
    }
    run.length = length;
    column_ = run.start + length;
    return length > 0;
  }

  static uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

 private:
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  int32_t column_ = 0;
};

// The pixel at (x, y); 0 for a null image, a point outside it or in a gap
// between runs.
uint16_t RlePixelAt(const ArtRleImage* image, int32_t x, int32_t y);

// Every row's run as RleSingleRun gives it, read as RleRowReader reads the
// row; false, with `rows` left as it may be, when a row holds two or more.
bool DecodeSingleRuns(const ArtRleImage& image, std::vector<RleSingleRun>& rows);

// Copies `count` little-endian pixels into host order.
void LoadPixels(uint16_t* out, const uint8_t* bytes, int32_t count);

// A land tile as stored: 44 rows of widths 2, 4, ..., 44, 44, ..., 4, 2,
// one after the other, 1012 little-endian pixels.
inline constexpr int32_t kLandArtPixels = 1012;
struct LandArtImage {
  const uint8_t* pixels = nullptr;
};

// Each id's last answer, kept for as long as the data files stand as they
// were when it was looked up (every remap, patch or exit moves their
// generation on): a picture asked for again is an index into this table.
inline constexpr int32_t kArtIds = 0x10000;
struct ArtAnswer {
  uint32_t generation = 0;
  bool answered = false;
  const void* image = nullptr;
};
extern ArtAnswer g_ArtAnswers[kArtIds];
extern uint32_t g_DataFileGeneration;  // core/data_files.h
// The lookup in the files behind GetArtImage, which keeps its answer.
const void* LookUpArtImage(int32_t artId);

// The art picture of an id: below 0x4000 a LandArtImage, from 0x4000 the
// ArtRleImage of static art id - 0x4000; null when the art data has no
// usable record for it. The picture of an id stays in place until the next
// call for the same id, and its bytes until the art files are patched.
inline const void* GetArtImage(int32_t artId) {
  if (artId < 0 || artId >= kArtIds) return nullptr;
  const ArtAnswer& answer = g_ArtAnswers[artId];
  if (answer.answered && answer.generation == g_DataFileGeneration) return answer.image;
  return LookUpArtImage(artId);
}
// The art picture of id with bit 15 cleared, or of art 0 when that is
// missing.
const void* GetArtWithFallback(int32_t id);
