// Seasons: the process-wide season mode and the land and static graphics
// each season shows instead of the usual ones.
#pragma once

#include <cstdint>

// The season mode (0 normal) that the server or the shard switch sets.
void SetSeasonMode(int32_t mode);
int32_t GetSeasonMode();
// The season the view draws (0 spring .. 4 desolation): the mode, except
// that mode 4 counts as 1 while the player stands at x 6144 or beyond.
int32_t GetEffectiveSeason();
// The land graphic shown for `graphic` in the current season.
int32_t GetSeasonalArtId(int32_t graphic);
// The static graphic shown for `graphic` in the current season.
int32_t GetSeasonalStaticId(int32_t graphic);
