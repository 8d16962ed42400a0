// Multis: the component lists of multi items.
#pragma once

#include <cstdint>

class CItem;
class CMultiComponentList;
// The components go with their item unless the list says otherwise.
bool MultiListAllowsRelease(const CMultiComponentList* list);
// How far the components reach from the item (tiles).
int32_t MultiListExtent(const CMultiComponentList* list);
// The list does not release its components (they are released by a walk).
void MultiListKeepComponents(CMultiComponentList* list);
void FreeMultiComponentList(CMultiComponentList* list);
// Builds the components of a multi for an item; moves them with it.
void LoadMultiComponentsFor(CItem* item, int32_t multiId);
void MoveMultiComponentsOf(CItem* item, int16_t x, int16_t y, int16_t z);
