// Option tables: settings by name (a name matches the first row it is a
// prefix of).
#pragma once

#include <cstdint>
#include <string_view>

bool GetBoolOption(std::u16string_view name);
void SetBoolOption(std::u16string_view name, bool value);
int32_t GetIntOption(std::u16string_view name);
void SetIntOption(std::u16string_view name, int32_t value);
int32_t GetColourOption(std::u16string_view name);
void SetColourOption(std::u16string_view name, int32_t value);
// The current 8-bit text of a string option.
const char* GetStringOption(std::u16string_view name);
int32_t GetFontOption(std::u16string_view name);
// The default of a font setting for the current language.
int32_t GetFontOptionDefault(std::u16string_view name);
void SetFontOption(std::u16string_view name, int32_t value);
