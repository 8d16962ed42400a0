/*
 * Draws a small map of the cells around the player and shows it, turned diagonally, inside a frame
 * art. Render fills one colour and one height per cell in a fixed order, land, then statics, then
 * items, where the height buffer decides what covers what; Compose then lays the result into the
 * display image and BlinkPlayerMark toggles its centre pixel. A per-frame tick drives refresh and
 * blinking, while the mouse handlers tell a drag from a double click, which swaps the window size.
 * The single open radar is held in g_Radar, which the constructor and destructor maintain.
 */
#include "windows/radar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/remap.h"
#include "core/report.h"
#include "core/window_state.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/land_blit.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "windows/game_windows.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still names that window.
CRadarGump* g_Radar = nullptr;

// The same near-black, one step of 31 per channel, in the two display formats. Compose lets the
// map show only where the frame art has this value.
constexpr uint16_t kKey555 = 0x0421;
constexpr uint16_t kKey565 = 0x0841;
constexpr uint16_t kLightGrey = (30 << 10) | (30 << 5) | 30;  // RGB 243, 243, 243
// Above every effective height: nothing is drawn over a tree's canopy.
constexpr int16_t kFoliageMark = INT16_MAX;
// Lies above 0x3FFF, so the colour pass of BuildLand turns such a cell into the key colour.
constexpr uint16_t kVoidTile = 0x8001;
constexpr uint32_t kRoofFlag = 0x10000000;
constexpr uint32_t kWallFlag = 0x10;
constexpr uint32_t kFoliageFlag = 0x20000;

// The remainder is never negative: -3 with m = 10 gives 7. An m of zero or less gives 0 instead of
// dividing by it.
int32_t FloorMod(int32_t a, int32_t m) {
  if (m <= 0) return 0;
  const int32_t r = a % m;
  return r < 0 ? r + m : r;
}
// Rounds down on both sides of zero, so -1 and -8 give -1 and -9 gives -2; plain division would
// put -1 in block 0.
int32_t FloorDiv8(int32_t a) { return a >= 0 ? a / 8 : -((7 - a) / 8); }

// Each channel times factor / 1000. A factor above 1000 is first limited so
// that no channel passes 31; a black colour has nothing to limit.
uint16_t Scale(uint16_t colour, int32_t factor) {
  // With a brightest channel of 25, a factor of 1400 is cut to 31000 / 25 = 1240. All channels
  // grow by the same factor, so the tint does not shift as it would if each were capped alone.
  int32_t r = (colour >> 10) & 31, g = (colour >> 5) & 31, b = colour & 31;
  if (factor > 1000) {
    const int32_t top = std::max({r, g, b});
    if (top > 0) factor = std::min(factor, 31000 / top);
  }
  if (factor < 0) factor = 0;
  r = std::min(31, r * factor / 1000);
  g = std::min(31, g * factor / 1000);
  b = std::min(31, b * factor / 1000);
  return uint16_t(r << 10 | g << 5 | b);
}

// Through the world view's darkness table at `level` (0..31), then into the
// display's form.
uint16_t Light(uint16_t colour, int32_t level) {
  // The level is used as an index without a check; Render limits it to 0..31 beforehand.
  const uint8_t* t = DarknessTable[level];
  const uint16_t lit =
      uint16_t(t[(colour >> 10) & 31] << 10 | t[(colour >> 5) & 31] << 5 | t[colour & 31]);
  // In the 555 form the top bit is set, so even black is not 0, the value that HitTest treats as
  // outside the window.
  return IsUse565() ? ConvertTo565(lit) : uint16_t(lit | 0x8000);
}

// The table colour of a static or item graphic with its hue; -1 (nothing to
// draw) when the index lies beyond the table. An entry of 0 is black and
// covers what lies under it like any other colour.
int32_t ObjectColour(const std::vector<uint16_t>& table, int32_t graphic, uint16_t hue) {
  const int64_t index = int64_t(graphic) + 0x4000;
  if (index < 0 || index >= int64_t(table.size())) return -1;
  uint16_t c = table[size_t(index)];
  // Hues count from 1, so hue 1 takes ramp 0. Only the red channel of the table colour picks the
  // step on the ramp.
  if (hue != 0) {
    if (const uint16_t* ramp = HueColoursOf(int32_t(hue & 0x3FFF) - 1)) c = ramp[(c >> 10) & 31];
  }
  if ((c & 0x7FFF) == 0x7FFF) c = kLightGrey;
  return uint16_t(c & 0x7FFF);
}

// The remap table numbers statics from 0x4000 up, so the offset is added for the lookup and taken
// off the result.
int32_t RemapStatic(int32_t graphic) {
  const int32_t id = graphic + 0x4000;
  if (g_ArtDefRemap && g_ArtDefRemap->Contains(id)) return (g_ArtDefRemap->Lookup(id, 0) & 0xFFFF) - 0x4000;
  return graphic;
}

// Statics in these ranges, ends included, are drawn at 1.28 times their colour by BuildStatics.
bool IsBrightened(int32_t g) {
  static constexpr int32_t kRanges[][2] = {
      {4846, 4892},   {4974, 4974},   {4990, 4994},   {5465, 5465},   {6039, 6044},
      {8710, 8748},   {8762, 8777},   {11070, 11109}, {12950, 12953}, {13371, 13420},
      {13422, 13445}, {13456, 13483}, {13493, 13525}, {13549, 13616}};
  for (const auto& r : kRanges)
    if (g >= r[0] && g <= r[1]) return true;
  return false;
}

// These land tiles keep their plain table colour; BuildLand applies no slope shading to them.
bool IsExceptedLand(int32_t t) {
  return (t >= 168 && t <= 171) || t == 310 || t == 311 || (t >= 500 && t <= 503);
}

// A cell's offset from the tree's own cell, in world x and y. The three canopy shapes below have
// 17 cells each and reach at most two cells out.
struct Offset {
  int8_t dx, dy;
};
constexpr Offset kFoliage[3][17] = {
    {{0, 0}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-1, 0},
     {1, 0}, {2, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {-1, 2}, {0, 2}},
    {{0, 0}, {-1, -2}, {0, -2}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-2, 0}, {-1, 0},
     {1, 0}, {2, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {0, 2}, {1, 2}},
    {{0, 0}, {-1, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-1, 0},
     {1, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {-1, 2}, {1, 2}}};

int32_t RadarSizeValue(const CGump* radar) {
  return radar && radar->artId == CRadarGump::kLargeArt ? 101 : 100;
}

// Checks the art first because the constructor assumes usable dimensions.
CGump* CreateRadar(const GumpCreateRequest& request) {
  if (!CRadarGump::CanOpen(request.artId)) return nullptr;
  return new CRadarGump(request.x, request.y, request.artId);
}

// Refreshing comes first, since a rebuild redraws the centre pixel that the blink step saves and
// restores.
void RadarFrameTick() {
  if (CRadarGump* r = GetRadarGump()) r->RefreshIfDue();
  if (CRadarGump* r = GetRadarGump()) r->BlinkPlayerMark();
}

}  // namespace

CRadarGump* GetRadarGump() { return g_Radar; }

bool ParseRadarColours(std::span<const uint8_t> bytes, std::vector<uint16_t>& table) {
  table.assign(CRadarGump::kColourCount, 0);
  // Works in whole byte pairs, so an odd last byte is ignored.
  const size_t n = std::min(bytes.size() / 2, table.size());
  for (size_t i = 0; i < n; ++i) table[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return bytes.size() >= table.size() * 2;
}

void LoadRadarColours(std::vector<uint16_t>& table) {
  static bool reported = false;
  std::vector<uint8_t> bytes;
  std::FILE* f = FileManager::openFile("radarcol.mul", "rb");
  if (!f) {
    table.assign(CRadarGump::kColourCount, 0);
    return;
  }
  bytes.resize(size_t(CRadarGump::kColourCount) * 2);
  // Shrinks the buffer to the bytes actually read, which is how ParseRadarColours can tell that
  // the file was short.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  FileManager::closeFile(f);
  if (!ParseRadarColours(bytes, table) && !reported) {
    reported = true;
    ReportError("LoadRadarColours - radarcol.mul is short (%zu bytes)\n", bytes.size());
  }
}

bool CRadarGump::CanOpen(int32_t art) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(art, w, h);
  // Each map side is half the frame's, so a smaller art would leave a map with no cells.
  return w >= 2 && h >= 2;
}

CRadarGump::CRadarGump(int32_t x_, int32_t y_, int32_t art) : CGump(x_, y_, 0, nullptr, 2, 0, 0) {
  debugName = "radar gump";
  artId = art;
  GetGumpSizeCapped(art, W_, H_);
  w_ = W_ / 2;
  h_ = H_ / 2;
  width = W_;
  height = H_;
  rowStride = W_;
  minimizedWidth = 40;
  minimizedHeight = 20;
  map_.assign(size_t(w_) * size_t(h_), 0);
  heights_.assign(size_t(w_) * size_t(h_), 0);
  // One column and row larger than the map, because shading a cell reads its neighbours to the
  // east, south and south-east.
  landTile_.assign(size_t(w_ + 1) * size_t(h_ + 1), 0);
  landZ_.assign(size_t(w_ + 1) * size_t(h_ + 1), 0);
  art_.assign(size_t(W_) * size_t(H_), 0);
  if (W_ > 0 && H_ > 0) {
    DrawGump(SpanCopy, art, 0, 0, art_.data(), W_, H_);
    if (GumpImage* display = SetFrameImage(0, W_, H_)) display->pixels = art_;
  }
  if (GumpImage* mini = SetFrameImage(1, 40, 20)) std::fill(mini->pixels.begin(), mini->pixels.end(), 0x1414);
  LoadRadarColours(colours_);
  // Deleting the old radar runs its destructor, which clears g_Radar, so the new pointer must be
  // stored afterwards.
  if (g_Radar && g_Radar != this) delete g_Radar;
  g_Radar = this;
  RadarWindowGump = this;
  // Comes last because it needs the buffers, frame 0 and the colour table. rerender_ starts true,
  // so this first call cannot be skipped.
  Render();
}

CRadarGump::~CRadarGump() {
  if (g_Radar == this) g_Radar = nullptr;
}

uint16_t CRadarGump::KeyColour() const { return IsUse565() ? kKey565 : kKey555; }

void CRadarGump::Render() {
  int32_t px = g_WorldCentre.x, py = g_WorldCentre.y;
  if (g_PlayerObject) {
    px = g_PlayerObject->x;
    py = g_PlayerObject->y;
  }
  const int32_t light = GlobalLightLevel;
  const int32_t facet = GetCurrentFacet();
  // Items, statics and the season are not compared here; a change in those alone shows only after
  // RequestRerender.
  if (!rerender_ && px == lastX_ && py == lastY_ && light == lastLight_ && facet == lastFacet_)
    return;
  // Must be stored before the build steps, which read lastX_ to learn which part of the facet the
  // player is in.
  lastX_ = px;
  lastY_ = py;
  lastLight_ = light;
  lastFacet_ = facet;
  rerender_ = false;
  lastRenderMs_ = ClockNow();
  ++renders_;
  if (w_ <= 0 || h_ <= 0) return;

  // Light 20 with a personal level of 5 gives 15. A dead player gets 0, and so does a personal
  // level above the global one.
  int32_t level = light - PersonalLightLevel;
  if (level < 0 || (g_PlayerObject && g_PlayerObject->IsDead())) level = 0;
  level = std::min(level, 31);

  // The lowest possible height, so that nothing is hidden before the land is in.
  std::fill(heights_.begin(), heights_.end(), INT16_MIN);
  std::fill(map_.begin(), map_.end(), 0);
  // Puts the player's cell at column w_ / 2 and row h_ / 2.
  const int32_t x0 = px - w_ / 2, y0 = py - h_ / 2;
  BuildLand(x0, y0, level);
  BuildStatics(x0, y0, level);
  BuildItems(x0, y0, level);
  Compose();
  // Well past the blink threshold, so the next call shows the mark at once rather than leaving the
  // rebuilt image without it for some frames.
  blinkCounter_ = 100;
  BlinkPlayerMark();
}

void CRadarGump::BuildLand(int32_t x0, int32_t y0, int32_t level) {
  const int32_t wrapW = FacetWrapWidth(), wrapH = FacetWrapHeight();
  const int32_t fullW = FacetWidth(), fullH = FacetHeight();
  const int32_t blocksHigh = fullH / 8;
  // A facet may have a part beyond its wrap width. With the player there, cells outside that part
  // are void; elsewhere coordinates wrap around, so the map continues across the edge.
  const bool beyond = lastX_ >= wrapW;
  const int32_t lw = w_ + 1, lh = h_ + 1;
  // Land of the map and one more column and row, each block read once per
  // column of blocks it covers.
  for (int32_t c = 0; c < lw; ++c) {
    int32_t x = x0 + c;
    bool columnVoid = false;
    if (beyond) {
      columnVoid = x < wrapW || x >= fullW;
    } else {
      x = FloorMod(x, wrapW);
    }
    int32_t cachedBlock = -1;
    const uint8_t* block = nullptr;
    for (int32_t r = 0; r < lh; ++r) {
      int32_t y = y0 + r;
      const size_t at = size_t(r) * size_t(lw) + size_t(c);
      if (beyond) {
        if (columnVoid || y < 0 || y >= fullH) {
          landTile_[at] = kVoidTile;
          landZ_[at] = 0;
          continue;
        }
      } else {
        y = FloorMod(y, wrapH);
      }
      // Blocks are numbered down each column of blocks first, so one step in x skips blocksHigh
      // blocks.
      const int32_t number = (x / 8) * blocksHigh + y / 8;
      if (number != cachedBlock) {
        cachedBlock = number;
        block = GetMapBlock(number);
      }
      if (!block) {
        landTile_[at] = 0;
        landZ_[at] = 0;
        continue;
      }
      // A block has 4 leading bytes, then 64 cells of 3 bytes, row by row: tile low byte, tile
      // high byte, signed height. For x = 13 and y = 18 the cell is 2 * 8 + 5 = 21, at byte 4 + 63
      // = 67.
      const uint8_t* cell = block + 4 + size_t((y % 8) * 8 + x % 8) * 3;
      landTile_[at] = uint16_t(cell[0] | cell[1] << 8);
      landZ_[at] = int8_t(cell[2]);
    }
  }
  const uint16_t key = KeyColour();
  const bool remap = g_ArtDefRemap && g_ArtDefRemap->Size() > 0;
  for (int32_t r = 0; r < h_; ++r) {
    for (int32_t c = 0; c < w_; ++c) {
      const size_t at = size_t(r) * size_t(lw) + size_t(c);
      int32_t tile = landTile_[at];
      const int32_t z = landZ_[at];
      if (remap && tile <= 0x3FFF && g_ArtDefRemap->Contains(tile))
        tile = g_ArtDefRemap->Lookup(tile, 0) & 0xFFFF;
      const size_t out = size_t(r) * size_t(w_) + size_t(c);
      heights_[out] = int16_t(z);
      if (tile > 0x3FFF && tile != 2) {
        map_[out] = key;
        continue;
      }
      uint16_t colour = kLightGrey;
      if (tile != 2) {
        colour = colours_[size_t(tile)] & 0x7FFF;
        if (colour == 0x7FFF) colour = kLightGrey;
      }
      if (!IsExceptedLand(tile)) {
        int32_t v = 0;
        // The neighbours are passed as south-east, south, east. The result is a slope class, with
        // the steepness in v.
        const int32_t cls = ClassifyLandSlope(z, landZ_[at + size_t(lw) + 1], landZ_[at + size_t(lw)],
                                              landZ_[at + 1], 2, &v);
        // Each unit of v changes the brightness by 2 percent: v = 5 gives a factor of 900 or 1100,
        // and the cap of 20 gives 600 or 1400.
        v = std::min(v, 20);
        if (cls >= 1 && cls <= 4)
          colour = Scale(colour, 1000 - 20 * v);
        else if (cls >= 5 && cls <= 8)
          colour = Scale(colour, 1000 + 20 * v);
      }
      map_[out] = Light(colour, level);
    }
  }
}

void CRadarGump::BuildStatics(int32_t x0, int32_t y0, int32_t level) {
  const bool beyond = lastX_ >= FacetWrapWidth();
  const int32_t lastBlockX = FacetWidth() / 8 - 1, lastBlockY = FacetHeight() / 8 - 1;
  const int32_t blocksHigh = FacetHeight() / 8;
  const int32_t bx0 = std::max(0, FloorDiv8(x0)), by0 = std::max(0, FloorDiv8(y0));
  const int32_t bx1 = std::min(lastBlockX, FloorDiv8(x0) + w_ / 8);
  const int32_t by1 = std::min(lastBlockY, FloorDiv8(y0) + h_ / 8);
  const int32_t season = GetEffectiveSeason();
  // Canopies are left out only in seasons 3 and 4 with the option off; trees are then drawn as
  // ordinary one-cell statics.
  const bool canopies = !((season == 3 || season == 4) && !GetBoolOption(u"TreeCanopies"));
  // Turns a world cell into a buffer index, or returns false off the map and leaves the index
  // alone. Canopies need the test per cell, since a tree near the edge may lie only partly on the
  // map.
  auto inMap = [&](int32_t x, int32_t y, size_t& at) {
    const int32_t c = x - x0, r = y - y0;
    if (c < 0 || r < 0 || c >= w_ || r >= h_) return false;
    at = size_t(r) * size_t(w_) + size_t(c);
    return true;
  };
  for (int32_t bx = bx0; bx <= bx1; ++bx) {
    // Keeps only blocks on the player's side of the boundary: block 639 starts at 5112 and counts
    // as near, block 640 as beyond.
    if ((bx * 8 > 5112) != beyond) continue;
    for (int32_t by = by0; by <= by1; ++by) {
      int32_t length = 0;
      const uint8_t* bytes = GetStaticsBlock(bx * blocksHigh + by, &length, nullptr);
      if (!bytes || length <= 0) continue;
      // Records are 7 bytes: graphic, x and y within the block, signed height, hue. An incomplete
      // record at the end is not read.
      for (int32_t i = 0; i + 7 <= length; i += 7) {
        const uint8_t* rec = bytes + i;
        int32_t graphic = rec[0] | rec[1] << 8;
        const int32_t x = bx * 8 + rec[2], y = by * 8 + rec[3];
        const int32_t z = int8_t(rec[4]);
        const uint16_t hue = uint16_t(rec[5] | rec[6] << 8);
        graphic = RemapStatic(graphic);
        if (IsIgnoredGraphic(graphic)) continue;
        const uint32_t flags = StaticTileFlags(graphic);
        const StaticTileEntry* entry = GetStaticTileEntry(graphic);
        const int32_t tileHeight = entry ? entry->height : 0;
        int32_t effZ = z;
        // A roof counts from above its top, so z 20 with height 3 gives 24 and it covers what
        // stands below. A wall drops by one, so something else at the same z wins over it.
        if (flags & kRoofFlag) effZ += tileHeight + 1;
        if (flags & kWallFlag) effZ -= 1;
        const int32_t found = ObjectColour(colours_, graphic, hue);
        if (found < 0) continue;
        const uint16_t colour = uint16_t(found);
        if ((flags & kFoliageFlag) && canopies) {
          // Depends only on the tree itself, so a tree keeps its shape from one render to the
          // next. FloorMod is needed because the sum can be negative.
          const int32_t pattern = FloorMod(y + effZ + x + graphic, 3);
          for (const Offset& o : kFoliage[pattern]) {
            size_t at = 0;
            if (!inMap(x + o.dx, y + o.dy, at)) continue;
            // There is no height test here, so a canopy covers whatever was drawn before it,
            // including another canopy.
            heights_[at] = kFoliageMark;
            // Offset (-1, 2) gets a factor of 1600 and (2, -1) gets 400, so the canopy is brighter
            // on the left of the screen.
            map_[at] = Light(Scale(colour, 1000 + 200 * o.dy - 200 * o.dx), level);
          }
          continue;
        }
        int32_t cx = x, cy = y;
        // Roofs are drawn one cell north-west of their position; BuildItems does the same, so both
        // kinds line up.
        if (flags & kRoofFlag) {
          --cx;
          --cy;
        }
        size_t at = 0;
        // Only a lower static is rejected, so at equal heights the later record wins.
        if (!inMap(cx, cy, at) || effZ < heights_[at]) continue;
        uint16_t c = colour;
        if (IsBrightened(graphic)) c = Scale(c, 1280);
        // Height 5 gives a factor of 1300. Heights of 0 and of 20 or more leave the colour
        // unchanged.
        if (tileHeight > 0 && tileHeight < 20) c = Scale(c, 1000 + 60 * tileHeight);
        heights_[at] = int16_t(effZ);
        map_[at] = Light(c, level);
      }
    }
  }
}

void CRadarGump::BuildItems(int32_t x0, int32_t y0, int32_t level) {
  for (CItem* item : DynamicObjects()) {
    if (!item || !item->inWorldList) continue;
    int32_t graphic = RemapStatic(int32_t(item->graphic) + item->increment);
    if (IsIgnoredGraphic(graphic)) continue;
    int32_t cx = item->x, cy = item->y;
    if (StaticTileFlags(graphic) & kRoofFlag) {
      --cx;
      --cy;
    }
    const int32_t c = cx - x0, r = cy - y0;
    if (c < 0 || r < 0 || c >= w_ || r >= h_) continue;
    const size_t at = size_t(r) * size_t(w_) + size_t(c);
    // Runs after the statics and lets equal heights pass, so an item lying level with a static or
    // the land is visible. Its plain z is compared, without the roof and wall adjustments.
    if (item->z < heights_[at]) continue;
    const int32_t colour = ObjectColour(colours_, graphic, item->hue);
    if (colour < 0) continue;
    heights_[at] = item->z;
    map_[at] = Light(uint16_t(colour), level);
  }
}

void CRadarGump::Compose() {
  GumpImage* display = FrameImage(0);
  // The copy below writes art_.size() pixels, so the display must have exactly the frame's size.
  if (!display || display->width != W_ || display->height != H_) return;
  uint16_t* d = display->pixels.data();
  std::memcpy(d, art_.data(), art_.size() * sizeof(uint16_t));
  // The copy has wiped the mark, so the saved centre pixel no longer applies and must not be put
  // back.
  markShown_ = false;
  const uint16_t key = KeyColour();
  int32_t sx = W_ / 2 - 1, sy = 0;
  for (int32_t row = 0; row < h_ && sy < H_; ++row) {
    const uint16_t* src = map_.data() + size_t(row) * size_t(w_);
    // One map row fills two neighbouring diagonals. With a single pass every second diagonal would
    // keep the key colour, because each new row starts one pixel left and one down.
    for (int32_t pass = 0; pass < 2; ++pass) {
      const int32_t ty = sy + pass;
      // Steps k with 0 <= sx + k + 1 < W, ty + k + 1 < H and k + 1 < w.
      int32_t k = std::max(0, -(sx + 1));
      const int32_t end = std::min({w_ - 1, W_ - 1 - sx, H_ - 1 - ty});
      for (; k < end; ++k) {
        uint16_t& p = d[size_t(ty + k + 1) * size_t(W_) + size_t(sx + k + 1)];
        // Replacing only key pixels keeps the frame's border on top of the map. Column 0 of the
        // map is never shown, as k + 1 starts at 1.
        if (p == key) p = src[k + 1];
      }
    }
    sx -= 1;
    sy += 1;
  }
}

void CRadarGump::BlinkPlayerMark() {
  // Toggles on every fifth call. The mark is full white in the display's format, and the pixel
  // beneath it is saved so it can be restored.
  if (++blinkCounter_ < 5) return;
  blinkCounter_ = 0;
  GumpImage* display = FrameImage(0);
  if (!display || W_ <= 0 || H_ <= 0) return;
  uint16_t& centre = display->At(W_ / 2, H_ / 2);
  if (!markShown_) {
    savedCentre_ = centre;
    centre = IsUse565() ? 0xFFFF : 0x7FFF;
    markShown_ = true;
  } else {
    centre = savedCentre_;
    markShown_ = false;
  }
}

void CRadarGump::RefreshIfDue() {
  // The time is updated only by a real rebuild. While the player stands still each frame costs
  // just Render's comparison, and the first step afterwards is drawn at once; while walking, this
  // path rebuilds at most once per kRefreshMs.
  if (TickDiff(ClockNow(), lastRenderMs_) >= kRefreshMs) Render();
}

void CRadarGump::Draw(const GumpRect& rect) {
  // Frame 1 is the 40 pixel wide minimized image, so the stride has to change together with the
  // frame.
  currentFrame = minimized ? 1 : 0;
  rowStride = minimized ? 40 : W_;
  CGump::Draw(rect);
}

bool CRadarGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  if (!visible || !image || px < 0 || py < 0 || px >= image->width || py >= image->height)
    return false;
  // Pixels of 0 do not belong to the window, so its shape follows the frame art and not the
  // rectangle.
  return image->At(px, py) != 0;
}

void CRadarGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressPointX_ = px;
  pressPointY_ = py;
  pressed_ = true;
  BringToFront(0);
  // A second press while the first is still pending makes a double click; it takes effect on
  // release.
  if (clickState_ == 1) {
    clickState_ = 2;
  } else {
    clickState_ = 1;
    firstClickMs_ = ClockNow();
  }
}

void CRadarGump::HandleMouseTick() {
  if (clickState_ != 1) return;
  // Once the double-click time has passed, the next press counts as a first one again. A button
  // still held becomes a drag.
  if (TickDiff(ClockNow(), firstClickMs_) <= GetDoubleClickTime()) return;
  clickState_ = 0;
  if (pressed_) dragging_ = true;
}

void CRadarGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  // Up to 4 pixels of movement still counts as a click, so a slightly shaky double click works.
  if (clickState_ == 1 &&
      (std::abs(px - pressPointX_) > 4 || std::abs(py - pressPointY_) > 4)) {
    dragging_ = true;
    clickState_ = 0;
  }
  if (!pressed_) return;
  const int32_t w = minimized ? minimizedWidth : W_, h = minimized ? minimizedHeight : H_;
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  // The point is relative to the window, so its distance from the press point is the distance to
  // move: x 100, pressed at 30 and now at 37, gives 107.
  int32_t nx = x + px - pressPointX_, ny = y + py - pressPointY_;
  // At least 160 pixels stay on the screen each way.
  nx = std::min(std::max(nx, 160 - w), sw - 160);
  ny = std::min(std::max(ny, 160 - h), sh - 160);
  MoveBy(nx - x, ny - y, 1, nullptr, 0);
}

void CRadarGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed_ = false;
  SetCapturedGump(nullptr);
  // The release that ends a drag must not also switch the size.
  if (dragging_) {
    dragging_ = false;
    return;
  }
  // The state is reset before the call because the new radar's constructor deletes the old one; no
  // member may be touched after it.
  if (clickState_ == 2) {
    clickState_ = 0;
    // Closes this window and opens the other size in its place.
    OpenGumpByArtId(nullptr, kLargeArt, nullptr, 0, 0);
  }
}

// Redraws at once without waiting for the refresh interval. The request is needed, or Render would
// return early when the player, light and facet are unchanged.
void RedrawRadar() {
  if (CRadarGump* r = GetRadarGump()) {
    r->RequestRerender();
    r->Render();
  }
}

// The frame tick registered here is what keeps an open radar refreshing and blinking.
void RegisterRadarWindow() {
  RegisterGumpCreator(GumpFactoryRow::kRadar, &CreateRadar);
  RegisterRadarSizeValue(&RadarSizeValue);
  RegisterGumpFrameTick(&RadarFrameTick, GumpFrameStep::kBeforeUpdate);
}
