// The item-properties popup's icon: while the popup stands beside the
// pointer it keeps the icon's place on the screen. A double click cycles the
// display mode, which removes this window.
#pragma once

#include <cstdint>

#include "ui/gump.h"
#include "windows/item_props.h"

class CItemPropertiesIconGump : public CGump {
 public:
  CItemPropertiesIconGump(CItemPropGump* popup, int32_t x, int32_t y);
  ~CItemPropertiesIconGump() override;

  GumpHandle popup;
  ItemPropsPressState press;

  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
  // The double click: the next display mode.
  virtual void Activate(int32_t x, int32_t y);
};
