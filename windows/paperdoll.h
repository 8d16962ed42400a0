// The paperdoll window, as far as other windows reach it.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CItem;

class CPaperdollGump : public CGump {
 public:
  bool IsPaperdollGump() const override { return true; }
  // Sets the window's needs-refresh flag.
  void MarkDirty();
  // The item worn on the slot under a local point (worn containers
  // included when asked), or null.
  CItem* LayerAt(int32_t x, int32_t y, bool includeContainers);
  // Marks the slot of a layer as the place a dragged item would go (-1: none).
  void SetSlotHighlight(int32_t layer);
  int32_t highlightedLayer = -1;
};
