// Fuzz target: "skillgrp.mul" images of any content, read and written back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "windows/skill_gump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetSkillGroupDefaults();
  ReadSkillGroups(std::span<const uint8_t>(data, size));
  SkillGroupFileBytes();
  return 0;
}
