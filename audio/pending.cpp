// Stand-ins for audio services that later work builds.
#include "audio/mpeg_audio.h"

// No decoder yet: nothing opens, so digital tracks fall back to MIDI.
CMpegAudioDecoder::CMpegAudioDecoder() = default;
CMpegAudioDecoder::~CMpegAudioDecoder() = default;
int32_t CMpegAudioDecoder::Open(std::span<const uint8_t>) { return -1; }
int32_t CMpegAudioDecoder::Read(void*, int32_t) { return 0; }
void CMpegAudioDecoder::Rewind() {}
void CMpegAudioDecoder::Close() {}
int32_t CMpegAudioDecoder::ReadHeaderAtBitPos() { return -1; }
int32_t CMpegAudioDecoder::ReadFirstHeader() { return -1; }
CMp3StreamDecoder::~CMp3StreamDecoder() = default;
