// Reading text files line by line.
#pragma once

#include <cstdio>

// The next line of `file` in a process-wide 256-byte buffer that the next
// call overwrites (not reentrant). CR, LF, CRLF and LFCR each end a line;
// the line holds at most 254 bytes (longer lines are cut, the rest is read
// and dropped) and is always followed by at least two NUL bytes. At end of
// file, or for a null file, the text is empty.
const char* ReadTextLine(std::FILE* file);
