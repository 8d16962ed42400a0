// A small library of block-video and ADPCM decoding routines: IMA ADPCM in
// mono and stereo, an LZ byte decompressor, a fixed-width bit-field
// unpacker, 4x4 block reconstruction of 8-bit frames, two forms of DCT-coded
// 8x8 blocks with an inverse DCT, colour conversion, a pixel doubler and a
// palette conversion. Nothing in the client calls it; it is kept as a
// component of its own. Every routine is bounded by the spans it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace blockvideo {

// ---- IMA ADPCM ---------------------------------------------------------------

// Step offsets are step indexes times 64, held within 0..kMaxStepOffset.
constexpr int32_t kMaxStepOffset = 88 * 64;  // 5632

// The IMA difference for a step index (0..88) and a nibble.
int32_t AdpcmDifference(int32_t stepIndex, uint8_t nibble);

// Decodes `count` samples, nibble by nibble: the high nibble of a byte when
// the running nibble index is even, then its low nibble. `firstNibble` is
// the starting nibble index (0: the first byte's high nibble). Stops early
// when the source or the destination runs out; returns the samples written.
size_t DecodeAdpcmMono(int32_t firstNibble, std::span<const uint8_t> source, std::span<int16_t> destination,
                       size_t count, int32_t& predictor, int32_t& stepOffset);

// Decodes `count` stereo frames, one byte each: the high nibble for the
// left channel, the low nibble for the right. Both states are packed as
// right << 16 | left (predictors as 16-bit samples, step offsets as
// 16-bit values). The destination is interleaved left, right. Returns the
// frames written.
size_t DecodeAdpcmStereo(std::span<const uint8_t> source, std::span<int16_t> destination, size_t count,
                         uint32_t& packedPredictors, uint32_t& packedStepOffsets);

// ---- LZ byte stream ------------------------------------------------------------

// Header: two bytes, three more when bit 0 of the first is set, then the
// uncompressed size as a 24-bit big-endian number. Commands follow.
// Returns the uncompressed size from the header (decompressing into
// `destination` only when `decompress` is set), or -1 when the header is
// cut short or, when decompressing, the stream breaks a bound: a literal or
// copy past the header's size or the destination, a back-reference before
// the output's start, a read past the source, or no end command. Nothing is
// ever written past the destination.
int32_t LzDecompress(std::span<const uint8_t> source, std::span<uint8_t> destination, bool decompress);

// ---- bit fields ------------------------------------------------------------------

// Unpacks up to `count` values of `bits` bits (1..32), value i from bit
// i * bits of the source read as one little-endian number. Returns the
// values unpacked (fewer when the source or destination runs out).
size_t UnpackBitFields(std::span<uint32_t> destination, std::span<const uint8_t> source, size_t count, int bits);

// ---- 4x4 blocks ---------------------------------------------------------------------

// Rebuilds an 8-bit frame from 4x4 blocks, block rows top to bottom: an
// index below `motionCount` copies the block at the same place of the
// reference frame displaced by motionOffsets[index] bytes; any other index
// copies codebook entry (index - motionCount), 16 bytes as four rows of
// four. Returns false (leaving the rest of the frame as it is) at the
// first block whose index, displaced source or codebook entry lies outside
// its table or frame, or when the frames are too small for the geometry.
bool ReconstructBlocks4x4(std::span<const uint16_t> indexes, std::span<const uint8_t> reference,
                          std::span<uint8_t> destination, size_t motionCount, std::span<const int32_t> motionOffsets,
                          std::span<const uint8_t> codebook, size_t pitch, size_t blocksPerRow, size_t blockRows);

// ---- bit reader of the block decoders -----------------------------------------------

// Reads the stream as little-endian 32-bit words, taking bits from the most
// significant end; bits past the data read as zeros.
class CBlockBitReader {
 public:
  explicit CBlockBitReader(std::span<const uint8_t> stream) { Start(stream); }
  void Start(std::span<const uint8_t> stream);
  uint32_t Peek(int bits) const;  // 0..32
  uint32_t GetBits(int bits);
  uint64_t Position() const { return pos_; }
  bool Overrun() const { return pos_ > stream_.size() * 8; }

 private:
  uint32_t BitAt(uint64_t bit) const;
  std::span<const uint8_t> stream_;
  uint64_t pos_ = 0;
};

// The flag routine: one bit; when set, two 4-bit values follow.
bool ReadBlockFlag(CBlockBitReader& reader, uint8_t& first, uint8_t& second);

// ---- DCT blocks -----------------------------------------------------------------------

// The zig-zag scan of an 8x8 block with rows and columns exchanged.
extern const std::array<uint8_t, 64> kTransposedZigZag;

using Coefficients = std::array<int32_t, 64>;
using Dequantisation = std::array<int32_t, 64>;

// First form. Byte 0 is the DC value (signed 8 bits), times factor 0. The
// AC coefficients follow, in scan order from position 1, as 3-bit prefix
// codes read most significant bit first from the bytes after the DC byte:
//   000  one zero coefficient
//   001  +1
//   010  -1
//   011  a run of zeros: 3 more bits r, r + 2 zeros
//   100  a value: 6 more bits, signed (two's complement)
//   101  a value: 12 more bits, signed
//   110  a long run of zeros: 6 more bits r, r + 1 zeros
//   111  end of block (the rest are zero)
// Each value is multiplied by its factor and stored at the transposed
// zig-zag position. Returns the bytes used, or -1 when the block runs past
// position 63 or past the data.
int32_t DecodeDctBlockFirstForm(std::span<const uint8_t> data, const Dequantisation& factors, Coefficients& out);

// One entry of the second form's AC code tables: the whole code length in
// bits, the run of zeros before the level, and the level. A run of 65 ends
// the block; a run above 65 is an escape: 6 bits of run and 12 bits of
// signed level follow the code.
struct AcCode {
  uint8_t length = 0;
  uint8_t run = 0;
  int16_t level = 0;
};
constexpr uint8_t kAcEndOfBlock = 65;

// The caller's AC tables, looked up by the number of leading zeros z
// (0..15) of the next 16 bits: the `indexBits[z]` bits after the first set
// bit index `codes[z]`.
struct AcTables {
  std::array<std::span<const AcCode>, 16> codes{};
  std::array<uint8_t, 16> indexBits{};
};

// Second form. The DC difference is coded with the luminance DC size code
// of MPEG-1 video (sizes 0..8), then `size` bits of difference (a value
// whose top bit is clear is negative: value - (2^size - 1)), added to
// `dcPredictor`; the DC coefficient is the predictor times factor 0. Then
// AC run and level codes until the end code. Returns false when a code is
// not in the tables or the block runs past position 63.
bool DecodeDctBlockSecondForm(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                              int32_t& dcPredictor, Coefficients& out);

// A separable 8-point inverse DCT over the rows, then the columns (a row
// with only a DC term is filled with it), rounded to integers.
void InverseDct8x8(const Coefficients& in, std::array<int32_t, 64>& out);

// ---- colour -----------------------------------------------------------------------------

// Tables of 128 entries indexed by a 7-bit sample; a pixel is the sum of
// its luminance entry and the two chrominance entries.
struct ColourTables {
  std::array<uint32_t, 128> luma{};
  std::array<uint32_t, 128> chromaU{};
  std::array<uint32_t, 128> chromaV{};
};
// Six tables: separate luminance and chrominance tables for the even and
// the odd pixel of each pair.
struct ColourTables6 {
  ColourTables even;
  ColourTables odd;
};
constexpr size_t kChromaPlaneOffset = 256;  // the second chrominance row lies 256 bytes after the first

// Converts `pairs` pixel pairs: luma[2i], luma[2i + 1] share chroma[i] and
// chroma[kChromaPlaneOffset + i]. Returns false (writing nothing) when a
// span is too small.
bool ConvertColour32(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint32_t> out,
                     size_t pairs, const ColourTables& tables);
bool ConvertColour16(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint16_t> out,
                     size_t pairs, const ColourTables& tables);
bool ConvertColour32(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint32_t> out,
                     size_t pairs, const ColourTables6& tables);
bool ConvertColour16(std::span<const uint8_t> luma, std::span<const uint8_t> chroma, std::span<uint16_t> out,
                     size_t pairs, const ColourTables6& tables);

// One macroblock of the second form: four luminance blocks (top left, top
// right, bottom left, bottom right) and the two chrominance blocks, then
// 16 rows of 16 pixels, each chrominance row serving two pixel rows,
// `pitch` pixels apart. `dcPredictors` holds the luminance and the two
// chrominance predictors. Returns false on a damaged block or a
// destination too small.
bool DecodeMacroblock32(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                        std::array<int32_t, 3>& dcPredictors, const ColourTables& colours, std::span<uint32_t> out,
                        size_t pitch);
bool DecodeMacroblock16(CBlockBitReader& reader, const AcTables& tables, const Dequantisation& factors,
                        std::array<int32_t, 3>& dcPredictors, const ColourTables& colours, std::span<uint16_t> out,
                        size_t pitch);

// ---- pixels and palette -------------------------------------------------------------

// Each pair of source bytes a, b becomes the four bytes a, a, b, b.
// Returns the pairs done.
size_t DoublePixels(std::span<const uint8_t> source, std::span<uint8_t> destination, size_t pairs);

// 256 four-byte palette entries to 768 six-bit colour values (each entry's
// first three bytes shifted right by 2). False when the source is short.
bool ConvertVgaPalette(std::span<const uint8_t> entries, std::span<uint8_t, 768> out);

}  // namespace blockvideo
