/*
 * Puts the language list and cliloc file on disk and sets the data root and LANG before it loads,
 * and frees the table already held before filling it again.
 */
#include "tests/support/english_clilocs.h"

#include <cstdlib>

#include "core/cliloc.h"
#include "core/language.h"
#include "tests/support/startup_data.h"

namespace testsupport {

void LoadEnglishClilocs(const std::string& root, const std::vector<ClilocRecord>& records) {
  WriteBytes(root + "/language/langcode.iff", LanguageListIff({{"ENU", 101, "English", "US"}}));
  WriteBytes(root + "/cliloc.enu", ClilocFile(records));
  UseDataRoot(root);
  setenv("LANG", "en_US", 1);
  InitLanguages();
  FreeClilocTable();
  LoadClilocAndStringTables();
}

}  // namespace testsupport
