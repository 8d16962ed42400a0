// The translucent placeholder tiles that show where upper floors may be laid.
#pragma once

#include <cstdint>

#include "world/world_objects.h"

class CHousePreviewComponent : public CStaticObject {
 public:
  static constexpr uint16_t kArt = 1174;
  // The art the placeholders show: kArt, or the art remap table's
  // substitute for it.
  static uint16_t Art();
  CHousePreviewComponent(int16_t x, int16_t y, int16_t z, uint16_t hue);
  // Always drawn translucent, by its own Draw.
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kOwn; }
  void Draw(const WorldRect& dirty) override;
  bool hidden = false;
};
