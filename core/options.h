// Settings read and changed by name (the option tables).
#pragma once

#include <cstdint>
#include <string_view>

bool GetBoolOption(std::u16string_view name);
void SetBoolOption(std::u16string_view name, bool value);
int32_t GetColourOption(std::u16string_view name);
void SetColourOption(std::u16string_view name, int32_t value);
// The default of a font setting for the current language.
int32_t GetFontOptionDefault(std::u16string_view name);
