#include "tests/support/mpeg_writers.h"

#include "audio/music.h"
#include "platform/files.h"
#include "tests/support/data_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace testsupport {

PcmSignal MakeToneMixture(int32_t sampleRate, int32_t channels, double seconds, double peak, uint32_t seed) {
  PcmSignal s;
  s.sampleRate = sampleRate;
  s.channels = channels;
  const size_t frames = static_cast<size_t>(seconds * sampleRate);
  s.samples.resize(frames * static_cast<size_t>(channels));
  // The generator's numbers are fixed by the C++ standard, but the distributions drawn from it are
  // not, so equal seeds give equal signals only within one standard library.
  std::mt19937 rng(seed);
  for (int ch = 0; ch < channels; ++ch) {
    // Three tones per channel, different in each channel.
    const double f[3] = {220.0 * (1 + ch * 0.5), 1375.0 + 310.0 * ch, 5100.0 - 700.0 * ch};
    // These add up to 0.9, and the 0.8 factor below brings the tones to at most 0.72 of `peak`,
    // which leaves headroom for the clicks.
    const double a[3] = {0.45, 0.3, 0.15};
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / sampleRate;
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += a[k] * std::sin(2 * M_PI * f[k] * t + k + ch);
      // A slow swell at 0.7 Hz moves the level between half and full.
      v *= 0.75 + 0.25 * std::sin(2 * M_PI * 0.7 * t);
      s.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
          static_cast<int16_t>(std::lround(v * 0.8 * peak * 32767.0));
    }
  }
  // Clicks: short bursts every 0.37 s.
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const size_t every = static_cast<size_t>(0.37 * sampleRate);
  // The 64-frame margin keeps the 48-frame burst inside the buffer; a signal too short for it gets
  // no clicks.
  for (size_t start = every / 2; start + 64 < frames; start += every) {
    for (size_t i = 0; i < 48; ++i) {
      for (int ch = 0; ch < channels; ++ch) {
        auto& x = s.samples[(start + i) * static_cast<size_t>(channels) + static_cast<size_t>(ch)];
        const double burst = noise(rng) * 0.2 * peak * 32767.0 * (1.0 - i / 48.0);
        x = static_cast<int16_t>(std::clamp(x + burst, -peak * 32767.0, peak * 32767.0));
      }
    }
  }
  return s;
}

PcmSignal MakeCorrelatedStereo(int32_t sampleRate, double seconds, double peak, uint32_t seed) {
  // The shares 0.85 and 0.15 add up to 1, so common plus or minus difference stays within `peak`.
  // Equal rate and length give both signals the same frame count, which the loop relies on.
  const PcmSignal common = MakeToneMixture(sampleRate, 1, seconds, peak * 0.85, seed);
  const PcmSignal difference = MakeToneMixture(sampleRate, 2, seconds, peak * 0.15, seed + 1);
  PcmSignal s;
  s.sampleRate = sampleRate;
  s.channels = 2;
  s.samples.resize(common.samples.size() * 2);
  for (size_t i = 0; i < common.samples.size(); ++i) {
    // Channel 1 of the difference has tones at 330, 1685 and 4400 Hz, apart from the common 220,
    // 1375 and 5100. With d added left and subtracted right, the half sum is the common part and
    // the half difference is d.
    const int32_t d = difference.samples[2 * i + 1];
    s.samples[2 * i] = static_cast<int16_t>(common.samples[i] + d);
    s.samples[2 * i + 1] = static_cast<int16_t>(common.samples[i] - d);
  }
  return s;
}

PcmSignal MakeMelody(int32_t sampleRate, int32_t channels, double seconds) {
  PcmSignal s;
  s.sampleRate = sampleRate;
  s.channels = channels;
  const size_t frames = static_cast<size_t>(seconds * sampleRate);
  s.samples.assign(frames * static_cast<size_t>(channels), 0);
  // A pentatonic tune, one note every quarter second.
  static const int kNotes[] = {0, 2, 4, 7, 9, 7, 4, 2, 0, 4, 7, 12, 9, 7, 4, 0};
  const size_t noteLength = static_cast<size_t>(0.25 * sampleRate);
  for (size_t i = 0; i < frames; ++i) {
    const size_t note = i / noteLength;
    const double pos = static_cast<double>(i % noteLength) / static_cast<double>(noteLength);
    // The table counts semitones above 330 Hz: an entry of 7 gives 330 * 2^(7/12), about 494 Hz.
    const double freq = 330.0 * std::pow(2.0, kNotes[note % 16] / 12.0);
    // The level rises over the first twentieth of a note and then decays to about 5 %, so the
    // frequency changes where the note is nearly silent.
    const double env = std::min(1.0, pos * 20.0) * std::exp(-3.0 * pos);
    const double t = static_cast<double>(i) / sampleRate;
    const double v = env * (0.6 * std::sin(2 * M_PI * freq * t) + 0.2 * std::sin(4 * M_PI * freq * t)) +
                     0.15 * std::sin(2 * M_PI * 110.0 * t);
    for (int ch = 0; ch < channels; ++ch)
      s.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
          static_cast<int16_t>(std::lround(v * 0.4 * 32767.0 * (ch ? 0.9 : 1.0)));
  }
  return s;
}

// Feeds the encoder frames of equal size, collects packets after each one and flushes at the end.
// Once the codec is set up, `ok` carries a failure past the loop to the common cleanup.
std::vector<uint8_t> EncodeMpegAudio(const PcmSignal& signal, const EncodeOptions& options) {
  std::vector<uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder_by_name(options.encoder.c_str());
  if (!codec) return out;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return out;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  // Takes the first format listed by the encoder that the copy loop below can fill. If there is
  // none, the format stays NONE and the codec is not opened.
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) {
      format = *f;
      break;
    }
  }
  ctx->sample_fmt = format;
  ctx->sample_rate = signal.sampleRate;
  av_channel_layout_default(&ctx->ch_layout, signal.channels);
  // Quality 0 is a valid VBR setting, so only negative values select constant bit rate. FFmpeg
  // expects the quality in lambda units, hence the factor.
  if (options.vbrQuality >= 0) {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * options.vbrQuality;
  } else {
    ctx->bit_rate = options.bitRate;
  }
  if (options.encoder == "libmp3lame") {
    av_opt_set_int(ctx->priv_data, "joint_stereo", options.jointStereo ? 1 : 0, 0);
    av_opt_set_int(ctx->priv_data, "reservoir", 1, 0);
  } else if (options.encoder == "libtwolame") {
    if (signal.channels == 2)
      av_opt_set(ctx->priv_data, "mode", options.jointStereo ? "joint_stereo" : "stereo", 0);
    // An encoder that refuses the option ends the call, so a caller asking for CRCs does not get a
    // stream without them.
    if (options.crc && av_opt_set_int(ctx->priv_data, "error_protection", 1, 0) < 0) {
      avcodec_free_context(&ctx);
      return out;
    }
  }
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool ok = format != AV_SAMPLE_FMT_NONE && avcodec_open2(ctx, codec, nullptr) == 0;
  if (ok) {
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    ok = frame && packet;
  }
  auto drain = [&]() {
    // An encoder may hold input back, so one frame can yield no packet or several.
    while (avcodec_receive_packet(ctx, packet) == 0) {
      out.insert(out.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  const size_t channels = static_cast<size_t>(signal.channels);
  const size_t total = signal.samples.size() / channels;
  // frame_size is set by avcodec_open2, so it can't be read earlier; 1152 serves an encoder that
  // reports none.
  const size_t step = ctx->frame_size > 0 ? static_cast<size_t>(ctx->frame_size) : 1152;
  for (size_t pos = 0; ok && pos < total; pos += step) {
    const size_t n = std::min(step, total - pos);
    // av_frame_unref resets the frame after each pass, so its properties and buffer have to be set
    // up again here.
    frame->nb_samples = static_cast<int>(step);
    frame->format = format;
    frame->sample_rate = signal.sampleRate;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    if (av_frame_get_buffer(frame, 0) != 0) {
      ok = false;
      break;
    }
    for (size_t i = 0; i < step; ++i) {
      for (size_t ch = 0; ch < channels; ++ch) {
        // The last frame is filled up with silence: 1000 samples left in a step of 1152 are
        // followed by 152 zeros.
        const int16_t v = i < n ? signal.samples[(pos + i) * channels + ch] : 0;
        switch (format) {
          case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(frame->data[0])[i * channels + ch] = v;
            break;
          case AV_SAMPLE_FMT_S16P:
            reinterpret_cast<int16_t*>(frame->data[ch])[i] = v;
            break;
          case AV_SAMPLE_FMT_FLTP:
            reinterpret_cast<float*>(frame->data[ch])[i] = static_cast<float>(v / 32768.0);
            break;
          default:
            reinterpret_cast<float*>(frame->data[0])[i * channels + ch] = static_cast<float>(v / 32768.0);
            break;
        }
      }
    }
    ok = avcodec_send_frame(ctx, frame) == 0;
    av_frame_unref(frame);
    if (ok) drain();
  }
  // The null frame marks the end of input and makes the encoder release the packets it still
  // holds; without it the tail would be lost.
  if (ok && avcodec_send_frame(ctx, nullptr) == 0) drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  // Packets gathered before a failed frame are dropped rather than returned as a shortened stream.
  if (!ok) out.clear();
  return out;
}

namespace {

using BitWriter = MpegBitWriter;

constexpr int16_t kLayer1Rates[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};
constexpr int32_t kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// Sizes count in slots of four bytes, and the division drops its fraction before the
// multiplication. At 448 kbit/s and 44100 Hz that is 121 slots, or 484 bytes; padding adds one
// slot, giving 488.
int Layer1FrameBytes(bool lsf, uint8_t rateIndex, uint8_t bitrateIndex, bool padding) {
  const int br = kLayer1Rates[lsf ? 0 : 1][bitrateIndex];
  return (12000 * br / kRates[lsf ? 0 : 1][rateIndex] + (padding ? 1 : 0)) * 4;
}

}  // namespace

// A zero byte is appended whenever the position reaches a byte boundary, so only one bits need
// setting. Putting 5 in 3 bits and then 1 in 1 bit leaves 1011 in the upper half of the byte. Bits
// of `value` above `bits` are ignored.
void MpegBitWriter::Put(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    if ((pos_ & 7) == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (pos_ & 7));
    ++pos_;
  }
}

std::vector<uint8_t> WriteLayer3Frame(const Layer3Frame& f) {
  static const int16_t kRates3[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  BitWriter w;
  w.Put(0xFFF, 12);
  w.Put(f.lsf ? 0 : 1, 1);
  w.Put(1, 2);  // layer III
  w.Put(f.crc ? 0 : 1, 1);
  w.Put(f.bitrateIndex, 4);
  w.Put(f.rateIndex, 2);
  w.Put(f.padding ? 1 : 0, 1);
  w.Put(0, 1);
  w.Put(f.mode, 2);
  w.Put(f.modeExt, 2);
  w.Put(0, 4);
  if (f.crc) w.Put(0, 16);
  const int channels = f.mode == 3 ? 1 : 2;
  const int granules = f.lsf ? 1 : 2;
  w.Put(f.mainDataBegin, f.lsf ? 8 : 9);
  // These filler bits bring the side information to whole bytes, so main data can be appended
  // bytewise. With scfsi and 59 bits per granule and channel, MPEG-1 stereo takes 9 + 3 + 8 + 236
  // = 256 bits and mono 9 + 5 + 4 + 118 = 136.
  w.Put(0, f.lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
  if (!f.lsf)
    for (int ch = 0; ch < channels; ++ch) w.Put(f.scfsi[ch], 4);
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const Layer3Granule& g = f.granules[gr][ch];
      w.Put(g.part23Length, 12);
      w.Put(g.bigValues, 9);
      w.Put(g.globalGain, 8);
      w.Put(g.scalefacCompress, f.lsf ? 9 : 4);
      w.Put(g.windowSwitching ? 1 : 0, 1);
      // Both branches write 22 bits, so the side information has the same length for either kind
      // of window.
      if (g.windowSwitching) {
        w.Put(g.blockType, 2);
        w.Put(g.mixedBlock ? 1 : 0, 1);
        w.Put(g.tableSelect[0], 5);
        w.Put(g.tableSelect[1], 5);
        for (int i = 0; i < 3; ++i) w.Put(g.subblockGain[i], 3);
      } else {
        for (int i = 0; i < 3; ++i) w.Put(g.tableSelect[i], 5);
        w.Put(g.region0Count, 4);
        w.Put(g.region1Count, 3);
      }
      if (!f.lsf) w.Put(g.preflag ? 1 : 0, 1);
      w.Put(g.scalefacScale ? 1 : 0, 1);
      w.Put(g.count1Table ? 1 : 0, 1);
    }
  }
  std::vector<uint8_t> bytes = w.Bytes();
  static const int32_t kRatesHz[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding.
  int size = 144000 * kRates3[f.lsf ? 0 : 1][f.bitrateIndex] / kRatesHz[f.lsf ? 0 : 1][f.rateIndex];
  // A lower-rate frame has one granule instead of two and so half the size: 80 kbit/s at 22050 Hz
  // gives 522, then 261 bytes.
  if (f.lsf) size >>= 1;
  size += f.padding ? 1 : 0;
  // With bitrateIndex 0 the size comes to 0 or 1, so there is no room and only the header and side
  // information are returned.
  const size_t room = static_cast<size_t>(size) > bytes.size() ? static_cast<size_t>(size) - bytes.size() : 0;
  for (size_t i = 0; i < room; ++i) bytes.push_back(i < f.mainData.size() ? f.mainData[i] : 0);
  return bytes;
}

bool WriteSampleMusic(const std::string& dir) {
  const std::string folder = dir + "/MUSIC/DIGITAL";
  if (!platform::MakeDirectories(folder)) return false;
  EncodeOptions options;
  options.encoder = "libmp3lame";
  options.bitRate = 128000;
  options.jointStereo = true;
  // Four seconds are exactly one pass through the sixteen notes, so the loop point falls between
  // two notes.
  const std::vector<uint8_t> mp3 = EncodeMpegAudio(MakeMelody(44100, 2, 4.0), options);
  if (mp3.empty()) return false;
  // Every track the client may ask for, each the one sample tune: the login
  // screen's track 0 plays for everyone; the others where the account's
  // features allow digital music (elsewhere the MIDI files play).
  std::string config = "# Digital music: a track index, then its files in this folder.\r\n";
  for (int track = 0; track < kMusicTrackCount; ++track)
    config += std::to_string(track) + " sample,loop\r\n";
  // The tune is written first; if that fails, no CONFIG.TXT is written that would name it.
  return WriteBytes(folder + "/sample.mp3", mp3) && WriteText(folder + "/CONFIG.TXT", config);
}

// Takes bits from the top of each byte down. Passing an earlier result as `crc` continues the sum
// over a separate range, as WriteLayer1Frame does.
uint16_t MpegCrc16(const std::vector<uint8_t>& bytes, size_t firstBit, size_t bits, uint16_t crc) {
  for (size_t i = firstBit; i < firstBit + bits; ++i) {
    const int bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
    const int top = (crc >> 15) & 1;
    crc = static_cast<uint16_t>(crc << 1);
    if (top ^ bit) crc ^= 0x8005;
  }
  return crc;
}

std::vector<uint8_t> WriteLayer1Frame(const Layer1Frame& f) {
  BitWriter w;
  w.Put(0xFFF, 12);
  w.Put(f.lsf ? 0 : 1, 1);
  w.Put(3, 2);  // layer I
  w.Put(f.crc ? 0 : 1, 1);
  w.Put(f.bitrateIndex, 4);
  w.Put(f.rateIndex, 2);
  w.Put(f.padding ? 1 : 0, 1);
  w.Put(0, 1);
  w.Put(f.mode, 2);
  w.Put(f.modeExt, 2);
  w.Put(0, 4);
  // Holds the place of the CRC, which can be computed only once the allocations are written.
  if (f.crc) w.Put(0, 16);
  const int channels = f.mode == 3 ? 1 : 2;
  // From this subband on, joint stereo shares allocations and codes between the channels: modeExt
  // 1 gives 8. Other modes share nothing.
  const int bound = f.mode == 1 ? (f.modeExt + 1) * 4 : 32;
  const size_t allocStart = w.Position();
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound) {
      for (int ch = 0; ch < channels; ++ch) w.Put(f.alloc[ch][sb], 4);
    } else {
      w.Put(f.alloc[0][sb], 4);
    }
  }
  const size_t allocBits = w.Position() - allocStart;
  auto allocOf = [&](int ch, int sb) { return sb < bound ? f.alloc[ch][sb] : f.alloc[0][sb]; };
  // Scale factors stay separate for each channel even where the allocation is shared.
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (allocOf(ch, sb)) w.Put(f.scale[ch][sb], 6);
  // An allocation of a means codes of a + 1 bits, and 0 means the subband is left out.
  for (int block = 0; block < 12; ++block) {
    for (int sb = 0; sb < 32; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < channels; ++ch)
          if (f.alloc[ch][sb]) w.Put(f.codes[block][ch][sb], f.alloc[ch][sb] + 1);
      } else if (f.alloc[0][sb]) {
        w.Put(f.codes[block][0][sb], f.alloc[0][sb] + 1);
      }
    }
  }
  std::vector<uint8_t> bytes = w.Bytes();
  bytes.resize(static_cast<size_t>(Layer1FrameBytes(f.lsf, f.rateIndex, f.bitrateIndex, f.padding)), 0);
  // The sum covers the last two header bytes and then the allocation bits, leaving out the scale
  // factors and samples. It goes right after the four header bytes.
  if (f.crc) {
    uint16_t crc = MpegCrc16(bytes, 16, 16);
    crc = MpegCrc16(bytes, allocStart, allocBits, crc);
    bytes[4] = static_cast<uint8_t>(crc >> 8);
    bytes[5] = static_cast<uint8_t>(crc);
  }
  return bytes;
}

std::vector<uint8_t> MakeLayer1Stream(bool lsf, uint8_t rateIndex, uint8_t bitrateIndex, uint8_t mode,
                                      uint8_t modeExt, bool crc, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  const int channels = mode == 3 ? 1 : 2;
  const int bound = mode == 1 ? (modeExt + 1) * 4 : 32;
  // What remains for allocations, scale factors and codes: 484 bytes without a CRC leave 3872 - 32
  // = 3840 bits.
  const int budget = Layer1FrameBytes(lsf, rateIndex, bitrateIndex, false) * 8 - 32 - (crc ? 16 : 0);
  // Slowly changing per-subband levels give a signal with some continuity.
  double phase[2][32];
  // The phases live outside the frame loop, so each subband's sine runs on across frame borders.
  for (auto& row : phase)
    for (double& p : row) p = std::uniform_real_distribution<double>(0, 6.28)(rng);
  for (int n = 0; n < frames; ++n) {
    Layer1Frame f;
    f.lsf = lsf;
    f.rateIndex = rateIndex;
    f.bitrateIndex = bitrateIndex;
    f.mode = mode;
    f.modeExt = modeExt;
    f.crc = crc;
    // Allocations take their bits even when zero: plain stereo starts at 4 * 64 = 256.
    int used = 4 * (bound * channels + (32 - bound));
    // Give bits to random subbands (mostly low ones) while they fit.
    for (int tries = 0; tries < 400; ++tries) {
      const int sb = std::min(31, static_cast<int>(std::abs(std::normal_distribution<double>(0, 9)(rng))));
      const int ch = (sb < bound && channels == 2) ? static_cast<int>(rng() & 1) : 0;
      const int a = f.alloc[ch][sb];
      if (a >= 14) continue;
      const int shareCount = 1;  // a shared subband's codes are written once
      // The first step brings scale factors and twelve 2-bit codes, 6 + 24 = 30 bits, or 36 for a
      // shared subband with its two scale factors. Each later step widens twelve codes by one bit.
      const int cost = (a == 0 ? (sb < bound ? 6 : 6 * channels) + 12 * 2 : 12) * shareCount;
      if (used + cost > budget) continue;
      used += cost;
      f.alloc[ch][sb] = static_cast<uint8_t>(a + 1);
    }
    for (int sb = 0; sb < 32; ++sb) {
      for (int ch = 0; ch < channels; ++ch) {
        // Quiet levels: the 32 subbands together stay well below full scale.
        f.scale[ch][sb] = static_cast<uint8_t>(std::uniform_int_distribution<int>(18, 40)(rng));
        const int a = sb < bound ? f.alloc[ch][sb] : f.alloc[0][sb];
        if (!a) continue;
        const int nb = a + 1;
        const int maxCode = (1 << nb) - 2;  // all ones is not a valid code
        for (int block = 0; block < 12; ++block) {
          phase[ch][sb] += 0.3 + 0.05 * sb;
          const double x = std::sin(phase[ch][sb]) * 0.9 + std::uniform_real_distribution<double>(-0.1, 0.1)(rng);
          // Maps -1..1 onto 0..maxCode. With an allocation of 1 the codes are 2 bits wide and run
          // from 0 to 2, so silence becomes 1.
          const int code = static_cast<int>(std::lround((x + 1.0) * 0.5 * maxCode));
          f.codes[block][ch][sb] = static_cast<uint16_t>(std::clamp(code, 0, maxCode));
        }
      }
    }
    const auto bytes = WriteLayer1Frame(f);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace testsupport
