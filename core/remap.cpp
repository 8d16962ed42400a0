/*
 * Reads .def tables that give substitutes for ids and picks one of them on lookup.
 * LoadDefRemapTables creates ten tables; each one's Load hands the file's bytes to LoadBytes,
 * which cuts them into lines, has ParseLine decode each and stores the result through AddEntry.
 * The sound and art variants leave out ids whose resource is already present, while the body
 * variant hides some ids at lookup instead. The art and tile queries are consulted during loading,
 * so they have to be set before it.
 */
#include "core/remap.h"

#include <utility>

#include <cctype>
#include <cstdio>
#include <memory>
#include <new>

#include "core/data_files.h"
#include "core/features.h"
#include "core/report.h"
#include "core/session.h"
#include "platform/files.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads an optional sign and digits from `pos`, as scanf's integer
// conversions do; the value saturates rather than overflowing. Nothing when
// no digit follows.
std::optional<int64_t> ReadInteger(std::string_view s, size_t& pos, bool allowSign) {
  size_t p = pos;
  bool negative = false;
  if (allowSign && p < s.size() && (s[p] == '-' || s[p] == '+')) {
    negative = s[p] == '-';
    ++p;
  }
  if (p >= s.size() || !IsDigit(s[p])) return std::nullopt;
  int64_t value = 0;
  for (; p < s.size() && IsDigit(s[p]); ++p) {
    // From 2^40 on the value stops growing, but the digits are still consumed, so pos ends up
    // behind the whole number.
    if (value < (int64_t{1} << 40)) value = value * 10 + (s[p] - '0');
  }
  pos = p;
  return negative ? -value : value;
}

}  // namespace

// ---- the plain table --------------------------------------------------------

CDefRemapTable::CDefRemapTable() { entries_.reserve(100); }
CDefRemapTable::~CDefRemapTable() = default;

// A line such as 12 {3, 4} 5 # note gives id 12, alternatives 3 and 4, and trailing 5. A line
// without an id, a closed list or a trailing number yields nothing, so no half-read entry gets
// into a table.
std::optional<DefRemapEntry> CDefRemapTable::ParseLine(std::string_view line) {
  size_t p = 0;
  while (p < line.size() && IsBlank(line[p])) ++p;
  if (p >= line.size() || line[p] == '#') return std::nullopt;

  DefRemapEntry entry;
  const auto id = ReadInteger(line, p, true);
  if (!id) return std::nullopt;
  // Keeps the low 16 bits, so 65537 becomes 1 and -1 becomes 65535.
  entry.id = static_cast<uint16_t>(*id);

  const size_t open = line.find('{', p);
  if (open == std::string_view::npos) return std::nullopt;
  p = open + 1;
  for (;;) {
    // Up to the number's first digit; a '}' on the way ends the list.
    while (p < line.size() && !IsDigit(line[p]) && line[p] != '}') ++p;
    if (p >= line.size()) return std::nullopt;
    // Reached for {} too; the entry is then kept with an empty list, and Lookup answers with the
    // id itself.
    if (line[p] == '}') break;
    const auto value = ReadInteger(line, p, false);
    entry.alternatives.push_back(static_cast<uint16_t>(*value));
    while (p < line.size() && line[p] != ',' && line[p] != '}') ++p;
    if (p >= line.size()) return std::nullopt;
    if (line[p] == '}') break;
    ++p;  // the ','
  }
  ++p;  // the '}'

  while (p < line.size() && !IsDigit(line[p]) && line[p] != '-') ++p;
  const auto trailing = ReadInteger(line, p, true);
  if (!trailing) return std::nullopt;
  entry.trailing = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*trailing)));

  while (p < line.size() && IsBlank(line[p])) ++p;
  if (p < line.size() && line[p] != '#') return std::nullopt;
  return entry;
}

bool CDefRemapTable::Load(const char* path) {
  path_ = path ? path : "";
  if (!path) return false;
  std::FILE* file = std::fopen(platform::ResolvePath(path).c_str(), "rb");
  if (!file) return false;
  // Read whole, up to a size no remap table reaches.
  constexpr size_t kMaxRemapFileBytes = 4u << 20;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  // Reading goes on until the limit is passed, not just met, so a file of exactly 4 MiB loads
  // without a report.
  while (bytes.size() <= kMaxRemapFileBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  if (bytes.size() > kMaxRemapFileBytes) {
    bytes.resize(kMaxRemapFileBytes);
    ReportError("%s is too large; only its first %zu bytes are read\n", path, kMaxRemapFileBytes);
  }
  LoadBytes(bytes);
  return true;
}

void CDefRemapTable::LoadBytes(std::span<const uint8_t> bytes) {
  // At most 254 characters a line; a longer line goes on as the next one.
  // A NUL ends what the line holds.
  size_t p = 0;
  while (p < bytes.size()) {
    const size_t start = p;
    while (p < bytes.size() && p - start < 254) {
      if (bytes[p++] == '\n') break;
    }
    std::string_view line(reinterpret_cast<const char*>(bytes.data()) + start, p - start);
    line = line.substr(0, line.find('\0'));
    auto entry = ParseLine(line);
    if (!entry) continue;
    // Counts every line that parsed, including repeats and ids that AddEntry then turns down.
    ++goodLines_;
    // The first stored line for an id wins; without the test, insert_or_assign would let a later
    // one replace it.
    if (!Contains(entry->id)) AddEntry(std::move(*entry));
  }
}

bool CDefRemapTable::Contains(int32_t id) const { return FindEntry(id) != nullptr; }

void CDefRemapTable::AddEntry(DefRemapEntry entry) {
  const uint16_t id = entry.id;
  entries_.insert_or_assign(id, std::move(entry));
}

const DefRemapEntry* CDefRemapTable::FindEntry(int32_t id) const {
  // Checked before the cast, or 65541 would be taken for id 5.
  if (id < 0 || id > 0xFFFF) return nullptr;
  const auto it = entries_.find(static_cast<uint16_t>(id));
  return it == entries_.end() ? nullptr : &it->second;
}

int32_t CDefRemapTable::Lookup(int32_t id, uint32_t seed) {
  // Contains is asked separately because the body variant can deny an id that FindEntry would
  // still find.
  if (!Contains(id)) return id;
  const DefRemapEntry* entry = FindEntry(id);
  // An entry without alternatives has nothing to offer in place of the id.
  if (!entry || entry->alternatives.empty()) return id;
  // Seeding right before the draw ties the pick to the seed and not to earlier draws. A draw of 7
  // over three alternatives takes index 1.
  SeedRandom(seed);
  const int32_t draw = NextRandom();
  return entry->alternatives[static_cast<size_t>(draw) % entry->alternatives.size()];
}

// ---- the variants -------------------------------------------------------------

void CSoundDefRemapTable::AddEntry(DefRemapEntry entry) {
  // An id is stored only when it has no record, an offset of -1 or a length of 40 or less.
  if (const uint8_t* record = GetFixedRecord(kSlotSoundIdx, entry.id)) {
    const MulIndexEntry index = ReadMulIndexEntry(record);
    if (index.offset != -1 && index.length > 40) return;  // the sound exists
  }
  CDefRemapTable::AddEntry(std::move(entry));
}

namespace {
struct RemapQueries {
  std::function<bool(int32_t)> artExists;
  std::function<uint32_t*(int32_t)> staticTileFlags;
  std::function<bool(int32_t, int32_t)> bodyConverted;
};
// The static is built on first use, so the setters work whatever the order in which globals are
// initialised.
RemapQueries& Queries() {
  static RemapQueries queries;
  return queries;
}
}  // namespace

void SetRemapArtQuery(std::function<bool(int32_t id)> artExists) {
  Queries().artExists = std::move(artExists);
}
void SetRemapStaticTileQuery(std::function<uint32_t*(int32_t tile)> staticTileFlags) {
  Queries().staticTileFlags = std::move(staticTileFlags);
}
void SetRemapBodyQuery(std::function<bool(int32_t body, int32_t set)> bodyConverted) {
  Queries().bodyConverted = std::move(bodyConverted);
}

void CArtDefRemapTable::AddEntry(DefRemapEntry entry) {
  if (Queries().artExists && Queries().artExists(entry.id)) return;
  CDefRemapTable::AddEntry(std::move(entry));
}

void CArtDefRemapTable::LoadBytes(std::span<const uint8_t> bytes) {
  CDefRemapTable::LoadBytes(bytes);
  const auto& flagsOf = Queries().staticTileFlags;
  if (!flagsOf) return;
  for (int32_t tile = 0; tile < 0x4000; ++tile) {
    uint32_t* first = flagsOf(tile);
    if (!first || !(*first & 0x40000)) continue;
    // If 0x4005 maps to 0x4010, tile 5 loses bit 0x40000 when tile 0x10 lacks it. An id without an
    // entry comes back unchanged, so the tile is compared with itself and keeps its bit.
    const int32_t art = Lookup(0x4000 + tile, 0);
    const uint32_t* substitute = flagsOf(art - 0x4000);
    if (substitute && !(*substitute & 0x40000)) *first &= ~uint32_t{0x40000};
  }
}

void CBodyDefRemapTable::LoadBytes(std::span<const uint8_t> bytes) {
  // While loaded_ is false, Contains checks only for duplicates, so entries are stored even for
  // bodies that a set converts.
  loaded_ = false;
  CDefRemapTable::LoadBytes(bytes);
  loaded_ = true;
}

bool CBodyDefRemapTable::Contains(int32_t id) const {
  // Evaluated on each call, so enabling or disabling a set changes the answers without a reload.
  // Lookup returns a hidden body's id unchanged.
  if (loaded_ && id >= 0 && id < 2048) {
    for (int32_t set = 1; set <= 4; ++set) {
      if (IsAnimFileSetEnabled(set) && Queries().bodyConverted &&
          Queries().bodyConverted(id, set))
        return false;
    }
  }
  return CDefRemapTable::Contains(id);
}

// ---- the ten tables ---------------------------------------------------------------

CDefRemapTable* g_SoundDefRemap = nullptr;
CDefRemapTable* g_GumpDefRemap = nullptr;
CDefRemapTable* g_AnimDefRemap[4] = {};
CDefRemapTable* g_ArtDefRemap = nullptr;
CDefRemapTable* g_TexErrDefRemap = nullptr;
CDefRemapTable* g_BodyDefRemap = nullptr;
CDefRemapTable* g_CorpseDefRemap = nullptr;

namespace {

template <typename Table>
bool CreateAndLoad(CDefRemapTable*& slot, const char* fileName) {
  delete slot;
  slot = new (std::nothrow) Table();
  if (!slot) return false;
  // The result is ignored: a file that cannot be opened leaves an empty table, whose Lookup
  // returns each id as it came.
  slot->Load(MakeDataFilePath(fileName));
  return true;
}

}  // namespace

bool LoadDefRemapTables() {
  // Empties every slot first, so an early false below leaves the later ones null and not holding
  // old tables.
  FreeDefRemapTables();
  if (!CreateAndLoad<CSoundDefRemapTable>(g_SoundDefRemap, "sound.def")) return false;
  if (!CreateAndLoad<CDefRemapTable>(g_GumpDefRemap, "gump.def")) return false;
  const char* animFiles[4] = {"anim1.def", "anim2.def", "anim3.def", "anim4.def"};
  for (int i = 0; i < 4; ++i)
    if (!CreateAndLoad<CDefRemapTable>(g_AnimDefRemap[i], animFiles[i])) return false;
  if (!CreateAndLoad<CArtDefRemapTable>(g_ArtDefRemap, "art.def")) return false;
  if (!CreateAndLoad<CDefRemapTable>(g_TexErrDefRemap, "texterr.def")) return false;
  if (!CreateAndLoad<CBodyDefRemapTable>(g_BodyDefRemap, "body.def")) return false;
  if (!CreateAndLoad<CBodyDefRemapTable>(g_CorpseDefRemap, "corpse.def")) return false;
  return true;
}

void FreeDefRemapTables() {
  for (CDefRemapTable** table : {&g_SoundDefRemap, &g_GumpDefRemap, &g_AnimDefRemap[0],
                                 &g_AnimDefRemap[1], &g_AnimDefRemap[2], &g_AnimDefRemap[3],
                                 &g_ArtDefRemap, &g_TexErrDefRemap, &g_BodyDefRemap,
                                 &g_CorpseDefRemap}) {
    delete *table;
    *table = nullptr;
  }
}
