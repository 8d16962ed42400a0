// The FFmpeg video backend: libavformat demuxes, libavcodec decodes,
// libswscale converts (and doubles) into the 16-bit buffer, libswresample
// turns the sound into the sound service's format for a streaming buffer.
//
// The file is outside input: it is opened through the "file" protocol
// alone, only demuxers of self-contained containers are allowed (none that
// follows references to other files or URLs), and the picture's size is
// checked before anything is allocated for it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace platform {
namespace {

// Containers that hold their streams themselves. Playlists, concatenation
// lists, image sequences and manifests are left out on purpose.
constexpr const char* kAllowedDemuxers =
    "matroska,webm,nut,avi,mov,mp4,m4a,3gp,3g2,mj2,bink,mpeg,mpegts,mpegvideo,ogg,flv,ivf,"
    "h264,hevc,m4v";

// Atomic because FFmpeg may log from any thread while SetVideoLogSink swaps the sink.
std::atomic<VideoLogSink> g_logSink{nullptr};

// FFmpeg's levels grow as messages get less severe, so everything above AV_LOG_WARNING is dropped.
// The argument list is copied first because formatting consumes it, and a message longer than the
// 1024-byte buffer is cut.
void LogCallback(void* avcl, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  VideoLogSink sink = g_logSink.load();
  if (!sink) return;
  char line[1024];
  int prefix = 1;
  va_list copy;
  va_copy(copy, args);
  av_log_format_line(avcl, level, format, copy, line, sizeof line, &prefix);
  va_end(copy);
  sink(line);
}

// FFmpeg's log callback is global to the process, so it is set once, however many decoders are
// opened. The sink is looked up per message and can therefore be set before or after this.
void InstallLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

// Sound of the video: 16-bit stereo at this rate in a ring of two seconds.
constexpr int32_t kSoundRate = 22050;
// Two channels of 2 bytes make 4 bytes a sample frame, so the ring is 22050 * 4 * 2 = 176400
// bytes.
constexpr uint32_t kSoundRingBytes = kSoundRate * 4 * 2;

// One open video at a time. DecodeNext pulls packets until a picture is ready, parks it in shown_
// and passes the sound packets it meets to QueueSound, so sound advances only as pictures are
// decoded. CopyTo can then draw the parked picture as often as needed.
class FFmpegVideoDecoder : public VideoDecoder {
 public:
  ~FFmpegVideoDecoder() override { Close(); }

  // Returns 0 or an error code. Each failure after the file is open goes through Fail, which
  // releases whatever was built so far. The sound device has to be set before this call, because
  // OpenSound looks for it here and nowhere else.
  int32_t Open(const std::string& path) override {
    InstallLog();
    Close();
    if (path.empty()) return kVideoOpenFailed;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAllowedDemuxers, 0);
    // Client paths may use either separator and differ in case.
    const std::string url = "file:" + ResolvePath(path);
    const int opened = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
      // On failure avformat_open_input has already freed the context, so there is nothing left to
      // close.
      format_ = nullptr;
      return kVideoOpenFailed;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) return Fail(kVideoOpenFailed);
    videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) return Fail(kVideoOpenFailed);
    AVStream* stream = format_->streams[videoIndex_];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0) return Fail(kVideoOpenFailed);
    if (par->width > kMaxVideoSide || par->height > kMaxVideoSide) return Fail(kVideoTooLarge);
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return Fail(kVideoOpenFailed);
    video_ = avcodec_alloc_context3(codec);
    if (!video_ || avcodec_parameters_to_context(video_, par) < 0) return Fail(kVideoOpenFailed);
    // Has to be set before avcodec_open2; with one thread the decoder starts no workers of its
    // own.
    video_->thread_count = 1;
    if (avcodec_open2(video_, codec, nullptr) < 0) return Fail(kVideoOpenFailed);
    width_ = par->width;
    height_ = par->height;
    // The container's own frame rate first: an average over a short clip
    // is skewed by the last frame's missing duration.
    AVRational rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->avg_frame_rate;
    // No usable rate, or one above 1000 frames a second, which is more likely a time base than a
    // picture rate: 90000/1 becomes 15/1, while 30000/1001 (about 29.97) is kept.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000) rate = AVRational{15, 1};
    rateNum_ = rate.num;
    rateDen_ = rate.den;
    // nb_frames is 0 when the container does not tell, and a count that would not fit in 32 bits
    // is also reported as 0, meaning unknown.
    total_ = stream->nb_frames > 0 && stream->nb_frames < INT32_MAX ? int32_t(stream->nb_frames)
                                                                     : 0;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    shown_ = av_frame_alloc();
    if (!packet_ || !frame_ || !shown_) return Fail(kVideoOpenFailed);
    OpenSound();
    return 0;
  }

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  int32_t FrameTotal() const override { return total_; }
  void FrameRate(int32_t& num, int32_t& den) const override {
    num = rateNum_;
    den = rateDen_;
  }

  // Asks the decoder for a picture first and reads another packet only when it answers EAGAIN,
  // since one packet may yield no picture or several. Returns false at the end or on a decoding
  // error, and ended_ keeps it false until the next Open. The last picture stays in shown_ even
  // then.
  bool DecodeNext() override {
    if (!video_ || ended_) return false;
    for (;;) {
      const int got = avcodec_receive_frame(video_, frame_);
      if (got == 0) {
        // A frame whose size changed mid-stream is not shown.
        if (frame_->width != width_ || frame_->height != height_) {
          av_frame_unref(frame_);
          continue;
        }
        // av_frame_move_ref overwrites its target without releasing it, so the old picture must be
        // dropped first or its buffers leak. The move itself copies no pixels.
        av_frame_unref(shown_);
        av_frame_move_ref(shown_, frame_);
        hasFrame_ = true;
        return true;
      }
      if (got != AVERROR(EAGAIN)) {
        ended_ = true;
        return false;
      }
      // No more input will come once draining has begun, so a decoder that still asks for some
      // would otherwise keep this loop running forever.
      if (draining_) {
        ended_ = true;
        return false;
      }
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        draining_ = true;
        // A null packet tells the decoder that the input is over; it then hands out the pictures
        // it held back for reordering, and after them the end-of-file code.
        avcodec_send_packet(video_, nullptr);
        continue;
      }
      if (packet_->stream_index == videoIndex_) {
        // A rejected packet ends the video only while no picture has been decoded yet. Later on it
        // is skipped, and decoding goes on with the next packet.
        if (avcodec_send_packet(video_, packet_) < 0 && !hasFrame_) {
          av_packet_unref(packet_);
          ended_ = true;
          return false;
        }
      } else if (packet_->stream_index == audioIndex_) {
        QueueSound(packet_);
      }
      av_packet_unref(packet_);
    }
  }

  // Draws the current picture with its top left corner at pixel (x, y), or returns false without
  // drawing when it would not fit whole. The pitch is in bytes and a pixel takes 2: a 320x240
  // picture doubled at x = 0 needs a pitch of at least 1280 and, at y = 0, 480 rows. The sums are
  // made in 64 bits so that a large x or y cannot wrap past the check.
  bool CopyTo(uint16_t* dest, int32_t pitchBytes, int32_t rows, int32_t x, int32_t y,
              bool doubled, bool use565) override {
    if (!hasFrame_ || !dest) return false;
    const int32_t scale = doubled ? 2 : 1;
    const int32_t w = width_ * scale, h = height_ * scale;
    if (x < 0 || y < 0 || pitchBytes <= 0 || int64_t(x) + w > pitchBytes / 2 ||
        int64_t(y) + h > rows)
      return false;
    const AVPixelFormat target = use565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
    // Returns the same context while sizes and formats stay the same, and otherwise frees it and
    // makes a new one, so scaler_ must take the result each time. SWS_POINT repeats pixels instead
    // of blending them.
    scaler_ = sws_getCachedContext(scaler_, width_, height_, AVPixelFormat(shown_->format), w, h,
                                   target, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(dest) + int64_t(y) * pitchBytes + x * 2,
                          nullptr, nullptr, nullptr};
    int strides[4] = {pitchBytes, 0, 0, 0};
    return sws_scale(scaler_, shown_->data, shown_->linesize, 0, height_, planes, strides) == h;
  }

  void SetSoundDevice(SoundDevice* device) override { device_ = device; }

 private:
  int32_t Fail(int32_t code) {
    Close();
    return code;
  }

  // Puts everything back to the state before Open, at any stage of a half-finished one: the FFmpeg
  // free calls accept null and, apart from sws_freeContext, clear the pointer they are given. The
  // sound is stopped before its buffer is released. device_ is kept for the next Open.
  void Close() {
    if (sound_) sound_->Stop();
    sound_.reset();
    swr_free(&resampler_);
    avcodec_free_context(&audio_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&shown_);
    av_frame_free(&frame_);
    av_frame_free(&audioFrame_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    if (format_) avformat_close_input(&format_);
    format_ = nullptr;
    videoIndex_ = audioIndex_ = -1;
    width_ = height_ = total_ = 0;
    hasFrame_ = ended_ = draining_ = false;
    soundWrite_ = 0;
    soundStarted_ = false;
  }

  // Without a device, or when anything fails, the picture plays alone.
  void OpenSound() {
    if (!device_) return;
    audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (audioIndex_ < 0) return;
    const AVCodecParameters* par = format_->streams[audioIndex_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return NoSound();
    audio_ = avcodec_alloc_context3(codec);
    if (!audio_ || avcodec_parameters_to_context(audio_, par) < 0 ||
        avcodec_open2(audio_, codec, nullptr) < 0)
      return NoSound();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kSoundRate,
                            &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(resampler_) < 0)
      return NoSound();
    audioFrame_ = av_frame_alloc();
    sound_ = device_->CreateBuffer(2, kSoundRate, kSoundRingBytes);
    if (!audioFrame_ || !sound_) return NoSound();
  }

  // Resetting audioIndex_ makes DecodeNext discard the sound packets, and the picture goes on
  // without them.
  void NoSound() {
    swr_free(&resampler_);
    avcodec_free_context(&audio_);
    sound_.reset();
    audioIndex_ = -1;
  }

  // Decodes one sound packet, converts it to 16-bit stereo at kSoundRate and appends it to the
  // ring.
  void QueueSound(const AVPacket* packet) {
    if (!audio_ || !sound_ || avcodec_send_packet(audio_, packet) < 0) return;
    while (avcodec_receive_frame(audio_, audioFrame_) == 0) {
      // An upper bound that includes samples the resampler still holds from earlier calls;
      // swr_convert returns the true count. A frame that could give a second of sound or more is
      // skipped.
      const int outMax = swr_get_out_samples(resampler_, audioFrame_->nb_samples);
      if (outMax > 0 && outMax < kSoundRate) {
        std::vector<int16_t> pcm(size_t(outMax) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
        const int n = swr_convert(resampler_, out, outMax,
                                  const_cast<const uint8_t**>(audioFrame_->extended_data),
                                  audioFrame_->nb_samples);
        if (n > 0) Write(std::span<const uint8_t>(out[0], size_t(n) * 4));
      }
      av_frame_unref(audioFrame_);
    }
  }

  // Copies into the ring at soundWrite_, in two parts when the data runs over the end. With the
  // cursor at 176000, 800 bytes go 400 to the end and 400 to the start, and the cursor becomes
  // 400. When the lock fails the bytes are dropped and the cursor stays.
  void Write(std::span<const uint8_t> bytes) {
    if (bytes.size() > kSoundRingBytes) bytes = bytes.first(kSoundRingBytes);
    std::span<uint8_t> a, b;
    if (!sound_->Lock(soundWrite_, uint32_t(bytes.size()), a, b)) return;
    std::memcpy(a.data(), bytes.data(), a.size());
    if (!b.empty()) std::memcpy(b.data(), bytes.data() + a.size(), b.size());
    sound_->Unlock();
    soundWrite_ = uint32_t((soundWrite_ + bytes.size()) % kSoundRingBytes);
    // Playback starts only after the first bytes are in the ring; a failed start is tried again at
    // the next write.
    if (!soundStarted_) soundStarted_ = sound_->Play(true);
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  // frame_ receives from the decoder, while shown_ holds the last accepted picture, so a failed or
  // rejected decode leaves the visible one alone.
  AVFrame* shown_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  int videoIndex_ = -1, audioIndex_ = -1;
  int32_t width_ = 0, height_ = 0, total_ = 0, rateNum_ = 15, rateDen_ = 1;
  bool hasFrame_ = false, ended_ = false, draining_ = false;
  // Not owned; it has to outlive its use here.
  SoundDevice* device_ = nullptr;
  std::unique_ptr<SoundBuffer> sound_;
  uint32_t soundWrite_ = 0;
  bool soundStarted_ = false;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateFFmpegVideoDecoder() {
  return std::make_unique<FFmpegVideoDecoder>();
}

void SetVideoLogSink(VideoLogSink sink) { g_logSink.store(sink); }

}  // namespace platform
