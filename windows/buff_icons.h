// The buff-icon window: a bar of icons that grows with the buffs on the
// player, stands in one of four orientations, can be dragged and shows an
// HTML tooltip per icon. The icon art of each buff is the model's
// (CBuffIconTable, world/timers.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/gump.h"
#include "world/timers.h"

class CBuffIconsGump : public CGump {
 public:
  // Builds the empty window at the remembered position in the orientation
  // of the configuration file, and becomes the open buff window.
  CBuffIconsGump();
  ~CBuffIconsGump() override;

  void AddIcon(BuffIconEntry entry, int32_t fillTimerId);
  void RemoveIcon(BuffIconEntry entry);
  bool HasIcon(const BuffIconEntry& entry) const;
  void UpdateIcon(BuffIconEntry entry);
  void ClearIcons();
  void SuspendRedraw();
  void ResumeRedraw();
  void Redraw();

  // The layout's size for the current icons (height, then width).
  void ComputeNewGumpSize(int32_t& layoutHeightOut, int32_t& layoutWidthOut);
  void DrawIcons(int32_t x0, int32_t y0);
  // The index of the icon under a local point, -1 for none.
  int32_t IconIndexAt(int32_t x, int32_t y) const;
  void CreateRotationButton();
  // Stores the next orientation, moves the remembered place, asks for a
  // reopen and deletes the window.
  void HandleRotationButtonPressed();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
  bool IsBuffIconsGump() const override { return true; }

  std::vector<BuffIconEntry> icons;
  int32_t orientation = 2;
  int32_t rows = 0, columns = 0;
  // The background art's size, one side grown by 20 by the layout.
  int32_t backgroundWidth = 0, backgroundHeight = 0;
  int32_t layoutWidth = 0, layoutHeight = 0;
  int32_t iconWidth = 0, iconHeight = 0;
  int32_t buttonWidth = 0, buttonHeight = 0;
  int32_t buttonX = 0, buttonY = 0;
  int32_t resizeCountdown = 3;
  bool redrawSuspended = false;
  bool dragging = false;
  int32_t dragX = 0, dragY = 0;
  bool buttonHovered = false;
  int32_t minMinorAxisSize = 2;
  CGump* rotationButton = nullptr;
  // How many redraws ran (suppressed ones not counted).
  int32_t redrawCount = 0;
  // The window's own resize below takes no size; the inherited one stays.
  using CGump::Resize;

 private:
  void Resize();
  void PlaceRotationButton();
  void Render();
  bool PointerOnButton() const;
};
// The open buff-icon window, or null.
extern CBuffIconsGump* g_BuffIconsGump;
// Where the buff window opens; the desktop layout sets it, (10, 450) when
// it holds none.
extern int32_t g_BuffIconsGumpX, g_BuffIconsGumpY;

// The rotation button's callback: rotates the open buff window.
void OnBuffRotationClicked(CGump* owner);
// Set by the buff-icon window's rotation button; the frame step reopens it.
extern bool g_BuffGumpReopenRequested;
void OpenBuffIconsGump();
// Opens the buff window when none is open, else deletes it.
void ToggleBuffIconsGump();

// Reads packet 0xDF (from its id byte) and hands each update to the buff
// repository. Returns the number of updates applied.
int32_t ReadBuffPacket(std::span<const uint8_t> packet);
