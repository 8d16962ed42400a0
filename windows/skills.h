// The skill window and the skill names.
#pragma once

void LoadSkillNames();
