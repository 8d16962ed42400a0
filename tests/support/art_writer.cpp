/*
 * Encodes pixels as gump, static, land and texture records and makes them answer through the
 * data-file slots. The encoders build byte vectors; WriteIndexedFiles puts records into an
 * index/data pair at paths the caller names. The Register functions keep their records in static
 * maps, one per kind, and after each change write that kind's whole pair again and map it, so
 * registrations add up until ClearRegisteredArt empties the maps. The maps have no lock, so
 * registrations must not overlap between threads.
 */
#include "tests/support/art_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/data_files.h"
#include "tests/support/data_writers.h"

namespace testdata {
namespace {
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

// The length keeps its low 16 bits, so it must not exceed 0xFFFF: 3 pixels of 0x7C00 give
// 0x00037C00.
uint32_t GumpRun(int32_t length, uint16_t colour) {
  return uint32_t(uint16_t(length)) << 16 | colour;
}

// Builds the runs first, noting where each row begins, then puts the row starts in front. `pixels`
// must hold width * height values.
GumpArtRecord EncodeGumpArt(int32_t width, int32_t height, std::span<const uint16_t> pixels) {
  std::vector<uint32_t> runs;
  std::vector<uint32_t> starts;
  for (int32_t y = 0; y < height; ++y) {
    // Starts count 32-bit words from the beginning of the record, so the table's own `height`
    // words are included. With two rows and one run in the first, the starts are 2 and 3.
    starts.push_back(uint32_t(height) + uint32_t(runs.size()));
    int32_t x = 0;
    while (x < width) {
      const uint16_t c = pixels[size_t(y) * width + x];
      // A run ends at a colour change, the row's edge or 0x7FFF pixels, so a wider row of one
      // colour takes several runs.
      int32_t n = 1;
      while (x + n < width && n < 0x7FFF && pixels[size_t(y) * width + x + n] == c) ++n;
      runs.push_back(GumpRun(n, c));
      x += n;
    }
  }
  std::vector<uint32_t> words = starts;
  words.insert(words.end(), runs.begin(), runs.end());
  return GumpArtFromWords(words, width, height);
}

// The size goes into `extra` without being compared with the words, so a test can pair them
// freely. The mask keeps a negative height out of the width half.
GumpArtRecord GumpArtFromWords(const std::vector<uint32_t>& words, int32_t width, int32_t height) {
  GumpArtRecord record;
  for (uint32_t w : words) PutU32(record.bytes, w);
  record.extra = int32_t(uint32_t(width) << 16 | (uint32_t(height) & 0xFFFF));
  return record;
}

// Each row becomes groups of skip, count and pixels, closed by two zeros. A row 0, 5, 5, 0, 7
// gives 1, 2, 5, 5, 1, 1, 7, 0, 0; a fully transparent row is just 0, 0.
std::vector<uint8_t> EncodeStaticArt(int32_t width, int32_t height,
                                     std::span<const uint16_t> pixels) {
  std::vector<uint16_t> rows;
  std::vector<uint16_t> offsets;
  for (int32_t y = 0; y < height; ++y) {
    // Offsets count 16-bit words from the end of the offset table, unlike a gump's row starts. The
    // rows before the last must fit in 0xFFFF words together.
    offsets.push_back(uint16_t(rows.size()));
    int32_t x = 0, end = 0;
    while (x < width) {
      if (pixels[size_t(y) * width + x] == 0) {
        ++x;
        continue;
      }
      int32_t n = 0;
      while (x + n < width && pixels[size_t(y) * width + x + n] != 0) ++n;
      // The skip is measured from the end of the previous run, not from the start of the row,
      // hence `end`.
      rows.push_back(uint16_t(x - end));
      rows.push_back(uint16_t(n));
      for (int32_t i = 0; i < n; ++i) rows.push_back(pixels[size_t(y) * width + x + i]);
      x += n;
      end = x;
    }
    rows.push_back(0);
    rows.push_back(0);
  }
  std::vector<uint16_t> words{uint16_t(width), uint16_t(height)};
  words.insert(words.end(), offsets.begin(), offsets.end());
  words.insert(words.end(), rows.begin(), rows.end());
  return StaticArtFromWords(words);
}

std::vector<uint8_t> StaticArtFromWords(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> out;
  PutU32(out, 0x1234);  // header, unused by drawing
  for (uint16_t w : words) PutU16(out, w);
  return out;
}

// Creates missing parent directories and replaces an existing file. A directory that can't be made
// is not reported by itself but shows up as a failed fopen.
bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::error_code ignored;
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty span may hold a null pointer, so fwrite is skipped and an empty file counts as
  // success.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; buffered bytes may
  // also fail only at this point.
  return std::fclose(f) == 0 && written;
}

namespace {
// One record of an index/data pair, by reference: the registries below
// rewrite their files after every registration, so no bytes are copied.
struct RecordRef {
  int32_t id = 0;
  // A view into the owner's vector, which must stay alive and unchanged until the files are
  // written.
  std::span<const uint8_t> bytes;
  int32_t extra = 0;
};

void StoreU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Lays the records end to end in the order given: records of 10 and 6 bytes get offsets 0 and 10.
// If an id comes twice, both are stored but the index names the later one.
bool WriteRecordFiles(const std::string& indexPath, const std::string& dataPath,
                      std::span<const RecordRef> records, int32_t entryCount) {
  const size_t entries = size_t(entryCount > 0 ? entryCount : 0);
  std::vector<uint8_t> index(entries * kMulIndexEntrySize);
  for (size_t i = 0; i < entries; ++i) {
    StoreU32(&index[i * kMulIndexEntrySize], uint32_t(-1));
    StoreU32(&index[i * kMulIndexEntrySize + 4], 0);
    StoreU32(&index[i * kMulIndexEntrySize + 8], 0);
  }
  size_t total = 0;
  for (const RecordRef& r : records) {
    // Ids are checked before any file is opened, so a bad one leaves both files as they were. The
    // check also keeps `entry` below inside `index`.
    if (r.id < 0 || r.id >= entryCount) return false;
    total += r.bytes.size();
  }
  std::vector<uint8_t> data;
  data.reserve(total);
  for (const RecordRef& r : records) {
    uint8_t* entry = &index[size_t(r.id) * kMulIndexEntrySize];
    StoreU32(entry, uint32_t(data.size()));
    StoreU32(entry + 4, uint32_t(r.bytes.size()));
    StoreU32(entry + 8, uint32_t(r.extra));
    data.insert(data.end(), r.bytes.begin(), r.bytes.end());
  }
  return WriteBytes(indexPath, index) && WriteBytes(dataPath, data);
}
}  // namespace

bool WriteIndexedFiles(const std::string& indexPath, const std::string& dataPath,
                       const std::vector<IndexedRecord>& records, int32_t entryCount) {
  std::vector<RecordRef> refs;
  refs.reserve(records.size());
  for (const IndexedRecord& r : records) refs.push_back(RecordRef{r.id, r.bytes, r.extra});
  return WriteRecordFiles(indexPath, dataPath, refs, entryCount);
}

namespace {
// The gump records registered so far, written to a directory of this
// process's own and mapped into the gump slots after every change.
std::map<int32_t, GumpArtRecord>& RegisteredGumps() {
  static std::map<int32_t, GumpArtRecord> gumps;
  return gumps;
}
// Made on first use and kept for the life of the process; the current directory serves when
// mkdtemp fails.
const std::string& RegisteredArtDirectory() {
  static const std::string dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vl-art-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return std::string(made ? made : ".");
  }();
  return dir;
}
// Writes the records (in id order) to the two files of the registries'
// directory and maps them into the two slots.
void MapRecords(std::span<const RecordRef> records, const char* indexName, const char* dataName,
                DataFileSlot indexSlot, DataFileSlot dataSlot) {
  // The last record must have the highest id, since it sets the length of the index: ids 3 and 7
  // give 8 entries, six of them absent.
  const int32_t entries = records.empty() ? 0 : records.back().id + 1;
  const std::string index = RegisteredArtDirectory() + "/" + indexName;
  const std::string data = RegisteredArtDirectory() + "/" + dataName;
  if (!WriteRecordFiles(index, data, records, entries)) return;
  MapDataFile(indexSlot, index.c_str());
  MapDataFile(dataSlot, data.c_str());
}
// For the kinds whose extra is 0. The map iterates by ascending id, the order the other overload
// needs, and the spans point into the map's own vectors.
void MapRecords(const std::map<int32_t, std::vector<uint8_t>>& registry, const char* indexName,
                const char* dataName, DataFileSlot indexSlot, DataFileSlot dataSlot) {
  std::vector<RecordRef> records;
  for (const auto& [id, bytes] : registry) records.push_back(RecordRef{id, bytes, 0});
  MapRecords(records, indexName, dataName, indexSlot, dataSlot);
}
void MapRegisteredGumps() {
  std::vector<RecordRef> records;
  for (const auto& [id, record] : RegisteredGumps())
    records.push_back(RecordRef{id, record.bytes, record.extra});
  MapRecords(records, "gumpidx.mul", "gumpart.mul", kSlotGumpIdx, kSlotGumpArt);
}
}  // namespace

// A negative id is ignored; a known id has its record replaced.
void RegisterGumpArt(int32_t id, const GumpArtRecord& record) {
  if (id < 0) return;
  RegisteredGumps()[id] = record;
  MapRegisteredGumps();
}

void RegisterSolidGumpArt(int32_t id, int32_t width, int32_t height, uint16_t colour) {
  std::vector<uint16_t> pixels(size_t(width) * height, colour);
  RegisterGumpArt(id, EncodeGumpArt(width, height, pixels));
}

namespace {
std::map<int32_t, std::vector<uint8_t>>& RegisteredArt() {
  static std::map<int32_t, std::vector<uint8_t>> art;
  return art;
}
void MapRegisteredArt() {
  MapRecords(RegisteredArt(), "artidx.mul", "art.mul", kSlotArtIdx, kSlotArt);
}
}  // namespace

// 1012 pixels fill 2024 bytes, so the last 24 stay zero. Fewer pixels leave more zeros, and
// surplus ones are dropped.
std::vector<uint8_t> EncodeLandArtPixels(std::span<const uint16_t> pixels) {
  std::vector<uint8_t> out(2048, 0);
  for (size_t i = 0; i < pixels.size() && i < 1012; ++i) {
    out[i * 2] = uint8_t(pixels[i]);
    out[i * 2 + 1] = uint8_t(pixels[i] >> 8);
  }
  return out;
}
std::vector<uint8_t> EncodeLandArt(uint16_t colour) {
  std::vector<uint16_t> pixels(1012, colour);
  return EncodeLandArtPixels(pixels);
}
// Land and static art share one map; ids outside 0..0xFFFF are ignored.
void RegisterArt(int32_t id, std::vector<uint8_t> record) {
  if (id < 0 || id > 0xFFFF) return;
  RegisteredArt()[id] = std::move(record);
  MapRegisteredArt();
}
void RegisterSolidLandArt(int32_t id, uint16_t colour) { RegisterArt(id, EncodeLandArt(colour)); }
// Graphic 0x10 is stored as art 0x4010. Graphics above 0xBFFF end up past 0xFFFF and are ignored;
// the graphic must not be negative, as -1 would become 0x3FFF, a land id.
void RegisterStaticArt(int32_t graphic, int32_t width, int32_t height,
                       std::span<const uint16_t> pixels) {
  RegisterArt(graphic + 0x4000, EncodeStaticArt(width, height, pixels));
}
void RegisterSolidStaticArt(int32_t graphic, int32_t width, int32_t height, uint16_t colour) {
  std::vector<uint16_t> pixels(size_t(width) * height, colour);
  RegisterStaticArt(graphic, width, height, pixels);
}

namespace {
std::map<int32_t, std::vector<uint8_t>>& RegisteredAnimations() {
  static std::map<int32_t, std::vector<uint8_t>> groups;
  return groups;
}
}  // namespace

void RegisterAnimationGroup(int32_t group, std::vector<uint8_t> record) {
  if (group < 0) return;
  RegisteredAnimations()[group] = std::move(record);
  MapRecords(RegisteredAnimations(), "anim.idx", "anim.mul", kSlotAnimIdx, kSlotAnim);
}

namespace {
std::map<int32_t, std::vector<uint8_t>>& RegisteredTextures() {
  static std::map<int32_t, std::vector<uint8_t>> textures;
  return textures;
}
}  // namespace

// Other sizes and negative ids are ignored. A texture takes 8192 bytes at size 64 and 32768 at
// 128; texels not given stay 0 and surplus ones are dropped.
void RegisterTexture(int32_t id, int32_t size, std::span<const uint16_t> texels) {
  if (id < 0 || (size != 64 && size != 128)) return;
  std::vector<uint8_t> bytes(size_t(size) * size_t(size) * 2, 0);
  for (size_t i = 0; i < texels.size() && i * 2 < bytes.size(); ++i) {
    bytes[i * 2] = uint8_t(texels[i]);
    bytes[i * 2 + 1] = uint8_t(texels[i] >> 8);
  }
  RegisteredTextures()[id] = std::move(bytes);
  MapRecords(RegisteredTextures(), "texidx.mul", "texmaps.mul", kSlotTexIdx, kSlotTexMaps);
}

// Texture and animation slots are reset only if something was registered for them, so files a test
// mapped there by itself stay in place. The art and gump slots are reset regardless. The written
// files remain on disk.
void ClearRegisteredArt() {
  if (!RegisteredTextures().empty()) {
    RegisteredTextures().clear();
    MapDataFile(kSlotTexIdx, nullptr);
    MapDataFile(kSlotTexMaps, nullptr);
  }
  if (!RegisteredAnimations().empty()) {
    RegisteredAnimations().clear();
    MapDataFile(kSlotAnimIdx, nullptr);
    MapDataFile(kSlotAnim, nullptr);
  }
  RegisteredArt().clear();
  MapDataFile(kSlotArtIdx, nullptr);
  MapDataFile(kSlotArt, nullptr);
  RegisteredGumps().clear();
  MapDataFile(kSlotGumpIdx, nullptr);
  MapDataFile(kSlotGumpArt, nullptr);
}

}  // namespace testdata
