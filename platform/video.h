// The video service: opens a video file, decodes its frames one after the
// other and copies the current one into a 16-bit buffer at a place, at its
// own size or doubled, in 555 or 565. Two backends: FFmpeg's libraries
// (libavformat, libavcodec, libswscale, libswresample) and a headless one
// that plays a blank clip of fixed length for any file that exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SoundDevice;

enum class VideoBackend { Headless, FFmpeg };

// What Open answers besides 0.
inline constexpr int32_t kVideoOpenFailed = -2;   // missing, unreadable or refused
inline constexpr int32_t kVideoTooLarge = -3;     // a picture beyond the size limit

// Pictures beyond this many pixels a side are refused before anything is
// allocated for them.
inline constexpr int32_t kMaxVideoSide = 2048;

// The headless clip: 200 black frames at 15 a second.
inline constexpr int32_t kHeadlessClipFrames = 200;
inline constexpr int32_t kHeadlessClipRate = 15;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // 0, or one of the failures above.
  virtual int32_t Open(const std::string& path) = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Frames in the file; 0 when the container does not say.
  virtual int32_t FrameTotal() const = 0;
  // The frame rate as a fraction (frames per second = num / den).
  virtual void FrameRate(int32_t& num, int32_t& den) const = 0;
  // Decodes the next frame; false at the end of the stream (or on an error
  // that ends it).
  virtual bool DecodeNext() = 0;
  // Copies the last decoded frame into `dest` (rows of `pitchBytes`, `rows`
  // of them) at (x, y), doubled in both directions when `doubled`. False,
  // with nothing written, when the picture does not fit.
  virtual bool CopyTo(uint16_t* dest, int32_t pitchBytes, int32_t rows, int32_t x, int32_t y,
                      bool doubled, bool use565) = 0;
  // The sound of the video plays on `device` from here on (null: silent).
  virtual void SetSoundDevice(SoundDevice* device) = 0;
};

// The backend a new decoder uses: FFmpeg unless the display is headless,
// or what a test chose.
VideoBackend GetVideoBackend();
// Tests choose a backend; Default restores the choice by display.
void SetVideoBackend(VideoBackend backend);
void ResetVideoBackend();

std::unique_ptr<VideoDecoder> CreateVideoDecoder(VideoBackend backend);
std::unique_ptr<VideoDecoder> CreateHeadlessVideoDecoder();
std::unique_ptr<VideoDecoder> CreateFFmpegVideoDecoder();

// Where FFmpeg's log lines go (one line at a time); null drops them.
using VideoLogSink = void (*)(const char* line);
void SetVideoLogSink(VideoLogSink sink);

}  // namespace platform
