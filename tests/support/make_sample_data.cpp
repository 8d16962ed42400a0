// Writes the sample data set that `./dev run` starts on when no data
// directory is given. Everything in it is made by the project's own writers.
#include <cstdio>

#include "tests/support/sample_world.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  return testsupport::WriteSampleWorld(argv[1]) ? 0 : 1;
}
