// The icon window of one skill, made by dragging a usable skill out of the
// skills window; using it uses the skill.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CSkillIconGump : public CGump {
 public:
  CSkillIconGump(int32_t x, int32_t y, int32_t skill);
  ~CSkillIconGump() override;

  int32_t skill = 0;
  bool IsSkillIconGump() const override { return true; }
};
