// Option tables: settings by name (a name matches the first row it is a
// prefix of).
#pragma once

#include <cstdint>

bool GetBoolOption(const char16_t* name);
void SetBoolOption(const char16_t* name, bool value);
int32_t GetIntOption(const char16_t* name);
void SetIntOption(const char16_t* name, int32_t value);
// The current 8-bit text of a string option.
const char* GetStringOption(const char16_t* name);
int32_t GetFontOption(const char16_t* name);
int32_t GetFontOptionDefault(const char16_t* name);
void SetFontOption(const char16_t* name, int32_t value);
// Writes the current character's configuration file.
void SaveCharacterConfig();
