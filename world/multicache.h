// The per-character cache of custom house designs ("Multicache.dat").
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "world/multi.h"

// One cached design.
struct CHouseDesign {
  int32_t useCount = 1;
  uint32_t serial = 0;
  uint32_t revision = 0;
  int16_t x = 0, y = 0, z = 0;
  // Record 0 of a server design is the placeholder {1, 0, 0, 0, 0}.
  std::vector<HouseDesignComponent> components;
  uint32_t Count() const { return static_cast<uint32_t>(components.size()); }
};

// Designs in most-recently-used order (front first), at most "HouseCacheSize".
class CMulticache {
 public:
  // The capacity: the option "HouseCacheSize", rewritten to 1 when below 1.
  static int32_t Capacity();
  static CHouseDesign* Find(uint32_t serial);
  static void Insert(std::unique_ptr<CHouseDesign> design, bool atFront);
  // -1 makes room (the least used beyond the protected front); any other
  // value drops that house's design at the item's current position.
  static void Evict(int64_t serial);
  // Drops designs beyond the capacity.
  static void TrimToCapacity();
  static void ApplyToMulti(uint32_t serial);
  static int32_t AddComponent(uint32_t serial, const HouseDesignComponent& record);
  static void RemoveComponent(uint32_t serial, const HouseDesignComponent& record);

  static const std::list<std::unique_ptr<CHouseDesign>>& Designs();
  static size_t Size();
  static void Clear();
};

// The largest design the file may hold (a u16 count plus the placeholder).
constexpr uint32_t kMaxHouseDesignRecords = 65536;

// Replaces the cache with the designs of a file's bytes.
void LoadMulticacheFromBytes(std::span<const uint8_t> bytes);
// The file's text for the current cache; ages every design by one.
std::string BuildMulticacheText();
// Load and save through the per-character path (nothing before a character
// is chosen). Saving writes the whole file at once; a failed write keeps
// the old file.
void LoadMulticache();
bool SaveMulticache();

// A design from the server (records from 1 on; record 0 is added here):
// replaces the house's cached design and applies it. Nothing when the item
// does not exist.
void StoreServerHouseDesign(uint32_t serial, uint32_t revision,
                            std::span<const HouseDesignComponent> records);
// The server's revision notice: rebuilds from the cache when the revision
// is the cached one (false), else drops the design and asks the server for
// it (true).
bool HandleHouseRevision(uint32_t serial, uint32_t revision);
