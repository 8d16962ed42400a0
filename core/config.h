// The configuration file.
#pragma once

#include <cstdint>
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

// One entry of a login-server list: a dotted address with its port, or the
// "host,port" text of an entry to be looked up when it is used (address and
// port 0).
struct LoginServerEntry {
  char host[64] = {};
  uint32_t address = 0;
  uint16_t port = 0;
};
constexpr int kMaxLoginServers = 8;
struct LoginServerList {
  LoginServerEntry entries[kMaxLoginServers];
  int32_t count = 0;
  int32_t current = -1;  // -1 while no server is configured
};
// "LoginServer" and "BackupLoginServer" of the second configuration file.
extern LoginServerList g_LoginServers;
extern LoginServerList g_BackupLoginServers;
// "EditServer": a direct server used instead of the lists; address 0 for none.
extern uint32_t g_EditServerAddress;
extern uint16_t g_EditServerPort;
// "host,port": the port after the first ',' (0 without one) and the host
// looked up by name into four address bytes, most significant first.
void ResolveHostAndPort(const char* text, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d,
                        uint16_t& port);

// Changes one key in the active configuration file.
void WriteConfigKey(ConfigKeyId key, const char* value, bool leadingNewline);

// True when the configuration names a direct server ("EditServer"): its
// connections send no seed and apply no byte transforms.
bool IsDirectServerMode();
