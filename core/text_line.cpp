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
    if (next != other && next != EOF) std::ungetc(next, file);
  }
  g_Line[254] = '\0';
  g_Line[255] = '\0';
  return g_Line;
}
