/*
 * Encodes light shapes into an index buffer and a data buffer and writes them as a pair of files.
 * Map keys become positions in the index.
 */
#include "tests/support/light_writer.h"

#include "tests/support/data_writers.h"

namespace testdata {

LightShapeRecord SolidLightShape(int32_t width, int32_t height, uint8_t intensity) {
  LightShapeRecord r;
  r.width = width;
  r.height = height;
  r.intensities.assign(size_t(width) * size_t(height), intensity);
  return r;
}

LightFileBytes EncodeLightFiles(const std::map<int32_t, LightShapeRecord>& shapes) {
  LightFileBytes out;
  // The map is ordered, so its last key is the highest id: keys 0 and 3 give four entries.
  const int32_t count = shapes.empty() ? 0 : shapes.rbegin()->first + 1;
  for (int32_t id = 0; id < count; ++id) {
    const auto it = shapes.find(id);
    if (it == shapes.end()) {
      testsupport::PutU32(out.index, 0xFFFFFFFFu);
      testsupport::PutU32(out.index, 0);
      testsupport::PutU32(out.index, 0);
      continue;
    }
    const LightShapeRecord& s = it->second;
    // Taken before the bytes are appended, so the offset points at this shape's start.
    testsupport::PutU32(out.index, uint32_t(out.shapes.size()));
    testsupport::PutU32(out.index, uint32_t(s.intensities.size()));
    // Width 3 and height 2 pack to 0x00020003.
    testsupport::PutU32(out.index, uint32_t(s.width & 0xFFFF) | uint32_t(s.height) << 16);
    out.shapes.insert(out.shapes.end(), s.intensities.begin(), s.intensities.end());
  }
  return out;
}

bool WriteLightFiles(const std::string& dir, const std::map<int32_t, LightShapeRecord>& shapes) {
  const LightFileBytes bytes = EncodeLightFiles(shapes);
  return testsupport::WriteBytes(dir + "/lightidx.mul", bytes.index) &&
         testsupport::WriteBytes(dir + "/light.mul", bytes.shapes);
}

}  // namespace testdata
