// The server's list menus (0x7C: the item pictures, or the text lines)
// and its text prompt (0xAB).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

class CInputControlGump;

// One entry of a server list menu.
struct ListMenuItem {
  uint16_t graphic = 0;
  uint16_t hue = 0;
  std::string name;
};

// The menu of item pictures: a scrolling strip chosen by double click. Its
// destructor answers the server with 0x7D.
class CObjPickerGump : public CGump {
 public:
  CObjPickerGump(int32_t x, int32_t y, std::string_view title, uint32_t menuSerial,
                 uint16_t menuId, std::span<const ListMenuItem> items);
  ~CObjPickerGump() override;

  std::string title;
  uint32_t menuSerial = 0;
  uint16_t menuId = 0;
  std::vector<ListMenuItem> items;
  uint16_t firstVisible = 0;
  int32_t scrolling = 0;
  int32_t scrollOffset = 0;
  int32_t scrollStep = 0;
  int32_t hovered = -1;
  int32_t chosen = 0;
  int32_t clickCount = 0;
  uint32_t firstClickTime = 0;
  int32_t heldLong = 0;
  int32_t buttonDown = 0;
  CInputControlGump* nameLabel = nullptr;

  static constexpr GumpRect kStrip{40, 47, 257, 91};

  // Redraws the background, the title and the strip.
  void DrawItems();
  // The entry at a strip x (1-based), 0 when none; `missingWidth` is the
  // width of an entry without any art.
  int32_t EntryAt(int32_t px, int32_t missingWidth) const;
  // The width of an entry's art (or of art 0x4000), -1 when both are missing.
  int32_t EntryWidth(size_t index) const;

  void Update() override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
};

// The arrow callbacks of the item menu.
void ItemMenuScrollLeft(CGump* menu);
void ItemMenuScrollRight(CGump* menu);

// The menu of text lines, one radio row per entry; each entry's graphic is
// its id.
class CStringPickerGump : public CGump {
 public:
  CStringPickerGump(std::string_view title, uint32_t menuSerial, uint16_t menuId,
                    std::span<const ListMenuItem> items);

  std::string title;
  uint32_t menuSerial = 0;
  uint16_t menuId = 0;
  std::vector<ListMenuItem> items;
  std::vector<GumpHandle> rows;

  void HandleChildChanged(CGump* child) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  int32_t dragging = 0;
};

void StringMenuAccept(CGump* menu);
void StringMenuCancel(CGump* menu);

// The server's text prompt (0xAB), answered with 0xAC.
class CStringQueryGump : public CGump {
 public:
  CStringQueryGump(uint32_t serial, uint16_t id, std::string_view prompt, uint8_t cancelFlags,
                   uint8_t style, uint32_t maximum, std::string_view description);
  ~CStringQueryGump() override;

  uint32_t serial = 0;
  uint16_t id = 0;
  uint8_t style = 0;
  uint8_t cancelFlags = 0;
  CInputControlGump* field = nullptr;

  // The text the reply carries (a numeric field's number in decimal).
  std::string ReplyText() const;
  void HandleEnterKey() override;
  void HandleEscapeKey() override;
};

// The prompt opened last, while it exists.
extern GumpHandle CurrentStringQuery;
void StringQueryOk(CGump* prompt);
void StringQueryCancel(CGump* prompt);
