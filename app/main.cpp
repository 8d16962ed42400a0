// The executable: turns argv into the Windows-style command line and calls
// WinMain.
#include <string>

#include "app/startup.h"
#include "core/process.h"

int main(int argc, char** argv) {
  std::string commandLine = BuildCommandLine(argc, argv);
  return WinMain(nullptr, nullptr, commandLine.data(), 1);
}
