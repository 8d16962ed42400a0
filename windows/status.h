// Status windows and health bars.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CStatusGump : public CGump {
 public:
  // Renders the parts named by the flags again.
  virtual void Redraw(int32_t parts);
  bool IsStatusGump() const override { return true; }
};
