// Writers for the animation and palette tables, animation records, .def
// remap files and the patch hand-off's command and version files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One "animdata.mul" record.
struct AnimDataRecord {
  std::array<int8_t, 64> offsets{};
  uint8_t startFrame = 0;
  uint8_t frameCount = 0;
  uint8_t interval = 0;
  uint8_t startDelay = 0;
};
// Blocks of a 4-byte header and eight records, `records[i]` for tile i
// (the last block padded with zero records).
std::vector<uint8_t> EncodeAnimData(const std::vector<AnimDataRecord>& records);
bool WriteAnimData(const std::string& path, const std::vector<AnimDataRecord>& records);

// "animinfo.mul": 1000 pairs of walk and run step frames, `fill` for every
// body not in `overrides` (body, walk, run).
struct AnimInfoOverride {
  int32_t body;
  uint8_t walk, run;
};
bool WriteAnimInfo(const std::string& path, uint8_t fillWalk, uint8_t fillRun,
                   const std::vector<AnimInfoOverride>& overrides = {});

// "palette.mul": 256 RGB triples, entry i = (i, 255 - i, i / 2).
bool WritePalette(const std::string& path);

// One frame of an animation record: header and runs of palette indices.
struct AnimRun {
  int32_t x = 0, y = 0;
  std::vector<uint8_t> indices;
};
struct AnimFrame {
  int16_t centreX = 0, centreY = 0, width = 0, height = 0;
  std::vector<AnimRun> runs;
};
// The palette (256 entries), the frame count, the offsets (from byte 512)
// and the frames; an empty frame in `frames` gets offset 0 when `absent`.
std::vector<uint8_t> EncodeAnimationRecord(const std::vector<uint16_t>& palette,
                                           const std::vector<AnimFrame>& frames,
                                           const std::vector<bool>& absent = {});

// A text file of lines ended by "\r\n", as the Windows client wrote them.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// One "verinfo" entry; a starter entry ("0" and its seven tokens) is written
// with `starter` tokens before the name.
struct VerInfoLine {
  std::string name;
  int32_t number = 0;
  std::vector<std::string> starter;
};
bool WriteVerInfoFile(const std::string& path, const std::vector<VerInfoLine>& lines);

}  // namespace testsupport
