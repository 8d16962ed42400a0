#include "core/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <strings.h>

#include "core/file_manager.h"
#include "core/iff_reader.h"
#include "core/language.h"
#include "core/report.h"
#include "core/session.h"

namespace {

constexpr size_t kMaxTableFileBytes = 16u << 20;
constexpr size_t kInfoTextBytes = 512;  // at most 511 characters and a NUL

constexpr uint32_t kData = MakeIffTag("DATA");
constexpr uint32_t kLang = MakeIffTag("LANG");
constexpr uint32_t kInfo = MakeIffTag("INFO");
constexpr uint32_t kText = MakeIffTag("TEXT");
constexpr uint32_t kColr = MakeIffTag("COLR");
constexpr uint32_t kFont = MakeIffTag("FONT");
constexpr uint32_t kPosn = MakeIffTag("POSN");
constexpr uint32_t kTime = MakeIffTag("TIME");
constexpr uint32_t kTkey = MakeIffTag("TKEY");
constexpr uint32_t kForm = MakeIffTag("FORM");

std::list<std::unique_ptr<CStringTable>> g_Tables;

// Tables that no file holds, so that asking again (every redraw asks for
// the tooltip tables) does not search the disk again. Forgotten when the
// search paths change and when the tables are freed.
std::set<std::string> g_AbsentTables;
uint32_t g_AbsentGeneration = 0;

std::string AbsentKey(const char* name, const char* code, bool exactOnly) {
  std::string key = name ? name : "";
  key += '|';
  key.append(code ? code : "", code ? strnlen(code, 3) : 0);
  if (!exactOnly) {
    key += '|';
    const char* chosen = GetLanguageCode();
    key.append(chosen ? chosen : "", chosen ? strnlen(chosen, 3) : 0);
  }
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::set<std::string>& AbsentTables() {
  if (g_AbsentGeneration != FileManager::generation()) {
    g_AbsentTables.clear();
    g_AbsentGeneration = FileManager::generation();
  }
  return g_AbsentTables;
}

bool SameCode(const std::string& a, const char* b) {
  return b && strncasecmp(a.c_str(), b, 3) == 0;
}

bool Matches(const CStringTable& t, const char* name, const char* code, const char* tableName) {
  return name && strcasecmp(t.Name().c_str(), name) == 0 && SameCode(t.LanguageCode(), code) &&
         (!tableName || strcasecmp(t.TableName().c_str(), tableName) == 0);
}

std::unique_ptr<CWideString> ReadNarrowText(CIffReader& reader) {
  const std::span<const uint8_t> rest = reader.Remaining();
  const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (nul == rest.end()) {
    reader.Skip(rest.size());
    return nullptr;
  }
  std::u16string text(rest.begin(), nul);  // each byte zero-extended
  reader.Skip(text.size() + 1);
  return std::make_unique<CWideString>(CWideString::ConstructFromWide(text.c_str()));
}

std::unique_ptr<CWideString> ReadWideText(CIffReader& reader) {
  const std::span<const uint8_t> rest = reader.Remaining();
  std::u16string text;
  for (size_t i = 0; i + 1 < rest.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(rest[i] | (rest[i + 1] << 8));
    if (unit == 0) {
      reader.Skip(i + 2);
      return std::make_unique<CWideString>(CWideString::ConstructFromWide(text.c_str()));
    }
    text += unit;
  }
  reader.Skip(rest.size());
  return nullptr;
}

}  // namespace

void CStringTable::Clear() { *this = CStringTable(); }

// The COLR, FONT, POSN and TIME chunks: one record of 32-bit values per
// string. A chunk replaces what an earlier one of its kind held. It may be
// shorter than the count says: the loop then ends with the chunk's bytes,
// the strings after it have 0 (past the arrays' end), and the short chunk
// is reported once. The arrays are sized by what the chunk holds, never by
// the count, so many empty chunks under a huge count cost their bytes only.
void CStringTable::ReadPerStringValues(CIffReader& reader, uint32_t tag, size_t count) {
  const char* what = "COLR";
  size_t values = 3;
  std::vector<uint32_t>* first = &colours_;
  std::vector<int32_t>* pair[2] = {nullptr, nullptr};
  if (tag == kFont) {
    what = "FONT";
    values = 1;
    first = &fonts_;
  } else if (tag == kPosn) {
    what = "POSN";
    values = 2;
    first = nullptr;
    pair[0] = &posX_;
    pair[1] = &posY_;
  } else if (tag == kTime) {
    what = "TIME";
    values = 2;
    first = nullptr;
    pair[0] = &timeStart_;
    pair[1] = &timeEnd_;
    hasTimes_ = true;
  }
  const size_t recordBytes = values * 4;
  const size_t held = std::min<size_t>(count, (size_t{reader.BytesLeft()} + recordBytes - 1) / recordBytes);
  if (first) {
    first->clear();
    first->shrink_to_fit();
    first->reserve(held);
  } else {
    for (std::vector<int32_t>* v : pair) {
      v->clear();
      v->shrink_to_fit();
      v->reserve(held);
    }
  }
  bool cut = false;
  // A value cut by the chunk's end reads as 0, as a whole missing one does.
  const auto next = [&reader, &cut]() -> uint32_t {
    if (reader.BytesLeft() < 4) {
      reader.Skip(reader.BytesLeft());
      cut = true;
      return 0;
    }
    return reader.ReadU32(false);
  };
  size_t i = 0;
  for (; i < count && reader.BytesLeft() > 0; ++i) {
    uint32_t v[3] = {};
    for (size_t k = 0; k < values; ++k) v[k] = next();
    if (tag == kColr) {
      colours_.push_back(v[0] * 65536u + v[1] * 256u + v[2]);
    } else if (tag == kFont) {
      fonts_.push_back(v[0]);
    } else {
      pair[0]->push_back(static_cast<int32_t>(v[0]));
      pair[1]->push_back(static_cast<int32_t>(v[1]));
    }
  }
  if (cut || i < count)
    ReportPrint("CStringTable::Load - %s chunk shorter than %zu entries in %s\n", what, count,
                name_.c_str());
}

void CStringTable::Parse(const char* name, std::span<const uint8_t> data) {
  Clear();
  name_ = name ? name : "";
  CIffReader reader(data);
  reader.SetFileName(name_.c_str());
  if (reader.EnterForm(kData) && reader.EnterForm(kLang)) {
    if (reader.EnterChunk(kInfo)) {
      char text[kInfoTextBytes];
      reader.ReadString(text, sizeof text);
      languageCode_ = text;
      charSize_ = static_cast<int32_t>(reader.ReadU32(false));
      infoValue1_ = reader.ReadU32(false);
      reader.ReadString(text, sizeof text);
      tableName_ = text;
      infoValue2_ = reader.ReadU32(false);
      count_ = static_cast<int32_t>(reader.ReadU32(false));
      if (reader.BytesLeft() != 0 || (charSize_ != 1 && charSize_ != 2) || count_ < 1)
        ReportPrint("CStringTable::Load - odd INFO in %s\n", name_.c_str());
      reader.ExitChunk(kInfo, false);
    }
    // Every entry of every chunk takes at least a byte, so the file cannot
    // describe more entries than it has bytes.
    if (count_ < 1) count_ = 0;
    count_ = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count_), data.size()));
    texts_.resize(static_cast<size_t>(count_));
    const size_t count = static_cast<size_t>(count_);

    while (!reader.AtEndOfBlock()) {
      const uint32_t tag = reader.PeekTag();
      if (tag == 0) break;
      if (tag == kForm) {
        if (!reader.EnterForm(0)) break;
        reader.ExitForm(0);
        continue;
      }
      if (!reader.EnterChunk(tag)) break;
      bool strict = true;
      if (tag == kText) {
        strict = false;
        for (size_t i = 0; i < count && reader.BytesLeft() > 0; ++i)
          texts_[i] = charSize_ == 2 ? ReadWideText(reader) : ReadNarrowText(reader);
      } else if (tag == kColr || tag == kFont || tag == kPosn || tag == kTime) {
        ReadPerStringValues(reader, tag, count);
      } else if (tag == kTkey) {
        hasKeys_ = true;
        // A block takes at least its two 32-bit heads: the chunk's bytes
        // bound the blocks, whatever the count says.
        keys_.clear();
        keys_.shrink_to_fit();
        keys_.reserve(std::min<size_t>(count, (size_t{reader.BytesLeft()} + 7) / 8));
        for (size_t i = 0; i < count && reader.BytesLeft() > 0; ++i) {
          KeyBlock& block = keys_.emplace_back();
          block.index = static_cast<int32_t>(reader.ReadU32(false));
          // The declared count is trusted only as far as the chunk's bytes;
          // keys past the 1000th are read over and dropped.
          const uint32_t declared = reader.ReadU32(false);
          const uint32_t n = std::min(declared, reader.BytesLeft() / 4);
          const uint32_t kept = std::min(n, kMaxKeysPerBlock);
          block.keys.reserve(kept);
          for (uint32_t k = 0; k < kept; ++k) block.keys.push_back(reader.ReadU32(false));
          reader.Skip(static_cast<size_t>(n - kept) * 4);
        }
      }
      reader.ExitChunk(tag, strict);
    }
    reader.ExitForm(kLang);
    reader.ExitForm(kData);
  }
  loaded_ = true;
}

bool CStringTable::Load(const char* name, const char* languageCode, const char* tableName,
                        bool exactOnly) {
  (void)tableName;
  if (!name) return false;
  std::vector<std::string> candidates;
  auto add = [&](const char* code) {
    if (!code) return;
    const std::string file = std::string(name) + "." + code;
    candidates.push_back(file);
    candidates.push_back("language\\" + file);
  };
  add(languageCode);
  if (!exactOnly) {
    add(GetLanguageCode());
    add(GetDefaultLanguageCode());
  }
  for (const std::string& path : candidates) {
    auto bytes = ReadSearchPathFile(path.c_str(), kMaxTableFileBytes);
    if (!bytes) continue;
    Parse(name, *bytes);
    sourcePath_ = path;
    return true;
  }
  return false;
}

const CWideString* CStringTable::FindEntry(uint32_t key) const {
  if (!hasKeys_) return key < texts_.size() ? texts_[key].get() : nullptr;
  for (const KeyBlock& block : keys_) {
    if (std::find(block.keys.begin(), block.keys.end(), key) == block.keys.end()) continue;
    if (block.index < 0 || block.index >= count_) return nullptr;
    return texts_[static_cast<size_t>(block.index)].get();
  }
  return nullptr;
}

const CWideString* CStringTable::FindByTime(int32_t time, int32_t& index) const {
  for (size_t i = 0; i < timeStart_.size(); ++i) {
    if (time >= timeStart_[i] && time <= timeEnd_[i]) {
      index = static_cast<int32_t>(i);
      return texts_[i].get();
    }
  }
  // The strings a TIME chunk did not reach span [0, 0].
  if (hasTimes_ && time == 0 && timeStart_.size() < texts_.size()) {
    index = static_cast<int32_t>(timeStart_.size());
    return texts_[timeStart_.size()].get();
  }
  index = -1;
  return nullptr;
}

CStringTable* FindStringTable(const char* name, const char* languageCode, const char* tableName,
                              bool exactOnly) {
  std::vector<const char*> codes = {languageCode};
  if (!exactOnly) {
    codes.push_back(GetLanguageCode());
    codes.push_back(GetDefaultLanguageCode());
  }
  for (const char* code : codes)
    for (const auto& table : g_Tables)
      if (Matches(*table, name, code, tableName)) return table.get();
  return nullptr;
}

CStringTable* GetStringTable(const char* name, const char* languageCode, const char* tableName,
                             bool reload, bool required, bool exactOnly) {
  if (reload) {
    g_Tables.remove_if([&](const std::unique_ptr<CStringTable>& t) {
      return Matches(*t, name, languageCode, tableName);
    });
  }
  if (CStringTable* found = FindStringTable(name, languageCode, tableName, exactOnly)) return found;
  const std::string absentKey = AbsentKey(name, languageCode, exactOnly);
  std::set<std::string>& absent = AbsentTables();
  if (reload) absent.erase(absentKey);
  if (absent.count(absentKey)) {
    if (required) ReportFatal("%s", "");
    return nullptr;
  }
  auto table = std::make_unique<CStringTable>();
  if (!table->Load(name, languageCode, tableName, exactOnly)) {
    absent.insert(absentKey);
    if (required) ReportFatal("%s", "");
    return nullptr;
  }
  g_Tables.push_front(std::move(table));
  return g_Tables.front().get();
}

void FreeStringTables() {
  g_Tables.clear();
  g_AbsentTables.clear();
}
