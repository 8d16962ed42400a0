// The wire's two fixed tables, transcribed on their own from the protocol
// description (not from the client's code), so that tests and the scripted
// shard check the client's tables instead of repeating them.
#pragma once

#include <array>
#include <cstdint>

namespace wiretables {

// The length of ids 0x00..0xDF; 0 for "variable" (the packet carries its
// total length in bytes 1..2).
inline constexpr uint16_t kVariable = 0;
const std::array<uint16_t, 0xE0>& PacketLengths();
// The length of an id as the tables give it; ids from 0xE0 have none (-1).
int32_t PacketLength(uint8_t id);

struct Code {
  uint8_t bits;
  uint16_t code;
};
// Symbol i (bytes 0..255, then 256 the end of a packet).
const std::array<Code, 257>& HuffmanCodes();

}  // namespace wiretables
