// Equipment layer order and covered layers, shared by the paperdoll and the
// world view's mobiles.
#include "world/equip_layers.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/features.h"
#include "world/world_objects.h"

namespace {

// Each of the three tables holds the layers 1 to 25 exactly once. Reinsert relies on that: it
// takes one entry out and puts one back, so the length stays 25.
constexpr uint8_t kOrder1[kLayerOrderLength] = {20, 5,  4,  3,  24, 19, 13, 17, 8,  14, 15, 7, 23,
                                                22, 12, 10, 11, 16, 18, 6,  1,  2,  21, 9,  25};
// Differs from kOrder1 only in layer 19, which comes after 15 here instead of before 13.
constexpr uint8_t kOrder2[kLayerOrderLength] = {20, 5,  4,  3,  24, 13, 17, 8,  14, 15, 19, 7, 23,
                                                22, 12, 10, 11, 16, 18, 6,  1,  2,  21, 9,  25};
// kOrder2 with layer 13 pulled forward to directly after 20.
constexpr uint8_t kOrder3[kLayerOrderLength] = {20, 13, 5,  4,  3,  24, 17, 8,  14, 15, 19, 7, 23,
                                                22, 12, 10, 11, 16, 18, 6,  1,  2,  21, 9,  25};

// A null array, a layer out of range and an empty slot all give null, so callers need no checks of
// their own.
const CItem* At(CItem* const* layers, int32_t layer) {
  return layers != nullptr && layer >= 0 && layer < kMobileLayers ? layers[layer] : nullptr;
}
int32_t AnimOf(CItem* const* layers, int32_t layer) { return GetItemAnimId(At(layers, layer)); }
int32_t GraphicOf(CItem* const* layers, int32_t layer) {
  const CItem* item = At(layers, layer);
  return item ? item->graphic : -1;
}
bool AnyOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
int32_t IndexOf(const uint8_t* order, int32_t layer) {
  for (int32_t i = 0; i < kLayerOrderLength; ++i)
    if (order[i] == layer) return i;
  return -1;
}
// Takes `a` out and puts it back directly before (or after) `b`.
void Reinsert(uint8_t* order, int32_t a, int32_t b, bool after) {
  // Nothing has been written yet at this point, so a missing or identical layer leaves the order
  // untouched.
  if (a == b || IndexOf(order, a) < 0 || IndexOf(order, b) < 0) return;
  uint8_t rest[kLayerOrderLength];
  int32_t n = 0;
  for (int32_t i = 0; i < kLayerOrderLength; ++i)
    if (order[i] != a) rest[n++] = order[i];
  int32_t out = 0;
  // Copies the rest back and slips `a` in beside `b`. With 5, 4, 3 and `a` = 4 before `b` = 5, the
  // rest is 5, 3 and the result 4, 5, 3.
  for (int32_t i = 0; i < n; ++i) {
    if (!after && rest[i] == b) order[out++] = uint8_t(a);
    order[out++] = rest[i];
    if (after && rest[i] == b) order[out++] = uint8_t(a);
  }
}
void MoveLayerBefore(uint8_t* order, int32_t a, int32_t b) { Reinsert(order, a, b, false); }
bool SkirtOrRobe4(int32_t anim) { return AnyOf(anim, {491, 506, 512}); }

}  // namespace

void MoveLayerAfter(uint8_t order[kLayerOrderLength], int32_t a, int32_t b) {
  Reinsert(order, a, b, true);
}

// Picks a base table from the items on layers 19 and 13, then applies the exceptions for single
// items to the copy. The layer 13 test runs second, so its choice replaces the one made for layer
// 19.
void BuildPaperdollLayerOrder(uint8_t order[kLayerOrderLength], CItem* const* layers) {
  const uint8_t* chosen = kOrder1;
  if (AnyOf(AnimOf(layers, 19), {528, 947, 975, 989})) chosen = kOrder2;
  const int32_t cloak = AnimOf(layers, 13);
  if (cloak == 538) {
    chosen = kOrder2;
  } else if ((GetCharacterListFlags().bit5 || IsDirectServerMode()) && cloak >= 921 &&
             cloak <= 925) {
    chosen = kOrder3;
  }
  std::memcpy(order, chosen, kLayerOrderLength);
  const int32_t a4 = AnimOf(layers, 4);
  if (At(layers, 5) && At(layers, 4) && a4 == 920) MoveLayerBefore(order, 4, 5);
  // The tables put 4 before 3, so for these items the swap turns 20, 5, 4, 3 into 20, 5, 3, 4.
  if (SkirtOrRobe4(a4)) {
    const int32_t i4 = IndexOf(order, 4), i3 = IndexOf(order, 3);
    if (i4 < i3) std::swap(order[i4], order[i3]);
  }
  if (At(layers, 3) && At(layers, 4) && a4 == 996) MoveLayerAfter(order, 4, 3);
  if (AnimOf(layers, 17) == 568) MoveLayerAfter(order, 17, 12);
  if (AnimOf(layers, 20) == 896) MoveLayerAfter(order, 20, 22);
  if (AnyOf(AnimOf(layers, 6), {425, 513}) && AnyOf(AnimOf(layers, 10), {456, 471, 472}))
    MoveLayerAfter(order, 10, 6);
}

// Judges one layer by what the others hold; layers without a case are never hidden.
bool IsEquipLayerHidden(int32_t layer, CItem* const* layers) {
  const int32_t a4 = AnimOf(layers, 4);
  switch (layer) {
    case 3:
      return GraphicOf(layers, 4) == 0x1411 || At(layers, 24) != nullptr;
    case 4: {
      if (At(layers, 24)) return true;
      // Past this point only animations 491, 506 and 512 can be hidden: by layer 23 unless it
      // shows 455 or 484, or by layer 22 unless it shows 553.
      if (!SkirtOrRobe4(a4)) return false;
      if (At(layers, 23) && !AnyOf(AnimOf(layers, 23), {455, 484})) return true;
      return At(layers, 22) && AnimOf(layers, 22) != 553;
    }
    case 6:
    case 11: {
      // An empty layer 22 gives -1 here, which matches none of the graphics below.
      const int32_t g = GraphicOf(layers, 22);
      return At(layers, 22) &&
             (g == 0x204E || g == 0x204F || (g >= 0x2683 && g <= 0x2686) || g == 0x2FB9 ||
              g == 0x3173);
    }
    case 13:
    case 19:
      return At(layers, 22) != nullptr;
    case 17:
      return At(layers, 22) && AnimOf(layers, 17) == 568;
    case 23:
      // The reverse of case 4: here 455 or 484 on layer 23 gives way to the layer 4 item.
      return AnyOf(AnimOf(layers, 23), {455, 484}) && SkirtOrRobe4(a4);
    default:
      return false;
  }
}
