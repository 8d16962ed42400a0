// The credits screen and the intro screen of the login front end.
#pragma once

#include <cstdint>

#include "ui/gump.h"

// Runs the credits modally.
class CCreditsScreen {
 public:
  CCreditsScreen();
  ~CCreditsScreen();
  int32_t Run();
};

// Plays an intro video, then brings the login screen back.
class CIntroScreenGump : public CGump {
 public:
  CIntroScreenGump(int32_t video, int32_t skippable);
  ~CIntroScreenGump() override;
};
