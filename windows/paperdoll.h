// The paperdoll window, as far as other windows reach it.
#pragma once

#include "ui/gump.h"

class CPaperdollGump : public CGump {
 public:
  bool IsPaperdollGump() const override { return true; }
  // Sets the window's needs-refresh flag.
  void MarkDirty();
};
