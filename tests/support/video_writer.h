// A writer of small video clips for tests, benchmarks and the sample data:
// flat-coloured frames encoded losslessly (FFV1) in Matroska with FFmpeg's
// own encoder and muxer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct VideoClipShape {
  int32_t width = 320;
  int32_t height = 160;
  int32_t framesPerSecond = 15;
  // One frame per entry, each a flat 0xRRGGBB colour.
  std::vector<uint32_t> colours;
  // With a stereo tone track of this many seconds (0: no sound).
  double soundSeconds = 0;
};

bool WriteVideoClip(const std::string& path, const VideoClipShape& clip);

}  // namespace testsupport
