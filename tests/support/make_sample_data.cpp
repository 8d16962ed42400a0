// Writes the sample data set that `./dev run` starts on when no data
// directory is given. Everything in it is made by the project's own writers.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tests/support/data_writers.h"
#include "tests/support/mpeg_writers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!platform::MakeDirectories(dir)) {
    std::fprintf(stderr, "cannot create %s\n", dir.c_str());
    return 1;
  }
  if (!testsupport::WriteSampleDataDirectory(dir) || !testsupport::WriteSampleMusic(dir)) {
    std::fprintf(stderr, "cannot write the sample data in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
