// The configuration file.
#pragma once

#include <string>

enum ConfigKeyId : int {
  kCfgChatFontNumber,
  kCfgBarkFontNumber,
  kCfgGamePlayWindowSize,
  kCfgClientFirstLaunch,
  kCfgUserLanguageCodeString,
};

// Reads a configuration file; false when no file could be opened.
bool LoadConfigFile(const char* path, bool perCharacter);
// The value of one key (first token after it, the last line wins) into a
// buffer of at least 257 bytes; true when the value is not empty.
bool ReadConfigKey(ConfigKeyId key, char* destination);
// The per-character copy of a file: "Desktop/<account>/<shard>/<character>/
// <name>" (or "Desktop/common/<name>" while the configuration lives on the
// server); empty while no shard and character are chosen.
std::string MakePerCharacterPath(const char* fileName);

// Changes one key in the active configuration file.
void WriteConfigKey(ConfigKeyId key, const char* value, bool leadingNewline);
