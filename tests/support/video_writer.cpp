/*
 * Encodes a list of flat colours as FFV1 frames, with an optional 440 Hz stereo tone as 16-bit
 * PCM, and muxes both into one Matroska file. WriteVideoClip sets up the streams and writes the
 * header, then pushes frames into the encoders while Drain carries the finished packets on to the
 * muxer. One frame and one packet object are reused throughout. After the first failure ok stays
 * false, which skips the remaining steps but still reaches the cleanup at the end.
 */
#include "tests/support/video_writer.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace testsupport {
namespace {

// Owns the codec context and frees it; the stream belongs to the format context and goes with it.
// A context that was never made stays null, which avcodec_free_context accepts.
struct Encoder {
  AVCodecContext* ctx = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&ctx); }
};

bool Drain(AVFormatContext* out, Encoder& e, AVPacket* packet) {
  int got = 0;
  while ((got = avcodec_receive_packet(e.ctx, packet)) == 0) {
    // The muxer may choose its own stream time base when the header is written. With millisecond
    // units, frame 3 at 15 frames per second goes from 3 to 200.
    av_packet_rescale_ts(packet, e.ctx->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) return false;
  }
  // Wanting more input and being fully flushed are the two normal ends of the loop; other codes
  // are failures.
  return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
}

}  // namespace

bool WriteVideoClip(const std::string& path, const VideoClipShape& clip) {
  if (clip.colours.empty() || clip.width <= 0 || clip.height <= 0 || clip.framesPerSecond <= 0)
    return false;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0 || !out)
    return false;
  bool ok = true;
  Encoder video, audio;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
  ok = ffv1 && packet && frame;
  if (ok) {
    video.ctx = avcodec_alloc_context3(ffv1);
    video.stream = avformat_new_stream(out, nullptr);
    ok = video.ctx && video.stream;
  }
  if (ok) {
    video.ctx->width = clip.width;
    video.ctx->height = clip.height;
    // One native 32-bit word per pixel with the top byte unused, so 0xRRGGBB can be stored as it
    // is.
    video.ctx->pix_fmt = AV_PIX_FMT_0RGB32;
    video.ctx->time_base = AVRational{1, clip.framesPerSecond};
    video.ctx->framerate = AVRational{clip.framesPerSecond, 1};
    video.ctx->thread_count = 1;
    // Matroska keeps codec setup data in its track header, so the encoder must be told before it
    // is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) video.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(video.ctx, ffv1, nullptr) == 0 &&
         avcodec_parameters_from_context(video.stream->codecpar, video.ctx) >= 0;
    video.stream->time_base = video.ctx->time_base;
    video.stream->avg_frame_rate = video.ctx->framerate;
  }
  const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  if (ok && clip.soundSeconds > 0) {
    audio.ctx = pcm ? avcodec_alloc_context3(pcm) : nullptr;
    audio.stream = avformat_new_stream(out, nullptr);
    ok = audio.ctx && audio.stream;
    if (ok) {
      audio.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
      audio.ctx->sample_rate = 22050;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      av_channel_layout_copy(&audio.ctx->ch_layout, &stereo);
      audio.ctx->time_base = AVRational{1, 22050};
      ok = avcodec_open2(audio.ctx, pcm, nullptr) == 0 &&
           avcodec_parameters_from_context(audio.stream->codecpar, audio.ctx) >= 0;
      audio.stream->time_base = audio.ctx->time_base;
    }
  }
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(out, nullptr) >= 0;
  // The sound first: the clip's whole track in blocks of 1024 samples.
  if (ok && audio.ctx) {
    // Half a second gives 11025 samples: ten blocks of 1024 and a last one of 785.
    const int64_t total = int64_t(clip.soundSeconds * 22050);
    for (int64_t at = 0; ok && at < total; at += 1024) {
      // The encoder may still hold the last buffer, so each block gets a fresh one. This also
      // resets the fields, hence their setting again below.
      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_S16;
      frame->sample_rate = 22050;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      av_channel_layout_copy(&frame->ch_layout, &stereo);
      frame->nb_samples = int(std::min<int64_t>(1024, total - at));
      ok = av_frame_get_buffer(frame, 0) >= 0;
      if (!ok) break;
      auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
      // The phase comes from the absolute sample number, so the tone runs on without a click
      // between blocks.
      for (int i = 0; i < frame->nb_samples; ++i)
        s[2 * i] = s[2 * i + 1] =
            int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(at + i) / 22050.0));
      frame->pts = at;
      ok = avcodec_send_frame(audio.ctx, frame) == 0 && Drain(out, audio, packet);
    }
    // A null frame tells the encoder that the input has ended; Drain then collects what it held
    // back.
    ok = ok && avcodec_send_frame(audio.ctx, nullptr) == 0 && Drain(out, audio, packet);
  }
  for (size_t i = 0; ok && i < clip.colours.size(); ++i) {
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_0RGB32;
    frame->width = clip.width;
    frame->height = clip.height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
    if (!ok) break;
    for (int32_t row = 0; row < clip.height; ++row) {
      // Rows may be padded for alignment, so each one starts at a multiple of linesize and not of
      // the width.
      auto* p = reinterpret_cast<uint32_t*>(frame->data[0] + int64_t(row) * frame->linesize[0]);
      for (int32_t col = 0; col < clip.width; ++col) p[col] = clip.colours[i] & 0xFFFFFF;
    }
    frame->pts = int64_t(i);
    ok = avcodec_send_frame(video.ctx, frame) == 0 && Drain(out, video, packet);
  }
  ok = ok && avcodec_send_frame(video.ctx, nullptr) == 0 && Drain(out, video, packet);
  if (ok) ok = av_write_trailer(out) == 0;
  // Freeing the format context does not close the file, and pb is null when opening was never
  // reached.
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  av_frame_free(&frame);
  av_packet_free(&packet);
  return ok;
}

}  // namespace testsupport
