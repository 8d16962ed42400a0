/*
 * Turns the house designer's text catalogues into entries of integers, one table per category. A
 * table's constructor takes bytes from a file or from memory and hands them to
 * LoadHouseCategoryFile, which splits them into lines, makes an entry of the category's class for
 * a line after the headers and lets that entry parse it. The ParseLine overrides differ in the
 * order of their slots and in how many numbers they need; ReadFields and ReadLineIntegers do the
 * reading for them. Entries keep numbers and no text, so the bytes may go once loading ends.
 */
#include "tools/house_categories.h"

#include <charconv>

#include "core/file_manager.h"

// The return value is the count stored; out beyond it is left as it was. "5 12 0x1A 7" gives 2:
// from_chars reads the 0 and stops at the x, which is no blank, so the token is refused and the 7
// is not reached.
size_t ReadLineIntegers(std::string_view line, int32_t* out, size_t max) {
  size_t count = 0;
  size_t pos = 0;
  while (count < max) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) break;
    const char* begin = line.data() + pos;
    const char* end = line.data() + line.size();
    // from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (*begin == '+') ++begin;
    int32_t value = 0;
    const auto [next, error] = std::from_chars(begin, end, value);
    // A token that is not a whole 32-bit integer ends the reading.
    if (error != std::errc{} || (next != end && *next != ' ' && *next != '\t')) break;
    out[count++] = value;
    pos = static_cast<size_t>(next - line.data());
  }
  return count;
}

namespace {

// Reads the fields in line order into the given slots; true when at least
// `needed` were read.
bool ReadFields(std::string_view line, std::initializer_list<int32_t*> slots, size_t needed) {
  // Must hold as many values as the longest slot list, since slots.size() is the limit given to
  // the reader; the roof's list is the longest with 20.
  int32_t values[32] = {};
  const size_t n = ReadLineIntegers(line, values, slots.size());
  size_t i = 0;
  for (int32_t* slot : slots) {
    // Slots past the end of a short line keep the zeros the entry was made with.
    if (i >= n) break;
    *slot = values[i++];
  }
  return n >= needed;
}

}  // namespace

// The features column is last and may be missing: 18 slots, 17 needed. A wall line without it gets
// features 0, which asks for no client feature.
bool CHouseWallEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  int32_t* a = alternates;
  return ReadFields(line,
                    {&group, &index, &overviewTooltip, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6,
                     p + 7, a, a + 1, a + 2, a + 3, a + 4, a + 5, &features},
                    17);
}

bool CHouseFloorEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  return ReadFields(line,
                    {&index, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9,
                     p + 10, p + 11, p + 12, p + 13, p + 14, p + 15, &features},
                    17);
}

bool CHouseTeleporterEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  return ReadFields(line,
                    {&index, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9,
                     p + 10, p + 11, p + 12, p + 13, p + 14, p + 15, &features},
                    17);
}

bool CHouseDoorEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  return ReadFields(line, {&index, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, &features},
                    9);
}

// The column after the index goes into pieces[8], ahead of pieces[0] to pieces[7]; the slot list
// has to keep this order to match the file's columns.
bool CHouseStairEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  int32_t* m = multis;
  return ReadFields(line,
                    {&index, p + 8, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, m, m + 1,
                     m + 2, m + 3, &features},
                    14);
}

bool CHouseMiscEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  return ReadFields(line,
                    {&group, &index, &overviewTooltip, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6,
                     p + 7, &features},
                    11);
}

// Of 20 slots 18 are enough, so a line may end before its last piece and the features; both then
// stay zero.
bool CHouseRoofEntry::ParseLine(std::string_view line) {
  int32_t* p = pieces;
  return ReadFields(line,
                    {&group, &index, &overviewTooltip, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6,
                     p + 7, p + 8, p + 9, p + 10, p + 11, p + 12, p + 13, p + 14, p + 15,
                     &features},
                    18);
}

std::unique_ptr<CHouseCategoryEntry> MakeHouseCategoryEntry(int32_t category) {
  switch (category) {
    case kHouseWalls: return std::make_unique<CHouseWallEntry>();
    case kHouseFloors: return std::make_unique<CHouseFloorEntry>();
    case kHouseDoors: return std::make_unique<CHouseDoorEntry>();
    case kHouseStairs: return std::make_unique<CHouseStairEntry>();
    case kHouseMisc: return std::make_unique<CHouseMiscEntry>();
    case kHouseTeleporters: return std::make_unique<CHouseTeleporterEntry>();
    case kHouseRoof: return std::make_unique<CHouseRoofEntry>();
    default: return nullptr;
  }
}

const char* HouseCategoryFileName(int32_t category) {
  switch (category) {
    case kHouseWalls: return "walls.txt";
    case kHouseFloors: return "floors.txt";
    case kHouseDoors: return "doors.txt";
    case kHouseStairs: return "stairs.txt";
    case kHouseMisc: return "misc.txt";
    case kHouseTeleporters: return "teleprts.txt";
    case kHouseRoof: return "roof.txt";
    default: return nullptr;
  }
}

// The views point into the given text, which must outlive them. Blank lines are kept as empty
// views and so count as lines, while a final line break adds none: "a\nb\n" gives two lines.
std::vector<std::string_view> SplitCatalogueLines(std::string_view text) {
  constexpr size_t kMaxLine = 255;
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The next start is taken from the uncut line end, so cutting the line below does not shift
    // where reading goes on.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The rest of an overlong line is skipped, never read as a line.
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    lines.push_back(line);
    pos = next;
  }
  return lines;
}

void LoadHouseCategoryFile(CHouseCategoryTable& table, std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto lines = SplitCatalogueLines(text);
  // Starting at 2 passes over the headers by position, whatever they contain; a file of two lines
  // or fewer gives no entries.
  for (size_t i = 2; i < lines.size(); ++i) {
    auto entry = MakeHouseCategoryEntry(table.category);
    if (!entry) return;
    // A blank or short line fails here, and its half-filled entry is dropped with the pointer.
    if (entry->ParseLine(lines[i])) table.entries.push_back(std::move(entry));
  }
}

CHouseCategoryTable::CHouseCategoryTable(const char* fileName, int32_t number) : category(number) {
  uint8_t* buffer = nullptr;
  // A null name, as HouseCategoryFileName gives for an unknown category, skips the read and leaves
  // the table empty.
  const int32_t size = fileName ? FileManager::readWholeFile(fileName, &buffer, 0) : 0;
  if (size > 0 && buffer)
    LoadHouseCategoryFile(*this, std::span<const uint8_t>(buffer, static_cast<size_t>(size)));
  // The buffer belongs to this constructor once it is read; it is still null when nothing was
  // read, and delete[] accepts that.
  delete[] buffer;
}

CHouseCategoryTable::CHouseCategoryTable(int32_t number, std::span<const uint8_t> bytes)
    : category(number) {
  LoadHouseCategoryFile(*this, bytes);
}
