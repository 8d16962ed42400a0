// The gump system: the top-level list, the work buffer, per-frame update.
#pragma once

void InitGumpSystem();
void ShutdownGumpSystem();
void UpdateGumpsPerFrame();
