// Pathfinding.
#pragma once

void InitPathfinder();
void ShutdownPathfinder();
