// The configuration file.
#pragma once

enum ConfigKeyId : int {
  kCfgChatFontNumber,
  kCfgBarkFontNumber,
  kCfgGamePlayWindowSize,
  kCfgClientFirstLaunch,
  kCfgClientLogin,
  kCfgNextLoginKey,
  kCfgLastTip,
  kCfgCurrentVer,
  kCfgAcctLastName,
  kCfgAutoLogIn,
};

// Changes one key in the active configuration file.
void WriteConfigKey(ConfigKeyId key, const char* value, bool leadingNewline);
// The value of a key in the active configuration ("" when unset).
const char* GetConfigValue(ConfigKeyId key);

// True when the configuration names a direct server ("EditServer"): its
// connections send no seed and apply no byte transforms.
bool IsDirectServerMode();
