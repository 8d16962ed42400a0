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
