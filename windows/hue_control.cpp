/*
 * Shows a grid of hue-table colours and lets the pointer choose one. The constructor fills the
 * grid for its kind, derives cell size and margins from the window size, settles a starting cell
 * and paints. After that the pointer handlers go through SelectAt, which changes the selected row,
 * column and entry together. Moving the pointer leaves the grid open, while a press chooses a cell
 * and then hides the grid. The owner is held through a handle and looked up at each notification,
 * so a missing owner is skipped.
 */
#include "windows/hue_control.h"

#include <algorithm>

#include "core/hues.h"
#include "core/session.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "view/cursor.h"

namespace {

// Read in row order as 8 rows of 4. FillGrid copies rows x columns values without another bound,
// so the length has to match the size set for kind 6.
constexpr int32_t kElfSkin[32] = {1245, 1899, 2100, 1071, 588, 589, 590, 190, 1190, 864, 884,
                                  870,  999,  989,  850,  2306, 1900, 899, 1400, 1000, 883, 904,
                                  900,  885,  1342, 896,  897,  898, 1898, 996,  1308, 997};
// The same holds here for the 9 rows of 6 of kind 7.
constexpr int32_t kElfHair[54] = {
    51,  52,  53,  54,  55,  56,  256, 1719, 518, 528, 619, 706, 712, 483, 568, 872, 1436, 2130,
    141, 142, 143, 144, 145, 344, 345, 346,  347, 348, 349, 444, 1828, 87, 295, 302, 498, 592,
    796, 797, 798, 799, 800, 801, 802, 803,  804, 805, 901, 902, 903, 904, 905, 901, 902, 903};

void FillGrid(int32_t kind, int32_t& rows, int32_t& columns, std::vector<int32_t>& grid) {
  switch (kind) {
    case 1:
    case 2:
      rows = 8;
      columns = 6;
      break;
    case 3:
    case 4:
    case 5:
      rows = 50;
      columns = 20;
      break;
    case 6:
      rows = 8;
      columns = 4;
      break;
    case 7:
      rows = 9;
      columns = 6;
      break;
    default:
      rows = 8;
      columns = 8;
      break;
  }
  grid.assign(size_t(rows) * size_t(columns), 0);
  auto at = [&](int32_t r, int32_t c) -> int32_t& { return grid[size_t(r) * size_t(columns) + size_t(c)]; };
  if (kind == 1 || kind == 2) {
    // Entries run down a column before moving right: row 2, column 1 holds 1101 + 2 + 8 = 1111.
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) at(r, c) = 1101 + r + 8 * c;
  } else if (kind >= 3 && kind <= 5) {
    // The step doubles with each row, so rows start at 201, 401 and 801. The next start would be
    // 1601, past 1001, so that row starts at 102 instead, the step returns to 100 and base goes up
    // by one; 202, 402, 802 and 103 follow.
    int32_t step = 100, base = 1;
    for (int32_t r = 0; r < rows; ++r) {
      step *= 2;
      int32_t first = base + step;
      if (first > 1001) {
        first = base + 101;
        step = 100;
        ++base;
      }
      for (int32_t c = 0; c < columns; ++c) at(r, c) = std::min(first + 5 * c, 1001);
    }
  } else if (kind == 6 || kind == 7) {
    const int32_t* list = kind == 6 ? kElfSkin : kElfHair;
    for (int32_t i = 0; i < rows * columns; ++i) grid[size_t(i)] = list[i];
  } else {
    // The last column would run from 1057 to 1064, so the cap makes all eight of its cells 1057.
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) at(r, c) = std::min(1001 + r + 8 * c, 1057);
  }
}

}  // namespace

CHueControlGump::CHueControlGump(int32_t x_, int32_t y_, int32_t width_, int32_t height_,
                                 int32_t kind_, CGump* owner_, int32_t backgroundArt_,
                                 bool randomStart)
    : CGump(x_, y_, 0, nullptr, 1, std::clamp(width_, 1, 2048), std::clamp(height_, 1, 2048)),
      kind(kind_),
      backgroundArt(backgroundArt_) {
  debugName = "hue control";
  rowStride = width;
  ownerGump = owner_;
  FillGrid(kind, rows, columns, grid);
  // Cells are whole pixels and the remainder is split between the two sides: 100 pixels over 6
  // columns give cells of 16 and a left margin of 2. A window narrower than its column count gets
  // a cell width of 0, which Redraw and SelectAt check for.
  cellWidth = width / columns;
  cellHeight = height / rows;
  leftMargin = (width % columns) / 2;
  topMargin = (height - rows * cellHeight) / 2;
  if (randomStart) {
    selectedRow = RandomBelow(rows);
    selectedColumn = RandomBelow(columns);
    selectedEntry = uint16_t(Cell(selectedRow, selectedColumn));
  } else {
    // Entry 904 is at index 21 of the kind 6 list, so the search below stops at row 5, column 1.
    selectedEntry = uint16_t(kind == 6 ? 904 : grid[0]);
    // The marker goes on the first cell holding the starting entry.
    for (int32_t i = 0; i < rows * columns && selectedRow < 0; ++i)
      if (grid[size_t(i)] == selectedEntry) {
        selectedRow = i / columns;
        selectedColumn = i % columns;
      }
  }
  Redraw();
}

CHueControlGump::~CHueControlGump() = default;

void CHueControlGump::Redraw() {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  TileGumpFill(backgroundArt, *image);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const HueEntry* hue = GetHueEntry(Cell(r, c));
      uint16_t colour = hue ? hue->colours[16] : 0;
      if (IsUse565()) colour = ConvertTo565(colour);
      const int32_t cx = leftMargin + c * cellWidth, cy = topMargin + r * cellHeight;
      if (cellWidth > 0 && cellHeight > 0)
        FillRect16(cx, cy, cx + cellWidth - 1, cy + cellHeight - 1, colour, *image);
    }
  if (selectedRow >= 0 && selectedColumn >= 0) {
    const int32_t mx = leftMargin + selectedColumn * cellWidth + cellWidth / 2 - 1;
    const int32_t my = topMargin + selectedRow * cellHeight + cellHeight / 2;
    if (mx >= 0 && my >= 0 && mx < image->width && my < image->height)
      image->pixels[size_t(my) * size_t(image->width) + size_t(mx)] = IsUse565() ? 0xFFFF : 0x7FFF;
  }
}

void CHueControlGump::Draw(const GumpRect& rect) {
  if (visible) CGump::Draw(rect);
}

bool CHueControlGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width && py < height;
}

bool CHueControlGump::SelectAt(int32_t px, int32_t py) {
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  // A point in a margin counts as the nearest edge cell.
  const int32_t r = std::clamp((py - topMargin) / cellHeight, 0, rows - 1);
  const int32_t c = std::clamp((px - leftMargin) / cellWidth, 0, columns - 1);
  if (r == selectedRow && c == selectedColumn) return false;
  selectedRow = r;
  selectedColumn = c;
  selectedEntry = uint16_t(Cell(r, c));
  return true;
}

void CHueControlGump::HandleMouseOver(int32_t px, int32_t py) {
  if (!SelectAt(px, py)) return;
  Redraw();
  if (CGump* o = ownerGump.Get()) o->HandleChildChanged(this);
}

void CHueControlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  SelectAt(px, py);
  // The owner's handler may destroy this gump, so the handle is checked before any member is
  // touched again. The owner is told here even if the cell did not change, unlike on a mouse move.
  GumpHandle self(this);
  if (CGump* o = ownerGump.Get()) o->HandleChildChanged(this);
  if (!self.Get()) return;
  visible = 0;
  Redraw();
}

void CHueControlGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }
