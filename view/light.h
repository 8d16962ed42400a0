// Light shapes and the light pass that darkens the world view by the time
// of day and lightens it around light sources.
#pragma once

#include <cstdint>
#include <span>

#include "ui/gump_image.h"

void LoadLightData();
void FreeLightData();
// The same from the two files' bytes, kept as views (the caller keeps them
// alive until FreeLightData or the next call).
void SetLightData(std::span<const uint8_t> index, std::span<const uint8_t> shapes);

class CWorldObject;
// Redraws the light an object casts (a mobile: the lights it carries).
void InvalidateObjectLight(CWorldObject* object);

// One light shape: width x height intensities, row by row (signed bytes).
struct LightShape {
  const uint8_t* bytes = nullptr;
  int32_t width = 0, height = 0;
};
// Ids 0..99 whose record is present and holds width x height bytes.
bool GetLightShape(int32_t id, LightShape& shape);

// The ambient darkness 0..31 of the mono or the coloured pass.
int32_t AmbientDarkness(bool coloured);
// The colour code of a light source's graphic (0 for white).
int32_t LightColourCode(int32_t graphic);

// The light pass over a view rectangle whose top-left pixel is at `base`
// (rows `pitch` pixels apart). Writes 565 when that format is in use.
void RenderLightMapMono(uint16_t* base, int32_t pitch, const GumpRect& rect);
void RenderLightMapColoured(uint16_t* base, int32_t pitch, const GumpRect& rect);

// The shading of the light pass, in place: each 555 channel c becomes
// c * (32 - darkness) / 32 (DarknessTable) with the darkness of its pixel,
// one for all three channels or one each, and the pixel is written as 565
// with `to565`. The plain forms go one pixel at a time through the table,
// as machines without vectors do it.
void ShadePixelsMono(uint16_t* pixels, const uint8_t* dark, int32_t count, bool to565);
void ShadePixelsMonoPlain(uint16_t* pixels, const uint8_t* dark, int32_t count, bool to565);
void ShadePixelsColoured(uint16_t* pixels, const uint8_t* darkR, const uint8_t* darkG,
                         const uint8_t* darkB, int32_t count, bool to565);
void ShadePixelsColouredPlain(uint16_t* pixels, const uint8_t* darkR, const uint8_t* darkG,
                              const uint8_t* darkB, int32_t count, bool to565);
// One darkness (0..31) for every pixel. The narrow form takes eight pixels
// a turn; the wide one sixteen, on machines with AVX2 only
// (HaveWideUniformShading), and the plain form elsewhere.
void ShadePixelsUniform(uint16_t* pixels, int32_t dark, int32_t count, bool to565);
void ShadePixelsUniformNarrow(uint16_t* pixels, int32_t dark, int32_t count, bool to565);
void ShadePixelsUniformWide(uint16_t* pixels, int32_t dark, int32_t count, bool to565);
bool HaveWideUniformShading();
// A light shape's signed intensities (below 0 as 0, above 31 as 31) taken
// from the darkness, which stops at 0.
void LowerDarknessByShape(uint8_t* dark, const uint8_t* shape, int32_t count);
void LowerDarknessByShapePlain(uint8_t* dark, const uint8_t* shape, int32_t count);
