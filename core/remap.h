// The .def remap tables.
#pragma once

void LoadDefRemapTables();
void FreeDefRemapTables();
