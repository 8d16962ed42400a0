#include "core/cliloc.h"
#include "core/text.h"
#include "windows/skills.h"

void NameSkillsFromMessages() {
  CWideString name;
  for (int i = 0; i < kSkillCount; ++i) {
    GetClilocString(name, 1044060 + i);
    WideStrCopyN(SkillNameTable[i].name, name.CStr(), kSkillNameUnits - 1);
  }
}
