/*
 * Stands in for a music player without making sound: each call is noted as text, and flags track
 * whether a file is open and playing. When playing ends, by EndPlaying or by Close, a notice goes
 * to the display's message queue. The latest player constructed is published through an atomic
 * pointer.
 */
#include <atomic>
#include <cstdio>
#include <sys/stat.h>

#include "platform/display.h"
#include "platform/midi.h"

namespace platform {

namespace {
std::atomic<RecordingMidi*> g_Recording{nullptr};
}

bool HasGeneralMidiSoundFont() {
  struct stat st {};
  return ::stat(kGeneralMidiSoundFont, &st) == 0 && S_ISREG(st.st_mode);
}

void PostMidiNotice() {
  Message notice;
  notice.kind = kMsgMciNotify;
  notice.wParam = 1;  // successful end or cut
  GetDisplay().PostMessage(notice);
}

RecordingMidi::RecordingMidi() { g_Recording.store(this); }

RecordingMidi::~RecordingMidi() {
  RecordingMidi* self = this;
  // Clears the pointer only if it still names this player, so a newer one stays published.
  g_Recording.compare_exchange_strong(self, nullptr);
}

RecordingMidi* GetRecordingMidi() { return g_Recording.load(); }

bool RecordingMidi::Open(const std::string& path) {
  calls_.push_back("open " + path);
  // A failed open is still noted, and leaves the former file open and playing.
  if (failOpen_ || path.empty()) return false;
  if (open_) Close();
  open_ = true;
  path_ = path;
  return true;
}

bool RecordingMidi::Play() {
  calls_.push_back("play");
  if (!open_) return false;
  playing_ = true;
  return true;
}

void RecordingMidi::Close() {
  calls_.push_back("close");
  if (playing_) PostMidiNotice();
  playing_ = false;
  open_ = false;
  path_.clear();
}

void RecordingMidi::SetVolume(uint32_t volume) {
  // The music sets its volume on every tick: only changes are recorded.
  if (volume == volume_) return;
  char text[16];
  std::snprintf(text, sizeof text, "%08X", volume);
  calls_.push_back(std::string("volume ") + text);
  volume_ = volume;
}

void RecordingMidi::EndPlaying() {
  if (!playing_) return;
  // Cleared so that a later Close posts no second notice.
  playing_ = false;
  PostMidiNotice();
}

}  // namespace platform
