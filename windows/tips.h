// The tip of the day and the server notice: a scrollable list of short
// lines; a tip also asks for the next or previous tip and remembers
// whether tips are wanted at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/gump.h"
#include "windows/paged_window.h"

class CButtonGump;
class CThumbGump;
class CToggleControlGump;

class CTipsGump : public CPagedWindowGump {
 public:
  static constexpr int32_t kMaxLines = 100;
  static constexpr size_t kLineChars = 79;
  static constexpr int32_t kLineHeight = 14;
  static constexpr int32_t kPageLines = 10;
  static constexpr int32_t kMinimumHeight = 300;

  // A tip keeps (x, y); a notice is placed at (20, 20). At most 100 lines
  // of 79 characters are kept.
  CTipsGump(int32_t x, int32_t y, std::span<const std::string> lines, bool isTip);
  ~CTipsGump() override;

  std::vector<std::string> lines;
  int32_t firstLine = 0;
  bool isTip = false;
  CThumbGump* thumb = nullptr;
  CToggleControlGump* dontShow = nullptr;
  CButtonGump* nextTip = nullptr;
  CButtonGump* previousTip = nullptr;
  // The text rectangle (inclusive right and bottom).
  int32_t textLeft = 38, textTop = 68, textRight = 0, textBottom = 0;

  void Redraw();
  void PlaceThumb();
  // The first line for a thumb position of a range; nothing for an empty range.
  void SetFromThumb(int32_t position, int32_t range);
  // One step of track paging at a window point.
  void PageAt(int32_t x, int32_t y) override;
  // A tip button: asks for the next (1) or previous (0) tip and closes.
  void RequestTip(uint8_t direction);

  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;

 private:
  void SetTextRect();
};
