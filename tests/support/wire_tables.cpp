/*
 * Turns two tables kept as text into arrays: packet lengths indexed by id, and a bit count with a
 * code for each of 257 symbols. ForEachCell splits a row and numbers its cells; BuildLengths and
 * BuildCodes convert the cell text and store it under that number. The public functions build each
 * table on first use and hand out the same array from then on.
 */
#include "tests/support/wire_tables.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace wiretables {

namespace {

// The rows as the description prints them: the row label plus the column
// gives the id (or the symbol).
constexpr std::string_view kLengthRows[] = {
    "0x00: 104 5 7 var 2 5 5 7 14 5 11 7 var 3 var 61",
    "0x10: 215 var var 10 6 9 var var var var var 37 var 5 4 8",
    "0x20: 19 8 3 26 7 20 5 2 5 1 5 2 2 17 15 10",
    "0x30: 5 var 2 2 10 653 var 8 7 9 var var var 2 37 var",
    "0x40: 201 var var 553 713 5 var 11 73 93 5 9 var var 6 2",
    "0x50: var var var 2 12 1 11 110 106 var var 4 2 73 var 49",
    "0x60: 5 9 15 13 1 4 var 21 var var 3 9 19 3 14 var",
    "0x70: 28 var 5 2 var 35 16 17 var 9 var 2 var 13 2 var",
    "0x80: 62 var 2 39 69 2 var var 66 var var var 11 var var var",
    "0x90: 19 65 var 99 var 9 var 2 var 26 var 258 309 51 var var",
    "0xA0: 3 9 9 9 149 var var 4 var var 5 var var var var 13",
    "0xB0: var var var var var 64 9 var var 3 6 9 3 var var var",
    "0xC0: 36 var var var 6 203 1 49 2 6 6 7 var 1 var 78",
    "0xD0: var 2 25 var var var var var var 268 var var 9 var var var",
};

// A cell is the bit count in decimal, a colon and the code in hex. The count preserves leading
// zeros: 8:062 stands for 01100010. The last row has a single cell, symbol 256.
constexpr std::string_view kCodeRows[] = {
    "0x00: 2:000 5:01F 6:022 7:034 7:075 6:028 6:03B 7:032 8:0E0 8:062 7:056 8:079 9:19D 8:097 6:02A 7:057",
    "0x10: 8:071 8:05B 9:1CC 8:0A7 7:025 7:04F 8:066 8:07D 9:191 9:1CE 7:03F 9:090 8:059 8:07B 8:091 8:0C6",
    "0x20: 6:02D 9:186 8:06F 9:093 10:1CC 8:05A 10:1AE 10:1C0 9:148 9:14A 9:082 10:19F 9:171 9:120 9:0E7 10:1F3",
    "0x30: 9:14B 9:100 9:190 6:013 9:161 9:125 9:133 9:195 9:173 9:1CA 9:086 9:1E9 9:0DB 9:1EC 9:08B 9:085",
    "0x40: 5:00A 8:096 8:09C 9:1C3 9:19C 9:08F 9:18F 9:091 9:087 9:0C6 9:177 9:089 9:0D6 9:08C 9:1EE 9:1EB",
    "0x50: 9:084 9:164 9:175 9:1CD 8:05E 9:088 9:12B 9:172 9:10A 9:08D 9:13A 9:11C 10:1E1 10:1E0 9:187 10:1DC",
    "0x60: 10:1DF 7:074 9:19F 8:08D 8:0E4 7:079 9:0EA 9:0E1 8:040 7:041 9:10B 9:0B0 8:06A 8:0C1 7:071 7:078",
    "0x70: 8:0B1 9:14C 7:043 8:076 7:066 7:04D 9:08A 6:02F 8:0C9 9:0CE 9:149 9:160 10:1BA 10:19E 10:39F 9:0E5",
    "0x80: 9:194 9:184 9:126 7:030 8:06C 9:121 9:1E8 10:1C1 10:11D 10:163 10:385 10:3DB 10:17D 10:106 10:397 10:24E",
    "0x90: 7:02E 8:098 10:33C 10:32E 10:1E9 9:0BF 10:3DF 10:1DD 10:32D 10:2ED 10:30B 10:107 10:2E8 10:3DE 10:125 10:1E8",
    "0xA0: 9:0E9 10:1CD 10:1B5 9:165 10:232 10:2E1 11:3AE 11:3C6 11:3E2 10:205 10:29A 10:248 10:2CD 10:23B 11:3C5 10:251",
    "0xB0: 10:2E9 10:252 9:1EA 11:3A0 11:391 10:23C 11:392 11:3D5 10:233 10:2CC 11:390 10:1BB 11:3A1 11:3C4 10:211 10:203",
    "0xC0: 9:12A 10:231 11:3E0 10:29B 11:3D7 10:202 11:3AD 10:213 10:253 10:32C 10:23D 10:23F 10:32F 10:11C 10:384 10:31C",
    "0xD0: 10:17C 10:30A 10:2E0 10:276 10:250 11:3E3 10:396 10:18F 10:204 10:206 10:230 10:265 10:212 10:23E 11:3AC 11:393",
    "0xE0: 11:3E1 10:1DE 11:3D6 10:31D 11:3E5 11:3E4 10:207 11:3C7 10:277 11:3D4 8:0C0 10:162 10:3DA 10:124 10:1B4 10:264",
    "0xF0: 10:33D 10:1D1 10:1AF 10:39E 10:24F 11:373 10:249 11:372 9:167 10:210 10:23A 10:1B8 11:3AF 10:18E 10:2EC 7:062",
    "0x100: 4:00D",
};

// The cells of a row after its label.
template <class F>
void ForEachCell(std::string_view row, F&& f) {
  // The first colon ends the label; cells of the code table hold colons of their own. The label is
  // copied into a string because strtoul needs a terminator, and base 16 accepts its 0x prefix.
  const size_t colon = row.find(':');
  const unsigned base = static_cast<unsigned>(std::strtoul(std::string(row.substr(0, colon)).c_str(), nullptr, 16));
  size_t p = colon + 1;
  unsigned column = 0;
  while (p < row.size()) {
    while (p < row.size() && row[p] == ' ') ++p;
    if (p >= row.size()) break;
    // The last cell has no space after it, so npos is cut to the row's end.
    const size_t end = std::min(row.find(' ', p), row.size());
    // For "0x20: 19 8 3" the calls are (0x20, "19"), (0x21, "8") and (0x22, "3").
    f(base + column++, row.substr(p, end - p));
    p = end;
  }
}

// Rows need all sixteen cells: an id left out keeps 0, which reads as variable. A cell past 0xDF
// makes at() throw.
std::array<uint16_t, 0xE0> BuildLengths() {
  std::array<uint16_t, 0xE0> table{};
  for (std::string_view row : kLengthRows)
    ForEachCell(row, [&](unsigned id, std::string_view cell) {
      table.at(id) = cell == "var" ? kVariable
                                   : static_cast<uint16_t>(std::stoul(std::string(cell)));
    });
  return table;
}

std::array<Code, 257> BuildCodes() {
  std::array<Code, 257> codes{};
  for (std::string_view row : kCodeRows)
    ForEachCell(row, [&](unsigned symbol, std::string_view cell) {
      // "10:1CC" becomes 10 bits with code 0x1CC; the count is read in decimal, the code in hex.
      const size_t colon = cell.find(':');
      codes.at(symbol) = {static_cast<uint8_t>(std::stoul(std::string(cell.substr(0, colon)))),
                          static_cast<uint16_t>(
                              std::stoul(std::string(cell.substr(colon + 1)), nullptr, 16))};
    });
  return codes;
}

}  // namespace

// A function-local static is initialised once, even with several threads, and does not depend on
// the order in which other files' globals are set up.
const std::array<uint16_t, 0xE0>& PacketLengths() {
  static const std::array<uint16_t, 0xE0> table = BuildLengths();
  return table;
}

// The check comes before the unchecked index. Id 0x00 gives 104, 0x03 gives 0 for variable, and
// 0xE0 gives -1.
int32_t PacketLength(uint8_t id) { return id < 0xE0 ? PacketLengths()[id] : -1; }

const std::array<Code, 257>& HuffmanCodes() {
  static const std::array<Code, 257> codes = BuildCodes();
  return codes;
}

}  // namespace wiretables
