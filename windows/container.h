// The container window: a container's gump art with each contained item
// drawn at its stored position; items are hovered, clicked, used, dragged
// out and dropped in.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "ui/gump.h"

class CItem;
class CWorldObject;

// The sound a container art plays on opening (`opening`) or closing; 0 for
// none.
int32_t GetContainerSound(int32_t gumpArt, bool opening);

class CContainerGump : public CGump {
 public:
  // An empty window showing no container (derived test windows use it).
  CContainerGump();
  // `trade` is the secure trade window that embeds the container, or null;
  // `wholeRectangle` makes every pixel of the window hit.
  CContainerGump(int32_t x, int32_t y, CGump* trade, CItem* container, int32_t frameCount,
                 int32_t width, int32_t height, int32_t gumpArt, bool wholeRectangle);
  ~CContainerGump() override;

  bool IsContainerGump() const override { return true; }
  bool IsDropTarget() const override { return true; }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void Update() override;
  CWorldObject* PickObjectAtPoint(int32_t x, int32_t y) override;

  // Redraws the art and the items inside a rectangle of frame 0 (local).
  void RedrawItems(const GumpRect& rect);
  // The item drawn under a local point, or null.
  CItem* ItemAt(int32_t x, int32_t y);
  // Drops the dragged item at a local point; false when the window refuses.
  bool DropDraggedItem(int32_t x, int32_t y);
  // Keeps an item's stored position inside the item area and redraws it.
  void ClampItemPosition(CItem* item);
  // The local rectangle an item's picture covers (its pile image included);
  // empty without a picture.
  GumpRect ItemRect(CItem* item) const;
  // The hovered item, or null once it has gone.
  CItem* HoveredItem() const;
  // The container shown, or null once it has gone.
  CItem* Container() const;

  int32_t topMargin = 0;
  // Weak: a server removal during a hover leaves none.
  LiveRef<CWorldObject> hoveredItem;
  GumpHandle tradeWindow;
  int32_t dragStarted = 0;
  int32_t held = 0;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  int32_t animationCounter = 0;
  int32_t animationFrame = 0;
  uint8_t wholeRectangleHit = 0;
  bool shiftAtPress = false;

 private:
  bool IsGumpArtContainer() const { return artId == 2330 || artId == 2350; }
  bool IsPartnerSide() const;
  CItem* ActedItem() const;
  void PickUpActedItem();
  void SingleClick();
  void SetHovered(CItem* item);
};

// The window as a container window when it is one (a live CContainerGump),
// else null: kind queries alone do not make a window one.
CContainerGump* AsContainerWindow(CGump* window);

// The player's bank window, or null.
extern GumpHandle BankWindowGump;

// Registers the container row of the gump factory.
void RegisterContainerWindow();
