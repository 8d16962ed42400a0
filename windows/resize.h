// The outline a resizable window shows while its resize button is dragged;
// on release it gives the window its new size and deletes itself.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CResizeGump : public CGump {
 public:
  CResizeGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t minimumWidth,
              int32_t minimumHeight, int32_t maximumWidth, int32_t maximumHeight, CGump* owner,
              int32_t ownerValue);
  ~CResizeGump() override;
};
