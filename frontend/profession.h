// Character creation's first screen: the profession tree read from
// "prof.txt", the advanced choice with its linked stat and skill sliders,
// the skill list, and the creation choices the create request carries.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "frontend/sliders.h"
#include "frontend/scroll_choice.h"
#include "ui/gump.h"
#include "ui/input_control.h"

// One record of "prof.txt": a profession or a category of them.
struct ProfessionRecord {
  std::string name;      // at most 127 characters
  std::string trueName;  // at most 127 characters
  int32_t professionId = 0;
  int32_t nameMessage = 0;
  int32_t descriptionMessage = 0;
  int32_t iconArt = 0;
  uint8_t isCategory = 0;
  uint8_t topLevel = 0;
  int16_t strength = 0, dexterity = 0, intelligence = 0;
  struct SkillPair {
    int16_t skill = 0;
    int16_t value = 0;
  };
  std::vector<SkillPair> skills;
  std::vector<std::string> children;
  const ProfessionRecord* parent = nullptr;
};

// The records of the profession file, in file order, kept for the run.
std::vector<std::unique_ptr<ProfessionRecord>>& ProfessionList();
// Parses the bytes of a profession file into records (appending each record
// once, at its "End"); the parents are not set here.
std::vector<std::unique_ptr<ProfessionRecord>> ParseProfessions(std::span<const uint8_t> bytes);
// Reads "prof.txt" unless the list already holds records; a missing file
// leaves it empty.
void LoadProfessions();
// Forgets the loaded list (tests, a new data root).
void ClearProfessions();
const ProfessionRecord* FindProfession(std::string_view name);
// The 55 fixed skill names (one word each), matched ignoring case; -1 for
// any other text.
int32_t SkillNameToIndex(std::string_view name);

class CWideString;
// The name message of the profession with that id (empty when unknown).
CWideString GetProfessionNameText(int32_t professionId);
// 1061225 for -1, 1061226 for the advanced choice (0), else the description
// message of the profession with that id.
CWideString GetProfessionDescText(int32_t professionId);

// The values of the create request that the profession screen chooses.
struct CreationChoices {
  uint8_t stats[3] = {};
  uint8_t skillIds[3] = {};
  uint8_t skillValues[3] = {};
  int32_t professionId = 0;
};
extern CreationChoices g_CreationChoices;
// Set while the player builds the character freely.
extern bool AdvancedProfessionFlag;

class CProfessionGump;

class CProfessionButton : public CGump {
 public:
  CProfessionButton(CProfessionGump* owner, const ProfessionRecord* record);
  ~CProfessionButton() override;
  CProfessionGump* ownerScreen = nullptr;
  const ProfessionRecord* record = nullptr;  // null for the advanced button
  uint8_t pressed = 0;

  void Render();
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t, int32_t) override {}
  void HandleMouseLeave() override {}
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
};

// A "Click here" field that opens the skill list; it cannot be edited.
class CProfessionSkillField : public CInputFieldGump {
 public:
  CProfessionSkillField(int32_t x, int32_t y, CSliderListener* listener, int32_t notifyId);
  CSliderListener* listener = nullptr;
  int32_t notifyId = 0;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleKey(int32_t) override {}
};

// The list of skills a new character may take.
class CSkillChoiceGump : public CScrollChoiceGump {
 public:
  CSkillChoiceGump(CGump* owner, CSliderListener* listener, int32_t x, int32_t y);
  CSliderListener* listener = nullptr;
  int32_t notifyId = 10;
  int32_t chosenRow = -1;
  void ChooseAtPoint(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
};

class CProfessionGump : public CGump, public CSliderListener {
 public:
  CProfessionGump();
  ~CProfessionGump() override;

  CSkillChoiceGump* skillList = nullptr;
  int32_t targetField = 0;
  CProfessionSkillField* skillFields[3] = {};
  std::unique_ptr<CSliderGroup> statGroup;
  CSliderGump* statSliders[3] = {};
  std::unique_ptr<CSliderGroup> skillGroup;
  CSliderGump* skillSliders[3] = {};
  int32_t skillIds[3] = {};
  int32_t professionId = 0;
  uint8_t showValues = 0;
  // The profession shown names fewer than three skills.
  uint8_t missingSkills = 0;
  const ProfessionRecord* current = nullptr;
  const ProfessionRecord* previous = nullptr;
  std::vector<CProfessionButton*> buttons;

  void ShowProfession(const ProfessionRecord* record);
  // May delete the calling button and hide this screen.
  void ChooseProfession(CProfessionButton* button);
  void AddProfessionButton(const ProfessionRecord* record, int32_t index);
  void DeleteButtons();
  void RedrawBackground();
  void StoreChoices();
  void HandleNotify(int32_t id);
  void Notify(int32_t id) override { HandleNotify(id); }

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t, int32_t) override { return true; }
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
};

extern LiveRef<CProfessionGump> ProfessionScreen;

// The creation steps of the profession screen's arrows.
void OnProfessionNext(CGump* screen);
void OnProfessionBack(CGump* screen);
