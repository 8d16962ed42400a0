/*
 * Finds the picture of an art id and reads its run-length rows without copying the record.
 * GetArtImage answers from g_ArtAnswers while the data-file generation is unchanged; otherwise
 * LookUpArtImage has ReadArtImage fill that id's ArtSlot and stores the pointer into the slot.
 * RlePixelAt and DecodeSingleRuns both walk rows through RleRowReader, so they share its bounds
 * checks.
 */
#include "ui/art_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "core/data_files.h"

namespace {
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

std::optional<ArtRleImage> ArtRleImage::FromRecord(std::span<const uint8_t> record) {
  if (record.size() < 8) return std::nullopt;
  ArtRleImage image;
  image.record = record;
  image.width = ReadU16(record.data() + 4);
  image.height = ReadU16(record.data() + 6);
  // The offset table takes two bytes a row, so height 44 needs at least 8 + 88 = 96 bytes. The
  // runs are not checked here; RleRowReader bounds them.
  if (record.size() < 8 + size_t(image.height) * 2) return std::nullopt;
  return image;
}

uint16_t RlePixelAt(const ArtRleImage* image, int32_t x, int32_t y) {
  if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  RleRowReader reader(*image, y);
  RleRun run;
  while (reader.Next(run)) {
    // Skips are unsigned, so runs come in column order: a run starting past x puts x in a gap.
    if (x < run.start) return 0;
    if (x < run.start + run.length) return ReadU16(run.pixels + size_t(x - run.start) * 2);
  }
  return 0;
}

bool DecodeSingleRuns(const ArtRleImage& image, std::vector<RleSingleRun>& rows) {
  rows.assign(size_t(std::max(image.height, 0)), RleSingleRun{});
  const uint8_t* const base = image.record.data();
  for (int32_t r = 0; r < image.height; ++r) {
    RleRowReader reader(image, r);
    RleRun run;
    if (!reader.Next(run)) continue;
    RleRun more;
    if (reader.Next(more)) return false;
    // With width 44, a run at column 40 of length 10 becomes start 40, length 4.
    const int32_t from = std::min(run.start, image.width);
    const int32_t to = std::min(run.start + run.length, image.width);
    rows[size_t(r)] = RleSingleRun{uint16_t(from), uint16_t(to - from), uint32_t(run.pixels - base)};
  }
  return true;
}

void LoadPixels(uint16_t* out, const uint8_t* bytes, int32_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, bytes, size_t(count) * 2);
  } else {
    for (int32_t i = 0; i < count; ++i) out[i] = ReadU16(bytes + size_t(i) * 2);
  }
}

const void* GetArtWithFallback(int32_t id) {
  if (const void* art = GetArtImage(id & 0x7FFF)) return art;
  return GetArtImage(0);
}

namespace {
// One slot per id so that two pictures can be held at once. The slot also
// keeps the rows of its static picture decoded, for as long as the same
// bytes stand at the same place.
struct ArtSlot {
  ArtRleImage rle;
  LandArtImage land;
  std::vector<RleSingleRun> runs;
  const uint8_t* runsOf = nullptr;
  int32_t runsLength = 0;
  uint32_t runsGeneration = 0;
  bool single = false;
};
ArtSlot* ArtSlots() {
  static auto* slots = new ArtSlot[0x10000];
  return slots;
}

const void* ReadArtImage(ArtSlot& slot, int32_t artId) {
  int32_t length = 0;
  const uint8_t* record = GetIndexedRecord(kSlotArtIdx, kSlotArt, artId, &length, nullptr);
  if (record == nullptr || length <= 0) return nullptr;
  if (artId < 0x4000) {
    if (length < kLandArtPixels * 2) return nullptr;
    slot.land.pixels = record;
    return &slot.land;
  }
  auto image = ArtRleImage::FromRecord(std::span<const uint8_t>(record, size_t(length)));
  if (!image) return nullptr;
  slot.rle = *image;
  // The generation is compared too, since after a change of files other bytes may stand at the
  // same address with the same length.
  if (slot.runsOf != record || slot.runsLength != length ||
      slot.runsGeneration != DataFileGeneration()) {
    slot.single = DecodeSingleRuns(slot.rle, slot.runs);
    slot.runsOf = record;
    slot.runsLength = length;
    slot.runsGeneration = DataFileGeneration();
  }
  // The assignment to slot.rle above cleared singleRuns, so it is set again on each lookup,
  // whether or not the runs were decoded anew.
  slot.rle.singleRuns = slot.single ? slot.runs.data() : nullptr;
  return &slot.rle;
}
}  // namespace

ArtAnswer g_ArtAnswers[kArtIds];

const void* LookUpArtImage(int32_t artId) {
  if (artId < 0 || artId >= kArtIds) return nullptr;
  ArtAnswer& answer = g_ArtAnswers[artId];
  // A null result is stored as well, so a missing picture is not searched for again until the
  // generation moves.
  answer.image = ReadArtImage(ArtSlots()[artId], artId);
  answer.generation = DataFileGeneration();
  answer.answered = true;
  return answer.image;
}
