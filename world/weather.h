// Weather.
#pragma once

void InitWeather();
void ShutdownWeather();
void TickWeather();
// Ends the weather at once (a teleport).
void ClearWeather();

#include <cstdint>
// The weather the server asks for: its type, the particle count and the
// temperature.
void SetWeather(uint8_t type, uint8_t count, uint8_t temperature);
