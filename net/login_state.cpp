// The login phase's state: what the login-phase packets brought (the
// shard list, the character list, the cities, the prompt, the attack
// target, the tip and notice numbers) and the character the player chose.
#include "net/login_state.h"

namespace {

// Keeps the login state in file-local globals that live as long as the program, with no locking
// here. Readers get const references to the live containers rather than copies, while the Mutable
// functions and the prompt getter hand out writable ones. A reference to a list therefore sees
// later changes, but references to its elements die when the list is cleared or regrown.
std::vector<ServerListEntry> g_servers;
uint8_t g_serverListFlags = 0;
std::vector<CharacterSlot> g_slots(kCharacterListSlots);
std::vector<StartingCity> g_cities;
std::string g_chosenName;
int32_t g_chosenSlot = -1;
ServerPrompt g_prompt;
uint32_t g_attackTarget = 0;
uint32_t g_lastTip = 0;
uint32_t g_lastNotice = 0;
std::vector<IndexedText> g_oldListTexts;
std::vector<IndexedText> g_oldListChoices;

}  // namespace

const std::vector<ServerListEntry>& GetServerList() { return g_servers; }
uint8_t GetServerListFlags() { return g_serverListFlags; }
const std::vector<CharacterSlot>& GetCharacterSlots() { return g_slots; }

// Cities, prompt, chosen character and the old list texts keep their values here.
void ClearServerAndCharacterLists() {
  g_servers.clear();
  g_servers.shrink_to_fit();
  g_serverListFlags = 0;
  ClearCharacterSlots();
}
const std::vector<StartingCity>& GetStartingCities() { return g_cities; }
const std::string& GetChosenCharacterName() { return g_chosenName; }
int32_t GetChosenCharacterSlot() { return g_chosenSlot; }
void SetChosenCharacter(std::string_view name, int32_t slot) {
  // Copies at most 29 characters, so a 35-character name loses its last 6; an empty name is
  // accepted.
  g_chosenName = std::string(name.substr(0, 29));
  g_chosenSlot = slot;
}
ServerPrompt& GetServerPrompt() { return g_prompt; }
uint32_t GetAttackTargetSerial() { return g_attackTarget; }
uint32_t GetLastTipNumber() { return g_lastTip; }
uint32_t GetLastNoticeNumber() { return g_lastNotice; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A-Z are folded ('A' 65 becomes 'a' 97); bytes above 0x7F must match exactly, whatever
    // the locale.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string CleanServerText(std::string_view field, size_t maxChars) {
  std::string out;
  for (char c : field) {
    // The limit counts kept characters only: "A\tBC" with maxChars 2 gives "AB".
    if (c == 0 || out.size() >= maxChars) break;
    // Where char is signed, bytes from 0x80 up would be negative and be dropped as control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out.push_back(c);
  }
  return out;
}

const std::vector<IndexedText>& GetOldListTexts() { return g_oldListTexts; }
const std::vector<IndexedText>& GetOldListChoices() { return g_oldListChoices; }

// ---- the writers ------------------------------------------------------------------

std::vector<ServerListEntry>& MutableServerList() { return g_servers; }
void SetServerListFlags(uint8_t flags) { g_serverListFlags = flags; }
std::vector<CharacterSlot>& MutableCharacterSlots() { return g_slots; }
void ClearCharacterSlots() {
  // Resets slots in place, so the vector keeps its size and each index returns to -1.
  for (CharacterSlot& s : g_slots) s = CharacterSlot{};
}
std::vector<StartingCity>& MutableStartingCities() { return g_cities; }
void SetAttackTargetSerial(uint32_t serial) { g_attackTarget = serial; }
void SetLastTipNumber(uint32_t number) { g_lastTip = number; }
void SetLastNoticeNumber(uint32_t number) { g_lastNotice = number; }
std::vector<IndexedText>& MutableOldListTexts() { return g_oldListTexts; }
std::vector<IndexedText>& MutableOldListChoices() { return g_oldListChoices; }
