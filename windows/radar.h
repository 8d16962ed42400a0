// The radar: a small map of the land, statics and items around the player,
// one world cell per pixel, laid diagonally into a frame art, with a
// blinking mark at the centre. Two sizes (arts 5010 and 5011); at most one
// is open.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/gump.h"

class CRadarGump : public CGump {
 public:
  static constexpr int32_t kSmallArt = 5010;
  static constexpr int32_t kLargeArt = 5011;
  static constexpr int32_t kColourCount = 65536;
  static constexpr uint32_t kRefreshMs = 500;

  // The frame art must exist; check with CanOpen first (the factory does).
  CRadarGump(int32_t x, int32_t y, int32_t art);
  ~CRadarGump() override;
  static bool CanOpen(int32_t art);

  // Rebuilds the map and the display image when the player, the light or
  // the facet changed, or a re-render was asked for.
  void Render();
  void RefreshIfDue();
  void BlinkPlayerMark();
  // The next Render rebuilds even if nothing it watches changed.
  void RequestRerender() { rerender_ = true; }

  // The map sides (half the frame art's), the map image (row = world y) and
  // the display image the window shows.
  int32_t MapWidth() const { return w_; }
  int32_t MapHeight() const { return h_; }
  const std::vector<uint16_t>& MapPixels() const { return map_; }
  const std::vector<int16_t>& Heights() const { return heights_; }
  const GumpImage* Display() const { return FrameImage(0); }
  uint16_t KeyColour() const;
  // Renders that rebuilt the map since construction.
  int32_t RenderCount() const { return renders_; }

  // Step 6 alone: the frame art again with the map laid in diagonally.
  void Compose();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsRadarGump() const override { return true; }

 private:
  void BuildLand(int32_t x0, int32_t y0, int32_t level);
  void BuildStatics(int32_t x0, int32_t y0, int32_t level);
  void BuildItems(int32_t x0, int32_t y0, int32_t level);

  int32_t W_ = 0, H_ = 0, w_ = 0, h_ = 0;
  std::vector<uint16_t> map_;
  std::vector<int16_t> heights_;
  std::vector<uint16_t> art_;  // the frame art alone, W x H
  std::vector<uint16_t> colours_;
  // Land scratch of (w + 1) x (h + 1) cells: the extra column and row feed
  // the slope of the last ones.
  std::vector<uint16_t> landTile_;
  std::vector<int8_t> landZ_;

  int32_t blinkCounter_ = 0;
  bool markShown_ = false;
  uint16_t savedCentre_ = 0;
  uint32_t lastRenderMs_ = 0;
  int32_t lastX_ = 0, lastY_ = 0, lastLight_ = 0, lastFacet_ = 0;
  bool rerender_ = true;
  int32_t renders_ = 0;

  bool pressed_ = false;
  bool dragging_ = false;
  int32_t clickState_ = 0;  // 0 none, 1 first click, 2 double click
  uint32_t firstClickMs_ = 0;
  int32_t pressPointX_ = 0, pressPointY_ = 0;
};

// The open radar, or null.
CRadarGump* GetRadarGump();

// The colour table ("radarcol.mul"): 65536 little-endian 555 colours. A
// short image fills what it has and leaves the rest 0; returns whether the
// whole table was there.
bool ParseRadarColours(std::span<const uint8_t> bytes, std::vector<uint16_t>& table);
// Reads "radarcol.mul" through the file manager into the table (resized
// to 65536); a missing file leaves it 0, a short one is reported once.
void LoadRadarColours(std::vector<uint16_t>& table);

// Registers the radar's creator, size test and per-frame work.
void RegisterRadarWindow();
