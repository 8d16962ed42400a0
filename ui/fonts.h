// The 8-bit and Unicode font tables.
#pragma once

void InitAsciiFonts();
void FreeAsciiFonts();
void ReleaseUnicodeFonts();

// Where a line of 8-bit text in an ASCII font must break to fit `width`
// pixels: -1 when the text up to its end of line (or its end) fits, else the
// index of the last character that stays on the line.
int FindAsciiBreakIndex(int font, const char* text, int width);
