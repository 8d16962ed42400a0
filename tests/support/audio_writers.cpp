/*
 * Builds sound records and one-track MIDI files as byte vectors and writes them out as a small
 * audio data set. WriteSampleAudio uses all the rest: a tone goes through SoundRecord into the
 * sound pair, and SampleMelody hands its notes to MidiFile.
 */
#include "tests/support/audio_writers.h"

#include "audio/music.h"
#include "platform/files.h"

namespace testsupport {

namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Seven bits to a byte, highest group first, with the top bit set on all but the last. The groups
// come off lowest first, so they are collected and then emitted backwards: 200 becomes 0x81 0x48.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[5];
  int n = 0;
  bytes[n++] = v & 0x7F;
  while (v >>= 7) bytes[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
  while (n > 0) out.push_back(bytes[--n]);
}

}  // namespace

std::vector<uint8_t> SoundRecord(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(40, 0);
  const char tag[] = "vl test sound";
  for (size_t i = 0; i < sizeof tag - 1; ++i) out[i] = static_cast<uint8_t>(tag[i]);
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

// Starts at +amplitude; a halfPeriod of 0 counts as 1 to avoid a division by zero.
std::vector<int16_t> ToneSamples(size_t count, size_t halfPeriod, int16_t amplitude) {
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i)
    out[i] = ((i / (halfPeriod ? halfPeriod : 1)) % 2 == 0) ? amplitude
                                                           : static_cast<int16_t>(-amplitude);
  return out;
}

bool WriteSounds(const std::string& dir, const std::vector<IndexedRecord>& records) {
  return WriteIndexDataPair(dir + "/soundidx.mul", dir + "/sound.mul", records);
}

// The track is built first because its length precedes it in the file. The tempo keeps 24 bits;
// keys, velocities and the program must be below 128, where MIDI status bytes begin.
std::vector<uint8_t> MidiFile(const std::vector<MidiNote>& notes, uint32_t tempo,
                              uint16_t division, uint8_t program) {
  std::vector<uint8_t> track;
  // Tempo.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  track.push_back(static_cast<uint8_t>(tempo >> 16));
  track.push_back(static_cast<uint8_t>(tempo >> 8));
  track.push_back(static_cast<uint8_t>(tempo));
  // Program change on channel 0.
  track.insert(track.end(), {0x00, 0xC0, program});
  // A note starts at delta 0, right after the previous one's end; its duration is the delta of its
  // note-off.
  for (const MidiNote& n : notes) {
    track.insert(track.end(), {0x00, 0x90, n.key, n.velocity});
    PutVarLen(track, n.ticks);
    track.insert(track.end(), {0x80, n.key, 0x40});
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  PutBe32(out, 6);
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x01});
  out.push_back(static_cast<uint8_t>(division >> 8));
  out.push_back(static_cast<uint8_t>(division));
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  PutBe32(out, static_cast<uint32_t>(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

// Variants 0 to 8 start on keys 55 to 71. Each of the ten notes lasts a quarter note, 0.4 s at
// this tempo. The variant must not be negative, or the program leaves its range.
std::vector<uint8_t> SampleMelody(int variant) {
  const uint8_t base = static_cast<uint8_t>(55 + (variant % 9) * 2);
  const uint8_t steps[] = {0, 4, 7, 12, 7, 4, 0, 5, 9, 7};
  std::vector<MidiNote> notes;
  for (uint8_t s : steps) notes.push_back({static_cast<uint8_t>(base + s), 90, 96});
  return MidiFile(notes, 400000, 96, static_cast<uint8_t>(variant % 8));
}

bool WriteSampleAudio(const std::string& dir) {
  std::vector<IndexedRecord> sounds;
  // The position is the sound id, so this empty entry puts the tone at id 1.
  sounds.push_back({{}, 0, true});
  sounds.push_back({SoundRecord(ToneSamples(11024, 25, 8000)), 0, false});
  bool ok = WriteSounds(dir, sounds);
  // `ok` stands last in the condition so that an earlier failure doesn't skip this step or the
  // writes below.
  ok = platform::MakeDirectories(dir + "/music") && ok;
  // A melody under every file name the music tracks use: the village's and
  // the login screen's, the combat tracks war mode asks for, all of them.
  for (int track = 0; track < kMusicTrackCount; ++track)
    if (const char* name = GetMusicTrackFileName(track))
      ok = WriteBytes(dir + "/music/" + name, SampleMelody(track)) && ok;
  return ok;
}

}  // namespace testsupport
