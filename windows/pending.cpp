// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

// No skill names loaded.
void LoadSkillNames() {}
// Storage only: the names stay empty until the skill window fills them.
SkillNameSlot SkillNameTable[kSkillCount];
