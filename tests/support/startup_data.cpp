/*
 * Points the client's file manager at a test's data directory and reads back the message boxes it
 * raised on the headless display.
 */
#include "tests/support/startup_data.h"

#include "core/file_manager.h"
#include "core/process.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"

namespace testsupport {

bool WriteStartupData(const std::string& dir) { return WriteMinimalDataDirectory(dir); }

void UseDataRoot(const std::string& dir) {
  // The command line is set before init, and the shutdown makes the manager start afresh on the
  // new root.
  SetRawCommandLine(("-r " + dir).c_str());
  FileManager::shutdown();
  FileManager::init();
}

std::vector<std::string> HeadlessMessageBoxes() {
  std::vector<std::string> boxes;
  // Without a headless display the list is simply empty.
  if (const auto* headless = platform::GetHeadlessDisplay())
    for (const auto& box : headless->MessageBoxes()) boxes.push_back(box.caption + ": " + box.text);
  return boxes;
}

void ClearHeadlessMessageBoxes() {
  if (auto* headless = platform::GetHeadlessDisplay()) headless->ClearMessageBoxes();
}

}  // namespace testsupport
