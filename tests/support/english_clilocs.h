// An English session's localised texts, loaded from a small data root.
#pragma once

#include <string>
#include <vector>

#include "tests/support/message_writers.h"

namespace testsupport {

// Writes a language list naming English and a cliloc table of these records
// under root, makes root the data root, and loads the languages and tables.
void LoadEnglishClilocs(const std::string& root, const std::vector<ClilocRecord>& records);

}  // namespace testsupport
