/*
 * Shows a map item as a window with numbered pins joined by lines, and lets the player add, move
 * and remove pins while edit mode is on. A run-length file is counted into a density grid and
 * coloured to make the overview background, which is kept in base_ so that RenderMap can restore
 * it cheaply and draw the pins on top. Mouse presses, moves, ticks and releases form one state
 * machine over clickState, held, selectedPin and draggedPin. Each finished edit is sent to the
 * server and also applied to the local pin list, while edit mode is only requested here.
 */
#include "windows/course_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/data_files.h"
#include "core/process.h"
#include "core/session.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kFillArt = 5170, kPinArt = 5020, kClearArt = 5018;
constexpr int32_t kEditOffArt = 5016, kEditOnArt = 5017;
constexpr int32_t kDensityHue = 349;
constexpr uint16_t kLineColour = 0x7FFF;
// The chart area starts at this corner of the frame. InMapArea and the size set in the constructor
// repeat these margins as plain numbers, so they must change together.
constexpr int32_t kAreaLeft = 24, kAreaTop = 31;

uint32_t ReadU32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Half the pin art serves twice: it centres the picture on its pin, and it is the reach within
// which the pointer counts as being on that pin.
int32_t PinHalfWidth() { return GumpArtWidth(kPinArt) / 2; }
int32_t PinHalfHeight() { return GumpArtHeight(kPinArt) / 2; }

}  // namespace

// ---- the overview file ----------------------------------------------------------------------

int32_t CountOverviewDensity(std::span<const uint8_t> file, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2, int32_t areaWidth, int32_t areaHeight,
                             std::vector<uint8_t>& counts) {
  // A negative side counts as zero, so a bad area gives an empty grid instead of a huge
  // allocation. The early returns give 1, never 0, because callers divide by the result.
  const size_t cells = size_t(std::max(areaWidth, 0)) * size_t(std::max(areaHeight, 0));
  counts.assign(cells, 0);
  if (file.size() < 8 || cells == 0) return 1;
  // The file opens with its width and height as little-endian 32-bit values. After them each byte
  // is one run: the high bit marks a set run and the low seven bits give its length.
  const int64_t w = ReadU32LE(file.data()), h = ReadU32LE(file.data() + 4);
  if (w == 0 || h == 0) return 1;
  // Wide arithmetic: the file's sizes are any u32.
  const int64_t fx0 = int64_t(x1) * w / 5120, fx1 = int64_t(x2) * w / 5120;
  const int64_t fy0 = int64_t(y1) * h / 4096, fy1 = int64_t(y2) * h / 4096;
  // A rectangle thinner than one file pixel would have span 0 and divide by zero below, so it is
  // taken as 1.
  const int64_t spanX = fx1 - fx0 != 0 ? fx1 - fx0 : 1, spanY = fy1 - fy0 != 0 ? fy1 - fy0 : 1;
  // Cells per file pixel, in 1/256 steps. With an area 200 wide over 400 file columns, sx is 200 *
  // 256 / 400 = 128, so file column 3 falls in cell (3 * 128) >> 8 = 1.
  const int64_t sx = int64_t(areaWidth) * 256 / spanX, sy = int64_t(areaHeight) * 256 / spanY;
  // The cell column of every file column of the rectangle, when the
  // rectangle is narrow enough to tabulate (it always is for a real file).
  std::vector<int32_t> cellOfColumn;
  const int64_t tabulated = std::min<int64_t>(fx1 - fx0, int64_t{1} << 20);
  if (tabulated > 0) {
    cellOfColumn.resize(size_t(tabulated));
    for (int64_t c = 0; c < tabulated; ++c) {
      const int64_t cx = (c * sx) >> 8;
      cellOfColumn[size_t(c)] = cx < areaWidth ? int32_t(cx) : -1;
    }
  }
  int64_t column = 0, row = 0;
  const uint8_t* p = file.data() + 8;
  const uint8_t* const end = file.data() + file.size();
  for (; p < end && row < h; ++p) {
    const uint8_t b = *p;
    int64_t length = b & 0x7F;
    // A clear run only moves the position, and what passes the row's end carries into the next
    // row: at width 100, column 95 plus 10 becomes column 5 one row down.
    if ((b & 0x80) == 0) {
      column += length;
      if (column >= w) {
        column -= w;
        ++row;
      }
      continue;
    }
    while (length > 0 && row < h) {
      // A set run is cut at the row's end so that each piece lies in one row. In a file narrower
      // than a run, a clear run can leave column past the width even after wrapping; a piece of 1
      // then keeps the loop advancing.
      const int64_t piece = column < w ? std::min(length, w - column) : 1;
      if (row >= fy0 && row < fy1) {
        // Only the part of the piece inside the wanted rectangle is counted. The pieces outside it
        // still have to be walked, since a run's position is known only from the runs before it.
        const int64_t from = std::max(column, fx0), to = std::min(column + piece, fx1);
        if (from < to) {
          const int64_t cy = (row * sy - fy0 * sy) >> 8;
          if (cy >= 0 && cy < areaHeight) {
            uint8_t* line = counts.data() + size_t(cy) * size_t(areaWidth);
            for (int64_t c = from; c < to; ++c) {
              const int64_t offset = c - fx0;
              const int64_t cx =
                  offset < tabulated ? cellOfColumn[size_t(offset)] : (offset * sx) >> 8;
              if (cx < 0 || cx >= areaWidth) continue;
              uint8_t& cell = line[cx];
              // The count stops at 255 instead of wrapping to 0, which would turn the densest
              // cells blank.
              cell = uint8_t(cell + (cell < 255));
            }
          }
        }
      }
      column += piece;
      length -= piece;
      if (column >= w) {
        column = 0;
        ++row;
      }
    }
  }
  int32_t greatest = 1;
  for (uint8_t c : counts) greatest = std::max<int32_t>(greatest, c);
  return greatest;
}

// The ramp is read backwards: the greatest count takes entry 0 and lower counts move towards entry
// 31. With greatest 4, a count of 1 takes 31 * 3 / 4 = 23. The count must lie within 0 to
// greatest, or the index leaves the ramp.
uint16_t DensityColour(int32_t count, int32_t greatest) {
  const uint16_t* ramp = HueColoursOf(kDensityHue);
  if (!ramp || greatest < 1) return 0;
  const uint16_t p = ramp[31 * (greatest - count) / greatest];
  // For 565 screens red and green move up one bit while the five blue bits stay, which leaves the
  // lowest green bit 0.
  return IsUse565() ? uint16_t(((p & 0x7FE0) << 1) | (p & 0x1F)) : p;
}

bool IsAcceptableCourseArea(int32_t w, int32_t h) {
  // Before the screen buffer exists the game area's size stands for it.
  const int32_t bw = ScreenBufferWidth() > 0 ? ScreenBufferWidth() : GetScreenWidth();
  const int32_t bh = ScreenBufferHeight() > 0 ? ScreenBufferHeight() : GetScreenHeight();
  return w > 0 && h > 0 && w <= bw && h <= bh;
}

// ---- window -------------------------------------------------------------------------------

CCourseGump::CCourseGump(int32_t x_, int32_t y_, int32_t art, CMapItem* map,
                         const uint16_t (&v)[6])
    : CGump(x_, y_, 0, map, 2, 0, 0) {
  debugName = "Course gump";
  artId = art;
  std::copy(std::begin(v), std::end(v), values);
  if (art == kOverviewArt) {
    // The extra 44 is the 24 pixel left margin plus 20 on the right; the extra 61 is 31 above the
    // chart and 30 below. Other arts take the size of their own picture.
    width = AreaWidth() + 44;
    height = AreaHeight() + 61;
  } else {
    GetGumpSize(art, width, height);
  }
  // The frame images are allocated from these sizes, so missing art still gives one pixel and an
  // oversized area is cut to the image limit.
  width = std::clamp(width, 1, kMaxGumpImageSide);
  height = std::clamp(height, 1, kMaxGumpImageSide);
  rowStride = width;
  SetFrameImage(0, width, height);
  minimizedWidth = 40;
  minimizedHeight = 20;
  if (GumpImage* small = SetFrameImage(1, 40, 20))
    std::fill(small->pixels.begin(), small->pixels.end(), uint16_t{0x1414});
  clearButton = new CButtonGump(width / 2 - 55, height - 24, 0, CButtonGump::kPush, 0,
                                &OnMapClearClicked, kClearArt, kClearArt, 0);
  // The clear button stays hidden until UpdateEditControls finds edit mode on.
  clearButton->visible = 0;
  clearButton->Link(this);
  editToggle = new CButtonGump(width / 2 - 70, 5, 0, CButtonGump::kToggle, 0, &OnMapEditToggled,
                               kEditOffArt, kEditOnArt, 0);
  editToggle->Link(this);
  if (map) map->mapWindow = LiveRef<CGump>(this);
  RenderMap();
}

CCourseGump::~CCourseGump() {
  CMapItem* map = Map();
  // Leaving an editable map leaves edit mode, except while everything is
  // torn down.
  if (editMode && map && !g_Quitting && !IsExiting()) SendPin(6, 0, 0, 0);
  // The map may already point to another window opened for it, so the link is cleared only while
  // it still names this one.
  if (map && map->mapWindow.Get() == this) map->mapWindow.Reset();
}

CMapItem* CCourseGump::Map() const {
  CWorldObject* o = owner.Get();
  return o && o->IsMapItem() ? static_cast<CMapItem*>(o) : nullptr;
}

// The bounds are exclusive, so an area 200 wide accepts x from 24 to 223. A pin released outside
// these limits is removed, not moved.
bool CCourseGump::InMapArea(int32_t px, int32_t py) const {
  return px > 23 && px < AreaWidth() + 24 && py > 30 && py < AreaHeight() + 31;
}

// Tells the server only. The local pin list is changed separately through EditPins, and the two
// calls do not always carry the same action, as HandleLeftButtonUp shows.
void CCourseGump::SendPin(uint8_t action, uint8_t index, int32_t px, int32_t py) {
  CMapItem* map = Map();
  if (!map) return;
  PacketBuffer p;
  BuildMapPinCommand(p, map->serial, action, index, px, py);
  SendToMainConnection(p);
}

// The costly step, as it walks the whole overview file. RenderMap calls it only when base_ does
// not match the frame's size, and otherwise copies the saved result.
void CCourseGump::BuildBaseImage() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), 0);
  if (artId == kOverviewArt) {
    DrawNineSliceFill(kFillArt, *image, 0);
    std::vector<uint8_t> counts;
    int32_t greatest = 1;
    {
      CMappedFile file(MakeDataFilePath("mzadovop.rle"));
      const uint8_t* view = file.Map(false);
      ++overviewWalks;
      // A file that cannot be mapped becomes an empty span. The count then leaves each cell at
      // zero and the window shows the plain fill.
      const std::span<const uint8_t> bytes =
          view ? std::span<const uint8_t>(view, size_t(std::max(file.Size(), 0)))
               : std::span<const uint8_t>();
      greatest = CountOverviewDensity(bytes, values[0], values[1], values[2], values[3],
                                      AreaWidth(), AreaHeight(), counts);
    }
    // One colour for each possible count, worked out once instead of for each pixel. Entry 0 is
    // never drawn, since empty cells keep the fill behind them.
    std::vector<uint16_t> palette(size_t(greatest) + 1, 0);
    for (int32_t c = 1; c <= greatest; ++c) palette[size_t(c)] = DensityColour(c, greatest);
    const int32_t aw = AreaWidth(), ah = AreaHeight();
    for (int32_t cy = 0; cy < ah; ++cy) {
      const int32_t py = kAreaTop + cy;
      if (py >= image->height) break;
      const uint8_t* line = counts.data() + size_t(cy) * size_t(aw);
      for (int32_t cx = 0; cx < aw; ++cx) {
        const int32_t px = kAreaLeft + cx;
        if (px >= image->width) break;
        if (line[cx] != 0) image->At(px, py) = palette[line[cx]];
      }
    }
  } else {
    DrawGump(SpanCopyTransparent, artId, 0, 0, image->pixels.data(), image->width, image->height);
  }
  DrawGump(SpanCopyTransparent, kOverviewArt, width - GumpArtWidth(kOverviewArt) - 26,
           height - GumpArtHeight(kOverviewArt) - 34, image->pixels.data(), image->width,
           image->height);
  base_ = image->pixels;
}

void CCourseGump::DrawPins(GumpImage& image) {
  CMapItem* map = Map();
  const size_t count = map ? map->PinCount() : 0;
  for (size_t i = 0; i + 1 < count; ++i) {
    // While a middle pin is dragged it is out of the list, so its two neighbours have become
    // adjacent. With pins A, B, C and B dragged, the list is A, C and segment 0 would join them;
    // it is left out because DrawBand draws A and C to the pointer instead.
    if (insideFlag && draggedPin > 0 && neighbourCount == 2 && int32_t(i) == draggedPin - 1)
      continue;
    const auto& a = map->PinAt(i);
    const auto& b = map->PinAt(i + 1);
    DrawLine16(a.x, a.y, b.x, b.y, kLineColour, image);
  }
  const GumpRect whole{0, 0, image.width, image.height};
  const int32_t hw = PinHalfWidth(), hh = PinHalfHeight();
  for (size_t i = 0; i < count; ++i) {
    const auto& pin = map->PinAt(i);
    const int32_t px = pin.x, py = pin.y;
    // A pin on the last column of the area is drawn one pixel further left.
    const int32_t left = px - hw - (px == AreaWidth() + 23 ? 1 : 0);
    DrawGump(SpanCopyTransparent, kPinArt, left, py - hh, image.pixels.data(), image.width,
             image.height);
    const std::string label = std::to_string(i + 1);
    const int32_t digits = int32_t(label.size());
    // The number stands to the left of its pin unless it would run off the edge. Two digits need x
    // of at least 47: at 40 the label goes right to 45, at 100 it goes left to 68.
    const int32_t tx = px < digits * 16 + 15 ? px + 5 : px - digits * 16;
    DrawAsciiText(tx, py - 5, 3, 0, label, image.pixels.data(), image.width, whole);
  }
  if (highlight)
    DrawGump(SpanTranslucentTransparent, kPinArt, highlightX - hw, highlightY - hh,
             image.pixels.data(), image.width, image.height);
}

// Rebuilds the whole frame, which also wipes any drag lines. During a drag backup_ must therefore
// be taken again after each call, or DrawBand restores an outdated picture.
void CCourseGump::RenderMap() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  if (base_.size() != image->pixels.size()) BuildBaseImage();
  else std::memcpy(image->pixels.data(), base_.data(), base_.size() * sizeof(uint16_t));
  DrawPins(*image);
}

void CCourseGump::UpdateEditControls() {
  if (editToggle && IsValidObject(editToggle)) {
    editToggle->SetState(editMode ? 1 : 0);
    // The two toggle arts may differ in width, so the button is centred again for the one now
    // shown.
    editToggle->x = width / 2 - GumpArtWidth(editMode ? kEditOnArt : kEditOffArt) / 2;
  }
  if (clearButton && IsValidObject(clearButton)) clearButton->visible = editMode ? 1 : 0;
}

// Inserts a pin into a line when the click is close to one, and otherwise appends it at the click.
// Nothing happens outside edit mode, outside the chart area or once kMaxPins is reached.
void CCourseGump::AddPinAt(int32_t px, int32_t py) {
  CMapItem* map = Map();
  if (!map || !editMode || map->PinCount() >= size_t(kMaxPins) || !InMapArea(px, py)) return;
  // A line must be less than 10 pixels away. Later ones must be strictly nearer, so on a tie the
  // earlier line wins.
  int64_t best = 10;
  int32_t segment = 0, midX = 0, midY = 0;
  for (size_t i = 0; i + 1 < map->PinCount(); ++i) {
    const int64_t x1 = map->PinAt(i).x, y1 = map->PinAt(i).y;
    int64_t x2 = map->PinAt(i + 1).x, y2 = map->PinAt(i + 1).y;
    // Two pins on the same spot give no direction, so the end is shifted by one pixel; halving the
    // sum below drops that pixel again.
    if (x1 == x2 && y1 == y2) ++x2, ++y2;
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const int64_t length = std::max<int64_t>(int64_t(std::sqrt(double(dx * dx + dy * dy))), 1);
    // The cross product over the length is the distance from the line, and the two dot products
    // below measure the way from each end. For a line from (100,100) to (200,100) and a click at
    // (150,104), d is 4 and both ways are 50, under the length of 100, so the click lies beside
    // the line and not past an end.
    const int64_t d = std::llabs(((y1 - py) * dx - (x1 - px) * dy) / length);
    const int64_t along = std::llabs((dx * (px - x1) + dy * (py - y1)) / length);
    const int64_t back = std::llabs((dx * (x2 - px) + dy * (y2 - py)) / length);
    if (along < length && back < length && d < best) {
      best = d;
      segment = int32_t(i) + 1;
      midX = int32_t((x1 + x2) / 2);
      midY = int32_t((y1 + y2) / 2);
    }
  }
  if (segment > 0) {
    // The new pin goes to the middle of the line, not to the click: in the example above it
    // becomes index 1 at (150,100).
    SendPin(2, uint8_t(segment), midX, midY);
    map->EditPins(2, segment, uint16_t(midX), uint16_t(midY));
  } else {
    SendPin(1, 0, px, py);
    map->EditPins(1, 0, uint16_t(px), uint16_t(py));
  }
  RenderMap();
}

void CCourseGump::HandleMouseOver(int32_t px, int32_t py) {
  CMapItem* map = Map();
  if (!map || !editMode || map->PinCount() >= size_t(kMaxPins)) {
    ResetCursorForKind(0);
    return;
  }
  const int32_t hw = PinHalfWidth(), hh = PinHalfHeight();
  for (size_t i = 0; i < map->PinCount(); ++i) {
    const auto& pin = map->PinAt(i);
    // Over an existing pin a press would select that pin, so no new insertion point is looked for.
    if (std::abs(px - pin.x) <= hw && std::abs(py - pin.y) <= hh) {
      ResetCursorForKind(0);
      return;
    }
  }
  int64_t best = 10;
  bool found = false;
  int16_t hx = 0, hy = 0;
  for (size_t i = 0; i + 1 < map->PinCount(); ++i) {
    const int64_t x1 = map->PinAt(i).x, y1 = map->PinAt(i).y;
    const int64_t x2 = map->PinAt(i + 1).x, y2 = map->PinAt(i + 1).y;
    // A cheap box test skips distant lines before the square root.
    if (px < std::min(x1, x2) - 9 || px > std::max(x1, x2) + 9 || py < std::min(y1, y2) - 9 ||
        py > std::max(y1, y2) + 9)
      continue;
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const int64_t length = std::max<int64_t>(int64_t(std::sqrt(double(dx * dx + dy * dy))), 1);
    const int64_t d = std::llabs(((y1 - py) * dx - (x1 - px) * dy) / length);
    const int64_t along = (dx * (px - x1) + dy * (py - y1)) / length;
    const int64_t back = (dx * (x2 - px) + dy * (y2 - py)) / length;
    if (along < length && back < length && d < best) {
      best = d;
      found = true;
      // The same midpoint that AddPinAt would use, so the translucent pin previews where a click
      // would insert.
      hx = int16_t((x1 + x2) / 2);
      hy = int16_t((y1 + y2) / 2);
    }
  }
  if (found) {
    // Drawing again costs a full frame copy, so it is done only when the preview appears or moves.
    const bool moved = !highlight || hx != highlightX || hy != highlightY;
    highlight = 1;
    highlightX = hx;
    highlightY = hy;
    if (moved) RenderMap();
  } else if (highlight) {
    highlight = 0;
    RenderMap();
  }
}

void CCourseGump::BeginPinDrag(int32_t px, int32_t py) {
  CMapItem* map = Map();
  if (!map || !editMode || selectedPin < 0 || size_t(selectedPin) >= map->PinCount()) return;
  const int32_t index = selectedPin;
  // The neighbours are copied before the pin is taken out, because the removal shifts the later
  // indices. Labels count from 1: for index 1 the neighbours are numbered 1 and 3, as they were
  // before the drag.
  neighbourCount = 0;
  if (index > 0) {
    neighbourX[neighbourCount] = int16_t(map->PinAt(size_t(index - 1)).x);
    neighbourY[neighbourCount] = int16_t(map->PinAt(size_t(index - 1)).y);
    neighbourLabel[neighbourCount++] = index;
  }
  if (size_t(index + 1) < map->PinCount()) {
    neighbourX[neighbourCount] = int16_t(map->PinAt(size_t(index + 1)).x);
    neighbourY[neighbourCount] = int16_t(map->PinAt(size_t(index + 1)).y);
    neighbourLabel[neighbourCount++] = index + 2;
  }
  // Only the local list loses the pin here; the server hears nothing until the button is released.
  map->EditPins(4, index, 0, 0);
  draggedPin = index;
  // Must be set, together with draggedPin, before RenderMap, since DrawPins reads both to leave
  // out the line between the neighbours. A first or last pin has one neighbour at most, so there
  // is no such line.
  insideFlag = neighbourCount == 2 ? 1 : 0;
  highlight = 0;
  RenderMap();
  if (GumpImage* image = FrameImage(0)) backup_ = image->pixels;
  if (px >= 0 && py >= 0 && px < width && py < height) DrawBand(px, py);
}

void CCourseGump::DrawBand(int32_t px, int32_t py) {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Putting back the saved picture erases the lines of the previous pointer position; without it
  // each move would leave a trail.
  if (backup_.size() == image->pixels.size())
    std::memcpy(image->pixels.data(), backup_.data(), backup_.size() * sizeof(uint16_t));
  const GumpRect whole{0, 0, image->width, image->height};
  const int32_t hw = PinHalfWidth(), hh = PinHalfHeight();
  for (int32_t i = 0; i < neighbourCount; ++i) {
    DrawTranslucentLine16(px, py, neighbourX[i], neighbourY[i], *image);
    // The neighbours are drawn again over the ends of the lines. Their old numbers also cover
    // those DrawPins gave after the removal, which would be one too low for the later pin.
    DrawGump(SpanCopyTransparent, kPinArt, neighbourX[i] - hw, neighbourY[i] - hh,
             image->pixels.data(), image->width, image->height);
    const std::string label = std::to_string(neighbourLabel[i]);
    DrawAsciiText(neighbourX[i] + 5, neighbourY[i] - 5, 3, 0, label, image->pixels.data(),
                  image->width, whole);
  }
  bandDrawn = 1;
  bandEndX = px;
  bandEndY = py;
}

void CCourseGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  held = 1;
  BringToFront(0);
  // State 1 is a first press waiting to be told apart from a double click; a press during that
  // wait makes it 2.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = ClockNow();
  }
  selectedPin = -1;
  CMapItem* map = Map();
  if (!editMode || !map) return;
  const int32_t hw = PinHalfWidth(), hh = PinHalfHeight();
  for (size_t i = 0; i < map->PinCount(); ++i) {
    const auto& pin = map->PinAt(i);
    // The search goes on after a match, so of overlapping pins the last one wins, which is also
    // the one DrawPins puts on top.
    if (std::abs(px - pin.x) <= hw && std::abs(py - pin.y) <= hh) selectedPin = int32_t(i);
  }
}

void CCourseGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // With no pin under the press, the drag moves the window itself.
  if (selectedPin < 0) {
    ResetCursorForKind(0);
    if (held) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
    return;
  }
  if (draggedPin >= 0) {
    if (InMapArea(px, py)) {
      // Coming back into the chart hides the line between the neighbours again, so the picture is
      // rebuilt and saved before the band is drawn on it.
      if (!insideFlag && neighbourCount == 2) {
        insideFlag = 1;
        RenderMap();
        if (GumpImage* image = FrameImage(0)) backup_ = image->pixels;
      }
      DrawBand(px, py);
    } else {
      // Outside the chart a release deletes the pin, so the neighbours are shown joined as they
      // would then be.
      if (insideFlag) {
        insideFlag = 0;
        RenderMap();
        if (GumpImage* image = FrameImage(0)) backup_ = image->pixels;
      } else if (bandDrawn && backup_.size() == FrameImage(0)->pixels.size()) {
        std::memcpy(FrameImage(0)->pixels.data(), backup_.data(), backup_.size() * 2);
      }
      bandDrawn = 0;
    }
  }
  // Moving more than 4 pixels on either axis starts the drag at once, without waiting for the
  // tick. Clearing clickState keeps HandleMouseTick from starting it a second time.
  if (held && clickState == 1 && draggedPin < 0 &&
      (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
    dragMoved = 1;
    clickState = 0;
    BeginPinDrag(px, py);
  }
}

// Settles a first press once the double-click time has passed: a button still held starts a drag,
// and a released one was a single click that adds a pin. New pins therefore appear with that
// delay.
void CCourseGump::HandleMouseTick() {
  if (clickState != 1 || TickDiff(ClockNow(), clickTime) <= GetDoubleClickTime()) return;
  clickState = 0;
  if (held) {
    dragMoved = 1;
    BeginPinDrag(pressX, pressY);
  } else {
    AddPinAt(pressX, pressY);
  }
}

void CCourseGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  held = 0;
  if (draggedPin >= 0) {
    CMapItem* map = Map();
    const int32_t n = draggedPin;
    if (map && InMapArea(px, py)) {
      // The server still has the pin and is told to move it with action 3, while the local list
      // lost it in BeginPinDrag and gets it back at the same index with action 2.
      SendPin(3, uint8_t(n), px, py);
      map->EditPins(2, n, uint16_t(px), uint16_t(py));
    } else {
      // Released outside the chart, the pin is removed on the server too; the local list already
      // lacks it.
      SendPin(4, uint8_t(n), 0, 0);
    }
    // The drag state is cleared before RenderMap, or DrawPins would still leave out a line beside
    // the dropped pin.
    draggedPin = -1;
    selectedPin = -1;
    insideFlag = 0;
    bandDrawn = 0;
    neighbourCount = 0;
    dragMoved = 0;
    clickState = 0;
    RenderMap();
  } else if (dragMoved) {
    dragMoved = 0;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
  } else if (clickState == 0) {
    AddPinAt(px, py);
  }
  SetCapturedGump(nullptr);
}

void CCourseGump::HandleRightButtonUp(int32_t, int32_t) {
  // Capture is released while the window still exists, and no member may be used after the delete.
  SetCapturedGump(nullptr);
  delete this;
}

void CCourseGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  if (image) {
    int32_t sx = 0, sy = 0;
    LocalToScreen(sx, sy);
    if (RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect))
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                   image->height, sx, sy, rect);
  }
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The link is read before the child draws, so the loop does not depend on the child
    // afterwards.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

bool CCourseGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  // Pixels of value 0 are not hit, so the see-through parts of the art do not take the mouse.
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
         image->At(px, py) != 0;
}

void OnMapClearClicked(CGump* owner) {
  if (!owner || !IsValidObject(owner) || !owner->IsCourseGump()) return;
  auto* window = static_cast<CCourseGump*>(owner);
  CMapItem* map = window->Map();
  if (!map) return;
  PacketBuffer p;
  BuildMapPinCommand(p, map->serial, 5, 0, 0, 0);
  SendToMainConnection(p);
  // The local pins go at once, without waiting for an answer from the server.
  map->EditPins(5, 0, 0, 0);
  window->RenderMap();
}

void OnMapEditToggled(CGump* owner) {
  if (!owner || !IsValidObject(owner) || !owner->IsCourseGump()) return;
  auto* window = static_cast<CCourseGump*>(owner);
  // The toggle keeps its state until the server's answer sets it: flipped
  // at once, a denied request would leave it showing edit mode.
  if (window->editToggle) window->editToggle->SetState(window->editToggle->State() == 0 ? 1 : 0);
  // The button has been put back by now, so a window without a map also shows the right state.
  // editMode itself is not changed here.
  CMapItem* map = window->Map();
  if (!map) return;
  PacketBuffer p;
  BuildMapPinCommand(p, map->serial, 6, 0, 0, 0);
  SendToMainConnection(p);
}
