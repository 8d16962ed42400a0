/*
 * Holds two sets of flags and answers questions from them: a feature word kept whole, and a
 * character-list word unpacked into booleans. Some answers combine sources, so they can change
 * when either setter runs or a data file's presence changes.
 */
#include "core/features.h"

#include "core/data_files.h"

namespace {

uint32_t g_FeatureWord = 0;
CharacterListFlags g_ListFlags;

bool SlotPresent(DataFileSlot slot) {
  const DataFileInfo* info = GetDataFileInfo(slot);
  return info && info->present;
}

}  // namespace

void SetClientFeatureFlags(uint32_t flags) { g_FeatureWord = flags; }
uint32_t GetClientFeatureFlags() { return g_FeatureWord; }
bool HasClientFeature(uint32_t mask) { return (g_FeatureWord & mask) != 0; }

bool IsAnimFileSetEnabled(int32_t set) {
  // Sets 1 and 2 need both index and data files plus their feature bit.
  switch (set) {
    case 1:
      return SlotPresent(kSlotAnim2Idx) && SlotPresent(kSlotAnim2) && HasClientFeature(0x08);
    case 2:
      return SlotPresent(kSlotAnim3Idx) && SlotPresent(kSlotAnim3) && HasClientFeature(0x10);
    case 3:
    case 4:
      return true;
    default:
      return false;
  }
}

void SetCharacterListFlags(uint32_t flags) {
  auto bit = [flags](int n) { return ((flags >> n) & 1u) != 0; };
  g_ListFlags.bit2 = bit(2);
  g_ListFlags.bit3 = bit(3);
  g_ListFlags.oneSlot = bit(4);
  g_ListFlags.bit5 = bit(5);
  g_ListFlags.sixSlots = bit(6);
  g_ListFlags.bit7 = bit(7);
  g_ListFlags.bit8 = bit(8);
  SetUsesServerFiles(bit(1));
}

namespace {
bool g_UsesServerFiles = false;
}  // namespace

bool UsesServerFiles() { return g_UsesServerFiles; }
void SetUsesServerFiles(bool on) { g_UsesServerFiles = on; }

const CharacterListFlags& GetCharacterListFlags() { return g_ListFlags; }

int32_t GetCharacterSlotCount() {
  // Bit 4 wins over bit 6: flags 0x50 give 1 slot, while 0x40 gives 6 with feature 0x20 and 5
  // without it.
  if (g_ListFlags.oneSlot) return 1;
  if (g_ListFlags.sixSlots && HasClientFeature(0x20)) return 6;
  return 5;
}
