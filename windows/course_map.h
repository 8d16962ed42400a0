// The map and course window: a world rectangle drawn from the overview file
// or a gump art, with the map item's course pins over it; when the server
// allows it the player adds, inserts, moves, removes and clears pins.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/gump.h"

class CButtonGump;
class CMapItem;

// The counts of land pixels of the overview file (W, H, then runs) that
// fall into each cell of an area of areaWidth x areaHeight cells for the
// world rectangle (x1, y1)-(x2, y2); counts stop at 255. Returns the
// greatest count, at least 1. A file shorter than its header counts
// nothing; the walk stops at the end of the bytes.
int32_t CountOverviewDensity(std::span<const uint8_t> file, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2, int32_t areaWidth, int32_t areaHeight,
                             std::vector<uint8_t>& counts);
// The colour of count c (1..M) from hue 349, in the display's format.
uint16_t DensityColour(int32_t count, int32_t greatest);

class CCourseGump : public CGump {
 public:
  static constexpr int32_t kOverviewArt = 5021;
  static constexpr int32_t kMaxPins = 50;
  // `values` are the world rectangle and the map area's size, in wire order.
  CCourseGump(int32_t x, int32_t y, int32_t art, CMapItem* map, const uint16_t (&values)[6]);
  ~CCourseGump() override;

  uint16_t values[6] = {};
  // Set by the server; the player may edit the pins then.
  bool editMode = false;
  int32_t dragMoved = 0;
  int32_t held = 0;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  // The pin pressed on (an index), -1 for none.
  int32_t selectedPin = -1;
  // While a pin is dragged: its index (the pins before its successor).
  int32_t draggedPin = -1;
  int32_t insideFlag = 0;
  int32_t highlight = 0;
  int16_t highlightX = 0, highlightY = 0;
  int32_t bandDrawn = 0;
  int32_t bandEndX = 0, bandEndY = 0;
  int32_t neighbourCount = 0;
  int16_t neighbourX[2] = {}, neighbourY[2] = {};
  int32_t neighbourLabel[2] = {};
  CButtonGump* clearButton = nullptr;
  CButtonGump* editToggle = nullptr;

  int32_t AreaWidth() const { return values[4]; }
  int32_t AreaHeight() const { return values[5]; }
  CMapItem* Map() const;
  // True when (x, y) lies in the map area as pins may be placed.
  bool InMapArea(int32_t x, int32_t y) const;

  // Rebuilds frame 0: the cached map, then the pins and the highlight.
  void RenderMap();
  // The edit toggle takes the art of the current mode and is centred
  // again; the clear button shows only while editable.
  void UpdateEditControls();
  // A click at (x, y): inserts on a nearby line, else appends; sent and
  // applied at once.
  void AddPinAt(int32_t x, int32_t y);
  void BeginPinDrag(int32_t x, int32_t y);
  // How many times the overview file was walked (the cache's misses).
  int32_t overviewWalks = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsCourseGump() const override { return true; }

 private:
  void BuildBaseImage();
  void DrawPins(GumpImage& image);
  void DrawBand(int32_t x, int32_t y);
  void SendPin(uint8_t action, uint8_t index, int32_t x, int32_t y);

  // The map without pins, kept so that re-renders need not walk the file.
  std::vector<uint16_t> base_;
  std::vector<uint16_t> backup_;
};

// True when a 0x90 area of that size may open a window.
bool IsAcceptableCourseArea(int32_t width, int32_t height);

// The clear button and the edit toggle of the map window.
void OnMapClearClicked(CGump* owner);
void OnMapEditToggled(CGump* owner);
