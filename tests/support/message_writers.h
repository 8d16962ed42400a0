// Writers for the localisation and session files: IFF blocks, language
// lists, IFF string tables, message files, "speech.mul", "chardata.mul",
// "ignore.lst", and the two body definition files.
#pragma once

#include "tests/support/data_writers.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

void PutLe16(Bytes& out, uint16_t value);
void PutLe32(Bytes& out, uint32_t value);
void PutBe32(Bytes& out, uint32_t value);
void PutCString(Bytes& out, const std::string& text);  // with its NUL

// A chunk (tag, big-endian size, data, pad byte when odd) and a FORM.
Bytes IffChunk(const char* tag, const Bytes& data);
Bytes IffForm(const char* type, const std::vector<Bytes>& children);

struct LanguageEntry {
  std::string code;
  uint32_t number = 0;
  std::string name;
  std::string country;
};
// FORM DATA / LANG / WIN3 with one CODE chunk per entry.
Bytes LanguageListIff(const std::vector<LanguageEntry>& entries);

struct StringTableContents {
  std::string code = "enu";
  uint32_t charSize = 1;
  std::string tableName = "table";
  std::vector<std::string> texts;  // 8-bit, or widened to UTF-16 for charSize 2
  int32_t count = -1;              // -1: the number of texts
  std::vector<std::array<uint32_t, 3>> colours;
  std::vector<uint32_t> fonts;
  std::vector<std::pair<int32_t, int32_t>> positions;
  std::vector<std::pair<int32_t, int32_t>> times;
  std::vector<std::pair<int32_t, std::vector<uint32_t>>> keys;  // index, keys
};
Bytes StringTableIff(const StringTableContents& contents);

struct ClilocRecord {
  uint32_t number = 0;
  std::string text;  // UTF-8
};
Bytes ClilocFile(const std::vector<ClilocRecord>& records);

Bytes SpeechMul(const std::vector<std::pair<uint16_t, std::string>>& records);
Bytes CharDataOld(const std::array<uint16_t, 5>& speech, const std::array<uint16_t, 5>& emote);
Bytes CharDataV1(const std::array<uint16_t, 6>& speech, const std::array<uint16_t, 6>& emote);
Bytes IgnoreList(const std::vector<std::pair<std::string, uint32_t>>& entries);
// Text files end their lines with "\r\n", as the Windows client's do.
std::string DefinitionText(const std::vector<std::string>& lines);

// Writes a file, creating the directories on its path.
void WriteBytes(const std::string& path, const std::string& text);

}  // namespace testsupport
