// Test controls of the stand-ins in core/pending.cpp. They exist only while
// those stand-ins do and go with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data_files.h"

// Records answered by the GetIndexedRecord stand-in, by (data slot, id).
void StandInSetIndexedRecord(DataFileSlot dataSlot, int32_t id, std::vector<uint8_t> bytes,
                             int32_t extra);
void StandInClearIndexedRecords();
// The directory FileManager::openFile and MakeDataFilePath look in.
void StandInSetDataRoot(const std::string& dir);
// Message boxes shown through ShowMessageA, as "caption: text".
const std::vector<std::string>& StandInMessageBoxes();
void StandInClearMessageBoxes();
