// What the model and the world view ask of the game windows (windows/),
// which sit above them: the item-properties popup, a status bar dragged off
// the world, and the paperdolls and container windows under a carried item.
// Reached through GetEnvironment().windows (world/environment.h).
#pragma once

#include <cstdint>

class CGump;
class CItem;
class CMobile;

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // ---- the item-properties popup ----
  // Asks the popup to show an object's properties: on hover, or at once for
  // a single click; `fullName` keeps an amount in the name line.
  virtual void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) = 0;
  virtual void HideItemProperties() = 0;
  // The serial the popup shows, 0 none.
  virtual uint32_t ItemPropertiesSerial() = 0;

  // ---- status bars ----
  // A mobile dragged off the world view: its status window (made when none
  // is open), filed with the party's bars for a member, shown, kept on
  // screen and held by its centre under the pointer, with the capture. False
  // when the window found for the mobile is not a status window (nothing
  // was done).
  virtual bool BeginStatusBarDrag(CMobile* mobile) = 0;

  // ---- paperdolls and container windows under a carried item ----
  // The paperdoll's slot highlight (-1 none), redrawn when asked.
  virtual void HighlightPaperdollSlot(CGump* paperdoll, int32_t layer, bool redraw) = 0;
  // The worn item at a point of the paperdoll, the backpack included when
  // asked; null for none.
  virtual CItem* PaperdollItemAt(CGump* paperdoll, int32_t x, int32_t y,
                                 bool includeBackpack) = 0;
  // The item at a point of a container window; null for none.
  virtual CItem* ContainerItemAt(CGump* window, int32_t x, int32_t y) = 0;
  // Drops the carried item into a container window at a point; false when
  // the window did not take it.
  virtual bool DropIntoContainer(CGump* window, int32_t x, int32_t y) = 0;
};
