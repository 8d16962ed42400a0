/*
 * Decodes the parts of a block-based video and its sound: ADPCM samples, an LZ byte stream, packed
 * bit fields, 4x4 block frames and DCT-coded macroblocks. For a macroblock, data runs from the bit
 * reader through DecodeDctBlockSecondForm and InverseDct8x8 into colour tables that yield the
 * pixels. Apart from constant tables nothing is kept between calls: predictors, step offsets and
 * the bit position belong to the caller, who must hand them on from one call to the next. Running
 * out of input shows as false, -1 or a smaller count, depending on the function.
 */
#include "audio/block_video.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace blockvideo {

namespace {

// The step sizes of IMA ADPCM, indexed 0 to 88. A step offset is this index times 64, so
// kMaxStepOffset must not exceed 88 * 64 + 63 = 5695, or the shift in AdpcmStep would index past
// the tables.
constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Step offset changes for nibble values 0..7 (the IMA index changes times 64).
constexpr int32_t kStepAdjust[8] = {-64, -64, -64, -64, 128, 256, 384, 512};

struct DifferenceTable {
  int32_t d[89][16];
};
// Built on the first call; C++ makes the initialisation of a local static happen once even when
// threads race for it.
const DifferenceTable& Differences() {
  static const DifferenceTable table = [] {
    DifferenceTable t{};
    for (int s = 0; s < 89; ++s) {
      const int32_t step = kImaSteps[s];
      for (int n = 0; n < 16; ++n) {
        // Each term is cut to a whole number by itself, so the sum can be below the exact
        // fraction. For step 7, nibble 5 gives 0 + 7 + 1 = 8, and nibble 13, the same with the
        // sign bit, gives -8.
        int32_t diff = step >> 3;
        if (n & 4) diff += step;
        if (n & 2) diff += step >> 1;
        if (n & 1) diff += step >> 2;
        t.d[s][n] = (n & 8) ? -diff : diff;
      }
    }
    return t;
  }();
  return table;
}

// One nibble of IMA ADPCM on a predictor and a step offset.
inline int16_t AdpcmStep(uint8_t nibble, int32_t& predictor, int32_t& stepOffset) {
  // The offset comes from the caller, so it is clamped before it is used as an index. The
  // difference uses the old step and the offset moves afterwards: from predictor 0 and offset 0,
  // nibble 7 gives 0 + 7 + 3 + 1 = 11 and offset 512, which is index 8 and step 16.
  stepOffset = std::clamp(stepOffset, 0, kMaxStepOffset);
  predictor = std::clamp(predictor + Differences().d[stepOffset >> 6][nibble & 15], -32768, 32767);
  stepOffset = std::clamp(stepOffset + kStepAdjust[nibble & 7], 0, kMaxStepOffset);
  return static_cast<int16_t>(predictor);
}

// Swaps row and column of each zigzag position, so coefficients are stored transposed. Position 1
// is row 0, column 1 in the plain order and becomes index 8; position 2 becomes index 1.
constexpr std::array<uint8_t, 64> MakeTransposedZigZag() {
  constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::array<uint8_t, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>((kZigZag[i] % 8) * 8 + kZigZag[i] / 8);
  return out;
}

// Flipping the sign bit and subtracting its weight maps the upper half of the range to negatives:
// with 6 bits, 63 becomes 31 - 32 = -1 and 31 becomes 63 - 32 = 31. The value must have no bits
// set above the given width.
int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

}  // namespace

const std::array<uint8_t, 64> kTransposedZigZag = MakeTransposedZigZag();

// Takes a plain step index, not the offset times 64 that the decoders carry.
int32_t AdpcmDifference(int32_t stepIndex, uint8_t nibble) {
  return Differences().d[std::clamp(stepIndex, 0, 88)][nibble & 15];
}

// The high nibble of a byte comes first; an odd firstNibble starts at the low one, so two bytes
// then give three samples. The result is the number of samples written. To go on after a call that
// stopped between the halves of a byte, pass that same byte again with firstNibble 1.
size_t DecodeAdpcmMono(int32_t firstNibble, std::span<const uint8_t> source, std::span<int16_t> destination,
                       size_t count, int32_t& predictor, int32_t& stepOffset) {
  count = std::min(count, destination.size());
  size_t byte = 0;
  int32_t nibbleIndex = firstNibble & 1;
  size_t done = 0;
  predictor = std::clamp(predictor, -32768, 32767);
  for (; done < count && byte < source.size(); ++done) {
    const uint8_t b = source[byte];
    uint8_t nibble;
    if ((nibbleIndex & 1) == 0) {
      nibble = b >> 4;
    } else {
      nibble = b & 15;
      ++byte;
    }
    ++nibbleIndex;
    destination[done] = AdpcmStep(nibble, predictor, stepOffset);
  }
  return done;
}

// One byte holds one left and one right sample, and count is in such pairs. Both packed words keep
// left in the low 16 bits and right in the high 16.
size_t DecodeAdpcmStereo(std::span<const uint8_t> source, std::span<int16_t> destination, size_t count,
                         uint32_t& packedPredictors, uint32_t& packedStepOffsets) {
  count = std::min({count, source.size(), destination.size() / 2});
  // The cast through int16_t brings back the sign that packing dropped.
  int32_t left = static_cast<int16_t>(packedPredictors & 0xFFFF);
  int32_t right = static_cast<int16_t>(packedPredictors >> 16);
  int32_t leftStep = static_cast<int32_t>(packedStepOffsets & 0xFFFF);
  int32_t rightStep = static_cast<int32_t>(packedStepOffsets >> 16);
  for (size_t i = 0; i < count; ++i) {
    destination[2 * i] = AdpcmStep(source[i] >> 4, left, leftStep);
    destination[2 * i + 1] = AdpcmStep(source[i] & 15, right, rightStep);
  }
  // Without the uint16_t cast a negative left value would set the bits of the right half: -1 must
  // go in as 0xFFFF, not 0xFFFFFFFF. Step offsets are never negative after the clamp.
  packedPredictors = (static_cast<uint32_t>(static_cast<uint16_t>(right)) << 16) | static_cast<uint16_t>(left);
  packedStepOffsets = (static_cast<uint32_t>(rightStep) << 16) | static_cast<uint32_t>(leftStep);
  return count;
}

// Returns the size declared in the header, or -1 for malformed input or output that does not fit.
// With decompress false only the header is read, so a caller can learn the size before providing a
// buffer.
int32_t LzDecompress(std::span<const uint8_t> src, std::span<uint8_t> dst, bool decompress) {
  if (src.size() < 2) return -1;
  // Bit 0 of the first byte tells that three more bytes stand before the size, which is stored as
  // 24 bits, high byte first.
  size_t pos = (src[0] & 1) ? 5 : 2;
  if (src.size() < pos + 3) return -1;
  const int32_t size = (int32_t{src[pos]} << 16) | (int32_t{src[pos + 1]} << 8) | src[pos + 2];
  pos += 3;
  if (!decompress) return size;
  // Writing past the smaller of the declared size and the buffer is an error, not a cut.
  const size_t limit = std::min(static_cast<size_t>(size), dst.size());
  size_t out = 0;
  // Both ends are checked before the copy, so a refused run moves neither position.
  auto literals = [&](size_t n) {
    if (pos + n > src.size() || out + n > limit) return false;
    std::memcpy(dst.data() + out, src.data() + pos, n);
    pos += n;
    out += n;
    return true;
  };
  // The distance counts back from the write position and must stay within the bytes already
  // written. With "ab" written, distance 2 and length 4 give "ababab".
  auto copy = [&](size_t distance, size_t n) {
    if (distance > out || out + n > limit) return false;
    // Forwards, byte by byte: a distance shorter than the length repeats.
    for (size_t i = 0; i < n; ++i, ++out) dst[out] = dst[out - distance];
    return true;
  };
  for (;;) {
    if (pos >= src.size()) return -1;  // no end command
    const uint8_t b0 = src[pos];
    // Two-byte command: up to 3 literals, then a copy of 3 to 10 bytes from 1 to 1024 back. For 05
    // 00 that is one literal and a copy of 4 from distance 1, five equal bytes in all. The
    // literals must come first, since the copy may reach into them.
    if (b0 < 0x80) {
      if (pos + 2 > src.size()) return -1;
      const uint8_t b1 = src[pos + 1];
      pos += 2;
      if (!literals(b0 & 3) || !copy(((static_cast<size_t>(b0 >> 5) << 8) | b1) + 1, ((b0 >> 2) & 7) + 3u))
        return -1;
    } else if (b0 < 0xC0) {
      // Three-byte command: up to 3 literals, then a copy of 4 to 67 bytes from at most 16384
      // back.
      if (pos + 3 > src.size()) return -1;
      const uint8_t b1 = src[pos + 1], b2 = src[pos + 2];
      pos += 3;
      if (!literals(b1 >> 6) || !copy(((static_cast<size_t>(b1 & 0x3F) << 8) | b2) + 1, (b0 & 0x3Fu) + 4))
        return -1;
    } else if (b0 < 0xE0) {
      if (pos + 4 > src.size()) return -1;
      const uint8_t b1 = src[pos + 1], b2 = src[pos + 2], b3 = src[pos + 3];
      pos += 4;
      // Bit 4 of the first byte becomes bit 16 of the distance, which so reaches 131072. Two more
      // of its bits extend the length, which runs from 5 to 1028.
      const size_t distance = ((static_cast<size_t>(b0 & 0x10) << 12) | (static_cast<size_t>(b1) << 8) | b2) + 1;
      const size_t length = ((static_cast<size_t>((b0 >> 2) & 3) << 8) | b3) + 5;
      if (!literals(b0 & 3) || !copy(distance, length)) return -1;
    } else if (b0 < 0xFC) {
      pos += 1;
      // A plain run of 4 to 112 literals, in steps of 4; shorter remainders travel with the other
      // commands.
      if (!literals(((b0 & 0x1Fu) + 1) * 4)) return -1;
    } else {
      pos += 1;
      // The end command carries the last 0 to 3 literals.
      if (!literals(b0 & 3)) return -1;
      return size;
    }
  }
}

// Fields are packed from the lowest bit up. With 5 bits each, the bytes E0 03 give 0 for the first
// field and 31 for the second, which spans both bytes. A last field that is not complete is left
// out of the returned count.
size_t UnpackBitFields(std::span<uint32_t> dst, std::span<const uint8_t> src, size_t count, int bits) {
  if (bits < 1 || bits > 32) return 0;
  count = std::min(count, dst.size());
  const uint64_t available = static_cast<uint64_t>(src.size()) * 8;
  size_t done = 0;
  for (; done < count; ++done) {
    const uint64_t first = static_cast<uint64_t>(done) * static_cast<uint64_t>(bits);
    if (first + static_cast<uint64_t>(bits) > available) break;
    uint64_t window = 0;
    const size_t byte = static_cast<size_t>(first / 8);
    // A field of 32 bits can start at bit 7 of a byte and so touch 39 bits, hence five bytes.
    for (size_t i = 0; i < 5 && byte + i < src.size(); ++i) window |= static_cast<uint64_t>(src[byte + i]) << (8 * i);
    const uint64_t mask = bits == 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    dst[done] = static_cast<uint32_t>((window >> (first % 8)) & mask);
  }
  return done;
}

// An index below motionCount copies a 4x4 block from the reference at its own position plus a byte
// offset; a higher one picks 16 bytes from the codebook. With motionCount 5, index 7 is entry 2,
// bytes 32 to 47. The reference must not overlap the destination, since memcpy is used. On false,
// blocks before the bad one have already been written.
bool ReconstructBlocks4x4(std::span<const uint16_t> indexes, std::span<const uint8_t> reference,
                          std::span<uint8_t> destination, size_t motionCount, std::span<const int32_t> motionOffsets,
                          std::span<const uint8_t> codebook, size_t pitch, size_t blocksPerRow, size_t blockRows) {
  if (blocksPerRow == 0 || blockRows == 0) return true;
  if (pitch < blocksPerRow * 4) return false;
  // The last pixel row needs no padding: two blocks in one row at pitch 10 take 3 * 10 + 8 = 38
  // bytes.
  const size_t frameBytes = (blockRows * 4 - 1) * pitch + blocksPerRow * 4;
  if (destination.size() < frameBytes || indexes.size() < blocksPerRow * blockRows) return false;
  if (motionCount > motionOffsets.size()) return false;
  size_t next = 0;
  for (size_t row = 0; row < blockRows; ++row) {
    for (size_t col = 0; col < blocksPerRow; ++col) {
      const size_t at = row * 4 * pitch + col * 4;
      const uint16_t index = indexes[next++];
      if (index < motionCount) {
        // Signed arithmetic, so that an offset pointing before the start of the reference shows as
        // negative and is refused.
        const int64_t from = static_cast<int64_t>(at) + motionOffsets[index];
        const int64_t last = from + static_cast<int64_t>(3 * pitch + 4);
        if (from < 0 || last > static_cast<int64_t>(reference.size())) return false;
        for (size_t y = 0; y < 4; ++y)
          std::memcpy(destination.data() + at + y * pitch, reference.data() + static_cast<size_t>(from) + y * pitch, 4);
      } else {
        const size_t entry = index - motionCount;
        if ((entry + 1) * 16 > codebook.size()) return false;
        for (size_t y = 0; y < 4; ++y)
          std::memcpy(destination.data() + at + y * pitch, codebook.data() + entry * 16 + y * 4, 4);
      }
    }
  }
  return true;
}

void CBlockBitReader::Start(std::span<const uint8_t> stream) {
  stream_ = stream;
  pos_ = 0;
}

uint32_t CBlockBitReader::BitAt(uint64_t bit) const {
  // Bit b is bit (31 - b % 32) of little-endian word b / 32.
  const uint64_t word = bit / 32;
  // Stream bit 0 is the top bit of byte 3, bit 8 the top bit of byte 2, and bit 32 the top bit of
  // byte 7.
  const int inWord = 31 - static_cast<int>(bit % 32);
  const uint64_t byte = word * 4 + static_cast<uint64_t>(inWord / 8);
  // Past the end the stream reads as zeros, which lets Peek look further than the data goes.
  if (byte >= stream_.size()) return 0;
  return (stream_[static_cast<size_t>(byte)] >> (inWord % 8)) & 1u;
}

// The first bit read ends up highest. The result holds 32 bits, so asking for more would lose the
// first ones.
uint32_t CBlockBitReader::Peek(int bits) const {
  uint32_t v = 0;
  for (int i = 0; i < bits; ++i) v = (v << 1) | BitAt(pos_ + static_cast<uint64_t>(i));
  return v;
}

// The position moves on even past the end; the block decoder asks Overrun afterwards.
uint32_t CBlockBitReader::GetBits(int bits) {
  const uint32_t v = Peek(bits);
  pos_ += static_cast<uint64_t>(bits);
  return v;
}

// Takes nine bits when the flag is set and one when it is not; then first and second keep their
// old values.
bool ReadBlockFlag(CBlockBitReader& reader, uint8_t& first, uint8_t& second) {
  if (!reader.GetBits(1)) return false;
  first = static_cast<uint8_t>(reader.GetBits(4));
  second = static_cast<uint8_t>(reader.GetBits(4));
  return true;
}

// The first byte is the signed DC value; 3-bit codes follow, high bit first. Codes 0, 3 and 6 skip
// coefficients, 1 and 2 store plus or minus one, 4 and 5 store an explicit level, and 7 ends the
// block. Returns the number of bytes used, or -1.
int32_t DecodeDctBlockFirstForm(std::span<const uint8_t> data, const Dequantisation& factors, Coefficients& out) {
  out.fill(0);
  if (data.empty()) return -1;
  out[0] = static_cast<int8_t>(data[0]) * factors[0];
  const uint64_t totalBits = static_cast<uint64_t>(data.size() - 1) * 8;
  uint64_t bit = 0;
  bool overrun = false;
  auto get = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit >= totalBits) {
        overrun = true;
        v <<= 1;
        continue;
      }
      v = (v << 1) | ((data[1 + static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1u);
    }
    return v;
  };
  int pos = 1;
  auto put = [&](int32_t value) {
    if (pos > 63) return false;
    // The factor is looked up by stream position, the target by its transposed place, so factors
    // must be given in stream order.
    out[kTransposedZigZag[static_cast<size_t>(pos)]] = value * factors[static_cast<size_t>(pos)];
    ++pos;
    return true;
  };
  for (;;) {
    const uint32_t code = get(3);
    if (overrun) return -1;
    if (code == 7) break;
    // Position 64 is allowed as a full block, but then the end code, tested just above, is the one
    // code still accepted.
    if (pos > 63) return -1;
    switch (code) {
      case 0:
        ++pos;
        break;
      case 1:
        put(1);
        break;
      case 2:
        put(-1);
        break;
      case 3:
        // Skips 2 to 9 coefficients; a skip of one has its own code 0, and longer ones use code 6.
        pos += static_cast<int>(get(3)) + 2;
        break;
      case 4:
        if (!put(SignExtend(get(6), 6))) return -1;
        break;
      case 5:
        if (!put(SignExtend(get(12), 12))) return -1;
        break;
      default:
        pos += static_cast<int>(get(6)) + 1;
        break;
    }
    if (overrun || pos > 64) return -1;
  }
  // One for the DC byte, plus the code bits rounded up to whole bytes: a block with just the end
  // code uses 3 bits and returns 2.
  return static_cast<int32_t>(1 + (bit + 7) / 8);
}

namespace {

// The luminance DC size code: sizes 0..8 with their codes and lengths.
struct DcSizeCode {
  uint8_t code;
  uint8_t length;
};
constexpr DcSizeCode kDcSizes[9] = {{0b100, 3},   {0b00, 2},     {0b01, 2},      {0b101, 3},     {0b110, 3},
                                    {0b1110, 4}, {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}};

// No code is the beginning of another, so the order of the tests does not matter. For peeked bits
// 1011010 the top three are 101, which is size 3, and only those three are consumed. Seven ones
// match nothing and give -1.
int DecodeDcSize(CBlockBitReader& reader) {
  const uint32_t peek = reader.Peek(7);
  for (int size = 0; size < 9; ++size) {
    const int len = kDcSizes[size].length;
    if ((peek >> (7 - len)) == kDcSizes[size].code) {
      reader.GetBits(len);
      return size;
    }
  }
  return -1;
}

}  // namespace

// The DC value is coded as a difference, so dcPredictor must carry over from the previous block of
// the same component.
bool DecodeDctBlockSecondForm(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                              int32_t& dcPredictor, Coefficients& out) {
  out.fill(0);
  const int size = DecodeDcSize(reader);
  if (size < 0) return false;
  if (size > 0) {
    const uint32_t v = reader.GetBits(size);
    // A leading 1 means a positive difference, a leading 0 a negative one: with size 3, bits 101
    // give 5 and 010 give 2 - 7 = -5.
    const int32_t diff = (v >> (size - 1)) ? static_cast<int32_t>(v) : static_cast<int32_t>(v) - ((1 << size) - 1);
    dcPredictor += diff;
  }
  // Keeps the running sum bounded over a long stream of differences.
  dcPredictor = std::clamp(dcPredictor, -(1 << 20), 1 << 20);
  out[0] = dcPredictor * factors[0];
  int pos = 1;
  for (;;) {
    const uint32_t peek = reader.Peek(16);
    // A one bit among the 16 keeps the number of leading zeros within 0 to 15, the index of the
    // code tables.
    if (peek == 0) return false;
    const int zeros = std::countl_zero(peek) - 16;
    const int indexBits = std::min<int>(tables.indexBits[static_cast<size_t>(zeros)], 16);
    const std::span<const AcCode> codes = tables.codes[static_cast<size_t>(zeros)];
    // The bits after the first one bit choose the entry: two zeros and three index bits over
    // 001101 give 5. At most 15 + 1 + 16 = 32 bits are peeked, which is as much as Peek can
    // return.
    const uint32_t after = reader.Peek(zeros + 1 + indexBits) & ((1u << indexBits) - 1);
    if (after >= codes.size()) return false;
    const AcCode& c = codes[after];
    // An entry of length 0 would consume nothing, so it is refused as no code.
    if (c.length == 0) return false;
    // The real length may be less than the bits peeked, so only that much is consumed.
    reader.GetBits(c.length);
    if (reader.Overrun()) return false;
    if (c.run == kAcEndOfBlock) return true;
    int run = c.run;
    int32_t level = c.level;
    // A run above the end marker is an escape: the run and a signed level follow in the stream as
    // 6 and 12 bits.
    if (c.run > kAcEndOfBlock) {
      run = static_cast<int>(reader.GetBits(6));
      level = SignExtend(reader.GetBits(12), 12);
    }
    pos += run;
    if (pos > 63) return false;
    out[kTransposedZigZag[static_cast<size_t>(pos)]] = level * factors[static_cast<size_t>(pos)];
    ++pos;
  }
}

// Works in two passes, along each row of eight and then down the columns. A lone DC value of 80
// gives 80 / 8 = 10 in each sample.
void InverseDct8x8(const Coefficients& in, std::array<int32_t, 64>& out) {
  static const auto basis = [] {
    std::array<std::array<double, 8>, 8> b{};  // b[x][u] = C(u)/2 * cos((2x + 1) u pi / 16)
    for (int x = 0; x < 8; ++x)
      for (int u = 0; u < 8; ++u)
        b[static_cast<size_t>(x)][static_cast<size_t>(u)] =
            (u == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * x + 1) * u * M_PI / 16.0);
    return b;
  }();
  double rows[64];
  for (int r = 0; r < 8; ++r) {
    const int32_t* c = in.data() + r * 8;
    bool acZero = true;
    for (int u = 1; u < 8; ++u) acZero = acZero && c[u] == 0;
    for (int x = 0; x < 8; ++x) {
      double sum = 0.0;
      // With the other seven coefficients zero the sum is the same for each x, because basis[x][0]
      // does not depend on x.
      if (acZero) {
        sum = c[0] * basis[0][0];
      } else {
        for (int u = 0; u < 8; ++u) sum += c[u] * basis[static_cast<size_t>(x)][static_cast<size_t>(u)];
      }
      rows[r * 8 + x] = sum;
    }
  }
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding and taking away rounds to nearest
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      double sum = 0.0;
      for (int v = 0; v < 8; ++v) sum += rows[v * 8 + x] * basis[static_cast<size_t>(y)][static_cast<size_t>(v)];
      // Keeps the value within int32_t for the cast below. The rounding there relies on the sum
      // being carried out in this order, so the compiler must not be allowed to reorder
      // floating-point arithmetic; halves go to the even number.
      const double clamped = std::clamp(sum, -1.0e9, 1.0e9);
      out[static_cast<size_t>(y * 8 + x)] = static_cast<int32_t>((clamped + kRound) - kRound);
    }
  }
}

namespace {

// Two neighbouring pixels share one U and one V sample. The mask keeps each index within 0 to 127,
// and a pixel is the sum of its three table entries.
template <typename Pixel>
bool Convert(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<Pixel> out, size_t pairs,
             const ColourTables& even, const ColourTables& odd) {
  if (luma.size() < 2 * pairs || out.size() < 2 * pairs || (pairs && chroma.size() < kChromaPlaneOffset + pairs))
    return false;
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t u = chroma[i] & 127, v = chroma[kChromaPlaneOffset + i] & 127;
    out[2 * i] = static_cast<Pixel>(even.luma[luma[2 * i] & 127] + even.chromaU[u] + even.chromaV[v]);
    out[2 * i + 1] = static_cast<Pixel>(odd.luma[luma[2 * i + 1] & 127] + odd.chromaU[u] + odd.chromaV[v]);
  }
  return true;
}

// Four luma blocks come first, then U and V; the luma blocks share dc[0], while U and V have their
// own. The pixels are written after the last block has decoded, so a broken stream leaves out
// untouched, though the reader and the predictors have moved on. The pitch is in pixels.
template <typename Pixel>
bool Macroblock(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                std::array<int32_t, 3>& dc, const ColourTables& colours, std::span<Pixel> out, size_t pitch) {
  if (pitch < 16 || out.size() < 15 * pitch + 16) return false;
  uint8_t luma[16 * 16];
  uint8_t chroma[kChromaPlaneOffset + 64] = {};  // U rows of 8 at 8 * row, V at the plane offset
  Coefficients coefficients;
  std::array<int32_t, 64> samples;
  for (int block = 0; block < 6; ++block) {
    const size_t which = block < 4 ? 0 : static_cast<size_t>(block - 3);
    if (!DecodeDctBlockSecondForm(reader, tables, factors, dc[which], coefficients)) return false;
    InverseDct8x8(coefficients, samples);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint8_t s = static_cast<uint8_t>(std::clamp(samples[static_cast<size_t>(y * 8 + x)], 0, 255));
        // Block 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
        if (block < 4) luma[(y + 8 * (block / 2)) * 16 + x + 8 * (block % 2)] = s;
        else chroma[(block == 4 ? 0 : kChromaPlaneOffset) + static_cast<size_t>(y * 8 + x)] = s;
      }
    }
  }
  for (size_t row = 0; row < 16; ++row) {
    // Each chroma row serves two pixel rows. The span reaches from the U row across to the
    // matching V row; for the last one it ends exactly at the end of the array.
    const std::span<const uint8_t> chromaRow(chroma + (row / 2) * 8, kChromaPlaneOffset + 8);
    if (!Convert<Pixel>(std::span<const uint8_t>(luma + row * 16, 16), chromaRow, out.subspan(row * pitch, 16), 8,
                        colours, colours))
      return false;
  }
  return true;
}

}  // namespace

bool ConvertColour32(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint32_t> out,
                     size_t pairs, const ColourTables& tables) {
  return Convert<uint32_t>(luma, chroma, out, pairs, tables, tables);
}
bool ConvertColour16(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint16_t> out,
                     size_t pairs, const ColourTables& tables) {
  return Convert<uint16_t>(luma, chroma, out, pairs, tables, tables);
}
// Pixels at even and odd positions go through tables of their own here.
bool ConvertColour32(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint32_t> out,
                     size_t pairs, const ColourTables6& tables) {
  return Convert<uint32_t>(luma, chroma, out, pairs, tables.even, tables.odd);
}
bool ConvertColour16(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint16_t> out,
                     size_t pairs, const ColourTables6& tables) {
  return Convert<uint16_t>(luma, chroma, out, pairs, tables.even, tables.odd);
}

bool DecodeMacroblock32(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                        std::array<int32_t, 3>& dcPredictors, const ColourTables& colours, std::span<uint32_t> out,
                        size_t pitch) {
  return Macroblock<uint32_t>(reader, tables, factors, dcPredictors, colours, out, pitch);
}
bool DecodeMacroblock16(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                        std::array<int32_t, 3>& dcPredictors, const ColourTables& colours, std::span<uint16_t> out,
                        size_t pitch) {
  return Macroblock<uint16_t>(reader, tables, factors, dcPredictors, colours, out, pitch);
}

// Widens each pixel to two: bytes 1 2 become 1 1 2 2. The buffers must not overlap, since the
// output would overwrite source bytes not yet read.
size_t DoublePixels(std::span<const uint8_t> source, std::span<uint8_t> destination, size_t pairs) {
  pairs = std::min({pairs, source.size() / 2, destination.size() / 4});
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t a = source[2 * i], b = source[2 * i + 1];
    destination[4 * i] = a;
    destination[4 * i + 1] = a;
    destination[4 * i + 2] = b;
    destination[4 * i + 3] = b;
  }
  return pairs;
}

// Reduces 8-bit components to the 6 bits of a VGA palette, so 255 becomes 63. The fourth byte of
// each entry is skipped.
bool ConvertVgaPalette(std::span<const uint8_t> entries, std::span<uint8_t, 768> out) {
  if (entries.size() < 256 * 4) return false;
  for (size_t i = 0; i < 256; ++i)
    for (size_t c = 0; c < 3; ++c) out[i * 3 + c] = static_cast<uint8_t>(entries[i * 4 + c] >> 2);
  return true;
}

}  // namespace blockvideo
