// The colour grid of the character screens: cells of hue-table entries
// chosen by a kind number; moving over it or pressing picks a cell and tells
// the owner.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/gump.h"

class CHueControlGump : public CGump {
 public:
  // Kinds: 1 and 2 hair and facial hair (8 x 6), 3 to 5 clothing (50 x 20),
  // 6 elf skin (8 x 4), 7 elf hair (9 x 6), any other the 8 x 8 default grid.
  CHueControlGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind, CGump* owner,
                  int32_t backgroundArt, bool randomStart);
  ~CHueControlGump() override;

  int32_t kind = 0;
  GumpHandle ownerGump;
  int32_t backgroundArt = 0;
  int32_t rows = 0, columns = 0;
  std::vector<int32_t> grid;  // rows x columns hue-table entries
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t leftMargin = 0, topMargin = 0;
  int32_t selectedRow = -1, selectedColumn = -1;
  uint16_t selectedEntry = 0;

  int32_t Cell(int32_t row, int32_t column) const {
    return grid[size_t(row) * size_t(columns) + size_t(column)];
  }
  void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  bool IsHueGump() const override { return true; }

 private:
  // Selects the cell under a point; false when nothing changed.
  bool SelectAt(int32_t x, int32_t y);
};
