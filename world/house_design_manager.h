// What the model and the world view ask of the house designer (tools/),
// which sits above them: its tool, the lift of the view while designing,
// the placement under the pointer and the designer window's tool.
// Reached through GetEnvironment().houseDesign (world/environment.h).
#pragma once

#include <cstdint>

class CWorldObject;

class HouseDesignManager {
 public:
  // `tool` is the designer's current tool as the designer keeps it, -1 while
  // nobody designs: the questions a redraw asks of every object read it
  // first and answer "no designer" without a call.
  explicit HouseDesignManager(const int32_t* tool) : tool_(tool) {}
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

  // ---- drawing, picking, the roof and the placement preview ----
  // True while the player designs the house he stands in.
  bool IsActiveForPlayer() { return Designing() && ActiveForPlayerWhileDesigning(); }
  // The hue the designer marks an object with, -1 for none.
  int32_t GetMarkerHue(const CWorldObject* object) {
    return Designing() ? MarkerHueWhileDesigning(object) : -1;
  }
  // True for an object the design hides above the player's floor.
  bool IsHiddenAbovePlayer(const CWorldObject* object) {
    return Designing() && HiddenAbovePlayerWhileDesigning(object);
  }
  // True when the tool may place at the tile.
  virtual bool CanPlaceAt(int32_t x, int32_t y) = 0;
  // The z band of a floor (-1: the current floor).
  virtual void GetLevelZRange(int32_t level, int32_t* low, int32_t* high) = 0;

  // ---- the model: the player's steps ----
  // The preview shows the floor the player now stands on.
  virtual void UpdatePreviewVisibility() = 0;
  // The open designer window, if any, refreshes.
  virtual void RefreshWindow() = 0;

 protected:
  // The answers above while a tool is chosen.
  virtual bool ActiveForPlayerWhileDesigning() = 0;
  virtual int32_t MarkerHueWhileDesigning(const CWorldObject* object) = 0;
  virtual bool HiddenAbovePlayerWhileDesigning(const CWorldObject* object) = 0;

 private:
  bool Designing() const { return *tool_ != -1; }
  const int32_t* tool_;
};
