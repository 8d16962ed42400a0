// Writers of the skill files and the profession file: "skills.idx" and
// "skills.mul" (a flag byte and a name per record), and "prof.txt".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct SkillRecord {
  uint8_t flag = 0;
  std::string name;  // written as it stands, without a NUL
};
// One record per entry; an empty optional is an absent record.
bool WriteSkillFiles(const std::string& dir, const std::vector<std::optional<SkillRecord>>& skills);
// The 55 skill names the client knows, spelled as a person reads them.
std::vector<std::optional<SkillRecord>> StandardSkills();
// A small profession file: two top-level professions (warrior id 1 and
// mage id 2, each with three skills) and a category holding the warrior.
std::string SampleProfessionFile();

}  // namespace testsupport
