/*
 * Builds skill and profession data for tests. The list from StandardSkills can go straight into
 * WriteSkillFiles, which turns each entry into an indexed record and leaves the pair of files to
 * the shared data writer. The profession sample is only returned as text; the caller has to store
 * it.
 */
#include "tests/support/skill_writers.h"

#include "tests/support/data_writers.h"

namespace testsupport {

bool WriteSkillFiles(const std::string& dir, const std::vector<std::optional<SkillRecord>>& skills) {
  std::vector<IndexedRecord> records;
  for (const std::optional<SkillRecord>& s : skills) {
    IndexedRecord r;
    if (!s) {
      // An absent entry still takes its place in the list, so the records after it keep their
      // numbers.
      r.absent = true;
    } else {
      // The flag comes first and the name runs to the end of the record: Anatomy with flag 1 makes
      // 8 bytes, 01 and seven letters.
      r.data.push_back(s->flag);
      r.data.insert(r.data.end(), s->name.begin(), s->name.end());
    }
    records.push_back(r);
  }
  return WriteIndexDataPair(dir + "/skills.idx", dir + "/skills.mul", records);
}

std::vector<std::optional<SkillRecord>> StandardSkills() {
  // A name's position is its record number, and the flags below are chosen by that number, so
  // inserting or reordering names shifts them.
  static const char* const kNames[55] = {
      "Alchemy", "Anatomy", "Animal Lore", "Item Identification", "Arms Lore", "Parrying",
      "Begging", "Blacksmithy", "Bowcraft/Fletching", "Peacemaking", "Camping", "Carpentry",
      "Cartography", "Cooking", "Detecting Hidden", "Discordance", "Evaluating Intelligence",
      "Healing", "Fishing", "Forensic Evaluation", "Herding", "Hiding", "Provocation",
      "Inscription", "Lockpicking", "Magery", "Resisting Spells", "Tactics", "Snooping",
      "Musicianship", "Poisoning", "Archery", "Spirit Speak", "Stealing", "Tailoring",
      "Animal Taming", "Taste Identification", "Tinkering", "Tracking", "Veterinary",
      "Swordsmanship", "Mace Fighting", "Fencing", "Wrestling", "Lumberjacking", "Mining",
      "Meditation", "Stealth", "Remove Trap", "Necromancy", "Focus", "Chivalry", "Bushido",
      "Ninjitsu", "Spellweaving"};
  std::vector<std::optional<SkillRecord>> out;
  for (int i = 0; i < 55; ++i) {
    // These are Anatomy, Animal Lore, Item Identification, Detecting Hidden, Hiding, Spirit Speak
    // and Tracking, counted from 0.
    const bool active = i == 1 || i == 2 || i == 3 || i == 14 || i == 21 || i == 32 || i == 38;
    out.push_back(SkillRecord{uint8_t(active ? 1 : 0), kNames[i]});
  }
  return out;
}

std::string SampleProfessionFile() {
  // The warrior's skill lines separate name and value with a space, the mage's with a comma, so a
  // reader has to take both forms. EvaluateIntelligence also differs from the spelling in
  // StandardSkills.
  return "Begin\n"
         "  Name Adventurers\n"
         "  TrueName \"Adventurers\"\n"
         "  Type Category\n"
         "  TopLevel true\n"
         "  Gump 5571\n"
         "  NameId 1061176\n"
         "  Children Warrior,Mage\n"
         "End\n"
         "Begin\n"
         "  Name Warrior\n"
         "  TrueName \"Warrior\"\n"
         "  Desc 1\n"
         "  NameId 1061177\n"
         "  DescId 1061227\n"
         "  TopLevel true\n"
         "  Gump 5571\n"
         "  Type Profession\n"
         "  Skill Anatomy 30\n"
         "  Skill Healing 30\n"
         "  Skill Swordsmanship 40\n"
         "  Stat Str 45\n"
         "  Stat Dex 25\n"
         "  Stat Int 10\n"
         "End\n"
         "Begin\n"
         "  Name Mage\n"
         "  TrueName \"Mage\"\n"
         "  Desc 2\n"
         "  NameId 1061178\n"
         "  DescId 1061228\n"
         "  TopLevel true\n"
         "  Gump 5575\n"
         "  Type Profession\n"
         "  Skill Magery,30\n"
         "  Skill EvaluateIntelligence,30\n"
         "  Skill Meditation,40\n"
         "  Stat Str 25\n"
         "  Stat Dex 10\n"
         "  Stat Int 45\n"
         "End\n";
}

}  // namespace testsupport
