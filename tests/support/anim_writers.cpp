/*
 * Builds small animation and text data files for tests. The contents are put together in memory
 * and passed to WriteBytes or WriteText in one call, whose result is returned; EncodeAnimData and
 * EncodeAnimationRecord hand back the bytes themselves. No state is shared between calls.
 */
#include "tests/support/anim_writers.h"

#include "tests/support/data_writers.h"

namespace testsupport {

// Records go out in groups of eight behind a four-byte zero header. A last group that is not full
// is padded with default records, so 9 records give two groups and 16 slots; an empty list gives
// no bytes.
std::vector<uint8_t> EncodeAnimData(const std::vector<AnimDataRecord>& records) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < records.size(); i += 8) {
    PutU32(out, 0);
    for (size_t j = i; j < i + 8; ++j) {
      const AnimDataRecord blank;
      const AnimDataRecord& r = j < records.size() ? records[j] : blank;
      for (int8_t o : r.offsets) out.push_back(static_cast<uint8_t>(o));
      out.push_back(r.startFrame);
      out.push_back(r.frameCount);
      out.push_back(r.interval);
      out.push_back(r.startDelay);
    }
  }
  return out;
}

bool WriteAnimData(const std::string& path, const std::vector<AnimDataRecord>& records) {
  return WriteBytes(path, EncodeAnimData(records));
}

// Writes 1000 walk and run pairs, then patches them: body 5 lands at bytes 10 and 11. Bodies
// outside 0 to 999 are skipped, and for a repeated body the last override wins.
bool WriteAnimInfo(const std::string& path, uint8_t fillWalk, uint8_t fillRun,
                   const std::vector<AnimInfoOverride>& overrides) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 1000; ++i) {
    out.push_back(fillWalk);
    out.push_back(fillRun);
  }
  for (const auto& o : overrides) {
    if (o.body < 0 || o.body >= 1000) continue;
    out[static_cast<size_t>(o.body) * 2] = o.walk;
    out[static_cast<size_t>(o.body) * 2 + 1] = o.run;
  }
  return WriteBytes(path, out);
}

bool WritePalette(const std::string& path) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 256; ++i) {
    out.push_back(static_cast<uint8_t>(i));
    out.push_back(static_cast<uint8_t>(255 - i));
    out.push_back(static_cast<uint8_t>(i / 2));
  }
  return WriteBytes(path, out);
}

std::vector<uint8_t> EncodeAnimationRecord(const std::vector<uint16_t>& palette,
                                           const std::vector<AnimFrame>& frames,
                                           const std::vector<bool>& absent) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < 256; ++i) PutU16(out, i < palette.size() ? palette[i] : 0);
  PutU32(out, static_cast<uint32_t>(frames.size()));
  const size_t table = out.size();
  for (size_t i = 0; i < frames.size(); ++i) PutU32(out, 0);
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i < absent.size() && absent[i]) continue;
    // Offsets count from the end of the 512-byte palette. With two frames the first one has offset
    // 12: 4 for the count and 8 for the table. An absent frame keeps 0.
    const uint32_t offset = static_cast<uint32_t>(out.size() - 512);
    for (int b = 0; b < 4; ++b) out[table + i * 4 + b] = static_cast<uint8_t>(offset >> (8 * b));
    const AnimFrame& f = frames[i];
    PutU16(out, static_cast<uint16_t>(f.centreX));
    PutU16(out, static_cast<uint16_t>(f.centreY));
    PutU16(out, static_cast<uint16_t>(f.width));
    PutU16(out, static_cast<uint16_t>(f.height));
    for (const AnimRun& run : f.runs) {
      // Length takes the low 12 bits, y the next 10 and x the top 10. Negative positions wrap: 5
      // indices at x 2, y -1 give 0xBFF005.
      const uint32_t header = (static_cast<uint32_t>(run.indices.size()) & 0xFFF) |
                              (static_cast<uint32_t>(run.y) & 0x3FF) << 12 |
                              (static_cast<uint32_t>(run.x) & 0x3FF) << 22;
      PutU32(out, header);
      out.insert(out.end(), run.indices.begin(), run.indices.end());
    }
    PutU32(out, 0x7FFF7FFF);
  }
  return out;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return WriteText(path, text);
}

bool WriteVerInfoFile(const std::string& path, const std::vector<VerInfoLine>& lines) {
  std::string text;
  for (const auto& line : lines) {
    for (const auto& token : line.starter) text += token + " ";
    text += line.name + " " + std::to_string(line.number) + "\r\n";
  }
  return WriteText(path, text);
}

}  // namespace testsupport
