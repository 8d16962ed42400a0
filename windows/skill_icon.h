// The icon window of one skill, made by dragging a usable skill out of the
// skills window; a double click uses the skill.
#pragma once

#include <cstdint>

#include "windows/icon_gump.h"

class CSkillIconGump : public CIconGump {
 public:
  // The caller links the window at the top level. A skill number outside
  // the skill-name table draws the frame without a name; activation still
  // sends the number and the server decides.
  CSkillIconGump(int32_t x, int32_t y, int32_t skill);
  ~CSkillIconGump() override;

  int32_t skill = 0;
  void Activate(int32_t x, int32_t y) override;
  bool IsSkillIconGump() const override { return true; }
  // Builds the frame and the name anew.
  void Redraw();
};
