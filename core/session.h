// The session core: configuration in order, word lists, data paths.
#pragma once

void InitClientSession();
void ShutdownClientSession();
void LoadWordLists();
// The data root joined with a file name, in one static buffer that the
// next call overwrites.
const char* MakeDataFilePath(const char* fileName);
void ShowMainMenuGump();
