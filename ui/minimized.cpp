// Minimising and restoring windows, and the grid of screen cells that
// minimised windows take when "AutoArrangeMinimized" is on.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/options.h"
#include "core/window_state.h"
#include "ui/gump.h"

namespace {

// Cells in use by all windows, each kept as its top left screen position, not as a grid index.
std::vector<std::pair<int32_t, int32_t>> g_Cells;

constexpr int32_t kFirst = 16, kColumnStep = 96, kRowStep = 64;

}  // namespace

bool IsMinimizedSlotTaken(int32_t column, int32_t row) {
  return std::find(g_Cells.begin(), g_Cells.end(), std::pair{column, row}) != g_Cells.end();
}

// Goes down each column before trying the next. At 800 by 600 the cells start at x 16 to 592 and y
// 16 to 464. With no cell free, column and row keep their values.
void AllocateMinimizedSlot(int32_t& column, int32_t& row) {
  const int32_t w = GetScreenWidth(), h = GetScreenHeight();
  if (w - 112 <= kFirst) return;
  for (int32_t cx = kFirst; cx < w - 112; cx += kColumnStep) {
    for (int32_t cy = kFirst; cy < h - 80; cy += kRowStep) {
      if (IsMinimizedSlotTaken(cx, cy)) continue;
      g_Cells.emplace_back(cx, cy);
      column = cx;
      row = cy;
      return;
    }
  }
}

void FreeMinimizedSlot(int32_t column, int32_t row) {
  auto it = std::find(g_Cells.begin(), g_Cells.end(), std::pair{column, row});
  if (it != g_Cells.end()) g_Cells.erase(it);
}

int32_t MinimizedSlotCount() { return int32_t(g_Cells.size()); }
void ClearMinimizedSlots() { g_Cells.clear(); }

// Cells start at 16, so 0, 0 stands for no cell; a window that still holds one takes no second.
void CGump::Minimize() {
  if (minimizedCellColumn == 0 && minimizedCellRow == 0 &&
      GetBoolOption(u"AutoArrangeMinimized")) {
    if ((lastCellColumn != 0 || lastCellRow != 0) &&
        !IsMinimizedSlotTaken(lastCellColumn, lastCellRow)) {
      // Its old cell is free again: the window takes it back and returns to
      // where it last was while minimised.
      g_Cells.emplace_back(lastCellColumn, lastCellRow);
      minimizedCellColumn = lastCellColumn;
      minimizedCellRow = lastCellRow;
    } else {
      AllocateMinimizedSlot(minimizedCellColumn, minimizedCellRow);
      minimizedX = minimizedCellColumn;
      minimizedY = minimizedCellRow;
    }
  }
  // The normal place must be saved before MoveTo changes x and y.
  normalX = x;
  normalY = y;
  minimized = 1;
  MoveTo(minimizedX, minimizedY, 1, nullptr, 0);
}

// Keeps where the window was while minimised, even if it was dragged off its cell, then frees the
// cell but remembers it for the next Minimize.
void CGump::Restore() {
  minimizedX = x;
  minimizedY = y;
  minimized = 0;
  MoveTo(normalX, normalY, 1, nullptr, 0);
  if (minimizedCellColumn != 0 || minimizedCellRow != 0) {
    FreeMinimizedSlot(minimizedCellColumn, minimizedCellRow);
    lastCellColumn = minimizedCellColumn;
    lastCellRow = minimizedCellRow;
    minimizedCellColumn = minimizedCellRow = 0;
  }
}
