// The least a data directory must hold for the client to start on it.
#pragma once

#include <string>

namespace testsupport {

// Writes the files start-up cannot do without into `dir` (which exists).
bool WriteStartupData(const std::string& dir);

}  // namespace testsupport
