/*
 * Holds the last skill used, -1 until one is stored.
 */
#include <cstdint>

#include "world/targeting.h"

int32_t g_LastSkillUsed = -1;
