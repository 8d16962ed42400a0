// Test controls of the stand-ins in core/pending.cpp. They exist only while
// those stand-ins do and go with them.
#pragma once

#include <string>
#include <vector>

// Message boxes shown through ShowMessageA, as "caption: text".
const std::vector<std::string>& StandInMessageBoxes();
void StandInClearMessageBoxes();
