// What the model and the world view ask of the house designer (tools/),
// which sits above them: its tool, the lift of the view while designing,
// the placement under the pointer and the designer window's tool.
// Reached through GetEnvironment().houseDesign (world/environment.h).
#pragma once

#include <cstdint>

class CWorldObject;

class HouseDesignManager {
 public:
  virtual ~HouseDesignManager() = default;

  // The designer's current tool.
  virtual int32_t GetTool() = 0;
  // How far the view is lifted for the designed floor.
  virtual int32_t GetViewLift() = 0;
  // True while the placement tools hold the target cursor: the world view
  // places on the press and on each dragged tile.
  virtual bool PlacesOnPress() = 0;
  // The pointer moved over the world (or left it): the preview of the
  // current tool follows the tile or object under the pointer.
  virtual void UpdateCursorPreview(bool force) = 0;
  // The target callback of the designer's tools, with the picked object
  // (null: the tile under the pointer).
  virtual void TargetPicked(CWorldObject* picked) = 0;
  // The open designer window, if any, drops its current tool.
  virtual void CancelTool() = 0;
};
