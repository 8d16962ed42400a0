#include "core/process.h"

#include <cstring>
#include <string>

#include "platform/process.h"

bool g_Quitting = false;

namespace {
bool g_Exiting = false;
std::string g_RawCommandLine;
char g_ParentName[256];
}  // namespace

void SetRawCommandLine(const char* commandLine) { g_RawCommandLine = commandLine ? commandLine : ""; }
const char* RawCommandLine() { return g_RawCommandLine.c_str(); }

void SetExitingFlag() { g_Exiting = true; }
bool IsExiting() { return g_Exiting; }

const char* ParentProcessName() { return g_ParentName; }

void GetParentProcessName() {
  std::string name = platform::ParentExecutableName();
  const size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::memset(g_ParentName, 0, sizeof g_ParentName);
  std::strncpy(g_ParentName, name.c_str(), 192);
}
