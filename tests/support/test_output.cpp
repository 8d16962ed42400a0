/*
 * Picks the folder for test pictures and makes it on demand.
 */
#include "tests/support/test_output.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testsupport {

std::string TestOutputDir() {
  const char* dir = std::getenv("VL_TEST_OUTPUT_DIR");
  std::error_code ec;
  const std::filesystem::path out = dir && *dir
                                        ? std::filesystem::path(dir)
                                        : std::filesystem::temp_directory_path(ec) / "vl-test-output";
  // The error code keeps a failure from throwing; the path is returned even if the folder could
  // not be made.
  std::filesystem::create_directories(out, ec);
  return out.string();
}

}  // namespace testsupport
