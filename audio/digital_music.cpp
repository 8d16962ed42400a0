/*
 * Streams MP3 tracks into looping sound rings, fading the old track out while a new one fades in.
 * A text config maps an index to track entries; PlayById picks one at random and StartStream opens
 * it and hands it to the player's list. From then on a worker thread calls ServiceStreams, which
 * has each stream decode into the free part of its ring and step its fade, and drops the streams
 * that report they are done. The stream list, mostRecent_ and volume_ are shared between the
 * worker and callers, so they are touched under mutex_.
 */
#include "audio/digital_music.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "core/clock.h"
#include "core/features.h"
#include "core/session.h"
#include "platform/clock.h"
#include "platform/sound.h"

namespace {

// 131072 bytes at 4 bytes a frame and 44100 frames a second hold about 0.74 seconds, which is how
// late a refill may come before old data is heard again.
constexpr uint32_t kStreamRingBytes = 0x20000;
constexpr uint32_t kStreamRate = 44100;
// Marks a fade-in whose clock has not started; Refill replaces it with the time of its first fade
// step.
constexpr uint32_t kNoFadeStart = 0xFFFFFFFF;
constexpr size_t kConfigLineChars = 511;
constexpr size_t kMaxConfigBytes = 1 << 20;

std::unique_ptr<CDigitalMusicPlayer> g_Player;
AudioSourceFactory g_SourceFactory;

std::unique_ptr<CAudioSource> MakeSource() {
  if (g_SourceFactory) return g_SourceFactory();
  return std::make_unique<CMp3FileSource>();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The leading decimal of a token: optional blanks and sign, then digits.
int32_t LeadingDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  // The cap at 2^31 keeps a long digit string from overflowing, yet still lets "-2147483648"
  // through; the positive 2147483648 is clamped to INT32_MAX below. Text without digits gives 0.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t{1} << 31);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A name that would leave the music folder.
bool IsRefusedName(std::string_view name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.find(':') != std::string_view::npos) return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    // Only a whole path component counts: "a\..\b" is refused, while "a..b" passes.
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// Maps 0..256 linearly onto -2500..0: 0 gives -2500, 128 gives -1250 and 256 gives 0.
int32_t DigitalStreamVolume(int32_t playerVolume) { return ((playerVolume * 2500) >> 8) - 2500; }

DigitalMusicConfig ParseDigitalMusicConfig(std::span<const uint8_t> text) {
  DigitalMusicConfig config;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line of at most 511 characters; the rest of a longer one is the next line.
    size_t end = pos;
    while (end < text.size() && end - pos < kConfigLineChars) {
      if (text[end++] == '\n') break;
    }
    std::string line(reinterpret_cast<const char*>(text.data() + pos), end - pos);
    pos = end;
    while (!line.empty() && static_cast<int8_t>(line.back()) <= 32) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size()) break;
      const size_t j = line.find(' ', i);
      const size_t stop = j == std::string::npos ? line.size() : j;
      tokens.push_back(line.substr(i, stop - i));
      i = stop;
    }
    if (tokens.empty()) continue;
    const int32_t index = LeadingDecimal(tokens[0]);
    if (tokens.size() < 2) continue;
    // Lines with the same index add up: "3 a b,loop" followed by "3 c" leaves the list a,
    // "b,loop", c under 3. A line holding only an index is dropped above, so no list made here is
    // empty.
    auto& list = config[index];
    list.insert(list.end(), tokens.begin() + 1, tokens.end());
  }
  return config;
}

std::string DigitalMusicPath(const std::string& name) {
  if (IsRefusedName(name)) return {};
  std::string path = std::string(MakeDataFilePath("MUSIC\\DIGITAL\\")) + name;
  // Only the last four characters are searched for a dot: "theme" becomes "theme.mp3", "theme.mp3"
  // stays as it is, and "a.long" becomes "a.long.mp3". An empty result means the name was refused.
  const size_t tail = path.size() >= 4 ? path.size() - 4 : 0;
  if (path.find('.', tail) == std::string::npos) path += ".mp3";
  return path;
}

// ---- the MP3 source -----------------------------------------------------------------------

CMp3FileSource::CMp3FileSource() = default;

// The decoder is closed here, while file_ and copy_, which hold the bytes it was opened on, still
// exist; members are destroyed only after this body.
CMp3FileSource::~CMp3FileSource() { decoder_.Close(); }

bool CMp3FileSource::Open(const std::string& path) {
  file_ = platform::MappedFile::Open(path);
  if (!file_ || file_->Size() == 0) {
    file_.reset();
    return false;
  }
  return OpenBytes(file_->Bytes());
}

bool CMp3FileSource::OpenBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return false;
  // Bytes of the mapped file are used in place, since file_ keeps them alive. Other bytes are
  // copied, so the caller may release its own after the call.
  if (!file_ || bytes.data() != file_->Data()) {
    copy_.assign(bytes.begin(), bytes.end());
    bytes = copy_;
  }
  // An MPEG audio frame header begins with 0xFF, so whatever precedes the first such byte is
  // skipped. Without one, skipCount_ equals the size and the decoder gets an empty span.
  const auto first = std::find(bytes.begin(), bytes.end(), uint8_t{0xFF});
  skipCount_ = static_cast<size_t>(first - bytes.begin());
  dataSize_ = bytes.size() - skipCount_;
  if (decoder_.Open(bytes.subspan(skipCount_)) != 0) return false;
  sampleRate = decoder_.GetSampleRate();
  channels_ = decoder_.GetChannels() == 1 ? 1 : 2;
  return sampleRate > 0;
}

// Delivers stereo whatever the file holds, and returns the bytes written to the buffer. Zero means
// the end of the data, which Refill answers by rewinding a looping source or ending the stream.
int32_t CMp3FileSource::Read(uint8_t* buffer, int32_t bytes) {
  if (decoder_.GetBitPosition() / 8 > dataSize_) return 0;
  if (channels_ == 2) return decoder_.Read(buffer, bytes);
  // Mono: decode half as many bytes and give each sample to both sides.
  const int32_t frames = bytes / 4;
  if (frames <= 0) return 0;
  mono_.resize(static_cast<size_t>(frames) * 2);
  // For a request of 4096 bytes this decodes up to 2048 mono bytes, 1024 samples, which the loop
  // spreads over the 4096 bytes.
  const int32_t got = decoder_.Read(mono_.data(), frames * 2);
  if (got <= 0) return got;
  const int32_t samples = got / 2;
  for (int32_t i = 0; i < samples; ++i) {
    std::memcpy(buffer + 4 * i, mono_.data() + 2 * i, 2);
    std::memcpy(buffer + 4 * i + 2, mono_.data() + 2 * i, 2);
  }
  return samples * 4;
}

void CMp3FileSource::Rewind() { decoder_.Rewind(); }

// ---- streams -----------------------------------------------------------------------------

CMusicStream::CMusicStream(platform::SoundDevice* device) {
  if (!device) return;
  buffer = device->CreateBuffer(2, kStreamRate, kStreamRingBytes);
  if (!buffer) return;
  std::span<uint8_t> a, b;
  // The ring is zeroed before it plays, so that silence is heard until the first Refill. Lock
  // returns two spans because a locked range may wrap past the ring's end.
  if (buffer->Lock(0, kStreamRingBytes, a, b)) {
    std::memset(a.data(), 0, a.size());
    if (!b.empty()) std::memset(b.data(), 0, b.size());
    buffer->Unlock();
  }
  buffer->Play(true);
}

CMusicStream::~CMusicStream() {
  if (buffer) buffer->Stop();
}

// An entry is a name with an optional suffix: "theme,loop" opens theme.mp3 and repeats it. The
// buffer must exist, and state and volume must be set beforehand, because the starting volume
// depends on them. The source is stored only once everything has succeeded.
bool CMusicStream::Open(const std::string& trackEntry) {
  const size_t comma = trackEntry.find(',');
  const std::string name = trackEntry.substr(0, comma);
  const std::string suffix = comma == std::string::npos ? "" : trackEntry.substr(comma + 1);
  const std::string path = DigitalMusicPath(name);
  if (path.empty()) return false;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || !EqualsNoCase(std::string_view(path).substr(dot + 1), "mp3"))
    return false;
  std::unique_ptr<CAudioSource> s = MakeSource();
  if (!s || !s->Open(platform::ResolvePath(path))) return false;
  if (s->sampleRate <= 0) return false;
  // The ring was created for 44100 Hz; playing it at the file's own rate spares Refill any
  // resampling.
  buffer->SetFrequency(static_cast<uint32_t>(s->sampleRate));
  buffer->SetVolume(state == kFadingIn ? platform::kVolumeSilent : volume);
  if (suffix == "loop" || suffix == "lop") s->loop = 1;
  source = std::move(s);
  return true;
}

// Tops up the ring and moves the fade on. Returns true when the stream is finished and should be
// removed, false when it should stay, even if nothing could be written.
bool CMusicStream::Refill() {
  if (!source || !buffer) return false;
  uint32_t play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  // The first pass starts at the device's write cursor; later passes carry on where the last one
  // stopped.
  if (writePosition == -1) writePosition = static_cast<int32_t>(write);
  const uint32_t wp = static_cast<uint32_t>(writePosition);
  // The free part runs from our write position up to the play cursor, wrapping if needed: play
  // 0x1000 and wp 0x1F000 give 0x2000 bytes. Equal positions count as a full ring, not an empty
  // one.
  const uint32_t free = play >= wp ? play - wp : play + kStreamRingBytes - wp;
  if (free == 0) return false;
  std::span<uint8_t> parts[2];
  if (!buffer->Lock(wp, free, parts[0], parts[1])) return false;
  for (std::span<uint8_t> part : parts) {
    size_t done = 0;
    bool rewound = false;
    while (done < part.size()) {
      int32_t n = source->Read(part.data() + done, static_cast<int32_t>(part.size() - done));
      // Only one rewind is allowed without data in between, so a looping source that yields
      // nothing ends the stream instead of spinning here with the buffer locked.
      if (n == 0 && source->loop && !rewound) {
        source->Rewind();
        rewound = true;
        continue;
      }
      if (n <= 0) {
        buffer->Unlock();
        return true;
      }
      rewound = false;
      n = std::min<int32_t>(n, static_cast<int32_t>(part.size() - done));
      done += static_cast<size_t>(n);
      writePosition = static_cast<int32_t>((static_cast<uint32_t>(writePosition) +
                                            static_cast<uint32_t>(n)) %
                                           kStreamRingBytes);
    }
  }
  buffer->Unlock();

  const uint32_t now = ClockNow();
  int32_t v = volume;
  if (state == kFadingOut) {
    // Volume falls by 10 for every 2 ticks: after 200 ticks h is 100 and the stream is 1000 below
    // its own volume. From 2002 ticks on it is reported as done.
    const uint32_t h = TickDiff(now, fadeStart) / 2;
    if (h > 1000) return true;
    v = volume - 10 * static_cast<int32_t>(h);
  } else if (state == kFadingIn) {
    // The fade-in is timed from the first refill, so time spent opening the file does not shorten
    // it. It climbs from volume - 1000 to volume as h goes from 0 to 1000.
    if (fadeStart == kNoFadeStart) fadeStart = now;
    const uint32_t h = TickDiff(now, fadeStart) / 2;
    if (h > 1000) {
      state = kSteady;
      v = volume;
    } else {
      v = volume - 1000 + static_cast<int32_t>(h);
    }
  }
  buffer->SetVolume(std::max(v, platform::kVolumeSilent));
  return false;
}

// ---- the player --------------------------------------------------------------------------

CDigitalMusicPlayer::CDigitalMusicPlayer(platform::SoundDevice* device, bool startWorker)
    : device_(device) {
  LoadConfig();
  if (startWorker) {
    // A device that moves only when pulled says when it did.
    if (device_ && !device_->RunsOnItsOwn()) {
      device_->SetMixListener([this] {
        // Taking the mutex before notifying means the worker is either already waiting or has yet
        // to test its condition, so the wake-up cannot fall between the two.
        std::lock_guard lock(mutex_);
        work_.notify_all();
      });
    }
    worker_ = std::thread([this] { WorkerLoop(); });
  }
}

CDigitalMusicPlayer::~CDigitalMusicPlayer() {
  // Removes the callback that captured this before the members it uses are destroyed. It is done
  // without holding mutex_, which the callback itself takes.
  if (worker_.joinable() && device_ && !device_->RunsOnItsOwn()) device_->SetMixListener({});
  // The worker is joined before any stream goes: it may be in a pass.
  {
    std::lock_guard lock(mutex_);
    running_.store(false);
    work_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  streams_.clear();
  mostRecent_ = nullptr;
}

// The caller must hold mutex_; the worker uses this as its wait condition.
bool CDigitalMusicPlayer::WorthAPassLocked() const {
  if (streams_.empty()) return false;
  // A pass over streams whose output has not moved finds every ring full
  // and changes nothing; a new stream's ring is filled at its first pass.
  if (!device_ || device_->RunsOnItsOwn() || device_->MixCount() != mixesServiced_) return true;
  return std::any_of(streams_.begin(), streams_.end(),
                     [](const auto& s) { return s->writePosition == -1; });
}

void CDigitalMusicPlayer::WorkerLoop() {
  while (running_.load()) {
    {
      // With nothing to refill the worker waits instead of waking every
      // 15 ms; while a stream plays it keeps that pace.
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return !running_.load() || WorthAPassLocked(); });
      if (!running_.load()) return;
    }
    // The lock scope has ended by here because ServiceStreams takes mutex_ itself. The sleep below
    // also runs unlocked, leaving callers room to get in.
    ServiceStreams();
    platform::SleepMs(15);
  }
}

void CDigitalMusicPlayer::LoadConfig() {
  config_.clear();
  auto bytes = ReadClientFile("MUSIC\\DIGITAL\\CONFIG.TXT", kMaxConfigBytes);
  // A file that cannot be read leaves the config empty, and PlayById then returns false for every
  // index.
  if (bytes) config_ = ParseDigitalMusicConfig(*bytes);
}

void CDigitalMusicPlayer::RemoveStreamLocked(CMusicStream* stream) {
  // Cleared before the erase destroys the stream, so that StartStream never marks a dead one as
  // fading. The caller must hold mutex_.
  if (stream == mostRecent_) mostRecent_ = nullptr;
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [stream](const auto& s) { return s.get() == stream; }),
                 streams_.end());
}

void CDigitalMusicPlayer::ServiceStreams() {
  std::lock_guard lock(mutex_);
  // Read before the refills: a mix that happens during the pass makes the counts differ again and
  // earns another pass.
  if (device_) mixesServiced_ = device_->MixCount();
  // A removal changes the set: start again from its first stream.
  for (size_t i = 0; i < streams_.size();) {
    if (streams_[i]->Refill()) {
      RemoveStreamLocked(streams_[i].get());
      i = 0;
    } else {
      ++i;
    }
  }
}

bool CDigitalMusicPlayer::PlayById(int32_t index) {
  auto it = config_.find(index);
  if (it == config_.end() || it->second.empty()) return false;
  const auto& list = it->second;
  // The list was checked for emptiness above, so the remainder never divides by zero.
  const std::string& trackEntry = list[static_cast<size_t>(NextRandom()) % list.size()];
  return StartStream(trackEntry, index == 0);
}

// Builds and opens the stream before taking the lock for the swap, so a slow file does not stall
// the refilling of others. If any step fails, the current track plays on untouched. Index 0 is
// exempt from the feature check.
bool CDigitalMusicPlayer::StartStream(const std::string& trackEntry, bool isIndexZero) {
  if (!isIndexZero && !HasClientFeature(0x8)) return false;
  auto stream = std::make_unique<CMusicStream>(device_);
  if (!stream->HasBuffer()) return false;
  {
    std::lock_guard lock(mutex_);
    stream->volume = DigitalStreamVolume(volume_);
  }
  stream->fadeStart = kNoFadeStart;
  stream->state = CMusicStream::kFadingIn;
  if (!stream->Open(trackEntry)) return false;
  // The fade of the previous stream, the swap and the insert in one hold.
  std::lock_guard lock(mutex_);
  if (mostRecent_) {
    mostRecent_->state = CMusicStream::kFadingOut;
    mostRecent_->fadeStart = ClockNow();
  }
  mostRecent_ = stream.get();
  streams_.push_back(std::move(stream));
  // The new stream has not been filled yet, which WorthAPassLocked counts as work, so the worker
  // wakes even if the device has not moved.
  work_.notify_all();
  return true;
}

// Nothing is removed here: the streams fade out and ServiceStreams drops them when Refill reports
// them done.
void CDigitalMusicPlayer::StopAll() {
  std::lock_guard lock(mutex_);
  const uint32_t now = ClockNow();
  for (auto& s : streams_) {
    s->state = CMusicStream::kFadingOut;
    s->fadeStart = now;
  }
  mostRecent_ = nullptr;
}

// Streams fading out do not count, so this is false straight after StopAll even while sound can
// still be heard.
bool CDigitalMusicPlayer::IsPlaying() {
  std::lock_guard lock(mutex_);
  return std::any_of(streams_.begin(), streams_.end(),
                     [](const auto& s) { return s->state != CMusicStream::kFadingOut; });
}

void CDigitalMusicPlayer::SetVolume(int32_t volume) {
  std::lock_guard lock(mutex_);
  for (auto& s : streams_) {
    // Only steady streams change at once, as Refill sets the level of fading ones. The stored
    // volume_ applies to streams started later.
    if (s->state == CMusicStream::kSteady && s->buffer) {
      s->volume = DigitalStreamVolume(volume);
      s->buffer->SetVolume(s->volume);
    }
  }
  volume_ = volume;
}

int32_t CDigitalMusicPlayer::Volume() {
  std::lock_guard lock(mutex_);
  return volume_;
}

// A snapshot taken under the lock. The stream pointers in it own nothing and may dangle once a
// later pass removes their stream.
std::vector<CDigitalMusicPlayer::StreamInfo> CDigitalMusicPlayer::Streams() {
  std::lock_guard lock(mutex_);
  std::vector<StreamInfo> out;
  for (auto& s : streams_)
    out.push_back({s->state, s->buffer ? s->buffer->Volume() : platform::kVolumeSilent, s.get()});
  return out;
}

// Null after StopAll or once that stream has been removed. The lock ends on return, so it does not
// keep the stream alive for the caller.
const CMusicStream* CDigitalMusicPlayer::MostRecent() {
  std::lock_guard lock(mutex_);
  return mostRecent_;
}

bool StartDigitalMusicPlayer(platform::SoundDevice* device) {
  try {
    g_Player = std::make_unique<CDigitalMusicPlayer>(device, true);
  } catch (const std::system_error&) {
    g_Player.reset();
    return false;
  }
  return true;
}

// Destroying the player joins its worker, so this can wait for a pass and its sleep to finish.
void StopDigitalMusicPlayer() { g_Player.reset(); }
CDigitalMusicPlayer* GetDigitalMusicPlayer() { return g_Player.get(); }
void SetDigitalMusicPlayer(std::unique_ptr<CDigitalMusicPlayer> player) {
  g_Player = std::move(player);
}
void SetAudioSourceFactory(AudioSourceFactory factory) { g_SourceFactory = std::move(factory); }
