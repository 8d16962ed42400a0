// The hue window the server opens for an item (0x95).
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CHueGump : public CGump {
 public:
  // The window for an item serial; the picker id goes back with the choice.
  CHueGump(uint32_t itemSerial, uint16_t pickerId, uint16_t graphic);
  bool IsHueGump() const override { return true; }

  uint32_t itemSerial = 0;
  uint16_t pickerId = 0;
  uint16_t graphic = 0;
};
