// Fuzz target: the block-video and ADPCM routines on arbitrary bytes. The
// first byte picks the routine; the rest is its input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/block_video.h"

// Splits the input into a selector byte and a payload, and runs one decoder group per call on
// buffers of its own. Results are discarded, so only a crash or a sanitizer report counts as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace blockvideo;
  if (size < 1) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      std::vector<uint8_t> out(65536);
      (void)LzDecompress(input, out, true);
      break;
    }
    case 1: {
      // Two samples per input byte: 10 bytes give room for 20, mono is asked for 20 and stereo is
      // passed 10.
      std::vector<int16_t> out(input.size() * 2);
      int32_t predictor = 0, step = 0;
      (void)DecodeAdpcmMono(0, input, out, out.size(), predictor, step);
      uint32_t p = 0, s = 0;
      (void)DecodeAdpcmStereo(input, out, input.size(), p, s);
      break;
    }
    case 2: {
      Dequantisation factors;
      factors.fill(3);
      Coefficients c;
      (void)DecodeDctBlockFirstForm(input, factors, c);
      std::array<int32_t, 64> pixels;
      InverseDct8x8(c, pixels);
      break;
    }
    case 3: {
      // A table indexed by n bits needs 2^n entries: two for z0 with 1 bit, four for z1 with 2.
      // Change the sizes and indexBits together.
      static const AcCode z0[2] = {{2, kAcEndOfBlock, 0}, {2, 0, 1}};
      static const AcCode z1[4] = {{4, 0, -1}, {4, 1, 1}, {4, 66, 0}, {4, 3, 2}};
      AcTables tables;
      tables.codes[0] = z0;
      tables.codes[1] = z1;
      tables.indexBits[0] = 1;
      tables.indexBits[1] = 2;
      Dequantisation factors;
      factors.fill(2);
      ColourTables colours;
      std::array<int32_t, 3> dc = {0, 0, 0};
      std::vector<uint32_t> out(16 * 16);
      CBlockBitReader reader(input);
      // Up to four macroblocks share the reader and dc, so state carries over from one to the
      // next; the first failure stops the loop.
      for (int i = 0; i < 4 && DecodeMacroblock32(reader, tables, factors, dc, colours, out, 16); ++i) {
      }
      break;
    }
    default: {
      if (input.size() < 2) break;
      // The width is 1 to 32 bits: a byte of 31 gives 32, and 32 wraps to 1.
      std::vector<uint32_t> fields(256);
      (void)UnpackBitFields(fields, input.subspan(1), fields.size(), 1 + input[0] % 32);
      std::vector<uint16_t> indexes(16);
      for (size_t i = 0; i < indexes.size() && i < input.size(); ++i) indexes[i] = input[i];
      std::vector<uint8_t> reference(16 * 16, 1), frame(16 * 16);
      // In a 16-wide picture, 16 and -16 move one row, while 300 lies past the 256-byte reference.
      const std::vector<int32_t> motion = {0, 1, -1, 16, -16, 300};
      (void)ReconstructBlocks4x4(indexes, reference, frame, motion.size(), motion, input, 16, 4, 4);
      break;
    }
  }
  return 0;
}
