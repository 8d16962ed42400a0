// The last-target record that target answers and the last-target gump keep,
// and the last skill used.
#include "world/targeting.h"

LastTargetRecord g_LastTarget;
int32_t g_LastSkillUsed = -1;

uint32_t GetLastTargetSerial() { return g_LastTarget.kind == 1 ? g_LastTarget.serial : 0; }
