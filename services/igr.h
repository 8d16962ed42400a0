// Internet-game-room pings.
#pragma once

void CreateIgrSessionMutex();
