#include "world/timers.h"

namespace {
// Art of the buff types 1001..1048 in order; -1 where a type has none.
constexpr int32_t kBuffArt[48] = {
    30028, 30026, -1,    -1,    30046, 30025, 30033, 30038, 30010, 30029, 30030, 30053,
    30011, 30019, 30020, 30022, 30044, 30047, 30054, 30036, 30016, 30056, 30031, 30032,
    30035, 30014, 30045, 30051, 30050, 30015, 30041, 30039, 30027, 30013, 30049, 30040,
    30043, 30048, 30017, 30021, 30034, 30057, 30024, 30042, 30012, 30023, 30055, 30018};
}  // namespace

int32_t CBuffIconTable::GetIconArt(int32_t key) {
  if (key < 1001 || key > 1048) return -1;
  return kBuffArt[key - 1001];
}
