// The last-target record that target answers and the last-target gump keep.
#include "world/targeting.h"

LastTargetRecord g_LastTarget;

uint32_t GetLastTargetSerial() { return g_LastTarget.kind == 1 ? g_LastTarget.serial : 0; }
