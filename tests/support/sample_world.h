// The sample data set `./dev run` starts on, written whole into a directory:
// the data files, the digital music, the default desktop and the intro.
#pragma once

#include <string>

namespace testsupport {

// False (after printing what failed) when a file could not be written.
bool WriteSampleWorld(const std::string& dir);

}  // namespace testsupport
