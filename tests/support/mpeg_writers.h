// Writers of MPEG audio streams for tests, benchmarks and the sample data:
// test signals, streams encoded with FFmpeg's encoders (layer II and III),
// and a layer I frame writer of our own working from subband samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Interleaved 16-bit PCM.
struct PcmSignal {
  int32_t sampleRate = 44100;
  int32_t channels = 2;
  std::vector<int16_t> samples;
};

// A mixture of tones per channel with short clicks (which make encoders
// switch to short blocks), peaking at `peak` of full scale (0.5 is -6 dBFS).
PcmSignal MakeToneMixture(int32_t sampleRate, int32_t channels, double seconds, double peak = 0.45,
                          uint32_t seed = 1);

// A stereo signal whose channels share most of their content (a common
// mixture plus a quieter difference), as middle/side coding likes it.
PcmSignal MakeCorrelatedStereo(int32_t sampleRate, double seconds, double peak = 0.45, uint32_t seed = 1);

// A small melody (notes with soft attacks), for the sample music.
PcmSignal MakeMelody(int32_t sampleRate, int32_t channels, double seconds);

struct EncodeOptions {
  std::string encoder = "libmp3lame";  // "libmp3lame", "mp2" or "libtwolame"
  int32_t bitRate = 128000;            // bits per second; ignored for VBR
  bool jointStereo = false;            // libmp3lame: joint (middle/side) stereo; libtwolame: joint mode
  int32_t vbrQuality = -1;             // libmp3lame VBR quality 0..9, -1 for constant bit rate
  bool crc = false;                    // libtwolame: frames carry a CRC
};

// Encodes the signal and writes the packets one after another, so the
// stream holds no info frame and no tag. Empty on failure.
std::vector<uint8_t> EncodeMpegAudio(const PcmSignal& signal, const EncodeOptions& options);

// One layer I frame, given in full.
struct Layer1Frame {
  bool lsf = false;            // MPEG-2 lower sampling frequency
  uint8_t rateIndex = 0;       // 0..2 within the version
  uint8_t bitrateIndex = 14;
  uint8_t mode = 0;            // 0 stereo, 1 joint, 3 mono
  uint8_t modeExt = 0;
  bool crc = false;
  bool padding = false;
  uint8_t alloc[2][32] = {};   // 0..15; from the bound on channel 0's value is shared
  uint8_t scale[2][32] = {};   // 0..62
  uint16_t codes[12][2][32] = {};
};

// The frame's bytes: header, optional CRC, allocations, scale factors, samples.
std::vector<uint8_t> WriteLayer1Frame(const Layer1Frame& frame);
// Random valid frames that fill their bit budget, at quiet levels.
std::vector<uint8_t> MakeLayer1Stream(bool lsf, uint8_t rateIndex, uint8_t bitrateIndex, uint8_t mode,
                                      uint8_t modeExt, bool crc, int frames, uint32_t seed);

// Layer III side information as written, for hand-made frames.
struct Layer3Granule {
  uint16_t part23Length = 0;
  uint16_t bigValues = 0;
  uint8_t globalGain = 210;
  uint16_t scalefacCompress = 0;
  bool windowSwitching = false;
  uint8_t blockType = 0;
  bool mixedBlock = false;
  uint8_t tableSelect[3] = {};
  uint8_t subblockGain[3] = {};
  uint8_t region0Count = 0;
  uint8_t region1Count = 0;
  bool preflag = false;
  bool scalefacScale = false;
  bool count1Table = false;
};
struct Layer3Frame {
  bool lsf = false;
  uint8_t rateIndex = 0;
  uint8_t bitrateIndex = 9;
  uint8_t mode = 0;
  uint8_t modeExt = 0;
  bool crc = false;
  bool padding = false;
  uint16_t mainDataBegin = 0;
  uint8_t scfsi[2] = {};
  Layer3Granule granules[2][2];
  std::vector<uint8_t> mainData;  // cut or padded with zeros to the frame's room
};
std::vector<uint8_t> WriteLayer3Frame(const Layer3Frame& frame);

// Writes bits most significant first.
class MpegBitWriter {
 public:
  void Put(uint32_t value, int bits);
  size_t Position() const { return pos_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// The sample data's digital music: MUSIC/DIGITAL/CONFIG.TXT, whose index 0
// names a short looping MP3 of a melody, rendered and encoded here.
bool WriteSampleMusic(const std::string& dir);

// CRC-16 of MPEG audio (polynomial 0x8005, start 0xFFFF) over `bits` bits.
uint16_t MpegCrc16(const std::vector<uint8_t>& bytes, size_t firstBit, size_t bits, uint16_t crc = 0xFFFF);

}  // namespace testsupport
