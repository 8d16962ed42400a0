// Languages: the language list, the client's chosen language and its index.
#pragma once

#include <functional>

#include <cstdint>
#include <span>
#include <string>

// One node of the language list. `code` holds the first three characters of
// the code in lower case and a NUL, so the node reads as its code text.
struct LanguageInfo {
  char code[4] = {};
  uint8_t number = 0;
  std::string name;
  std::string country;
};

void InitLanguages();
void ShutdownLanguages();
// Called first by ShutdownLanguages when the languages were loaded, so the
// services started on the language (translation) end before the tables go.
void SetLanguageShutdownHandler(std::function<void()> handler);
// The chosen node; null before InitLanguages.
const LanguageInfo* GetCurrentLanguage();
// The three-letter code of the client's language ("enu", "jpn", ...).
const char* GetLanguageCode();
const char* GetLanguageName();
// For a code, the number of the first node with it (ignoring case), else
// the default's; for null, the chosen language's number (0 before a choice).
uint32_t GetLanguageNumber(const char* code);
const char* GetDefaultLanguageCode();
// Sets the chosen language code (at most three characters) and refreshes
// the language index from it.
void SetChosenLanguageCode(const char* code);
void RefreshLanguageIndex();
// 0 English, 1 Korean, 2 Japanese, 3 German, 4 French, 5 Spanish.
int GetLanguageIndex();

// The code the system locale asks for: LC_ALL, then LC_MESSAGES, then LANG,
// mapped to the client's three-letter codes; "def" for a language the client
// has no code for, and empty when none of the variables is set.
std::string LanguageCodeFromLocale();

// Parses a language list ("language\\langcode.iff") and puts its entries in
// front of the list, so the list holds them in reverse file order before the
// default. Exposed for tests; InitLanguages reads the file itself.
void ParseLanguageList(std::span<const uint8_t> data);
// The list, front to back.
size_t LanguageCount();
const LanguageInfo* LanguageAt(size_t index);
