// Localised messages: the message table loaded from the "cliloc" files and
// the filling of the argument tokens ('~1_NAME~', '~#1044060~') of a message.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "core/wide_string.h"

class CClilocTable {
 public:
  // Texts longer than this many bytes are cut there.
  static constexpr size_t kMaxTextBytes = 4080;
  // Reads one message file (through the client's file reader); false when
  // it does not open. Entries replace earlier ones with the same number.
  bool LoadFile(const char* path);
  // The records of a message file held in memory.
  void LoadBytes(std::span<const uint8_t> data);
  // The text, or an error text naming the number (empty when silent).
  void GetString(CWideString& result, int32_t number, bool silent) const;
  size_t Count() const { return texts_.size(); }

 private:
  std::map<int32_t, std::string> texts_;
};

// The table while the client runs (null before the languages are loaded).
CClilocTable* GetClilocTable();
// Loads the message files (English, then the chosen language over it) and
// the localised string tables, then calls the handler that names what is
// named by messages (the skills).
void LoadClilocAndStringTables();
void SetMessagesLoadedHandler(std::function<void()> handler);
// The obscenity filter that arguments pass through when filtering is asked
// for; the world model registers it over the word list.
void SetMessageArgumentFilter(std::function<void(char16_t* text)> filter);
void FreeClilocTable();

// Mode 1 gives an empty text instead of the error texts.
void GetClilocString(CWideString& result, int32_t number, int32_t spare = 0, int mode = 0);
// The message as UTF-8 text (for the 8-bit screens and logs).
std::string GetClilocUtf8(int32_t number);
// Fills the tokens of `text` from `args` (argCount of them; args may be null
// when argCount is 0). An error replaces the whole text by an error text.
void FormatClilocText(CWideString& text, const CWideString* args, int32_t argCount,
                      int32_t number, bool keepHashArgs = false, bool filterArgs = false);
// Splits a tab-separated argument string into at most 32 arguments and fills
// the tokens; an empty or null argument string leaves the text unchanged.
void FormatClilocWithArgString(CWideString& text, const char16_t* argString, int32_t number,
                               bool keepHashArgs = false, bool filterArgs = false);
