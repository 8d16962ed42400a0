#include "tests/support/startup_data.h"

#include "core/file_manager.h"
#include "core/startup.h"
#include "tests/support/data_writers.h"

namespace testsupport {

bool WriteStartupData(const std::string& dir) { return WriteMinimalDataDirectory(dir); }

void UseDataRoot(const std::string& dir) {
  SetRawCommandLine(("-r " + dir).c_str());
  FileManager::shutdown();
  FileManager::init();
}

}  // namespace testsupport
