/*
 * Keeps the client's settings in static tables whose rows tie a name to a live variable and a
 * default, and moves values between those tables, the running subsystems and vl.cfg. Getters and
 * setters take a wide name, find the first row it begins through a small lookup cache, and use
 * that row's variable; the raw access functions want the whole 8-bit name and hand out the
 * variable itself. For some settings the setters also call a registered handler or update a
 * separate running copy. A start-time setting leaves its running value alone and records an
 * override. Saving keeps the file's unrelated lines and writes the settings afresh behind them. No
 * lock guards the tables.
 */
#include "core/options.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/report.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "platform/thread_claim.h"

// SetBoolOption raises this when a '$' setting moves away from its effective value. It does not
// lower it again, even when the player puts the setting back.
bool g_OptionRestartPending = false;
// Held apart from the table rows. ResetConfigDefaults and the raw variable functions touch only
// the rows, so a caller that uses them has to bring this copy up to date itself.
PopupHelpSettingsT PopupHelpSettings;
int32_t ToolTipFontSetting = 1;

// ---- side effects ------------------------------------------------------------

namespace {
// One map for each handler type, so a name may have an int, a text and a pair handler at once. The
// map is built on first use, which lets a handler be registered during static initialisation.
// std::less<> allows a search by string_view without building a std::string.
template <typename Handler>
std::map<std::string, Handler, std::less<>>& Handlers() {
  static std::map<std::string, Handler, std::less<>> handlers;
  return handlers;
}
// Handler must be named by the caller, since it picks the map; only Args are deduced. A name
// without an entry is ignored, and so is an entry holding an empty std::function, which would
// throw if it were called.
template <typename Handler, typename... Args>
void Call(std::string_view name, Args... args) {
  auto& handlers = Handlers<Handler>();
  if (auto it = handlers.find(name); it != handlers.end() && it->second) it->second(args...);
}
}  // namespace

// Registering a name again replaces its handler, and an empty handler switches the side effect
// off. The map has no lock, so registration must not overlap with a call on another thread.
void SetSettingHandler(std::string_view name, SettingHandler handler) {
  Handlers<SettingHandler>()[std::string(name)] = std::move(handler);
}
void SetTextSettingHandler(std::string_view name, TextSettingHandler handler) {
  Handlers<TextSettingHandler>()[std::string(name)] = std::move(handler);
}
void SetPairSettingHandler(std::string_view name, PairSettingHandler handler) {
  Handlers<PairSettingHandler>()[std::string(name)] = std::move(handler);
}
void ApplySetting(std::string_view name, int32_t value) { Call<SettingHandler>(name, value); }
void ApplyTextSetting(std::string_view name, const char* value) {
  Call<TextSettingHandler>(name, value);
}
void ApplyPairSetting(std::string_view name, int32_t first, int32_t second) {
  Call<PairSettingHandler>(name, first, second);
}

namespace {

// A row with a null name ends every table; the loops have no other bound, so a new row must go
// before it. The value at start comes from the variable's own initialiser, while def serves the
// default getters and ResetConfigDefaults.
struct BoolOptionRow {
  const char* name;
  uint8_t* value;
  uint8_t def;
};
// running is what this session started with or was given by the configuration reader. A change by
// the player goes into overrideValue and counts only while overridden is 1; see EffectiveValue.
struct ExtraBoolOptionRow {
  const char* name;
  uint8_t* running;
  uint8_t overridden;
  uint8_t overrideValue;
  uint8_t def;
};
// isHue selects the form in the file: 1 writes a decimal hue number, 0 writes a packed 15-bit
// colour as #rrggbb.
struct ColourOptionRow {
  const char* name;
  int32_t* value;
  int32_t def;
  int32_t isHue;
};
struct IntOptionRow {
  const char* name;
  int32_t* value;
  int32_t def;
};
// buffer must be kStringOptionSize bytes long, because SetStringOption copies that many into it.
struct StringOptionRow {
  const char* name;
  char* buffer;
  const char* def;
};

// ---- the live variables ------------------------------------------------------

constexpr int kBoolCount = 47;
// "TranslationServer" (25) starts off like its default: the value at start is
// written into vl.cfg, and read back at the next start it would turn on the
// client that hands chat and speech to whatever listens on the translation
// port, which the player never asked for. Only the player's own "on" does.
uint8_t g_Bools[kBoolCount] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0,
                               0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0,
                               0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0};
// Counts only the variables; the table has one more row, the null one that ends it.
constexpr int kExtraCount = 9;
uint8_t g_ExtraRunning[kExtraCount] = {0, 0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kColourCount = 28;
int32_t g_Colours[kColourCount] = {0x7BDE, 0x7FE0, 0x3DE0, 0x7FE0, 0x000F, 0x001F, 0x3C0F,
                                   0x7C1F, 0x3DEF, 0x7FFF, 0x03E0, 0,      0,      0,
                                   0x0C63, 0x0C63, 0,      0x7FFF, 89,     63,     946,
                                   946,    144,    34,     0x7FFF, 368,    63,     89};
int32_t g_Ints[9] = {10, 255, 255, 100, 64, 1000, 1000, 0, 300};
// Shared by all six language tables, so a change of language keeps the chosen fonts and changes
// only which defaults apply.
int32_t g_Fonts[4] = {3, 3, 1, 1};
int32_t g_Buffs[3] = {2, 2, 1};
char g_Strings[4][kStringOptionSize] = {"640x480", "640x480", "English", "Follow Mouse"};

// The index ties a row to its variable, so both must move together. Row order matters as well,
// because a name takes the first row it begins: "TranslationServer" has to stand before
// "TranslationServerAutomatic", or the shorter name would find the longer row. For the same reason
// "PopupHelp" finds "PopupHelpEnabled", the earliest of its group.
#define B(i, n, d) {n, &g_Bools[i], d}
BoolOptionRow g_BoolRows[] = {
    B(0, "Sound", 1), B(1, "Music", 1), B(2, "Footsteps", 1), B(3, "AllowPathfind", 1),
    B(4, "HoldTabForCombat", 1), B(5, "OffsetGumps", 1), B(6, "AutoArrangeMinimized", 1),
    B(7, "AssumePlayAsGhost", 0), B(8, "UseCircleTrans", 0), B(9, "ScaleBarkTimes", 1),
    B(10, "FrameSkipping", 0), B(11, "NotorietyQuery", 1), B(12, "ShowIntroAnim", 0),
    B(13, "OrderCacheOnStartup", 0), B(14, "SaveJournal", 0), B(15, "JournalSaveUnicode", 0),
    B(16, "RememberAcctPW", 0), B(17, "GlobalQueue", 0), B(18, "FilterPWOn", 0),
    B(19, "ObscenityFilter", 1), B(20, "FullScreen", 0), B(21, "UseToolTips", 1),
    B(22, "PopupHelpEnabled", 1), B(23, "PopupHelpSticky", 0), B(24, "PopupHelpPersistant", 1),
    B(25, "TranslationServer", 0), B(26, "TranslationServerAutomatic", 1),
    B(27, "ColoredLighting", 1), B(28, "ShadedFonts", 0), B(29, "ShowIncomingNames", 1),
    B(30, "StatReport", 1), B(31, "DarkNights", 0), B(32, "AlwaysRun", 0),
    B(33, "NewbieDesktop", 0), B(34, "TreeCanopies", 0), B(35, "Desolation", 1),
    B(36, "CombatMusic", 1), B(37, "ColorOutOfRange", 1), B(38, "ShiftForContext", 0),
    B(39, "DisableMenubar", 0), B(40, "ItemPropsIcon", 1), B(41, "CollectMetrics", 1),
    B(42, "ObjectHandles", 1), B(43, "IgnoreGuildChat", 0), B(44, "IgnoreAllianceChat", 0),
    B(45, "ReduceFramerate", 0), B(46, "CurrentStatusGump", 1), {nullptr, nullptr, 0}};
#undef B

// Names stand here without the '$', which MatchExtra takes off before comparing. No row starts out
// overridden.
ExtraBoolOptionRow g_ExtraRows[] = {
    {"Sound8Bit", &g_ExtraRunning[0], 0, 0, 0},   {"ReverseSpeakers", &g_ExtraRunning[1], 0, 0, 0},
    {"UnicodeSpeech", &g_ExtraRunning[2], 0, 0, 0}, {"MouseThread", &g_ExtraRunning[3], 0, 0, 1},
    {"PageFlip", &g_ExtraRunning[4], 0, 0, 1},    {"GDIFullScreen", &g_ExtraRunning[5], 0, 0, 0},
    {"Use565", &g_ExtraRunning[6], 0, 0, 0},      {"EnableMessenger", &g_ExtraRunning[7], 0, 0, 1},
    {"VLMessengerPing", &g_ExtraRunning[8], 0, 0, 1}, {nullptr, nullptr, 0, 0, 0}};

#define C(i, n, d, h) {n, &g_Colours[i], d, h}
ColourOptionRow g_ColourRows[] = {
    C(0, "ChatColorInput", 0x7BDE, 0), C(1, "ChatColorMenuOption", 0x7FE0, 0),
    C(2, "ChatColorName", 0x3DE0, 0), C(3, "ChatColorText", 0x7FE0, 0),
    C(4, "ChatColorMutedName", 0x000F, 0), C(5, "ChatColorMutedText", 0x001F, 0),
    C(6, "ChatColorOpsName", 0x3C0F, 0), C(7, "ChatColorOpsText", 0x7C1F, 0),
    C(8, "ChatColorSelfName", 0x3DEF, 0), C(9, "ChatColorSelfText", 0x7FFF, 0),
    C(10, "ChatColorSystemMessage", 0x03E0, 0), C(11, "ChatColorTextBackground", 0, 0),
    C(12, "ChatColorInputBackground", 0, 0), C(13, "ChatColorUserListBackground", 0, 0),
    C(14, "ChatColorConferenceMenuBackground", 0x0C63, 0),
    C(15, "ChatColorCommandMenuBackground", 0x0C63, 0), C(16, "ChatColorDialogBackground", 0, 0),
    C(17, "ToolTipTextColor", 0x7FFF, 0), C(18, "HighlightColorInnocent", 89, 1),
    C(19, "HighlightColorFriend", 63, 1), C(20, "HighlightColorCanAttack", 946, 1),
    C(21, "HighlightColorCriminal", 946, 1), C(22, "HighlightColorEnemy", 144, 1),
    C(23, "HighlightColorMurderer", 34, 1), C(24, "PopupHelpTextColor", 0x7FFF, 0),
    C(25, "PartyMessageColor", 144, 1), C(26, "GuildChatColor", 63, 1),
    C(27, "AllianceChatColor", 89, 1), {nullptr, nullptr, 0, 0}};
#undef C

IntOptionRow g_IntRows[] = {{"SkillReportDiff", &g_Ints[0], 10}, {"SoundVol", &g_Ints[1], 255},
                            {"MusicVol", &g_Ints[2], 255},       {"BarkTimeModifier", &g_Ints[3], 100},
                            {"CircleTransRadius", &g_Ints[4], 64}, {"ToolTipPreDelay", &g_Ints[5], 1000},
                            {"PopupHelpPreDelay", &g_Ints[6], 1000}, {"QuestionFlags", &g_Ints[7], 0},
                            {"HouseCacheSize", &g_Ints[8], 300},   {nullptr, nullptr, 0}};

// The arguments are the defaults of the chat, bark, popup help and tooltip fonts, in that order.
// The variables are the same in every expansion; languages 1 and 2 differ from the rest in using
// font 0 for chat and bark.
#define F(a, b, c, d)                                                                     \
  {                                                                                       \
    {"ChatFontNumber", &g_Fonts[0], a}, {"BarkFontNumber", &g_Fonts[1], b},               \
        {"PopupHelpTextFont", &g_Fonts[2], c}, {"ToolTipFont", &g_Fonts[3], d}, {nullptr, nullptr, 0} \
  }
IntOptionRow g_FontRows[6][5] = {F(3, 3, 1, 1), F(0, 0, 1, 1), F(0, 0, 1, 1),
                                 F(3, 3, 1, 1), F(3, 3, 1, 1), F(3, 3, 1, 1)};
#undef F

IntOptionRow g_BuffRows[] = {{"BuffIconsGumpOrientation", &g_Buffs[0], 2},
                             {"BuffIconsGumpMinMinorAxisSize", &g_Buffs[1], 2},
                             {"ShowBuffIconsGumpAtStartup", &g_Buffs[2], 1},
                             {nullptr, nullptr, 0}};

StringOptionRow g_StringRows[] = {{"FullScreenRes", g_Strings[0], "640x480"},
                                  {"GamePlayWindowSize", g_Strings[1], "640x480"},
                                  {"Language", g_Strings[2], "English"},
                                  {"ItemPropsMode", g_Strings[3], "Follow Mouse"},
                                  {nullptr, nullptr, nullptr}};

// Divides the kept lines from the regenerated ones. IsKnownOptionLine recognises it, so each save
// drops the old separator and they do not pile up.
constexpr const char* kSeparator = ";------------------------------";

// ---- matching ----------------------------------------------------------------

// `name` is a prefix of (or equal to) the row's 8-bit name.
bool IsPrefix(const char16_t* name, const char* row, size_t nameLen) {
  // The comparison is case-sensitive, unlike Exact. With nameLen 0 the loop does not run and the
  // result is true, so an empty name matches the first row of a table.
  for (size_t i = 0; i < nameLen; ++i) {
    // The row ended before the name did, so a name longer than the row never matches: "SoundX"
    // does not find "Sound".
    if (row[i] == '\0') return false;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended to 0xFFxx,
    // which would not equal the same character in the wide name.
    if (name[i] != static_cast<char16_t>(static_cast<unsigned char>(row[i]))) return false;
  }
  return true;
}

size_t Len(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The row a name finds in a table follows from the name's text alone, and
// a frame asks for the same few names, by the same literals, many times: a
// search reads every row's name, where this reads one entry. The thread
// that asks first keeps what it found, by table, address and text.
struct FoundRow {
  // Longer names go past the cache and are searched each time.
  // "ChatColorConferenceMenuBackground", with 33 characters, is such a name when given in full.
  static constexpr size_t kLongest = 31;
  // Null in an unused entry. No real table has that address, so an unused entry cannot pass for a
  // hit.
  const void* table = nullptr;
  const char16_t* name = nullptr;
  size_t len = 0;
  char16_t text[kLongest];
  // Kept as void* because tables of different row types share the cache. The table address in the
  // same entry fixes the type, which makes the cast back in Found valid. Null records that the
  // search found nothing, so misses are cached too.
  void* row = nullptr;
};
// The size goes with the shift in Found, which leaves six bits of the hash and so an index from 0
// to 63; change both together.
FoundRow g_FoundRows[64];
constinit platform::ThreadClaim g_FoundRowsClaim;

// Direct-mapped: two keys that fall on one entry simply overwrite each other, which costs a search
// but does not give a wrong row. Entries need no expiry because the names and order of the rows do
// not change while the program runs.
template <typename Row, typename Search>
Row* Found(Row* table, const char16_t* name, size_t len, Search search) {
  // Only the claiming thread may touch g_FoundRows, which has no lock. Other threads search the
  // table directly and get the same row.
  if (len > FoundRow::kLongest || !g_FoundRowsClaim.Mine()) return search();
  const auto key = uint64_t(reinterpret_cast<uintptr_t>(name)) ^
                   uint64_t(reinterpret_cast<uintptr_t>(table)) * 31;
  FoundRow& f = g_FoundRows[(key * 0x9E3779B97F4A7C15ull) >> 58];
  // The address alone would not do, since a caller may reuse one buffer for different names; the
  // text is compared as well. The length is tested first, so memcmp reads no further than the name
  // and the saved text reach.
  if (f.table == table && f.name == name && f.len == len &&
      std::memcmp(f.text, name, len * sizeof(char16_t)) == 0)
    return static_cast<Row*>(f.row);
  Row* row = search();
  f.table = table;
  f.name = name;
  f.len = len;
  std::memcpy(f.text, name, len * sizeof(char16_t));
  f.row = row;
  return row;
}

// Gives the earliest row that the name begins, or null for a null name or no match. The caller
// must pass the start of a table, as the pointer is also part of the cache key.
template <typename Row>
Row* Match(Row* rows, const char16_t* name) {
  if (!name) return nullptr;
  const size_t len = Len(name);
  return Found(rows, name, len, [&]() -> Row* {
    for (Row* r = rows; r->name; ++r)
      if (IsPrefix(name, r->name, len)) return r;
    return nullptr;
  });
}

// Second-table row for a name ending in '$'.
ExtraBoolOptionRow* MatchExtra(const char16_t* name) {
  if (!name) return nullptr;
  const size_t len = Len(name);
  // The '$' is required, so "PageFlip" finds nothing here. No row of the first table contains '$',
  // so the two tables cannot both answer to one name.
  if (len == 0 || name[len - 1] != u'$') return nullptr;
  // The whole name, '$' included, is the cache key, but only len - 1 characters are compared:
  // "PageFlip$" has 9 and matches on the first 8.
  return Found(g_ExtraRows, name, len, [&]() -> ExtraBoolOptionRow* {
    for (ExtraBoolOptionRow* r = g_ExtraRows; r->name; ++r)
      if (IsPrefix(name, r->name, len - 1)) return r;
    return nullptr;
  });
}

bool Is(const char16_t* name, std::u16string_view what) { return name && name == what; }

// Names that begin the same as a row, as the setters test them.
bool Starts(const char16_t* name, const char* row) { return name && IsPrefix(name, row, Len(name)); }

// Takes the whole name, ignoring case, and searches without the cache, so it may be called from
// any thread.
template <typename Row>
Row* Exact(Row* rows, const char* name) {
  if (!name) return nullptr;
  for (Row* r = rows; r->name; ++r)
    if (strcasecmp(r->name, name) == 0) return r;
  return nullptr;
}

IntOptionRow* FontTable() {
  int lang = GetLanguageIndex();
  // An index outside the six tables falls back to the first one instead of reading past
  // g_FontRows.
  if (lang < 0 || lang >= 6) lang = 0;
  return g_FontRows[lang];
}

// What the setting will be at the next start: the player's change if there is one, else the
// running value. The getters, the restart check and the writer all use this.
uint8_t EffectiveValue(const ExtraBoolOptionRow& r) {
  return r.overridden ? r.overrideValue : *r.running;
}

int32_t RandomHue() {
  // Each thread seeds its own generator once, so no lock is needed. The range includes both ends,
  // 1 and 1000.
  thread_local std::minstd_rand generator{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(1, 1000)(generator);
}

// Limits the configured character slot to 0 through 5, with 0 for a missing or out-of-range one,
// so that the result can index the per-slot hue arrays.
int SpeechSlot() {
  const int32_t* slot = ConfigDefaultCharSlot();
  return slot && *slot >= 0 && *slot < 6 ? *slot : 0;
}

}  // namespace

// ---- booleans ------------------------------------------------------------------

bool IsBoolOption(const char16_t* name) { return Match(g_BoolRows, name) || MatchExtra(name); }

// The first table is asked first, then the '$' names. An unknown name and a setting that is off
// both give false; IsBoolOption tells them apart.
bool GetBoolOption(const char16_t* name) {
  if (BoolOptionRow* r = Match(g_BoolRows, name)) return *r->value != 0;
  if (ExtraBoolOptionRow* r = MatchExtra(name)) return EffectiveValue(*r) != 0;
  return false;
}

const uint8_t* BoolOptionValue(const char16_t* name) {
  BoolOptionRow* r = Match(g_BoolRows, name);
  return r ? r->value : nullptr;
}

bool GetBoolOptionDefault(const char16_t* name) {
  if (BoolOptionRow* r = Match(g_BoolRows, name)) return r->def != 0;
  if (ExtraBoolOptionRow* r = MatchExtra(name)) return r->def != 0;
  return false;
}

// Side effects come first, so a handler called from here still finds the old value in the table
// and must rely on its argument. The row is stored afterwards.
void SetBoolOption(const char16_t* name, bool value) {
  if (!name) return;
  if (Starts(name, "FullScreen")) {
    ApplySetting("FullScreen", value);
  } else if (Starts(name, "PopupHelpEnabled")) {
    PopupHelpSettings.enabled = 0;
  } else if (Starts(name, "PopupHelpSticky")) {
    PopupHelpSettings.sticky = value;
  } else if (Starts(name, "PopupHelpPersistant")) {
    PopupHelpSettings.persistent = value;
  } else if (Starts(name, "Sound")) {
    ApplySetting("Sound", value);
  } else if (Starts(name, "Music")) {
    ApplySetting("Music", value);
  } else if (Starts(name, "CurrentStatusGump")) {
    ApplySetting("CurrentStatusGump", value);
  }
  if (BoolOptionRow* r = Match(g_BoolRows, name)) {
    *r->value = value;
    return;
  }
  if (ExtraBoolOptionRow* r = MatchExtra(name)) {
    // Compared with the effective value, before the override is replaced. If "PageFlip$" runs at
    // 1, setting it to on changes nothing and asks for no restart; setting it to off does, while
    // the running value stays 1.
    if (EffectiveValue(*r) != static_cast<uint8_t>(value)) g_OptionRestartPending = true;
    r->overridden = 1;
    r->overrideValue = value;
  }
}

// ---- colours ---------------------------------------------------------------------

bool IsColourOption(const char16_t* name) {
  return Match(g_ColourRows, name) || Is(name, u"%SpeechHue") || Is(name, u"%EmoteHue") ||
         Is(name, u"%PartyMessageColor") || Is(name, u"%GuildChatColor") ||
         Is(name, u"%AllianceChatColor");
}

// The '%' names reach the character's own hues and the chat colours. They must match in full, and
// no table row begins with '%'. The ColourOptionVariable results are used without a null test
// because those rows are in the table.
int32_t GetColourOption(const char16_t* name) {
  if (Is(name, u"%SpeechHue")) return PlayerSpeechStyle.hue;
  if (Is(name, u"%EmoteHue")) return g_EmoteHue;
  if (Is(name, u"%PartyMessageColor")) return g_PartyMessageColour;
  if (Is(name, u"%GuildChatColor")) return *ColourOptionVariable("GuildChatColor");
  if (Is(name, u"%AllianceChatColor")) return *ColourOptionVariable("AllianceChatColor");
  if (ColourOptionRow* r = Match(g_ColourRows, name)) return *r->value;
  return 0;
}

int32_t GetColourOptionDefault(const char16_t* name) {
  // Speech and emote have no fixed default: each call draws a new hue, so a caller that needs the
  // same one twice must keep it.
  if (Is(name, u"%SpeechHue") || Is(name, u"%EmoteHue")) return RandomHue();
  if (ColourOptionRow* r = Match(g_ColourRows, name)) return r->def;
  return 0;
}

void SetColourOption(const char16_t* name, int32_t value) {
  if (!name) return;
  if (Starts(name, "PopupHelpTextColor")) PopupHelpSettings.textColour = value;
  if (Is(name, u"%PartyMessageColor")) {
    // The running colour has 16 bits and the row 32; both are written so that the saved value
    // follows the one in use.
    g_PartyMessageColour = static_cast<uint16_t>(value);
    *ColourOptionVariable("PartyMessageColor") = value;
  }
  if (ColourOptionRow* r = Match(g_ColourRows, name)) *r->value = value;
  if (Is(name, u"%SpeechHue")) {
    PlayerSpeechStyle.hue = static_cast<uint16_t>(value);
    // Besides the hue in use, the value goes into the entry of the current character slot, so that
    // each slot can keep its own.
    g_SlotSpeechHues[SpeechSlot()] = static_cast<uint16_t>(value);
  } else if (Is(name, u"%EmoteHue")) {
    g_EmoteHue = static_cast<uint16_t>(value);
    g_SlotEmoteHues[SpeechSlot()] = static_cast<uint16_t>(value);
  } else if (Is(name, u"%GuildChatColor")) {
    *ColourOptionVariable("GuildChatColor") = value;
  } else if (Is(name, u"%AllianceChatColor")) {
    *ColourOptionVariable("AllianceChatColor") = value;
  }
}

// ---- integers, fonts, buffs ----------------------------------------------------------

int32_t GetIntOption(const char16_t* name) {
  if (IntOptionRow* r = Match(g_IntRows, name)) return *r->value;
  // The speech throttle's rate is a configuration key without a row.
  if (Is(name, u"SpamLimit")) return ConfigSpamLimit();
  return 0;
}

int32_t GetIntOptionDefault(const char16_t* name) {
  if (IntOptionRow* r = Match(g_IntRows, name)) return r->def;
  // Must be answered here because no row carries this default. SetIntOption finds no row for the
  // name either and leaves the rate unchanged.
  if (Is(name, u"SpamLimit")) return 30;
  return 0;
}

// The handlers for the circle radius and the volumes run before the value is stored, the one for
// the house cache after it. A handler that reads the option back depends on that order.
void SetIntOption(const char16_t* name, int32_t value) {
  if (!name) return;
  if (Starts(name, "CircleTransRadius")) {
    ApplySetting("CircleTransRadius", value);
  } else if (Starts(name, "PopupHelpPreDelay")) {
    PopupHelpSettings.delayMs = value;
  } else if (Starts(name, "SoundVol")) {
    ApplySetting("SoundVol", value);
  } else if (Starts(name, "MusicVol")) {
    ApplySetting("MusicVol", value);
  }
  IntOptionRow* r = Match(g_IntRows, name);
  if (!r) return;
  *r->value = value;
  // Tested on the name of the row found, not on the caller's text, so a shortened name that
  // selects this row also calls the handler.
  if (std::strcmp(r->name, "HouseCacheSize") == 0) ApplySetting("HouseCacheSize", value);
}

int32_t GetFontOption(const char16_t* name) {
  IntOptionRow* r = Match(FontTable(), name);
  return r ? *r->value : 0;
}

int32_t GetFontOptionDefault(const char16_t* name) {
  IntOptionRow* r = Match(FontTable(), name);
  return r ? r->def : 0;
}

void SetFontOption(const char16_t* name, int32_t value) {
  if (!name) return;
  // Both running fonts are copies outside the table and need their own assignment; the row below
  // only keeps the value for the getters and the writer.
  if (Starts(name, "PopupHelpTextFont")) PopupHelpSettings.font = value;
  if (Starts(name, "ToolTipFont")) ToolTipFontSetting = value;
  if (IntOptionRow* r = Match(FontTable(), name)) *r->value = value;
}

int32_t GetBuffOption(const char16_t* name) {
  IntOptionRow* r = Match(g_BuffRows, name);
  return r ? *r->value : 0;
}

void SetBuffOption(const char16_t* name, int32_t value) {
  if (IntOptionRow* r = Match(g_BuffRows, name)) *r->value = value;
}

// ---- strings --------------------------------------------------------------------------

const char* GetStringOption(const char16_t* name) {
  StringOptionRow* r = Match(g_StringRows, name);
  return r ? r->buffer : "";
}

const char* GetStringOptionDefault(const char16_t* name) {
  StringOptionRow* r = Match(g_StringRows, name);
  return r ? r->def : "";
}

// Narrows the text, runs the side effects that must see the old state, stores the text, then runs
// those that need the new one. A null value stores an empty string.
void SetStringOption(const char16_t* name, const char16_t* value) {
  if (!name) return;
  // The low byte of each unit, cut at the buffer's size.
  char narrow[kStringOptionSize] = {};
  // Stops one short of the buffer size; the buffer starts zeroed, so the text stays terminated
  // even when it is cut.
  for (size_t i = 0; value && value[i] && i < kStringOptionSize - 1; ++i)
    narrow[i] = static_cast<char>(value[i] & 0xFF);

  bool fullScreenResChanged = false;
  if (Starts(name, "GamePlayWindowSize")) {
    int w = 0, h = 0;
    // Only text with two numbers, such as "800x600", changes the resolution. Other text is still
    // stored and the handler below is still called.
    if (std::sscanf(narrow, "%dx%d", &w, &h) == 2) SetScreenResolution(w, h);
    ApplySetting("GamePlayWindowSize", 0);
  } else if (Starts(name, "FullScreenRes")) {
    // Must be compared before the copy below overwrites the old text.
    fullScreenResChanged = strcasecmp(narrow, g_Strings[0]) != 0;
  } else if (Starts(name, "ItemPropsMode")) {
    static const char* const kModes[] = {"At Icon", "Always Up", "Follow Mouse", "Single Click"};
    // The value only has to begin with a mode's text, in any case, and the handler gets its
    // position: "Follow Mouse" gives 2. Text that fits no mode is stored without a call.
    for (int m = 0; m < 4; ++m)
      if (strncasecmp(narrow, kModes[m], std::strlen(kModes[m])) == 0) {
        ApplySetting("ItemPropsMode", m);
        break;
      }
  }
  StringOptionRow* r = Match(g_StringRows, name);
  if (r) std::memcpy(r->buffer, narrow, kStringOptionSize);
  // The handler is switched off and on again so that a display already in full screen takes up the
  // new size. This comes after the copy, so a handler that reads the option gets the new text; the
  // stored "FullScreen" value is not touched.
  if (fullScreenResChanged && *BoolOptionVariable("FullScreen")) {
    ApplySetting("FullScreen", false);
    ApplySetting("FullScreen", true);
  }
  // Raises the full-screen size to match an 800x600 window. The call nests only once, because it
  // replaces the "640x480" that this condition needs.
  if (strcasecmp(g_Strings[0], "640x480") == 0 && strcasecmp(g_Strings[1], "800x600") == 0)
    SetStringOption(u"FullScreenRes", u"800x600");
}

// ---- defaults and the writers -------------------------------------------------------------

void ResetConfigDefaults() {
  // No handler runs for any of these tables and the running copies are not updated. String options
  // and start-time settings are not reset here.
  for (BoolOptionRow* r = g_BoolRows; r->name; ++r) *r->value = r->def;
  for (ColourOptionRow* r = g_ColourRows; r->name; ++r) *r->value = r->def;
  for (IntOptionRow* r = g_IntRows; r->name; ++r) *r->value = r->def;
  for (IntOptionRow* r = FontTable(); r->name; ++r) *r->value = r->def;
  for (IntOptionRow* r = g_BuffRows; r->name; ++r) *r->value = r->def;
}

bool IsKnownOptionLine(const char* line) {
  if (!line) return false;
  if (std::strcmp(line, kSeparator) == 0) return true;
  // The option name ends at the first blank or '='. A line that is empty or begins with a blank
  // has length 0 and counts as unknown, so the writer keeps it.
  const size_t len = std::strcspn(line, " \t\n\r\f=");
  if (len == 0) return false;
  const std::string token(line, len);
  const char* t = token.c_str();
  if (Exact(g_BoolRows, t) || Exact(g_ColourRows, t) || Exact(g_IntRows, t) ||
      Exact(FontTable(), t) || Exact(g_BuffRows, t) || Exact(g_StringRows, t))
    return true;
  // A start-time setting is written under its plain name ("PageFlip=off"),
  // the name that the table functions address with '$' appended; the old
  // line must count as known, or each save would keep it beside the new one
  // and a setting put back to its default would keep its old value.
  return Exact(g_ExtraRows, t) != nullptr;
}

namespace {

// Splits a file's bytes into lines as the line reader does (CR, LF, CRLF or
// LFCR end a line), without its length limit, so no line is cut short.
std::vector<std::string> SplitLines(const std::string& text) {
  // For "a\r\n\nb" the result is "a", "" and "b": blank lines are kept, but a line end at the very
  // end of the text adds no empty line after it.
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text, i, end - i);
    i = end;
    if (i < text.size()) {
      const char first = text[i++];
      // Takes the second character only if it differs from the first, so "\r\n" is one line end
      // while "\n\n" is two.
      if (i < text.size() && (text[i] == '\r' || text[i] == '\n') && text[i] != first) ++i;
    }
  }
  return lines;
}

// Compares the start of the line only, with case, so anything after the key is covered too.
bool StartsWithAccountKey(const std::string& line) {
  for (const char* key : {"AcctPassword", "RememberAcctPW", "NumPassTries"})
    if (line.compare(0, std::strlen(key), key) == 0) return true;
  return false;
}

constexpr size_t kMaxConfigFileBytes = 4u << 20;

// Regenerates one configuration file; `perCharacter` drops the account keys.
void RegenerateConfigFile(const std::string& path, bool perCharacter) {
  std::FILE* in = FileManager::openFile(path.c_str(), "rb");
  // A file that cannot be opened is left alone and not created, which is why SaveCharacterConfig
  // makes sure of its file first.
  if (!in) return;
  // Asked for while the stream is open, so that the rewrite goes to the very file that was read.
  const std::string fullPath = FileManager::getStreamPath(in);
  std::string old;
  char chunk[4096];
  size_t got;
  while ((got = FileManager::readFile(chunk, 1, sizeof chunk, in)) > 0 &&
         old.size() < kMaxConfigFileBytes)
    old.append(chunk, got);
  FileManager::closeFile(in);
  if (old.size() > kMaxConfigFileBytes) return;  // not a configuration file of ours

  // The account keys also leave the global file when DoNotRememberFlag is set.
  const bool dropAccount = perCharacter || DoNotRememberFlag;
  std::vector<std::string> kept;
  for (const std::string& line : SplitLines(old)) {
    // Every line that belongs to a table goes, whatever its value, since the current value is
    // written below. Without this an old line would stay beside the new one.
    if (IsKnownOptionLine(line.c_str())) continue;
    // "RememberAcctPW" is already gone as a table row; this removes the other two account keys,
    // which no table knows.
    if (dropAccount && StartsWithAccountKey(line)) continue;
    kept.push_back(line);
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();

  // The whole text is built in memory before the file is touched. Kept lines come first, then the
  // separator, then the settings.
  std::string out;
  auto line = [&out](const std::string& s) { out += s + "\r\n"; };
  for (const std::string& s : kept) line(s);
  line(kSeparator);
  // Booleans are written even at their default, unlike the start-time settings, colours, integers,
  // fonts and strings, which appear only when they differ from it.
  for (BoolOptionRow* r = g_BoolRows; r->name; ++r) {
    if (dropAccount && std::strcmp(r->name, "RememberAcctPW") == 0) continue;
    line(std::string(r->name) + "=" + (*r->value ? "on" : "off"));
  }
  for (ExtraBoolOptionRow* r = g_ExtraRows; r->name; ++r)
    if (EffectiveValue(*r) != r->def)
      line(std::string(r->name) + "=" + (EffectiveValue(*r) ? "on" : "off"));
  char text[64];
  for (ColourOptionRow* r = g_ColourRows; r->name; ++r) {
    if (*r->value == r->def) continue;
    const int32_t v = *r->value;
    if (r->isHue) {
      std::snprintf(text, sizeof text, "%d", v);
    } else {
      // Spreads three 5-bit channels over 8 bits each, with the low three bits zero: 0x7C1F
      // becomes "#f800f8", and full intensity is f8, not ff.
      std::snprintf(text, sizeof text, "#%02x%02x%02x", (v >> 7) & 0xF8, (v >> 2) & 0xF8,
                    (v & 0x1F) << 3);
    }
    line(std::string(r->name) + "=" + text);
  }
  // The flag writes rows that are at their default too; only the buff settings ask for that.
  auto ints = [&](IntOptionRow* rows, bool always) {
    for (IntOptionRow* r = rows; r->name; ++r)
      if (always || *r->value != r->def) line(std::string(r->name) + "=" + std::to_string(*r->value));
  };
  ints(g_IntRows, false);
  ints(FontTable(), false);
  ints(g_BuffRows, true);
  for (StringOptionRow* r = g_StringRows; r->name; ++r)
    if (std::strcmp(r->buffer, r->def) != 0)
      line(std::string(r->name) + "=" + StripControlCharacters(r->buffer));

  if (!SafeRewriteFile(fullPath, out))
    ReportError("SaveGlobalConfig: cannot rewrite %s\n", fullPath.c_str());
}

}  // namespace

void SaveGlobalConfig() { RegenerateConfigFile("vl.cfg", false); }

// The global file is written first, so it is saved even if the character's own file cannot be
// made.
void SaveCharacterConfig() {
  SaveGlobalConfig();
  SaveCharData();
  // The character's own copy, made once its folder exists: the next start
  // reads this character's settings from it, not another character's.
  const std::string path = BuildCharacterFilePath("vl.cfg", false);
  if (!EnsureCharacterFile(path)) return;
  RegenerateConfigFile(path, true);
}

// ---- file names ----------------------------------------------------------------------------

std::string SanitizeFileName(std::string_view name) {
  // The cut comes first, so characters past the 29th have no influence on the result.
  const std::string_view cut = name.substr(0, std::min(name.size(), kSanitizedNameMax));
  const char* const kUnsafe = "\\/:*?\"<>|.";
  std::string out;
  if (cut.find_first_of(kUnsafe) == std::string_view::npos) {
    out = std::string(cut);
    // A name free of unsafe characters is changed only here, where a final space becomes '_'.
    if (!out.empty() && out.back() == ' ') out.back() = '_';
    return out;
  }
  size_t i = 0;
  while (i < cut.size()) {
    // Each run of safe characters is copied and followed by one '_', the last run included: "a.b"
    // becomes "a_b_". Leading unsafe characters vanish, a run of them counts as one, and a name of
    // nothing else gives an empty string.
    const size_t start = cut.find_first_not_of(kUnsafe, i);
    if (start == std::string_view::npos) break;
    size_t end = cut.find_first_of(kUnsafe, start);
    if (end == std::string_view::npos) end = cut.size();
    out.append(cut.substr(start, end - start));
    out += '_';
    i = end;
  }
  // The added '_' can push a name of full length past the limit, so it is cut a second time.
  if (out.size() > kSanitizedNameMax) out.resize(kSanitizedNameMax);
  return out;
}

void SanitizeFileName(char* name, size_t size) {
  if (!name || size == 0) return;
  // strnlen keeps the read inside the buffer when it holds no terminator. The result is a separate
  // string, so copying it back cannot overlap its source.
  const std::string safe = SanitizeFileName(std::string_view(name, strnlen(name, size)));
  const size_t n = std::min(safe.size(), size - 1);
  std::memcpy(name, safe.data(), n);
  name[n] = '\0';
}

// ---- raw access --------------------------------------------------------------------------

uint8_t* BoolOptionVariable(const char* name) {
  BoolOptionRow* r = Exact(g_BoolRows, name);
  return r ? r->value : nullptr;
}
// Gives the running value, not the override, so a change the player made this session does not
// show through this pointer.
uint8_t* StartupBoolOptionVariable(const char* name) {
  ExtraBoolOptionRow* r = Exact(g_ExtraRows, name);
  return r ? r->running : nullptr;
}
int32_t* ColourOptionVariable(const char* name) {
  ColourOptionRow* r = Exact(g_ColourRows, name);
  return r ? r->value : nullptr;
}
int32_t* IntOptionVariable(const char* name) {
  IntOptionRow* r = Exact(g_IntRows, name);
  return r ? r->value : nullptr;
}
int32_t* FontOptionVariable(const char* name) {
  // The first language's table serves for all, because the six share their names and variables and
  // differ only in defaults.
  IntOptionRow* r = Exact(g_FontRows[0], name);
  return r ? r->value : nullptr;
}
int32_t* BuffOptionVariable(const char* name) {
  IntOptionRow* r = Exact(g_BuffRows, name);
  return r ? r->value : nullptr;
}
// The caller writes straight into the row's storage and must keep within kStringOptionSize,
// terminator included.
char* StringOptionBuffer(const char* name) {
  StringOptionRow* r = Exact(g_StringRows, name);
  return r ? r->buffer : nullptr;
}
