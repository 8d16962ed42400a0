// Equipment conversion ("Equipconv.def") and the mobile-type table
// ("mobtypes.txt").
#pragma once

#include <cstdint>
#include <span>

// ---- equipment conversion ---------------------------------------------------

// Clears the table and reads "Equipconv.def"; false when it does not open.
bool LoadEquipConversions();
// Parses the text of an "Equipconv.def" into the table (not cleared first).
void ParseEquipConversions(std::span<const uint8_t> text);
void ClearEquipConversions();
// The animation to draw for a worn item, or the animation itself.
int32_t GetConvertedEquipAnim(int32_t body, int32_t animation);
// The paperdoll image of a worn item.
int32_t GetConvertedEquipGump(int32_t body, int32_t animation);

// ---- mobile types ----------------------------------------------------------------

class CMobTypeTable {
 public:
  static constexpr int kEntries = 2048;
  enum Type : int32_t { MONSTER = 0, SEA_MONSTER = 1, ANIMAL = 2, HUMAN = 3, EQUIPMENT = 4 };
  struct Entry {
    uint8_t set = 0;
    int32_t type = 0;
    uint32_t flags = 0;
  };

  // Reads "mobtypes.txt"; false when it does not open.
  bool Load();
  void Parse(std::span<const uint8_t> text);

  int32_t GetType(int32_t body) const;
  bool IsHuman(int32_t body) const;
  bool IsAnimal(int32_t body) const;
  bool HasFlag0001(int32_t body) const { return HasFlag(body, 0x0001); }
  bool HasFlag0002(int32_t body) const { return HasFlag(body, 0x0002); }
  bool HasFlag0004(int32_t body) const { return HasFlag(body, 0x0004); }
  bool HasFlag0008(int32_t body) const { return HasFlag(body, 0x0008); }
  bool HasFlag0020(int32_t body) const { return HasFlag(body, 0x0020); }
  bool HasFlag0040(int32_t body) const { return HasFlag(body, 0x0040); }
  bool HasFlag0080(int32_t body) const { return HasFlag(body, 0x0080); }
  bool HasFlag0100(int32_t body) const { return HasFlag(body, 0x0100); }
  bool HasFlag0200(int32_t body) const { return HasFlag(body, 0x0200); }
  bool HasFlag0400(int32_t body) const { return HasFlag(body, 0x0400); }
  bool HasFlag4000(int32_t body) const { return HasFlag(body, 0x4000); }
  bool IsHumanOrEquipment(int32_t body) const;
  bool IsAnimalLike(int32_t body) const;
  const Entry& At(int32_t body) const;

 private:
  bool HasFlag(int32_t body, uint32_t mask) const;
  Entry entries_[kEntries] = {};
};
// Allocated at start-up when missing.
extern CMobTypeTable* g_MobTypeTable;
