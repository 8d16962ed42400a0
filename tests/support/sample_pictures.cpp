#include "tests/support/sample_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"

namespace testsupport {
namespace {

uint16_t Rgb(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A repeatable speckle of -n..n.
int Speckle(int x, int y, int n) {
  const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  return int(h % uint32_t(2 * n + 1)) - n;
}

// The colour of land graphic `land` at texel (x, y) of a 44 x 44 square.
uint16_t LandColour(int land, int x, int y) {
  const int s = Speckle(x, y, 12);
  switch (land) {
    case kSampleWater:  // blue with light wave crests
      return (x + 2 * y) % 11 == 0 ? Rgb(150, 190, 240) : Rgb(40 + s, 80 + s, 200 + s);
    case kSampleDirt:  // brown with darker pebbles
      return (x * 7 + y * 3) % 17 == 0 ? Rgb(90, 65, 35) : Rgb(150 + s, 115 + s, 70 + s);
    case kSampleGrass:  // green with light tufts
      return (x * 5 + y * 9) % 13 == 0 ? Rgb(140, 210, 90) : Rgb(60 + s, 150 + s, 55 + s);
    case kSampleStone:  // grey flagstones with dark joints
      return x % 11 == 0 || y % 11 == 0 ? Rgb(70, 70, 75) : Rgb(160 + s, 160 + s, 165 + s);
    default:
      return Rgb(8, 8, 8) | 1;
  }
}

std::vector<uint16_t> Canvas(int w, int h) { return std::vector<uint16_t>(size_t(w) * size_t(h), 0); }
void Fill(std::vector<uint16_t>& c, int w, int x0, int y0, int x1, int y1, uint16_t colour) {
  const int h = int(c.size()) / w;
  for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) c[size_t(y) * size_t(w) + size_t(x)] = colour;
}

std::vector<uint8_t> Art(int w, int h, const std::vector<uint16_t>& px) {
  return testdata::EncodeStaticArt(w, h, px);
}

// A brick wall face: red bricks in a pale mortar, 44 wide and 80 high.
std::vector<uint8_t> WallArt() {
  const int w = 44, h = 80;
  auto c = Canvas(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int row = y / 8, off = row % 2 ? 5 : 0;
      const bool mortar = y % 8 == 0 || (x + off) % 11 == 0;
      c[size_t(y) * w + size_t(x)] = mortar ? Rgb(210, 200, 180) : Rgb(170 + Speckle(x, y, 15), 60, 45);
    }
  return Art(w, h, c);
}

// A tree: a brown trunk under a round crown of two greens.
std::vector<uint8_t> TreeArt() {
  const int w = 60, h = 100;
  auto c = Canvas(w, h);
  Fill(c, w, 26, 50, 34, 100, Rgb(110, 70, 30));
  for (int y = 0; y < 62; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x - 30, dy = y - 30;
      if (dx * dx + dy * dy < 29 * 29)
        c[size_t(y) * w + size_t(x)] = (x / 6 + y / 6) % 2 ? Rgb(30, 120, 40) : Rgb(50, 160, 60);
    }
  return Art(w, h, c);
}

// A roof tile: dark red slates in rows, a diamond 44 x 44 like the land.
std::vector<uint8_t> RoofArt() {
  const int w = 44, h = 44;
  auto c = Canvas(w, h);
  for (int y = 0; y < h; ++y) {
    const int half = y < 22 ? y + 1 : 44 - y;
    for (int x = 22 - half; x < 22 + half; ++x)
      c[size_t(y) * w + size_t(x)] = y % 6 == 0 ? Rgb(60, 20, 20) : Rgb(150, 40 + Speckle(x, y, 10), 35);
  }
  return Art(w, h, c);
}

std::vector<uint8_t> TableArt() {
  const int w = 40, h = 30;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 40, 8, Rgb(160, 110, 60));
  Fill(c, w, 2, 8, 6, 30, Rgb(110, 70, 35));
  Fill(c, w, 34, 8, 38, 30, Rgb(110, 70, 35));
  return Art(w, h, c);
}

std::vector<uint8_t> LampArt() {
  const int w = 12, h = 40;
  auto c = Canvas(w, h);
  Fill(c, w, 5, 10, 7, 40, Rgb(60, 60, 60));
  Fill(c, w, 2, 0, 10, 10, Rgb(255, 230, 120));
  return Art(w, h, c);
}

// A chest: a brown box with a gold band and lock.
std::vector<uint8_t> ChestArt() {
  const int w = 30, h = 22;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 30, 22, Rgb(120, 75, 30));
  Fill(c, w, 0, 8, 30, 11, Rgb(230, 190, 50));
  Fill(c, w, 13, 7, 17, 14, Rgb(250, 220, 80));
  return Art(w, h, c);
}

// Gold: a pile of yellow coins with bright rims.
std::vector<uint8_t> GoldArt() {
  const int w = 20, h = 14;
  auto c = Canvas(w, h);
  for (int k = 0; k < 5; ++k) {
    const int cx = 4 + k * 3, cy = 9 - (k % 2) * 3;
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x)
        if ((x - cx) * (x - cx) + 2 * (y - cy) * (y - cy) <= 16)
          c[size_t(y) * w + size_t(x)] =
              (x - cx) * (x - cx) + 2 * (y - cy) * (y - cy) >= 11 ? Rgb(255, 240, 140) : Rgb(220, 170, 20);
  }
  return Art(w, h, c);
}

// Small round things in a heap (pearls white, roots purple).
std::vector<uint8_t> HeapArt(uint16_t colour, uint16_t shine) {
  const int w = 16, h = 12;
  auto c = Canvas(w, h);
  for (int k = 0; k < 4; ++k) {
    const int cx = 3 + k * 3, cy = 7 - (k % 2) * 2;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 4)
          c[size_t(y) * w + size_t(x)] = x == cx - 1 && y == cy - 1 ? shine : colour;
  }
  return Art(w, h, c);
}

// A bundle of crossbow bolts: grey shafts, red fletching.
std::vector<uint8_t> BoltsArt() {
  const int w = 24, h = 12;
  auto c = Canvas(w, h);
  for (int k = 0; k < 3; ++k) {
    Fill(c, w, 2, 2 + k * 4, 22, 4 + k * 4, Rgb(150, 150, 160));
    Fill(c, w, 0, 2 + k * 4, 4, 4 + k * 4, Rgb(210, 40, 40));
  }
  return Art(w, h, c);
}

// A folded blue shirt.
std::vector<uint8_t> ShirtArt() {
  const int w = 26, h = 22;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 26, 8, Rgb(50, 90, 200));
  Fill(c, w, 5, 8, 21, 22, Rgb(50, 90, 200));
  Fill(c, w, 10, 0, 16, 3, Rgb(230, 230, 240));
  return Art(w, h, c);
}

// A backpack: a brown sack with a flap and a strap.
std::vector<uint8_t> BackpackArt() {
  const int w = 24, h = 26;
  auto c = Canvas(w, h);
  Fill(c, w, 2, 6, 22, 26, Rgb(140, 95, 45));
  Fill(c, w, 2, 6, 22, 12, Rgb(170, 120, 60));
  Fill(c, w, 8, 0, 16, 6, Rgb(90, 60, 30));
  Fill(c, w, 11, 12, 13, 16, Rgb(230, 200, 90));
  return Art(w, h, c);
}

// Folded brown pants.
std::vector<uint8_t> PantsArt() {
  const int w = 22, h = 26;
  auto c = Canvas(w, h);
  Fill(c, w, 2, 0, 20, 8, Rgb(130, 60, 40));
  Fill(c, w, 2, 8, 10, 26, Rgb(130, 60, 40));
  Fill(c, w, 12, 8, 20, 26, Rgb(130, 60, 40));
  Fill(c, w, 2, 0, 20, 2, Rgb(60, 40, 25));
  return Art(w, h, c);
}

// A pair of dark shoes.
std::vector<uint8_t> ShoesArt() {
  const int w = 24, h = 12;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 4, 10, 12, Rgb(60, 30, 80));
  Fill(c, w, 13, 4, 23, 12, Rgb(60, 30, 80));
  Fill(c, w, 5, 0, 10, 4, Rgb(80, 50, 100));
  Fill(c, w, 18, 0, 23, 4, Rgb(80, 50, 100));
  return Art(w, h, c);
}

// A closed book in a colour, its pages showing at one side.
std::vector<uint8_t> BookArt(uint16_t cover) {
  const int w = 20, h = 24;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 18, 24, cover);
  Fill(c, w, 18, 1, 20, 23, Rgb(240, 235, 215));
  Fill(c, w, 3, 4, 15, 6, Rgb(230, 200, 90));
  return Art(w, h, c);
}

// A board on the wall with pinned notes.
std::vector<uint8_t> BoardArt() {
  const int w = 40, h = 44;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 40, 44, Rgb(100, 65, 35));
  Fill(c, w, 3, 3, 37, 41, Rgb(170, 130, 80));
  Fill(c, w, 6, 6, 18, 20, Rgb(240, 235, 215));
  Fill(c, w, 21, 9, 34, 24, Rgb(240, 235, 215));
  Fill(c, w, 9, 25, 24, 37, Rgb(240, 235, 215));
  return Art(w, h, c);
}

// A rolled map: parchment with a blue sea and a green land.
std::vector<uint8_t> MapArt() {
  const int w = 26, h = 18;
  auto c = Canvas(w, h);
  Fill(c, w, 0, 0, 26, 18, Rgb(230, 215, 170));
  Fill(c, w, 3, 3, 23, 15, Rgb(70, 110, 190));
  Fill(c, w, 7, 5, 17, 13, Rgb(90, 160, 70));
  Fill(c, w, 0, 0, 2, 18, Rgb(160, 130, 80));
  Fill(c, w, 24, 0, 26, 18, Rgb(160, 130, 80));
  return Art(w, h, c);
}

// A sword: a grey blade over a gold guard and a brown grip.
std::vector<uint8_t> SwordArt() {
  const int w = 12, h = 40;
  auto c = Canvas(w, h);
  Fill(c, w, 5, 0, 7, 28, Rgb(210, 215, 225));
  Fill(c, w, 0, 28, 12, 31, Rgb(220, 180, 50));
  Fill(c, w, 5, 31, 7, 38, Rgb(110, 70, 35));
  Fill(c, w, 4, 38, 8, 40, Rgb(220, 180, 50));
  return Art(w, h, c);
}

// A loaf of bread.
std::vector<uint8_t> BreadArt() {
  const int w = 22, h = 12;
  auto c = Canvas(w, h);
  Fill(c, w, 1, 2, 21, 12, Rgb(200, 140, 60));
  Fill(c, w, 3, 0, 19, 2, Rgb(220, 170, 90));
  for (int x = 5; x < 18; x += 5) Fill(c, w, x, 3, x + 2, 5, Rgb(240, 210, 150));
  return Art(w, h, c);
}

// A candle with its flame.
std::vector<uint8_t> CandleArt() {
  const int w = 8, h = 24;
  auto c = Canvas(w, h);
  Fill(c, w, 2, 8, 6, 24, Rgb(240, 235, 220));
  Fill(c, w, 3, 2, 5, 8, Rgb(255, 200, 60));
  return Art(w, h, c);
}

// ---- animations ----

// Palette entries of the sample animations.
enum Ink : uint8_t { kSkin = 1, kHair, kCloth, kLegs, kFur, kFurDark, kEye, kShirtInk, kShirtDark, kBlade };

std::vector<uint16_t> AnimPalette() {
  std::vector<uint16_t> p(256, 0);
  p[kSkin] = Rgb(230, 180, 140);
  p[kHair] = Rgb(90, 50, 20);
  p[kCloth] = Rgb(200, 190, 150);
  p[kLegs] = Rgb(70, 60, 120);
  p[kFur] = Rgb(200, 140, 60);
  p[kFurDark] = Rgb(120, 70, 30);
  p[kEye] = Rgb(20, 20, 20);
  p[kShirtInk] = Rgb(50, 90, 200);
  p[kShirtDark] = Rgb(30, 50, 130);
  p[kBlade] = Rgb(230, 230, 240);
  return p;
}

// A frame from a picture of w x h palette indices, standing on its bottom row.
AnimFrame FrameOf(int w, int h, const std::vector<uint8_t>& px) {
  AnimFrame f;
  f.centreX = int16_t(w / 2);
  f.centreY = 0;
  f.width = int16_t(w);
  f.height = int16_t(h);
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      while (x < w && px[size_t(y) * w + size_t(x)] == 0) ++x;
      if (x >= w) break;
      AnimRun run{x - w / 2, y - h, {}};
      while (x < w && px[size_t(y) * w + size_t(x)] != 0) run.indices.push_back(px[size_t(y) * w + size_t(x++)]);
      f.runs.push_back(run);
    }
  }
  return f;
}

void Box(std::vector<uint8_t>& px, int w, int x0, int y0, int x1, int y1, uint8_t ink) {
  const int h = int(px.size()) / w;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) px[size_t(y) * w + size_t(x)] = ink;
}

// The facing of a stored direction slot as a step in x (-1 left .. 1 right).
int Facing(int slot) { return slot <= 1 ? 1 : slot == 2 ? 0 : -1; }

// A man: head, body and legs; walking moves the legs apart, attacking holds
// out a blade toward the facing; the eye shows where he looks.
AnimFrame ManFrame(int action, int slot, int frame) {
  const int w = 28, h = 60;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  const int face = Facing(slot);
  Box(px, w, 10, 0, 18, 4, kHair);
  Box(px, w, 10, 4, 18, 12, kSkin);
  if (face != 0) px[size_t(7) * w + size_t(14 + 3 * face)] = kEye;
  Box(px, w, 8, 12, 20, 34, kCloth);
  const bool walking = action % 3 == 0 && action != 0;
  const int stride = walking ? (frame % 2 ? 3 : -3) : 0;
  Box(px, w, 9 + stride, 34, 13 + stride, 60, kLegs);
  Box(px, w, 15 - stride, 34, 19 - stride, 60, kLegs);
  if (action % 3 == 2) {  // an attack: the arm and blade out
    const int x0 = face >= 0 ? 20 : 0, x1 = face >= 0 ? 28 : 8;
    Box(px, w, x0, 16 + frame * 2, x1, 18 + frame * 2, kBlade);
  }
  return FrameOf(w, h, px);
}

// An animal on four legs with a tail, its head toward its facing.
AnimFrame AnimalFrame(int action, int slot, int frame) {
  const int w = 40, h = 26;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  const int face = Facing(slot) == 0 ? 1 : Facing(slot);
  Box(px, w, 8, 8, 32, 18, kFur);
  const int head = face > 0 ? 30 : 2;
  Box(px, w, head, 3, head + 8, 12, kFurDark);
  px[size_t(6) * w + size_t(head + (face > 0 ? 6 : 1))] = kEye;
  const int tail = face > 0 ? 2 : 32;
  Box(px, w, tail, 6 + (frame % 2), tail + 6, 9 + (frame % 2), kFurDark);
  const int lift = action % 3 == 1 ? (frame % 2 ? 3 : 0) : 0;
  for (int leg : {10, 16, 24, 29})
    Box(px, w, leg, 18, leg + 3, 26 - ((leg / 3) % 2 ? lift : 0), kFurDark);
  if (action % 3 == 2) Box(px, w, head, 12, head + 8, 14, kBlade);  // teeth
  return FrameOf(w, h, px);
}

// The shirt over the man's body.
AnimFrame ShirtFrame(int, int slot, int) {
  const int w = 28, h = 60;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  Box(px, w, 7, 12, 21, 30, kShirtInk);
  Box(px, w, 7, 28, 21, 30, kShirtDark);
  if (Facing(slot) == 0) Box(px, w, 12, 12, 16, 15, kShirtDark);
  return FrameOf(w, h, px);
}

// The pants over the man's legs, and the shoes under them.
AnimFrame PantsFrame(int action, int, int frame) {
  const int w = 28, h = 60;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  const bool walking = action % 3 == 0 && action != 0;
  const int stride = walking ? (frame % 2 ? 3 : -3) : 0;
  Box(px, w, 8, 32, 20, 36, kHair);
  Box(px, w, 9 + stride, 36, 13 + stride, 56, kHair);
  Box(px, w, 15 - stride, 36, 19 - stride, 56, kHair);
  return FrameOf(w, h, px);
}
AnimFrame ShoesFrame(int action, int, int frame) {
  const int w = 28, h = 60;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  const bool walking = action % 3 == 0 && action != 0;
  const int stride = walking ? (frame % 2 ? 3 : -3) : 0;
  Box(px, w, 8 + stride, 56, 14 + stride, 60, kEye);
  Box(px, w, 14 - stride, 56, 20 - stride, 60, kEye);
  return FrameOf(w, h, px);
}

}  // namespace

std::vector<IndexedRecord> SampleLandArt() {
  std::vector<IndexedRecord> out;
  for (int land = kSampleVoid; land <= kSampleStone; ++land) {
    std::vector<uint16_t> px;
    // Rows of 2, 4, ..., 44, 44, ..., 2 pixels, centred in the square.
    for (int row = 0; row < 44; ++row) {
      const int n = row < 22 ? 2 * (row + 1) : 2 * (44 - row);
      for (int i = 0; i < n; ++i) px.push_back(LandColour(land, 22 - n / 2 + i, row) | 1);
    }
    out.push_back({testdata::EncodeLandArtPixels(px), 0, false});
  }
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> SampleStaticArt() {
  using namespace sample_art;
  return {{kWall, WallArt()},
          {kRoof, RoofArt()},
          {kTree, TreeArt()},
          {kTable, TableArt()},
          {kLamp, LampArt()},
          {kChest, ChestArt()},
          {kGold, GoldArt()},
          {kPearls, HeapArt(Rgb(240, 240, 250), Rgb(255, 255, 255))},
          {kRoots, HeapArt(Rgb(130, 50, 150), Rgb(200, 120, 220))},
          {kBolts, BoltsArt()},
          {kShirt, ShirtArt()},
          {kBackpack, BackpackArt()},
          {kPants, PantsArt()},
          {kShoes, ShoesArt()},
          {kBook, BookArt(Rgb(140, 40, 40))},
          {kSpellbook, BookArt(Rgb(60, 40, 140))},
          {kBoard, BoardArt()},
          {kMap, MapArt()},
          {kSword, SwordArt()},
          {kBread, BreadArt()},
          {kCandle, CandleArt()}};
}

bool WriteSampleTextures(const std::string& dir) {
  std::vector<IndexedRecord> textures;
  for (int land = kSampleVoid; land <= kSampleStone; ++land) {
    IndexedRecord r;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) PutU16(r.data, LandColour(land, x * 44 / 64, y * 44 / 64) | 1);
    textures.push_back(r);
  }
  return WriteIndexDataPair(dir + "/texidx.mul", dir + "/texmaps.mul", textures);
}

bool WriteSampleAnimations(const std::string& dir) {
  const std::vector<uint16_t> palette = AnimPalette();
  std::vector<IndexedRecord> groups;
  auto put = [&](int32_t start, int32_t size, AnimFrame (*draw)(int, int, int)) {
    if (int32_t(groups.size()) < start + size) groups.resize(size_t(start + size), IndexedRecord{{}, 0, true});
    for (int32_t g = 0; g < size; ++g) {
      const int action = g / 5, slot = g % 5;
      std::vector<AnimFrame> frames;
      for (int f = 0; f < 4; ++f) frames.push_back(draw(action, slot, f));
      groups[size_t(start + g)] = {EncodeAnimationRecord(palette, frames), 0, false};
    }
  };
  // Every group of a body's block, as the animation index lays them out:
  // the people from 35000 in blocks of 175, the animals from 22000 in 65.
  put(22000 + (kSampleAnimalBody - 200) * 65, 65, &AnimalFrame);
  put(35000 + (kSampleManBody - 400) * 175, 175, &ManFrame);
  put(35000 + (kSampleShirtAnim - 400) * 175, 175, &ShirtFrame);
  put(35000 + (kSamplePantsAnim - 400) * 175, 175, &PantsFrame);
  put(35000 + (kSampleShoesAnim - 400) * 175, 175, &ShoesFrame);
  bool ok = WriteIndexDataPair(dir + "/anim.idx", dir + "/anim.mul", groups);
  ok = WriteText(dir + "/mobtypes.txt", "400 HUMAN 0\n401 HUMAN 0\n201 ANIMAL 0\n") && ok;
  return ok;
}

bool WriteSampleUnicodeFonts(const std::string& dir) {
  const testdata::AsciiFontGlyphs ascii = testdata::MakePixelAsciiFont(1);
  std::map<char16_t, testdata::UnicodeGlyph> glyphs;
  for (int c = 32; c < 256; ++c) {
    if (c >= 127 && c < 160) continue;  // the control range has no glyphs
    const testdata::AsciiGlyph& a = ascii[size_t(c - 32)];
    // Seven rows, and an eighth only for what hangs under the base line.
    const auto inked = [&](int y) {
      for (int x = 0; x < 5 && x < a.width; ++x)
        if (a.pixels[size_t(y) * a.width + size_t(x)] != 0) return true;
      return false;
    };
    const int height = a.height > 7 && inked(7) ? 8 : 7;
    std::vector<std::string> rows(size_t(height), std::string(5, '.'));
    for (int y = 0; y < height && y < a.height; ++y)
      for (int x = 0; x < 5 && x < a.width; ++x)
        if (a.pixels[size_t(y) * a.width + size_t(x)] != 0) rows[size_t(y)][size_t(x)] = '#';
    if (c == ' ' || c == 0xA0) rows.assign(1, std::string(4, '.'));
    std::vector<std::string_view> views(rows.begin(), rows.end());
    glyphs[char16_t(c)] = testdata::GlyphFromPicture(0, 2, views);
  }
  const std::vector<uint8_t> font = testdata::EncodeUnicodeFont(glyphs);
  bool ok = true;
  // Every font the client loads, so no text falls back to another.
  for (int32_t i = 0; i < kSampleUnicodeFonts; ++i)
    ok = WriteBytes(dir + "/" + (i == 0 ? std::string("unifont.mul")
                                        : "unifont" + std::to_string(i) + ".mul"),
                    font) &&
         ok;
  return ok;
}

}  // namespace testsupport
