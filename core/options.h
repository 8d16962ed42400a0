// Option tables: settings by name. A name matches the first row it is a
// prefix of (or equal to); the nine settings that take effect at the next
// start are named with a trailing '$' ("PageFlip$"). Names that match no
// row give 0, false or "" and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool IsBoolOption(const char16_t* name);
bool GetBoolOption(const char16_t* name);
bool GetBoolOptionDefault(const char16_t* name);
void SetBoolOption(const char16_t* name, bool value);

bool IsColourOption(const char16_t* name);
int32_t GetColourOption(const char16_t* name);
int32_t GetColourOptionDefault(const char16_t* name);
void SetColourOption(const char16_t* name, int32_t value);

int32_t GetIntOption(const char16_t* name);
int32_t GetIntOptionDefault(const char16_t* name);
void SetIntOption(const char16_t* name, int32_t value);

// Fonts of the current language's table.
int32_t GetFontOption(const char16_t* name);
int32_t GetFontOptionDefault(const char16_t* name);
void SetFontOption(const char16_t* name, int32_t value);

int32_t GetBuffOption(const char16_t* name);
void SetBuffOption(const char16_t* name, int32_t value);

// The current 8-bit text of a string option / its default.
const char* GetStringOption(const char16_t* name);
const char* GetStringOptionDefault(const char16_t* name);
// Stores the low byte of each unit, at most 511 characters.
void SetStringOption(const char16_t* name, const char16_t* value);

// Set when a start-time setting was changed; the options window reads it.
extern bool g_OptionRestartPending;

void ResetConfigDefaults();
// Regenerate the settings part of "vl.cfg" / of the per-character copy.
void SaveGlobalConfig();
void SaveCharacterConfig();
bool IsKnownOptionLine(const char* line);

// Makes a character name safe as a folder name (see the .cpp); the result
// holds at most 29 characters. The in-place form needs `size` >= 30 for a
// name that may grow.
inline constexpr size_t kSanitizedNameMax = 29;
std::string SanitizeFileName(std::string_view name);
void SanitizeFileName(char* name, size_t size);

// ---- for the configuration reader ------------------------------------------
// The live variable of a row, by its exact 8-bit name (ignoring case),
// without the side effects of the setters; null when no row has the name.
uint8_t* BoolOptionVariable(const char* name);
uint8_t* StartupBoolOptionVariable(const char* name);  // running value, no '$'
int32_t* ColourOptionVariable(const char* name);
int32_t* IntOptionVariable(const char* name);
int32_t* FontOptionVariable(const char* name);
int32_t* BuffOptionVariable(const char* name);
char* StringOptionBuffer(const char* name);  // 512 bytes
inline constexpr size_t kStringOptionSize = 512;
