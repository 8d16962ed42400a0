// The login phase's state, kept by the login-phase packets: the server
// list, the character list, the server's prompt, the attack target and the
// last tip; the packet handlers write it through the writers at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxServerListEntries = 127;
inline constexpr size_t kCharacterListSlots = 6;
inline constexpr size_t kMaxTipLines = 100;
inline constexpr size_t kTipLineChars = 79;

struct ServerListEntry {
  std::string name;  // at most 15 characters; empty for an unnamed entry
  uint16_t index = 0;
  uint8_t percentFull = 0;
  int8_t timeZone = 0;
  uint8_t timeZoneDistance = 0;
  uint16_t ping = 0;
  uint32_t address = 0;  // host order
};

struct CharacterSlot {
  int32_t index = -1;  // -1 = empty
  std::string name;      // at most 29 characters
  std::string password;  // at most 29 characters
};

struct StartingCity {
  uint8_t index = 0;
  std::string text;  // "town: building"
};

struct ServerPrompt {
  bool active = false;
  bool unicode = false;
  uint32_t serial = 0;
  uint32_t id = 0;
};

const std::vector<ServerListEntry>& GetServerList();
// The flag byte of the last server list.
uint8_t GetServerListFlags();
const std::vector<CharacterSlot>& GetCharacterSlots();  // always 6
// Empties the shard list and the character list (the session's start and
// end).
void ClearServerAndCharacterLists();
const std::vector<StartingCity>& GetStartingCities();
const std::string& GetChosenCharacterName();
int32_t GetChosenCharacterSlot();
// The character the player chose to play.
void SetChosenCharacter(std::string_view name, int32_t slot);
ServerPrompt& GetServerPrompt();
uint32_t GetAttackTargetSerial();
uint32_t GetLastTipNumber();
uint32_t GetLastNoticeNumber();

// A-Z folded comparison.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Text from a server field: up to its first NUL, without control
// characters, at most `maxChars` characters.
std::string CleanServerText(std::string_view field, size_t maxChars);

// The older character list's two extra lists: entries kept with the index
// byte they arrived with (texts of list 2; "first: second" of list 3, in
// the order the choice window shows them).
struct IndexedText {
  uint8_t index = 0;
  std::string text;
};
const std::vector<IndexedText>& GetOldListTexts();
const std::vector<IndexedText>& GetOldListChoices();

// ---- the writers: the login-phase packet handlers fill the state ---------------

std::vector<ServerListEntry>& MutableServerList();
void SetServerListFlags(uint8_t flags);
// The six slots; ClearCharacterSlots empties each.
std::vector<CharacterSlot>& MutableCharacterSlots();
void ClearCharacterSlots();
std::vector<StartingCity>& MutableStartingCities();
void SetAttackTargetSerial(uint32_t serial);
void SetLastTipNumber(uint32_t number);
void SetLastNoticeNumber(uint32_t number);
std::vector<IndexedText>& MutableOldListTexts();
std::vector<IndexedText>& MutableOldListChoices();
