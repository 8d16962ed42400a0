// The least a data directory must hold for the client to start on it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Writes the files start-up cannot do without into `dir` (which exists):
// the required data files and the 8-bit fonts.  (The minimal data
// directory of the data writers.)
bool WriteStartupData(const std::string& dir);

// Makes `dir` the data root the file manager opens files from, as "-r DIR"
// on the command line does.
void UseDataRoot(const std::string& dir);

// The message boxes the headless display showed, as "caption: text".
std::vector<std::string> HeadlessMessageBoxes();
void ClearHeadlessMessageBoxes();

}  // namespace testsupport
