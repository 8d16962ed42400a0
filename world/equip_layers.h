// The back-to-front order of a mobile's worn layers and the test whether a
// worn item is covered by another.
#pragma once

#include <cstdint>

class CItem;
inline constexpr int32_t kLayerOrderLength = 25;
// True when the layer's item is covered by another worn item and is not
// drawn, given the mobile's 30 layer pointers.
bool IsEquipLayerHidden(int32_t layer, CItem* const* layers);
// The draw order (entry 0 first) for the mobile's worn items.
void BuildPaperdollLayerOrder(uint8_t order[kLayerOrderLength], CItem* const* layers);
// When both layers are in the order and differ, moves `a` directly after `b`.
void MoveLayerAfter(uint8_t order[kLayerOrderLength], int32_t a, int32_t b);
