// Graphical effects that server packets start.
#pragma once

#include <cstdint>

class CWorldObject;
struct EffectPoint {
  int32_t x = 0, y = 0, z = 0;
};
// The moving-item effect between two objects or places; each takes the
// graphic, the two ends, the speed, the loop count and the flag.
void CreateDragEffectObjToObj(int32_t graphic, CWorldObject* source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectObjToLoc(int32_t graphic, CWorldObject* source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectLocToObj(int32_t graphic, EffectPoint source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectLocToLoc(int32_t graphic, EffectPoint source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag);
