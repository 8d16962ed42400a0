// MPEG audio decoder: MPEG-1 and the MPEG-2 lower sampling frequencies,
// layers I, II and III, from memory straight into 16-bit PCM.
//
// The decoder never searches for a sync word: the first header must start
// at the first byte it is given, and each later header exactly where the
// previous frame ends. It reads only the bytes it was given (bits past the
// end read as zeros) and allocates nothing while decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CMpegAudioDecoder {
 public:
  CMpegAudioDecoder();
  virtual ~CMpegAudioDecoder();
  CMpegAudioDecoder(const CMpegAudioDecoder&) = delete;
  CMpegAudioDecoder& operator=(const CMpegAudioDecoder&) = delete;

  // 0 on success, -1 when the data does not start with a valid header
  // (fewer than 4 bytes included). The data must stay valid and unchanged
  // until Close.
  int32_t Open(std::span<const uint8_t> data);
  int32_t Open(const uint8_t* data, size_t size) { return Open(std::span<const uint8_t>(data, size)); }
  // Writes up to `bytes` bytes of interleaved 16-bit little-endian PCM with
  // the stream's own channel count. Fewer bytes than asked mean a frame could
  // not be decoded (end of data or damage); 0 then means nothing more.
  int32_t Read(void* buffer, int32_t bytes);
  int32_t Read(std::span<uint8_t> out) { return Read(out.data(), static_cast<int32_t>(out.size())); }
  // Back to the first frame; the decoder delay is not skipped again.
  void Rewind();
  void Close();

  // 0 when the 32-bit header word is valid, -1 otherwise; stores the fields.
  int32_t ParseHeader(uint32_t header);
  // Decodes the next frame into `pcm` (room for 1152 samples per channel);
  // 0 on success.
  int32_t DecodeFrame(int16_t* pcm);

  bool IsOpen() const { return open_; }
  int32_t GetSampleRate() const { return sampleRate_; }
  int32_t GetChannels() const { return channels_; }
  int32_t GetLayer() const { return layer_; }
  int32_t GetBitRate() const { return bitRate_; }
  int32_t GetFrameSize() const { return frameSize_; }
  int32_t GetBytesPerFrame() const { return bytesPerFrame_; }
  // Bit position of the current frame's data, counted from the data start.
  uint64_t GetBitPosition() const { return bitPos_; }
  // Samples per channel skipped at the start of the stream (the filterbank delay).
  int32_t GetDecoderDelay() const;

  // Bit-exact pieces that tests check directly.
  // 16-bit conversion of a hybrid filterbank output value (1.0 = 16384):
  // rounded to nearest, a value outside the 16-bit range becomes -32768.
  static int16_t HybridToFixed(float value);
  // Float synthesis output conversion: truncation toward zero, saturated.
  static int16_t FloatToPcm(float value);
  // The fixed-point matrixing constants.
  static int16_t SynthC1(int k, int i);
  static int16_t SynthC2(int k, int i);

 protected:
  virtual int32_t ReadHeaderAtBitPos();
  virtual int32_t ReadFirstHeader();

 private:
  // Frame bit reader over the caller's data.
  uint32_t GetBits(int n);
  int32_t DecodeLayer1(int16_t* pcm);
  int32_t DecodeLayer2(int16_t* pcm);
  int32_t DecodeLayer3(int16_t* pcm);
  void SynthesizeFloat(int16_t* pcm, const float* samples);  // samples[ch * 32 + sb]
  void SynthesizeFixed(int16_t* pcm, const int16_t* samples);

  // Layer III steps.
  bool ReadSideInfo();
  void ReadScaleFactors(int ch, int gr);  // by the version, one of:
  void ReadScaleFactorsMpeg1(int ch, int gr);
  void ReadScaleFactorsMpeg2(int ch);
  void DecodeHuffman(int ch, int gr, uint64_t endBit);
  void Requantize(int ch, int gr);
  void ProcessStereo(int gr);
  void Reorder(int ch, int gr);
  void ReduceAliases(int ch, int gr);
  void HybridSynthesis(int ch, int gr);

  // Reservoir reading.
  uint32_t ResPeek32() const;
  uint64_t ResPeek64() const;  // 57 valid bits, left-aligned
  uint32_t ResBits(int n);

 public:
  struct Granule {
    uint32_t part23Length;
    uint32_t bigValues;
    uint32_t globalGain;
    uint32_t scalefacCompress;
    uint32_t windowSwitching;
    uint32_t blockType;
    uint32_t mixedBlock;
    uint32_t tableSelect[3];
    uint32_t subblockGain[3];
    uint32_t region0Count;
    uint32_t region1Count;
    uint32_t preflag;
    uint32_t scalefacScale;
    uint32_t count1Table;
  };

 private:
  // Stream.
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t bitPos_ = 0;
  uint64_t nextPos_ = 0;
  bool open_ = false;
  bool delayDone_ = false;
  bool ended_ = false;  // a frame failed: nothing more until Rewind
  int32_t readOffset_ = 0;

  // Header.
  uint8_t versionBit_ = 0, layer_ = 0, protection_ = 0, bitrateIndex_ = 0, rateIndex_ = 0;
  uint8_t padding_ = 0, mode_ = 0, modeExt_ = 0, lsf_ = 0, channels_ = 0, granules_ = 0;
  int32_t sampleRate_ = 0, frameSize_ = 0, bytesPerFrame_ = 0, bitRate_ = 0;
  int32_t samplesPerBlock_ = 0;
  // What the first header fixed; later frames must agree.
  uint8_t firstLayer_ = 0, firstLsf_ = 0, firstChannels_ = 0, firstRate_ = 0;

  // Synthesis: a ring of 16 blocks per channel, shared position.
  int synthPos_ = 0;
  alignas(16) float histF_[2][16][64];
  alignas(16) int16_t hist16_[2][16][64];

  // Layer III.
  uint32_t mainDataBegin_ = 0;
  uint32_t scfsi_[2] = {0, 0};
  Granule gr_[2][2];
  alignas(16) uint8_t res_[8192 + 16];
  uint32_t resLen_ = 0;      // valid bytes in res_
  uint64_t resBase_ = 0;     // absolute number of res_[0]
  uint64_t resTotal_ = 0;    // bytes appended in all
  uint64_t resPos_ = 0;      // bit position inside res_
  uint8_t scalefacL_[2][23];
  uint8_t scalefacS_[2][13][3];
  uint8_t isMaxL_[23];       // MPEG-2 intensity: the illegal position per band
  uint8_t isMaxS_[13];
  uint8_t intensityScale_ = 0;
  int32_t values_[2][576 + 4];
  int32_t nonzero_[2] = {576, 576};
  alignas(16) float xr_[2][576];
  alignas(16) float overlap_[2][32][18];
  alignas(16) float hybrid_[2][18][32];
  int16_t pcm_[1152 * 2];
};

// The program's decoder type; adds nothing but its own destructor.
class CMp3StreamDecoder : public CMpegAudioDecoder {
 public:
  ~CMp3StreamDecoder() override;
};
