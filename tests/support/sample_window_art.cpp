#include "tests/support/sample_window_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "tests/support/art_writer.h"
#include "tests/support/sample_pictures.h"

namespace testsupport {
namespace {

uint16_t Rgb(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A picture being drawn: w x h 555 pixels, 0 transparent.
struct Picture {
  int32_t w, h;
  std::vector<uint16_t> px;
  Picture(int32_t w_, int32_t h_, uint16_t fill = 0) : w(w_), h(h_), px(size_t(w_) * size_t(h_), fill) {}
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t c) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, h); ++y)
      for (int32_t x = std::max(x0, 0); x < std::min(x1, w); ++x) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
  void Rim(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t c) {
    Fill(x0, y0, x1, y0 + 1, c);
    Fill(x0, y1 - 1, x1, y1, c);
    Fill(x0, y0, x0 + 1, y1, c);
    Fill(x1 - 1, y0, x1, y1, c);
  }
  void Disc(int32_t cx, int32_t cy, int32_t r, uint16_t c) {
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Fill(x, y, x + 1, y + 1, c);
  }
};

const uint16_t kRim = Rgb(60, 40, 20), kFace = Rgb(225, 210, 170), kLight = Rgb(245, 235, 205),
               kShade = Rgb(170, 145, 100), kWell = Rgb(240, 232, 212);

// A window face: parchment under a two-pixel dark rim with a light bevel.
Picture Panel(int32_t w, int32_t h, uint16_t face = kFace) {
  Picture p(w, h, face);
  p.Rim(0, 0, w, h, kRim);
  p.Rim(1, 1, w - 1, h - 1, kRim);
  p.Fill(2, 2, w - 2, 3, kLight);
  p.Fill(2, 2, 3, h - 2, kLight);
  return p;
}

// A button face in a colour, lighter when hovered (look 1) and sunk when
// pressed (look 2).
Picture Button(int32_t w, int32_t h, uint16_t face, int look = 0) {
  Picture p(w, h, face);
  if (look == 1) p.Fill(1, 1, w - 1, h - 1, uint16_t(face | 0x2108));
  p.Rim(0, 0, w, h, Rgb(20, 20, 20));
  p.Fill(1, look == 2 ? h - 2 : 1, w - 1, look == 2 ? h - 1 : 2, Rgb(250, 250, 250));
  return p;
}

class Art {
 public:
  explicit Art(std::vector<IndexedRecord>& gumps) : gumps_(gumps) {}
  void Put(int32_t id, const Picture& p) {
    if (gumps_.size() <= size_t(id)) gumps_.resize(size_t(id) + 1, IndexedRecord{{}, 0, true});
    const testdata::GumpArtRecord r = testdata::EncodeGumpArt(p.w, p.h, p.px);
    gumps_[size_t(id)] = IndexedRecord{r.bytes, uint32_t(r.extra), false};
    sizes_.push_back({id, p.w, p.h});
  }
  // Normal, hover and pressed looks at ids first, first + 1, first + 2 (or
  // the ids given).
  void Buttons(std::initializer_list<int32_t> ids, int32_t w, int32_t h, uint16_t face) {
    int look = 0;
    for (int32_t id : ids) Put(id, Button(w, h, face, look++ % 3));
  }
  std::vector<SampleGumpSize> sizes_;

 private:
  std::vector<IndexedRecord>& gumps_;
};

// The status window (its values reach x 382 and its minimise button
// (385, 146)-(408, 168)), the bars (each 109 pixels from x 34 at y 12, 25,
// 38 and 46), the bar fills, the party bars and the buff button.
void AddStatusArt(Art& a) {
  Picture full = Panel(412, 172);
  // Wells behind the value columns and the resistances.
  for (const auto& [x0, x1] : {std::pair{56, 122}, {123, 186}, {187, 257}, {258, 331}, {332, 383}})
    full.Fill(x0 + 1, 69, x1 - 1, 152, kWell);
  full.Fill(36, 46, 380, 64, kWell);  // the name
  full.Fill(386, 147, 407, 167, Rgb(150, 120, 70));
  a.Put(10860, full);
  // The bars' forms, wide and tall enough for the three bars.
  for (int32_t id : {2051, 2052, 2055}) {
    Picture bar = Panel(150, 56, id == 2055 ? Rgb(210, 150, 140) : kFace);
    bar.Fill(33, 11, 144, 50, kWell);
    a.Put(id, bar);
  }
  Picture empty(114, 11, Rgb(70, 60, 55));
  empty.Rim(0, 0, 114, 11, Rgb(25, 20, 15));
  a.Put(2053, empty);
  a.Put(40, empty);
  // The fills: blue (normal), green (poisoned), gold (mortal), white for
  // the party's hued bars.
  const std::pair<int32_t, uint16_t> fills[] = {{2054, Rgb(50, 90, 220)},
                                                {2056, Rgb(40, 170, 50)},
                                                {2057, Rgb(230, 190, 40)},
                                                {41, Rgb(230, 230, 230)}};
  for (const auto& [id, colour] : fills) {
    Picture fill(109, 11, colour);
    fill.Fill(0, 0, 109, 2, uint16_t(colour | 0x2108));
    a.Put(id, fill);
  }
  a.Put(30008, Button(16, 16, Rgb(90, 150, 210)));
}

// The paperdoll: the bodies 12..15 (drawn at (8, 19)), the sample clothes,
// the scroll 2002, the virtue 113, the item slot 9028 and the command
// buttons at x 185 (normal, pressed, hover).
void AddPaperdollArt(Art& a) {
  const uint16_t skin = Rgb(230, 185, 145), skinDark = Rgb(190, 140, 100);
  for (int32_t body = 12; body <= 15; ++body) {
    Picture p(170, 236);
    const bool woman = body % 2 == 1;
    p.Disc(85, 24, 17, skin);                               // the head
    p.Fill(77, 40, 93, 50, skin);                           // the neck
    p.Fill(woman ? 56 : 52, 50, woman ? 114 : 118, 130, skin);  // the body
    p.Fill(36, 54, 52, 140, skin);                          // the arms
    p.Fill(118, 54, 134, 140, skin);
    p.Fill(58, 130, 83, 228, skin);                         // the legs
    p.Fill(87, 130, 112, 228, skin);
    p.Fill(78, 22, 81, 26, Rgb(30, 30, 30));                // the eyes
    p.Fill(89, 22, 92, 26, Rgb(30, 30, 30));
    p.Fill(80, 32, 90, 34, skinDark);
    if (body >= 14) {                                       // pointed ears
      p.Fill(65, 14, 68, 26, skin);
      p.Fill(102, 14, 105, 26, skin);
    }
    a.Put(body, p);
  }
  // Clothes: the shirt, the pants, the shoes and the backpack, for a man
  // and for a woman.
  for (int32_t base : {kMalePaperdollBase, kFemalePaperdollBase}) {
    Picture shirt(170, 236);
    shirt.Fill(50, 48, 120, 128, Rgb(50, 90, 200));
    shirt.Fill(34, 52, 52, 100, Rgb(50, 90, 200));
    shirt.Fill(118, 52, 136, 100, Rgb(50, 90, 200));
    shirt.Fill(76, 48, 94, 56, Rgb(230, 230, 240));
    a.Put(base + kSampleShirtAnim, shirt);
    Picture pants(170, 236);
    pants.Fill(54, 122, 116, 150, Rgb(130, 60, 40));
    pants.Fill(56, 150, 84, 220, Rgb(130, 60, 40));
    pants.Fill(86, 150, 114, 220, Rgb(130, 60, 40));
    a.Put(base + kSamplePantsAnim, pants);
    Picture shoes(170, 236);
    shoes.Fill(52, 218, 84, 234, Rgb(60, 30, 80));
    shoes.Fill(86, 218, 118, 234, Rgb(60, 30, 80));
    a.Put(base + kSampleShoesAnim, shoes);
    Picture pack(170, 236);
    pack.Fill(130, 60, 166, 110, Rgb(140, 95, 45));
    pack.Rim(130, 60, 166, 110, Rgb(70, 45, 20));
    pack.Fill(134, 70, 162, 74, Rgb(200, 160, 80));
    a.Put(base + kSampleBackpackAnim, pack);
  }
  // The paperdoll's own and another's backgrounds (and the sizes 10 and 11
  // that place them): a pale face, so that the title's dark text reads,
  // and tall enough for two lines of title in the well below the figure
  // (the window keeps its bottom 22 rows clear of the title).
  for (int32_t id : {10, 11, 2000, 2001}) {
    Picture back = Panel(230, 312, Rgb(205, 185, 145));
    back.Fill(30, 258, 226, 292, kWell);
    a.Put(id, back);
  }
  Picture scroll(20, 40, Rgb(235, 220, 180));
  scroll.Rim(0, 0, 20, 40, Rgb(120, 90, 50));
  a.Put(2002, scroll);
  Picture virtue(22, 22);
  virtue.Disc(11, 11, 10, Rgb(200, 170, 60));
  virtue.Disc(11, 11, 6, Rgb(250, 230, 140));
  a.Put(113, virtue);
  Picture slot(20, 20, Rgb(200, 185, 150));
  slot.Rim(0, 0, 20, 20, kRim);
  a.Put(9028, slot);
  // Options, log out, skills, war (and peace), status, help, quest and
  // guild: 60 x 22, in a colour each.
  a.Buttons({2006, 2007, 2008}, 60, 22, Rgb(120, 130, 170));
  a.Buttons({2009, 2010, 2011}, 60, 22, Rgb(170, 110, 100));
  a.Buttons({2015, 2016, 2017}, 60, 22, Rgb(110, 160, 110));
  a.Buttons({2021, 2022, 2023}, 60, 22, Rgb(140, 160, 200));
  a.Buttons({2024, 2025, 2026}, 60, 22, Rgb(200, 70, 60));
  a.Buttons({2027, 2028, 2029}, 60, 22, Rgb(180, 160, 90));
  a.Buttons({2031, 2032, 2033}, 60, 22, Rgb(150, 120, 170));
  a.Buttons({22453, 22455, 22454}, 60, 22, Rgb(110, 170, 170));
  a.Buttons({22450, 22452, 22451}, 60, 22, Rgb(170, 150, 120));
}

// Containers: the backpack 60 (its items in (44, 65)-(186, 159)) and the
// chest 66 (in (18, 105)-(162, 178)), each a little larger than the area
// its items use.
void AddContainerArt(Art& a) {
  const auto container = [&](int32_t id, int32_t w, int32_t h, int32_t l, int32_t t, int32_t r,
                             int32_t b, uint16_t face) {
    Picture p = Panel(w, h, face);
    p.Fill(l - 2, t - 2, r + 2, b + 2, Rgb(90, 65, 40));
    p.Fill(l, t, r, b, Rgb(150, 115, 75));
    a.Put(id, p);
  };
  container(60, 206, 180, 44, 65, 186, 159, Rgb(170, 125, 70));
  container(66, 180, 200, 18, 105, 162, 178, Rgb(150, 100, 50));
}

// The trade window (the containers at (46, 88) and (192, 71), the check
// boxes at (52, 29) and (266, 160), the partner's name right-aligned at
// x 260, y 170) and its check boxes (clear, set; hover of each).
void AddTradeArt(Art& a) {
  Picture p = Panel(300, 220);
  p.Fill(40, 60, 150, 200, kWell);
  p.Fill(186, 50, 290, 150, kWell);
  p.Fill(150, 10, 152, 210, kRim);
  a.Put(2150, p);
  for (int32_t id : {2151, 2152, 2153, 2154}) {
    Picture box(16, 16, id >= 2153 ? Rgb(90, 190, 90) : Rgb(235, 230, 215));
    box.Rim(0, 0, 16, 16, kRim);
    if (id % 2 == 0) box.Rim(1, 1, 15, 15, Rgb(200, 160, 40));
    a.Put(id, box);
  }
}

// The amount selector: its slider from x 28 to 164 at y 16, the typed
// amount at (29, 42) and OK at (102, 37) (normal 2141, pressed 2142, hover
// 2076).
void AddAmountArt(Art& a) {
  Picture p = Panel(180, 70);
  p.Fill(28, 20, 175, 28, Rgb(150, 130, 90));
  p.Fill(26, 38, 96, 56, kWell);
  a.Put(2140, p);
  a.Buttons({2141, 2142, 2076}, 40, 20, Rgb(90, 150, 90));
}

// The buff bar: its backgrounds by orientation (0 and 1 down, 2 and 3
// across), its turn button, and an icon for each buff.
void AddBuffArt(Art& a) {
  for (const auto& [id, across] : {std::pair{30081, false}, {30079, false}, {30080, true}, {30082, true}}) {
    Picture p = across ? Panel(120, 34) : Panel(34, 120);
    a.Put(id, p);
  }
  a.Put(30085, Button(12, 12, Rgb(200, 170, 60)));
  a.Put(30089, Button(12, 12, Rgb(240, 210, 90), 1));
  for (int32_t id = 30010; id <= 30057; ++id) {
    Picture icon(24, 24, Rgb(40 + id * 37 % 180, 40 + id * 53 % 180, 40 + id * 71 % 180));
    icon.Rim(0, 0, 24, 24, Rgb(20, 20, 20));
    icon.Disc(12, 12, 6, Rgb(250, 250, 240));
    a.Put(id, icon);
  }
}

// The quest arrow: one picture per direction from 4500 (0 north, then
// clockwise), a whole arrow (a broad head on a shaft, outlined in dark red)
// on a transparent square, so that its direction reads at a glance.
void AddQuestArrowArt(Art& a) {
  constexpr int32_t kSide = 32;
  static constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  for (int32_t d = 0; d < 8; ++d) {
    const double len = std::sqrt(double(kDx[d] * kDx[d] + kDy[d] * kDy[d]));
    const double ux = kDx[d] / len, uy = kDy[d] / len;
    // Along the direction (t) and across it (u), from the square's middle.
    const auto inside = [&](double x, double y) {
      const double t = x * ux + y * uy, u = std::abs(x * uy - y * ux);
      const bool head = t >= 1 && t <= 14 && u <= (14 - t) * 0.8;
      const bool shaft = t >= -13 && t < 2 && u <= 2.5;
      return head || shaft;
    };
    Picture p(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const double rx = x + 0.5 - kSide / 2.0, ry = y + 0.5 - kSide / 2.0;
        if (inside(rx, ry)) {
          p.Fill(x, y, x + 1, y + 1, Rgb(230, 60, 40));
          continue;
        }
        bool edge = false;
        for (int32_t k = 0; k < 8 && !edge; ++k) edge = inside(rx + kDx[k] * 1.2, ry + kDy[k] * 1.2);
        if (edge) p.Fill(x, y, x + 1, y + 1, Rgb(90, 15, 10));
      }
    a.Put(4500 + d, p);
  }
}

// The tips window (its tip and notice marks, the small forms, the previous
// and next arrows and its check box) and the profile's small form.
void AddTipsAndProfileArt(Art& a) {
  a.Put(2506, Button(30, 14, Rgb(200, 170, 60)));
  a.Put(2514, Button(30, 14, Rgb(170, 90, 60)));
  a.Put(2507, Panel(60, 40));
  a.Put(2515, Panel(60, 40, Rgb(210, 180, 150)));
  a.Put(2508, Button(24, 16, Rgb(120, 140, 190)));
  a.Put(2509, Button(24, 16, Rgb(120, 140, 190)));
  for (int32_t id : {2510, 2511}) {
    Picture box(16, 16, Rgb(235, 230, 215));
    box.Rim(0, 0, 16, 16, kRim);
    if (id == 2511) box.Fill(4, 4, 12, 12, Rgb(40, 120, 40));
    a.Put(id, box);
  }
  a.Put(2516, Panel(60, 40, Rgb(200, 210, 230)));
}

// The fighting-style window 2110 (its controls reach (277, 200)) with its
// mode toggles, buttons (cancel, apply, default, okay) and small form 2131.
void AddFightingStyleArt(Art& a) {
  Picture p = Panel(290, 210);
  p.Fill(92, 107, 198, 121, Rgb(150, 130, 90));
  p.Fill(92, 150, 198, 164, Rgb(150, 130, 90));
  a.Put(2110, p);
  a.Buttons({2111, 2112, 2113}, 40, 18, Rgb(120, 160, 120));
  a.Buttons({2114, 2115, 2116}, 40, 18, Rgb(160, 120, 120));
  a.Buttons({2119, 2120, 2121}, 56, 22, Rgb(170, 90, 80));
  a.Buttons({2122, 2123, 2124}, 56, 22, Rgb(90, 150, 90));
  a.Buttons({2125, 2126, 2127}, 56, 22, Rgb(150, 150, 90));
  a.Buttons({2128, 2129, 2130}, 56, 22, Rgb(90, 120, 170));
  a.Put(2131, Panel(60, 40));
}

// The server's menus: the item menu 2320 (300 x 130 at least), its check
// box 5002/5003 and the string menu's cancel 5200/5201 and accept
// 5042/5043.
void AddServerMenuArt(Art& a) {
  a.Put(2320, Panel(300, 130));
  for (int32_t id : {5002, 5003}) {
    Picture box(16, 16, Rgb(235, 230, 215));
    box.Rim(0, 0, 16, 16, kRim);
    if (id == 5003) box.Fill(4, 4, 12, 12, Rgb(160, 40, 40));
    a.Put(id, box);
  }
  a.Buttons({5200, 5201}, 80, 24, Rgb(170, 90, 80));
  a.Buttons({5042, 5043}, 80, 24, Rgb(90, 150, 90));
}

// The party window's title pieces, the chat window's frame and its OK
// button, the filter page's list, field and buttons, the macro page's
// argument field, and the course map's overview.
void AddOtherWindowArt(Art& a) {
  a.Put(202, Panel(20, 40));
  a.Put(203, Panel(20, 40));
  a.Put(2643, Panel(300, 200));
  a.Buttons({2714, 2715}, 40, 20, Rgb(90, 150, 90));
  Picture list = Panel(170, 130, kWell);
  a.Put(2433, list);
  a.Put(2446, Panel(160, 20, kWell));
  a.Buttons({2450, 2451}, 60, 20, Rgb(90, 150, 90));
  a.Buttons({2455, 2454}, 60, 20, Rgb(170, 90, 80));
  a.Buttons({2472, 2473}, 60, 20, Rgb(120, 140, 190));
  // The map window's compass, drawn in its lower right corner over the
  // map: a ring and its four points on a clear ground.
  Picture compass(32, 32);
  compass.Disc(16, 16, 12, kRim);
  compass.Disc(16, 16, 10, 0);
  compass.Fill(15, 2, 17, 30, kRim);
  compass.Fill(2, 15, 30, 17, kRim);
  compass.Fill(15, 2, 17, 8, Rgb(200, 40, 30));
  a.Put(5021, compass);
}

// The mahjong table: the board 11264 (670 x 670, the window's size), the
// panel 11265 (its rows at y 80 to 200 and its boxes at 430 and 470), the
// dice 11280..11285, the dealer's seat marks 11300..11303, the wall break
// 11320, the chip 11321, the tiles 11340 (face down) and their faces, the
// panel's buttons 11390 and 11392, its boxes 9720 and 9723, the thumb 9780
// and the own-tile box 11400 and 11410.
void AddMahjongArt(Art& a) {
  Picture board(670, 670, Rgb(30, 110, 60));
  board.Rim(0, 0, 670, 670, Rgb(90, 60, 30));
  board.Rim(1, 1, 669, 669, Rgb(90, 60, 30));
  board.Fill(150, 150, 520, 520, Rgb(40, 130, 70));
  a.Put(11264, board);
  a.Put(11265, Panel(200, 510));
  for (int32_t v = 1; v <= 6; ++v) {
    Picture die(20, 20, Rgb(245, 245, 240));
    die.Rim(0, 0, 20, 20, Rgb(40, 40, 40));
    for (int32_t k = 0; k < v; ++k) die.Fill(3 + (k % 3) * 5, 4 + (k / 3) * 8, 6 + (k % 3) * 5, 7 + (k / 3) * 8, Rgb(20, 20, 20));
    a.Put(11279 + v, die);
  }
  for (int32_t s = 0; s < 4; ++s) {
    Picture mark(24, 24);
    mark.Disc(12, 12, 11, Rgb(200, 60 + s * 40, 60));
    a.Put(11300 + s, mark);
  }
  Picture wall(20, 20);
  wall.Disc(10, 10, 9, Rgb(240, 200, 60));
  a.Put(11320, wall);
  Picture chip(12, 12);
  chip.Disc(6, 6, 5, Rgb(220, 40, 40));
  a.Put(11321, chip);
  for (int32_t t = 0; t <= 42; ++t) {
    Picture tile(18, 24, t == 0 ? Rgb(60, 120, 170) : Rgb(245, 240, 225));
    tile.Rim(0, 0, 18, 24, Rgb(40, 40, 40));
    if (t > 0) tile.Fill(5, 6, 13, 18, Rgb(40 + t * 5, 160 - t * 3, 60 + t * 4));
    a.Put(11340 + t, tile);
  }
  a.Buttons({11390, 11391, 11392}, 160, 30, Rgb(170, 150, 110));
  for (int32_t id : {9720, 9723, 11400, 11410}) {
    Picture box(16, 16, Rgb(235, 230, 215));
    box.Rim(0, 0, 16, 16, kRim);
    if (id == 9723 || id == 11410) box.Fill(4, 4, 12, 12, Rgb(40, 120, 40));
    a.Put(id, box);
  }
  a.Put(9780, Button(14, 16, Rgb(150, 150, 190)));
}

void AddAll(Art& a) {
  AddStatusArt(a);
  AddPaperdollArt(a);
  AddContainerArt(a);
  AddTradeArt(a);
  AddAmountArt(a);
  AddBuffArt(a);
  AddQuestArrowArt(a);
  AddTipsAndProfileArt(a);
  AddFightingStyleArt(a);
  AddServerMenuArt(a);
  AddOtherWindowArt(a);
  AddMahjongArt(a);
}

}  // namespace

void AddSampleWindowArt(std::vector<IndexedRecord>& gumps) {
  Art a(gumps);
  AddAll(a);
}

std::vector<SampleGumpSize> SampleWindowArtSizes() {
  std::vector<IndexedRecord> scratch;
  Art a(scratch);
  AddAll(a);
  return a.sizes_;
}

}  // namespace testsupport
