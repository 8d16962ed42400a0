// The framing of the server-described gump packets: the zlib blocks of the
// compressed form and the UTF-16 text lines of both forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A block's stated length above this is refused before anything is
// allocated (a plain layout can be at most 64 KB).
inline constexpr uint32_t kMaxGumpPartBytes = 1u << 20;

// Inflates one block: a u32 big-endian length, then zlib data. A block of
// at most 4 bytes yields no data and succeeds; a stated length above the
// cap, or data zlib refuses, fails with `out` empty. `out` holds what zlib
// produced.
bool UncompressGumpPart(std::vector<uint8_t>& out, std::span<const uint8_t> block);

// Up to `count` lines of {u16 big-endian length in units; the units
// big-endian}, read while they fit the bytes; `used` (when given) gets the
// bytes read.
std::vector<std::u16string> ReadGumpTextLines(uint32_t count, std::span<const uint8_t> text,
                                              size_t* used = nullptr);
