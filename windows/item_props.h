// The item-properties display: one popup per game session that shows the
// server's property list of the object under the pointer, expanded beside
// it or at its icon's place, or minimised to a small icon.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gump.h"

class CButtonGump;
class CHtmlGump;
class CItemPropertiesIconGump;

// 0 "At Icon", 1 "Always Up", 2 "Follow Mouse", 3 "Single Click"; any other
// value, negative ones included, gives 0. With `save` the option
// "ItemPropsMode" is stored too.
void SetItemPropsMode(int32_t mode, bool save);
extern int32_t ItemPropsMode;
// Hides the item-properties popup.
void HideItemProperties();
// Asks the popup to show an object's properties: on hover, or at once for a
// single click; `fullName` keeps an amount in the name line.
void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName);
// Rebuilds the popup's texts and layout; with `contentOnly` nothing happens
// while it is minimised and it keeps its place.
void RefreshItemProperties(bool contentOnly);
// Once per frame: visibility, the hover delay and the single-click deadline.
void TickItemProperties();

// The feature is on: the character list's flag 0x20, or a direct server.
bool ItemPropertiesEnabled();
// The serial the popup shows, 0 none.
uint32_t ItemPropertiesSerial();
// The popup, found on the top-level list; null when there is none.
class CItemPropGump;
CItemPropGump* FindItemPropGump();
// The login step: makes the popup unless one exists.
void CreateItemPropGumpIfMissing();
// The remembered popup position (2000, 2000 until the first clamp).
void GetItemPropsRememberedPosition(int32_t& x, int32_t& y);
void SetItemPropsRememberedPosition(int32_t x, int32_t y);

// Press, double-click and drag of the popup and of its icon window.
struct ItemPropsPressState {
  int32_t pressed = 0;
  int32_t dragging = 0;
  int32_t clickState = 0;  // 0 none, 1 one click, 2 double click
  uint32_t clickTime = 0;
  int32_t pressX = 0, pressY = 0;

  void Down(int32_t x, int32_t y);
  // A move past 4 pixels after a press drags `gump` (true while it does).
  bool Move(CGump& gump, int32_t x, int32_t y);
  // Ends the press and the capture; true when it completes a double click.
  bool Up();
};

class CItemPropGump : public CGump {
 public:
  static constexpr int32_t kMinimisedArt = 227;
  static constexpr int32_t kFollowArt = 225;
  static constexpr int32_t kClickArt = 236;

  // At login with (-1, -1): minimised at the remembered position.
  CItemPropGump(int32_t x, int32_t y);
  ~CItemPropGump() override;

  std::u16string titleText;
  std::u16string bodyText;
  bool hasBody = false;
  CHtmlGump* titleView = nullptr;
  CHtmlGump* bodyView = nullptr;
  CButtonGump* minimizeButton = nullptr;
  // Weak: the icon may go while one of its own handlers runs.
  GumpHandle iconWindow;
  ItemPropsPressState press;

  void Redraw();
  // Minimised, both views hidden, the minimised size taken.
  void Collapse();
  // Modes 2 and 3 with an icon window: the icon's position; else the
  // popup's.
  static void GetSavedPosition(int32_t& x, int32_t& y);
  // The title colour for the shown object (15-bit).
  static uint16_t TitleColour(uint32_t serial);
  CItemPropertiesIconGump* Icon() const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void ResetPropertiesView() override;
  bool IsItemPropGump() const override { return true; }
};
