/*
 * Keeps the client's session state in globals and fills it from small data files. The Load
 * functions fetch the bytes through the file manager's search paths and pass them to Parse
 * functions, which work on memory alone; the Save functions write the same formats back under the
 * data root. Speech colours prefer a per-character file over the shared one. The rest checks
 * character names, draws random numbers from a per-thread state and picks the login target, which
 * needs g_Config filled beforehand.
 */
#include "core/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <new>
#include <string>

#include "core/clock.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/process.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/secrets.h"

bool InWorldFlag = false;
uint32_t g_FacetMask = 0;
PlayerSpeechStyleT PlayerSpeechStyle;
static_assert(sizeof g_Config.playerName == 32);
// A reference, not a copy: writing through either name changes both, and the text with its
// terminator must fit in 32 bytes.
char (&g_CharacterName)[32] = g_Config.playerName;
uint16_t g_EmoteHue = 995;
uint16_t g_SecondFont = 3;
uint16_t g_PartyMessageColour = 144;
int32_t g_InstallMode = 1;
uint16_t g_SlotSpeechHues[kCharacterSlots] = {52, 52, 52, 52, 52, 52};
uint16_t g_SlotEmoteHues[kCharacterSlots] = {549, 549, 549, 549, 549, 549};

char16_t g_ObsceneWords[kMaxObsceneWords][kObsceneWordUnits] = {};
int32_t g_ObsceneWordCount = 0;
IgnoreEntry g_IgnoreList[kMaxIgnored] = {};
int32_t g_IgnoreCount = 0;

namespace {

// The files this module reads are small; a cap keeps a hostile one from
// sizing an allocation.
constexpr size_t kMaxSessionFileBytes = 16u << 20;

std::vector<SpeechKeyword> g_SpeechKeywords;

// The configured character slot ("DefaultChar").
int CharacterSlot() {
  // The result can index the per-slot arrays directly: 5 stays 5, while 6 or -1 becomes 0.
  const int32_t slot = g_Config.defaultChar;
  return slot >= 0 && slot < kCharacterSlots ? slot : 0;
}

// The caller must ensure that at + 1 lies inside the span. The bytes 34 02 give 0x0234.
uint16_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A per-character file that is absent or over the cap leads to the shared file of the same name.
std::optional<std::vector<uint8_t>> ReadCharacterFile(const char* name) {
  const std::string perCharacter = BuildCharacterFilePath(name, true);
  if (!perCharacter.empty())
    if (auto bytes = ReadSearchPathFile(perCharacter.c_str(), kMaxSessionFileBytes)) return bytes;
  return ReadSearchPathFile(name, kMaxSessionFileBytes);
}

}  // namespace

// ---- data paths ---------------------------------------------------------------

const char* MakeDataFilePath(const char* fileName) {
  // The returned pointer leads into this string, so an earlier result must not come back as
  // fileName: the string is overwritten before the name is appended.
  static std::string path;
  const char* root = FileManager::getRootDir();
  const std::string_view r = root ? root : "";
  path.clear();
  if (r.empty()) {
    path = "./";
  } else {
    path = r;
    if (r.back() != '\\' && r.back() != '/') path += '\\';
  }
  path += fileName ? fileName : "";
  return path.c_str();
}

const char* MakeMusicFilePath(const char* fileName) {
  static std::string path;
  const char* cd = FileManager::getCdDir();
  path = cd ? cd : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += fileName ? fileName : "";
  // Reached only when both the install directory and the file name are empty; a name alone passes
  // through as a relative path.
  if (path.empty()) ReportFatal("No support for this hardware version of the client.\n");
  return path.c_str();
}

std::optional<std::vector<uint8_t>> ReadClientFile(const char* name, size_t maxBytes) {
  if (!name || !*name) return std::nullopt;
  return platform::ReadWholeFile(MakeDataFilePath(name), maxBytes);
}

std::optional<std::vector<uint8_t>> ReadSearchPathFile(const char* name, size_t maxBytes) {
  if (!name || !*name) return std::nullopt;
  std::FILE* f = FileManager::openFile(name, "rb");
  if (!f) return std::nullopt;
  const int32_t size = FileManager::getFileSize(f);
  if (size < 0 || static_cast<size_t>(size) > maxBytes) {
    ReportError("%s is too large (%d bytes)\n", name, size);
    FileManager::closeFile(f);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read and gives an empty vector, which callers can tell from the
  // nullopt of a file that was not found.
  const size_t got = bytes.empty() ? 0 : FileManager::readFile(bytes.data(), 1, bytes.size(), f);
  FileManager::closeFile(f);
  bytes.resize(got);  // a file that shrank since it was opened gives what it holds
  return bytes;
}

bool WriteClientFile(const char* name, std::span<const uint8_t> bytes) {
  if (!name || !*name) return false;
  auto file = platform::File::Open(MakeDataFilePath(name), platform::OpenMode::Create);
  if (!file) return false;
  // An empty span needs no write, since opening with Create has already left the file empty.
  // Saving an empty ignore list relies on this.
  return bytes.empty() || file->Write(bytes.data(), bytes.size());
}

void ComputeFacetMask() {
  g_FacetMask = 0;
  char name[32];
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 1) continue;  // facet 1 shares the map of facet 0
    std::snprintf(name, sizeof name, "map%u.mul", i);
    if (platform::FileExists(MakeDataFilePath(name))) g_FacetMask |= 1u << i;
    // Facet 1 follows facet 0 without a look for map1.mul. With map0.mul and map2.mul present the
    // mask becomes 1 | 2 | 4 = 7.
    if (i == 0 && g_FacetMask != 0) g_FacetMask |= 2u;
  }
}

// ---- "chardata.mul" ---------------------------------------------------------------

bool ParseCharData(std::span<const uint8_t> bytes) {
  // The old form has no header and covers five slots: speech hues in bytes 0 to 9, emote hues in
  // bytes 10 to 19. The sixth slot keeps its value.
  if (bytes.size() == 20) {
    for (int i = 0; i < 5; ++i) {
      g_SlotSpeechHues[i] = Le16(bytes, static_cast<size_t>(i) * 2);
      g_SlotEmoteHues[i] = Le16(bytes, 10 + static_cast<size_t>(i) * 2);
    }
    return true;
  }
  if (bytes.size() < 7) return false;
  // One byte more than is copied, so sscanf finds a terminating zero.
  char header[8] = {};
  std::memcpy(header, bytes.data(), 7);
  long version = 0;
  if (std::sscanf(header, " ver %ld\n", &version) != 1 || version != 1) return false;
  // Only the hues the file really holds are taken.
  for (int i = 0; i < 2 * kCharacterSlots; ++i) {
    // A full file has 7 + 12 * 2 = 31 bytes. One of 21 bytes holds seven hues, which set the six
    // speech hues and the first emote hue; the other slots keep their values.
    const size_t at = 7 + static_cast<size_t>(i) * 2;
    if (at + 2 > bytes.size()) break;
    uint16_t& slot = i < kCharacterSlots ? g_SlotSpeechHues[i] : g_SlotEmoteHues[i - kCharacterSlots];
    slot = Le16(bytes, at);
  }
  return true;
}

std::vector<uint8_t> BuildCharData() {
  // The result is 31 bytes long, so ParseCharData cannot take it for the 20-byte form.
  std::vector<uint8_t> out = {' ', 'v', 'e', 'r', ' ', '1', '\n'};
  for (uint16_t hue : g_SlotSpeechHues) PutLe16(out, hue);
  for (uint16_t hue : g_SlotEmoteHues) PutLe16(out, hue);
  return out;
}

void LoadCharData() {
  // The defaults go in first, so slots that a short file does not cover do not keep hues from an
  // earlier load.
  std::fill(std::begin(g_SlotSpeechHues), std::end(g_SlotSpeechHues), uint16_t{52});
  std::fill(std::begin(g_SlotEmoteHues), std::end(g_SlotEmoteHues), uint16_t{549});
  auto bytes = ReadCharacterFile("chardata.mul");
  if (!bytes) return;
  ParseCharData(*bytes);
  // The arrays hold every slot; the hues in use are copies of the configured slot's entries, so
  // they are set again after each successful read.
  PlayerSpeechStyle.hue = g_SlotSpeechHues[CharacterSlot()];
  g_EmoteHue = g_SlotEmoteHues[CharacterSlot()];
}

void SaveCharData() {
  const std::vector<uint8_t> bytes = BuildCharData();
  const std::string perCharacter = BuildCharacterFilePath("chardata.mul", true);
  // The shared file is written only when there is no per-character path or writing there fails.
  if (!perCharacter.empty() && WriteClientFile(perCharacter.c_str(), bytes)) return;
  WriteClientFile("chardata.mul", bytes);
}

// ---- "speech.mul" ----------------------------------------------------------------

void ParseSpeechKeywords(std::span<const uint8_t> bytes) {
  size_t pos = 0;
  // pos never exceeds the size, so the subtraction cannot wrap. Numbers are big-endian here,
  // unlike in chardata.mul: 00 05 00 02 'h' 'i' gives id 5 with the text "hi".
  while (bytes.size() - pos >= 4) {
    const uint16_t id = static_cast<uint16_t>((bytes[pos] << 8) | bytes[pos + 1]);
    const size_t length = static_cast<size_t>((bytes[pos + 2] << 8) | bytes[pos + 3]);
    pos += 4;
    // A length that runs past the data ends the parse; keywords read before it are kept.
    if (length > bytes.size() - pos) break;
    SpeechKeyword keyword;
    keyword.id = id;
    keyword.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
    // Entries are appended, so a second load adds to the list unless FreeSpeechKeywords has
    // emptied it.
    g_SpeechKeywords.push_back(std::move(keyword));
    pos += length;
  }
}

void LoadSpeechKeywords() {
  auto bytes = ReadSearchPathFile("speech.mul", kMaxSessionFileBytes);
  if (bytes) ParseSpeechKeywords(*bytes);
}

// Returns the live list, so loading or freeing keywords invalidates references to its elements.
const std::vector<SpeechKeyword>& GetSpeechKeywords() { return g_SpeechKeywords; }

void FreeSpeechKeywords() { g_SpeechKeywords.clear(); }

// ---- word lists ---------------------------------------------------------------------

// The stored form of an obscene word: each unit mixed with a fixed pattern
// and rotated, so the file does not read as a list of words.
char16_t ScrambleUnit(char16_t unit) {
  // XOR and rotation both keep all 16 bits, so the step can be undone. A line feed, 0x000A,
  // becomes 0x5AAF and, rotated left by five, 0x55EB.
  const uint16_t mixed = static_cast<uint16_t>(unit ^ 0x5AA5u);
  return static_cast<char16_t>(static_cast<uint16_t>((mixed << 5) | (mixed >> 11)));
}

char16_t UnscrambleUnit(char16_t unit) {
  const uint16_t u = static_cast<uint16_t>(unit);
  // Undoes the steps in reverse order: 0x55EB rotated right by five is 0x5AAF, and the XOR brings
  // back 0x000A.
  const uint16_t mixed = static_cast<uint16_t>((u >> 5) | (u << 11));
  return static_cast<char16_t>(mixed ^ 0x5AA5u);
}

const char16_t* ReadScrambledLine(std::span<const uint8_t> file, size_t& offset) {
  static char16_t line[kScrambledLineUnits];
  // A single leftover byte makes no unit, so it counts as the end of the data.
  if (offset >= file.size() || file.size() - offset < 2) {
    offset = file.size();
    return nullptr;
  }
  size_t length = 0;
  while (file.size() - offset >= 2) {
    const char16_t unit = UnscrambleUnit(static_cast<char16_t>(Le16(file, offset)));
    offset += 2;
    if (unit == u'\r' || unit == u'\n') break;
    // Units beyond the first 255 are dropped but still consumed, so the next call starts at the
    // next line and not in the middle of this one.
    if (length + 1 < kScrambledLineUnits) line[length++] = unit;
  }
  if (file.size() - offset < 2) offset = file.size();
  line[length] = 0;
  return line;
}

void ParseObsceneWords(std::span<const uint8_t> bytes) {
  g_ObsceneWordCount = 0;
  size_t offset = 0;
  while (const char16_t* word = ReadScrambledLine(bytes, offset)) {
    // A CR LF pair ends two lines, the second of them empty; such lines must not use up a slot.
    if (!word[0]) continue;
    if (g_ObsceneWordCount >= kMaxObsceneWords) break;
    WideStrCopyN(g_ObsceneWords[g_ObsceneWordCount++], word, kObsceneWordUnits - 1);
  }
}

void ParseIgnoreList(std::span<const uint8_t> bytes) {
  g_IgnoreCount = 0;
  constexpr size_t kRecord = kIgnoreNameBytes + 4;
  // A record is 30 + 4 = 34 bytes. An incomplete record at the end is ignored, and so are records
  // after the twentieth.
  for (size_t pos = 0; bytes.size() - pos >= kRecord && g_IgnoreCount < kMaxIgnored;
       pos += kRecord) {
    IgnoreEntry& entry = g_IgnoreList[g_IgnoreCount++];
    std::memset(entry.name, 0, sizeof entry.name);
    // At most 29 bytes are copied into the zeroed field, so the name stays terminated even if the
    // file's field has no zero.
    for (size_t i = 0; i < kIgnoreNameBytes - 1 && bytes[pos + i]; ++i)
      entry.name[i] = static_cast<char>(bytes[pos + i]);
    const uint8_t* s = bytes.data() + pos + kIgnoreNameBytes;
    entry.serial = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                   (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
  }
}

void LoadWordLists() {
  // Reset before the read, so that a missing file gives an empty list and not the previous one.
  g_ObsceneWordCount = 0;
  if (auto bytes = ReadSearchPathFile("vlbscene.lst", kMaxSessionFileBytes)) {
    ParseObsceneWords(*bytes);
  }
  g_IgnoreCount = 0;
  if (auto bytes = ReadSearchPathFile("ignore.lst", kMaxSessionFileBytes)) {
    ParseIgnoreList(*bytes);
  }
}

void SaveWordList(int which) {
  std::vector<uint8_t> out;
  if (which == 1) {
    for (int32_t i = 0; i < g_IgnoreCount && i < kMaxIgnored; ++i) {
      const IgnoreEntry& e = g_IgnoreList[i];
      // The whole field goes out, zero padding included, which keeps the 34-byte step that
      // ParseIgnoreList expects; the serial follows with its low byte first.
      out.insert(out.end(), e.name, e.name + kIgnoreNameBytes);
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(e.serial >> (8 * b)));
    }
    WriteClientFile("ignore.lst", out);
  } else if (which == 0) {
    for (int32_t i = 0; i < g_ObsceneWordCount && i < kMaxObsceneWords; ++i) {
      for (const char16_t* p = g_ObsceneWords[i]; *p && p < g_ObsceneWords[i] + kObsceneWordUnits;
           ++p)
        PutLe16(out, static_cast<uint16_t>(ScrambleUnit(*p)));
      // The end unit is scrambled too, because ReadScrambledLine unscrambles a unit before testing
      // it for a line end.
      PutLe16(out, static_cast<uint16_t>(ScrambleUnit(u'\n')));
    }
    WriteClientFile("vlbscene.lst", out);
  }
}

// The serial alone decides; the stored name plays no part.
bool IsIgnored(uint32_t serial) {
  for (int32_t i = 0; i < g_IgnoreCount && i < kMaxIgnored; ++i)
    if (g_IgnoreList[i].serial == serial) return true;
  return false;
}

// ---- remembered passwords -------------------------------------------------------------

// The per-user protected form of the platform: never a fixed key, never
// the clear text.
bool ScrambleText(std::string_view text, std::string& stored) {
  // Emptied first, so after a failure the caller does not find an older value here.
  stored.clear();
  auto sealed = platform::ProtectSecret(text, "scrambled");
  if (!sealed) return false;
  stored = std::move(*sealed);
  return true;
}

bool UnscrambleText(std::string_view stored, std::string& text) {
  text.clear();
  // Uses the same "scrambled" label that ScrambleText seals with, so the two must change together.
  auto plain = platform::UnprotectSecret(stored, "scrambled");
  if (!plain) return false;
  text = std::move(*plain);
  return true;
}

// ---- character names ------------------------------------------------------------------

bool IsNamePunctuation(char c) { return c == ' ' || c == '-' || c == '.' || c == '\''; }

bool IsInvalidNameChar(char c) {
  // Compares plain ASCII ranges, so the locale has no influence; digits, underscores and accented
  // letters are invalid.
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return !letter && !IsNamePunctuation(c);
}

namespace {

const char* const kTitleWords[] = {
    "Adept",      "Alchemist", "Apprentice", "Archer",      "Assassin", "Bard",
    "Beggar",     "Greywillow", "Greywillowe", "Bowyer",    "Harrowe",  "Carpenter",
    "Chef",       "Expert",    "Fisherman",  "Grandmaster", "Healer",   "Journeyman",
    "QH",         "Mage",      "Master",     "Medium",      "Merchant", "Neophyte",
    "Novice",     "Ranger",    "Rogue",      "Scholar",     "Smith",    "Tailor",
    "Tinker",     "Warrior"};
const char* const kStaffWords[] = {"Kestry",   "KSY",    "invulnerable",
                                   "squelched", "frozen", "gamemaster"};
// Profanity and sexual terms.
const char* const kProfaneWords[] = {
    "fuck",  "fucker", "shit",   "piss",   "cunt",   "cock",  "dick",   "prick",
    "pussy", "twat",   "bitch",  "bastard", "asshole", "arse", "wank",  "wanker",
    "whore", "slut",   "penis",  "vagina", "tits",   "dildo", "cum"};
// Slurs and insults aimed at people.
const char* const kSlurWords[] = {
    "nigger", "nigga",  "fag",    "faggot", "dyke",  "kike",  "spic",  "chink",
    "gook",   "wetback", "retard", "tranny", "coon",  "beaner", "raghead", "towelhead",
    "paki",   "wop",    "kraut",  "jap",   "homo",  "spaz"};
static_assert(std::size(kProfaneWords) <= 23 && std::size(kSlurWords) <= 22);

bool IsWholeWordIn(const char* word, const char* name, size_t nameLength) {
  // A match counts only between name edges or punctuation. "Smith" in "John Smith" spans 5 to 10,
  // the full length, and is found; in "Smithson" an 's' follows at 5, so that name passes this
  // test.
  const int32_t at = FindTextNoCase(word, name);
  if (at < 0) return false;
  const size_t start = static_cast<size_t>(at);
  const size_t end = start + std::strlen(word);
  const bool startsOk = start == 0 || IsNamePunctuation(name[start - 1]);
  const bool endsOk = end >= nameLength || IsNamePunctuation(name[end]);
  return startsOk && endsOk;
}

}  // namespace

int ValidateCharacterName(const char* name) {
  if (!name) return 1;
  const size_t length = std::strlen(name);
  const char first = name[0];
  // This also rejects an empty name, whose first character is the terminator.
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return 1;
  for (size_t i = 0; i < length; ++i)
    if (IsInvalidNameChar(name[i])) return 1;
  for (size_t i = 0; i + 1 < length; ++i)
    if (IsNamePunctuation(name[i]) && IsNamePunctuation(name[i + 1])) return 1;
  // Unlike the word lists below, these match any name that begins with them in any letter case, so
  // "Ladybird" is refused as well.
  for (const char* prefix : {"Lord", "Lady", "GM", "Counselor", "Seer"})
    if (strncasecmp(name, prefix, std::strlen(prefix)) == 0) return 1;
  for (const std::span<const char* const> list : {std::span<const char* const>(kTitleWords),
                           std::span<const char* const>(kStaffWords),
                           std::span<const char* const>(kProfaneWords),
                           std::span<const char* const>(kSlurWords)})
    for (const char* word : list)
      if (IsWholeWordIn(word, name, length)) return 1;
  return 0;
}

// ---- random numbers ------------------------------------------------------------------------

namespace {
// A thread that has not called SeedRandom draws the same sequence as after SeedRandom(1).
thread_local uint32_t t_RandomState = 1;
}

void SeedRandom(uint32_t seed) { t_RandomState = seed; }

int32_t NextRandom() {
  // The unsigned product wraps modulo 2^32 by design. From state 1 the new state is 214013 +
  // 2531011 = 2745024, and its bits 16 to 30 give 41 as the draw.
  t_RandomState = t_RandomState * 214013u + 2531011u;
  return static_cast<int32_t>((t_RandomState >> 16) & 0x7FFF);
}

int32_t RandomBelow(int32_t n) {
  // Avoids a division by zero and returns without drawing, so the sequence does not advance.
  if (n == 0) return 0;
  // A draw of 41 with n = 10 gives 1. Draws end at 32767, so a larger n does not widen the range.
  return NextRandom() % n;
}

// ---- the login server ------------------------------------------------------------------------

uint32_t g_LoginTargetAddress = 0;
uint16_t g_LoginTargetPort = 0;

void ResolveLoginServerAddress(bool useBackup) {
  // Tested before the lists, so a direct server works even when the current index is negative,
  // without setting the quitting flag.
  if (g_Config.hasEditServer && g_Config.editServerAddress != 0) {
    g_LoginTargetAddress = g_Config.editServerAddress;
    g_LoginTargetPort = g_Config.editServerPort;
    return;
  }
  const LoginServerEntry* entries = useBackup ? g_Config.backupLoginServers : g_Config.loginServers;
  const int32_t count = useBackup ? g_Config.backupLoginServerCount : g_Config.loginServerCount;
  const int32_t current = g_Config.currentLoginServer;
  if (current < 0) {
    g_Quitting = true;
    return;
  }
  // An index past the entries the list holds names no server either.
  if (current >= count || current >= kMaxLoginServers) return;
  const LoginServerEntry& entry = entries[current];
  // A numeric address is taken as stored, with its port, and needs no lookup.
  if (entry.address != 0) {
    g_LoginTargetAddress = entry.address;
    g_LoginTargetPort = entry.port;
    return;
  }
  // One byte longer than the field and zeroed, so a host name that fills the field is still
  // terminated.
  char host[sizeof entry.host + 1] = {};
  std::memcpy(host, entry.host, sizeof entry.host);
  uint8_t a = 0, b = 0, c = 0, d = 0;
  uint16_t port = 0;
  ResolveHostAndPort(host, &a, &b, &c, &d, &port);
  g_LoginTargetAddress = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                         (static_cast<uint32_t>(c) << 8) | d;
  g_LoginTargetPort = port;
}
