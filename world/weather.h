// Weather: rain and snow drawn as small particles drifting over the game
// area, storms with thunder, gusts and lightning, fading by themselves.
#pragma once

#include <cstdint>

#include "ui/simple_gumps.h"

void InitWeather();
void ShutdownWeather();
// Once per world tick, after the object updates.
void TickWeather();
// Ends the weather at once (a teleport).
void ClearWeather();
// The view scrolled: every particle moves with it.
void ShiftWeatherParticles(int32_t dx, int32_t dy);

// The weather the server asks for: its type, the particle count and the
// temperature (not used).
void SetWeather(uint8_t type, uint8_t count, uint8_t temperature);

inline constexpr int32_t kMaxWeatherParticles = 70;
inline constexpr uint8_t kNoWeather = 255;

// One rain drop or snowflake: a 3 x 3 picture placed in the game area.
class CWeatherParticleGump : public CDumbGump {
 public:
  CWeatherParticleGump(int32_t x, int32_t y, bool snow);
  ~CWeatherParticleGump() override;
  bool IsViewportRelative() const override { return true; }

  int32_t life = 0;  // world ticks left
  int32_t dx = 0;    // pixels per world tick, leftward
  int32_t dy = 0;    // pixels per world tick, downward
};

// What the weather is doing, for tests and the drawing.
struct WeatherView {
  uint8_t kind = kNoWeather;
  int32_t requested = 0;
  int32_t target = 0;
  int32_t live = 0;
  int32_t gustActive = 0, gustStrength = 0, gustLimit = 0;
};
WeatherView GetWeatherView();
// The particle in a slot, null when the slot is empty or its gump is gone.
CWeatherParticleGump* GetWeatherParticle(int32_t slot);
