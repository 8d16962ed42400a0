// The 8-bit and Unicode font tables.
#pragma once

void InitAsciiFonts();
void FreeAsciiFonts();
void ReleaseUnicodeFonts();
