// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

// No skill names loaded.
void LoadSkillNames() {}
