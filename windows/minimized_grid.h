// The grid of cells that minimised windows occupy.
#pragma once

#include <cstdint>

// Frees a cell taken by a minimised window.
void FreeMinimizedSlot(int32_t column, int32_t row);
