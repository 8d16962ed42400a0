// The help system.
#pragma once

void LoadHelpIndex();
void PushHelpPage(int kind);
