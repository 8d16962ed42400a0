// The linked sliders of character creation: a horizontal slider with a
// draggable thumb, and a group of three whose values keep a fixed sum.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/gump.h"

// The notification interface of thumbs, sliders, groups and their screen.
class CSliderListener {
 public:
  virtual ~CSliderListener() = default;
  virtual void Notify(int32_t id) = 0;
};

class CSliderGump;
class CSliderGroup;

class CSliderThumbGump : public CGump {
 public:
  explicit CSliderThumbGump(CSliderGump* owner);
  ~CSliderThumbGump() override;
  CSliderGump* ownerSlider = nullptr;
  uint8_t dragging = 0;
  int32_t pressX = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
};

class CSliderGump : public CGump {
 public:
  // The length of the track that values map to, whatever the bar's width.
  static constexpr int32_t kTrack = 96;

  CSliderGump();
  ~CSliderGump() override;

  // Receives the thumb's moves and turns them into the value.
  class ThumbListener : public CSliderListener {
   public:
    explicit ThumbListener(CSliderGump* s) : slider(s) {}
    void Notify(int32_t x) override;
    CSliderGump* slider;
  };
  ThumbListener thumbListener{this};
  CSliderThumbGump* thumb = nullptr;
  int32_t id = 0;
  CSliderGroup* group = nullptr;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t value = 0;
  int32_t thumbWidth = 0;

  void SetValue(int32_t v);
  // The thumb at (track - thumb width) x value / maximum; at 0 for a zero
  // maximum.
  void PlaceThumb();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
};

class CSliderGroup : public CSliderListener {
 public:
  CSliderGroup(int32_t sum, int32_t notifyId, CSliderListener* listener);
  int32_t sum = 0;
  int32_t fillTotal = 0;
  int32_t notifyId = 0;
  CSliderListener* listener = nullptr;
  int32_t lastMovedId = 0;
  std::vector<CSliderGump*> sliders;

  void Add(CSliderGump* slider);
  // A slider whose value the player changed.
  void Notify(int32_t sliderId) override;
  void Rebalance(CSliderGump* moved);
};
