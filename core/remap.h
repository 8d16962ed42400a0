// The .def remap tables: for an id the data files lack, substitutes to use
// instead, picked by a seeded draw so that an id and a seed always give the
// same substitute.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What three of the tables ask of the art and the world model, which
// register the answers when the client starts; without them the art counts
// as missing, no static tile has flags and no body is converted.
// True when the art picture of the id exists.
void SetRemapArtQuery(std::function<bool(int32_t id)> artExists);
// The flags word of a static tile's tile data; null when there is none.
void SetRemapStaticTileQuery(std::function<uint32_t*(int32_t tile)> staticTileFlags);
// True when the body (0..2047) has a conversion in animation file set 1..4.
void SetRemapBodyQuery(std::function<bool(int32_t body, int32_t set)> bodyConverted);

struct DefRemapEntry {
  uint16_t id = 0;
  std::vector<uint16_t> alternatives;  // in file order, possibly empty
  int32_t trailing = 0;                // the hue of a substituted graphic
};

class CDefRemapTable {
 public:
  CDefRemapTable();
  virtual ~CDefRemapTable();
  CDefRemapTable(const CDefRemapTable&) = delete;
  CDefRemapTable& operator=(const CDefRemapTable&) = delete;

  // Reads the file (a missing one leaves the table empty); the first good
  // line for an id wins. False only when the file does not open.
  bool Load(const char* path);
  // The lines of a .def file held in memory, as Load reads them.
  virtual void LoadBytes(std::span<const uint8_t> bytes);
  virtual bool Contains(int32_t id) const;
  // Stores the entry under its id, replacing an existing one.
  virtual void AddEntry(DefRemapEntry entry);

  // The id itself, or one of its alternatives chosen by seeding the
  // thread's generator with `seed` and drawing once.
  int32_t Lookup(int32_t id, uint32_t seed);
  // The stored entry, without the variants' rules.
  const DefRemapEntry* FindEntry(int32_t id) const;

  const std::string& Path() const { return path_; }
  int32_t GoodLineCount() const { return goodLines_; }
  size_t Size() const { return entries_.size(); }

  // One line of a .def file; nothing when it is not an entry.
  static std::optional<DefRemapEntry> ParseLine(std::string_view line);

 private:
  std::unordered_map<uint16_t, DefRemapEntry> entries_;
  std::string path_;
  int32_t goodLines_ = 0;
};

// Ignores ids whose sound the sound data holds.
class CSoundDefRemapTable : public CDefRemapTable {
 public:
  void AddEntry(DefRemapEntry entry) override;
};

// Ignores ids whose art exists; after loading, clears tile flag 0x40000 of
// static tiles whose substitute lacks it.
class CArtDefRemapTable : public CDefRemapTable {
 public:
  void LoadBytes(std::span<const uint8_t> bytes) override;
  void AddEntry(DefRemapEntry entry) override;
};

// After loading, never substitutes a body below 2048 that the body
// conversion table moves into an enabled animation file set.
class CBodyDefRemapTable : public CDefRemapTable {
 public:
  void LoadBytes(std::span<const uint8_t> bytes) override;
  bool Contains(int32_t id) const override;

 private:
  bool loaded_ = false;
};

extern CDefRemapTable* g_SoundDefRemap;
extern CDefRemapTable* g_GumpDefRemap;
extern CDefRemapTable* g_AnimDefRemap[4];  // anim1.def .. anim4.def
extern CDefRemapTable* g_ArtDefRemap;
extern CDefRemapTable* g_TexErrDefRemap;
extern CDefRemapTable* g_BodyDefRemap;
extern CDefRemapTable* g_CorpseDefRemap;

// Creates and loads the ten tables from the data directory; false as soon
// as one cannot be created.
bool LoadDefRemapTables();
void FreeDefRemapTables();
