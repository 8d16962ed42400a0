// The invisible gump over the game area that turns mouse input over the
// world into game actions, and the item carried under the pointer.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CWorldObject;
class CPaperdollGump;
struct PathNode;

class CWorldViewGump : public CGump {
 public:
  CWorldViewGump();
  ~CWorldViewGump() override;

  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  CWorldObject* PickObjectAtPoint(int32_t x, int32_t y) override;
  bool IsDropTarget() const override { return true; }
  bool IsViewportRelative() const override { return true; }
  bool IsWorldViewGump() const override { return true; }
  bool HasTransparentPixels() const override { return true; }

  // A click resolved at a point of the game area (local coordinates).
  void HandleClick(int32_t x, int32_t y);
  // The click on an object outside targeting: follow, name or look.
  void ClickObject(CWorldObject* object);
  void DoubleClickAtPoint(int32_t x, int32_t y);
  void DragMobileToStatusBar(CWorldObject* object);

  int32_t dragging = 0;
  int32_t leftHeld = 0;
  int32_t swallowRelease = 0;
  uint32_t leftPressTime = 0;
  int32_t leftClickState = 0;
  int32_t rightHeld = 0;
  int32_t rightWalkArmed = 0;
  uint32_t rightPressTime = 0;
  int32_t rightClickState = 0;
  int32_t rightPressX = 0, rightPressY = 0;
  int32_t lastX = 0, lastY = 0;
  LiveRef<CWorldObject> highlightedMobile;
  LiveRef<CWorldObject> hoveredItem;

 private:
  void StartDrag();
};

// The one world view of the run (null before it is made).
extern GumpHandle WorldViewGump;
CWorldViewGump* GetWorldViewGump();

// The game object under a game-area point (local coordinates), land
// excluded or included.
CWorldObject* PickGameObjectAt(int32_t x, int32_t y, bool includeLand);

void DoubleClickWorldObject(CWorldObject* object);
// 0x06 for the player's serial with bit 31: the server answers with the
// player's own paperdoll.
void RequestOwnPaperdoll();
void ApplyTargetToObject(CWorldObject* object);
// Puts the pending target on hold (cursor off, kind cleared) and asks
// whether to go on: Yes gives the object of `serial` to the held callback,
// No answers the server's request with a cancel.
void ConfirmCriminalTarget(uint32_t serial);
void ConfirmAttack(uint32_t serial);
bool IsInnocentTargetOnRuleFacet(CWorldObject* mobile);
// A right double click: walks the found path to the object under the point.
void PathfindToPoint(int32_t x, int32_t y);
// The offsets kept when following starts (player minus followed mobile).
void GetFollowOffsets(int32_t& dx, int32_t& dy);

// ---- the dragged item ----
class CDragGump : public CGump {
 public:
  CDragGump();
  ~CDragGump() override;

  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool HitTest(int32_t x, int32_t y) override;
  void Draw(const GumpRect& rect) override;
  bool IsDragGump() const override { return true; }
  bool HasTransparentPixels() const override { return true; }

  // True when the drop was handled (sent or refused); false when the
  // caller drops on the tile instead.
  bool DropOnObject(CWorldObject* object);

  LiveRef<CGump> highlightedPaperdoll;
  int32_t highlightLayer = -1;
  int32_t rightHeld = 0;
  int32_t gumpArt = -1;

 private:
  void Refuse();
  void Close();
  void DropOnWorld(int32_t x, int32_t y, CGump* view);
  // The world-view point whose tile a release at (lx, ly) drops on: half
  // the picture right and down of the pointer, less half a tile.
  void TilePoint(int32_t lx, int32_t ly, int32_t& tx, int32_t& ty) const;
};

// The drag gump while an item hangs on the pointer.
extern GumpHandle DragGump;
// Makes the drag gump for the item PickUpItem just recorded.
void CreateDragGump();
// How many drops were refused (sound 81, the item kept under the pointer).
uint32_t DropRefusalCount();
// The layer a dragged graphic is worn on (30 and above: not wearable).
int32_t DraggedItemLayer(int32_t graphic);
