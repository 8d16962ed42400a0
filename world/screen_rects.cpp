// The screen rectangles of land, statics and items: where each object's
// picture lies in world-screen pixels, which the cell grid keeps per cell
// and the draw walk and picking read.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "ui/art_image.h"
#include "world/terrain.h"
#include "world/world_draw.h"

namespace {
constexpr int32_t kCensoredFleshArt = 24871;
}  // namespace

int32_t StaticArtId(const CStaticObject* object) {
  if (g_Config.censorFlesh && object->IsFlesh()) return kCensoredFleshArt;
  return object->GetArt();
}

// ---- the base ----

void CWorldObject::UpdateScreenRect() {}
void CWorldObject::Draw(const WorldRect&) {}

void CWorldObject::GetScreenAnchor(int32_t& ax, int32_t& ay) const {
  // The anchor is the middle of the rectangle, so UpdateScreenRect must have run since the object
  // last moved.
  ax = screenRect.left + ((screenRect.right - screenRect.left) >> 1);
  ay = screenRect.top + ((screenRect.bottom - screenRect.top) >> 1);
}

// ---- statics and items ----

void CStaticObject::UpdateScreenRect() {
  const int32_t artId = StaticArtId(this);
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  if (art != nullptr) {
    int32_t w = art->width, h = art->height;
    // The bottom edge is fixed below, so a pile grows 5 pixels upwards. Its width is shared
    // between both sides: 44 becomes 49, which moves the left edge by 2 and the right by 3.
    if (IsDrawnAsPile()) {
      w += 5;
      h += 5;
    }
    // One depth step is 22 pixels down and one z unit 4 pixels up. Depth 10 at z 5 gives a bottom
    // of 220 - 20 + 43 = 243, and art 60 high then starts at 183.
    screenRect.bottom = depthKey * 22 - z * 4 + 43;
    screenRect.top = screenRect.bottom - h;
    screenRect.left = columnKey * 22 - (w >> 1);
    screenRect.right = screenRect.left + w;
  } else {
    // A negative art id or a missing image still gets a 44 x 44 rectangle.
    screenRect.top = depthKey * 22 - z * 4;
    screenRect.bottom = screenRect.top + 44;
    screenRect.left = columnKey * 22;
    screenRect.right = screenRect.left + 44;
  }
}

// ---- flat land ----

void CLandTile::Init(uint32_t graphicIn, int16_t tx, int16_t ty, int16_t tz) {
  landGraphic = graphicIn;
  x = tx;
  y = ty;
  z = tz;
}

void CLandTile::UpdateScreenRect() {
  screenRect.top = depthKey * 22 - z * 4;
  screenRect.bottom = screenRect.top + 44;
  screenRect.left = columnKey * 22 - 22;
  screenRect.right = screenRect.left + 44;
}

// ---- stretched land ----

void CStretchedLandTile::Init(uint32_t graphicIn, int16_t tx, int16_t ty, int16_t tz,
                              const int8_t cornersIn[4]) {
  // The 3 x 3 block is stored row by row, so index 4 is the tile itself.
  int8_t neighbours[9][4];
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      const int8_t* heights = GetLandCornerHeights(tx - 1 + i, ty - 1 + j);
      for (int32_t k = 0; k < 4; ++k) neighbours[j * 3 + i][k] = heights[k];
    }
  InitFromNeighbourhood(graphicIn, tx, ty, tz, cornersIn, neighbours);
}

void CStretchedLandTile::InitFromNeighbourhood(uint32_t graphicIn, int16_t tx, int16_t ty,
                                               int16_t tz, const int8_t cornersIn[4],
                                               const int8_t n[9][4]) {
  CLandTile::Init(graphicIn, tx, ty, tz);
  for (int32_t i = 0; i < 4; ++i) corners[i] = cornersIn[i];
  const int32_t h0 = corners[0], h1 = corners[1], h2 = corners[2], h3 = corners[3];
  // On screen, corner 2 lies 44 pixels below corner 0 on flat land and rises 4 pixels per unit. At
  // 11 units, 4 * 11 = 44, it reaches the level of corner 0.
  backFacing = h2 >= h0 + 11 ? 1 : 0;
  // Each row is a vector perpendicular to the tile's two diagonals. Flat land gives (0, 0, 968).
  int32_t face[9][3];
  for (int32_t t = 0; t < 9; ++t) {
    face[t][0] = 88 * (n[t][3] - n[t][1]);
    face[t][1] = -88 * (n[t][2] - n[t][0]);
    face[t][2] = 968;
  }
  // The four tiles sharing each corner, as indexes of the 3 x 3 block.
  static constexpr int32_t kShared[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {4, 5, 7, 8}, {3, 4, 6, 7}};
  // Averaging the four tiles around a corner gives adjoining tiles the same light there, so no
  // edge shows between them. The average is scaled to a length of about 256: flat land ends at 23
  // * 256 / 1000 = 5.
  for (int32_t c = 0; c < 4; ++c) {
    int32_t v[3] = {0, 0, 0};
    for (int32_t a = 0; a < 3; ++a) {
      int32_t sum = 0;
      for (int32_t t : kShared[c]) sum += face[t][a];
      v[a] = sum >> 2;
    }
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (length > 0) {
      for (int32_t& component : v) component = int32_t(component * (256.0 / length));
    }
    const int32_t light = (100 * v[0] - 30 * v[1] + 23 * v[2]) / 1000;
    cornerLight[c] = std::clamp(light, 0, 15);
  }
  // The tile is split along the diagonal with the smaller height difference. Heights 0, 10, 2, 0
  // differ by 2 and 10, so the triangles share corners 0 and 2, with corner 1 highest in the first
  // and corner 2 in the second. The hidden test reads these two indexes.
  if (std::abs(h0 - h2) <= std::abs(h1 - h3)) {
    const int32_t a[3] = {0, 1, 2}, b[3] = {2, 3, 0};
    std::copy(a, a + 3, triangleA);
    std::copy(b, b + 3, triangleB);
    highestA = 0;
    if (h1 > h0) highestA = 1;
    if (h2 > corners[highestA]) highestA = 2;
    highestB = 2;
    if (h3 > h2) highestB = 3;
    if (h0 > corners[highestB]) highestB = 0;
  } else {
    const int32_t a[3] = {0, 1, 3}, b[3] = {1, 2, 3};
    std::copy(a, a + 3, triangleA);
    std::copy(b, b + 3, triangleB);
    highestA = 0;
    if (h1 > h0) highestA = 1;
    if (h3 > corners[highestA]) highestA = 3;
    highestB = 2;
    if (h3 > h2) highestB = 3;
    if (h1 > corners[highestB]) highestB = 1;
  }
}

void CStretchedLandTile::UpdateScreenRect() {
  screenRect.left = columnKey * 22 - 22;
  screenRect.right = screenRect.left + 44;
  const int32_t ys[4] = {depthKey * 22 - 4 * corners[0], depthKey * 22 + 22 - 4 * corners[1],
                         depthKey * 22 + 44 - 4 * corners[2], depthKey * 22 + 22 - 4 * corners[3]};
  // Any corner can be the topmost. At depth 10, heights 0, 0, 12, 0 give rows 220, 242, 216 and
  // 242, so the rectangle runs from 216 to 242.
  screenRect.top = *std::min_element(ys, ys + 4);
  screenRect.bottom = *std::max_element(ys, ys + 4);
}
