/*
 * Keeps house designs in a list ordered by recent use and carries them to and from a tab-separated
 * text file. A lookup needs the house item to exist, and it matches a design by serial and by the
 * item's current position, so a house that has moved finds nothing. Each hit raises a use count
 * and moves the design to the front; each save lowers the counts, and eviction weighs both. Server
 * designs enter at the front and are applied at once, while a revision notice either reuses the
 * cached design or requests a new one.
 */
#include "world/multicache.h"

#include <cstdio>
#include <string_view>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/safe_write.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/files.h"
#include "world/world_objects.h"

namespace {

std::list<std::unique_ptr<CHouseDesign>>& Cache() {
  static std::list<std::unique_ptr<CHouseDesign>> designs;
  return designs;
}

bool At(const CHouseDesign& d, const CItem* item) {
  return d.x == item->x && d.y == item->y && d.z == item->z;
}

constexpr const char* kFileName = "Multicache.dat";
// A cache file larger than this is not read (far beyond any real cache).
constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;
constexpr size_t kMaxLine = 254;

// Reads up to `max` integers separated by blanks or tabs, each in
// [-2^31, 2^32 - 1]; stops at the first field that does not parse.
int ParseIntegers(std::string_view line, int64_t* out, int max) {
  size_t i = 0;
  int n = 0;
  while (n < max) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    if (i >= line.size() || line[i] < '0' || line[i] > '9') break;
    int64_t v = 0;
    bool overflow = false;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      v = v * 10 + (line[i++] - '0');
      // Clamping keeps a long run of digits from overflowing the 64-bit value, while the flag
      // still marks the field as out of range.
      if (v > 0xFFFFFFFFLL) overflow = true, v = 0xFFFFFFFFLL;
    }
    if (negative) v = -v;
    // The rejected field ends the parse, but the fields before it stay in `out` and are counted.
    if (overflow || v < -0x80000000LL) break;
    out[n++] = v;
  }
  return n;
}

bool IsVersionLine(std::string_view line, int64_t* version) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (line.substr(i, 3) != "ver") return false;
  return ParseIntegers(line.substr(i + 3), version, 1) == 1;
}

// Where the cache is written: the per-character path under the first
// search path (the data root), or the file already there.
std::string WritePath(const std::string& charPath) {
  // Opened only to learn where the file manager found it, so that a save replaces the file a load
  // would read.
  if (std::FILE* f = FileManager::openFile(charPath.c_str(), "rb")) {
    std::string path = FileManager::getStreamPath(f);
    FileManager::closeFile(f);
    if (!path.empty()) return path;
  }
  if (FileManager::getSearchPathCount() < 1) return {};
  return std::string(FileManager::getSearchPath(0)->path) + charPath;
}

}  // namespace

int32_t CMulticache::Capacity() {
  int32_t capacity = GetIntOption(u"HouseCacheSize");
  if (capacity < 1) {
    capacity = 1;
    SetIntOption(u"HouseCacheSize", 1);
  }
  return capacity;
}

const std::list<std::unique_ptr<CHouseDesign>>& CMulticache::Designs() { return Cache(); }
size_t CMulticache::Size() { return Cache().size(); }
void CMulticache::Clear() { Cache().clear(); }

CHouseDesign* CMulticache::Find(uint32_t serial) {
  const CItem* item = FindObjectBySerial(serial);
  if (!item) return nullptr;
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    CHouseDesign& d = **it;
    if (d.serial != serial || !At(d, item)) continue;
    // The cap limits how long a once popular design can outlast others: from 50, fifty saves
    // without a hit bring it down to 0.
    if (d.useCount < 50) ++d.useCount;
    // Splicing relinks the node without moving the design, so pointers returned earlier stay valid
    // until the design is erased.
    if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
    return &d;
  }
  return nullptr;
}

void CMulticache::Insert(std::unique_ptr<CHouseDesign> design, bool atFront) {
  if (!design) return;
  if (atFront) Cache().push_front(std::move(design));
  else Cache().push_back(std::move(design));
  TrimToCapacity();
}

// The parameter is 64 bits wide so that -1 stays distinct from every serial; 0xFFFFFFFF arrives as
// 4294967295.
void CMulticache::Evict(int64_t serial) {
  auto& cache = Cache();
  if (cache.empty()) return;
  if (serial == -1) {
    // A tenth of the capacity at the front is protected, and at least one design: capacity 25
    // protects 2, capacity 5 protects 1.
    int32_t skip = static_cast<int32_t>(static_cast<float>(Capacity()) * 0.1f);
    if (skip == 0) skip = 1;
    auto best = cache.end();
    int32_t number = 0;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (++number <= skip) continue;
      // With `<=` a tie goes to the design further back, the one less recently used. Use counts 9,
      // 3, 7, 3 with one protected evict the fourth.
      if (best == cache.end() || (*it)->useCount <= (*best)->useCount) best = it;
    }
    // When every design lies in the protected front, the last one goes, so a call on a cache that
    // isn't empty still removes exactly one.
    if (best == cache.end()) best = std::prev(cache.end());
    cache.erase(best);
    return;
  }
  const CItem* item = FindObjectBySerial(static_cast<uint32_t>(serial));
  if (!item) return;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if ((*it)->serial == static_cast<uint32_t>(serial) && At(**it, item)) {
      cache.erase(it);
      return;
    }
}

// The loop ends because each pass removes one design and the capacity is at least 1. The design
// just inserted can itself be the one removed when it went in at the back.
void CMulticache::TrimToCapacity() {
  while (Cache().size() > static_cast<size_t>(Capacity())) Evict(-1);
}

void CMulticache::ApplyToMulti(uint32_t serial) {
  CItem* item = FindObjectBySerial(serial);
  if (!item) return;
  if (CHouseDesign* d = Find(serial)) ApplyHouseDesign(item, d->Count(), d->components.data());
}

// Returns 1 when the record was added and 0 when no design matches. The raised revision is what
// HandleHouseRevision later compares with the server's number.
int32_t CMulticache::AddComponent(uint32_t serial, const HouseDesignComponent& record) {
  CHouseDesign* d = Find(serial);
  if (!d) return 0;
  d->components.push_back(record);
  ++d->revision;
  return 1;
}

// Removes only the first equal record, so duplicates need one call each. The revision stays
// unchanged when nothing matches.
void CMulticache::RemoveComponent(uint32_t serial, const HouseDesignComponent& record) {
  CHouseDesign* d = Find(serial);
  if (!d) return;
  for (auto it = d->components.begin(); it != d->components.end(); ++it)
    if (*it == record) {
      d->components.erase(it);
      ++d->revision;
      return;
    }
}

// ---- the file ---------------------------------------------------------------------------------

void LoadMulticacheFromBytes(std::span<const uint8_t> bytes) {
  CMulticache::Clear();
  std::unique_ptr<CHouseDesign> design;
  uint32_t wanted = 0;     // records of the design being read
  uint64_t skipping = 0;   // record lines of a refused design still to pass
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    // Only the parsed part is cut to kMaxLine; `pos` moves past the whole line, so the tail of a
    // long one is not read as a line of its own.
    std::string_view line(reinterpret_cast<const char*>(bytes.data()) + pos,
                          std::min(end - pos, kMaxLine));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    int64_t version = 0;
    if (IsVersionLine(line, &version)) {
      // An older version ends the load, but designs completed before this line stay cached.
      if (version < 5) break;
      continue;
    }
    // The last default gives a header without a seventh field a use count of 1.
    int64_t v[7] = {0, 0, 0, 0, 0, 0, 1};
    if (skipping > 0) {
      // Only lines with at least one number count as records, the same test the normal path uses.
      // Without this skipping, the records of a refused design would be taken for headers.
      if (ParseIntegers(line, v, 5) > 0) --skipping;
      continue;
    }
    if (!design) {
      const int n = ParseIntegers(line, v, 7);
      if (n == 0) continue;
      const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(v[2]));
      if (count <= 0) continue;
      if (static_cast<uint32_t>(count) > kMaxHouseDesignRecords) {
        skipping = static_cast<uint64_t>(count);
        continue;
      }
      design = std::make_unique<CHouseDesign>();
      // Serials are written as signed numbers, and this cast restores them: -2147483647 becomes
      // 0x80000001 again.
      design->serial = static_cast<uint32_t>(v[0]);
      design->revision = static_cast<uint32_t>(v[1]);
      design->x = static_cast<int16_t>(static_cast<uint16_t>(v[3]));
      design->y = static_cast<int16_t>(static_cast<uint16_t>(v[4]));
      design->z = static_cast<int16_t>(static_cast<uint16_t>(v[5]));
      design->useCount = static_cast<int32_t>(static_cast<uint32_t>(v[6]));
      wanted = static_cast<uint32_t>(count);
      design->components.reserve(wanted);
      continue;
    }
    int64_t r[5] = {0, 0, 0, 0, 0};
    if (ParseIntegers(line, r, 5) == 0) continue;
    design->components.push_back({static_cast<uint16_t>(r[0]), static_cast<uint16_t>(r[1]),
                                  static_cast<int16_t>(static_cast<uint16_t>(r[2])),
                                  static_cast<int16_t>(static_cast<uint16_t>(r[3])),
                                  static_cast<int16_t>(static_cast<uint16_t>(r[4]))});
    // Appending keeps the file's order, most recent first. The move leaves `design` null, so the
    // next line is read as a header.
    if (design->components.size() == wanted) CMulticache::Insert(std::move(design), false);
  }
  // A design cut off by the end of the file is dropped with `design`.
}

std::string BuildMulticacheText() {
  std::string text = " ver 5\r\n";
  char line[128];
  for (const auto& d : CMulticache::Designs()) {
    // The count drops before it is written, so a design at 5 is saved as 4, and the cached design
    // changes too. Calling this without saving still ages the cache.
    --d->useCount;
    std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\r\n",
                  static_cast<int32_t>(d->serial), static_cast<int32_t>(d->revision),
                  static_cast<int32_t>(d->Count()), d->x, d->y, d->z, d->useCount);
    text += line;
    for (const HouseDesignComponent& c : d->components) {
      std::snprintf(line, sizeof line, "%u\t%u\t%d\t%d\t%d\r\n", c.graphic, c.hue, c.dx, c.dy,
                    c.dz);
      text += line;
    }
  }
  return text;
}

void LoadMulticache() {
  CMulticache::Clear();
  const std::string charPath = BuildCharacterFilePath(kFileName, false);
  if (charPath.empty()) return;
  std::FILE* f = FileManager::openFile(charPath.c_str(), "rb");
  // Falls back to a file found under the plain name when the character has none.
  if (!f) f = FileManager::openFile(kFileName, "rb");
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  size_t got;
  while ((got = FileManager::readFile(chunk, 1, sizeof chunk, f)) > 0) {
    // An oversized file is dropped whole, which leaves the cache empty because it was cleared at
    // the start.
    if (bytes.size() + got > kMaxFileBytes) {
      FileManager::closeFile(f);
      return;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  FileManager::closeFile(f);
  LoadMulticacheFromBytes(bytes);
}

bool SaveMulticache() {
  const std::string charPath = BuildCharacterFilePath(kFileName, false);
  if (charPath.empty()) return false;
  const std::string path = WritePath(charPath);
  if (path.empty()) return false;
  // Built only once a path is known, so a save that has nowhere to write does not age the designs.
  const std::string text = BuildMulticacheText();
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) platform::MakeDirectories(path.substr(0, slash));
  return SafeRewriteFile(path, text);
}

// ---- server designs and revisions ------------------------------------------------------------

void StoreServerHouseDesign(uint32_t serial, uint32_t revision,
                            std::span<const HouseDesignComponent> records) {
  const CItem* item = FindObjectBySerial(serial);
  if (!item) return;
  auto design = std::make_unique<CHouseDesign>();
  design->serial = serial;
  design->revision = revision;
  design->x = item->x;
  design->y = item->y;
  design->z = item->z;
  // Leaves room for the placeholder: at most 65535 records plus one make 65536, the largest count
  // the loader accepts.
  const size_t n = std::min<size_t>(records.size(), kMaxHouseDesignRecords - 1);
  design->components.reserve(n + 1);
  design->components.push_back({1, 0, 0, 0, 0});
  design->components.insert(design->components.end(), records.begin(), records.begin() + n);
  // Without this the old copy would remain as a duplicate. A copy stored for another position does
  // not match and stays until it is evicted.
  if (CMulticache::Find(serial)) CMulticache::Evict(serial);
  CMulticache::Insert(std::move(design), true);
  CMulticache::ApplyToMulti(serial);
}

bool HandleHouseRevision(uint32_t serial, uint32_t revision) {
  CHouseDesign* d = CMulticache::Find(serial);
  if (d && d->revision == revision) {
    CMulticache::ApplyToMulti(serial);
    return false;
  }
  // Evicting first means a later lookup cannot return the outdated design while the answer is
  // pending.
  if (d) CMulticache::Evict(serial);
  PacketBuffer p;
  BeginExtendedCommand(p, 0x1E);
  WriteUInt32BE(p, serial);
  SendToMainConnection(p);
  return true;
}
