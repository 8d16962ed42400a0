#include "tests/support/data_writers.h"
#include "tests/support/sample_defs.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/sample_messages.h"
#include "tests/support/sample_shard_data.h"
#include "tests/support/sample_window_art.h"

#include <map>
#include <tuple>

#include "tests/support/light_writer.h"
#include "tests/support/macro_writers.h"
#include "tests/support/multi_writers.h"
#include "tests/support/house_writers.h"
#include "tests/support/sample_anim.h"
#include "tests/support/tiledata_writer.h"
#include "tests/support/audio_writers.h"

#include "tests/support/art_writer.h"

#include <optional>

#include "tests/support/font_writer.h"
#include "tests/support/map_writers.h"

#include <algorithm>
#include <cstdlib>
#include "tests/support/message_writers.h"
#include "tests/support/skill_writers.h"
#include <array>
#include <initializer_list>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path p(path);
  std::error_code ignored;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

bool WriteIndex(const std::string& indexPath, const std::vector<RawIndexEntry>& entries) {
  std::vector<uint8_t> index;
  for (const RawIndexEntry& e : entries) {
    PutU32(index, static_cast<uint32_t>(e.offset));
    PutU32(index, static_cast<uint32_t>(e.length));
    PutU32(index, e.extra);
  }
  return WriteBytes(indexPath, index);
}

bool WriteIndexDataPair(const std::string& indexPath, const std::string& dataPath,
                        const std::vector<IndexedRecord>& records) {
  std::vector<uint8_t> data;
  std::vector<RawIndexEntry> entries;
  for (const IndexedRecord& r : records) {
    if (r.absent) {
      entries.push_back({-1, 0, r.extra});
      continue;
    }
    entries.push_back({static_cast<int32_t>(data.size()), static_cast<int32_t>(r.data.size()),
                       r.extra});
    data.insert(data.end(), r.data.begin(), r.data.end());
  }
  // A data file is never empty, so that it can be mapped.
  if (data.empty()) data.push_back(0);
  return WriteIndex(indexPath, entries) && WriteBytes(dataPath, data);
}

namespace {

// A map block: a 4-byte header and 8x8 cells of a u16 graphic and a z byte.
std::vector<uint8_t> MapBlock(uint16_t graphic, int8_t z) {
  std::vector<uint8_t> block;
  PutU32(block, 0);
  for (int i = 0; i < 64; ++i) {
    PutU16(block, graphic);
    block.push_back(static_cast<uint8_t>(z));
  }
  return block;
}

const char* const kPairs[][2] = {{"staidx0.mul", "statics0.mul"}, {"artidx.mul", "art.mul"},
                                 {"anim.idx", "anim.mul"},        {"soundidx.mul", "sound.mul"},
                                 {"texidx.mul", "texmaps.mul"},   {"gumpidx.mul", "gumpart.mul"},
                                 {"multi.idx", "multi.mul"},      {"skills.idx", "skills.mul"}};

int BlockGlyphWidth(int character) { return character == ' ' ? 3 : 6; }

// "fonts.mul" with every slot a font of plain blocks, so text has a shape.
bool WriteBlockFonts(const std::string& dir) {
  std::vector<std::optional<testdata::AsciiFontGlyphs>> slots;
  for (int i = 0; i < 10; ++i)
    slots.push_back(testdata::MakeBlockAsciiFont(BlockGlyphWidth, 10, 2, 0x739C));  // light grey
  return WriteBytes(dir + "/fonts.mul", testdata::EncodeAsciiFonts(slots));
}

}  // namespace

bool WriteMinimalDataDirectory(const std::string& dir) {
  bool ok = WriteBytes(dir + "/map0.mul", MapBlock(3, 0));
  ok = WriteBlockFonts(dir) && ok;
  for (const auto& pair : kPairs)
    ok = WriteIndexDataPair(dir + "/" + pair[0], dir + "/" + pair[1], {{{1, 2, 3, 4}, 0, false}}) &&
         ok;
  return ok;
}

bool WriteDifferenceList(const std::string& path, const std::vector<int32_t>& blocks) {
  std::vector<uint8_t> bytes;
  for (int32_t b : blocks) PutU32(bytes, static_cast<uint32_t>(b));
  return WriteBytes(path, bytes);
}

std::vector<uint8_t> EncodeHues(const std::vector<HueRecord>& hues) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hues.size(); i += 8) {
    PutU32(out, 0);  // group header
    for (size_t j = i; j < i + 8; ++j) {
      const HueRecord blank;
      const HueRecord& h = j < hues.size() ? hues[j] : blank;
      for (uint16_t c : h.colours) PutU16(out, c);
      PutU16(out, h.tableStart);
      PutU16(out, h.tableEnd);
      for (size_t k = 0; k < 20; ++k) out.push_back(k < h.name.size() ? static_cast<uint8_t>(h.name[k]) : 0);
    }
  }
  return out;
}

bool WriteHues(const std::string& path, const std::vector<HueRecord>& hues) {
  return WriteBytes(path, EncodeHues(hues));
}

namespace {

uint16_t Rgb555(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A gump image: per row a u32 offset (in u16 units from the start of the
// lookup table) to one run of u16 colour and u16 length.
std::vector<uint8_t> PlainGump(int width, int height, uint16_t colour) {
  std::vector<uint8_t> gump;
  for (int y = 0; y < height; ++y) PutU32(gump, static_cast<uint32_t>(height * 2 + y * 2));
  for (int y = 0; y < height; ++y) {
    PutU16(gump, colour);
    PutU16(gump, static_cast<uint16_t>(width));
  }
  return gump;
}

}  // namespace

namespace {
void PutGump(std::vector<IndexedRecord>& gumps, int32_t id, int32_t width, int32_t height,
             const std::vector<uint16_t>& pixels) {
  if (gumps.size() <= size_t(id)) gumps.resize(size_t(id) + 1, IndexedRecord{{}, 0, true});
  const testdata::GumpArtRecord record = testdata::EncodeGumpArt(width, height, pixels);
  gumps[size_t(id)] = IndexedRecord{record.bytes, uint32_t(record.extra), false};
}

// A nine-piece frame of `side`-pixel squares from `first`: corners and
// edges with a dark rim on the outer side, a plain centre.
void PutNinePieces(std::vector<IndexedRecord>& gumps, int32_t first, int32_t side, uint16_t rim,
                   uint16_t edge, uint16_t centre) {
  for (int32_t piece = 0; piece < 9; ++piece) {
    const int32_t column = piece % 3, row = piece / 3;
    std::vector<uint16_t> pixels(size_t(side) * side, piece == 4 ? centre : edge);
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const bool outer = (column == 0 && x < 3) || (column == 2 && x >= side - 3) ||
                           (row == 0 && y < 3) || (row == 2 && y >= side - 3);
        if (outer) pixels[size_t(y) * side + x] = rim;
      }
    }
    PutGump(gumps, first + piece, side, side, pixels);
  }
}

// The message box's arts: its background 2600..2608, its inner frame
// 3500..3508 and the buttons 1150..1155 (busy and plain; normal, hover,
// pressed): the busy ones, which cancel what a box waits for, showing
// "CANCEL", the plain ones "OK".
void AddMessageBoxArt(std::vector<IndexedRecord>& gumps) {
  PutNinePieces(gumps, 2600, 24, Rgb555(70, 50, 30), Rgb555(150, 120, 80), Rgb555(225, 210, 170));
  PutNinePieces(gumps, 3500, 8, Rgb555(90, 70, 50), Rgb555(170, 150, 110), Rgb555(225, 210, 170));
  static const char* const kOk[7] = {" ###  #   #", "#   # #  # ", "#   # # #  ", "#   # ##   ",
                                     "#   # # #  ", "#   # #  # ", " ###  #   #"};
  static const char* const kCancel[7] = {
      " ###   ###  #   #  ###  ##### #    ", "#   # #   # ##  # #   # #     #    ",
      "#     #   # # # # #     #     #    ", "#     ##### #  ## #     ####  #    ",
      "#     #   # #   # #     #     #    ", "#   # #   # #   # #   # #     #    ",
      " ###  #   # #   #  ###  ##### #####"};
  const uint16_t faces[6] = {Rgb555(90, 110, 160), Rgb555(120, 140, 200), Rgb555(60, 80, 120),
                             Rgb555(90, 140, 90),  Rgb555(120, 180, 120), Rgb555(60, 110, 60)};
  constexpr int32_t kW = 40, kH = 20;
  for (int32_t i = 0; i < 6; ++i) {
    std::vector<uint16_t> pixels(size_t(kW) * kH, faces[i]);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1)
          pixels[size_t(y) * kW + x] = Rgb555(30, 30, 40);
    const int32_t shift = i % 3 == 2 ? 1 : 0;  // the pressed look sinks a pixel
    // The busy family answers a box that waits on something: it cancels.
    const char* const* label = i < 3 ? kCancel : kOk;
    const int32_t left = i < 3 ? 3 : 14;
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; label[y][x] != '\0'; ++x)
        if (label[y][x] == '#') pixels[size_t(y + 6 + shift) * kW + x + left + shift] = Rgb555(250, 250, 250);
    // Ids in the order normal, hover, pressed within each family.
    PutGump(gumps, 1150 + i, kW, kH, pixels);
  }
}
// A solid rectangle with a one-pixel rim.
void PutFramedRect(std::vector<IndexedRecord>& gumps, int32_t id, int32_t width, int32_t height,
                   uint16_t rim, uint16_t fill) {
  std::vector<uint16_t> pixels(size_t(width) * height, fill);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) pixels[size_t(y) * width + x] = rim;
  PutGump(gumps, id, width, height, pixels);
}

// An arrow head pointing up or down, transparent around it.
void PutArrow(std::vector<IndexedRecord>& gumps, int32_t id, int32_t side, bool up,
              uint16_t colour) {
  std::vector<uint16_t> pixels(size_t(side) * side, 0);
  for (int32_t y = 0; y < side; ++y) {
    const int32_t row = up ? y : side - 1 - y;
    const int32_t half = row / 2;
    for (int32_t x = side / 2 - half; x <= side / 2 + half; ++x)
      if (x >= 0 && x < side) pixels[size_t(y) * side + x] = colour;
  }
  PutGump(gumps, id, side, side, pixels);
}

// The text fields' and lists' arts: field backgrounds 2443 (plain) and 2444
// (focused), the arrows 2435..2438 and 5009, the framed field 3000..3008,
// the 8-bit edit list 2440 with its row lines 2441 and row art 5031, the
// UTF-16 edit list 2431 with its row lines 2430, the list box 5100..5104
// with the highlight ends 5109 and 5110, the macro editor's list box
// 2483..2487, and the scroll choice's track top
// 257 (its arrows, thumb and track are the text windows' 250..256).
void AddTextFieldArt(std::vector<IndexedRecord>& gumps) {
  // 80 wide, so that the menu bar's five buttons of this art fit its 610.
  PutFramedRect(gumps, 2443, 80, 20, Rgb555(110, 100, 80), Rgb555(235, 230, 210));
  PutFramedRect(gumps, 2444, 80, 20, Rgb555(200, 160, 40), Rgb555(250, 245, 225));
  PutArrow(gumps, 2435, 10, true, Rgb555(80, 60, 40));
  PutArrow(gumps, 2436, 10, true, Rgb555(160, 120, 60));
  PutArrow(gumps, 2437, 10, false, Rgb555(80, 60, 40));
  PutArrow(gumps, 2438, 10, false, Rgb555(160, 120, 60));
  PutArrow(gumps, 5009, 7, false, Rgb555(80, 60, 40));
  PutNinePieces(gumps, 3000, 8, Rgb555(60, 60, 80), Rgb555(120, 120, 150), Rgb555(215, 215, 230));
  PutFramedRect(gumps, 2440, 170, 100, Rgb555(90, 70, 50), Rgb555(220, 205, 170));
  std::vector<uint16_t> lines(size_t(170) * 100, 0);
  for (int32_t y = 19; y < 100; y += 17)
    for (int32_t x = 6; x < 150; ++x) lines[size_t(y) * 170 + x] = Rgb555(160, 140, 110);
  PutGump(gumps, 2441, 170, 100, lines);
  PutFramedRect(gumps, 5031, 136, 16, Rgb555(160, 140, 110), Rgb555(230, 220, 190));
  std::vector<uint16_t> wideLines(size_t(170) * 130, 0);
  for (int32_t y = 35; y < 130; y += 29)
    for (int32_t x = 6; x < 150; ++x) wideLines[size_t(y) * 170 + x] = Rgb555(160, 140, 110);
  PutGump(gumps, 2430, 170, 130, wideLines);
  PutFramedRect(gumps, 2431, 170, 130, Rgb555(90, 70, 50), Rgb555(220, 205, 170));
  PutFramedRect(gumps, 5100, 120, 8, Rgb555(60, 50, 40), Rgb555(200, 190, 160));
  for (int32_t i = 1; i <= 3; ++i)
    PutGump(gumps, 5100 + i, 120, 10,
            std::vector<uint16_t>(size_t(120) * 10, Rgb555(225 - 5 * i, 215, 185)));
  PutFramedRect(gumps, 5104, 120, 8, Rgb555(60, 50, 40), Rgb555(200, 190, 160));
  PutGump(gumps, 5109, 4, 14, std::vector<uint16_t>(size_t(4) * 14, Rgb555(40, 60, 160)));
  PutGump(gumps, 5110, 4, 14, std::vector<uint16_t>(size_t(4) * 14, Rgb555(40, 60, 160)));
  PutGump(gumps, 257, 15, 8, std::vector<uint16_t>(size_t(15) * 8, Rgb555(190, 180, 160)));
  // The macro editor's list box 2483..2487: a framed top and bottom and
  // three middle pieces with the frame's sides, wide enough for the names
  // of the macro actions.
  PutFramedRect(gumps, 2483, 180, 8, Rgb555(60, 50, 40), Rgb555(225, 215, 185));
  for (int32_t i = 1; i <= 3; ++i) {
    std::vector<uint16_t> middle(size_t(180) * 10, Rgb555(225 - 5 * i, 215, 185));
    for (int32_t y = 0; y < 10; ++y)
      middle[size_t(y) * 180] = middle[size_t(y) * 180 + 179] = Rgb555(60, 50, 40);
    PutGump(gumps, 2483 + i, 180, 10, middle);
  }
  PutFramedRect(gumps, 2487, 180, 8, Rgb555(60, 50, 40), Rgb555(225, 215, 185));
}

// A flat face with a one-pixel dark rim and a lighter top-left bevel.
std::vector<uint16_t> BevelledFace(int32_t w, int32_t h, uint16_t face, uint16_t light,
                                   uint16_t rim) {
  std::vector<uint16_t> pixels(size_t(w) * h, face);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint16_t& p = pixels[size_t(y) * w + x];
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        p = rim;
      else if (x == 1 || y == 1)
        p = light;
    }
  return pixels;
}

// The menu bar's arts: its frame 5054..5062 (9-pixel pieces, three of them
// the bar's height), the expander check box 5537 (clear) and 5540 (set),
// and the save box 2070. Its five narrow buttons use the text fields' plain
// background 2443 (80 x 20), its three wide ones 2445 (56 x 20): they lay
// out as 30 + 5 x 80 + 3 x 56 = 598 pixels, inside the bar's 610.
// The radar frames 5010 and 5011, the hue window 2310 with its OK button
// 2311..2313 and its shade thumb 2117, 2118.
void AddRadarAndHueArt(std::vector<IndexedRecord>& gumps) {
  PutGump(gumps, 5010, 120, 120, RadarFramePixels(120, Rgb555(90, 70, 50)));
  PutGump(gumps, 5011, 240, 240, RadarFramePixels(240, Rgb555(90, 70, 50)));
  PutFramedRect(gumps, 2310, 290, 170, Rgb555(70, 50, 30), Rgb555(200, 185, 150));
  PutFramedRect(gumps, 2311, 40, 20, Rgb555(30, 30, 40), Rgb555(90, 140, 90));
  PutFramedRect(gumps, 2312, 40, 20, Rgb555(30, 30, 40), Rgb555(60, 110, 60));
  PutFramedRect(gumps, 2313, 40, 20, Rgb555(30, 30, 40), Rgb555(120, 180, 120));
  PutFramedRect(gumps, 2117, 10, 16, Rgb555(40, 40, 60), Rgb555(150, 150, 190));
  PutFramedRect(gumps, 2118, 10, 16, Rgb555(40, 40, 60), Rgb555(190, 190, 230));
}

void AddMenuBarArt(std::vector<IndexedRecord>& gumps) {
  PutNinePieces(gumps, 5054, 9, Rgb555(40, 40, 60), Rgb555(90, 90, 120), Rgb555(140, 140, 170));
  std::vector<uint16_t> clear = BevelledFace(20, 20, Rgb555(200, 200, 200), Rgb555(240, 240, 240),
                                             Rgb555(30, 30, 30));
  std::vector<uint16_t> set = clear;
  for (int32_t i = 4; i < 16; ++i) {
    set[size_t(i) * 20 + i] = Rgb555(160, 20, 20);
    set[size_t(i) * 20 + (19 - i)] = Rgb555(160, 20, 20);
  }
  PutGump(gumps, 5537, 20, 20, clear);
  PutGump(gumps, 5540, 20, 20, set);
  PutGump(gumps, 2445, 56, 20,
          BevelledFace(56, 20, Rgb555(70, 100, 70), Rgb555(130, 170, 130), Rgb555(20, 40, 20)));
  PutGump(gumps, 2070, 200, 100,
          BevelledFace(200, 100, Rgb555(180, 160, 120), Rgb555(230, 215, 180), Rgb555(60, 45, 30)));
}

// The bulletin board (2170 with its list, the fold marks 55 and 56 over the
// cleared area 5401, the line mark 5411) and the message window's own
// pieces (the compose title 2179, the reply 2180 and post 2182 buttons);
// the message window shares the skills window's column, arrows and rules.
void AddBulletinArt(std::vector<IndexedRecord>& gumps) {
  std::vector<uint16_t> board = BevelledFace(400, 350, Rgb555(150, 110, 70), Rgb555(200, 160, 110),
                                             Rgb555(60, 40, 20));
  for (int32_t y = 159; y <= 324; ++y)
    for (int32_t x = 109; x <= 354; ++x) board[size_t(y) * 400 + size_t(x)] = Rgb555(235, 225, 200);
  PutGump(gumps, 2170, 400, 350, board);
  PutGump(gumps, 55, 12, 12, BevelledFace(12, 12, Rgb555(40, 120, 40), Rgb555(90, 200, 90), Rgb555(10, 40, 10)));
  PutGump(gumps, 56, 12, 12, BevelledFace(12, 12, Rgb555(120, 40, 40), Rgb555(200, 90, 90), Rgb555(40, 10, 10)));
  PutGump(gumps, 5401, 14, 14, std::vector<uint16_t>(14 * 14, Rgb555(235, 225, 200)));
  PutGump(gumps, 5411, 6, 16, std::vector<uint16_t>(6 * 16, Rgb555(90, 70, 50)));
  PutGump(gumps, 2179, 80, 20, BevelledFace(80, 20, Rgb555(180, 160, 120), Rgb555(230, 215, 180), Rgb555(60, 45, 30)));
  PutGump(gumps, 2180, 40, 20, BevelledFace(40, 20, Rgb555(70, 100, 70), Rgb555(130, 170, 130), Rgb555(20, 40, 20)));
  PutGump(gumps, 2182, 40, 20, BevelledFace(40, 20, Rgb555(70, 70, 120), Rgb555(130, 130, 190), Rgb555(20, 20, 50)));
}

// The game windows with buttons: the paperdoll's panels 10, 11, 2000 and
// 2001 with its minimised form 2030 and command buttons, the full status
// window 10860 and the bars 2051 and 2052, the course map's fill 5170..5178,
// plot toggle 5016 and 5017, clear button 5018 and pin 5020, the prompt's
// no and yes buttons 2071 and 2074, and the vendor windows: the shop's buy
// and sell forms 2160 and 2162 with their list at (30, 58)-(228, 236), the
// bills 2161 and 2163 with theirs at (17, 66)-(243, 156), and the row
// separator's pieces 57, 58 and 59.
void AddGameWindowArt(std::vector<IndexedRecord>& gumps) {
  const auto vendorWindow = [&](int32_t id, int32_t w, int32_t h, int32_t left, int32_t top,
                                int32_t right, int32_t bottom) {
    std::vector<uint16_t> pixels =
        BevelledFace(w, h, Rgb555(120, 95, 60), Rgb555(180, 155, 110), Rgb555(45, 30, 15));
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        pixels[size_t(y) * size_t(w) + size_t(x)] = Rgb555(225, 210, 170);
    PutGump(gumps, id, w, h, pixels);
  };
  for (int32_t id : {2160, 2162}) vendorWindow(id, 256, 240, 30, 58, 228, 236);
  // The bills' accept mark (a green tick in the box at 34..54, 196..218)
  // and clear mark (a red cross in 207..223, 200..215), drawn over the art
  // where the bill's hit areas lie.
  for (int32_t id : {2161, 2163}) {
    std::vector<uint16_t> pixels =
        BevelledFace(256, 230, Rgb555(120, 95, 60), Rgb555(180, 155, 110), Rgb555(45, 30, 15));
    const auto put = [&](int32_t x, int32_t y, uint16_t c) { pixels[size_t(y) * 256 + size_t(x)] = c; };
    for (int32_t y = 66; y < 156; ++y)
      for (int32_t x = 17; x < 243; ++x) put(x, y, Rgb555(225, 210, 170));
    const uint16_t mark = Rgb555(250, 250, 240);
    for (int32_t y = 196; y < 218; ++y)
      for (int32_t x = 34; x < 54; ++x)
        put(x, y, x == 34 || x == 53 || y == 196 || y == 217 ? Rgb555(20, 50, 20) : Rgb555(90, 170, 90));
    for (int32_t t = 0; t < 2; ++t) {
      for (int32_t k = 0; k < 6; ++k) put(38 + k, 204 + k + t, mark);  // the tick's short stroke
      for (int32_t k = 0; k < 9; ++k) put(43 + k, 209 - k + t, mark);  // and its long one
    }
    for (int32_t y = 200; y < 215; ++y)
      for (int32_t x = 207; x < 223; ++x)
        put(x, y, x == 207 || x == 222 || y == 200 || y == 214 ? Rgb555(60, 15, 15) : Rgb555(190, 70, 60));
    for (int32_t k = 0; k < 9; ++k)
      for (int32_t t = 0; t < 2; ++t) {
        put(210 + k + t, 203 + k, mark);
        put(219 - k - t, 203 + k, mark);
      }
    PutGump(gumps, id, 256, 230, pixels);
  }
  for (int32_t id : {57, 58, 59})
    PutGump(gumps, id, 8, 3, std::vector<uint16_t>(24, Rgb555(id == 58 ? 140 : 90, 100, 70)));
  for (int32_t id : {10, 11, 2000, 2001})
    PutGump(gumps, id, 230, 290,
            BevelledFace(230, 290, Rgb555(110, 90, 60), Rgb555(170, 150, 110), Rgb555(40, 30, 20)));
  PutGump(gumps, 2030, 80, 20,
          BevelledFace(80, 20, Rgb555(110, 90, 60), Rgb555(170, 150, 110), Rgb555(40, 30, 20)));
  for (int32_t id : {2006, 2009, 2015, 2021, 2024, 2027, 2031, 22450, 22453})
    PutGump(gumps, id, 20, 20,
            BevelledFace(20, 20, Rgb555(60, 90, 130), Rgb555(120, 150, 200), Rgb555(20, 30, 50)));
  PutGump(gumps, 10860, 180, 120,
          BevelledFace(180, 120, Rgb555(70, 70, 80), Rgb555(130, 130, 150), Rgb555(20, 20, 30)));
  for (int32_t id : {2051, 2052})
    PutGump(gumps, id, 110, 50,
            BevelledFace(110, 50, Rgb555(70, 70, 80), Rgb555(130, 130, 150), Rgb555(20, 20, 30)));
  PutNinePieces(gumps, 5170, 8, Rgb555(90, 70, 40), Rgb555(160, 130, 80), Rgb555(220, 200, 150));
  PutGump(gumps, 5016, 20, 10, std::vector<uint16_t>(200, Rgb555(0, 0, 200)));
  PutGump(gumps, 5017, 24, 10, std::vector<uint16_t>(240, Rgb555(0, 0, 240)));
  PutGump(gumps, 5018, 30, 10, std::vector<uint16_t>(300, Rgb555(0, 0, 220)));
  PutGump(gumps, 5020, 6, 6, std::vector<uint16_t>(36, Rgb555(250, 0, 250)));
  PutGump(gumps, 2071, 30, 20,
          BevelledFace(30, 20, Rgb555(120, 40, 40), Rgb555(200, 90, 90), Rgb555(40, 10, 10)));
  PutGump(gumps, 2074, 30, 20,
          BevelledFace(30, 20, Rgb555(40, 120, 40), Rgb555(90, 200, 90), Rgb555(10, 40, 10)));
}

// The weather's flake art 6000 and 6001 (3x3), and the context menu's frame
// 2620..2628 with its expand button 5602 and 5606.
void AddWeatherAndMenuArt(std::vector<IndexedRecord>& gumps) {
  PutGump(gumps, 6000, 3, 3, std::vector<uint16_t>(9, Rgb555(250, 250, 250)));
  PutGump(gumps, 6001, 3, 3, std::vector<uint16_t>(9, Rgb555(250, 250, 250)));
  PutNinePieces(gumps, 2620, 6, Rgb555(40, 30, 20), Rgb555(90, 70, 50), Rgb555(150, 130, 100));
  PutGump(gumps, 5602, 12, 10,
          BevelledFace(12, 10, Rgb555(120, 120, 60), Rgb555(190, 190, 120), Rgb555(30, 30, 10)));
  PutGump(gumps, 5606, 12, 10,
          BevelledFace(12, 10, Rgb555(80, 80, 40), Rgb555(150, 150, 90), Rgb555(20, 20, 5)));
}

// The book windows: an open book with its corners, the spellbook and the
// combat-ability book with tabs, ribbons and their minimised looks, the
// spells' page icons, the ability icons and the skill icon's frame.
void AddBookArt(std::vector<IndexedRecord>& gumps) {
  const uint16_t leather = Rgb555(90, 50, 30), paper = Rgb555(235, 225, 195);
  PutFramedRect(gumps, 510, 400, 230, leather, paper);
  // The page corners that turn the spreads: folded corners large enough to
  // show below the menu bar when the book opens at the screen's top.
  for (int32_t id : {511, 512}) {
    constexpr int32_t kCorner = 34;
    std::vector<uint16_t> fold(size_t(kCorner) * kCorner, 0);
    for (int32_t y = 0; y < kCorner; ++y)
      for (int32_t x = 0; x < kCorner; ++x) {
        const int32_t d = (id == 511 ? x : kCorner - 1 - x) + y;
        if (d < kCorner - 1) fold[size_t(y) * kCorner + size_t(x)] = Rgb555(200, 175, 130);
        else if (d < kCorner + 1) fold[size_t(y) * kCorner + size_t(x)] = leather;
      }
    PutGump(gumps, id, kCorner, kCorner, fold);
  }
  PutFramedRect(gumps, 2220, 380, 200, leather, paper);
  PutFramedRect(gumps, 2234, 40, 30, leather, Rgb555(150, 90, 50));
  PutFramedRect(gumps, 11010, 380, 210, Rgb555(40, 40, 70), paper);
  PutFramedRect(gumps, 11013, 40, 30, Rgb555(40, 40, 70), Rgb555(90, 90, 140));
  PutFramedRect(gumps, 2235, 15, 15, leather, Rgb555(170, 40, 40));
  PutFramedRect(gumps, 2236, 15, 15, leather, Rgb555(170, 40, 40));
  for (int32_t k = 0; k < 8; ++k)
    PutFramedRect(gumps, 2225 + k, 20, 15, leather, Rgb555(60 + 20 * k, 60, 200 - 15 * k));
  for (int32_t id = 2221; id <= 2224; ++id) PutFramedRect(gumps, id, 8, 12, leather, Rgb555(200, 30, 30));
  for (int32_t spell = 1; spell <= 64; ++spell)
    PutFramedRect(gumps, 2239 + spell, 44, 44, Rgb555(30, 30, 60),
                  Rgb555(40 + spell * 3, 80, 220 - spell * 2));
  for (int32_t ability = 1; ability <= 29; ++ability)
    PutFramedRect(gumps, 20991 + ability, 40, 40, Rgb555(60, 30, 30),
                  Rgb555(220 - ability * 5, 120, 40 + ability * 4));
  PutNinePieces(gumps, 9400, 6, Rgb555(30, 30, 30), Rgb555(90, 80, 70), Rgb555(50, 45, 40));
}

// The options window: its factory icons 5000 and 5001, the check box 210
// and 211, the colour swatch 212, the choice marks 208 and 209 (the slider
// 213..216 and the scroll bar 250..257 are shared with other windows), the
// tabs' selected and plain looks 217..237 (225, 227 and 236 are the item
// popup's squares already), and the buttons 238..249: Cancel, Apply,
// Default and Okay, each normal, hover and pressed.
void AddOptionsWindowArt(std::vector<IndexedRecord>& gumps) {
  const uint16_t rim = Rgb555(40, 30, 20);
  PutFramedRect(gumps, 5000, 40, 40, rim, Rgb555(120, 120, 160));
  PutFramedRect(gumps, 5001, 40, 40, rim, Rgb555(160, 160, 200));
  PutFramedRect(gumps, 210, 16, 16, rim, Rgb555(230, 225, 210));
  std::vector<uint16_t> checked(size_t(16) * 16, Rgb555(230, 225, 210));
  for (int32_t i = 0; i < 16; ++i) {
    checked[size_t(i)] = checked[size_t(15) * 16 + size_t(i)] = rim;
    checked[size_t(i) * 16] = checked[size_t(i) * 16 + 15] = rim;
    if (i >= 3 && i <= 12) {
      checked[size_t(i) * 16 + size_t(i)] = Rgb555(30, 120, 30);
      checked[size_t(i) * 16 + size_t(15 - i)] = Rgb555(30, 120, 30);
    }
  }
  PutGump(gumps, 211, 16, 16, checked);
  PutFramedRect(gumps, 212, 20, 16, rim, Rgb555(255, 255, 255));
  PutFramedRect(gumps, 208, 14, 14, rim, Rgb555(230, 225, 210));
  PutFramedRect(gumps, 209, 14, 14, rim, Rgb555(200, 60, 60));
  static constexpr int32_t kTabs[][2] = {{217, 218}, {219, 220}, {223, 224}, {236, 237}, {225, 226},
                                         {227, 228}, {229, 230}, {231, 232}, {234, 235}};
  for (const auto& tab : kTabs)
    for (int32_t k = 0; k < 2; ++k)
      if (tab[k] != 225 && tab[k] != 227 && tab[k] != 236)
        PutFramedRect(gumps, tab[k], 40, 60, rim, k == 0 ? Rgb555(225, 210, 170) : Rgb555(150, 120, 80));
  // Normal, hover and pressed of each button, in id order.
  const int32_t firstOf[4] = {241, 238, 244, 247};
  const int32_t reds[4] = {170, 70, 170, 70}, greens[4] = {70, 120, 150, 160}, blues[4] = {60, 170, 70, 80};
  for (int32_t b = 0; b < 4; ++b)
    for (int32_t k = 0; k < 3; ++k)
      PutFramedRect(gumps, firstOf[b] + k, 80, 24, rim,
                    Rgb555(reds[b] + 20 * k, greens[b] + 20 * k, blues[b] + 20 * k));
}

// The skills window: its column 2080..2083 (345 wide), the arrows 2084 and
// 2085, the open and closed marks 2086 and 2087, the thumb 2088, the rules
// 2091 and 2101, the title pieces 2100 and 2102, the minimise and resize
// buttons 2093 to 2095, the use button 2103 and 2104, the minimised form
// 2105, the lock states 2436, 2438 and 2092, the check box 2360 and 2361,
// and the edit-group dialog's frame 5100..5108, buttons 5050..5053 and
// field 5210..5213.
void AddSkillWindowArt(std::vector<IndexedRecord>& gumps) {
  const uint16_t face = Rgb555(180, 160, 120), light = Rgb555(230, 215, 180),
                 dark = Rgb555(60, 45, 30);
  PutFramedRect(gumps, 2080, 345, 60, dark, face);
  PutGump(gumps, 2081, 345, 60, std::vector<uint16_t>(size_t(345) * 60, face));
  PutGump(gumps, 2082, 345, 60, std::vector<uint16_t>(size_t(345) * 60, light));
  PutFramedRect(gumps, 2083, 345, 60, dark, face);
  const struct {
    int32_t id, w, h;
    uint16_t colour;
  } plain[] = {
      {2084, 14, 14, dark},  {2085, 14, 14, dark},  {2086, 12, 12, Rgb555(40, 120, 40)},
      {2087, 12, 12, Rgb555(120, 40, 40)}, {2088, 14, 16, dark}, {2091, 200, 2, dark},
      {2101, 2, 1, dark},    {2100, 40, 12, dark},  {2102, 60, 12, dark},
      {2093, 20, 10, dark},  {2094, 20, 8, dark},   {2095, 20, 8, light},
      {2103, 10, 10, Rgb555(40, 40, 160)}, {2104, 10, 10, Rgb555(80, 80, 220)},
      {2436, 10, 10, Rgb555(40, 160, 40)}, {2438, 10, 10, Rgb555(160, 40, 40)},
      {2092, 10, 10, Rgb555(120, 120, 120)}, {2360, 12, 12, light}, {2361, 12, 12, dark},
      {5050, 40, 16, dark},  {5051, 40, 16, light}, {5052, 40, 16, dark}, {5053, 40, 16, light},
      {5210, 8, 20, light},  {5211, 8, 20, light},  {5212, 8, 20, light}, {5213, 8, 20, face},
  };
  for (const auto& a : plain)
    PutGump(gumps, a.id, a.w, a.h, std::vector<uint16_t>(size_t(a.w) * size_t(a.h), a.colour));
  PutFramedRect(gumps, 2105, 60, 40, dark, face);
  PutNinePieces(gumps, 5100, 10, dark, face, light);
}

// The journal window's pieces beside the skills window's: its title 2090,
// its minimised form 2096 and the thumb 31 of its track.
void AddJournalWindowArt(std::vector<IndexedRecord>& gumps) {
  const uint16_t face = Rgb555(180, 160, 120), dark = Rgb555(60, 45, 30);
  PutGump(gumps, 2090, 40, 12, std::vector<uint16_t>(size_t(40) * 12, dark));
  PutFramedRect(gumps, 2096, 60, 40, dark, face);
  if (gumps.size() <= 31 || gumps[31].data.empty())
    PutGump(gumps, 31, 14, 16, std::vector<uint16_t>(size_t(14) * 16, dark));
}

// The house design window's pieces: the left and right parts with the
// title bar between them (22000..22002, 22009), the icon panel 3604, the
// group headings 22003 and 22004, the tabs, buttons, switches, floor and
// floor-view buttons and the door decorations (22050..22416), the command
// button 2445 and the back button's measure 5538. Pieces other windows
// already drew (the stairs rule 2604 is the message box's centre) are kept.
void AddHouseDesignArt(std::vector<IndexedRecord>& all) {
  std::vector<IndexedRecord> gumps;
  const uint16_t dark = Rgb555(50, 40, 30), face = Rgb555(170, 150, 110), panel = Rgb555(120, 100, 70);
  PutFramedRect(gumps, 22000, 120, 155, dark, face);
  PutGump(gumps, 22001, 10, 20, std::vector<uint16_t>(size_t(10) * 20, face));
  PutFramedRect(gumps, 22002, 130, 155, dark, face);
  PutFramedRect(gumps, 22009, 130, 155, dark, face);
  PutGump(gumps, 3604, 20, 20, std::vector<uint16_t>(size_t(20) * 20, panel));
  PutFramedRect(gumps, 22003, 160, 20, dark, face);
  PutFramedRect(gumps, 22004, 60, 20, dark, face);
  struct Range {
    int32_t first, last, w, h;
  };
  const Range ranges[] = {{22050, 22062, 20, 20}, {22100, 22126, 28, 28}, {22153, 22155, 20, 20},
                          {22221, 22228, 20, 14}, {22250, 22267, 20, 14}, {22300, 22326, 20, 20},
                          {22400, 22416, 20, 20}};
  for (const Range& r : ranges)
    for (int32_t id = r.first; id <= r.last; ++id)
      PutFramedRect(gumps, id, r.w, r.h, dark, Rgb555(140 + (id % 3) * 30, 120, 80));
  PutFramedRect(gumps, 2445, 100, 30, dark, face);
  PutFramedRect(gumps, 5538, 20, 20, dark, face);
  if (all.size() < gumps.size()) all.resize(gumps.size(), IndexedRecord{{}, 0, true});
  for (size_t id = 0; id < gumps.size(); ++id)
    if (!gumps[id].data.empty() && all[id].data.empty()) all[id] = gumps[id];
}

// The text windows' pieces: scroll arrows 250..253 (up and down, normal and
// pressed), the thumb 254 and 255, the track 256, the frame edges 2700 (top
// and bottom) and 2701 (sides), and the resize grip 2703.
// The messenger windows' buttons 4000..4031 (4000 and 4001 also the
// minimised new-mail and plain looks), the window buttons 2708..2711 and
// the minimised GM chat 2642.
void AddMessengerArt(std::vector<IndexedRecord>& gumps) {
  for (int32_t id = 4000; id <= 4031; ++id)
    PutFramedRect(gumps, id, id <= 4001 ? 40 : 60, 20, Rgb555(40, 30, 20),
                  id == 4000 ? Rgb555(230, 200, 60) : Rgb555(150 + (id % 3) * 30, 130, 90));
  for (int32_t id = 2708; id <= 2711; ++id)
    PutFramedRect(gumps, id, 14, 14, Rgb555(40, 30, 20), Rgb555(id < 2710 ? 200 : 120, 90, 60));
  PutFramedRect(gumps, 2642, 60, 30, Rgb555(40, 30, 20), Rgb555(150, 130, 100));
}

void AddTextWindowArt(std::vector<IndexedRecord>& gumps) {
  constexpr int32_t kW = 15, kArrowH = 16;
  const uint16_t face = Rgb555(150, 130, 100), dark = Rgb555(60, 45, 30), light = Rgb555(235, 220, 180);
  for (int32_t i = 0; i < 4; ++i) {
    const bool up = i < 2, pressed = i % 2 == 1;
    std::vector<uint16_t> pixels(size_t(kW) * kArrowH, pressed ? dark : face);
    // A triangle pointing up or down.
    for (int32_t row = 0; row < 6; ++row) {
      const int32_t y = up ? 5 + row : 10 - row;
      for (int32_t x = 7 - row; x <= 7 + row; ++x) pixels[size_t(y) * kW + size_t(x)] = light;
    }
    PutGump(gumps, 250 + i, kW, kArrowH, pixels);
  }
  for (int32_t i = 0; i < 2; ++i) {
    std::vector<uint16_t> thumb(size_t(kW) * 12, i == 0 ? light : face);
    PutGump(gumps, 254 + i, kW, 12, thumb);
  }
  std::vector<uint16_t> track(size_t(kW) * 8, dark);
  for (int32_t y = 0; y < 8; ++y) track[size_t(y) * kW + 7] = face;
  PutGump(gumps, 256, kW, 8, track);
  PutGump(gumps, 2700, 8, 4, std::vector<uint16_t>(32, face));
  PutGump(gumps, 2701, 4, 8, std::vector<uint16_t>(32, face));
  std::vector<uint16_t> grip(size_t(10) * 10, face);
  for (int32_t d = 0; d < 10; ++d) grip[size_t(9 - d) * 10 + size_t(d)] = dark;
  PutGump(gumps, 2703, 10, 10, grip);
  // The rich-text views' and text fields' two nine-piece frames (a pale
  // paper inside, so that dark text reads on it) and the tooltip's
  // background tile. The text fields' frame 3000 is a one-pixel dark line
  // round the paper: a field's text starts at its top, and a thick border
  // would cover the letters' upper rows.
  const uint16_t paper = Rgb555(240, 232, 212);
  for (int32_t k = 0; k < 9; ++k) {
    constexpr int32_t kSide = 4;
    std::vector<uint16_t> piece(size_t(kSide) * kSide, paper);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const bool line = (k % 3 == 0 && x == 0) || (k % 3 == 2 && x == kSide - 1) ||
                          (k / 3 == 0 && y == 0) || (k / 3 == 2 && y == kSide - 1);
        if (line) piece[size_t(y) * kSide + size_t(x)] = dark;
      }
    PutGump(gumps, 3000 + k, kSide, kSide, piece);
  }
  for (int32_t k = 0; k < 9; ++k)
    PutGump(gumps, 3500 + k, 6, 6, std::vector<uint16_t>(36, k == 4 ? paper : dark));
  PutGump(gumps, 9274, 8, 8, std::vector<uint16_t>(64, Rgb555(20, 20, 30)));
}

// The item-properties popup: its minimised looks 227 (at its icon or always
// up), 225 (following the pointer) and 236 (single click), and the strips
// 9203 (sides) and 9204 (top and bottom) of its framed form.
void AddItemPropertiesArt(std::vector<IndexedRecord>& gumps) {
  PutFramedRect(gumps, 227, 20, 20, Rgb555(40, 30, 20), Rgb555(200, 170, 90));
  PutFramedRect(gumps, 225, 20, 20, Rgb555(40, 30, 20), Rgb555(90, 170, 200));
  PutFramedRect(gumps, 236, 20, 20, Rgb555(40, 30, 20), Rgb555(170, 200, 90));
  PutGump(gumps, 9203, 4, 8, std::vector<uint16_t>(32, Rgb555(120, 100, 70)));
  PutGump(gumps, 9204, 8, 4, std::vector<uint16_t>(32, Rgb555(150, 130, 90)));
}

// The login screens' art: plain shapes, each family in a colour of its own.
void AddLoginScreenArt(std::vector<IndexedRecord>& gumps) {
  // The tiled backdrop, the picture, the strip over it and the panel's picture.
  PutGump(gumps, 3604, 32, 32, std::vector<uint16_t>(32 * 32, Rgb555(20, 30, 60)));
  std::vector<uint16_t> picture(size_t(640) * 480, Rgb555(40, 70, 120));
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      if ((x / 80 + y / 80) % 2 == 0) picture[size_t(y) * 640 + size_t(x)] = Rgb555(50, 85, 140);
  PutGump(gumps, 5500, 640, 480, picture);
  // The splash (271): a dark picture with a light band; the credits'
  // background (1280): diagonal stripes.
  std::vector<uint16_t> splash(size_t(640) * 480, Rgb555(15, 20, 35));
  for (int32_t y = 200; y < 280; ++y)
    for (int32_t x = 0; x < 640; ++x) splash[size_t(y) * 640 + size_t(x)] = Rgb555(210, 180, 90);
  PutGump(gumps, 271, 640, 480, splash);
  std::vector<uint16_t> credits(size_t(640) * 480, Rgb555(25, 25, 45));
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      if ((x + y) % 96 < 8) credits[size_t(y) * 640 + size_t(x)] = Rgb555(45, 45, 80);
  PutGump(gumps, 1280, 640, 480, credits);
  std::vector<uint16_t> panel(size_t(640) * 480, Rgb555(30, 60, 40));
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      if ((x + y) % 64 < 4) panel[size_t(y) * 640 + size_t(x)] = Rgb555(40, 80, 55);
  PutGump(gumps, 9001, 640, 480, panel);
  PutGump(gumps, 5536, 640, 6, std::vector<uint16_t>(640 * 6, Rgb555(200, 170, 60)));
  PutNinePieces(gumps, 5054, 10, Rgb555(60, 40, 20), Rgb555(140, 100, 50), Rgb555(230, 215, 180));
  // Button families: normal, pressed, hover (or the order given), sized
  // per family.
  struct Family {
    int32_t first, count, width, height;
    uint16_t colour;
  };
  const Family families[] = {
      {5507, 3, 100, 20, Rgb555(180, 60, 60)},   {5510, 3, 100, 20, Rgb555(60, 180, 60)},
      {5513, 3, 80, 20, Rgb555(200, 40, 40)},    {5516, 3, 100, 20, Rgb555(120, 120, 40)},
      {5519, 3, 100, 20, Rgb555(60, 60, 200)},   {5522, 3, 100, 20, Rgb555(180, 60, 180)},
      {5525, 3, 100, 20, Rgb555(60, 180, 180)},  {5530, 3, 80, 24, Rgb555(200, 100, 40)},
      {5533, 3, 80, 24, Rgb555(40, 160, 100)},   {5537, 3, 24, 24, Rgb555(220, 200, 60)},
      {5540, 3, 24, 24, Rgb555(250, 140, 20)},   {5608, 3, 60, 20, Rgb555(100, 200, 250)},
      {2360, 3, 100, 20, Rgb555(150, 150, 150)}, {2363, 3, 100, 20, Rgb555(250, 120, 120)},
      {2366, 3, 100, 20, Rgb555(120, 250, 120)}, {2369, 3, 100, 20, Rgb555(120, 120, 250)},
      {1144, 3, 60, 24, Rgb555(200, 80, 80)},    {1147, 3, 60, 24, Rgb555(80, 200, 80)},
      {1141, 3, 180, 20, Rgb555(235, 230, 210)}, {210, 2, 16, 16, Rgb555(230, 230, 230)},
  };
  for (const Family& f : families) {
    for (int32_t i = 0; i < f.count; ++i) {
      const uint16_t shade = uint16_t(f.colour - (i == 1 ? 0x0421 * 3 : 0) + (i == 2 ? 0x0421 * 2 : 0));
      PutFramedRect(gumps, f.first + i, f.width, f.height, Rgb555(20, 20, 20), shade);
    }
  }
  PutFramedRect(gumps, 9013, 40, 40, Rgb555(250, 250, 250), Rgb555(20, 20, 20));
  PutFramedRect(gumps, 1417, 16, 16, Rgb555(20, 20, 20), Rgb555(240, 220, 40));
  PutFramedRect(gumps, 1140, 300, 230, Rgb555(70, 50, 30), Rgb555(215, 200, 160));
}

// A grey figure part: rectangles in one grey level on a transparent
// 160 x 280 picture, so the creation preview can hue it.
void PutFigurePart(std::vector<IndexedRecord>& gumps, int32_t id,
                   std::initializer_list<std::array<int32_t, 4>> rects, int level) {
  constexpr int32_t kW = 160, kH = 280;
  std::vector<uint16_t> pixels(size_t(kW) * kH, 0);
  const uint16_t grey = uint16_t((level << 10) | (level << 5) | level);
  for (const auto& r : rects)
    for (int32_t y = r[1]; y < r[3]; ++y)
      for (int32_t x = r[0]; x < r[2]; ++x) pixels[size_t(y) * kW + size_t(x)] = grey;
  PutGump(gumps, id, kW, kH, pixels);
}

// The character-creation screens' art: frames, headings, slider parts, the
// preview's figure, clothing and hair, the sex and race buttons, the city
// map and its markers, and the appearance screen's own art.
void AddCreationArt(std::vector<IndexedRecord>& gumps) {
  // The nine-piece frame around the backdrop tile 3604 (which stays).
  for (int32_t piece = 0; piece < 9; ++piece) {
    if (piece == 4) continue;
    const int32_t column = piece % 3, row = piece / 3;
    std::vector<uint16_t> pixels(size_t(32) * 32, Rgb555(60, 80, 120));
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x)
        if ((column == 0 && x < 4) || (column == 2 && x >= 28) || (row == 0 && y < 4) ||
            (row == 2 && y >= 28))
          pixels[size_t(y) * 32 + size_t(x)] = Rgb555(200, 200, 230);
    PutGump(gumps, 3600 + piece, 32, 32, pixels);
  }
  PutFramedRect(gumps, 1419, 214, 60, Rgb555(60, 40, 20), Rgb555(170, 130, 70));
  PutFramedRect(gumps, 5545, 160, 40, Rgb555(60, 40, 20), Rgb555(200, 170, 100));
  PutFramedRect(gumps, 5546, 40, 30, Rgb555(60, 40, 20), Rgb555(240, 210, 120));
  for (int32_t i = 0; i < 3; ++i)
    PutFramedRect(gumps, 5504 + i, 60, 60, Rgb555(20, 20, 20), Rgb555(90 + 40 * i, 160, 90));
  for (int32_t icon : {5571, 5572, 5575, 5576})
    PutFramedRect(gumps, icon, 60, 60, Rgb555(20, 20, 20), Rgb555(icon % 2 ? 160 : 120, 90, 200));
  // Slider: ends, three middle pieces and the thumb (96 wide together).
  PutFramedRect(gumps, 213, 6, 12, Rgb555(40, 40, 40), Rgb555(120, 110, 90));
  PutGump(gumps, 214, 28, 12, std::vector<uint16_t>(size_t(28) * 12, Rgb555(150, 140, 110)));
  PutFramedRect(gumps, 215, 6, 12, Rgb555(40, 40, 40), Rgb555(120, 110, 90));
  PutFramedRect(gumps, 216, 12, 12, Rgb555(20, 20, 20), Rgb555(230, 200, 60));
  // The preview: bodies, base clothing, pants, skirt and shirts.
  for (int32_t body : {1888, 1889, 1893, 1894})
    PutFigurePart(gumps, body, {{{65, 10, 95, 48}}, {{50, 48, 110, 240}}, {{30, 55, 50, 150}},
                                {{110, 55, 130, 150}}}, 24);
  for (int32_t feet : {1890, 1891}) PutFigurePart(gumps, feet, {{{52, 240, 108, 256}}}, 8);
  PutFigurePart(gumps, 1848, {{{52, 130, 108, 240}}}, 14);
  PutFigurePart(gumps, 1892, {{{46, 130, 114, 200}}}, 14);
  for (int32_t shirt : {1849, 1812}) PutFigurePart(gumps, shirt, {{{48, 50, 112, 130}}}, 18);
  // Hair: a cap over the head whose height grows with the style.
  int32_t n = 0;
  for (int32_t first : {1836, 1870, 1774})
    for (int32_t id = first; id < first + (first == 1774 ? 20 : first == 1836 ? 12 : 11); ++id, ++n)
      PutFigurePart(gumps, id, {{{62, 4, 98, 14 + n % 9 * 2}}}, 20);
  for (int32_t id = 1881; id <= 1887; ++id)
    PutFigurePart(gumps, id, {{{68, 36, 92, 44 + (id - 1881) * 2}}}, 16);
  // Decorations around the preview and the name field.
  PutFramedRect(gumps, 1800, 164, 284, Rgb555(90, 80, 60), Rgb555(215, 200, 165));
  PutFramedRect(gumps, 1801, 140, 12, Rgb555(90, 80, 60), Rgb555(150, 130, 90));
  PutFramedRect(gumps, 1802, 8, 40, Rgb555(90, 80, 60), Rgb555(150, 130, 90));
  PutFramedRect(gumps, 1803, 216, 40, Rgb555(90, 80, 60), Rgb555(200, 185, 150));
  PutFramedRect(gumps, 1804, 8, 40, Rgb555(90, 80, 60), Rgb555(150, 130, 90));
  // Sex and race labels (normal, hover, pressed) and the two small looks.
  for (int32_t first : {1794, 1797, 1805, 1808})
    for (int32_t i = 0; i < 3; ++i)
      PutFramedRect(gumps, first + i, 60, 18, Rgb555(20, 20, 20),
                    Rgb555(100 + 30 * i, first == 1794 || first == 1808 ? 150 : 90, 160));
  PutFramedRect(gumps, 1895, 16, 16, Rgb555(20, 20, 20), Rgb555(240, 220, 40));
  PutFramedRect(gumps, 1896, 16, 16, Rgb555(20, 20, 20), Rgb555(90, 90, 90));
  // The city map, and the markers of a city and of the chosen one.
  std::vector<uint16_t> map(size_t(380) * 380, Rgb555(40, 90, 160));
  for (int32_t y = 0; y < 380; ++y)
    for (int32_t x = 0; x < 380; ++x) {
      const int32_t dx = x - 190, dy = y - 190;
      if (dx * dx + dy * dy < 160 * 160 && (dx * 3 + dy * 2) % 97 != 0)
        map[size_t(y) * 380 + size_t(x)] = Rgb555(90, 150, 70);
    }
  PutGump(gumps, 5528, 380, 380, map);
  // The appearance screen's own art: a parchment of the screen's size with
  // a darker border.
  std::vector<uint16_t> parchment(size_t(640) * 480, Rgb555(150, 130, 95));
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      if (x < 6 || y < 6 || x >= 634 || y >= 474 || (x * 7 + y * 3) % 61 == 0)
        parchment[size_t(y) * 640 + size_t(x)] = Rgb555(95, 75, 50);
  PutGump(gumps, 1260, 640, 480, parchment);
  PutFramedRect(gumps, 1209, 10, 10, Rgb555(20, 20, 20), Rgb555(200, 60, 60));
  PutFramedRect(gumps, 1210, 10, 10, Rgb555(20, 20, 20), Rgb555(250, 230, 60));
}
}  // namespace

std::vector<uint8_t> EncodeRadarColours(const std::vector<uint16_t>& colours) {
  std::vector<uint8_t> out;
  out.reserve(colours.size() * 2);
  for (uint16_t c : colours) PutU16(out, c);
  return out;
}

bool WriteRadarColours(const std::string& path, const std::vector<uint16_t>& colours) {
  return WriteBytes(path, EncodeRadarColours(colours));
}

std::vector<uint16_t> RadarFramePixels(int32_t side, uint16_t rim) {
  std::vector<uint16_t> pixels(size_t(side) * side, 0);
  const int32_t c = side / 2;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const int32_t d = std::abs(x - c) + std::abs(y - c);
      if (d <= c - 3)
        pixels[size_t(y) * side + x] = 0x0421;
      else if (d <= c)
        pixels[size_t(y) * side + x] = rim;
    }
  return pixels;
}

std::string SampleCredits() {
  // Light lines over the credits' dark picture: headings in gold and the
  // larger font, names in pale blue, the rest in cream; a song plays.
  return "! defaultcolor #F0E6C8 defaultfont 1 song 3\r\n"
         "! color #FFD24A font 0\r\n"
         "The Sample World\r\n"
         "\r\n"
         "A small world made for trying the client\r\n"
         "\r\n"
         "! color #FFD24A\r\n"
         "Land, houses and trees\r\n"
         "! color #A8D8FF\r\n"
         "The sample data writers\r\n"
         "\r\n"
         "! color #FFD24A\r\n"
         "Windows, fonts and messages\r\n"
         "! color #A8D8FF\r\n"
         "The sample data writers\r\n"
         "\r\n"
         "! color #FFD24A\r\n"
         "Music\r\n"
         "! color #A8D8FF\r\n"
         "Nine short melodies of our own\r\n"
         "\r\n"
         "Signs and letters: < > [ ] ( ) _ * % & @ # ~\r\n"
         "\r\n"
         "Thank you for playing!\r\n";
}

namespace {
// An item's name as a message shows it: the tile data's plural marks
// ("%s%", "%ves/f%") read as the singular.
std::string ItemNameOf(const std::string& tileName) {
  std::string out;
  for (size_t i = 0; i < tileName.size(); ++i) {
    if (tileName[i] != '%') {
      out += tileName[i];
      continue;
    }
    const size_t end = tileName.find('%', i + 1);
    if (end == std::string::npos) break;
    const std::string mark = tileName.substr(i + 1, end - i - 1);
    const size_t slash = mark.find('/');
    if (slash != std::string::npos) out += mark.substr(slash + 1);
    i = end;
  }
  return out;
}
}  // namespace

bool WriteSampleDataDirectory(const std::string& dir) {
  bool ok = true;
  // Facet 0: the 128 x 128 tiles at the origin, in the facet's block order:
  // grass (land tile 3) with a pond of water (1), a dirt hill (2) that rises
  // to z 20, and a small walled house with a door gap and a table inside.
  MapWriter land(4096 / 8);
  land.Fill(0, 0, 127, 127, 3, 0);
  land.Fill(40, 40, 48, 46, 1, -5);
  // A stone road from the house's door east to the start.
  land.Fill(29, 59, 64, 61, kSampleStone, 0);
  land.Fill(29, 24, 30, 61, kSampleStone, 0);
  for (int32_t y = 70; y <= 90; ++y)
    for (int32_t x = 70; x <= 90; ++x) {
      const int32_t d = std::max(std::abs(x - 80), std::abs(y - 80));
      land.Set(x, y, 2, static_cast<int8_t>((10 - std::min(d, 10)) * 2));
    }
  ok = land.Write(dir + "/map0.mul") && ok;
  std::vector<StaticPlacement> statics;
  for (int32_t i = 20; i <= 28; ++i) {
    statics.push_back({0x0080, i, 20, 0, 0});
    statics.push_back({0x0080, i, 28, 0, 0});
    statics.push_back({0x0080, 20, i, 0, 0});
    if (i != 24) statics.push_back({0x0080, 28, i, 0, 0});  // the door
  }
  statics.push_back({0x0B3F, 24, 24, 0, 0});
  statics.push_back({0x0A22, 22, 22, 0, 0});
  // The house's roof, at the top of its walls.
  for (int32_t y = 20; y <= 28; ++y)
    for (int32_t x = 20; x <= 28; ++x) statics.push_back({sample_art::kRoof, x, y, 20, 0});
  // Trees around the start (60, 60), and a short wall east of it.
  for (const auto& [tx, ty] : {std::pair{57, 56}, {63, 57}, {55, 63}, {66, 64}, {50, 50}, {70, 52}})
    statics.push_back({sample_art::kTree, tx, ty, 0, 0});
  for (int32_t y = 58; y <= 62; ++y) statics.push_back({sample_art::kWall, 65, y, 0, 0});
  AddSampleAnimatedStatics(statics);
  ok = WriteStatics(dir + "/staidx0.mul", dir + "/statics0.mul", 4096 / 8, statics) && ok;
  // Land tiles 0..4: patterned void, water, dirt, grass and stone.
  std::vector<IndexedRecord> art = SampleLandArt();
  // The 39 cursor arts (static art 24659..24697): war cursors red, peace
  // cursors gold, each with its hot spot marked by pure green on its top row
  // (the column) and at the start of a row (the row). Most are a
  // white-edged pointer triangle with the hot spot at (1, 1); the target
  // cursor (the thirteenth of each set) is a ring with cross hairs, its hot
  // spot in the middle, and the busy cursor (the fourteenth) an hourglass,
  // so that a player sees when the client wants a target or is working.
  art.resize(0x4000 + 24698, IndexedRecord{{}, 0, true});
  for (int32_t id = 24659; id <= 24697; ++id) {
    const bool war = id < 24682;
    const int32_t kind = id - (war ? 24659 : 24682);
    const uint16_t white = Rgb555(250, 250, 250), face = war ? Rgb555(200, 40, 30) : Rgb555(220, 180, 40);
    const uint16_t dark = Rgb555(30, 20, 10);
    if (kind == 12) {
      constexpr int32_t s = 25, c = 12;
      std::vector<uint16_t> pixels(size_t(s) * s, 0);
      const auto put = [&](int32_t x, int32_t y, uint16_t v) { pixels[size_t(y) * s + size_t(x)] = v; };
      for (int32_t y = 0; y < s; ++y)
        for (int32_t x = 0; x < s; ++x) {
          const int32_t d2 = (x - c) * (x - c) + (y - c) * (y - c);
          if (d2 >= 64 && d2 <= 110) put(x, y, d2 <= 80 ? face : dark);
        }
      for (int32_t i = 0; i < s; ++i) {
        if (std::abs(i - c) < 3) continue;  // the middle stays open
        put(i, c, face);
        put(c, i, face);
        put(i, c - 1, dark);
        put(c - 1, i, dark);
      }
      put(c, 0, 0x03E0);
      put(0, c, 0x03E0);
      art[size_t(0x4000 + id)] = {testdata::EncodeStaticArt(s, s, pixels), 0, false};
      continue;
    }
    if (kind == 13) {
      constexpr int32_t w = 15, h = 21;
      std::vector<uint16_t> pixels(size_t(w) * h, 0);
      for (int32_t y = 0; y < h; ++y) {
        const int32_t half = y < 2 || y >= h - 2 ? 7 : std::max(1, std::abs(y - h / 2) * 7 / (h / 2));
        for (int32_t x = 7 - half; x <= 7 + half; ++x) {
          const bool edge = y < 2 || y >= h - 2 || x == 7 - half || x == 7 + half;
          pixels[size_t(y) * w + size_t(x)] = edge ? dark : face;
        }
      }
      pixels[7] = 0x03E0;
      pixels[size_t(h / 2) * w] = 0x03E0;
      art[size_t(0x4000 + id)] = {testdata::EncodeStaticArt(w, h, pixels), 0, false};
      continue;
    }
    const int32_t w = 14, h = 20;
    std::vector<uint16_t> pixels(size_t(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x <= std::min(y * 2 / 3, w - 1); ++x) {
        const bool edge = x == 0 || x == std::min(y * 2 / 3, w - 1) || y == h - 1;
        pixels[size_t(y) * w + x] = edge ? white : face;
      }
    pixels[1] = 0x03E0;
    pixels[size_t(w)] = 0x03E0;
    art[size_t(0x4000 + id)] = {testdata::EncodeStaticArt(w, h, pixels), 0, false};
  }
  for (auto& [graphic, record] : SampleStaticArt()) art[size_t(0x4000 + graphic)] = {record, 0, false};
  AddSampleShardItemArt(art);
  AddSampleAnimatedArt(art);
  ok = WriteIndexDataPair(dir + "/artidx.mul", dir + "/art.mul", art) && ok;
  ok = WriteSampleTextures(dir) && ok;
  ok = WriteSampleAnimations(dir) && ok;
  ok = WriteSampleUnicodeFonts(dir) && ok;
  // Gump 0: a plain grey 64x32 panel.
  // Gump 0: a plain grey 64x32 panel; gumps 1..9: a nine-piece frame of
  // 8x8 pieces (corners dark, edges mid, centre light).
  std::vector<IndexedRecord> gumps{{PlainGump(64, 32, Rgb555(128, 128, 128)), (64u << 16) | 32u, false}};
  for (int piece = 0; piece < 9; ++piece) {
    const int shade = piece == 4 ? 200 : (piece % 2 == 0 ? 60 : 120);
    const std::vector<uint16_t> pixels(64, Rgb555(shade, shade, shade + 40));
    const testdata::GumpArtRecord record = testdata::EncodeGumpArt(8, 8, pixels);
    gumps.push_back({record.bytes, uint32_t(record.extra), false});
  }
  AddMessageBoxArt(gumps);
  AddTextFieldArt(gumps);
  AddMenuBarArt(gumps);
  AddTextWindowArt(gumps);
  AddItemPropertiesArt(gumps);
  AddMessengerArt(gumps);
  AddLoginScreenArt(gumps);
  AddSkillWindowArt(gumps);
  AddJournalWindowArt(gumps);
  AddCreationArt(gumps);
  AddRadarAndHueArt(gumps);
  AddBulletinArt(gumps);
  AddWeatherAndMenuArt(gumps);
  AddGameWindowArt(gumps);
  AddHouseDesignArt(gumps);
  AddBookArt(gumps);
  AddOptionsWindowArt(gumps);
  // The shard's container art first: where the window art names the same
  // picture, the window art's size is the one its layout needs.
  AddSampleShardArt(gumps);
  AddSampleWindowArt(gumps);
  AddSampleSplashArt(gumps);
  ok = WriteIndexDataPair(dir + "/gumpidx.mul", dir + "/gumpart.mul", gumps) && ok;
  ok = WriteSkillFiles(dir, StandardSkills()) && ok;
  ok = WriteText(dir + "/prof.txt", SampleProfessionFile()) && ok;
  for (const auto& pair : {kPairs[6]})
    ok = WriteIndexDataPair(dir + "/" + pair[0], dir + "/" + pair[1], {{{}, 0, true}}) && ok;
  // Sound 1, a short tone, and a melody for each of the music tracks 0..8.
  ok = WriteSampleAudio(dir) && ok;
  // A few hues: grey, red, green and blue ramps.
  std::vector<HueRecord> hues(8);
  const int tints[4][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int h = 0; h < 4; ++h) {
    for (int i = 0; i < 32; ++i) {
      const int v = i * 8 + 7;
      hues[h].colours[i] = Rgb555(tints[h][0] ? v : 0, tints[h][1] ? v : 0, tints[h][2] ? v : 0);
    }
    hues[h].tableStart = hues[h].colours[0];
    hues[h].tableEnd = hues[h].colours[31];
    hues[h].name = std::string("Sample ") + std::to_string(h);
  }
  // Every further entry a ramp of its own, so the creation screens' colour
  // grids show colours: warm and dark ones for the skin and hair grids
  // (1001..1148), a wheel of tints elsewhere.
  hues.resize(3000);
  for (int h = 8; h < 3000; ++h) {
    if (h >= 1001 && h < 1149) continue;
    const int r = 80 + h * 37 % 176, g = 80 + h * 59 % 176, b = 80 + h * 83 % 176;
    for (int i = 0; i < 32; ++i)
      hues[size_t(h)].colours[i] = Rgb555(r * (i + 8) / 40, g * (i + 8) / 40, b * (i + 8) / 40);
    hues[size_t(h)].tableStart = hues[size_t(h)].colours[0];
    hues[size_t(h)].tableEnd = hues[size_t(h)].colours[31];
  }
  for (int h = 1001; h < 1149; ++h) {
    const int k = h - 1001;
    for (int i = 0; i < 32; ++i) {
      const int v = i * 6 + 40;
      hues[size_t(h)].colours[i] =
          Rgb555(std::min(255, v + k % 8 * 8), std::min(255, v * 3 / 4 + k / 8 * 4), v / 2);
    }
    hues[size_t(h)].tableStart = hues[size_t(h)].colours[0];
    hues[size_t(h)].tableEnd = hues[size_t(h)].colours[31];
  }
  // The hues of the lines a newcomer reads most: the client's system and
  // name lines (946), the player's own speech (52) and the sample shard's
  // villagers (53): deep enough to read on the journal's light page, light
  // enough to stand out of their dark outline over the world.
  for (const auto& [hue, r, g, b] : {std::tuple{946, 95, 105, 165}, std::tuple{52, 30, 120, 110},
                                     std::tuple{53, 185, 45, 70}}) {
    HueRecord& entry = hues[size_t(hue - 1)];  // hue numbers count from 1
    for (int i = 0; i < 32; ++i) entry.colours[i] = Rgb555(r * (i + 8) / 40, g * (i + 8) / 40, b * (i + 8) / 40);
    entry.tableStart = entry.colours[0];
    entry.tableEnd = entry.colours[31];
  }
  ok = WriteHues(dir + "/hues.mul", hues) && ok;
  // Radar colours of the four land tiles and the sample statics.
  std::vector<uint16_t> radar(0x10000, 0);
  const uint16_t radarLand[4] = {Rgb555(0, 0, 0), Rgb555(40, 70, 160), Rgb555(130, 100, 60),
                                 Rgb555(60, 140, 50)};
  for (int g = 0; g < 4; ++g) radar[size_t(g)] = radarLand[g];
  radar[kSampleStone] = Rgb555(150, 150, 155);
  for (uint16_t g : {0x0080, 0x0B3F, 0x0E40, 0x0A22, 0x0EED})
    radar[0x4000u + g] = Rgb555(150, 150, 150);
  radar[0x4000u + sample_art::kRoof] = Rgb555(150, 40, 35);
  radar[0x4000u + sample_art::kTree] = Rgb555(30, 120, 40);
  ok = WriteRadarColours(dir + "/radarcol.mul", radar) && ok;
  // Readable text for a person looking at the screen.
  std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(
      10, testdata::MakePixelAsciiFont(0x0C66));  // dark blue-grey
  ok = WriteBytes(dir + "/fonts.mul", testdata::EncodeAsciiFonts(fonts)) && ok;
  // Tile data: the land tiles, and the statics and items of the sample
  // world: a wall, a table (a surface), a chest (a container), a lamp (a
  // light source), coins, a roof (impassable), a tree (impassable foliage),
  // stackable reagents and bolts, the clothes worn on their layers (shirt 5,
  // pants 4, shoes 3), the backpack (a container worn on layer 21), books,
  // a bulletin board, a map (the map flag), a sword (layer 1), bread and a
  // candle. Each one's name is also its message (1020000 + graphic).
  testdata::TileDataWriter tiles;
  const char* landNames[] = {"void", "water", "dirt", "grass", "stone"};
  for (int g = 0; g < 5; ++g) tiles.SetLand(g, {g == 1 ? 0xC0u : 0u, uint16_t(g), landNames[g]});
  using namespace sample_art;
  const std::pair<uint16_t, testdata::StaticTileRecord> items[] = {
      {kWall, {0x50u, 255, 0, 0, 0, 0, 0, 20, "wall"}},
      {kTable, {0x4200u, 30, 0, 0, 0, 0, 0, 6, "table"}},
      {kChest, {0x204000u, 25, 0, 0, 0, 0, 0, 3, "chest"}},
      {kLamp, {0x804000u, 5, 0, 0, 0, 0, 0, 12, "lamp"}},
      {kGold, {0x800u, 0, 0, 1, 0, 0, 0, 0, "gold coin%s%"}},
      {kRoof, {0x10000040u, 255, 0, 0, 0, 0, 0, 2, "roof"}},
      {kTree, {0x20040u, 255, 0, 0, 0, 0, 0, 20, "tree"}},
      {kPearls, {0x800u, 1, 0, 1, 0, 0, 0, 0, "black pearl%s%"}},
      {kRoots, {0x800u, 1, 0, 1, 0, 0, 0, 0, "root%s%"}},
      {kBolts, {0x800u, 1, 0, 1, 0, 0, 0, 0, "bolt%s%"}},
      {kShirt, {0x400000u, 1, 5, 0, kSampleShirtAnim, 0, 0, 1, "shirt"}},
      {kPants, {0x400000u, 2, 4, 0, kSamplePantsAnim, 0, 0, 1, "pants"}},
      {kShoes, {0x400000u, 3, 3, 0, kSampleShoesAnim, 0, 0, 1, "shoes"}},
      {kBackpack, {0x600000u, 3, 21, 0, kSampleBackpackAnim, 0, 0, 4, "backpack"}},
      {kBook, {0x4000u, 1, 0, 0, 0, 0, 0, 2, "book"}},
      {kSpellbook, {0x400000u, 3, 1, 0, 0, 0, 0, 2, "spellbook"}},
      {kBoard, {0x200000u, 255, 0, 0, 0, 0, 0, 12, "bulletin board"}},
      {kMap, {0x100000u, 1, 0, 0, 0, 0, 0, 1, "map"}},
      {kSword, {0x400000u, 6, 1, 0, 0, 0, 0, 1, "sword"}},
      {kBread, {0x800u, 1, 0, 1, 0, 0, 0, 1, "bread loa%ves/f%"}},
      {kCandle, {0x800000u, 1, 0, 0, 0, 0, 0, 6, "candle"}},
  };
  std::vector<std::pair<uint16_t, std::string>> itemNames;
  for (const auto& [graphic, record] : items) {
    tiles.SetStatic(graphic, record);
    itemNames.push_back({graphic, ItemNameOf(record.name)});
  }
  AddSampleAnimatedTiles(tiles, itemNames);
  ok = tiles.Write(dir + "/tiledata.mul") && ok;
  // Light shapes: a round glow for the lamp's light ids 0..2.
  std::map<int32_t, testdata::LightShapeRecord> lights;
  for (int32_t id = 0; id < 3; ++id) {
    testdata::LightShapeRecord shape;
    shape.width = shape.height = 40 + id * 20;
    const int32_t c = shape.width / 2;
    for (int32_t y = 0; y < shape.height; ++y)
      for (int32_t x = 0; x < shape.width; ++x) {
        const int32_t d2 = (x - c) * (x - c) + (y - c) * (y - c);
        shape.intensities.push_back(uint8_t(std::max(0, 31 - d2 * 31 / (c * c))));
      }
    lights[id] = shape;
  }
  ok = testdata::WriteLightFiles(dir, lights) && ok;
  // Every message the client looks up, the items' names and what the
  // sample shard sends.
  std::vector<ClilocRecord> messages = SampleMessages(itemNames);
  AddSampleShardMessages(messages);
  ok = WriteBytes(dir + "/cliloc.enu", ClilocFile(messages)) && ok;
  ok = WriteText(dir + "/credits.dat", SampleCredits()) && ok;
  // The map window's overview of the lands.
  ok = WriteBytes(dir + "/mzadovop.rle", SampleOverviewFile()) && ok;
  // The key names, without which no saved macro finds its key again.
  ok = WriteText(dir + "/keynames.txt", testdata::KeyNamesFile()) && ok;
  // The options window's description: entry 0 the restart notice, then the
  // tabs with their titles, descriptions and rows.
  StringTableContents options;
  options.code = "enu";
  options.charSize = 2;
  options.tableName = "options";
  options.texts = {"Some changes take effect when the client starts again.",
                   "##", "#TAB0", "General", "How the game plays and sounds.",
                   "Always run", "#CHECKBOX%AlwaysRun",
                   "Footstep sounds", "#CHECKBOX%Footsteps",
                   "Sound volume", "#SLIDER[0-255]%SoundVol",
                   "Music volume", "#SLIDER[0-255]%MusicVol",
                   "##", "#TAB1", "Display", "What the screen shows.",
                   "Show tool tips", "#CHECKBOX%UseToolTips",
                   "##", "#TAB3", "Interface", "The windows and their helpers.",
                   "Hide the menu bar", "#CHECKBOX%DisableMenubar",
                   "Tool tip delay", "#SLIDER[100-5000]%ToolTipPreDelay",
                   "##", "#TAB4", "Macros", "Keys that run a list of actions.",
                   "##", "#TAB5", "Performance", "How much the client draws.",
                   "Reduce the frame rate", "#CHECKBOX%ReduceFramerate",
                   "Skip late frames", "#CHECKBOX%FrameSkipping",
                   "##", "#TAB6", "World", "How the world looks.",
                   "Dark nights", "#CHECKBOX%DarkNights",
                   "##", "#TAB7", "Reports", "What the client tells you.",
                   "Report stat changes", "#CHECKBOX%StatReport",
                   "##", "#TAB8", "Speech", "How much you may say.",
                   "Speech limit", "#SLIDER[0-100]%SpamLimit",
                   "##", "#TAB9", "Filter", "Speech filters and the ignore list."};
  ok = WriteBytes(dir + "/options.enu", StringTableIff(options)) && ok;
  // Multi 0: a 3x3 ring of walls around its reference point.
  std::vector<MultiTile> tent{{0x0080, 0, 0, 0, 0}};
  for (int16_t dy = -1; dy <= 1; ++dy)
    for (int16_t dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) tent.push_back({0x0080, dx, dy, 0, 1});
  ok = WriteMultiFiles(dir + "/multi.idx", dir + "/multi.mul", {tent}) && ok;
  ok = WriteHouseDesignFiles(dir) && ok;
  ok = WriteSampleAnimationTables(dir) && ok;
  ok = WriteSampleDefs(dir) && ok;
  return ok;
}

}  // namespace testsupport
