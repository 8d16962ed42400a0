/*
 * Parses two text tables keyed by body number and answers lookups on them: the animation and
 * paperdoll image of a worn item, and the mobile type of a body. Both parsers cut their text with
 * ReadLines and take numbers with ReadInt, skipping a line that lacks a field. Conversions sit in
 * a nested map, body first and then animation; mobile types sit in a fixed array indexed by body.
 * A lookup that finds no entry falls back to a default instead of failing.
 */
#include "core/equip_conv.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/session.h"

namespace {

constexpr size_t kMaxDefinitionFileBytes = 4u << 20;

struct EquipConversion {
  int32_t animation = 0;
  int32_t gump = 0;
  uint32_t hue = 0;
};
// Outer key is the body, inner key the animation before conversion.
std::map<int32_t, std::map<int32_t, EquipConversion>> g_Conversions;

// Splits text into lines the way a line reader with a buffer of
// maxChars + 1 bytes does: a longer line continues as the next one. Each
// line loses everything from its first '#' on.
std::vector<std::string> ReadLines(std::span<const uint8_t> text, size_t maxChars) {
  std::vector<std::string> lines;
  std::string line;
  for (const uint8_t byte : text) {
    line += static_cast<char>(byte);
    if (byte == '\n' || line.size() == maxChars) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // Comments are cut after the splitting, so the part of a comment that runs past maxChars becomes
  // a line of its own and is parsed as data.
  for (std::string& l : lines) {
    const size_t hash = l.find('#');
    if (hash != std::string::npos) l.resize(hash);
  }
  return lines;
}

// Reads one integer field as "%d" or "%x" would, clamped to 32 bits.
bool ReadInt(const char*& p, int base, int64_t& value) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, base);
  // No digits were found. p then rests on the offending character, past any blanks.
  if (end == p) return false;
  p = end;
  value = v;
  return true;
}

// Paperdoll images of worn items lie this far above their animation.
constexpr int64_t kGumpOffset = 50000;

// The paperdoll image of an animation; 0 (none) when the sum does not fit.
int32_t GumpOfAnimation(int32_t animation) {
  const int64_t gump = int64_t{animation} + kGumpOffset;
  // The largest animation that still has an image is 2147483647 - 50000 = 2147433647.
  return gump > INT32_MAX ? 0 : static_cast<int32_t>(gump);
}

int32_t ClampInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void ClearEquipConversions() { g_Conversions.clear(); }

bool LoadEquipConversions() {
  ClearEquipConversions();
  auto bytes = ReadClientFile("Equipconv.def", kMaxDefinitionFileBytes);
  if (!bytes) return false;
  ParseEquipConversions(*bytes);
  return true;
}

void ParseEquipConversions(std::span<const uint8_t> text) {
  for (const std::string& line : ReadLines(text, 254)) {
    const char* p = line.c_str();
    int64_t body, anim, converted, gump, hue;
    // The || chain reads the fields from left to right and stops at the first failure. The last
    // field is hexadecimal: "400 469 500 -1 21" gives hue 0x21, which is 33.
    if (!ReadInt(p, 10, body) || !ReadInt(p, 10, anim) || !ReadInt(p, 10, converted) ||
        !ReadInt(p, 10, gump) || !ReadInt(p, 16, hue))
      continue;
    // A converted animation whose paperdoll image the gump ids cannot hold
    // is a broken line.
    if (converted < INT32_MIN || converted > INT32_MAX - kGumpOffset) continue;
    // A later line for the same body and animation replaces the earlier one.
    g_Conversions[ClampInt(body)][ClampInt(anim)] =
        EquipConversion{ClampInt(converted), ClampInt(gump), static_cast<uint32_t>(hue)};
  }
}

namespace {
// Uses find, not operator[], so that a lookup does not insert empty entries. The pointer goes
// stale when the table is cleared.
const EquipConversion* FindConversion(int32_t body, int32_t animation) {
  const auto b = g_Conversions.find(body);
  if (b == g_Conversions.end()) return nullptr;
  const auto a = b->second.find(animation);
  return a == b->second.end() ? nullptr : &a->second;
}
}  // namespace

int32_t GetConvertedEquipAnim(int32_t body, int32_t animation) {
  const EquipConversion* c = FindConversion(body, animation);
  return c ? c->animation : animation;
}

int32_t GetConvertedEquipGump(int32_t body, int32_t animation) {
  const EquipConversion* c = FindConversion(body, animation);
  // A positive gump is the image itself, and -1 derives it from the converted animation. Any other
  // value falls through to the original animation: for 469 converted to 500, -1 gives 50500 and 0
  // gives 50469.
  if (c && c->gump > 0) return c->gump;
  if (c && c->gump == -1) return GumpOfAnimation(c->animation);
  return GumpOfAnimation(animation);
}

// ---- mobile types ---------------------------------------------------------------

CMobTypeTable* g_MobTypeTable = nullptr;

bool CMobTypeTable::Load() {
  auto bytes = ReadSearchPathFile("mobtypes.txt", kMaxDefinitionFileBytes);
  if (!bytes) return false;
  Parse(*bytes);
  return true;
}

void CMobTypeTable::Parse(std::span<const uint8_t> text) {
  for (const std::string& line : ReadLines(text, 1022)) {
    const char* p = line.c_str();
    int64_t body = 0, flags = 0;
    if (!ReadInt(p, 10, body)) continue;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) continue;
    // The first letter alone, in either case, decides the type; the rest of the word is skipped
    // unread.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!ReadInt(p, 16, flags)) continue;
    // Body 0 is refused because At uses entry 0 as the unset answer for bodies outside the table.
    if (body < 1 || body >= kEntries) continue;
    int32_t type;
    switch (first) {
      case 'm': type = MONSTER; break;
      case 's': type = SEA_MONSTER; break;
      case 'a': type = ANIMAL; break;
      case 'h': type = HUMAN; break;
      case 'e': type = EQUIPMENT; break;
      // This continue belongs to the for loop: a line with an unknown type leaves the table as it
      // was.
      default: continue;
    }
    entries_[body] = Entry{1, type, static_cast<uint32_t>(flags)};
  }
}

const CMobTypeTable::Entry& CMobTypeTable::At(int32_t body) const {
  return entries_[body >= 0 && body < kEntries ? body : 0];
}

// An unset body reports EQUIPMENT here, yet IsHumanOrEquipment is false for it, since that test
// requires a set entry.
int32_t CMobTypeTable::GetType(int32_t body) const {
  const Entry& e = At(body);
  return e.set ? e.type : EQUIPMENT;
}

bool CMobTypeTable::IsHuman(int32_t body) const {
  const Entry& e = At(body);
  return e.set && e.type == HUMAN;
}

bool CMobTypeTable::IsAnimal(int32_t body) const {
  const Entry& e = At(body);
  return e.set && e.type == ANIMAL;
}

bool CMobTypeTable::HasFlag(int32_t body, uint32_t mask) const {
  const Entry& e = At(body);
  return e.set && (e.flags & mask) != 0;
}

bool CMobTypeTable::IsHumanOrEquipment(int32_t body) const {
  const Entry& e = At(body);
  return e.set && (e.type == HUMAN || e.type == EQUIPMENT || (e.flags & 0x1000));
}

bool CMobTypeTable::IsAnimalLike(int32_t body) const {
  // Bodies up to 399, negative ones included, count without looking at the table, whatever type it
  // gives them.
  if (body <= 399) return true;
  const Entry& e = At(body);
  return e.set && (e.type == ANIMAL || e.type == MONSTER || (e.flags & 0x2000));
}
