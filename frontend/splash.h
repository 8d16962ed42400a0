// The splash screen: one full-screen gump art for a while at start-up.
#pragma once

#include <cstdint>

#include "ui/gump.h"

using SplashCallback = void (*)(int32_t artId);

// Shows the splash once per run (a second call does nothing); when the
// duration has passed the callback runs with the art id.
void ShowSplash(int32_t artId, uint32_t durationMs, SplashCallback callback);

class CSplashGump : public CGump {
 public:
  CSplashGump(int32_t artId, uint32_t durationMs, SplashCallback callback);
  ~CSplashGump() override;
  void Draw(const GumpRect& rect) override;
  void Update() override;

  uint32_t duration = 0;
  uint32_t startTime = 0;
  int32_t splashArt = 0;
  SplashCallback callback = nullptr;
};

// The splash made in this run, while it lives.
extern GumpHandle ShowSplashTarget;
// Tests: lets the next ShowSplash show one again.
void ResetSplashForTests();
