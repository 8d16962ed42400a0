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
  // The house being designed.
  static uint32_t DesignedHouseSerial();
  // Applies the floor levels again and updates what the preview shows.
  static void ApplyFloorLevels();
  static void UpdatePreviewVisibility();
  // Rebuilds the designer's grid from the house's design.
  static void RebuildGrid();
  // The server's designer commands (0xBF 0x20).
  static void AddServerComponent(uint16_t graphic, int16_t x, int16_t y, int16_t z);
  static void RemoveServerComponent(uint16_t graphic, int16_t x, int16_t y, int16_t z);
  static void ReloadCategories(uint32_t serial);
  static void EndDesign();
};

#include "ui/gump.h"
// The designer's window.
class CHouseDesignGump : public CGump {
 public:
  // The open window, or null.
  static CHouseDesignGump* Open();
  void Refresh();
};
