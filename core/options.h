// Option tables: settings by name. A name matches the first row it is a
// prefix of (or equal to); the nine settings that take effect at the next
// start are named with a trailing '$' ("PageFlip$"). Names that match no
// row give 0, false or "" and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

bool IsBoolOption(const char16_t* name);
bool GetBoolOption(const char16_t* name);
bool GetBoolOptionDefault(const char16_t* name);
void SetBoolOption(const char16_t* name, bool value);
// The variable that holds a setting of the first table, found by name as
// GetBoolOption finds it (null for a name no such row matches, "...$" names
// included). Every way the setting changes writes this variable, and it
// stays in place for the process's life: read through it, a value asked for
// per drawn object costs no lookup by name.
const uint8_t* BoolOptionValue(const char16_t* name);
// A setting read by name once, then straight from its variable.
class CachedBoolOption {
 public:
  explicit CachedBoolOption(const char16_t* name) : value_(BoolOptionValue(name)) {}
  bool Get() const { return value_ != nullptr && *value_ != 0; }

 private:
  const uint8_t* value_;
};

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

// ---- side effects of settings ------------------------------------------------
// The store keeps every value. Where a change must also act elsewhere (the
// sound switch, the display mode, a cache size), the subsystem that acts
// has a handler registered under the row's name when the client starts;
// the setters and the configuration reader call it where the change takes
// effect, before or after the value is stored as each setting has it.
// Without a handler the value is only stored.
using SettingHandler = std::function<void(int32_t value)>;
using TextSettingHandler = std::function<void(const char* value)>;
using PairSettingHandler = std::function<void(int32_t first, int32_t second)>;
void SetSettingHandler(std::string_view name, SettingHandler handler);
void SetTextSettingHandler(std::string_view name, TextSettingHandler handler);
void SetPairSettingHandler(std::string_view name, PairSettingHandler handler);
// Calls the handler registered under the name, if any.
void ApplySetting(std::string_view name, int32_t value);
void ApplyTextSetting(std::string_view name, const char* value);
void ApplyPairSetting(std::string_view name, int32_t first, int32_t second);

// The popup help's running settings, set by the options and the
// configuration file and read by the popup help.
struct PopupHelpSettingsT {
  uint8_t enabled = 1;  // the running switch
  int32_t delayMs = 1000;
  int32_t textColour = 0x7FFF;
  int32_t font = 1;
  uint8_t persistent = 1;
  uint8_t sticky = 0;
  uint8_t setByFile = 0;
};
extern PopupHelpSettingsT PopupHelpSettings;
// The tooltip font the configuration file chose.
extern int32_t ToolTipFontSetting;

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
