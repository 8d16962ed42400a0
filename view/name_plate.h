// Name plates over objects and the four edge pieces around the game area.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CWorldObject;
class CItem;

class CNamePlateGump : public CGump {
 public:
  static constexpr int32_t kWidth = 142, kHeight = 20;
  explicit CNamePlateGump(CItem* object);
  ~CNamePlateGump() override;
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsDropTarget() const override { return true; }
  bool IsNamePlateGump() const override { return true; }
  void SetText(std::string_view text);
  void SetTextWide(std::u16string_view text);
  // False when the plate deleted itself (its object is gone or off view).
  bool UpdatePosition();

  uint32_t objectSerial = 0;
  bool pressed = false;
  bool pressConsumed = false;
  int32_t clickState = 0;
  uint32_t pressTime = 0;
  // What the plate shows after shortening.
  std::u16string shownText;

 private:
  void DrawFrame(int32_t hue);
  void SingleClick();
};

// The shown text of a name that must fit `maxWidth` pixels in Unicode font 1:
// while too wide and at least 5 characters long, the last three become
// "..." and it is cut one shorter.
std::u16string ShortenNamePlateText(std::u16string text, int32_t maxWidth);

// The plate for a serial, or none.
CNamePlateGump* FindNameLabel(uint32_t serial);
// Forgets the entry when it still names this plate.
void RemoveNameLabel(uint32_t serial, CGump* plate);
// The all-names overlay (at most 100 plates) on or off.
void ShowAllNamePlates(bool on, bool mobilesOnly);
bool AllNamePlatesShown();
// Every frame: the overlay follows "ObjectHandles", Ctrl and Shift.
void UpdateNamePlateOverlay();

class CGameAreaEdgeGump : public CGump {
 public:
  explicit CGameAreaEdgeGump(int32_t kind);
  ~CGameAreaEdgeGump() override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  bool IsViewportRelative() const override { return true; }
  bool IsGameAreaEdgeGump() const override { return true; }
  bool HasTransparentPixels() const override { return false; }
  bool IsDisposable() const override { return false; }
  void Layout(int32_t kind);

  int32_t kind = 0;
  bool dragging = false;
  int32_t grabX = 0, grabY = 0;
};
// The four pieces (0 top, 1 bottom, 2 left, 3 right), or none.
extern GumpHandle g_GameAreaEdges[4];
void CreateGameAreaEdges();
