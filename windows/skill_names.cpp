// The skill names: the table the skill files fill (flags, 8-bit names and
// their alphabetical order), its bounded writer, the localised names of the
// skill table, and which skills a new character may take.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/text.h"
#include "core/wide_string.h"
#include "windows/skills.h"

SkillNames SkillNameTable;

bool SetSkillName(int32_t index, uint8_t flag, std::string_view name) {
  if (index < 0 || index >= kSkillCount) return false;
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, size_t(kSkillNameUnits - 1));
  char* slot = SkillNameTable.names[index];
  std::memset(slot, 0, size_t(kSkillNameUnits));
  if (!name.empty()) std::memcpy(slot, name.data(), name.size());
  SkillNameTable.flags[index] = flag;
  return true;
}

namespace {

// Byte order of unsigned values; a name sorts before every longer name that
// begins with it.
bool NameGreater(const char* a, const char* b) {
  return std::strcmp(a, b) > 0;  // strcmp compares as unsigned char
}

void SortOrder() {
  SkillNames& t = SkillNameTable;
  std::memset(t.order, 0, sizeof t.order);
  for (int32_t i = 0; i < t.count; ++i) t.order[i] = uint8_t(i);
  if (t.count < 2) return;
  // Adjacent swaps of a strictly greater pair keep equal names in index order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < t.count; ++i)
      if (NameGreater(t.names[t.order[i]], t.names[t.order[i + 1]])) {
        std::swap(t.order[i], t.order[i + 1]);
        swapped = true;
      }
  }
}

}  // namespace

void BuildSkillNames(std::span<const std::span<const uint8_t>> records) {
  SkillNames& t = SkillNameTable;
  t.count = 0;
  // Record j keeps slot j; an absent record leaves an empty name with flag 0,
  // so readers can index the table by skill index.
  for (int32_t j = 0; j < kSkillCount; ++j) {
    const std::span<const uint8_t> r =
        size_t(j) < records.size() ? records[size_t(j)] : std::span<const uint8_t>();
    if (r.empty()) {
      SetSkillName(j, 0, {});
      continue;
    }
    SetSkillName(j, r[0], std::string_view(reinterpret_cast<const char*>(r.data() + 1), r.size() - 1));
    t.count = j + 1;
  }
  SortOrder();
}

void InstallFallbackSkillNames() {
  // Names loaded from the skill files or sent by the server stay: the
  // fallback only stands in for a table that holds none.
  if (SkillNameTable.count != 0) return;
  static constexpr const char* kFallback[] = {"Magic Defense", "Battle Defense", "Stealing",
                                              "Hiding",        "First Aid",      "Peek",
                                              "Melee",         "Ranged Weapons", "Alchemy"};
  for (int32_t i = 0; i < kSkillCount; ++i)
    SetSkillName(i, 0, i < int32_t(std::size(kFallback)) ? kFallback[i] : "");
  SkillNameTable.count = int32_t(std::size(kFallback));
  SortOrder();
}

void LoadSkillNames() {
  std::array<std::span<const uint8_t>, kSkillCount> records{};
  for (int32_t j = 0; j < kSkillCount; ++j) {
    int32_t length = 0;
    const uint8_t* p = GetIndexedRecord(kSlotSkillsIdx, kSlotSkills, j, &length, nullptr);
    if (p && length > 0) records[size_t(j)] = std::span<const uint8_t>(p, size_t(length));
  }
  BuildSkillNames(records);
}

void StoreServerSkillNames(std::span<const ServerSkillName> names) {
  const size_t n = names.size() < size_t(kSkillCount) ? names.size() : size_t(kSkillCount);
  SkillNameTable.count = int32_t(n);
  for (size_t i = 0; i < n; ++i) SetSkillName(int32_t(i), names[i].useButton, names[i].name);
}

void NameSkillsFromMessages() {
  CWideString name;
  for (int i = 0; i < kSkillCount; ++i) {
    GetClilocString(name, 1044060 + i);
    g_SkillTable.SetLocalisedName(i, std::u16string_view(name.CStr(), size_t(name.Length())));
  }
}

namespace {
bool NameIs(const char* name, const char* wanted) {
  for (; *name && *wanted; ++name, ++wanted) {
    char a = *name, b = *wanted;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != b) return false;
  }
  return *name == *wanted;
}
}  // namespace

bool IsCreationSkillAllowed(int32_t index) {
  if (index < 0 || index >= kSkillCount) return false;
  const char* name = SkillNameTable.names[index];
  if (NameIs(name, "stealth") || NameIs(name, "remove trap") || NameIs(name, "spellweaving"))
    return false;
  const CharacterListFlags& flags = GetCharacterListFlags();
  const bool direct = IsDirectServerMode();
  const bool newer = flags.bit5 || direct;
  if (!(HasClientFeature(0x10) && newer) && (NameIs(name, "necromancy") || NameIs(name, "chivalry")))
    return false;
  if (!newer && NameIs(name, "focus")) return false;
  if (!(HasClientFeature(0x40) && (flags.bit7 || direct)) &&
      (NameIs(name, "bushido") || NameIs(name, "ninjitsu")))
    return false;
  return true;
}
