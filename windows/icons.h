// The spell, skill and ability icons: small windows that stand on the
// screen and cast their spell, use their skill or arm the current weapon's
// ability on a double click.
#pragma once

#include <cstdint>

#include "windows/icon_gump.h"
#include "windows/skill_icon.h"

class CSpellIconGump : public CIconGump {
 public:
  // The caller links the window at the top level.
  CSpellIconGump(int32_t x, int32_t y, int32_t spell);
  ~CSpellIconGump() override;

  int32_t spell = 0;
  // Draws the spell's icon art anew, hued while its toggle state is on.
  void Redraw();
  void Activate(int32_t x, int32_t y) override;
  bool IsSpellIconGump() const override { return true; }
};

class CAbilityIconGump : public CIconGump {
 public:
  // `which` 1 shows the current weapon's primary ability, anything else
  // its secondary one. The caller links the window at the top level.
  CAbilityIconGump(int32_t x, int32_t y, int32_t which);
  ~CAbilityIconGump() override;

  int32_t which = 0;
  // The ability shown: the current weapon's primary or secondary one.
  int32_t Ability() const;
  // Picks the ability and its art anew and draws it, hued while armed.
  void Redraw();
  void Activate(int32_t x, int32_t y) override;
  bool IsAbilityIconGump() const override { return true; }
};

// The hue of an icon whose spell is toggled on or whose ability is armed.
inline constexpr int32_t kIconActiveHue = 33;
