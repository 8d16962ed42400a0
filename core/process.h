// What the whole process shares: its command line, the parent program's
// name, and the quitting and exiting flags that connections, destructors and
// data files consult.
#pragma once

// The raw command line the process was started with (start-up stores it
// first thing); "" before that.
void SetRawCommandLine(const char* commandLine);
const char* RawCommandLine();

// Reads the executable name of the program that started the client.
void GetParentProcessName();
const char* ParentProcessName();

// Set as the first destroyer runs at the end of the process.
void SetExitingFlag();
bool IsExiting();

// Set when the main window is destroyed (and while many objects are deleted
// at once); connections, destructors and the cursor skip their work then.
extern bool g_Quitting;
