#pragma once

#include <cstddef>

// Removal from a table of linear probing whose size is a power of two
// (`mask` is the size less one): the entry at `hole` is gone, and each
// later entry of its run whose home does not lie cyclically in (hole, j]
// moves back into the hole, so that no probe stops early and no marker of
// a removed entry is needed. Returns the slot left over, for the caller to
// empty.
template <class Slots, class Occupied, class HomeOf>
size_t ShiftRunBack(Slots& slots, size_t mask, size_t hole, Occupied occupied, HomeOf home) {
  for (size_t j = (hole + 1) & mask; occupied(slots[j]); j = (j + 1) & mask) {
    const size_t h = home(slots[j]);
    const bool stays = hole <= j ? (h > hole && h <= j) : (h > hole || h <= j);
    if (stays) continue;
    slots[hole] = slots[j];
    hole = j;
  }
  return hole;
}
