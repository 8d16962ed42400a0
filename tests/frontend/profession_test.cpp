// The profession file and the profession screen: records and their
// Begin/End rule, skill pairs, the tree with a missing child, the refused
// professions, the stored choices and a missing file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cliloc.h"
#include "frontend/char_creation.h"
#include "frontend/profession.h"
#include "tests/frontend/creation_fixture.h"
#include "tests/support/login_reset.h"
#include "ui/dialogs.h"
#include "ui/simple_gumps.h"
#include "ui/draw.h"

namespace {

using creation_test::CreationTest;

// Checks how profession text becomes records, then how the profession screen acts on them. The
// parser tests call ParseProfessions on text in memory. The screen tests write prof.txt while the
// fixture sets up, before the data files open, then start creation and press buttons through
// ChooseProfession. Results are read from the screen's fields, from g_CreationChoices, from the
// boxes shown, and from whether CharCreationScreen exists, which tells if the choice was accepted.
std::vector<std::string> Names(const std::string& text) {
  const auto records = ParseProfessions(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  std::vector<std::string> names;
  for (const auto& r : records) names.push_back(r->name);
  return names;
}

TEST(ProfessionFile, BeginAndEndCases) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Begin and End are looked for as words anywhere in a line, which is why a quoted title can
  // close a record and leave the next Name without one. In the last case the extra blank is
  // skipped, the name stops at the quote mark, and the carriage return is dropped.
  const Case cases[] = {
      {"Begin\nName A\nEnd\n", {"A"}},
      {"End\nBegin\nName A\nEnd\n", {"A"}},                            // End before Begin
      {"Begin\nName A\nTrueName \"The End\"\nName B\nEnd\n", {"A"}},  // any "End" closes
      {"Begin End\nName A\nEnd\n", {"A"}},                             // both: a new record
      {"Begin\nName A\nEnd\nEnd\nEnd\n", {"A"}},                       // appended once
      {"Begin\nName A\nBegin\nName B\nEnd\n", {"B"}},                  // never closed: dropped
      {"Name A\nEnd\n", {}},
      {"Begin\r\nName  Quoted\"x\r\nEnd\r\n", {"Quoted"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.text), c.names) << c.text;
}

TEST(ProfessionFile, FieldsAndSkillPairs) {
  // Values may be split by blanks or commas, and children by dots as well, so "A, B.C" is three
  // names. Keywords such as TRUE, CATEGORY and dex are matched in either case.
  const std::string text =
      "Begin\nName Mage\nTrueName \"Grand Mage\"\nDesc 2\nNameId 1061178\nDescId 1061228\n"
      "TopLevel TRUE\nGump 5575\nType profession\nSkill Magery 50\nSkill magery,50\n"
      "Skill Pottery 20\nStat Str 25\nStat dex 10\nStat INT 45\nChildren A, B.C\nEnd\n"
      "Begin\nName Group\nType CATEGORY\nEnd\n";
  const auto records = ParseProfessions(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // Must stop the test on a mismatch, as both records are indexed below.
  ASSERT_EQ(records.size(), 2u);
  const ProfessionRecord& r = *records[0];
  EXPECT_EQ(r.trueName, "Grand Mage");
  // The profession's id is the number after Desc; NameId and DescId are message numbers.
  EXPECT_EQ(r.professionId, 2);
  EXPECT_EQ(r.nameMessage, 1061178);
  EXPECT_EQ(r.descriptionMessage, 1061228);
  EXPECT_EQ(r.topLevel, 1);
  EXPECT_EQ(r.iconArt, 5575);
  EXPECT_EQ(r.isCategory, 0);
  // A repeated skill keeps its own pair and an unknown one stays in the list with index -1, so
  // each pair keeps its place in file order.
  ASSERT_EQ(r.skills.size(), 3u);
  EXPECT_EQ(r.skills[0].skill, 25);
  EXPECT_EQ(r.skills[0].value, 50);
  EXPECT_EQ(r.skills[1].skill, 25);
  EXPECT_EQ(r.skills[1].value, 50);
  EXPECT_EQ(r.skills[2].skill, -1);
  EXPECT_EQ(r.strength, 25);
  EXPECT_EQ(r.dexterity, 10);
  EXPECT_EQ(r.intelligence, 45);
  EXPECT_EQ(r.children, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(records[1]->isCategory, 1);
  // Skill names are matched without regard to case but in their joined form: the same name written
  // with a blank is not found and gives -1.
  EXPECT_EQ(SkillNameToIndex("EVALUATEINTELLIGENCE"), 16);
  EXPECT_EQ(SkillNameToIndex("Disarm"), 48);
  EXPECT_EQ(SkillNameToIndex("Spellweaving"), 54);
  EXPECT_EQ(SkillNameToIndex("Evaluate Intelligence"), -1);
  EXPECT_EQ(SkillNameToIndex(""), -1);
}

// A tree: a category with a full profession, one with two skills and a
// missing child; refused ids 4 and 6 on the top level.
class ProfessionScreenTest : public CreationTest {
 protected:
  // Runs after the sample files are written and before they are opened, so this text takes the
  // sample's place. Ghost has no record and stands before Page among the children, which lets a
  // test tell stopping at a missing child from skipping it. Squire has two skills where the others
  // with skills have three.
  void WriteProfessions() override {
    testsupport::WriteText(dir_.File("prof.txt"),
                           "Begin\nName Fighters\nType Category\nTopLevel true\nGump 5571\n"
                           "Children Knight Squire Ghost Page\nEnd\n"
                           "Begin\nName Knight\nDesc 1\nGump 5571\nSkill Anatomy 30\n"
                           "Skill Healing 30\nSkill Swordsmanship 40\nStat Str 45\nStat Dex 25\n"
                           "Stat Int 10\nEnd\n"
                           "Begin\nName Squire\nDesc 3\nSkill Anatomy 50\nSkill Healing 50\n"
                           "Stat Str 60\nStat Dex 10\nStat Int 10\nEnd\n"
                           "Begin\nName Page\nDesc 8\nEnd\n"
                           "Begin\nName Paladin\nDesc 4\nTopLevel true\nSkill Chivalry 30\n"
                           "Skill Tactics 30\nSkill Healing 40\nEnd\n"
                           "Begin\nName Samurai\nDesc 6\nTopLevel true\nSkill Bushido 30\n"
                           "Skill Tactics 30\nSkill Parrying 40\nEnd\n");
  }
  CProfessionGump* Open() {
    StartCharacterCreation();
    return ProfessionScreen.Get();
  }
  // Look a button up again after each choice: opening a category replaces the screen's buttons, so
  // an earlier pointer must not be kept. The advanced button has no record, hence the check before
  // its name is read.
  static CProfessionButton* Button(CProfessionGump* s, const char* name) {
    for (CProfessionButton* b : s->buttons)
      if (b->record && b->record->name == name) return b;
    return nullptr;
  }
  // The advanced button is known only by its null record.
  static CProfessionButton* Advanced(CProfessionGump* s) {
    for (CProfessionButton* b : s->buttons)
      if (!b->record) return b;
    return nullptr;
  }
};

TEST_F(ProfessionScreenTest, TheTreeStopsAtAMissingChild) {
  CProfessionGump* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->buttons.size(), 4u);  // Fighters, Paladin, Samurai, advanced
  EXPECT_NE(Advanced(s), nullptr);
  // The first two buttons stand side by side, 195 pixels apart; the third is checked by its height
  // on the screen.
  EXPECT_EQ(s->buttons[0]->x, 135);
  EXPECT_EQ(s->buttons[1]->x, 330);
  EXPECT_EQ(s->buttons[2]->y, 225);
  s->ChooseProfession(Button(s, "Fighters"));
  ASSERT_EQ(s->buttons.size(), 2u);  // Knight, Squire; Ghost is missing, Page never listed
  EXPECT_EQ(s->buttons[1]->record->name, "Squire");
  // The whole list is compared, so exactly one box may appear. The fixture empties the list at the
  // end of its setup, which keeps earlier boxes out.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Profession Gump: Couldn't find Profession Ghost in profession.txt.  "
                         "Please insure that VL is fully installed on your computer."}));
  EXPECT_TRUE(s->visible);
  EXPECT_EQ(CharCreationScreen.Get(), nullptr);  // a category only opens
  // The title area goes up a level.
  int32_t w = 0, h = 0;
  GetGumpSize(5545, w, h);
  s->HandleLeftButtonDown(232, 52);
  EXPECT_EQ(s->buttons.size(), 4u);
}

TEST_F(ProfessionScreenTest, AProfessionStoresItsChoicesAndMovesOn) {
  CProfessionGump* s = Open();
  s->ChooseProfession(Button(s, "Fighters"));
  // Knight brings all three skill pairs, so this one call stores the choices, hides the screen and
  // opens the appearance screen.
  s->ChooseProfession(Button(s, "Knight"));
  EXPECT_EQ(s->visible, 0);
  ASSERT_NE(CharCreationScreen.Get(), nullptr);
  EXPECT_EQ(g_CreationChoices.professionId, 1);
  // Stored in the order strength, dexterity, intelligence.
  EXPECT_EQ(std::vector<int>(g_CreationChoices.stats, g_CreationChoices.stats + 3),
            (std::vector<int>{45, 25, 10}));
  // Indexes of Anatomy, Healing and Swordsmanship, in the order of the file's Skill lines.
  EXPECT_EQ(std::vector<int>(g_CreationChoices.skillIds, g_CreationChoices.skillIds + 3),
            (std::vector<int>{1, 17, 40}));
  EXPECT_EQ(std::vector<int>(g_CreationChoices.skillValues, g_CreationChoices.skillValues + 3),
            (std::vector<int>{30, 30, 40}));
  EXPECT_EQ(GetChosenProfession(), 1);
  // Stats below 10 are stored as 10.
  s->statSliders[2]->value = 3;
  // StoreChoices reads the sliders again rather than the record, so a changed slider value is
  // picked up: 3 goes in and 10 is stored.
  s->StoreChoices();
  EXPECT_EQ(g_CreationChoices.stats[2], 10);
}

TEST_F(ProfessionScreenTest, MissingSkillPairsAskForThreeSkills) {
  CProfessionGump* s = Open();
  s->ChooseProfession(Button(s, "Fighters"));
  s->ChooseProfession(Button(s, "Squire"));
  // The missing third pair leaves index 0 and value 0. The indexes 1, 17 and 0 all differ, yet the
  // choice is still refused below.
  EXPECT_EQ(s->skillIds[2], 0);
  EXPECT_EQ(s->skillSliders[2]->value, 0);
  EXPECT_EQ(CharCreationScreen.Get(), nullptr);
  EXPECT_TRUE(login_test::WaitingBoxShows("You must have three unique skills chosen!"));
  ASSERT_NE(WaitingBox.Get(), nullptr);
  EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->large, 1) << "the large box";
  // Here the screen is hidden behind the box, unlike a profession refused for missing rights,
  // which leaves it visible.
  EXPECT_EQ(s->visible, 0);
}

TEST_F(ProfessionScreenTest, NewerProfessionsNeedTheirRights) {
  struct Case {
    const char* name;
    uint32_t features, listFlags;
    int32_t refusal;  // 0: accepted
  };
  // Each profession needs two bits together: Paladin feature 0x10 with list flag 0x20, Samurai
  // feature 0x40 with list flag 0x80. Either bit alone is refused with that profession's message.
  const Case cases[] = {
      {"Paladin", 0x00, 0x20, 1062042}, {"Paladin", 0x10, 0x00, 1062042},
      {"Paladin", 0x10, 0x20, 0},       {"Samurai", 0x40, 0x00, 1063016},
      {"Samurai", 0x00, 0x80, 1063016}, {"Samurai", 0x40, 0x80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.features << "/" << c.listFlags);
    // Clears the screens and boxes of the previous case, so its waiting box or appearance screen
    // cannot satisfy the checks of this one. The flags are set afterwards and before the screen
    // opens.
    login_test::ResetLoginState();
    SetClientFeatureFlags(c.features);
    SetCharacterListFlags(c.listFlags);
    CProfessionGump* s = Open();
    s->ChooseProfession(Button(s, c.name));
    if (c.refusal) {
      EXPECT_TRUE(login_test::WaitingBoxShows(login_test::ClilocText(c.refusal), true));
      // Still the top level: a refusal leaves the tree where it was, so another choice can be
      // made.
      EXPECT_EQ(s->buttons.size(), 4u);
      EXPECT_TRUE(s->visible);
      EXPECT_EQ(CharCreationScreen.Get(), nullptr);
    } else {
      // Both professions carry three skills in the test file, so an accepted one goes straight on
      // without the three-skills box.
      EXPECT_NE(CharCreationScreen.Get(), nullptr);
    }
  }
}

TEST_F(ProfessionScreenTest, TheAdvancedChoiceShowsTheSlidersAndTheSkillList) {
  CProfessionGump* s = Open();
  s->ChooseProfession(Advanced(s));
  EXPECT_TRUE(AdvancedProfessionFlag);
  EXPECT_TRUE(s->buttons.empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(s->statSliders[i]->visible);
    EXPECT_TRUE(s->skillFields[i]->visible);
    EXPECT_EQ(s->skillFields[i]->Text(), "Click here");
  }
  EXPECT_EQ(s->statSliders[0]->value, 60);
  EXPECT_EQ(s->skillSliders[1]->value, 50);
  // The list holds the allowed skills in name order, without stealth,
  // remove trap, spellweaving and, without rights, the newer skills.
  CSkillChoiceGump* list = s->skillList;
  // Skill indexes run from 0 to 54, so 55 in all. Three are left out in this list and five more
  // need rights, which the fixture's zero flags withhold: 47 remain.
  EXPECT_EQ(list->items.count, 55 - 3 - 5);
  EXPECT_EQ(list->items.Text(0), "Alchemy");
  // Strictly rising names also rule out a skill listed twice.
  for (int32_t i = 0; i + 1 < list->items.count; ++i)
    EXPECT_LT(list->items.Text(i), list->items.Text(i + 1));
  // A field opens the list; a row fills that field.
  s->skillFields[1]->HandleLeftButtonUp(1, 1);
  EXPECT_TRUE(list->visible);
  // The screen remembers which field opened the list; the row chosen next goes to that field.
  EXPECT_EQ(s->targetField, 1);
  const int32_t row = list->RowHeight();
  // One pixel inside the third row, counted from 0 as row 2. Rows follow name order, not skill
  // index, so the skill is read from ids[2].
  list->ChooseAtPoint(list->listRect.left + 2, list->listRect.top + row * 2 + 1);
  EXPECT_FALSE(list->visible);
  EXPECT_EQ(s->skillIds[1], list->items.ids[2]);
  EXPECT_EQ(s->skillFields[1]->Text(), std::string(list->items.Text(2)));
  // The pick is stored at once, before Next is pressed.
  EXPECT_EQ(g_CreationChoices.skillIds[1], list->items.ids[2]);
  // Next with two skills left at Alchemy is refused; back returns to the top.
  OnProfessionNext(s);
  EXPECT_TRUE(login_test::WaitingBoxShows("You must have three unique skills chosen!"));
  // Back from the advanced page keeps the same screen object and rebuilds its top-level buttons;
  // the screen is not closed.
  OnProfessionBack(s);
  EXPECT_EQ(ProfessionScreen.Get(), s);
  EXPECT_FALSE(AdvancedProfessionFlag);
  EXPECT_EQ(s->buttons.size(), 4u);
}

class NoProfessionFile : public CreationTest {
 protected:
  // The sample set writes a prof.txt of its own, so it has to be removed here, before the data
  // files open.
  void WriteProfessions() override { std::remove(dir_.File("prof.txt").c_str()); }
};

// Without the file there are no records, yet creation still starts, and the advanced choice
// remains as the way forward.
TEST_F(NoProfessionFile, LeavesOnlyTheAdvancedButton) {
  StartCharacterCreation();
  CProfessionGump* s = ProfessionScreen.Get();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->buttons.size(), 1u);
  EXPECT_EQ(s->buttons[0]->record, nullptr);
}

}  // namespace
