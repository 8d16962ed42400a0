// Stand-ins for game-window services that later work builds.
#include "windows/item_props.h"
#include "windows/quit.h"
#include "windows/skills.h"

#include <cstdlib>

// No skill names loaded.
void LoadSkillNames() {}
// Storage only: the names stay empty until the skill window fills them.
SkillNameSlot SkillNameTable[kSkillCount];
// No property display yet.
void SetItemPropsMode(int32_t, bool) {}
// Ends the process as the quit action finally does; nothing is saved yet.
void QuitClient(int32_t) { std::exit(0); }

#include "windows/minimized_grid.h"
// No popup to hide.
void HideItemProperties() {}
// No grid yet.
void FreeMinimizedSlot(int32_t, int32_t) {}
#include "windows/menu_bar.h"
#include "windows/status.h"
// An empty menu bar that draws nothing and takes no clicks.
CMenuBarGump::CMenuBarGump() { clickThrough = 1; }
CMenuBarGump::~CMenuBarGump() = default;
// Nothing to render yet.
void CStatusGump::Redraw(int32_t) {}
