// Internet-game-room pings.
#pragma once

void CreateIgrSessionMutex();
// Reads the game-room id and link values from the registry.
void ReadIgrRegistry();
