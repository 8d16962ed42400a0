/*
 * Keeps the list of known languages and the client's choice among them. InitLanguages seeds the
 * list with a built-in English node, adds the entries of the language file, chooses from the
 * locale, lets the configuration override that, and then loads the text tables. The choice is held
 * as a code, a pointer to a list node and a small index, which the getters return.
 * ShutdownLanguages undoes all of it, so that a later InitLanguages starts afresh.
 */
#include "core/language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <utility>
#include <strings.h>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/iff_reader.h"
#include "core/report.h"
#include "core/session.h"
#include "core/string_table.h"

namespace {

constexpr size_t kMaxLanguageListBytes = 1u << 20;
// A CODE chunk of this size or more is not a language entry.
constexpr uint32_t kMaxCodeChunk = 1025;

bool g_Initialised = false;
std::list<LanguageInfo> g_Languages;
// Points into g_Languages. List nodes do not move when others are added, so it stays valid until
// the list is cleared.
const LanguageInfo* g_Current = nullptr;
char g_ChosenCode[4] = {};
int g_LanguageIndex = 0;

LanguageInfo MakeDefaultNode() {
  LanguageInfo info;
  std::memcpy(info.code, "enu", 4);
  info.number = 101;
  info.name = "English";
  info.country = "United States";
  return info;
}

// The built-in node is put in first and parsed entries go in front of it, so it stays at the back.
const LanguageInfo* DefaultNode() { return g_Languages.empty() ? nullptr : &g_Languages.back(); }

// Copies at most three characters into the zeroed buffer, so the code is always terminated; null
// or empty text clears the choice.
void SetChosenCode(const char* code) {
  std::memset(g_ChosenCode, 0, sizeof g_ChosenCode);
  for (int i = 0; code && i < 3 && code[i]; ++i) g_ChosenCode[i] = code[i];
}

// With duplicate codes the front node wins, which is the entry that came last in the file.
const LanguageInfo* FindFirst(const char* code) {
  for (const LanguageInfo& info : g_Languages)
    if (strcasecmp(info.code, code) == 0) return &info;
  return nullptr;
}

void LoadLanguageList() {
  auto data = ReadSearchPathFile("language\\langcode.iff", kMaxLanguageListBytes);
  if (!data) data = ReadSearchPathFile("langcode.iff", kMaxLanguageListBytes);
  if (data) ParseLanguageList(*data);
}

// An empty code is filled from the locale, or from the default node when no locale is set. A code
// that no node has, such as "def" when the file does not list it, falls back to "enu".
void ChooseLanguage() {
  if (g_ChosenCode[0] == '\0') {
    const std::string fromLocale = LanguageCodeFromLocale();
    const LanguageInfo* def = DefaultNode();
    SetChosenCode(!fromLocale.empty() ? fromLocale.c_str() : def ? def->code : "enu");
  }
  g_Current = FindFirst(g_ChosenCode);
  if (!g_Current) {
    SetChosenCode("enu");
    g_Current = FindFirst(g_ChosenCode);
  }
  RefreshLanguageIndex();
}

}  // namespace

void ParseLanguageList(std::span<const uint8_t> data) {
  static constexpr uint32_t kData = MakeIffTag("DATA");
  static constexpr uint32_t kLang = MakeIffTag("LANG");
  static constexpr uint32_t kWin3 = MakeIffTag("WIN3");
  static constexpr uint32_t kCode = MakeIffTag("CODE");
  static constexpr uint32_t kForm = MakeIffTag("FORM");
  // Gives the list its default node when the parser is called without InitLanguages.
  if (g_Languages.empty()) g_Languages.push_back(MakeDefaultNode());

  CIffReader reader(data);
  reader.SetFileName("langcode.iff");
  if (!reader.EnterForm(kData) || !reader.EnterForm(kLang) || !reader.EnterForm(kWin3)) return;
  while (!reader.AtEndOfBlock()) {
    const uint32_t tag = reader.PeekTag();
    if (tag == 0) break;
    // Nested forms are stepped over whole: entering and leaving at once puts the cursor at the
    // form's end.
    if (tag == kForm) {
      if (!reader.EnterForm(0)) break;
      reader.ExitForm(0);
      continue;
    }
    // Fails when fewer than 8 bytes remain; without the break the loop would stay on the same tag
    // for ever.
    if (!reader.EnterChunk(tag)) break;
    // At most 1024 bytes are left here, so each string fits its 1025-byte buffer with the NUL. The
    // fields must be read in this order: code, number, name, country.
    if (tag == kCode && reader.BytesLeft() < kMaxCodeChunk) {
      char code[kMaxCodeChunk];
      char name[kMaxCodeChunk];
      char country[kMaxCodeChunk];
      reader.ReadString(code, sizeof code);
      const uint32_t number = reader.ReadU32(false);
      reader.ReadString(name, sizeof name);
      reader.ReadString(country, sizeof country);
      LanguageInfo info;
      for (int i = 0; i < 3 && code[i]; ++i)
        info.code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
      const uint8_t low = static_cast<uint8_t>(number & 0xFF);
      // Only the low byte of the number is kept, so 0x0409 gives 9; a '?' there counts as 0.
      info.number = low == '?' ? 0 : low;
      info.name = name;
      info.country = country;
      // File entries A, B leave the list as B, A, default.
      g_Languages.push_front(std::move(info));
    }
    reader.ExitChunk(tag, false);
  }
  reader.ExitForm(kWin3);
  reader.ExitForm(kLang);
  reader.ExitForm(kData);
}

size_t LanguageCount() { return g_Languages.size(); }

const LanguageInfo* LanguageAt(size_t index) {
  for (const LanguageInfo& info : g_Languages)
    if (index-- == 0) return &info;
  return nullptr;
}

std::string LanguageCodeFromLocale() {
  const char* value = nullptr;
  // A variable that is set but empty counts as unset, and the search goes on to the next.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return {};
  std::string language;
  // Keeps only the language part: "de_DE.UTF-8" gives "de" and then "deu", while "C" gives "c",
  // which has no entry, and so "def".
  for (const char* p = value; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
    language += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  static const struct {
    const char* locale;
    const char* code;
  } kCodes[] = {{"en", "enu"}, {"de", "deu"}, {"fr", "fra"}, {"es", "esp"}, {"ja", "jpn"},
                {"ko", "kor"}, {"it", "ita"}, {"pt", "ptb"}, {"ru", "rus"}, {"zh", "chs"},
                {"nl", "nld"}, {"sv", "sve"}, {"da", "dan"}, {"fi", "fin"}, {"no", "nor"},
                {"nb", "nor"}, {"pl", "plk"}, {"cs", "csy"}, {"hu", "hun"}, {"el", "ell"},
                {"tr", "trk"}};
  for (const auto& entry : kCodes)
    if (language == entry.locale) return entry.code;
  // What a missing setting gives: three characters of "default".
  return "def";
}

void InitLanguages() {
  if (g_Initialised) return;
  g_Initialised = true;
  g_Languages.clear();
  g_Languages.push_back(MakeDefaultNode());
  LoadLanguageList();
  ChooseLanguage();
  char configured[1024] = {};
  // A configured code replaces the locale's. If it is empty, ChooseLanguage goes back to the
  // locale; if it is unknown, to "enu".
  if (ReadConfigKey(kCfgUserLanguageCodeString, configured)) {
    SetChosenCode(configured);
    ChooseLanguage();
  }
  LoadClilocAndStringTables();
}

namespace {
// A local static is built on first use, so the handler can be set even during static
// initialisation.
std::function<void()>& LanguageShutdownHandler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void SetLanguageShutdownHandler(std::function<void()> handler) {
  LanguageShutdownHandler() = std::move(handler);
}

void ShutdownLanguages() {
  if (!g_Initialised) {
    // ParseLanguageList can fill the list without InitLanguages, so it is emptied here as well.
    g_Languages.clear();
    return;
  }
  if (LanguageShutdownHandler()) LanguageShutdownHandler()();
  FreeClilocTable();
  FreeStringTables();
  g_Languages.clear();
  // The node it pointed to went with the list.
  g_Current = nullptr;
  std::memset(g_ChosenCode, 0, sizeof g_ChosenCode);
  g_LanguageIndex = 0;
  g_Initialised = false;
}

const LanguageInfo* GetCurrentLanguage() { return g_Current; }

const char* GetLanguageCode() { return g_ChosenCode; }

const char* GetLanguageName() {
  const LanguageInfo* last = nullptr;
  // Runs on to the last match, so with duplicate codes the name comes from the node nearest the
  // back, unlike FindFirst.
  for (const LanguageInfo& info : g_Languages)
    if (strcasecmp(info.code, g_ChosenCode) == 0) last = &info;
  if (!last) last = DefaultNode();
  if (!last) ReportFatal("%s", "");
  return last->name.c_str();
}

uint32_t GetLanguageNumber(const char* code) {
  if (!code) return g_Current ? g_Current->number : 0;
  if (const LanguageInfo* info = FindFirst(code)) return info->number;
  const LanguageInfo* def = DefaultNode();
  return def ? def->number : 101;
}

const char* GetDefaultLanguageCode() {
  const LanguageInfo* def = DefaultNode();
  if (!def) return "enu";
  return def->code;
}

// Changes only the code and the index; g_Current and the number taken from it stay with the
// earlier node.
void SetChosenLanguageCode(const char* code) {
  SetChosenCode(code);
  RefreshLanguageIndex();
}

void RefreshLanguageIndex() {
  static const char* const kIndexed[] = {"ENU", "KOR", "JPN", "DEU", "FRA", "ESP"};
  // A code outside the table, such as "ita", keeps index 0, the same as "ENU".
  g_LanguageIndex = 0;
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(g_ChosenCode, kIndexed[i]) == 0) g_LanguageIndex = i;
}

int GetLanguageIndex() { return g_LanguageIndex; }
