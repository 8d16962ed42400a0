// Rain, snow and storms over the game area.
#include "world/weather.h"

#include <algorithm>

#include "audio/sound.h"
#include "core/config.h"
#include "core/session.h"
#include "core/window_state.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump.h"
#include "world/effects.h"

namespace {

// Shows rain and snow as small gumps held in the fixed slots of g_weather, and plays the storm's
// sounds and lightning. SetWeather chooses the kind and the counts, and TickWeather then moves the
// particles, brings their number toward the requested one and lets the weather run out. A particle
// that leaves the area or reaches the end of its life is put at a new random place instead of
// being deleted. The live count must match the used flags, so slots are filled in Spawn and
// emptied through EmptySlot or the tick's check for closed gumps.
constexpr uint16_t kRainPicture[9] = {0x01A5, 0x001E, 0x001E, 0x01A5, 0x001E,
                                      0x01A5, 0x001E, 0x001E, 0x01A5};
constexpr uint16_t kSnowPicture[9] = {0x001E, 0x7FFF, 0x001E, 0x7FFF, 0x7FFF,
                                      0x7FFF, 0x001E, 0x7FFF, 0x001E};
// These match the types 0 and 2 of SetWeather. Type 1, the fierce storm, also runs as kRain.
constexpr uint8_t kRain = 0, kSnow = 2;

// Times here count StepGust calls, not ticks, and StepGust runs once for each particle moved.
struct Gust {
  int32_t active = 0, strength = 0, step = 0, duration = 0, elapsed = 0, limit = 0;
};

// requested is the count last asked for, and the tick moves live toward it. target is what fades:
// it shrinks with time and ends the weather at 0. live counts the slots marked used.
struct WeatherState {
  uint8_t kind = kNoWeather;
  int32_t requested = 0;
  int32_t target = 0;
  int32_t live = 0;
  GumpHandle slots[kMaxWeatherParticles];
  bool used[kMaxWeatherParticles] = {};
  int32_t decay = 0;
  int32_t storm = 0;
  Gust gust;
};
WeatherState g_weather;

// At least 1, so that RandomBelow never gets an empty range when the screen has no size.
int32_t AreaWidth() { return std::max(GetScreenWidth(), 1); }
int32_t AreaHeight() { return std::max(GetScreenHeight(), 1); }

int32_t FreeSlot() {
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (!g_weather.used[i]) return i;
  return -1;
}

// Adds one particle at a random place, or none when the slots are full or, for snow, when the
// flake art is missing. Rain falls at a fixed 16 by 16 pixels a tick; flakes get slower random
// speeds and live longer.
void Spawn(bool snow) {
  if (g_weather.target > kMaxWeatherParticles) return;
  const int32_t slot = FreeSlot();
  if (slot < 0) return;
  if (snow && (GumpArtWidth(6001) <= 0 || GumpArtHeight(6001) <= 0)) return;
  const int32_t x = RandomBelow(AreaWidth());
  const int32_t y = RandomBelow(AreaHeight());
  auto* p = new CWeatherParticleGump(x, y, snow);
  if (snow) {
    p->dx = 2 + RandomBelow(4);
    p->dy = 2 + RandomBelow(4);
    p->life = 40 + RandomBelow(40);
  } else {
    p->dx = 16;
    p->dy = 16;
    p->life = 10 + RandomBelow(10);
  }
  p->Link(nullptr);
  g_weather.slots[slot] = p;
  g_weather.used[slot] = true;
  ++g_weather.live;
}

void SpawnRainDrop() { Spawn(false); }
void SpawnSnowFlake() { Spawn(true); }

// Call it for a used slot only, since live goes down without a check. A gump that was already
// closed gives null, which delete accepts.
void EmptySlot(int32_t i) {
  delete g_weather.slots[i].Get();
  g_weather.slots[i].Reset();
  g_weather.used[i] = false;
  --g_weather.live;
}

void RemoveOneParticle() {
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (g_weather.used[i]) {
      EmptySlot(i);
      return;
    }
}

void RemoveAllParticles() {
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (g_weather.used[i]) EmptySlot(i);
  g_weather.live = 0;
}

// A place on the thundering stretch of the sky (a fixed tile band).
void StormPosition(int16_t (&pos)[3]) {
  pos[0] = static_cast<int16_t>(22 + RandomBelow(30));
  pos[1] = 103;
  pos[2] = 4;
}

void PlayThunder() {
  int16_t pos[3];
  StormPosition(pos);
  PlaySoundAt(40, pos, 1.0f, 0, 0, 0);
}

void PlayGustSound() {
  int16_t pos[3];
  const int32_t id = 20 + RandomBelow(3);
  StormPosition(pos);
  PlaySoundAt(id, pos, 1.0f, 0, 0, 0);
}

void PlayLightning() {
  int16_t pos[3];
  StormPosition(pos);
  CreateLightningAtLocation(pos[0], pos[1], pos[2]);
  PlaySoundAt(41, pos, 1.0f, 0, 0, 0);
}

// Rolled every 91 ticks. Of 100 values, 0 to 19 bring lightning and 91 to 99 thunder; the rest,
// and any roll during snow, do nothing.
void RollStormEvent() {
  const int32_t r = RandomBelow(100);
  if (g_weather.kind != kRain) return;
  if (r < 20) PlayLightning();
  else if (r > 90) PlayThunder();
}

// Advances the one gust that all flakes share. With 70 flakes it takes 70 steps a tick, so a
// duration of 15000 lasts about 214 ticks.
void StepGust() {
  Gust& g = g_weather.gust;
  if (g_weather.kind != kSnow) {
    g.active = g.step = g.strength = 0;
    return;
  }
  if (!g.active && RandomBelow(25000) == 10) {
    g.active = 1;
    g.limit = RandomBelow(10);
    g.strength = 0;
    g.step = 2;
    g.duration = 15000 + RandomBelow(500);
    g.elapsed = 0;
    PlayGustSound();
  }
  if (!g.active) return;
  ++g.elapsed;
  // The push changes every 100 steps. With a limit of 7 it grows 2, 4, 6, 7, and after half the
  // duration the step turns to -2 and it falls 5, 3, 1, 0.
  if (g.elapsed % 100 == 0) g.strength = std::clamp(g.strength + g.step, 0, g.limit);
  if (g.elapsed > g.duration / 2 && g.step > 0) g.step = -g.step;
  if (g.elapsed >= g.duration) g.active = g.elapsed = g.duration = 0;
}

void MoveParticle(CWeatherParticleGump& p) {
  const bool snow = g_weather.kind == kSnow;
  StepGust();
  --p.life;
  p.x -= p.dx;
  p.y += p.dy;
  p.x -= g_weather.gust.strength;
  if (snow && RandomBelow(10) == 2) p.dx += RandomBelow(2) - 1;
  // A particle still alive and inside the area is done; the rest of the method starts it over in
  // the same slot.
  if (p.life >= 1 && p.x >= 0 && p.y >= 0 && p.x < AreaWidth() && p.y < AreaHeight()) return;
  if (snow) {
    p.dx = 2 + RandomBelow(4);
    p.dy = 2 + RandomBelow(4);
  }
  p.x = RandomBelow(AreaWidth());
  p.y = RandomBelow(AreaHeight());
  if (snow) {
    p.life = 40 + RandomBelow(40);
    if (GumpImage* image = p.FrameImage(0))
      DrawGump(SpanCopy, 6000, 0, 0, image->pixels.data(), image->width, image->height);
  } else {
    p.life = 10 + RandomBelow(10);
  }
}

}  // namespace

CWeatherParticleGump::CWeatherParticleGump(int32_t px, int32_t py, bool snow)
    : CDumbGump(px, py, 0, 3, 3, 0, snow ? kSnowPicture : kRainPicture, -1) {
  debugName = "weather particle";
}
CWeatherParticleGump::~CWeatherParticleGump() = default;

void InitWeather() {
  // The gumps must be deleted before the state is replaced, or their handles would be lost while
  // they stay linked.
  RemoveAllParticles();
  g_weather = WeatherState{};
}

void ShutdownWeather() { RemoveAllParticles(); }

void ClearWeather() {
  g_weather.kind = kNoWeather;
  RemoveAllParticles();
}

void ShiftWeatherParticles(int32_t dx, int32_t dy) {
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i)
    if (CGump* p = g_weather.slots[i].Get()) {
      p->x += dx;
      p->y += dy;
    }
}

void SetWeather(uint8_t type, uint8_t count, uint8_t) {
  if (g_Config.filterWeather) return;
  // Each message restarts the fade countdown, and type 254 does nothing more than that.
  g_weather.decay = g_weather.storm = 0;
  if (type == 254) return;
  const int32_t n = std::min<int32_t>(count, kMaxWeatherParticles);
  g_weather.requested = n;
  if (g_weather.kind == kNoWeather) {
    switch (type) {
      case 0:
        ShowSystemText(0, 3, "It begins to rain.");
        g_weather.kind = kRain;
        // Plain rain starts with 23 drops whatever count was asked. With a count of 40, the tick
        // then adds one drop at a time until 40 are live.
        g_weather.target = 23;
        for (int32_t i = 0; i < 23; ++i) SpawnRainDrop();
        break;
      case 1:
        ShowSystemText(0, 3, "A fierce storm approaches.");
        PlayThunder();
        g_weather.kind = kRain;
        g_weather.target = n;
        for (int32_t i = 0; i < n; ++i) SpawnRainDrop();
        break;
      case 2:
        ShowSystemText(0, 3, "It begins to snow.");
        PlaySound(22, 0, 0, 0, 0, 0);
        g_weather.kind = kSnow;
        g_weather.target = n;
        for (int32_t i = 0; i < n; ++i) SpawnSnowFlake();
        break;
      case 3:
        ShowSystemText(0, 3, "A storm is brewing.");
        PlayThunder();
        break;
      default: break;
    }
    return;
  }
  // Over running weather, type 3 is a single flash; the kind and target stay.
  if (type == 3) {
    PlayLightning();
    return;
  }
  if (type == kNoWeather) {
    g_weather.kind = kNoWeather;
    RemoveAllParticles();
  }
  if (n > g_weather.target) {
    for (int32_t i = g_weather.target; i < n; ++i) type == 0 ? SpawnRainDrop() : SpawnSnowFlake();
  } else {
    for (int32_t i = n; i < g_weather.target; ++i) RemoveOneParticle();
  }
  g_weather.target = n;
}

void TickWeather() {
  if (g_weather.kind == kNoWeather) {
    while (g_weather.live > 0) {
      const int32_t before = g_weather.live;
      RemoveOneParticle();
      // If no slot is marked used, nothing was removed; the count is then forced to 0, or this
      // loop would not end.
      if (g_weather.live == before) {
        g_weather.live = 0;
        break;
      }
    }
    return;
  }
  const bool snow = g_weather.kind == kSnow;
  if (g_weather.live < g_weather.requested) snow ? SpawnSnowFlake() : SpawnRainDrop();
  else if (g_weather.live > g_weather.requested) RemoveOneParticle();
  // Every 361 ticks the target loses 2. From 23 that takes 12 rounds, 4332 ticks, if no message
  // restarts the countdown. The live count follows requested, so the particles do not thin out;
  // they go together on the tick after the kind ends.
  if (++g_weather.decay > 360) {
    g_weather.decay = 0;
    g_weather.target -= 2;
    if (g_weather.target <= 0) {
      g_weather.target = 0;
      g_weather.kind = kNoWeather;
    }
  }
  if (++g_weather.storm > 90) {
    g_weather.storm = 0;
    RollStormEvent();
  }
  for (int32_t i = 0; i < kMaxWeatherParticles; ++i) {
    if (!g_weather.used[i]) continue;
    auto* p = static_cast<CWeatherParticleGump*>(g_weather.slots[i].Get());
    if (!p) {
      // Another part of the client closed it.
      g_weather.slots[i].Reset();
      g_weather.used[i] = false;
      --g_weather.live;
      continue;
    }
    MoveParticle(*p);
  }
}

WeatherView GetWeatherView() {
  // The values are matched by position, so their order must follow the fields of WeatherView.
  return {g_weather.kind,         g_weather.requested,       g_weather.target,
          g_weather.live,         g_weather.gust.active,     g_weather.gust.strength,
          g_weather.gust.limit};
}

CWeatherParticleGump* GetWeatherParticle(int32_t slot) {
  if (slot < 0 || slot >= kMaxWeatherParticles) return nullptr;
  return static_cast<CWeatherParticleGump*>(g_weather.slots[slot].Get());
}
