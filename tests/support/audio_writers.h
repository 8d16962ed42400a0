// Writers for the audio data: sound records (a 40-byte header of our own,
// then 16-bit mono samples) in the sound index/data pair, and small
// Standard MIDI Files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/data_writers.h"

namespace testsupport {

// A sound record: 40 header bytes, then the samples little-endian.
std::vector<uint8_t> SoundRecord(const std::vector<int16_t>& samples);
// A square-ish tone: `count` samples alternating between +amplitude and
// -amplitude every `halfPeriod` samples.
std::vector<int16_t> ToneSamples(size_t count, size_t halfPeriod, int16_t amplitude);
// "soundidx.mul" and "sound.mul" in `dir` from the records (index = id).
bool WriteSounds(const std::string& dir, const std::vector<IndexedRecord>& records);

struct MidiNote {
  uint8_t key = 60;
  uint8_t velocity = 100;
  uint32_t ticks = 96;  // duration; notes follow one another
};
// A format-0 Standard MIDI File: one track with the tempo (microseconds per
// quarter note), a program change and the notes one after another.
std::vector<uint8_t> MidiFile(const std::vector<MidiNote>& notes, uint32_t tempo = 500000,
                              uint16_t division = 96, uint8_t program = 0);
// A short melody of our own (a rising and falling phrase, about 2 s).
std::vector<uint8_t> SampleMelody(int variant);

// The sample set's audio: sound 1 a short tone; a melody under the file
// name of each of the music tracks 0..8.
bool WriteSampleAudio(const std::string& dir);

}  // namespace testsupport
