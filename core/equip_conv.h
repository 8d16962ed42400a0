// Equipment conversion and the mobile-type table.
#pragma once

#include <cstdint>

void LoadEquipConversions();

class CMobTypeTable {
 public:
  static constexpr int kEntries = 2048;
  void Load();
};
// Allocated at start-up when missing.
extern CMobTypeTable* g_MobTypeTable;
