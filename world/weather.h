// Weather.
#pragma once

void InitWeather();
void ShutdownWeather();
void TickWeather();
