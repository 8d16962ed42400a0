/*
 * Mixes 16-bit sample rings and extra sources into interleaved stereo, and lets the mixing thread
 * sleep while nothing is audible. A caller fills a ring between Lock and Unlock and starts it with
 * Play; Mix then sums rings and sources in a float accumulator and clips the result to 16 bits.
 * One mutex in the device guards playback state, and the methods ending in Locked expect it to be
 * held already. During a rest, positions are worked out from a clock on demand, so changes that
 * affect a position call CatchUpLocked first.
 */
#include "platform/sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace platform {

// The two ends are cut off before the power is taken, so silence is exactly 0. In between, -2000
// gives 10^-1 = 0.1.
float AttenuationToAmplitude(int32_t volume) {
  if (volume <= kVolumeSilent) return 0.0f;
  if (volume >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// ---- buffers ---------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice& device, int32_t channels, uint32_t rate, uint32_t bytes)
    : device_(device),
      channels_(channels),
      rate_(rate),
      bytes_(bytes, 0),
      loudPage_((bytes + kPageBytes - 1) / kPageBytes, 0) {}

void SoundBuffer::ClearLoudPages() {
  std::fill(loudPage_.begin(), loudPage_.end(), uint8_t{0});
  loudPages_ = 0;
}

// Expects offset to lie inside the ring, which Lock has checked. Touched pages are rescanned
// whole, because bytes outside the written region may still keep a page loud.
void SoundBuffer::NoteWritten(uint32_t offset, uint32_t bytes) {
  const uint32_t size = Size();
  if (size == 0 || bytes == 0) return;
  bytes = std::min(bytes, size);
  auto scan = [this, size](uint32_t from, uint32_t to) {  // [from, to) within the ring
    for (uint32_t page = from / kPageBytes; page * kPageBytes < to; ++page) {
      const uint32_t begin = page * kPageBytes, end = std::min(size, begin + kPageBytes);
      const uint8_t* p = bytes_.data() + begin;
      const bool loud = std::any_of(p, p + (end - begin), [](uint8_t b) { return b != 0; });
      // The count moves just when a page changes state, so rewriting a loud page does not count it
      // twice.
      if (loud != (loudPage_[page] != 0)) {
        loudPage_[page] = loud ? 1 : 0;
        loud ? ++loudPages_ : --loudPages_;
      }
    }
  };
  // In a ring of 2500 bytes, 300 bytes from offset 2400 become [2400, 2500) in the short last page
  // and [0, 200) in page 0.
  const uint32_t head = std::min(bytes, size - offset);
  scan(offset, offset + head);
  if (head < bytes) scan(0, bytes - head);
}

// The device holds a raw pointer to this buffer and may be mixing it, so removal waits for the
// lock. The device must therefore outlive its buffers.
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
  // On success the mutex stays locked past the return. Until Unlock, the mix waits, and this
  // thread must not call methods that take the same lock, such as Play or Status.
  device_.mixer_.lock();
  if (lost_ || locked_) {
    device_.mixer_.unlock();
    return false;
  }
  locked_ = true;
  lockOffset_ = offset;
  lockBytes_ = bytes;
  const uint32_t head = std::min(bytes, size - offset);
  first = std::span<uint8_t>(bytes_.data() + offset, head);
  if (head < bytes) second = std::span<uint8_t>(bytes_.data(), bytes - head);
  return true;
}

void SoundBuffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  // The page marks must be current before Audible reads them; otherwise new sound in a playing
  // ring would not end a rest.
  NoteWritten(lockOffset_, lockBytes_);
  if (Audible()) device_.WakeLocked();
  device_.mixer_.unlock();
}

bool SoundBuffer::Play(bool looping) {
  std::lock_guard lock(device_.mixer_);
  if (lost_) return false;
  // Elapsed rest time is settled while this buffer still has its old state; otherwise a newly
  // started buffer would jump ahead by time it did not play. The position is kept, so Play resumes
  // after Stop.
  device_.CatchUpLocked();
  playing_ = true;
  looping_ = looping;
  if (Audible()) device_.WakeLocked();
  return true;
}

bool SoundBuffer::Stop() {
  std::lock_guard lock(device_.mixer_);
  // Must precede clearing playing_, since Advance ignores a stopped buffer and the time played
  // during the rest would be lost.
  device_.CatchUpLocked();
  playing_ = false;
  return true;
}

uint32_t SoundBuffer::Status() const {
  std::lock_guard lock(device_.mixer_);
  // A one-shot buffer may have reached its end during a rest; catching up lets the status show it
  // as stopped.
  device_.CatchUpLocked();
  uint32_t status = 0;
  if (playing_) status |= kBufferPlaying;
  if (playing_ && looping_) status |= kBufferLooping;
  if (lost_) status |= kBufferLost;
  return status;
}

// The buffer comes back silent, rewound and stopped, so it needs new data and another Play.
bool SoundBuffer::Restore() {
  std::lock_guard lock(device_.mixer_);
  if (!lost_) return true;
  std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
  ClearLoudPages();
  lost_ = false;
  position_ = 0;
  return true;
}

uint32_t SoundBuffer::LeadBytes() const {
  const uint32_t hz = frequency_ ? frequency_ : rate_;
  const uint64_t outRate = static_cast<uint64_t>(std::max(device_.outputRate_, 1));
  const uint64_t blockFrames = outRate / 100;
  // Rounds up to whole source frames: 22050 Hz into 44100 Hz output gives 220.5 per block, hence
  // 221.
  const uint64_t frames = (hz * blockFrames + outRate - 1) / outRate;
  // The cap of one frame less than the ring keeps the write cursor from wrapping onto the play
  // cursor. CreateBuffer's minimum of two frames keeps the subtraction above zero.
  return static_cast<uint32_t>(std::min<uint64_t>(frames * FrameBytes(), Size() - FrameBytes()));
}

// Both cursors are filled in even for a lost buffer; the result alone reports the loss.
bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard lock(device_.mixer_);
  device_.CatchUpLocked();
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
  // The positions reached at the old rate are taken first.
  device_.CatchUpLocked();
  frequency_ = hz == 0 ? 0 : std::clamp(hz, kMinFrequency, kMaxFrequency);
  return true;
}

uint32_t SoundBuffer::Frequency() const {
  std::lock_guard lock(device_.mixer_);
  return frequency_ ? frequency_ : rate_;
}

void SoundBuffer::MarkLost() {
  std::lock_guard lock(device_.mixer_);
  device_.CatchUpLocked();
  lost_ = true;
  playing_ = false;
}

void SoundBuffer::Advance(int64_t frames, int32_t outRate) {
  if (!playing_ || lost_ || outRate <= 0 || frames <= 0) return;
  const uint32_t count = Size() / FrameBytes();
  if (count == 0) return;
  const double step = static_cast<double>(frequency_ ? frequency_ : rate_) / outRate;
  if (frames <= 4 * static_cast<int64_t>(std::max(outRate / 100, 1))) {
    // A mix block or so: the very steps the mix takes, so that a silent
    // buffer skipped by the mix stands where a mixed one would.
    double pos = position_;
    for (int64_t i = 0; i < frames; ++i) {
      pos += step;
      if (pos >= count) {
        if (!looping_) {
          playing_ = false;
          position_ = 0;
          return;
        }
        pos -= count;
      }
    }
    position_ = pos;
    return;
  }
  // Longer gaps are covered in one multiplication, so catching up after a long rest does not loop
  // over every output frame.
  const double pos = position_ + static_cast<double>(frames) * step;
  if (pos < count) {
    position_ = pos;
  } else if (!looping_) {
    playing_ = false;
    position_ = 0;
  } else {
    position_ = std::fmod(pos, static_cast<double>(count));
  }
}

void SoundBuffer::MixAdd(float* acc, int32_t frames, int32_t outRate) {
  if (!playing_ || lost_ || outRate <= 0) return;
  // A ring of silence adds nothing: only its position moves on.
  if (loudPages_ == 0) return Advance(frames, outRate);
  const float amplitude = AttenuationToAmplitude(volume_);
  // Pan turns one side down and never raises the other: volume 0 with pan 2000 gives left 0.1 and
  // right 1.0.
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
    // The last frame blends into the first when looping, which keeps the seam smooth; a one-shot
    // repeats its last frame instead of reading past the ring.
    const uint32_t i1 = i0 + 1 < count ? i0 + 1 : (looping_ ? 0 : i0);
    // At position 2.25, samples 100 and 200 in frames 2 and 3 give 125.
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
      // A one-shot that runs out is rewound, so the next Play starts from the beginning.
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
  // At least two whole frames, at most 64 MiB. Whole frames let the mixer index samples without a
  // partial one at the end.
  if (bytes < 2 * frameBytes || bytes % frameBytes != 0 || bytes > (64u << 20)) return nullptr;
  // The constructor is private, so make_unique could not call it.
  std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, channels, rate, bytes));
  std::lock_guard lock(mixer_);
  buffers_.push_back(buffer.get());
  return buffer;
}

void SoundDevice::AddSource(MixSource* source) {
  std::lock_guard lock(mixer_);
  sources_.push_back(source);
  // It is asked whether it sounds once the output runs again.
  WakeLocked();
}

// Mix holds the lock while it renders, so once this returns no mix is still using the source. For
// the same reason a source must not call this from RenderAdd.
void SoundDevice::RemoveSource(MixSource* source) {
  std::lock_guard lock(mixer_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void SoundDevice::Mix(int16_t* out, int32_t frames) {
  if (frames <= 0) return;
  {
    std::lock_guard lock(mixer_);
    CatchUpLocked();
    acc_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    for (SoundBuffer* b : buffers_) b->MixAdd(acc_.data(), frames, outputRate_);
    for (MixSource* s : sources_) s->RenderAdd(acc_.data(), frames, outputRate_);
    for (size_t i = 0; i < acc_.size(); ++i) {
      const float v = acc_[i] * 32768.0f;
      // Overlapping sounds can sum beyond full scale; clamping clips them where the conversion
      // would otherwise overflow.
      out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    // Judged after rendering, so a buffer that ended in this block already counts as quiet. One
    // audible block restarts the count.
    if (restAllowed_) quietFrames_ = QuietLocked() ? quietFrames_ + frames : 0;
  }
  mixCount_.fetch_add(1);
  if (!restAllowed_) {
    // The mixer lock is released by now, so the listener may lock and refill buffers. It must not
    // call SetMixListener, whose mutex is held during the call.
    std::lock_guard lock(listenerMutex_);
    if (listener_) listener_();
  }
}

void SoundDevice::SetMixListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

// ---- rest ---------------------------------------------------------------------------

bool SoundDevice::QuietLocked() {
  for (SoundBuffer* b : buffers_)
    if (b->Audible()) return false;
  for (MixSource* s : sources_)
    if (s->IsActive()) return false;
  return true;
}

void SoundDevice::CatchUpLocked() {
  if (!resting_) return;
  const int64_t ns = std::max<int64_t>(0, RestClockNs() - restFrom_);
  // Frames are counted from the start of the rest, so rounding does not add up. At 44100 Hz, ten
  // calls 1 ms apart reach 441 frames, where adding 44 each time would give 440.
  const int64_t due = static_cast<int64_t>(static_cast<double>(ns) * outputRate_ / 1e9);
  const int64_t frames = due - restFramesDone_;
  if (frames <= 0) return;
  restFramesDone_ = due;
  for (SoundBuffer* b : buffers_) b->Advance(frames, outputRate_);
}

void SoundDevice::WakeLocked() {
  if (!resting_) return;
  // Has to run before resting_ is cleared, because CatchUpLocked does nothing for a device that is
  // not resting.
  CatchUpLocked();
  resting_ = false;
  quietFrames_ = 0;
  restCv_.notify_all();
}

void SoundDevice::Wake() {
  std::lock_guard lock(mixer_);
  WakeLocked();
}

// Reached through CatchUpLocked with the mixer lock held, so an override must not take that lock.
int64_t SoundDevice::RestClockNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SoundDevice::IsResting() const {
  std::lock_guard lock(mixer_);
  return resting_;
}

// At 44100 Hz the threshold is 11025 frames, or 25 blocks of 441.
bool SoundDevice::RestIfQuiet() {
  std::unique_lock lock(mixer_);
  // A quarter of a second of quiet output first: sounds that follow one
  // another closely keep the output running.
  if (!restAllowed_ || stopping_ || quietFrames_ < outputRate_ / 4 || !QuietLocked()) return false;
  resting_ = true;
  restFrom_ = RestClockNs();
  restFramesDone_ = 0;
  // Waiting releases the mixer lock, so other threads can start, stop and query buffers meanwhile.
  // The condition is rechecked on each wakeup.
  restCv_.wait(lock, [this] { return !resting_ || stopping_; });
  if (resting_) {
    CatchUpLocked();
    resting_ = false;
  }
  quietFrames_ = 0;
  return true;
}

void SoundDevice::StopResting() {
  std::lock_guard lock(mixer_);
  // Set under the lock, so a thread about to rest either sees it beforehand or is already waiting
  // and gets the notification.
  stopping_ = true;
  WakeLocked();
  restCv_.notify_all();
}

}  // namespace platform
