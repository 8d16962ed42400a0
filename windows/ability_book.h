// The combat-ability book: three index spreads name the 29 abilities and
// show the current weapon's primary and secondary ability icons, then each
// ability has a spread with its icon, name and the weapons that have it.
#pragma once

#include <cstdint>
#include <string>

#include "windows/object_windows.h"

class CButtonGump;

class CCombatAbilityBookGump : public CBookGump {
 public:
  static constexpr int32_t kArt = 11010, kMinimizedArt = 11013;
  static constexpr int32_t kIndexPages = 6;
  static constexpr int32_t kPages = 64;
  // x -1 centres the window on the screen. The window links itself.
  CCombatAbilityBookGump(int32_t x, int32_t y);
  ~CCombatAbilityBookGump() override;

  // The ability named at a point of an index spread, -1 none.
  int32_t AbilityAtIndexLine(int32_t x, int32_t y) const;
  // 1 over the primary icon of an index spread, 2 over the secondary, else 0.
  int32_t IconKindAt(int32_t x, int32_t y) const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsCombatAbilityBookGump() const override { return true; }
  void RenderPages() override;
  void NextSpread() override;
  void PreviousSpread() override;
  void HandleSingleClick(int32_t x, int32_t y) override;
  void HandleDoubleClick(int32_t x, int32_t y) override;

  // The icon kind under the press: 0 none, 1 primary, 2 secondary.
  int32_t pressIcon = 0;
  CButtonGump* minimizeButton = nullptr;
};

// The text of a weapon in the book: "bare hands" for graphic 0, else its
// tile-data name with each word's first letter upper-cased.
std::string AbilityWeaponText(int32_t graphic);
// The ability-icon drag out of the book: the last icon of that kind is
// raised, or a new one is made at the pointer, and it takes the drag.
CGump* DragOutAbilityIcon(int32_t which);
// Registers the book as the gump factory's window for art 11010.
void RegisterCombatAbilityBook();
