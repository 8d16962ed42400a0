// Fuzz target: the profession file's records, and the skill names built
// from records cut out of the same bytes (a length byte before each).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frontend/profession.h"
#include "windows/skills.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto records = ParseProfessions(bytes);
  for (const auto& r : records) (void)SkillNameToIndex(r->name);
  std::vector<std::span<const uint8_t>> skills;
  for (size_t at = 0; at < size && skills.size() < 60;) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    skills.push_back(bytes.subspan(at + 1, n));
    at += 1 + n;
  }
  BuildSkillNames(skills);
  return 0;
}
