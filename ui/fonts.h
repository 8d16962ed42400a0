// The 8-bit and Unicode font tables.
#pragma once

void InitAsciiFonts();
void FreeAsciiFonts();
void ReleaseUnicodeFonts();

#include <cstdint>

// The tooltip renderer's font number.
extern int32_t ToolTipFontSetting;
