// Weather.
#pragma once

void InitWeather();
void ShutdownWeather();
void TickWeather();
// Ends the weather at once (a teleport).
void ClearWeather();
