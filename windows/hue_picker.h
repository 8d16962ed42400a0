// The hue window: a 20x10 grid of hues, a shade slider with two arrows, a
// preview and OK. The server opens it for an item (0x95) and gets the choice
// back as 0x95 when it closes; the options window opens it for a colour or
// hue option.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CButtonGump;
class CThumbGump;

class CHueGump : public CGump {
 public:
  static constexpr int32_t kArt = 2310;
  static constexpr int32_t kGridLeft = 34, kGridTop = 34, kGridRight = 193, kGridBottom = 113;
  static constexpr int32_t kCell = 8;

  // The server form for an item serial, centred on the screen; the picker
  // id goes back with the choice.
  CHueGump(uint32_t itemSerial, uint16_t pickerId, uint16_t graphic);
  // The options form at (x, y); the initial hue is kept to 2..1001.
  CHueGump(int32_t x, int32_t y, int32_t artId, int32_t labelPreview, std::string_view label,
           int32_t initialHue);
  ~CHueGump() override;
  bool IsHueGump() const override { return true; }

  // Grid, marker and preview again.
  void Render();
  static void OnShadeLeft(CGump* owner);
  static void OnShadeRight(CGump* owner);
  static void OnOk(CGump* owner);
  // The hue of a grid cell at the current shade.
  int32_t HueOfCell(int32_t row, int32_t column) const;

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

  // The server form's fields.
  uint32_t itemSerial = 0;
  uint16_t pickerId = 0;
  uint16_t graphic = 0;

  bool fromServer = false;
  std::string label;
  uint16_t selectedHue = 3;
  uint16_t shade = 1;
  CThumbGump* thumb = nullptr;
  CButtonGump* okButton = nullptr;

 private:
  void Build();
  void PickAt(int32_t x, int32_t y);
  void MoveThumb();
  void DrawPreview();

  bool pressInGrid_ = false;
  bool pressed_ = false;
  int32_t pressPointX_ = 0, pressPointY_ = 0;
};

// Set by a right-click close of the options form; cleared as the window goes.
extern bool HueGumpCancelled;
// The options form gives its choice (-1 when cancelled) to the options
// window that opened it, which registers how it takes it; without a
// handler the choice goes nowhere.
void SetOptionHuePickedHandler(std::function<void(int32_t hue)> handler);
