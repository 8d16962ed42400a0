/*
 * Turns the program's arguments into one quoted line, finds arguments in such a line again, and
 * keeps the parent's name and the exit state for the whole process. BuildCommandLine and
 * NextArgument share one quoting rule, so a change to either has to be made in both.
 */
#include "core/process.h"

#include <cstring>
#include <string>

#include "core/data_files.h"
#include "platform/process.h"

bool g_Quitting = false;

namespace {
bool g_Exiting = false;
std::string g_RawCommandLine;
char g_ParentName[256];
}  // namespace

void SetRawCommandLine(const char* commandLine) { g_RawCommandLine = commandLine ? commandLine : ""; }
const char* RawCommandLine() { return g_RawCommandLine.c_str(); }

std::string BuildCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) {
      line += arg;
      continue;
    }
    // The argument say "hi" becomes "say ""hi""" here, and an empty argument becomes a bare pair
    // of quotes.
    line += '"';
    for (char c : arg) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

namespace {

// The next argument of `line` from `pos` on (blanks and tabs separate
// arguments); false at the end of the line.
bool NextArgument(std::string_view line, size_t& pos, std::string& out) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size()) return false;
  out.clear();
  bool quoted = false;
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == '"') {
      // Only inside quotes does a pair stand for one quote character; outside, the first quote
      // opens, so "" reads as an empty argument.
      if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
        out += '"';
        pos += 2;
        continue;
      }
      quoted = !quoted;
      ++pos;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) break;
    out += c;
    ++pos;
  }
  return true;
}

}  // namespace

bool ArgumentAfter(std::string_view line, std::string_view flag, std::string& out) {
  size_t pos = 0;
  std::string arg;
  while (NextArgument(line, pos, arg)) {
    if (arg != flag) continue;
    // Only the first match counts. When nothing follows it, out keeps its old value.
    return NextArgument(line, pos, out);
  }
  return false;
}

void SetExitingFlag() {
  g_Exiting = true;
  // No record is read from here on: what was looked up before is gone.
  ++g_DataFileGeneration;
}
bool IsExiting() { return g_Exiting; }

const char* ParentProcessName() { return g_ParentName; }

void GetParentProcessName() {
  std::string name = platform::ParentExecutableName();
  const size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::memset(g_ParentName, 0, sizeof g_ParentName);
  // At most 192 characters go into the 256 zeroed bytes, so the name is always terminated.
  std::strncpy(g_ParentName, name.c_str(), 192);
}
