/*
 * Copies one line at a time out of a stream or a byte span into a single static buffer that both
 * overloads share. Each call clears the buffer first and leaves the input just behind the line
 * end.
 */
#include "core/text_line.h"

#include <cstring>

namespace {
char g_Line[256];
}

const char* ReadTextLine(std::FILE* file) {
  std::memset(g_Line, 0, sizeof g_Line);
  if (!file) return g_Line;
  size_t kept = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\r' && c != '\n') {
    if (kept < sizeof g_Line) g_Line[kept++] = static_cast<char>(c);
  }
  if (c == '\r' || c == '\n') {
    const int next = std::fgetc(file);
    const int other = c == '\r' ? '\n' : '\r';
    // Only the opposite character completes a pair, so two LF in a row stay two line ends.
    if (next != other && next != EOF) std::ungetc(next, file);
  }
  // The loop may have filled all 256 bytes; these two writes cut the text to 254.
  g_Line[254] = '\0';
  g_Line[255] = '\0';
  return g_Line;
}

const char* ReadTextLine(std::span<const uint8_t> bytes, size_t& offset) {
  std::memset(g_Line, 0, sizeof g_Line);
  size_t kept = 0;
  size_t p = offset;
  while (p < bytes.size() && bytes[p] != '\r' && bytes[p] != '\n') {
    if (kept < sizeof g_Line) g_Line[kept++] = static_cast<char>(bytes[p]);
    ++p;
  }
  if (p < bytes.size()) {
    const uint8_t c = bytes[p++];
    const uint8_t other = c == '\r' ? '\n' : '\r';
    if (p < bytes.size() && bytes[p] == other) ++p;
  }
  offset = p;
  g_Line[254] = '\0';
  g_Line[255] = '\0';
  return g_Line;
}
