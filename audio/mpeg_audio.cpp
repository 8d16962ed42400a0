// MPEG audio decoder: stream walk, headers, output buffering, layers I and II
// and their floating-point synthesis filterbank. Layer III is in
// mpeg_layer3.cpp; the tables shared by both are built here.
#include "audio/mpeg_audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/mpeg_synth.h"
#include "audio/mpeg_tables.h"

static_assert(std::endian::native == std::endian::little,
              "the PCM buffer is handed out as little-endian bytes");

namespace mpegtables {

namespace {

// Synthesis window: D[i] * 65536 for i = 0..256, with the signs of every
// other block of 64 flipped; BuildTables folds them back and mirrors the rest.
constexpr int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,
    -3,     -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,
    -13,    -14,    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,
    -41,    -45,    -49,    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,
    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,
    -190,   -196,   -202,   -208,   -213,   -218,   -222,   -225,   -227,   -228,   -228,   -227,
    -224,   -221,   -215,   -208,   -200,   -189,   -177,   -163,   -146,   -127,   -106,   -83,
    -57,    -29,    2,      36,     72,     111,    153,    197,    244,    294,    347,    401,
    459,    519,    581,    645,    711,    779,    848,    919,    991,    1064,   1137,   1210,
    1283,   1356,   1428,   1498,   1567,   1634,   1698,   1759,   1817,   1870,   1919,   1962,
    2001,   2032,   2057,   2075,   2085,   2087,   2080,   2063,   2037,   2000,   1952,   1893,
    1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,    185,
    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,
    -9966,  -9935,  -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,
    -6574,  -5959,  -5288,  -4561,  -3776,  -2935,  -2037,  -1082,  -70,    998,    2122,   3300,
    4533,   5818,   7154,   8540,   9975,   11455,  12980,  14548,  16155,  17799,  19478,  21189,
    22929,  24694,  26482,  28289,  30112,  31947,  33791,  35640,  37489,  39336,  41176,  43006,
    44821,  46617,  48390,  50137,  51853,  53534,  55178,  56778,  58333,  59838,  61289,  62684,
    64019,  65290,  66494,  67629,  68692,  69679,  70590,  71420,  72169,  72835,  73415,  73908,
    74313,  74630,  74856,  74992,  75038};

#include "audio/mpeg_huffman_codes.inc"

// Builds a two-level lookup: kHuffRootBits bits first, then the rest of the
// longest code sharing that prefix.
void BuildLookup(const uint32_t* codes, int count, int dimension, std::vector<uint32_t>& out) {
  constexpr int kRoot = kHuffRootBits;
  out.assign(1u << kRoot, 0);
  int groupMax[1 << kRoot] = {};
  for (int s = 0; s < count; ++s) {
    const int len = static_cast<int>(codes[s] >> 24);
    const uint32_t code = codes[s] & 0xFFFFFF;
    const int x = s / dimension, y = s % dimension;
    const uint32_t symbol = static_cast<uint32_t>((x << 4) | y);
    if (len <= kRoot) {
      const uint32_t first = code << (kRoot - len);
      for (uint32_t f = 0; f < (1u << (kRoot - len)); ++f)
        out[first + f] = (static_cast<uint32_t>(len) << 8) | symbol;
    } else {
      const uint32_t prefix = code >> (len - kRoot);
      groupMax[prefix] = std::max(groupMax[prefix], len);
    }
  }
  for (uint32_t prefix = 0; prefix < (1u << kRoot); ++prefix) {
    if (!groupMax[prefix]) continue;
    const int subBits = groupMax[prefix] - kRoot;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    out.resize(out.size() + (1u << subBits), 0);
    out[prefix] = 0x80000000u | (static_cast<uint32_t>(subBits) << 16) | offset;
    for (int s = 0; s < count; ++s) {
      const int len = static_cast<int>(codes[s] >> 24);
      const uint32_t code = codes[s] & 0xFFFFFF;
      if (len <= kRoot || (code >> (len - kRoot)) != prefix) continue;
      const int remLen = len - kRoot;
      const uint32_t rem = code & ((1u << remLen) - 1);
      const uint32_t first = rem << (subBits - remLen);
      const uint32_t symbol = static_cast<uint32_t>(((s / dimension) << 4) | (s % dimension));
      for (uint32_t f = 0; f < (1u << (subBits - remLen)); ++f)
        out[offset + first + f] = (static_cast<uint32_t>(len) << 8) | symbol;
    }
  }
}

Tables BuildTables() {
  Tables t{};
  // Window.
  for (int i = 0; i <= 256; ++i) {
    const int32_t v = ((i / 64) & 1) ? -kWindowHalf[i] : kWindowHalf[i];
    t.window[i] = v;
  }
  for (int i = 257; i < 512; ++i) {
    const int mirror = 512 - i;
    t.window[i] = (mirror % 64) ? -t.window[mirror] : t.window[mirror];
  }
  for (int i = 0; i < 512; ++i) {
    t.windowFloat[i] = static_cast<float>(t.window[i] / 65536.0 * 32768.0);
    t.window16[i] = static_cast<int16_t>(t.window[i] / 4);  // trunc(D * 16384)
  }
  // Matrixing constants.
  for (int k = 0; k < 16; ++k) {
    for (int i = 0; i < 16; ++i) {
      t.c1[k][i] = static_cast<int16_t>(std::trunc(16384.0 * std::cos((2 * k + 1) * (2 * i + 1) * M_PI / 64) + 0.5));
      t.c2[k][i] = static_cast<int16_t>(std::trunc(16384.0 * std::cos(k * (2 * i + 1) * M_PI / 32) + 0.5));
    }
  }
  // Layer I and II scale factors.
  for (int i = 0; i < 63; ++i) t.scale[i] = static_cast<float>(2.0 * std::pow(2.0, -i / 3.0));
  t.scale[63] = 0.0f;
  for (int bits = 2; bits <= 16; ++bits)
    for (int i = 0; i < 64; ++i)
      t.factor[bits][i] = static_cast<float>(2.0 / ((1 << bits) - 1)) * t.scale[i];
  // Layer III.
  for (int i = 0; i < kPow43Size; ++i) t.pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
  for (int i = 0; i < 128; ++i) t.pow2half[i] = static_cast<float>(std::pow(2.0, -i / 2.0));
  for (int i = 0; i < 256; ++i) t.gain[i] = static_cast<float>(std::pow(2.0, (i - 210) / 4.0));
  static const double kAlias[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; ++i) {
    const double sq = std::sqrt(1.0 + kAlias[i] * kAlias[i]);
    t.cs[i] = static_cast<float>(1.0 / sq);
    t.ca[i] = static_cast<float>(kAlias[i] / sq);
  }
  for (int n = 0; n < 18; ++n)
    for (int k = 0; k < 18; ++k)
      t.dct18T[k][n] = static_cast<float>(std::cos(M_PI / 72.0 * (2 * n + 1) * (2 * k + 1)));
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 6; ++k)
      t.imdct12T[k][i] = static_cast<float>(std::cos(M_PI / 24.0 * (2 * i + 1 + 6) * (2 * k + 1)) *
                                           std::sin(M_PI / 12.0 * (i + 0.5)));
  for (int i = 0; i < 36; ++i) {
    const double longWin = std::sin(M_PI / 36.0 * (i + 0.5));
    t.imdctWindow[0][i] = static_cast<float>(longWin);
    double start = 0.0, stop = 0.0;
    if (i < 18) start = longWin;
    else if (i < 24) start = 1.0;
    else if (i < 30) start = std::sin(M_PI / 12.0 * (i - 18 + 0.5));
    if (i >= 18) stop = longWin;
    else if (i >= 12) stop = 1.0;
    else if (i >= 6) stop = std::sin(M_PI / 12.0 * (i - 6 + 0.5));
    t.imdctWindow[1][i] = static_cast<float>(start);
    t.imdctWindow[3][i] = static_cast<float>(stop);
    t.imdctWindow[2][i] = 0.0f;
  }
  for (int i = 0; i < 7; ++i) {
    if (i == 6) {
      t.isRatio[i][0] = 1.0f;
      t.isRatio[i][1] = 0.0f;
    } else {
      const double r = std::tan(i * M_PI / 12.0);
      t.isRatio[i][0] = static_cast<float>(r / (1.0 + r));
      t.isRatio[i][1] = static_cast<float>(1.0 / (1.0 + r));
    }
  }
  for (int scale = 0; scale < 2; ++scale) {
    const double io = scale ? std::pow(2.0, -0.5) : std::pow(2.0, -0.25);
    for (int p = 0; p < 32; ++p) {
      double l = 1.0, r = 1.0;
      if (p & 1) l = std::pow(io, (p + 1) / 2);
      else if (p) r = std::pow(io, p / 2);
      t.isLsf[scale][p][0] = static_cast<float>(l);
      t.isLsf[scale][p][1] = static_cast<float>(r);
    }
  }
  // Huffman lookups.
  struct Src {
    const uint32_t* codes;
    int count;
    int dim;
  };
  const Src sources[] = {{kHuffCodes1, 4, 2},    {kHuffCodes2, 9, 3},    {kHuffCodes3, 9, 3},
                         {kHuffCodes5, 16, 4},   {kHuffCodes6, 16, 4},   {kHuffCodes7, 36, 6},
                         {kHuffCodes8, 36, 6},   {kHuffCodes9, 36, 6},   {kHuffCodes10, 64, 8},
                         {kHuffCodes11, 64, 8},  {kHuffCodes12, 64, 8},  {kHuffCodes13, 256, 16},
                         {kHuffCodes15, 256, 16}, {kHuffCodes16, 256, 16}, {kHuffCodes24, 256, 16},
                         {kHuffCodes32, 16, 16}};
  for (int i = 0; i < 16; ++i) BuildLookup(sources[i].codes, sources[i].count, sources[i].dim, t.lookups[i]);
  // Which lookup and how many escape bits each table number uses; -1: no table.
  static const int kLookupOf[32] = {-1, 0, 1, 2, -1, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 12,
                                    13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14};
  static const int kLinbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
  for (int i = 0; i < 32; ++i) {
    t.bigTables[i].lookup = kLookupOf[i] < 0 ? nullptr : t.lookups[kLookupOf[i]].data();
    t.bigTables[i].linbits = kLinbits[i];
  }
  t.count1A = t.lookups[15].data();
  return t;
}

}  // namespace

const Tables& GetTables() {
  // Never destroyed: the music worker may still be decoding while the
  // process's exit runs, and the tables are built on its first frame,
  // after the exit list that stops the worker was registered.
  static const Tables* const tables = new Tables(BuildTables());
  return *tables;
}

}  // namespace mpegtables

using mpegtables::GetTables;

namespace {

using mpegsynth::FloatToPcm16;

constexpr int32_t kSampleRates[6] = {44100, 48000, 32000, 22050, 24000, 16000};
constexpr int16_t kBitRates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};

// Layer II quantisation classes: levels, bits per code, grouped.
struct QuantClass {
  int32_t levels;
  int8_t bits;
  bool grouped;
};
constexpr QuantClass kClasses[17] = {
    {3, 5, true},     {5, 7, true},     {7, 3, false},    {9, 10, true},    {15, 4, false},
    {31, 5, false},   {63, 6, false},   {127, 7, false},  {255, 8, false},  {511, 9, false},
    {1023, 10, false}, {2047, 11, false}, {4095, 12, false}, {8191, 13, false}, {16383, 14, false},
    {32767, 15, false}, {65535, 16, false}};

// What layer II's requantisation looks up, built once: for each class, the
// product of its step 2 / L and each scale factor, as the decoder has always
// formed it; for the grouped classes (3, 5 and 9 levels), the three centred
// levels of every code its bits can hold, the first in the lowest place
// (codes past the last valid one split the same way).
struct Layer2Tables {
  float classScale[17][64];
  float grouped3[32][3];
  float grouped5[128][3];
  float grouped9[1024][3];
};

template <uint32_t kLevels, size_t kCodes>
void FillGrouped(float (&out)[kCodes][3]) {
  constexpr int32_t middle = (kLevels - 1) / 2;
  for (uint32_t c = 0; c < kCodes; ++c) {
    uint32_t code = c;
    for (int i = 0; i < 3; ++i) {
      out[c][i] = static_cast<float>(static_cast<int32_t>(code % kLevels) - middle);
      code /= kLevels;
    }
  }
}

const Layer2Tables& GetLayer2Tables() {
  // Never destroyed, for the reason GetTables gives.
  static const Layer2Tables* const tables = [] {
    auto* t = new Layer2Tables{};
    const auto& shared = GetTables();
    for (size_t c = 0; c < 17; ++c) {
      const float step = 2.0f / static_cast<float>(kClasses[c].levels);
      for (int i = 0; i < 64; ++i) t->classScale[c][i] = shared.scale[i] * step;
    }
    FillGrouped<3>(t->grouped3);
    FillGrouped<5>(t->grouped5);
    FillGrouped<9>(t->grouped9);
    return t;
  }();
  return *tables;
}

// Bits read from memory that is there to the last byte a read can touch
// (the data itself, or a zero-padded copy of its end), a 64-bit word at once.
class FrameBits {
 public:
  FrameBits(const uint8_t* bytes, uint32_t bit) : bytes_(bytes), pos_(bit) {}
  // At least the next 57 bits, the first in the top place.
  uint64_t Peek() const {
    uint64_t w;
    std::memcpy(&w, bytes_ + (pos_ >> 3), sizeof w);
    return __builtin_bswap64(w) << (pos_ & 7);
  }
  uint32_t Get(int n) {  // 1 <= n <= 32
    const uint32_t v = static_cast<uint32_t>(Peek() >> (64 - n));
    pos_ += static_cast<uint32_t>(n);
    return v;
  }
  void Skip(int n) { pos_ += static_cast<uint32_t>(n); }
  uint32_t Position() const { return pos_; }

 private:
  const uint8_t* bytes_;
  uint32_t pos_;
};

// The most bits one layer II frame's audio data can take after its header:
// allocations (4 bits), selections (2) and scale factors (3 x 6) of 30
// subbands in 2 channels, then 12 granules of 3 samples of 16 bits each.
constexpr uint32_t kLayer2MaxBits = 60 * (4 + 2 + 18) + 12 * 60 * 48;
// Bytes a frame's reads can touch from its first byte: a bit offset of up
// to 7, and each read takes 8 bytes.
constexpr size_t kLayer2Room = (kLayer2MaxBits + 7) / 8 + 8;

// Rows of allocation values 1.. for each allocation-bit width.
struct AllocRow {
  int8_t nbal;
  int8_t classes[15];
};
constexpr AllocRow kRowA0 = {4, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
constexpr AllocRow kRowA1 = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}};
constexpr AllocRow kRowA2 = {3, {0, 1, 2, 3, 4, 5, 16}};
constexpr AllocRow kRowA3 = {2, {0, 1, 16}};
constexpr AllocRow kRowC0 = {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
constexpr AllocRow kRowC1 = {3, {0, 1, 3, 4, 5, 6, 7}};
constexpr AllocRow kRowL0 = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
constexpr AllocRow kRowL1 = {3, {0, 1, 3, 4, 5, 6, 7}};
constexpr AllocRow kRowL2 = {2, {0, 1, 3}};

const AllocRow* AllocRowFor(int table, int sb) {
  switch (table) {
    case 0:  // 27 subbands
    case 1:  // 30 subbands
      if (sb < 3) return &kRowA0;
      if (sb < 11) return &kRowA1;
      if (sb < 23) return &kRowA2;
      return &kRowA3;
    case 2:  // 8 subbands
    case 3:  // 12 subbands
      return sb < 2 ? &kRowC0 : &kRowC1;
    default:  // the lower sampling frequencies, 30 subbands
      if (sb < 4) return &kRowL0;
      if (sb < 11) return &kRowL1;
      return &kRowL2;
  }
}
constexpr int kSblimit[5] = {27, 30, 8, 12, 30};

// Chooses the layer II allocation table for MPEG-1 from the sampling
// frequency, the channel count and the bitrate index.
int ChooseAllocTable(int rateIndex, int channels, int bitrateIndex) {
  const int column = bitrateIndex <= 2 ? 0 : bitrateIndex <= 5 ? 1 : bitrateIndex == 6 ? 2 : bitrateIndex <= 9 ? 3 : 4;
  // rows: 44100 stereo, 44100 mono, 48000 stereo, 48000 mono, 32000 stereo, 32000 mono
  static const int8_t kChoice[6][5] = {{2, 2, 2, 0, 1}, {2, 0, 1, 1, 1}, {2, 2, 2, 0, 0},
                                       {2, 0, 0, 0, 0}, {3, 3, 3, 0, 1}, {3, 0, 1, 1, 1}};
  return kChoice[rateIndex * 2 + (channels == 1 ? 1 : 0)][column];
}

}  // namespace

CMpegAudioDecoder::CMpegAudioDecoder() {
  (void)GetTables();
  std::memset(histF_, 0, sizeof histF_);
  std::memset(hist16_, 0, sizeof hist16_);
  std::memset(res_, 0, sizeof res_);
  std::memset(gr_, 0, sizeof gr_);
  std::memset(scalefacL_, 0, sizeof scalefacL_);
  std::memset(scalefacS_, 0, sizeof scalefacS_);
  std::memset(isMaxL_, 0, sizeof isMaxL_);
  std::memset(isMaxS_, 0, sizeof isMaxS_);
  std::memset(values_, 0, sizeof values_);
  std::memset(xr_, 0, sizeof xr_);
  std::memset(overlap_, 0, sizeof overlap_);
  std::memset(hybrid_, 0, sizeof hybrid_);
  std::memset(pcm_, 0, sizeof pcm_);
}

CMpegAudioDecoder::~CMpegAudioDecoder() { Close(); }

CMp3StreamDecoder::~CMp3StreamDecoder() = default;

int16_t CMpegAudioDecoder::SynthC1(int k, int i) { return GetTables().c1[k & 15][i & 15]; }
int16_t CMpegAudioDecoder::SynthC2(int k, int i) { return GetTables().c2[k & 15][i & 15]; }

int32_t CMpegAudioDecoder::GetDecoderDelay() const {
  return layer_ == 1 ? 545 : layer_ == 2 ? 481 : 1105;
}

int16_t CMpegAudioDecoder::FloatToPcm(float value) { return FloatToPcm16(value); }

int16_t CMpegAudioDecoder::HybridToFixed(float value) { return mpegtables::ToFixed16(value); }

int32_t CMpegAudioDecoder::ParseHeader(uint32_t h) {
  if (h < 0xFFF00000u) return -1;
  const uint8_t version = (h >> 19) & 1;
  const uint8_t layerBits = (h >> 17) & 3;
  const uint8_t bitrateIndex = (h >> 12) & 15;
  const uint8_t rateBits = (h >> 10) & 3;
  if (layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateBits == 3) return -1;
  versionBit_ = version;
  layer_ = static_cast<uint8_t>(4 - layerBits);
  protection_ = (h >> 16) & 1;
  bitrateIndex_ = bitrateIndex;
  padding_ = (h >> 9) & 1;
  mode_ = (h >> 6) & 3;
  modeExt_ = (h >> 4) & 3;
  lsf_ = version ? 0 : 1;
  rateIndex_ = static_cast<uint8_t>(rateBits + (lsf_ ? 3 : 0));
  sampleRate_ = kSampleRates[rateIndex_];
  channels_ = mode_ == 3 ? 1 : 2;
  samplesPerBlock_ = channels_ * 32;
  granules_ = lsf_ ? 1 : 2;
  bitRate_ = kBitRates[version][layer_ - 1][bitrateIndex];
  if (layer_ == 1) {
    frameSize_ = (12000 * bitRate_ / sampleRate_ + padding_) * 4 - 4;
  } else {
    int32_t size = 144000 * bitRate_ / sampleRate_;
    if (layer_ == 3 && lsf_) size >>= 1;
    frameSize_ = size + padding_ - 4;
  }
  return 0;
}

int32_t CMpegAudioDecoder::ReadFirstHeader() {
  if (size_ < 4) return -1;
  const uint32_t h = (uint32_t{data_[0]} << 24) | (uint32_t{data_[1]} << 16) | (uint32_t{data_[2]} << 8) | data_[3];
  return ParseHeader(h);
}

int32_t CMpegAudioDecoder::ReadHeaderAtBitPos() {
  bitPos_ = nextPos_;
  const uint64_t byte = bitPos_ >> 3;
  if ((bitPos_ & 7) || byte + 4 > size_) return -1;
  const uint32_t h = (uint32_t{data_[byte]} << 24) | (uint32_t{data_[byte + 1]} << 16) |
                     (uint32_t{data_[byte + 2]} << 8) | data_[byte + 3];
  bitPos_ += 32;
  const int32_t result = ParseHeader(h);
  nextPos_ = bitPos_ + static_cast<uint64_t>(frameSize_) * 8;
  return result;
}

int32_t CMpegAudioDecoder::Open(std::span<const uint8_t> data) {
  if (open_) Close();
  open_ = true;
  data_ = data.data();
  size_ = data.size();
  if (ReadFirstHeader() != 0) {
    Close();
    return -1;
  }
  firstLayer_ = layer_;
  firstLsf_ = lsf_;
  firstChannels_ = channels_;
  firstRate_ = rateIndex_;
  std::memset(histF_, 0, sizeof histF_);
  std::memset(hist16_, 0, sizeof hist16_);
  synthPos_ = 0;
  delayDone_ = false;
  bytesPerFrame_ = channels_ * (layer_ == 1 ? 384 : 1152) * 2;
  if (layer_ == 3 && lsf_) bytesPerFrame_ /= 2;
  if (layer_ == 3) {
    resLen_ = 0;
    resBase_ = 0;
    resTotal_ = 0;
    resPos_ = 0;
    std::memset(res_, 0, sizeof res_);
    nonzero_[0] = nonzero_[1] = 576;
    std::memset(overlap_, 0, sizeof overlap_);
  }
  Rewind();
  return 0;
}

void CMpegAudioDecoder::Rewind() {
  ended_ = false;
  readOffset_ = bytesPerFrame_;
  bitPos_ = 0;
  nextPos_ = 0;
}

void CMpegAudioDecoder::Close() {
  open_ = false;
  data_ = nullptr;
  size_ = 0;
  bitPos_ = nextPos_ = 0;
}

uint32_t CMpegAudioDecoder::GetBits(int n) {
  if (n <= 0) return 0;
  const uint64_t byte = bitPos_ >> 3;
  uint32_t w = 0;
  if (byte + 4 <= size_) {
    w = (uint32_t{data_[byte]} << 24) | (uint32_t{data_[byte + 1]} << 16) | (uint32_t{data_[byte + 2]} << 8) |
        data_[byte + 3];
  } else {
    for (uint64_t i = 0; i < 4; ++i) w = (w << 8) | (byte + i < size_ ? data_[byte + i] : 0u);
  }
  w <<= (bitPos_ & 7);
  bitPos_ += static_cast<uint64_t>(n);
  return w >> (32 - n);
}

int32_t CMpegAudioDecoder::DecodeFrame(int16_t* pcm) {
  if (!open_) return 1;
  if (ReadHeaderAtBitPos() != 0) return 1;
  // A stream keeps the shape its first frame gave it: the output size and
  // the layer state were set up from that frame, so a frame of another
  // layer, version, channel count or rate ends the stream.
  if (layer_ != firstLayer_ || lsf_ != firstLsf_ || channels_ != firstChannels_ || rateIndex_ != firstRate_)
    return 1;
  if (frameSize_ < 0 || nextPos_ / 8 > size_) return 1;
  if (protection_ == 0) bitPos_ += 16;
  switch (layer_) {
    case 1:
      return DecodeLayer1(pcm);
    case 2:
      return DecodeLayer2(pcm);
    default:
      return DecodeLayer3(pcm);
  }
}

int32_t CMpegAudioDecoder::Read(void* buffer, int32_t bytes) {
  if (!open_ || ended_ || !buffer || bytes <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t written = 0;
  while (written < bytes) {
    if (readOffset_ >= bytesPerFrame_) {
      if (DecodeFrame(pcm_) != 0) {
        // The stream ends at the first frame that cannot be decoded.
        ended_ = true;
        break;
      }
      if (delayDone_) {
        readOffset_ = 0;
      } else {
        delayDone_ = true;
        readOffset_ = channels_ * 2 * GetDecoderDelay();
        while (readOffset_ > bytesPerFrame_) {
          (void)DecodeFrame(pcm_);
          readOffset_ -= bytesPerFrame_;
        }
      }
    }
    const int32_t n = std::min(bytesPerFrame_ - readOffset_, bytes - written);
    std::memcpy(out + written, reinterpret_cast<const uint8_t*>(pcm_) + readOffset_, static_cast<size_t>(n));
    readOffset_ += n;
    written += n;
  }
  return written;
}

// ---- layers I and II --------------------------------------------------------

int32_t CMpegAudioDecoder::DecodeLayer1(int16_t* pcm) {
  const auto& t = GetTables();
  const int bound = (channels_ == 2 && mode_ == 1) ? (modeExt_ + 1) * 4 : 32;
  uint8_t alloc[2][32] = {};
  uint8_t sf[2][32] = {};
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound) {
      for (int ch = 0; ch < channels_; ++ch) alloc[ch][sb] = static_cast<uint8_t>(GetBits(4));
    } else {
      alloc[0][sb] = alloc[1][sb] = static_cast<uint8_t>(GetBits(4));
    }
  }
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < channels_; ++ch)
      if (alloc[ch][sb]) sf[ch][sb] = static_cast<uint8_t>(GetBits(6));
  alignas(16) float samples[64];
  for (int block = 0; block < 12; ++block) {
    for (int sb = 0; sb < 32; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < channels_; ++ch) {
          const int a = alloc[ch][sb];
          if (!a) {
            samples[ch * 32 + sb] = 0.0f;
            continue;
          }
          const int32_t v = static_cast<int32_t>(GetBits(a + 1));
          samples[ch * 32 + sb] = static_cast<float>(v - (1 << a) + 1) * t.factor[a + 1][sf[ch][sb]];
        }
      } else {
        const int a = alloc[0][sb];
        if (!a) {
          samples[sb] = samples[32 + sb] = 0.0f;
          continue;
        }
        const int32_t v = static_cast<int32_t>(GetBits(a + 1));
        const float level = static_cast<float>(v - (1 << a) + 1);
        samples[sb] = level * t.factor[a + 1][sf[0][sb]];
        samples[32 + sb] = level * t.factor[a + 1][sf[1][sb]];
      }
    }
    SynthesizeFloat(pcm, samples);
    pcm += samplesPerBlock_;
  }
  return 0;
}

int32_t CMpegAudioDecoder::DecodeLayer2(int16_t* pcm) {
  const Layer2Tables& lt = GetLayer2Tables();
  const int table = lsf_ ? 4 : ChooseAllocTable(rateIndex_, channels_, bitrateIndex_);
  const int sblimit = kSblimit[table];
  const int bound = (channels_ == 2 && mode_ == 1) ? std::min((modeExt_ + 1) * 4, sblimit) : sblimit;
  // Near the data's end, the reads go to a copy with zeros after it, as
  // bits past the end read.
  const uint64_t first = bitPos_ >> 3;
  const uint8_t* bytes = data_ + first;
  alignas(8) uint8_t tail[kLayer2Room];
  if (size_ < first || size_ - first < kLayer2Room) {
    std::memset(tail, 0, sizeof tail);
    if (size_ > first) std::memcpy(tail, bytes, static_cast<size_t>(size_ - first));
    bytes = tail;
  }
  FrameBits bits(bytes, static_cast<uint32_t>(bitPos_ & 7));

  uint8_t alloc[2][32] = {};
  uint8_t scfsi[2][32] = {};
  uint8_t sf[2][32][3] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    const int nbal = AllocRowFor(table, sb)->nbal;
    if (sb < bound) {
      for (int ch = 0; ch < channels_; ++ch) alloc[ch][sb] = static_cast<uint8_t>(bits.Get(nbal));
    } else {
      alloc[0][sb] = alloc[1][sb] = static_cast<uint8_t>(bits.Get(nbal));
    }
  }
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels_; ++ch)
      if (alloc[ch][sb]) scfsi[ch][sb] = static_cast<uint8_t>(bits.Get(2));
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels_; ++ch) {
      if (!alloc[ch][sb]) continue;
      uint8_t* s = sf[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0:
          s[0] = static_cast<uint8_t>(bits.Get(6));
          s[1] = static_cast<uint8_t>(bits.Get(6));
          s[2] = static_cast<uint8_t>(bits.Get(6));
          break;
        case 1:
          s[0] = s[1] = static_cast<uint8_t>(bits.Get(6));
          s[2] = static_cast<uint8_t>(bits.Get(6));
          break;
        case 2:
          s[0] = s[1] = s[2] = static_cast<uint8_t>(bits.Get(6));
          break;
        default:
          s[0] = static_cast<uint8_t>(bits.Get(6));
          s[1] = s[2] = static_cast<uint8_t>(bits.Get(6));
          break;
      }
    }
  }

  // The bands that carry samples, in the order their codes come, each with
  // what turns its codes into samples: level v of L stands for
  // 2 * (v - (L - 1) / 2) / L times the scale factor of the third.
  struct Band {
    const float* grouped;  // centred levels of each code; null: three codes
    int32_t bits;          // of the group or of each code
    int32_t middle;        // (L - 1) / 2
    int32_t slot;          // ch * 32 + sb of the first channel it goes to
    bool both;             // a shared band: to both channels
    float scale[3][2];     // [third][channel of the band]
  };
  Band bands[64];
  int count = 0;
  for (int sb = 0; sb < sblimit; ++sb) {
    const AllocRow* row = AllocRowFor(table, sb);
    const bool shared = sb >= bound;
    for (int ch = 0; ch < (shared ? 1 : channels_); ++ch) {
      const int a = alloc[ch][sb];
      if (!a) continue;
      const int cls = row->classes[a - 1];
      const QuantClass& q = kClasses[cls];
      Band& b = bands[count++];
      b.grouped = !q.grouped ? nullptr : q.levels == 3 ? lt.grouped3[0] : q.levels == 5 ? lt.grouped5[0] : lt.grouped9[0];
      b.bits = q.bits;
      b.middle = (q.levels - 1) / 2;
      b.slot = ch * 32 + sb;
      b.both = shared && channels_ == 2;
      for (int third = 0; third < 3; ++third) {
        b.scale[third][0] = lt.classScale[cls][sf[ch][sb][third]];
        b.scale[third][1] = b.both ? lt.classScale[cls][sf[1][sb][third]] : 0.0f;
      }
    }
  }

  // Bands without samples stay 0 for the whole frame.
  alignas(16) float rows[3][64];
  std::memset(rows, 0, sizeof rows);
  for (int granule = 0; granule < 12; ++granule) {
    const int third = granule / 4;
    for (int i = 0; i < count; ++i) {
      const Band& b = bands[i];
      float level[3];
      if (b.grouped) {
        const float* g = b.grouped + 3 * bits.Get(b.bits);
        level[0] = g[0];
        level[1] = g[1];
        level[2] = g[2];
      } else {
        // Three codes of up to 16 bits: one 48-bit read.
        const uint64_t w = bits.Peek();
        bits.Skip(3 * b.bits);
        const int drop = 64 - b.bits;
        level[0] = static_cast<float>(static_cast<int32_t>(w >> drop) - b.middle);
        level[1] = static_cast<float>(static_cast<int32_t>((w << b.bits) >> drop) - b.middle);
        level[2] = static_cast<float>(static_cast<int32_t>((w << (2 * b.bits)) >> drop) - b.middle);
      }
      const float s0 = b.scale[third][0];
      rows[0][b.slot] = level[0] * s0;
      rows[1][b.slot] = level[1] * s0;
      rows[2][b.slot] = level[2] * s0;
      if (b.both) {
        const float s1 = b.scale[third][1];
        rows[0][b.slot + 32] = level[0] * s1;
        rows[1][b.slot + 32] = level[1] * s1;
        rows[2][b.slot + 32] = level[2] * s1;
      }
    }
    for (int i = 0; i < 3; ++i) {
      SynthesizeFloat(pcm, rows[i]);
      pcm += samplesPerBlock_;
    }
  }
  bitPos_ = first * 8 + bits.Position();
  return 0;
}

// One block of the polyphase synthesis in single precision. The 64 matrixed
// values of the standard are 33 distinct ones (Y[0..32]) up to sign; each
// history block keeps the two 32-value halves that the window reads from a
// block of even and of odd age (mpeg_synth.cpp holds the kernels).
void CMpegAudioDecoder::SynthesizeFloat(int16_t* pcm, const float* samples) {
  const auto& t = GetTables();
  synthPos_ = (synthPos_ + 15) & 15;
  static const bool sse2 = mpegsynth::HaveSse2();
  if (sse2) mpegsynth::SynthesizeFloatSse2(samples, histF_, synthPos_, channels_, t.windowFloat, pcm);
  else mpegsynth::SynthesizeFloatPortable(samples, histF_, synthPos_, channels_, t.windowFloat, pcm);
}

// One time slot of the synthesis in 16-bit fixed point with 32-bit sums
// (mpeg_synth.cpp holds the kernels).
void CMpegAudioDecoder::SynthesizeFixed(int16_t* pcm, const int16_t* samples) {
  synthPos_ = (synthPos_ + 15) & 15;
  static const bool sse2 = mpegsynth::HaveSse2();
  if (sse2) mpegsynth::SynthesizeFixedSse2(samples, hist16_, synthPos_, channels_, pcm);
  else mpegsynth::SynthesizeFixedPortable(samples, hist16_, synthPos_, channels_, pcm);
}
