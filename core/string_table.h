// Localised string tables: small IFF files of strings with optional colours,
// fonts, positions, time spans and lookup keys, loaded on first use for a
// language and kept until the languages shut down.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/wide_string.h"

class CIffReader;

class CStringTable {
 public:
  static constexpr uint32_t kMaxKeysPerBlock = 1000;
  struct KeyBlock {
    int32_t index = 0;
    std::vector<uint32_t> keys;
  };

  // Reads the table's file (see the file choice in the .cpp); true when a
  // file was found and read.
  bool Load(const char* name, const char* languageCode, const char* tableName, bool exactOnly);
  // Parses the bytes of a table file; a malformed file still yields a table
  // with whatever its chunks held.
  void Parse(const char* name, std::span<const uint8_t> data);

  // Without keys, the string at index key; with keys, the string of the
  // first key block listing the key. Null when there is none.
  const CWideString* FindEntry(uint32_t key) const;
  // The first string whose time span (inclusive) holds the time; index -1
  // and null when none does.
  const CWideString* FindByTime(int32_t time, int32_t& index) const;
  int32_t GetCount() const { return count_; }
  void Clear();
  void Free() { Clear(); }

  bool IsLoaded() const { return loaded_; }
  const std::string& Name() const { return name_; }
  const std::string& LanguageCode() const { return languageCode_; }
  const std::string& TableName() const { return tableName_; }
  int32_t CharSize() const { return charSize_; }
  // Per-string extras, as many as the last chunk of the kind held (empty
  // when the file has none); a string past an array's end has 0.
  const std::vector<uint32_t>& Colours() const { return colours_; }
  const std::vector<uint32_t>& Fonts() const { return fonts_; }
  const std::vector<int32_t>& PosX() const { return posX_; }
  const std::vector<int32_t>& PosY() const { return posY_; }
  const std::vector<int32_t>& TimeStart() const { return timeStart_; }
  const std::vector<int32_t>& TimeEnd() const { return timeEnd_; }
  // The key blocks the last TKEY chunk held.
  size_t KeyBlockCount() const { return keys_.size(); }
  // Which file Load read (diagnostics and tests).
  const std::string& SourcePath() const { return sourcePath_; }

 private:
  void ReadPerStringValues(CIffReader& reader, uint32_t tag, size_t count);

  bool loaded_ = false;
  std::string name_;
  std::string languageCode_;
  std::string tableName_;
  int32_t charSize_ = 0;
  uint32_t infoValue1_ = 0;
  uint32_t infoValue2_ = 0;
  int32_t count_ = 0;
  std::vector<std::unique_ptr<CWideString>> texts_;
  std::vector<int32_t> timeStart_, timeEnd_;
  std::vector<int32_t> posX_, posY_;
  std::vector<uint32_t> colours_;
  std::vector<uint32_t> fonts_;
  std::vector<KeyBlock> keys_;
  bool hasKeys_ = false;
  bool hasTimes_ = false;  // a TIME chunk was read
  std::string sourcePath_;
};

// The table for (name, language code, table name), loaded on first use. A
// null table name matches any table name. With reload a loaded table is
// read again; a required table that cannot be found is fatal.
CStringTable* GetStringTable(const char* name, const char* languageCode, const char* tableName,
                             bool reload, bool required, bool exactOnly);
CStringTable* FindStringTable(const char* name, const char* languageCode, const char* tableName,
                              bool exactOnly);
void FreeStringTables();
