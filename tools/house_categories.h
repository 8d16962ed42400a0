// The house designer's building pieces: seven text catalogues (walls,
// floors, doors, stairs, misc, teleporters, roof), one entry per line.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Category numbers as the catalogues and the eyedropper use them.
enum HouseCategory : int32_t {
  kHouseWalls = 1,
  kHouseFloors = 2,
  kHouseDoors = 3,
  kHouseStairs = 4,
  kHouseMisc = 5,
  kHouseTeleporters = 6,
  kHouseRoof = 7,
};

// Reads up to `max` blank-separated decimal integers from the start of the
// line; stops at the first token that is not a whole 32-bit integer.
size_t ReadLineIntegers(std::string_view line, int32_t* out, size_t max);

class CHouseCategoryEntry {
 public:
  virtual ~CHouseCategoryEntry() = default;
  // True when the line gave enough integers.
  virtual bool ParseLine(std::string_view line) = 0;

  int32_t index = 0;
  int32_t pieces[16] = {};
  int32_t features = 0;
  // Walls, misc and roof only.
  int32_t group = 0;
  int32_t overviewTooltip = 0;
  // Walls only.
  int32_t alternates[6] = {};
  // Stairs only.
  int32_t multis[4] = {};
};

class CHouseWallEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseFloorEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseDoorEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseStairEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseMiscEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseTeleporterEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};
class CHouseRoofEntry : public CHouseCategoryEntry {
 public:
  bool ParseLine(std::string_view line) override;
};

// A new entry of the category's class; null for a number outside 1..7.
std::unique_ptr<CHouseCategoryEntry> MakeHouseCategoryEntry(int32_t category);
// The catalogue file of a category ("walls.txt", ...); null outside 1..7.
const char* HouseCategoryFileName(int32_t category);

class CHouseCategoryTable {
 public:
  // Reads the category's file through the file manager; a missing file
  // leaves the table empty.
  CHouseCategoryTable(const char* fileName, int32_t category);
  // The same from bytes in memory.
  CHouseCategoryTable(int32_t category, std::span<const uint8_t> bytes);

  int32_t category = 0;
  std::vector<std::unique_ptr<CHouseCategoryEntry>> entries;
};

// The reading step: the first two lines are headers; every later line that
// parses becomes an entry. A line longer than 255 characters is cut there
// and its rest skipped.
void LoadHouseCategoryFile(CHouseCategoryTable& table, std::span<const uint8_t> bytes);

// Splits text into lines (LF or CR LF), each cut to at most 255 characters.
std::vector<std::string_view> SplitCatalogueLines(std::string_view text);
