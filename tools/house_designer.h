// The house designer as the world drawing sees it.
#pragma once

#include <cstdint>

class CWorldObject;

class CHouseDesigner {
 public:
  // True while the player designs a house.
  static bool IsActiveForPlayer();
  // The hue the designer shows the object in, -1 for its own.
  static int32_t GetComponentHue(const CWorldObject* object);
  // True when the designer hides the object (floors above the one edited).
  static bool HidesObject(const CWorldObject* object);
  // Roof graphics whose picture stands higher than their z.
  static bool IsHighRoofGraphic(int32_t graphic);
  // The designer's tool mode (0..4) and the z of the floor it edits.
  static int32_t GetMode();
  static int32_t GetFloorZ();
};
