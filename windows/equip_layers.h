// Which worn layers the paperdoll's settings hide.
#pragma once

#include <cstdint>

class CItem;
// True when the layer's item is not drawn, given the mobile's worn items.
bool IsEquipLayerHidden(int32_t layer, CItem* const* layers);
