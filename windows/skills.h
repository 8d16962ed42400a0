// The skill window and the skill names.
#pragma once

#include <cstdint>

void LoadSkillNames();
// Reloads the skill groups ("skillgrp.mul", the character's or the shared copy).
void LoadSkillGroups();

constexpr int kSkillCount = 55;
constexpr int kSkillNameUnits = 80;
struct SkillNameSlot {
  bool useButton = false;
  char16_t name[kSkillNameUnits] = {};
};
// The skill names, filled from the skill files and the localised messages.
extern SkillNameSlot SkillNameTable[kSkillCount];
// Names the skills from the localised messages 1044060 onwards.
void NameSkillsFromMessages();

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

 private:
  SkillEntry entries_[kSkillCount] = {};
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
