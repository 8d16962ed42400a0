// Reading text files line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

// The next line of `file` in a process-wide 256-byte buffer that the next
// call overwrites (not reentrant). CR, LF, CRLF and LFCR each end a line;
// the line holds at most 254 bytes (longer lines are cut, the rest is read
// and dropped) and is always followed by at least two NUL bytes. At end of
// file, or for a null file, the text is empty.
const char* ReadTextLine(std::FILE* file);

// The same rules on bytes in memory: the line at `offset` (in the same
// buffer), and `offset` moved past it and its line end. At the end of the
// bytes the text is empty and `offset` stays.
const char* ReadTextLine(std::span<const uint8_t> bytes, size_t& offset);
