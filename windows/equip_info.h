// The equipment information popup of the older object information form
// (0xBF 0x10).
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/gump.h"

class CWorldObject;

class CEquipInfoGump : public CGump {
 public:
  CEquipInfoGump(int32_t titleCliloc, CGump* parentGump, CWorldObject* object);
  bool IsEquipInfoGump() const override { return true; }
  void AddLine(int32_t cliloc, uint16_t amount);
  void SetCrafter(std::string_view name);
  // Lays the popup out and links it at top level.
  void Show();
  // Cleared by the list's end marker: the lines are laid out without the
  // crafter gap.
  bool openLayout = true;
};
