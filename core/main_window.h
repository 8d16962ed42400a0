// Main window services used by other folders.
#pragma once

// A system message box with an OK button and no owner; a non-zero exit flag
// ends the process with code 1 afterwards.
void ShowMessageA(const char* text, const char* caption, int exitFlag);
