#include "tests/support/startup_data.h"

#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"

namespace testsupport {

namespace {
int BlockWidth(int) { return 4; }
}  // namespace

bool WriteStartupData(const std::string& dir) {
  const auto fonts =
      testdata::EncodeAsciiFonts({testdata::MakeBlockAsciiFont(BlockWidth, 8, 1, 0x7FFF)});
  return testdata::WriteBytes(dir + "/fonts.mul", fonts);
}

}  // namespace testsupport
