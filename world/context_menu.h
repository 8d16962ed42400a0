// Context menus of world objects: the server's list of actions for one
// object, shown where the player clicked, and the chosen line sent back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/gump.h"

// The server's context menu (0xBF 0x14), read from `position` (after the
// sub-command).
void HandleContextMenuResponse(std::span<const uint8_t> packet, size_t position);
// Asks the server for an object's context menu (0xBF subcommand 0x13).
void RequestContextMenu(uint32_t serial);
// Closes the open menu, if any.
void CloseContextMenu();
bool IsContextMenuOpen();
// Whether a screen point lies on the open menu.
bool ContextMenuHitTest(int32_t x, int32_t y);
// The expand button's action: the open menu again with every entry.
void ExpandContextMenu(CGump* owner);

struct ContextMenuEntry {
  int32_t text = 0;  // message number
  uint16_t tag = 0;
  uint16_t colour = 0;
  uint16_t flags = 0;
};
inline constexpr uint16_t kMenuEntryDisabled = 0x01, kMenuEntryHidden = 0x02,
                          kMenuEntryColoured = 0x20;
inline constexpr int32_t kMenuMargin = 12;
inline constexpr uint16_t kMenuDisabledColour = 0xCA52, kMenuHighlightColour = 0xB18C;

class CContextMenuGump : public CGump {
 public:
  // Mode 1 leaves out the entries hidden until expanded; mode 2 shows all.
  explicit CContextMenuGump(int32_t mode);
  ~CContextMenuGump() override;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;

  // The shown line under a point of the window, -1 none.
  int32_t LineAt(int32_t x, int32_t y) const;

  int32_t mode = 1;
  uint32_t serial = 0;
  std::vector<uint16_t> tags;  // of the shown lines, in display order
  int32_t textWidth = 0, textHeight = 0, lineHeight = 0;
  int32_t hoveredLine = -1;
  CGump* expandButton = nullptr;

 private:
  void ShowImage();
  GumpImage normal_;
  GumpImage highlighted_;
};

// The open menu, null when none.
CContextMenuGump* GetOpenContextMenu();
