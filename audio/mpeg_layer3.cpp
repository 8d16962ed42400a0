// MPEG audio layer III: side information, bit reservoir, scale factors,
// Huffman decoding, requantisation, stereo, reordering, alias reduction,
// IMDCT with overlap-add, and the 16-bit fixed-point synthesis.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_tables.h"

using mpegtables::GetTables;

namespace {

// Scale factor band boundaries: 44100, 48000, 32000, 22050, 24000, 16000 Hz.
constexpr int16_t kBandsLong[6][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576}};
constexpr int16_t kBandsShort[6][14] = {{0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
                                        {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
                                        {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
                                        {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
                                        {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
                                        {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}};
// Added to the long-band scale factors when preflag is set. Entry 21 stands for the top band,
// which has no transmitted factor.
constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Bit widths of the scale factors, indexed by scalefacCompress: row 0 for the lower bands, row 1
// for the upper ones. A value of 14 gives 4 bits and 2 bits.
constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Lower sampling frequencies: scale factors per partition, by the partition
// of scalefac_compress and the block kind (long, short, mixed).
constexpr uint8_t kLsfBandCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

// Scaling sum and difference by this keeps the total energy of the two channels unchanged.
constexpr float kInvSqrt2 = 0.70710678118654752f;

inline bool IsShort(const CMpegAudioDecoder::Granule& g) { return g.windowSwitching && g.blockType == 2; }

}  // namespace

// Loads 8 bytes big-endian and shifts out the 0 to 7 bits already used, which leaves at least 57
// good bits, of which the top 32 are returned. The position does not move. From resLen_ on the
// result is zero, so damaged lengths read zeros rather than memory beyond the buffer.
uint32_t CMpegAudioDecoder::ResPeek32() const {
  const uint64_t byte = resPos_ >> 3;
  if (byte >= resLen_) return 0;
  // res_ holds at least 8 zero bytes after the valid ones.
  uint64_t v;
  std::memcpy(&v, res_ + byte, 8);
  v = __builtin_bswap64(v);
  return static_cast<uint32_t>((v << (resPos_ & 7)) >> 32);
}

uint64_t CMpegAudioDecoder::ResPeek64() const {
  const uint64_t byte = resPos_ >> 3;
  if (byte >= resLen_) return 0;
  uint64_t v;
  std::memcpy(&v, res_ + byte, 8);
  return __builtin_bswap64(v) << (resPos_ & 7);
}

// Takes n bits, at most 32. The early return for zero width is needed because a shift by 32 would
// be undefined, and a width of 0 is common for scale factors. The position advances even past the
// valid data; DecodeLayer3 pulls it back before the next frame.
uint32_t CMpegAudioDecoder::ResBits(int n) {
  if (n <= 0) return 0;
  const uint32_t v = ResPeek32() >> (32 - n);
  resPos_ += static_cast<uint64_t>(n);
  return v;
}

// Reads from the frame itself through GetBits, not from the reservoir. Both branches on
// windowSwitching consume 22 bits, so a granule takes 59 bits per channel, or 63 with lsf_ set,
// and the total length depends only on version and channel count. Returns false for window
// switching with block type 0, which is not a legal combination.
bool CMpegAudioDecoder::ReadSideInfo() {
  if (lsf_) {
    mainDataBegin_ = GetBits(8);
    GetBits(channels_ == 1 ? 1 : 2);
  } else {
    mainDataBegin_ = GetBits(9);
    GetBits(channels_ == 1 ? 5 : 3);
    // One bit per group of scale factor bands, highest bit first. ReadScaleFactorsMpeg1 uses it in
    // granule 1 to keep the factors of granule 0.
    for (int ch = 0; ch < channels_; ++ch) scfsi_[ch] = GetBits(4);
  }
  bool valid = true;
  for (int gr = 0; gr < granules_; ++gr) {
    for (int ch = 0; ch < channels_; ++ch) {
      Granule& g = gr_[gr][ch];
      g.part23Length = GetBits(12);
      g.bigValues = GetBits(9);
      g.globalGain = GetBits(8);
      g.scalefacCompress = GetBits(lsf_ ? 9 : 4);
      g.windowSwitching = GetBits(1);
      if (g.windowSwitching) {
        g.blockType = GetBits(2);
        g.mixedBlock = GetBits(1);
        g.tableSelect[0] = GetBits(5);
        g.tableSelect[1] = GetBits(5);
        g.tableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) g.subblockGain[w] = GetBits(3);
        if (g.blockType == 0) valid = false;
        g.region0Count = (g.blockType == 2 && !g.mixedBlock) ? 8 : 7;
        g.region1Count = 20 - g.region0Count;
      } else {
        g.blockType = 0;
        g.mixedBlock = 0;
        for (int r = 0; r < 3; ++r) g.tableSelect[r] = GetBits(5);
        for (int w = 0; w < 3; ++w) g.subblockGain[w] = 0;
        g.region0Count = GetBits(4);
        g.region1Count = GetBits(3);
      }
      // With lsf_ set the flag is not in the stream; ReadScaleFactorsMpeg2 may still switch it on
      // from the scalefacCompress range.
      g.preflag = lsf_ ? 0 : GetBits(1);
      g.scalefacScale = GetBits(1);
      g.count1Table = GetBits(1);
    }
  }
  return valid;
}

void CMpegAudioDecoder::ReadScaleFactors(int ch, int gr) {
  if (lsf_) ReadScaleFactorsMpeg2(ch);
  else ReadScaleFactorsMpeg1(ch, gr);
}

// Fills scalefacL_ and scalefacS_ from the reservoir. The arrays must survive from granule 0 to
// granule 1, since shared groups are skipped and simply keep their old contents.
void CMpegAudioDecoder::ReadScaleFactorsMpeg1(int ch, int gr) {
  const Granule& g = gr_[gr][ch];
  const int slen1 = kSlen[0][g.scalefacCompress & 15];
  const int slen2 = kSlen[1][g.scalefacCompress & 15];
  if (IsShort(g)) {
    int sfb = 0;
    if (g.mixedBlock) {
      for (; sfb < 8; ++sfb) scalefacL_[ch][sfb] = static_cast<uint8_t>(ResBits(slen1));
      sfb = 3;
    }
    for (; sfb < 12; ++sfb) {
      const int len = sfb < 6 ? slen1 : slen2;
      for (int w = 0; w < 3; ++w) scalefacS_[ch][sfb][w] = static_cast<uint8_t>(ResBits(len));
    }
    // The top short band has no transmitted factor; zero keeps Requantize from using a stale one.
    for (int w = 0; w < 3; ++w) scalefacS_[ch][12][w] = 0;
    return;
  }
  static const int kGroupStart[5] = {0, 6, 11, 16, 21};
  for (int group = 0; group < 4; ++group) {
    // With scfsi_ equal to 8 (binary 1000), granule 1 reads nothing for group 0, and bands 0 to 5
    // reuse the factors of granule 0.
    if (gr == 1 && (scfsi_[ch] >> (3 - group)) & 1) continue;
    const int len = group < 2 ? slen1 : slen2;
    for (int sfb = kGroupStart[group]; sfb < kGroupStart[group + 1]; ++sfb)
      scalefacL_[ch][sfb] = static_cast<uint8_t>(ResBits(len));
  }
  scalefacL_[ch][21] = scalefacL_[ch][22] = 0;
}

// Splits scalefacCompress into up to four bit widths and a row of kLsfBandCounts, reads the values
// as one flat list, then deals them out to bands. For the right channel under intensity stereo the
// values are intensity positions, split by other rules. The position limits are rewritten for each
// channel; channel 1 is read last, so ProcessStereo sees the limits of the right channel.
void CMpegAudioDecoder::ReadScaleFactorsMpeg2(int ch) {
  Granule& g = gr_[0][ch];
  uint32_t sfc = g.scalefacCompress;
  int slen[4] = {0, 0, 0, 0};
  int table = 0;
  const bool intensityRight = ch == 1 && channels_ == 2 && mode_ == 1 && (modeExt_ & 1);
  if (!intensityRight) {
    // The value is a mixed-radix number. For 300, the upper part is 18, giving widths 3 and 3, and
    // the low four bits are 12, giving 3 and 0.
    if (sfc < 400) {
      slen[0] = static_cast<int>((sfc >> 4) / 5);
      slen[1] = static_cast<int>((sfc >> 4) % 5);
      slen[2] = static_cast<int>((sfc & 15) >> 2);
      slen[3] = static_cast<int>(sfc & 3);
      table = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = static_cast<int>((sfc >> 2) / 5);
      slen[1] = static_cast<int>((sfc >> 2) % 5);
      slen[2] = static_cast<int>(sfc & 3);
      table = 1;
    } else {
      sfc -= 500;
      slen[0] = static_cast<int>(sfc / 3);
      slen[1] = static_cast<int>(sfc % 3);
      table = 2;
      // This range implies the pre-emphasis table, so the flag is set here for Requantize.
      g.preflag = 1;
    }
  } else {
    // The lowest bit selects the ratio table used in ProcessStereo; the other bits carry the
    // widths. A remaining value of 100 gives 100 / 36 = 2, 28 / 6 = 4 and a remainder of 4.
    intensityScale_ = static_cast<uint8_t>(sfc & 1);
    uint32_t isfc = sfc >> 1;
    if (isfc < 180) {
      slen[0] = static_cast<int>(isfc / 36);
      slen[1] = static_cast<int>((isfc % 36) / 6);
      slen[2] = static_cast<int>((isfc % 36) % 6);
      table = 3;
    } else if (isfc < 244) {
      isfc -= 180;
      slen[0] = static_cast<int>((isfc & 63) >> 4);
      slen[1] = static_cast<int>((isfc & 15) >> 2);
      slen[2] = static_cast<int>(isfc & 3);
      table = 4;
    } else {
      isfc -= 244;
      slen[0] = static_cast<int>(isfc / 3);
      slen[1] = static_cast<int>(isfc % 3);
      table = 5;
    }
  }
  const int kind = IsShort(g) ? (g.mixedBlock ? 2 : 1) : 0;
  // Each row adds up to the number of values its block kind needs: 21 long, 36 short (12 bands by
  // 3 windows), or 33 mixed (6 long plus 27 short). The dealing loops below therefore stay within
  // the n values read.
  const uint8_t* counts = kLsfBandCounts[table][kind];
  uint8_t values[54];
  uint8_t limits[54];
  int n = 0;
  for (int part = 0; part < 4; ++part) {
    // Slen values above 4 only arise from damaged side information.
    const int len = std::min(slen[part], 5);
    for (int i = 0; i < counts[part] && n < 54; ++i, ++n) {
      values[n] = static_cast<uint8_t>(ResBits(len));
      // The all-ones value of a partition marks an illegal position: a width of 3 gives 7, leaving
      // 0 to 6 usable. A width of 0 gives a limit of 0, so no position in that partition counts as
      // intensity.
      limits[n] = static_cast<uint8_t>((1 << len) - 1);
    }
  }
  for (int i = n; i < 54; ++i) values[i] = limits[i] = 0;
  int k = 0;
  if (kind == 0) {
    for (int sfb = 0; sfb < 21; ++sfb, ++k) {
      scalefacL_[ch][sfb] = values[k];
      isMaxL_[sfb] = limits[k];
    }
    scalefacL_[ch][21] = scalefacL_[ch][22] = 0;
    isMaxL_[21] = isMaxL_[22] = isMaxL_[20];
    return;
  }
  int sfb = 0;
  if (kind == 2) {
    for (; sfb < 6; ++sfb, ++k) {
      scalefacL_[ch][sfb] = values[k];
      isMaxL_[sfb] = limits[k];
    }
    sfb = 3;
  }
  for (; sfb < 12; ++sfb) {
    for (int w = 0; w < 3; ++w, ++k) scalefacS_[ch][sfb][w] = values[k];
    // One limit serves all three windows, because the short part of every partition is a multiple
    // of 3 values and so never splits a band.
    isMaxS_[sfb] = limits[k - 1];
  }
  for (int w = 0; w < 3; ++w) scalefacS_[ch][12][w] = 0;
  isMaxS_[12] = isMaxS_[11];
}

// Decodes one channel's 576 quantised lines into values_: pairs from up to three table regions,
// then quadruples of 0 and ±1 until endBit, then zeros. endBit is the end of the channel's scale
// factors and codes together. The region borders are all even, so pairs never straddle one.
void CMpegAudioDecoder::DecodeHuffman(int ch, int gr, uint64_t endBit) {
  const auto& t = GetTables();
  const Granule& g = gr_[gr][ch];
  int32_t* v = values_[ch];
  const int16_t* bandsL = kBandsLong[rateIndex_];
  int region1, region2;
  if (IsShort(g)) {
    region1 = 36;
    region2 = 576;
  } else {
    // The stored counts are one less than the number of bands. At 44100 Hz, counts of 3 and 2 give
    // bandsL[4] = 16 and bandsL[7] = 30. The largest counts would reach index 24, hence the clamp
    // to 22.
    region1 = bandsL[std::min<uint32_t>(g.region0Count + 1, 22)];
    region2 = bandsL[std::min<uint32_t>(g.region0Count + g.region1Count + 2, 22)];
  }
  // The 9-bit field can hold up to 511 pairs, but only 288 fit in the 576 lines.
  const int bigEnd = static_cast<int>(std::min<uint32_t>(g.bigValues, 288) * 2);
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    const int regionEnd = std::min(bigEnd, region == 0 ? region1 : region == 1 ? std::max(region1, region2) : 576);
    if (i >= regionEnd) continue;
    const mpegtables::BigTable& table = t.bigTables[g.tableSelect[region] & 31];
    if (!table.lookup) {
      // No such table: the region decodes as zeros.
      for (; i < regionEnd; ++i) v[i] = 0;
      continue;
    }
    const uint32_t* lookup = table.lookup;
    const int linbits = table.linbits;
    for (; i < regionEnd; i += 2) {
      // One look at the next 57 bits covers the code, both escapes and signs.
      uint64_t w = ResPeek64();
      uint32_t e = lookup[w >> (64 - mpegtables::kHuffRootBits)];
      // A set top bit means the code is longer than the root index: bits 16 to 20 give the width
      // of the second index and the low 16 bits the start of the subtable. Otherwise the entry is
      // final, with the length in bits 8 to 15, then x and y in four bits each. The length counts
      // the whole code, root bits included, since w has not been shifted yet.
      if (e & 0x80000000u) {
        const int subBits = static_cast<int>((e >> 16) & 31);
        e = lookup[(e & 0xFFFF) + static_cast<uint32_t>((w << mpegtables::kHuffRootBits) >> (64 - subBits))];
      }
      int used = static_cast<int>((e >> 8) & 0xFF);
      w <<= used;
      int32_t x = static_cast<int32_t>((e >> 4) & 15);
      int32_t y = static_cast<int32_t>(e & 15);
      // With linbits, 15 is an escape and the extra bits are added to it: four bits 0110 give 15 +
      // 6 = 21. Without linbits 15 is a plain value, and the test also avoids a shift by 64.
      if (linbits && x == 15) {
        x += static_cast<int32_t>(w >> (64 - linbits));
        w <<= linbits;
        used += linbits;
      }
      // Sign bits without branches: they are as good as random.
      {
        const int nz = x != 0;
        // neg is -1 for a set sign bit and 0 otherwise, so 5 becomes (5 ^ -1) + 1 = -5. A zero
        // value has no sign bit in the stream, so nz keeps both the sign and the shift out.
        const int32_t neg = -static_cast<int32_t>((w >> 63) & static_cast<uint64_t>(nz));
        x = (x ^ neg) - neg;
        w <<= nz;
        used += nz;
      }
      if (linbits && y == 15) {
        y += static_cast<int32_t>(w >> (64 - linbits));
        w <<= linbits;
        used += linbits;
      }
      {
        const int nz = y != 0;
        const int32_t neg = -static_cast<int32_t>((w >> 63) & static_cast<uint64_t>(nz));
        y = (y ^ neg) - neg;
        used += nz;
      }
      resPos_ += static_cast<uint64_t>(used);
      v[i] = x;
      v[i + 1] = y;
    }
  }
  // Count1 quadruples.
  while (resPos_ < endBit && i + 4 <= 576) {
    uint64_t w = ResPeek64();
    uint32_t sym;
    int used;
    if (g.count1Table) {
      // This table is a plain 4-bit code with inverted bits: 1111 means four zeros, 0000 four
      // nonzero values.
      sym = 15 - static_cast<uint32_t>(w >> 60);
      used = 4;
    } else {
      const uint32_t e = t.count1A[w >> (64 - mpegtables::kHuffRootBits)];  // codes of at most 6 bits: one level
      used = static_cast<int>((e >> 8) & 0xFF);
      sym = e & 15;
    }
    w <<= used;
    int32_t q[4];
    for (int k = 0; k < 4; ++k) {
      const int bit = static_cast<int>((sym >> (3 - k)) & 1);
      const int32_t neg = -static_cast<int32_t>((w >> 63) & static_cast<uint64_t>(bit));
      q[k] = (bit ^ neg) - neg;
      w <<= bit;
      used += bit;
    }
    if (resPos_ + static_cast<uint64_t>(used) > endBit) break;  // overran the granule: dropped
    resPos_ += static_cast<uint64_t>(used);
    v[i] = q[0];
    v[i + 1] = q[1];
    v[i + 2] = q[2];
    v[i + 3] = q[3];
    i += 4;
  }
  // An upper bound for the lines that may be nonzero. The later steps use it to skip work and must
  // raise it whenever they spread values upward.
  nonzero_[ch] = i;
  std::memset(v + i, 0, sizeof(int32_t) * static_cast<size_t>(576 - i));
  // Skips stuffing bits, or takes back bits read too far, so the next channel starts at its own
  // data whatever happened in this one.
  resPos_ = endBit;
}

// Turns integers into spectral lines: the table value for the magnitude, times the global gain,
// times 2^(-e/2), where e joins the scale factor, pre-emphasis and subblock gain. Short blocks
// come out still grouped by window within each band, the layout ProcessStereo expects and Reorder
// later changes.
void CMpegAudioDecoder::Requantize(int ch, int gr) {
  const auto& t = GetTables();
  const Granule& g = gr_[gr][ch];
  const int32_t* v = values_[ch];
  float* xr = xr_[ch];
  const int nz = nonzero_[ch];
  const float gain = t.gain[g.globalGain & 255];
  const int shift = static_cast<int>(g.scalefacScale);
  auto value = [&](int i, float factor) {
    const int32_t q = v[i];
    const int32_t a = std::min(q < 0 ? -q : q, mpegtables::kPow43Size - 1);
    return t.pow43[a] * (q < 0 ? -factor : factor);
  };
  std::memset(xr, 0, sizeof(float) * 576);
  const int16_t* bandsL = kBandsLong[rateIndex_];
  const int16_t* bandsS = kBandsShort[rateIndex_];
  if (!IsShort(g)) {
    for (int sfb = 0; sfb < 22 && bandsL[sfb] < nz; ++sfb) {
      // With scale factor 3 in band 15, preflag set and scalefacScale 1, e is (3 + 2) << 1 = 10, a
      // factor of 2^-5.
      const int e = (scalefacL_[ch][sfb] + (g.preflag ? kPretab[sfb] : 0)) << shift;
      const float factor = gain * t.pow2half[std::min(e, 127)];
      const int end = std::min<int>(bandsL[sfb + 1], nz);
      for (int i = bandsL[sfb]; i < end; ++i) xr[i] = value(i, factor);
    }
    return;
  }
  int i = 0;
  int firstShort = 0;
  if (g.mixedBlock) {
    const int longBands = lsf_ ? 6 : 8;
    for (int sfb = 0; sfb < longBands; ++sfb) {
      const int e = (scalefacL_[ch][sfb] + (g.preflag ? kPretab[sfb] : 0)) << shift;
      const float factor = gain * t.pow2half[std::min(e, 127)];
      for (; i < bandsL[sfb + 1] && i < nz; ++i) xr[i] = value(i, factor);
    }
    i = 36;
    firstShort = 3;
  }
  for (int sfb = firstShort; sfb < 13 && i < nz; ++sfb) {
    const int width = bandsS[sfb + 1] - bandsS[sfb];
    for (int w = 0; w < 3; ++w) {
      // 2^(-2 * subblock_gain) * 2^(-(scalefac << scalefac_scale) / 2)
      const int e = 4 * static_cast<int>(g.subblockGain[w]) + (scalefacS_[ch][sfb][w] << shift);
      const float factor = gain * t.pow2half[std::min(e, 127)];
      for (int k = 0; k < width && i < nz; ++k, ++i) xr[i] = value(i, factor);
      if (i >= nz) break;
    }
  }
}

// Works in place on both channels, so both must be requantised first, and must run before Reorder
// because it finds each window's lines as a contiguous run. Only joint stereo frames (mode_ 1)
// with an extension bit set are changed.
void CMpegAudioDecoder::ProcessStereo(int gr) {
  if (channels_ != 2 || mode_ != 1 || !(modeExt_ & 3)) return;
  const auto& t = GetTables();
  const bool ms = modeExt_ & 2;
  const bool intensity = modeExt_ & 1;
  float* l = xr_[0];
  float* r = xr_[1];
  const int maxNz = std::max(nonzero_[0], nonzero_[1]);
  auto midSide = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const float m = l[i], s = r[i];
      l[i] = (m + s) * kInvSqrt2;
      r[i] = (m - s) * kInvSqrt2;
    }
  };
  if (!intensity) {
    midSide(0, maxNz);
    // Either channel can now hold values as far up as the longer of the two did.
    nonzero_[0] = nonzero_[1] = maxNz;
    return;
  }
  // Intensity: bands above the right channel's last nonzero band carry the
  // left channel's values, split by the band's position.
  auto applyBand = [&](int from, int to, int position, int limit) {
    float kl, kr;
    // MPEG-1 has fixed positions 0 to 6, and 7 means none; the limit matters only with lsf_. A
    // band without a valid position falls back to mid/side if that is on, and otherwise stays as
    // decoded.
    if (!lsf_) {
      if (position < 0 || position > 6) {  // no ratio: not intensity coded
        if (ms) midSide(from, to);
        return;
      }
      kl = t.isRatio[position][0];
      kr = t.isRatio[position][1];
    } else {
      if (position < 0 || position >= limit || position >= 32) {
        if (ms) midSide(from, to);
        return;
      }
      kl = t.isLsf[intensityScale_][position][0];
      kr = t.isLsf[intensityScale_][position][1];
    }
    for (int i = from; i < to; ++i) {
      const float x = l[i];
      l[i] = x * kl;
      r[i] = x * kr;
    }
  };
  const Granule& g = gr_[gr][1];
  const int16_t* bandsL = kBandsLong[rateIndex_];
  const int16_t* bandsS = kBandsShort[rateIndex_];
  if (!IsShort(g)) {
    int last = -1;
    for (int i = 575; i >= 0; --i)
      if (r[i] != 0.0f) {
        last = i;
        break;
      }
    int bound = 0;
    while (bound < 22 && bandsL[bound] <= last) ++bound;
    if (ms) midSide(0, bandsL[bound]);
    for (int sfb = bound; sfb < 22; ++sfb) {
      // The top band has no position of its own and borrows that of band 20.
      const int src = std::min(sfb, 20);
      applyBand(bandsL[sfb], bandsL[sfb + 1], scalefacL_[1][src], lsf_ ? isMaxL_[src] : 7);
    }
  } else {
    const int firstShort = g.mixedBlock ? 3 : 0;
    bool anyShort = false;
    // Each window has its own boundary, so the same band can be intensity coded in one window and
    // not in another.
    for (int w = 0; w < 3; ++w) {
      int bound = firstShort;
      for (int sfb = 12; sfb >= firstShort; --sfb) {
        const int width = bandsS[sfb + 1] - bandsS[sfb];
        const int start = 3 * bandsS[sfb] + w * width;
        bool nonzero = false;
        for (int i = start; i < start + width; ++i) nonzero |= r[i] != 0.0f;
        if (nonzero) {
          bound = sfb + 1;
          anyShort = true;
          break;
        }
      }
      for (int sfb = firstShort; sfb < 13; ++sfb) {
        const int width = bandsS[sfb + 1] - bandsS[sfb];
        const int start = 3 * bandsS[sfb] + w * width;
        if (sfb < bound) {
          if (ms) midSide(start, start + width);
        } else {
          const int src = std::min(sfb, 11);
          applyBand(start, start + width, scalefacS_[1][src][w], lsf_ ? isMaxS_[src] : 7);
        }
      }
    }
    if (g.mixedBlock) {
      const int longBands = lsf_ ? 6 : 8;
      // Intensity reaches down into the long bands only when the right channel is empty in all
      // three short windows; otherwise the whole long part is treated as normally coded.
      int bound = longBands;
      if (!anyShort) {
        int last = -1;
        for (int i = 35; i >= 0; --i)
          if (r[i] != 0.0f) {
            last = i;
            break;
          }
        bound = 0;
        while (bound < longBands && bandsL[bound] <= last) ++bound;
      }
      for (int sfb = 0; sfb < longBands; ++sfb) {
        if (sfb < bound) {
          if (ms) midSide(bandsL[sfb], bandsL[sfb + 1]);
        } else {
          applyBand(bandsL[sfb], bandsL[sfb + 1], scalefacL_[1][sfb], lsf_ ? isMaxL_[sfb] : 7);
        }
      }
    }
  }
  // Intensity may have filled the right channel anywhere, so the full range is assumed; this only
  // costs the later steps some work.
  nonzero_[0] = nonzero_[1] = 576;
}

void CMpegAudioDecoder::Reorder(int ch, int gr) {
  const Granule& g = gr_[gr][ch];
  if (!IsShort(g)) return;
  const int16_t* bandsS = kBandsShort[rateIndex_];
  float* xr = xr_[ch];
  float tmp[576];
  const int firstShort = g.mixedBlock ? 3 : 0;
  const int from = 3 * bandsS[firstShort];
  std::memcpy(tmp + from, xr + from, sizeof(float) * static_cast<size_t>(576 - from));
  for (int sfb = firstShort; sfb < 13; ++sfb) {
    const int start = 3 * bandsS[sfb];
    const int width = bandsS[sfb + 1] - bandsS[sfb];
    for (int w = 0; w < 3; ++w)
      for (int k = 0; k < width; ++k) xr[start + 3 * k + w] = tmp[start + w * width + k];
  }
  // The nonzero values now reach to the end of their band.
  int sfb = firstShort;
  while (sfb < 13 && 3 * bandsS[sfb] < nonzero_[ch]) ++sfb;
  nonzero_[ch] = std::max(nonzero_[ch], 3 * bandsS[sfb]);
}

void CMpegAudioDecoder::ReduceAliases(int ch, int gr) {
  const auto& t = GetTables();
  const Granule& g = gr_[gr][ch];
  if (IsShort(g) && !g.mixedBlock) return;
  float* xr = xr_[ch];
  const int usedSubbands = (nonzero_[ch] + 17) / 18;
  const int lastBoundary = std::min(IsShort(g) ? 1 : 31, usedSubbands);
  for (int sb = 1; sb <= lastBoundary; ++sb) {
    float* lo = xr + 18 * sb - 1;
    float* hi = xr + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      const float a = lo[-i], b = hi[i];
      lo[-i] = a * t.cs[i] - b * t.ca[i];
      hi[i] = b * t.cs[i] + a * t.ca[i];
    }
  }
  nonzero_[ch] = std::min(576, std::max(nonzero_[ch], 18 * (lastBoundary + 1)));
}

// Turns each subband's 18 lines into 18 time samples, stored by time slot first as the synthesis
// needs them. The second half of each 36-sample output waits in overlap_ for the next granule, so
// granules must be processed in stream order.
void CMpegAudioDecoder::HybridSynthesis(int ch, int gr) {
  const auto& t = GetTables();
  const Granule& g = gr_[gr][ch];
  const float* xr = xr_[ch];
  const int used = std::min(32, (nonzero_[ch] + 17) / 18);
  for (int sb = 0; sb < 32; ++sb) {
    float* over = overlap_[ch][sb];
    // An empty subband transforms to zeros, so its output is just the saved half, and nothing is
    // left for the next granule.
    if (sb >= used) {
      for (int i = 0; i < 18; ++i) {
        hybrid_[ch][i][sb] = over[i];
        over[i] = 0.0f;
      }
      continue;
    }
    // In a mixed block the two lowest subbands hold long lines and take the normal window,
    // whatever the block type.
    const int type = g.windowSwitching && !(g.mixedBlock && sb < 2) ? static_cast<int>(g.blockType) : 0;
    const float* x = xr + 18 * sb;
    float out[36];
    if (type == 2) {
      std::memset(out, 0, sizeof out);
      for (int w = 0; w < 3; ++w) {
        float y[12] = {};
        for (int k = 0; k < 6; ++k)
          for (int i = 0; i < 12; ++i) y[i] += t.imdct12T[k][i] * x[3 * k + w];
        // The three short transforms start at 6, 12 and 18 and overlap by half; samples 0 to 5 and
        // 30 to 35 stay zero.
        for (int i = 0; i < 12; ++i) out[6 + 6 * w + i] += y[i];
      }
    } else {
      // 36-point IMDCT through an 18-point DCT-IV.
      alignas(16) float z[20] = {};
      for (int k = 0; k < 18; ++k) {
        const float xk = x[k];
        if (xk == 0.0f) continue;
        // Runs over 20 entries, a multiple of four, though only z[0] to z[17] are used below.
        for (int n = 0; n < 20; ++n) z[n] += t.dct18T[k][n] * xk;
      }
      const float* win = t.imdctWindow[type];
      // The symmetry of the transform gives 36 outputs from 18 values: out[0] uses z[9], out[9]
      // uses -z[17], and out[26] and out[27] both use -z[0].
      for (int i = 0; i < 9; ++i) out[i] = z[i + 9] * win[i];
      for (int i = 9; i < 27; ++i) out[i] = -z[26 - i] * win[i];
      for (int i = 27; i < 36; ++i) out[i] = -z[i - 27] * win[i];
    }
    for (int i = 0; i < 18; ++i) {
      hybrid_[ch][i][sb] = out[i] + over[i];
      over[i] = out[18 + i];
    }
  }
  // Frequency inversion: odd time samples of odd subbands change sign.
  for (int i = 1; i < 18; i += 2)
    for (int sb = 1; sb < 32; sb += 2) hybrid_[ch][i][sb] = -hybrid_[ch][i][sb];
}

// Decodes one frame: side information, reservoir update, then each granule through spectrum,
// stereo, filterbank and synthesis. Bad side information returns 1 before the reservoir is
// touched.
int32_t CMpegAudioDecoder::DecodeLayer3(int16_t* pcm) {
  if (!ReadSideInfo()) return 1;
  // These match the bits ReadSideInfo takes: stereo MPEG-1 reads 9 + 3 + 8 + 4 * 59 = 256 bits, or
  // 32 bytes. The sum is whole bytes in all four cases, so the main data starts on a byte.
  const int sideInfo = lsf_ ? (channels_ == 1 ? 9 : 17) : (channels_ == 1 ? 17 : 32);
  const int mainLength = std::max(0, frameSize_ - sideInfo - (protection_ == 0 ? 2 : 0));
  // Main data of this frame starts right after the side information.
  const uint64_t mainStart = bitPos_ / 8;

  // Position the reservoir on this frame's first main-data byte.
  resPos_ = (resPos_ + 7) & ~uint64_t{7};
  if (resPos_ / 8 > resLen_) resPos_ = uint64_t{resLen_} * 8;  // read past the data held
  const uint64_t consumed = resBase_ + resPos_ / 8;
  // mainDataBegin_ counts back from the end of the bytes appended so far. With resTotal_ 1000, a
  // count of 200 and resBase_ 700, reading starts at byte 100 of res_. The jump only goes forward,
  // over leftover bytes; consumed ones are not read again.
  if (resTotal_ >= mainDataBegin_ && resTotal_ - mainDataBegin_ > consumed)
    resPos_ = (resTotal_ - mainDataBegin_ - resBase_) * 8;
  // Drop what lies before the read position, then append this frame.
  const uint32_t drop = static_cast<uint32_t>(resPos_ / 8);
  std::memmove(res_, res_ + drop, resLen_ - drop);
  resLen_ -= drop;
  resBase_ += drop;
  resPos_ -= uint64_t{drop} * 8;
  const uint32_t room = 8192 - resLen_;
  uint32_t append = std::min<uint32_t>(static_cast<uint32_t>(mainLength), room);
  // Tested first because size_ - mainStart would wrap around for a start beyond the data.
  if (mainStart >= size_) append = 0;
  else append = static_cast<uint32_t>(std::min<uint64_t>(append, size_ - mainStart));
  std::memcpy(res_ + resLen_, data_ + mainStart, append);
  resLen_ += append;
  resTotal_ += append;
  // The peek functions load 8 bytes at once, so bytes past the valid ones must exist and be zero;
  // res_ has 16 spare bytes for this even when full.
  std::memset(res_ + resLen_, 0, 16);

  for (int gr = 0; gr < granules_; ++gr) {
    for (int ch = 0; ch < channels_; ++ch) {
      // Taken before the scale factors are read, because part23Length covers them as well as the
      // Huffman codes.
      const uint64_t start = resPos_;
      ReadScaleFactors(ch, gr);
      DecodeHuffman(ch, gr, start + gr_[gr][ch].part23Length);
      Requantize(ch, gr);
    }
    // Needs both channels' spectra, hence the separate channel loops before and after it.
    ProcessStereo(gr);
    for (int ch = 0; ch < channels_; ++ch) {
      Reorder(ch, gr);
      ReduceAliases(ch, gr);
      HybridSynthesis(ch, gr);
    }
    alignas(16) int16_t slot[64];
    // Each of the 18 time slots carries 32 subband values per channel, so a granule yields 576
    // samples per channel.
    for (int i = 0; i < 18; ++i) {
      for (int ch = 0; ch < channels_; ++ch) mpegtables::ToFixed16x32(hybrid_[ch][i], slot + ch * 32);
      SynthesizeFixed(pcm, slot);
      pcm += samplesPerBlock_;
    }
  }
  return 0;
}
