// The item-properties display.
#pragma once

#include <cstdint>

// 0 "At Icon", 1 "Always Up", 2 "Follow Mouse", 3 "Single Click"; 4 and
// above give 0. With `save` the option "ItemPropsMode" is stored too.
void SetItemPropsMode(int32_t mode, bool save);
extern int32_t ItemPropsMode;
// Shows the properties popup of an item (mode 3 is "Single Click"; `hover`
// when the pointer rests on it).
void ShowItemProperties(uint32_t serial, int32_t mode, int32_t hover);
// Hides the item-properties popup.
void HideItemProperties();
