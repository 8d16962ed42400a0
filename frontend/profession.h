// The profession screen of character creation.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "ui/gump.h"

class CProfessionGump : public CGump {
 public:
  CProfessionGump();
  ~CProfessionGump() override;
  bool IsDisposable() const override { return false; }
};

extern LiveRef<CProfessionGump> ProfessionScreen;
