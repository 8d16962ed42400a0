// The menu bar window along the top of the screen.
#pragma once

#include "ui/gump.h"

class CMenuBarGump : public CGump {
 public:
  CMenuBarGump();
  ~CMenuBarGump() override;
};
