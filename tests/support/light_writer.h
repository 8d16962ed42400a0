// Light shapes: "lightidx.mul" (12-byte entries, width | height << 16 in the
// extra value) and "light.mul" (width x height intensity bytes).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testdata {

struct LightShapeRecord {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> intensities;  // width x height, row by row
};
// A w x h shape of one intensity.
LightShapeRecord SolidLightShape(int32_t width, int32_t height, uint8_t intensity);

struct LightFileBytes {
  std::vector<uint8_t> index, shapes;
};
// Entries 0..highest id; ids without a shape are absent.
LightFileBytes EncodeLightFiles(const std::map<int32_t, LightShapeRecord>& shapes);
// Writes both files into `dir`.
bool WriteLightFiles(const std::string& dir, const std::map<int32_t, LightShapeRecord>& shapes);

}  // namespace testdata
