// Windows the server describes: the generic gump of a layout text and its
// lines, and the two list menus.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

class CGenericGump : public CGump {
 public:
  // Builds itself from the layout and the lines and links itself at top
  // level.
  CGenericGump(int32_t x, int32_t y, std::string_view layout,
               std::span<const std::u16string> lines, uint32_t serial, uint32_t gumpId);

  std::string layout;
  std::vector<std::u16string> lines;
  uint32_t serial = 0;
  uint32_t gumpId = 0;
};

// One entry of a server list menu.
struct ListMenuItem {
  uint16_t graphic = 0;
  uint16_t hue = 0;
  std::string name;
};

// The menu of item pictures.
class CObjPickerGump : public CGump {
 public:
  CObjPickerGump(int32_t x, int32_t y, std::string_view title, uint32_t menuSerial,
                 uint16_t menuId, std::span<const ListMenuItem> items);

  std::string title;
  uint32_t menuSerial = 0;
  uint16_t menuId = 0;
  std::vector<ListMenuItem> items;
};

// The menu of text lines; each entry's graphic is its id.
class CStringPickerGump : public CGump {
 public:
  CStringPickerGump(std::string_view title, uint32_t menuSerial, uint16_t menuId,
                    std::span<const ListMenuItem> items);

  std::string title;
  uint32_t menuSerial = 0;
  uint16_t menuId = 0;
  std::vector<ListMenuItem> items;
};
