// What the whole process shares: its command line, the parent program's
// name, and the quitting and exiting flags that connections, destructors and
// data files consult.
#pragma once

#include <string>
#include <string_view>

// The raw command line the process was started with (start-up stores it
// first thing); "" before that.
void SetRawCommandLine(const char* commandLine);
const char* RawCommandLine();

// The one command line of the arguments: joined by blanks, each argument
// that is empty or holds a blank, a tab or a double quote put in double
// quotes, with each double quote in it doubled. `ArgumentAfter` reads it
// back.
std::string BuildCommandLine(int argc, const char* const* argv);
// The argument that follows the first argument equal to `flag` in a line
// built as above: a quoted argument loses its quotes and reads a doubled
// quote as one. False when the flag is missing or is the last argument.
bool ArgumentAfter(std::string_view line, std::string_view flag, std::string& out);

// Reads the executable name of the program that started the client.
void GetParentProcessName();
const char* ParentProcessName();

// Set as the first destroyer runs at the end of the process.
void SetExitingFlag();
bool IsExiting();

// Set when the main window is destroyed (and while many objects are deleted
// at once); connections, destructors and the cursor skip their work then.
extern bool g_Quitting;
