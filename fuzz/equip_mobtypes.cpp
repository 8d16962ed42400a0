// Equipment conversion ("Equipconv.def") and the mobile-type table
// ("mobtypes.txt") read from the same bytes, then asked about every body
// and animation they might name.
#include <cstdint>
#include <memory>
#include <span>

#include "core/equip_conv.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ClearEquipConversions();
  ParseEquipConversions(bytes);
  for (int32_t body : {0, 1, 400, 401, 2047, INT32_MAX, INT32_MIN, -1})
    for (int32_t anim : {0, 1, 500, 50000, INT32_MAX, INT32_MIN, -1}) {
      GetConvertedEquipAnim(body, anim);
      GetConvertedEquipGump(body, anim);
    }
  static auto* table = new CMobTypeTable();
  *table = CMobTypeTable();
  table->Parse(bytes);
  for (int32_t body = -2; body < CMobTypeTable::kEntries + 2; body += 7) {
    table->GetType(body);
    table->IsHumanOrEquipment(body);
    table->IsAnimalLike(body);
    table->HasFlag0040(body);
  }
  ClearEquipConversions();
  return 0;
}
