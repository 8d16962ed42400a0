/*
 * Supplies the pictures, texts and overview map that the sample world shows, built in code. Three
 * of the functions add to a table the caller already holds, growing it with absent entries where
 * an index lies past its end; the fourth returns a whole encoded file. Gump pictures replace what
 * is in their slots, while item art and messages only fill gaps, so entries already present win.
 */
#include "tests/support/sample_shard_data.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tests/support/art_writer.h"
#include "tests/support/overview_writer.h"
#include "tests/support/sample_pictures.h"

namespace testsupport {

namespace {

// Packs 0-255 channels into 15-bit colour, five bits each with red highest, by dropping the low
// three bits: Rgb(120, 80, 40) becomes 15, 10, 5, or 0x3D45. A channel above 255 would spill into
// its neighbour.
uint16_t Rgb(int r, int g, int b) {
  return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// A box of planks: a dark rim, plank lines across a brown face, and a
// lighter floor inset by `border` pixels.
std::vector<uint16_t> WoodenBox(int32_t w, int32_t h, int32_t border) {
  std::vector<uint16_t> pixels(size_t(w) * size_t(h), Rgb(120, 80, 40));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint16_t& p = pixels[size_t(y) * size_t(w) + size_t(x)];
      // The order of these tests matters: the rim wins over the floor and the floor over the plank
      // lines, so the lines at every twelfth row show only on the frame between them.
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) {
        p = Rgb(40, 25, 10);
      } else if (x >= border && y >= border && x < w - border && y < h - border) {
        p = Rgb(190, 160, 110);
      } else if (y % 12 == 0) {
        p = Rgb(80, 50, 25);
      }
    }
  return pixels;
}

void Put(std::vector<IndexedRecord>& gumps, int32_t id, int32_t w, int32_t h,
         const std::vector<uint16_t>& pixels) {
  // Slots created by growing are marked absent, so the gap below `id` doesn't pass for real
  // pictures. `id` must not be negative.
  if (gumps.size() <= size_t(id)) gumps.resize(size_t(id) + 1, IndexedRecord{{}, 0, true});
  const testdata::GumpArtRecord record = testdata::EncodeGumpArt(w, h, pixels);
  gumps[size_t(id)] = IndexedRecord{record.bytes, uint32_t(record.extra), false};
}

void AddBookArt(std::vector<IndexedRecord>& art) {
  // A closed brown book with a light page edge, 18 x 14.
  const int32_t w = 18, h = 14;
  std::vector<uint16_t> pixels(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint16_t c = Rgb(110, 40, 30);
      // Later tests paint over earlier ones: the page edge covers rows 11 to 13, but the rim then
      // takes row 13.
      if (y >= h - 3 && x >= 2) c = Rgb(235, 225, 200);
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = Rgb(50, 20, 15);
      pixels[size_t(y) * size_t(w) + size_t(x)] = c;
    }
  // Item art is indexed from 0x4000, so graphic 0x0FF0 lands at 0x4FF0.
  const size_t at = size_t(0x4000 + 0x0FF0);
  if (art.size() <= at) art.resize(at + 1, IndexedRecord{{}, 0, true});
  if (art[at].absent) art[at] = IndexedRecord{testdata::EncodeStaticArt(w, h, pixels), 0, false};
}

}  // namespace

void AddSampleShardArt(std::vector<IndexedRecord>& gumps) {
  Put(gumps, 0x49, 180, 140, WoodenBox(180, 140, 14));
  Put(gumps, 0x3C, 160, 180, WoodenBox(160, 180, 12));
}

void AddSampleShardItemArt(std::vector<IndexedRecord>& art) {
  for (const auto& [graphic, record] : SampleStaticArt()) {
    if (graphic != sample_art::kGold) continue;
    // These two graphics reuse the gold picture's encoded record as it is.
    for (int32_t pile : {0x0EEE, 0x0EEF}) {
      const size_t at = size_t(0x4000 + pile);
      if (art.size() <= at) art.resize(at + 1, IndexedRecord{{}, 0, true});
      if (art[at].absent) art[at] = IndexedRecord{record, 0, false};
    }
  }
  AddBookArt(art);
}

std::vector<uint8_t> SampleOverviewFile() {
  const uint32_t w = 160, h = 128;
  std::vector<uint8_t> land(size_t(w) * h, 0);
  // Two islands: a large one in the west and a small one in the east.
  const struct {
    int cx, cy, rx, ry;
  } islands[] = {{55, 60, 40, 45}, {125, 40, 20, 16}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (const auto& i : islands) {
        const int dx = int(x) - i.cx, dy = int(y) - i.cy;
        // The ellipse equation multiplied out to stay in integers; at this map size the products
        // fit an int. The western island spans x 15 to 95 and the eastern 105 to 145, leaving a
        // gap between.
        if (dx * dx * i.ry * i.ry + dy * dy * i.rx * i.rx <= i.rx * i.rx * i.ry * i.ry)
          land[size_t(y) * w + x] = 1;
      }
  return testdata::EncodeOverviewFile(w, h, land);
}

void AddSampleShardMessages(std::vector<ClilocRecord>& messages) {
  const std::pair<uint32_t, const char*> names[] = {
      {0x0E40, "chest"},      {0x0E75, "backpack"}, {0x0EED, "gold coin"},
      {0x0F7A, "black pearl"}, {0x0F86, "root"},    {0x1BFB, "bolt"},
      {0x1517, "shirt"},      {0x0FF0, "book"},     {0x1E5E, "bulletin board"},
      {0x0EB0, "message"},    {0x14EB, "map"}};
  std::vector<std::pair<uint32_t, const char*>> wanted;
  // An item's name has the number 1020000 plus its graphic: 0x0E75 is 3701, so "backpack" is
  // 1023701.
  for (const auto& [graphic, name] : names) wanted.emplace_back(1020000 + graphic, name);
  // The context menus' entries.
  for (const auto& entry : {std::pair<uint32_t, const char*>{3006150, "Talk"},
                            {3006151, "Ask my name"}, {3006152, "Buy"}, {3006153, "Open"}})
    wanted.push_back(entry);
  for (const auto& entry : wanted) {
    const uint32_t number = entry.first;
    if (std::none_of(messages.begin(), messages.end(),
                     [&](const ClilocRecord& r) { return r.number == number; }))
      messages.push_back({number, entry.second});
  }
}

}  // namespace testsupport
