// The mouse cursor.
#pragma once

void InitCursors();
void FreeCursors();
void BuildCursorImages();
void SetSoftwareCursorEnabled(int enabled);
