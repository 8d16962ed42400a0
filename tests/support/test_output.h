// Where tests write pictures for a person to look at.
#pragma once

#include <string>

namespace testsupport {

// $VL_TEST_OUTPUT_DIR, or "vl-test-output" under the system's temporary
// directory: never the working directory, which may be the source tree.
// Made when missing.
std::string TestOutputDir();

}  // namespace testsupport
