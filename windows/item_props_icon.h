// The item-properties popup's icon: while the popup stands beside the
// pointer it keeps the icon's place on the screen. It drags only past 4
// pixels, like the popup; a double click cycles the display mode, which
// removes this window, and a right click closes it.
#pragma once

#include <cstdint>

#include "windows/icon_gump.h"
#include "windows/item_props.h"

class CItemPropertiesIconGump : public CIconGump {
 public:
  CItemPropertiesIconGump(CItemPropGump* popup, int32_t x, int32_t y);
  ~CItemPropertiesIconGump() override;

  GumpHandle popup;
  ItemPropsPressState press;

  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  // The double click: the next display mode.
  void Activate(int32_t x, int32_t y) override;
};
