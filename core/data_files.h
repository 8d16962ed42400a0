// The data-file table and the memory-mapped data files.
#pragma once

void InitCacheFilePath();
void ShutdownDataFiles();
void OpenAllDataFiles();
