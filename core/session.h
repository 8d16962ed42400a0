// The session core: configuration in order, word lists, character-name
// rules, data paths, the client's random generator and the login target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- data paths and the one way the client reads its own files ------------

// The data root joined with a file name, in one static buffer that the
// next call overwrites.
const char* MakeDataFilePath(const char* fileName);
// The install directory joined with a file name, in its own static buffer;
// an empty result is fatal.
const char* MakeMusicFilePath(const char* fileName);
// Reads a client file (named relative to the data root) whole, at most
// maxBytes; nullopt when it cannot be read or is larger.
std::optional<std::vector<uint8_t>> ReadClientFile(const char* name, size_t maxBytes);
// Reads a file whole through the file manager's search paths (the data
// root, the install folder, their "tutorial" folders, then the folders the
// configuration adds), at most maxBytes; nullopt when no path holds it or it
// is larger.
std::optional<std::vector<uint8_t>> ReadSearchPathFile(const char* name, size_t maxBytes);
// Writes a client file whole (created or truncated); false on failure.
bool WriteClientFile(const char* name, std::span<const uint8_t> bytes);

// ---- session state ----------------------------------------------------------

// Set while the player is in the game world.
extern bool InWorldFlag;
// Bit i set when facet i is installed.
extern uint32_t g_FacetMask;
void ComputeFacetMask();
// The session's character name: the same text as the configuration's
// "PlayerName" (the name that also names the character's settings folder),
// so every window signs with the character that is played.
extern char (&g_CharacterName)[32];
// The player's current speech hue and font.
struct PlayerSpeechStyleT {
  uint16_t hue = 0;
  uint16_t font = 0;
};
extern PlayerSpeechStyleT PlayerSpeechStyle;
extern uint16_t g_EmoteHue;
extern uint16_t g_SecondFont;
extern uint16_t g_PartyMessageColour;
extern int32_t g_InstallMode;
constexpr int kCharacterSlots = 6;
// Speech and emote hues per character slot (the option "DefaultChar").
extern uint16_t g_SlotSpeechHues[kCharacterSlots];
extern uint16_t g_SlotEmoteHues[kCharacterSlots];

// ---- per-character speech colours ("chardata.mul") -------------------------

void LoadCharData();
void SaveCharData();
// Applies the bytes of a "chardata.mul" to the per-slot arrays (the old
// 20-byte form or " ver 1\n" and twelve hues); false when nothing was read.
bool ParseCharData(std::span<const uint8_t> bytes);
std::vector<uint8_t> BuildCharData();

// ---- speech keywords ("speech.mul") -----------------------------------------

struct SpeechKeyword {
  std::string text;
  uint16_t id = 0;
};
void LoadSpeechKeywords();
void ParseSpeechKeywords(std::span<const uint8_t> bytes);
const std::vector<SpeechKeyword>& GetSpeechKeywords();
void FreeSpeechKeywords();

// ---- word lists ---------------------------------------------------------------

constexpr int kMaxObsceneWords = 120;
constexpr int kObsceneWordUnits = 30;
constexpr int kMaxIgnored = 20;
constexpr int kIgnoreNameBytes = 30;
struct IgnoreEntry {
  char name[kIgnoreNameBytes] = {};
  uint32_t serial = 0;
};
extern char16_t g_ObsceneWords[kMaxObsceneWords][kObsceneWordUnits];
extern int32_t g_ObsceneWordCount;
extern IgnoreEntry g_IgnoreList[kMaxIgnored];
extern int32_t g_IgnoreCount;

void LoadWordLists();
// The two lists from bytes in memory: "vlbscene.lst" (scrambled UTF-16
// lines) and "ignore.lst" (records of a 30-byte name and a 32-bit serial).
void ParseObsceneWords(std::span<const uint8_t> bytes);
void ParseIgnoreList(std::span<const uint8_t> bytes);
// 0 the obscene words, 1 the ignore list; other values do nothing.
void SaveWordList(int which);
bool IsIgnored(uint32_t serial);
// One unit of the obscene-word file in its stored form and back.
char16_t ScrambleUnit(char16_t unit);
char16_t UnscrambleUnit(char16_t unit);
// Reads one unscrambled line of units (little-endian in the file) from
// `file` at `offset`, up to a CR or LF unit or the end, into a static buffer
// of kScrambledLineUnits units (a longer line is cut); moves offset past the
// line and its end unit. Null at the end of the data.
constexpr size_t kScrambledLineUnits = 256;
const char16_t* ReadScrambledLine(std::span<const uint8_t> file, size_t& offset);

// ---- remembered passwords -------------------------------------------------------

// The stored form of a password is the per-user protected form; without a
// working protection nothing is stored (false), never the clear text.
bool ScrambleText(std::string_view text, std::string& stored);
bool UnscrambleText(std::string_view stored, std::string& text);

// ---- character names ------------------------------------------------------------

// 1 to reject, 0 to accept.
int ValidateCharacterName(const char* name);
bool IsNamePunctuation(char c);
bool IsInvalidNameChar(char c);

// ---- random numbers and the login screen ------------------------------------------

// The client's linear congruential generator, one state per thread.
void SeedRandom(uint32_t seed);
int32_t NextRandom();
// The next value modulo n; 0 for n 0 or below.
int32_t RandomBelow(int32_t n);

void ShowMainMenuGump();

// The login server chosen by ResolveLoginServerAddress.
extern uint32_t g_LoginTargetAddress;
extern uint16_t g_LoginTargetPort;
// Chooses the login server: the direct server when one is configured, else
// the current entry of the login-server list (of the backup list with
// useBackup), looked up by name when it is not numeric. Without a current
// entry the quitting flag is set and nothing is chosen.
void ResolveLoginServerAddress(bool useBackup);
