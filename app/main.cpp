// The executable: turns argv into the Windows-style command line and calls
// WinMain.
#include <string>

#include "app/startup.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(nullptr, nullptr, commandLine.data(), 1);
}
