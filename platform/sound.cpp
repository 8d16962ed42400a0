#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

float AttenuationToAmplitude(int32_t volume) {
  if (volume <= kVolumeSilent) return 0.0f;
  if (volume >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// ---- buffers ---------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice& device, int32_t channels, uint32_t rate, uint32_t bytes)
    : device_(device), channels_(channels), rate_(rate), bytes_(bytes, 0) {}

SoundBuffer::~SoundBuffer() {
  std::lock_guard lock(device_.mixer_);
  auto& list = device_.buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, std::span<uint8_t>& first,
                       std::span<uint8_t>& second) {
  first = {};
  second = {};
  const uint32_t size = Size();
  if (offset >= size || bytes > size) return false;
  device_.mixer_.lock();
  if (lost_ || locked_) {
    device_.mixer_.unlock();
    return false;
  }
  locked_ = true;
  const uint32_t head = std::min(bytes, size - offset);
  first = std::span<uint8_t>(bytes_.data() + offset, head);
  if (head < bytes) second = std::span<uint8_t>(bytes_.data(), bytes - head);
  return true;
}

void SoundBuffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  device_.mixer_.unlock();
}

bool SoundBuffer::Play(bool looping) {
  std::lock_guard lock(device_.mixer_);
  if (lost_) return false;
  playing_ = true;
  looping_ = looping;
  return true;
}

bool SoundBuffer::Stop() {
  std::lock_guard lock(device_.mixer_);
  playing_ = false;
  return true;
}

uint32_t SoundBuffer::Status() const {
  std::lock_guard lock(device_.mixer_);
  uint32_t status = 0;
  if (playing_) status |= kBufferPlaying;
  if (playing_ && looping_) status |= kBufferLooping;
  if (lost_) status |= kBufferLost;
  return status;
}

bool SoundBuffer::Restore() {
  std::lock_guard lock(device_.mixer_);
  if (!lost_) return true;
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
  lost_ = false;
  position_ = 0;
  return true;
}

uint32_t SoundBuffer::LeadBytes() const {
  const uint32_t hz = frequency_ ? frequency_ : rate_;
  const uint64_t outRate = static_cast<uint64_t>(std::max(device_.outputRate_, 1));
  const uint64_t blockFrames = outRate / 100;
  const uint64_t frames = (hz * blockFrames + outRate - 1) / outRate;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * FrameBytes(), Size() - FrameBytes()));
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard lock(device_.mixer_);
  const uint32_t p = static_cast<uint32_t>(position_) * FrameBytes() % Size();
  if (play) *play = p;
  if (write) *write = (p + LeadBytes()) % Size();
  return !lost_;
}

bool SoundBuffer::SetVolume(int32_t volume) {
  if (volume > 0 || volume < kVolumeSilent) return false;
  std::lock_guard lock(device_.mixer_);
  volume_ = volume;
  return true;
}

int32_t SoundBuffer::Volume() const {
  std::lock_guard lock(device_.mixer_);
  return volume_;
}

bool SoundBuffer::SetPan(int32_t pan) {
  if (pan > 10000 || pan < -10000) return false;
  std::lock_guard lock(device_.mixer_);
  pan_ = pan;
  return true;
}

int32_t SoundBuffer::Pan() const {
  std::lock_guard lock(device_.mixer_);
  return pan_;
}

bool SoundBuffer::SetFrequency(uint32_t hz) {
  std::lock_guard lock(device_.mixer_);
  frequency_ = hz == 0 ? 0 : std::clamp(hz, kMinFrequency, kMaxFrequency);
  return true;
}

uint32_t SoundBuffer::Frequency() const {
  std::lock_guard lock(device_.mixer_);
  return frequency_ ? frequency_ : rate_;
}

void SoundBuffer::MarkLost() {
  std::lock_guard lock(device_.mixer_);
  lost_ = true;
  playing_ = false;
}

void SoundBuffer::MixAdd(float* acc, int32_t frames, int32_t outRate) {
  if (!playing_ || lost_ || outRate <= 0) return;
  const float amplitude = AttenuationToAmplitude(volume_);
  const float left = amplitude * (pan_ > 0 ? AttenuationToAmplitude(-pan_) : 1.0f);
  const float right = amplitude * (pan_ < 0 ? AttenuationToAmplitude(pan_) : 1.0f);
  const uint32_t count = Size() / FrameBytes();
  if (count == 0) return;
  const double step = static_cast<double>(frequency_ ? frequency_ : rate_) / outRate;
  const int16_t* s = reinterpret_cast<const int16_t*>(bytes_.data());
  constexpr float kScale = 1.0f / 32768.0f;
  double pos = position_;
  for (int32_t i = 0; i < frames; ++i) {
    const uint32_t i0 = static_cast<uint32_t>(pos);
    const uint32_t i1 = i0 + 1 < count ? i0 + 1 : (looping_ ? 0 : i0);
    const float frac = static_cast<float>(pos - i0);
    if (channels_ == 1) {
      const float v = (s[i0] + (s[i1] - s[i0]) * frac) * kScale;
      acc[2 * i] += v * left;
      acc[2 * i + 1] += v * right;
    } else {
      const float l = (s[2 * i0] + (s[2 * i1] - s[2 * i0]) * frac) * kScale;
      const float r = (s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * frac) * kScale;
      acc[2 * i] += l * left;
      acc[2 * i + 1] += r * right;
    }
    pos += step;
    if (pos >= count) {
      if (!looping_) {
        playing_ = false;
        pos = 0;
        break;
      }
      pos -= count;
    }
  }
  position_ = pos;
}

// ---- the device ---------------------------------------------------------------------

SoundDevice::SoundDevice(int32_t outputRate) : outputRate_(outputRate) {}

SoundDevice::~SoundDevice() = default;

bool SoundDevice::SetCooperativeLevel(int32_t) { return true; }

bool SoundDevice::CreatePrimaryBuffer() {
  hasPrimary_ = true;
  return true;
}

void SoundDevice::SetPrimaryFormat(int32_t channels, uint32_t rate, int32_t bits) {
  primaryChannels_ = channels;
  primaryRate_ = rate;
  primaryBits_ = bits;
}

bool SoundDevice::PlayPrimary() {
  if (!hasPrimary_) return false;
  primaryPlaying_ = true;
  return true;
}

bool SoundDevice::StopPrimary() {
  if (!hasPrimary_) return false;
  primaryPlaying_ = false;
  return true;
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(int32_t channels, uint32_t rate,
                                                       uint32_t bytes) {
  if (channels < 1 || channels > 2 || rate < kMinFrequency || rate > kMaxFrequency) return nullptr;
  const uint32_t frameBytes = static_cast<uint32_t>(channels) * 2;
  if (bytes < 2 * frameBytes || bytes % frameBytes != 0 || bytes > (64u << 20)) return nullptr;
  std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, channels, rate, bytes));
  std::lock_guard lock(mixer_);
  buffers_.push_back(buffer.get());
  return buffer;
}

void SoundDevice::AddSource(MixSource* source) {
  std::lock_guard lock(mixer_);
  sources_.push_back(source);
}

void SoundDevice::RemoveSource(MixSource* source) {
  std::lock_guard lock(mixer_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void SoundDevice::Mix(int16_t* out, int32_t frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mixer_);
  acc_.assign(static_cast<size_t>(frames) * 2, 0.0f);
  for (SoundBuffer* b : buffers_) b->MixAdd(acc_.data(), frames, outputRate_);
  for (MixSource* s : sources_) s->RenderAdd(acc_.data(), frames, outputRate_);
  for (size_t i = 0; i < acc_.size(); ++i) {
    const float v = acc_[i] * 32768.0f;
    out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
  }
}

}  // namespace platform
