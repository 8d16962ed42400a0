// The item-properties display.
#pragma once

#include <cstdint>

// 0 "At Icon", 1 "Always Up", 2 "Follow Mouse", 3 "Single Click"; 4 and
// above give 0. With `save` the option "ItemPropsMode" is stored too.
void SetItemPropsMode(int32_t mode, bool save);
extern int32_t ItemPropsMode;
// Hides the item-properties popup.
void HideItemProperties();
// Asks the popup to show an object's properties: on hover, or at once for a
// single click; `fullName` keeps an amount in the name line.
void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName);
// Where the item-properties window opens next; (2000, 2000) until set.
void SetItemPropertiesWindowPosition(int32_t x, int32_t y);
