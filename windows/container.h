// The container window, as far as other windows reach it.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CItem;

class CContainerGump : public CGump {
 public:
  bool IsContainerGump() const override { return true; }
  // The item drawn under a local point, or null.
  CItem* ItemAt(int32_t x, int32_t y);
  // Drops the dragged item at a local point; false when the window refuses.
  bool DropDraggedItem(int32_t x, int32_t y);
};
