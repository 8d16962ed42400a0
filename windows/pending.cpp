// Stand-ins for game-window services that later work builds.
#include "windows/quit.h"
#include "windows/skills.h"

#include <cstdlib>

// No skill names loaded.
void LoadSkillNames() {}
// Ends the process as the quit action finally does; nothing is saved yet.
void QuitClient(int32_t) { std::exit(0); }
