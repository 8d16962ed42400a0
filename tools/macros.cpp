// The macro list, its vocabulary and its file.
#include "tools/macros.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/features.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "core/text_line.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "view/speech.h"
#include "windows/skills.h"
#include "world/spells.h"

// Keeps the list of macros and translates it to and from its text file. LoadMacros reads the key
// names first, because ReadMacroFile finds each macro's key by name, and then fills the list from
// the first file it can read, with ParseMacroAction turning each line into a code and an argument.
// SaveMacros goes the other way through FormatMacroFile and FormatMacroAction. Both directions
// share the word tables, where a word's position is the number stored in the action, so moving an
// entry changes what stored numbers mean. The list owns its records, and g_MacroCount follows its
// length.
MacroRecord* MacroListHead = nullptr;
CapturedKeyPress OptionsCapturedKey;

namespace {

int32_t g_MacroCount = 0;
// Counts the calls of LoadMacros, including those that found no file.
uint32_t g_LoadCount = 0;
// Key names by scan code. A null entry has no loaded name, while an empty string is a loaded entry
// that stands for the built-in name.
std::array<std::unique_ptr<std::string>, kMacroKeyNames> g_KeyNames;

// A file larger than this is not a macro file.
constexpr size_t kMaxMacroFileBytes = 4u << 20;
constexpr size_t kMaxKeyNamesBytes = 64u << 10;
// A line keeps at most 254 bytes: '+' and 126 units.
constexpr size_t kMaxSavedUnits = 126;
// One less than the 20-character buffer FormatMacroFile gives the key-name query, whose last place
// is needed for the closing zero.
constexpr size_t kMaxKeyNameChars = 19;

// Decides how the rest of an action line is read and written. Text is kept as it is, None has no
// argument, and the others become a number through a word table or the skill and spell names.
enum class ArgKind { None, Text, Direction, Window, Skill, Spell, Hand, Virtue, Category };

struct ActionRow {
  const char* name;
  ArgKind arg;
};

// Indexed by action code, so the order must match the cases of ExecuteMacroAction: Walk is row 5
// and case 5. The names hold no blanks, because the parser ends a name at the first one.
constexpr ActionRow kActions[kMacroActionCodes + 1] = {
    {"NULL", ArgKind::None},
    {"Say", ArgKind::Text},
    {"Emote", ArgKind::Text},
    {"Whisper", ArgKind::Text},
    {"Yell", ArgKind::Text},
    {"Walk", ArgKind::Direction},
    {"War/Peace", ArgKind::None},
    {"Paste", ArgKind::None},
    {"Open", ArgKind::Window},
    {"Close", ArgKind::Window},
    {"Minimize", ArgKind::Window},
    {"Maximize", ArgKind::Window},
    {"OpenDoor", ArgKind::None},
    {"UseSkill", ArgKind::Skill},
    {"LastSkill", ArgKind::None},
    {"CastSpell", ArgKind::Spell},
    {"LastSpell", ArgKind::None},
    {"LastObject", ArgKind::None},
    {"Bow", ArgKind::None},
    {"Salute", ArgKind::None},
    {"QuitGame", ArgKind::None},
    {"AllNames", ArgKind::None},
    {"LastTarget", ArgKind::None},
    {"TargetSelf", ArgKind::None},
    {"Arm/Disarm", ArgKind::Hand},
    {"WaitForTarg", ArgKind::None},
    {"TargetNext", ArgKind::None},
    {"AttackLast", ArgKind::None},
    {"Delay", ArgKind::Text},
    {"CircleTrans", ArgKind::None},
    {"Command", ArgKind::None},
    {"CloseGumps", ArgKind::None},
    {"AlwaysRun", ArgKind::None},
    {"SaveDesktop", ArgKind::None},
    {"KillGumpOpen", ArgKind::None},
    {"PrimaryAbility", ArgKind::None},
    {"SecondaryAbility", ArgKind::None},
    {"EquipLastWeapon", ArgKind::None},
    {"SetUpdateRange", ArgKind::Text},
    {"ModifyUpdateRange", ArgKind::Text},
    {"IncreaseUpdateRange", ArgKind::None},
    {"DecreaseUpdateRange", ArgKind::None},
    {"MaxUpdateRange", ArgKind::None},
    {"MinUpdateRange", ArgKind::None},
    {"DefaultUpdateRange", ArgKind::None},
    {"UpdateRangeInfo", ArgKind::None},
    {"EnableRangeColor", ArgKind::None},
    {"DisableRangeColor", ArgKind::None},
    {"ToggleRangeColor", ArgKind::None},
    {"InvokeVirtue", ArgKind::Virtue},
    {"SelectNext", ArgKind::Category},
    {"SelectPrevious", ArgKind::Category},
    {"SelectNearest", ArgKind::Category},
    {"AttackSelectedTarget", ArgKind::None},
    {"UseSelectedTarget", ArgKind::None},
    {"CurrentTarget", ArgKind::None},
    {"TargetSystemOn/Off", ArgKind::None},
    {"ToggleBuffIconWindow", ArgKind::None},
};

struct Alias {
  const char* name;
  uint32_t code;
};
// Further names accepted on reading. Saving takes the name from kActions, so a line with WresStun
// is written back as SecondaryAbility.
constexpr Alias kAliases[] = {
    {"WresDisarm", 35}, {"WresStun", 36}, {"UseLastObject", 17}, {"ToggleReticleOn/Off", 56}};

constexpr const char* kDirections[] = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};
// A word's position is the window kind the macro runner switches on, so inserting a word in the
// middle would shift the kinds after it. FormatMacroAction has the count of 20 written out and
// must follow a change of length.
constexpr const char* kWindows[] = {"Configuration", "Paperdoll", "Status", "Journal",
                                    "Skills", "MageSpellbook", "Chat", "Backpack",
                                    "Overview", "Mail", "PartyManifest", "PartyChat",
                                    "NecroSpellbook", "PaladinSpellbook", "CombatBook",
                                    "BushidoSpellbook", "NinjitsuSpellbook", "Guild",
                                    "SpellWeavingSpellbook", "QuestLog"};
// Arguments for hands, virtues and categories count from 1. The null at 0 keeps position and
// argument equal, and MatchWord steps over it.
constexpr const char* kHands[] = {nullptr, "LeftHand", "RightHand"};
constexpr const char* kVirtues[] = {nullptr, "Honor", "Sacrifice", "Valor"};
constexpr const char* kCategories[] = {nullptr, "Hostile", "Party", "Follower", "Object",
                                       "Mobile"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Gives a word's position in its table, or the fallback when it is not there. ParseMacroAction
// passes the same defaults that FormatMacroAction uses for numbers out of range: the first word,
// RightHand, Honor or Hostile.
template <size_t N>
uint32_t MatchWord(const char* const (&words)[N], std::string_view word, bool ignoreCase,
                   uint32_t fallback) {
  for (size_t i = 0; i < N; ++i) {
    if (!words[i]) continue;
    if (ignoreCase ? EqualsIgnoringCase(words[i], word) : word == words[i])
      return static_cast<uint32_t>(i);
  }
  return fallback;
}

// Keeps the low byte of each unit, which undoes AppendNarrowSigned: byte 0xE9 is written as 0xFFE9
// and comes back as 0xE9. Other units above 255 lose their high byte, so U+0141 turns into 'A'.
std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out.push_back(static_cast<char>(u & 0xFF));
  return out;
}

// Appends 8-bit text with each byte sign-extended, as the file format has it.
void AppendNarrowSigned(std::u16string& out, const char* text) {
  for (; text && *text; ++text)
    out.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(*text))));
}

const char* SkillNameOf(uint32_t number) {
  if (number >= static_cast<uint32_t>(kSkillCount)) return "";
  return SkillNameTable.names[number];
}

// An unknown name gives 0, which is also the first skill's number. The clamp keeps the search
// inside the table whatever the count says.
uint32_t FindSkill(std::string_view name) {
  const int32_t count = std::clamp(SkillNameTable.count, 0, kSkillCount);
  for (int32_t i = 0; i < count; ++i)
    if (name == SkillNameTable.names[i]) return static_cast<uint32_t>(i);
  return 0;
}

uint32_t FindSpell(std::string_view name) {
  // Goes through the spell ids until GetNthSpellId returns a negative number; a name that no spell
  // has gives 0.
  for (int32_t n = 0;; ++n) {
    const int32_t id = GetNthSpellId(n);
    if (id < 0) return 0;
    const char* spell = GetSpellName(id);
    if (spell && name == spell) return static_cast<uint32_t>(id);
  }
}

// Head and count are reset together. Pointers to listed records are dead after this, so a caller
// must not hold one across a load or a clear.
void FreeList() {
  while (MacroListHead) {
    MacroRecord* next = MacroListHead->next;
    delete MacroListHead;
    MacroListHead = next;
  }
  g_MacroCount = 0;
}

bool StartsWithEndMark(const char* line) { return std::strncmp(line, "########", 8) == 0; }

// The name a loaded entry stands for: its text, or the built-in name when
// it is empty (what the key-name query gives, and so what a save writes).
std::string_view EffectiveKeyName(int32_t scanCode) {
  // The entry must not be null; FindKeyName tests for that before it calls.
  const std::string& entry = *g_KeyNames[scanCode];
  return entry.empty() ? std::string_view(platform::DefaultKeyName(scanCode)) : entry;
}

// The scan code of a key name, -1 when no entry has it.
int32_t FindKeyName(const char* name) {
  // When several scan codes have the same name, the lowest one wins.
  for (int32_t i = 0; i < kMacroKeyNames; ++i)
    if (g_KeyNames[i] && EffectiveKeyName(i) == name) return i;
  return -1;
}

const char* KeyNameForScanCode(uint32_t scanCode) {
  return scanCode < static_cast<uint32_t>(kMacroKeyNames) && g_KeyNames[scanCode]
             ? g_KeyNames[scanCode]->c_str()
             : nullptr;
}

std::string CurrentDirectoryFile(const char* name) { return name; }

// Makes "macros2d.txt" of a folder from its "macros.txt" once; an existing
// "macros2d.txt" is never overwritten.
void CopyDefaultMacros(const std::string& macros2d, const std::string& macros) {
  if (platform::FileExists(macros2d) || !platform::FileExists(macros)) return;
  if (auto bytes = platform::ReadWholeFile(macros, kMaxMacroFileBytes))
    SafeRewriteFile(macros2d, std::span<const uint8_t>(*bytes));
}

// The macro files to try in order: the character's (or the common) folder,
// then the current directory.
std::vector<std::string> MacroFileCandidates() {
  // Building this list can also write files: macros.txt is copied to a missing macros2d.txt before
  // a load or a save opens anything.
  std::vector<std::string> out;
  const std::string file = BuildCharacterFilePath("macros2d.txt", true);
  if (!file.empty()) {
    // Taking the file name's 12 characters off the end leaves the folder with its separator, so
    // the other name can be appended directly.
    const std::string folder = file.substr(0, file.size() - std::strlen("macros2d.txt"));
    CopyDefaultMacros(file, folder + "macros.txt");
    out.push_back(file);
  }
  CopyDefaultMacros(CurrentDirectoryFile("macros2d.txt"), CurrentDirectoryFile("macros.txt"));
  out.push_back(CurrentDirectoryFile("macros2d.txt"));
  return out;
}

}  // namespace

int32_t MacroCount() { return g_MacroCount; }

void ClearMacroList() { FreeList(); }

const char* GetMacroWindowWord(int32_t kind) {
  return kind >= 0 && kind < int32_t(std::size(kWindows)) ? kWindows[kind] : nullptr;
}

// Adds a copy at the end; the caller keeps its own record. The order matters because StartMacro
// finds a macro by its position. The action count is forced into 0 to kMacroActionSlots, so a loop
// over a listed record's actions starts out within the array.
void AppendMacro(const MacroRecord& record) {
  auto* copy = new MacroRecord(record);
  copy->next = nullptr;
  copy->actionCount = std::clamp(copy->actionCount, 0, kMacroActionSlots);
  // The pointer goes to the link to be filled, which is the head itself for an empty list, so that
  // case needs no branch of its own.
  MacroRecord** tail = &MacroListHead;
  while (*tail) tail = &(*tail)->next;
  *tail = copy;
  ++g_MacroCount;
}

const char* GetMacroActionName(int32_t code) {
  // The last code is included because the table has one row more than there are codes, row 0 being
  // NULL.
  return code >= 0 && code <= kMacroActionCodes ? kActions[code].name : nullptr;
}

const char* GetKeyNameEntry(int32_t scanCode) {
  return scanCode >= 0 && scanCode < kMacroKeyNames && g_KeyNames[scanCode]
             ? g_KeyNames[scanCode]->c_str()
             : nullptr;
}

void ReadKeyNames(std::span<const uint8_t> bytes, bool present) {
  for (auto& entry : g_KeyNames) entry.reset();
  // The lookup is installed even when there is no name file. The entries are then all null, the
  // lookup gives null for every code and FindKeyName finds no key.
  platform::SetKeyNameLookup(&KeyNameForScanCode);
  if (!present) return;
  size_t offset = 0;
  // Names are cut to what the key-name query returns, so that a saved
  // header always finds its key again.
  for (int32_t i = 0; i < kMacroKeyNames; ++i) {
    std::string name = ReadTextLine(bytes, offset);
    if (name.size() > kMaxKeyNameChars) name.resize(kMaxKeyNameChars);
    g_KeyNames[i] = std::make_unique<std::string>(std::move(name));
  }
}

// Writes the action's name, a blank and its argument, cut to outUnits less the closing zero. A
// code beyond the table is written as NULL. The blank follows every name, so an action without an
// argument gives "Bow ", and the parser ignores the blank.
void FormatMacroAction(const MacroAction& action, char16_t* out, size_t outUnits) {
  if (!out || outUnits == 0) return;
  std::u16string text;
  const uint32_t code = action.code <= static_cast<uint32_t>(kMacroActionCodes) ? action.code : 0;
  for (const char* c = kActions[code].name; *c; ++c)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(*c)));
  text.push_back(u' ');
  const uint32_t a = action.argument;
  switch (kActions[code].arg) {
    case ArgKind::Text:
      if (action.hasText) text += action.text;
      break;
    case ArgKind::Direction:
      // A number outside the table becomes a word the parser knows instead of an access past the
      // end: direction 9 is written as NW.
      AppendNarrowSigned(text, kDirections[a < 8 ? a : 0]);
      break;
    case ArgKind::Window:
      AppendNarrowSigned(text, kWindows[a < 20 ? a : 0]);
      break;
    case ArgKind::Skill:
      AppendNarrowSigned(text, SkillNameOf(a));
      break;
    case ArgKind::Spell:
      AppendNarrowSigned(text, GetSpellName(static_cast<int32_t>(a)));
      break;
    case ArgKind::Hand:
      AppendNarrowSigned(text, a == 1 ? "LeftHand" : "RightHand");
      break;
    case ArgKind::Virtue:
      AppendNarrowSigned(text, a == 2 ? "Sacrifice" : a == 3 ? "Valor" : "Honor");
      break;
    case ArgKind::Category:
      AppendNarrowSigned(text, a >= 2 && a <= 5 ? kCategories[a] : "Hostile");
      break;
    case ArgKind::None:
      break;
  }
  const size_t n = std::min(text.size(), outUnits - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

bool ParseMacroAction(std::span<const uint8_t> line, MacroAction& action) {
  action = MacroAction{};
  // The line as the line reader gives it: 254 bytes at most, then zeros.
  uint8_t buffer[256] = {};
  std::copy_n(line.begin(), std::min<size_t>(line.size(), 254), buffer);
  std::u16string text;
  // A leading '+' marks 16-bit text, low byte first, so Say is stored as '+', 'S', 0, 'a', 0, 'y',
  // 0. Any other line is read as one byte per character.
  if (buffer[0] == '+') {
    // A blank where the first high byte belongs marks a line that has blanks in place of its zero
    // bytes, and 'S' would read as 0x2053. All high bytes are set to 0 before the units are put
    // together.
    if (buffer[2] == ' ')
      for (size_t i = 2; i <= 254; i += 2) buffer[i] = 0;
    for (size_t i = 1; i + 1 < sizeof buffer; i += 2) {
      const char16_t unit = static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8);
      if (unit == 0) break;
      text.push_back(unit);
    }
  } else {
    for (size_t i = 0; i < sizeof buffer && buffer[i]; ++i) text.push_back(buffer[i]);
  }

  std::vector<std::u16string_view> tokens;
  std::u16string_view rest(text);
  while (!rest.empty()) {
    // A run of blanks separates like a single one, and joined() puts one back between words, so
    // "Say  one   two" keeps the text "one two".
    const size_t start = rest.find_first_not_of(u' ');
    if (start == std::u16string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(u' '), rest.size());
    tokens.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (tokens.empty()) return false;

  const std::string name = Narrow(tokens[0]);
  uint32_t code = 0;
  // Names must match in case. The table is searched only when no alias fits, and from code 1 on,
  // so that 0 can mean not found; a line naming NULL is therefore refused.
  for (const Alias& alias : kAliases)
    if (name == alias.name) code = alias.code;
  for (uint32_t c = 1; code == 0 && c <= static_cast<uint32_t>(kMacroActionCodes); ++c)
    if (name == kActions[c].name) code = c;
  if (code == 0) return false;
  action.code = code;

  const auto joined = [&]() {
    std::u16string out;
    for (size_t i = 1; i < tokens.size(); ++i) {
      if (i > 1) out.push_back(u' ');
      out += tokens[i];
    }
    return out;
  };
  // One word is enough for the word tables. Skills and spells are looked up with everything after
  // the action name, since their names may have several words.
  const std::string word = tokens.size() > 1 ? Narrow(tokens[1]) : std::string();
  switch (kActions[code].arg) {
    case ArgKind::Text:
      action.hasText = true;
      action.text = joined();
      break;
    case ArgKind::Direction:
      action.argument = MatchWord(kDirections, word, false, 0);
      break;
    case ArgKind::Window:
      // Spellbook is a second word for kind 5 and is written back as MageSpellbook.
      action.argument = word == "Spellbook" ? 5 : MatchWord(kWindows, word, false, 0);
      break;
    case ArgKind::Skill:
      action.argument = FindSkill(Narrow(joined()));
      break;
    case ArgKind::Spell:
      action.argument = FindSpell(Narrow(joined()));
      break;
    case ArgKind::Hand:
      action.argument = MatchWord(kHands, word, true, 2);
      break;
    case ArgKind::Virtue:
      action.argument = MatchWord(kVirtues, word, true, 1);
      break;
    case ArgKind::Category:
      action.argument = MatchWord(kCategories, word, true, 1);
      break;
    case ArgKind::None:
      break;
  }
  return true;
}

// Replaces the list with the macros in the file. Each has a header with the key name and three
// flags, then its action lines, then a line of eight '#'. A last macro without that closing line
// ends with the file and is still kept.
void ReadMacroFile(std::span<const uint8_t> bytes) {
  FreeList();
  size_t offset = 0;
  const auto next = [&]() -> std::string {
    if (offset >= bytes.size()) return {};
    return std::string(ReadTextLine(bytes, offset), 256);
  };
  const auto skipToEndMark = [&]() {
    while (offset < bytes.size())
      if (StartsWithEndMark(next().c_str())) return;
  };
  while (offset < bytes.size()) {
    std::string line = next();
    if (line[0] == '\0') continue;
    // The last three '0' or '1' bytes are the flags; the key name is
    // what comes before them, less the blank.
    const size_t length = std::strlen(line.c_str());
    int found = 0;
    size_t third = 0;
    // Searching from the right keeps digits in the key name out of the flags. In "F1 0 1 0" the
    // flags stand at 7, 5 and 3, so third is 3, the flags text is "0 1 0", and the blank at 2 is
    // overwritten to end the name F1.
    for (size_t i = length; i-- > 0;) {
      if (line[i] == '0' || line[i] == '1') {
        if (++found == 3) {
          third = i;
          break;
        }
      }
    }
    int32_t scan = -1;
    std::string flags;
    if (found == 3 && third > 0) {
      flags = line.substr(third, length - third);
      line[third - 1] = '\0';
      scan = FindKeyName(line.c_str());
    }
    // The macro's action lines are passed over together with its header; otherwise they would be
    // read as headers of further macros.
    if (scan < 0) {
      skipToEndMark();
      continue;
    }
    MacroRecord record;
    // Mapping type 1 turns a scan code into a virtual key. The key code below has the scan code
    // from bit 16 up, where a Windows key message carries it, so scan code 59 gives 0x3B0000;
    // FormatMacroFile passes that value to the key-name query.
    record.virtualKey = platform::MapVirtualKeyA(static_cast<uint32_t>(scan), 1);
    record.keyCode = static_cast<uint32_t>(scan) << 16;
    int32_t values[3] = {};
    {
      size_t at = 0;
      for (int32_t& v : values) {
        while (at < flags.size() && flags[at] == ' ') ++at;
        int64_t n = 0;
        bool any = false;
        while (at < flags.size() && flags[at] >= '0' && flags[at] <= '9') {
          // Once the number reaches a million, further digits are skipped without being added, so
          // a long row cannot overflow. Only zero or not zero counts in the end.
          if (n < 1000000) n = n * 10 + (flags[at] - '0');
          any = true;
          ++at;
        }
        v = any && n != 0 ? 1 : 0;
        while (at < flags.size() && flags[at] != ' ') ++at;
      }
    }
    // The order ctrl, alt, shift is part of the file format, and FormatMacroFile writes the same
    // one.
    record.ctrl = values[0];
    record.alt = values[1];
    record.shift = values[2];
    // The actions up to "########"; an eleventh and later line is dropped.
    while (offset < bytes.size()) {
      const std::string actionLine = next();
      if (StartsWithEndMark(actionLine.c_str())) break;
      MacroAction action;
      // A fixed 254 bytes are passed, not the length up to the first zero, because 16-bit text has
      // zero bytes between its characters and would be cut after the first one.
      if (!ParseMacroAction(
              std::span(reinterpret_cast<const uint8_t*>(actionLine.data()), size_t{254}),
              action)) {
        // A line that cannot be parsed ends the macro. The actions read before it are kept and the
        // rest is skipped up to the mark.
        skipToEndMark();
        break;
      }
      if (record.actionCount < kMacroActionSlots)
        record.actions[record.actionCount++] = std::move(action);
    }
    AppendMacro(record);
  }
}

// Builds the whole file in memory in the form ReadMacroFile takes: headers and end marks in 8-bit
// text, and each action line as a '+' followed by 16-bit units.
std::string FormatMacroFile() {
  std::string out;
  for (const MacroRecord* m = MacroListHead; m; m = m->next) {
    char name[20] = {};
    // Bit 30 of a Windows key value tells whether the key was already down and has no part in its
    // name, so it is masked out.
    platform::GetKeyNameTextA(m->keyCode & ~(1u << 30), name, sizeof name);
    out += name;
    out += ' ';
    out += m->ctrl ? '1' : '0';
    out += ' ';
    out += m->alt ? '1' : '0';
    out += ' ';
    out += m->shift ? '1' : '0';
    out += "\r\n";
    for (int32_t i = 0; i < std::clamp(m->actionCount, 0, kMacroActionSlots); ++i) {
      char16_t text[256];
      FormatMacroAction(m->actions[i], text);
      // Cut to what the reader keeps; a blank left at the cut would be
      // dropped on reading, so it goes too (the name's own blank stays).
      size_t units = std::char_traits<char16_t>::length(text);
      if (units > kMaxSavedUnits) {
        units = kMaxSavedUnits;
        const size_t nameUnits = std::strlen(GetMacroActionName(
            static_cast<int32_t>(m->actions[i].code <= 57 ? m->actions[i].code : 0)));
        while (units > nameUnits + 1 && text[units - 1] == u' ') --units;
      }
      out += '+';
      for (size_t u = 0; u < units; ++u) {
        char16_t unit = text[u];
        // Both halves are tested because each is written as a byte of its own: U+010D has 13 as
        // its low byte and is saved as '?'.
        const uint8_t lo = unit & 0xFF, hi = unit >> 8;
        // A line end inside a unit would split the line on reading.
        if (lo == 10 || lo == 13 || hi == 10 || hi == 13) unit = u'?';
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
      }
      out += "\r\n";
    }
    out += "########\r\n";
  }
  return out;
}

uint32_t MacroLoadCount() { return g_LoadCount; }

// Returns 1 after reading the first file that opens, even if it held no macros, and 0 with an
// empty list when none could be read. The later candidates are not merged in.
int32_t LoadMacros() {
  ++g_LoadCount;
  if (SkillNameTable.count != 0) LoadSkillNames();
  if (auto keys = ReadSearchPathFile("keynames.txt", kMaxKeyNamesBytes))
    ReadKeyNames(std::span<const uint8_t>(*keys));
  else
    ReadKeyNames({}, false);
  FreeList();
  for (const std::string& path : MacroFileCandidates()) {
    if (auto bytes = platform::ReadWholeFile(path, kMaxMacroFileBytes)) {
      ReadMacroFile(std::span<const uint8_t>(*bytes));
      return 1;
    }
  }
  return 0;
}

// Writes to the first candidate that accepts the text and leaves the others alone. The order is
// the one LoadMacros uses, so the character's file comes before the current directory.
void SaveMacros() {
  const std::string text = FormatMacroFile();
  for (const std::string& path : MacroFileCandidates())
    if (SafeRewriteFile(path, std::string_view(text))) return;
  // A full disk or a read-only folder is no reason to end the game: the
  // player is told, and the old file is left as it was.
  ShowSystemMessage(0, 3, "Cannot open file 'macros.txt' for writing.");
}

// Frees the key names as well as the list, so LoadMacros has to run again before a key can be
// found by its name.
void FreeMacros() {
  FreeList();
  for (auto& entry : g_KeyNames) entry.reset();
}
