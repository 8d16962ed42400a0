// The skill window and the skill names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

void LoadSkillNames();
// Reloads the skill groups ("skillgrp.mul", the character's or the shared copy).
void LoadSkillGroups();

constexpr int kSkillCount = 55;
constexpr int kSkillNameUnits = 80;
// The skill names of the skill files: per skill index its flag byte (bit 0:
// the skill can be used actively) and its 8-bit name, and the indexes
// 0..count-1 in the byte order of the names.
struct SkillNames {
  int32_t count = 0;
  uint8_t flags[kSkillCount] = {};
  char names[kSkillCount][kSkillNameUnits] = {};
  uint8_t order[kSkillCount] = {};
};
extern SkillNames SkillNameTable;
// Rebuilds SkillNameTable from the bytes of the skill files' records (an
// empty span is an absent record); LoadSkillNames reads the records.
void BuildSkillNames(std::span<const std::span<const uint8_t>> records);
// The nine names a table without any name falls back on, in slots 0..8
// (count 9, sorted); a table that holds names keeps them.
void InstallFallbackSkillNames();
// The table's one writer: index below 55, the name cut at 79 characters (at
// its first NUL); false for an index outside the table.
bool SetSkillName(int32_t index, uint8_t flag, std::string_view name);
// Names the skill table's localised slots from the messages 1044060 onwards.
void NameSkillsFromMessages();
// Whether a new character may take the skill (by its name in the table).
bool IsCreationSkillAllowed(int32_t index);

// The skills-window request: when set, the next skills list from the
// server brings the player's skills window up and clears it.
void SetSkillGumpRequested(int32_t on);
bool IsSkillGumpRequested();
#include <cstdint>
#include <span>
#include <string_view>

// ---- the skill table and the skill window ----
struct SkillEntry {
  uint16_t value = 0, base = 0, cap = 0;
  uint8_t lock = 0;
};
class CSkillTable {
 public:
  // Stores one entry; indexes outside 0..54 are ignored.
  void SetSkill(int32_t index, int32_t value, int32_t base, int32_t cap, int32_t lock);
  void Clear();
  const SkillEntry& Get(int32_t index) const { return entries_[index]; }
  // The localised skill names (UTF-16, at most 79 units), which the skill
  // window shows; an index outside 0..54 reads as empty and is not stored.
  void SetLocalisedName(int32_t index, std::u16string_view name) {
    if (index < 0 || index >= kSkillCount) return;
    const size_t n = name.size() < size_t(kSkillNameUnits - 1) ? name.size()
                                                              : size_t(kSkillNameUnits - 1);
    for (size_t i = 0; i < size_t(kSkillNameUnits); ++i)
      localisedNames_[index][i] = i < n ? name[i] : u'\0';
  }
  const char16_t* LocalisedName(int32_t index) const {
    return index >= 0 && index < kSkillCount ? localisedNames_[index] : u"";
  }

 private:
  SkillEntry entries_[kSkillCount] = {};
  char16_t localisedNames_[kSkillCount][kSkillNameUnits] = {};
};
extern CSkillTable g_SkillTable;

// Raises the open skill window (restored, kept on screen) or creates one at
// (100, 100).
void ShowSkillWindow();
// A further, separate skill window at (100, 100) with all entries zero;
// null when none was made.
class CGump;
CGump* CreateSeparateSkillWindow();
// Tells a skill window (null: the player's own) one entry.
void SetSkillWindowEntry(CGump* window, int32_t index, const SkillEntry& entry);
// Rebuilds a skill window (null: the player's own).
void RebuildSkillWindow(CGump* window);
// Accumulates a skill's change and reports it once it is large enough.
void ReportSkillChange(int32_t index, int32_t value);

// The names the server sends (8-bit, 0x3A's name form): its one writer,
// which keeps at most 55 entries and 79 characters of each name; the
// localised names above are left alone.
struct ServerSkillName {
  uint8_t useButton = 0;
  std::string_view name;
};
void StoreServerSkillNames(std::span<const ServerSkillName> names);
