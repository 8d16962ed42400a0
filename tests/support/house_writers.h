// Writers of the house designer's text files: the seven piece catalogues
// and the support table.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Two header lines, then the lines as given, each ended by CR LF.
std::string HouseTextFile(const std::vector<std::string>& lines);
// A small set of all seven catalogues and "suppinfo.txt" in `dir`.
bool WriteHouseDesignFiles(const std::string& dir);

}  // namespace testsupport
