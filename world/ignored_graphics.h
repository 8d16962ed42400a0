// The graphics that are never drawn nor labelled, and never a target: a rule
// of the model that the world view, the radar and target cycling share.
#pragma once

#include <cstdint>

// 1, 8600..8612 and 8636.
inline bool IsIgnoredGraphic(int32_t graphic) {
  return graphic == 1 || (graphic >= 8600 && graphic <= 8612) || graphic == 8636;
}
