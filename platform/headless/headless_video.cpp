// The headless video backend: any file that exists plays as a blank clip of
// fixed length, so the video screens run their course without a decoder.
#include <cstring>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/video.h"

namespace platform {
namespace {

class HeadlessVideoDecoder : public VideoDecoder {
 public:
  // A failed open returns before touching the state, so a clip opened earlier stays open at its
  // position. A successful one rewinds to before the first frame.
  int32_t Open(const std::string& path) override {
    if (path.empty() || !FileExists(path)) return kVideoOpenFailed;
    open_ = true;
    decoded_ = 0;
    return 0;
  }
  int32_t Width() const override { return open_ ? 320 : 0; }
  int32_t Height() const override { return open_ ? 160 : 0; }
  int32_t FrameTotal() const override { return open_ ? kHeadlessClipFrames : 0; }
  void FrameRate(int32_t& num, int32_t& den) const override {
    num = kHeadlessClipRate;
    den = 1;
  }
  // Advances a counter only: after an open it returns true kHeadlessClipFrames times, then false
  // until the next Open.
  bool DecodeNext() override {
    if (!open_ || decoded_ >= kHeadlessClipFrames) return false;
    ++decoded_;
    return true;
  }
  bool CopyTo(uint16_t* dest, int32_t pitchBytes, int32_t rows, int32_t x, int32_t y,
              bool doubled, bool) override {
    // There is no picture to copy until DecodeNext has succeeded once since the open.
    if (!open_ || decoded_ == 0 || !dest) return false;
    const int32_t scale = doubled ? 2 : 1;
    const int32_t w = Width() * scale, h = Height() * scale;
    // The pitch is in bytes and a pixel takes two, hence the halving. A doubled clip is 640 by
    // 320, so at x = 0 it needs a pitch of at least 1280 bytes, and at x = 1 that pitch is
    // refused. The 64-bit sums keep a large x or y from overflowing past the test.
    if (x < 0 || y < 0 || pitchBytes < 0 || int64_t(x) + w > pitchBytes / 2 ||
        int64_t(y) + h > rows)
      return false;
    for (int32_t row = 0; row < h; ++row)
      std::memset(reinterpret_cast<uint8_t*>(dest) + int64_t(y + row) * pitchBytes + x * 2, 0,
                  size_t(w) * 2);
    return true;
  }
  void SetSoundDevice(SoundDevice*) override {}

 private:
  bool open_ = false;
  int32_t decoded_ = 0;
};

// While this is false g_backend is ignored, which is why ResetVideoBackend need not restore it.
bool g_backendChosen = false;
VideoBackend g_backend = VideoBackend::Headless;

}  // namespace

std::unique_ptr<VideoDecoder> CreateHeadlessVideoDecoder() {
  return std::make_unique<HeadlessVideoDecoder>();
}

// Without an explicit choice the answer follows the display at each call and is not stored.
VideoBackend GetVideoBackend() {
  if (g_backendChosen) return g_backend;
  return GetDisplay().IsHeadless() ? VideoBackend::Headless : VideoBackend::FFmpeg;
}

void SetVideoBackend(VideoBackend backend) {
  g_backendChosen = true;
  g_backend = backend;
}

void ResetVideoBackend() { g_backendChosen = false; }

std::unique_ptr<VideoDecoder> CreateVideoDecoder(VideoBackend backend) {
  return backend == VideoBackend::FFmpeg ? CreateFFmpegVideoDecoder()
                                         : CreateHeadlessVideoDecoder();
}

}  // namespace platform
