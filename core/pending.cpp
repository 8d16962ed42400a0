// Stand-ins for client-core services that are being built elsewhere. Each
// goes when its real service lands.
#include "core/pending.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/mapped_file.h"
#include "core/options.h"
#include "core/report.h"
#include "core/session.h"
#include "core/text.h"

namespace {
struct IndexedRecord {
  std::vector<uint8_t> bytes;
  int32_t extra = 0;
};
std::map<std::pair<int32_t, int32_t>, IndexedRecord>& Records() {
  static std::map<std::pair<int32_t, int32_t>, IndexedRecord> records;
  return records;
}
std::map<std::u16string, int32_t>& OptionValues() {
  static std::map<std::u16string, int32_t> values;
  return values;
}
std::vector<std::string>& MessageBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
std::string& DataRoot() {
  static std::string root = ".";
  return root;
}
int g_languageIndex = 0;
thread_local uint32_t t_randomState = 1;
}  // namespace

void StandInSetIndexedRecord(DataFileSlot dataSlot, int32_t id, std::vector<uint8_t> bytes,
                             int32_t extra) {
  Records()[{dataSlot, id}] = IndexedRecord{std::move(bytes), extra};
}
void StandInClearIndexedRecords() { Records().clear(); }
void StandInSetLanguageIndex(int index) { g_languageIndex = index; }
void StandInSetDataRoot(const std::string& dir) { DataRoot() = dir; }
const std::vector<std::string>& StandInMessageBoxes() { return MessageBoxes(); }
void StandInClearMessageBoxes() { MessageBoxes().clear(); }

// Stand-in: answers the records registered with StandInSetIndexedRecord.
const uint8_t* GetIndexedRecord(DataFileSlot, DataFileSlot dataSlot, int32_t id, int32_t& length,
                                int32_t& extra) {
  auto it = Records().find({dataSlot, id});
  if (it == Records().end()) return nullptr;
  length = static_cast<int32_t>(it->second.bytes.size());
  extra = it->second.extra;
  return it->second.bytes.data();
}

// Stand-in: a zero-filled table until LoadHues lands; tests fill it.
HueEntry HueTable[kHueEntryCount] = {};

// Stand-in: the exact name's stored value, false by default.
bool GetBoolOption(std::u16string_view name) {
  auto it = OptionValues().find(std::u16string(name));
  return it != OptionValues().end() && it->second != 0;
}
// Stand-in: stores the value under the exact name.
void SetBoolOption(std::u16string_view name, bool value) {
  OptionValues()[std::u16string(name)] = value ? 1 : 0;
}
// Stand-in: the exact name's stored value, 0 by default.
int32_t GetColourOption(std::u16string_view name) {
  auto it = OptionValues().find(std::u16string(name));
  return it == OptionValues().end() ? 0 : it->second;
}
// Stand-in: stores the value under the exact name.
void SetColourOption(std::u16string_view name, int32_t value) {
  OptionValues()[std::u16string(name)] = value;
}
// Stand-in: the font defaults 3 (chat and overhead fonts) and 1 (others); 0
// for the first two under Korean and Japanese.
int32_t GetFontOptionDefault(std::u16string_view name) {
  const bool chatOrBark = name == u"ChatFontNumber" || name == u"BarkFontNumber";
  if (!chatOrBark) return 1;
  return (g_languageIndex == 1 || g_languageIndex == 2) ? 0 : 3;
}

// Stand-in: the index set with StandInSetLanguageIndex (English at start).
int GetLanguageIndex() { return g_languageIndex; }

// Stand-in: the generator itself (the session core will own it).
void SeedRandom(uint32_t seed) { t_randomState = seed; }
// Stand-in: the generator itself (the session core will own it).
int RandomNext() {
  t_randomState = t_randomState * 214013u + 2531011u;
  return static_cast<int>((t_randomState >> 16) & 0x7FFF);
}
// Stand-in: a draw modulo n (0 for n of 0 or less).
int RandomBelow(int n) { return n > 0 ? RandomNext() % n : 0; }

// Stand-in: the stand-in data root joined with the name.
const char* MakeDataFilePath(const char* name) {
  static std::string path;
  path = DataRoot() + "/" + name;
  return path.c_str();
}

// Stand-in: allows a break only after a space or between two CJK units.
bool CanBreakLineBetween(char16_t before, char16_t after) {
  auto cjk = [](char16_t u) { return u >= 0x3000 && u <= 0x9FFF; };
  return before == u' ' || (cjk(before) && cjk(after));
}

// Stand-in: prints the report to stderr.
void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("error: ", stderr);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
// Stand-in: prints the report to stderr and ends through the runtime's exit.
void ReportFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("fatal: ", stderr);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::exit(0);
}

// Stand-in: records "caption: text" and prints it to stderr.
void ShowMessageA(const char* text, const char* caption, int exitFlag) {
  MessageBoxes().push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  std::fprintf(stderr, "%s\n", MessageBoxes().back().c_str());
  if (exitFlag != 0) std::exit(1);
}

// Stand-in: opens the name in the stand-in data root.
FILE* FileManager::openFile(const char* name, const char* mode) {
  return std::fopen((DataRoot() + "/" + name).c_str(), mode);
}
// Stand-in: the standard read.
size_t FileManager::readFile(void* buffer, size_t size, size_t count, FILE* stream) {
  return std::fread(buffer, size, count, stream);
}
// Stand-in: the standard close.
void FileManager::closeFile(FILE* stream) {
  if (stream) std::fclose(stream);
}

// Stand-in: the mapped file's bytes, read into memory.
struct CMappedFile::State {
  std::vector<uint8_t> bytes;
};
// Stand-in: keeps the path.
CMappedFile::CMappedFile(const char* path) : path_(path ? path : "") {}
// Stand-in: drops the bytes.
CMappedFile::~CMappedFile() = default;
// Stand-in: reads the whole file into memory instead of mapping it; null for
// a missing or empty file.
const uint8_t* CMappedFile::Map(bool) {
  Unmap();
  FILE* f = std::fopen(path_.c_str(), "rb");
  if (!f) return nullptr;
  auto state = std::make_unique<State>();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    state->bytes.insert(state->bytes.end(), chunk, chunk + n);
  }
  std::fclose(f);
  if (state->bytes.empty()) return nullptr;
  state_ = std::move(state);
  return state_->bytes.data();
}
// Stand-in: drops the bytes.
void CMappedFile::Unmap() { state_.reset(); }
// Stand-in: the size of the bytes read.
int32_t CMappedFile::GetSize() const {
  return state_ ? static_cast<int32_t>(state_->bytes.size()) : 0;
}
