// Target cycling and automatic spell targeting.
#pragma once

// Set while a spell cast under "AutoCastSpellTarget" waits for its cursor.
extern bool g_AutoTargetPending;
void TickAutoTarget();
