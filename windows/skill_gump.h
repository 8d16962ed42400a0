// The skills window, its lock buttons, the skill groups and their file, and
// the dialog that renames or deletes a group.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/gump.h"
#include "windows/skills.h"

class CInputControlGump;
class CThumbGump;
class CToggleControlGump;

// ---- what the window reads of the skill names ---------------------------------------
// The 8-bit name of a skill ("" when none is known).
std::string SkillDisplayName(int32_t skill);
// The skill's flag byte: bit 0 it can be used from the window, bit 1 its
// row's hit area is wider.
uint8_t SkillFlagByte(int32_t skill);
// The skill indexes in alphabetical order of their names.
std::vector<int32_t> SkillAlphabeticalOrder();

// ---- skill-change reports ----------------------------------------------------------
// Forgets the changes gathered towards the next report.
void ResetSkillChangeAccumulators();

// ---- lock buttons ------------------------------------------------------------------
// A plain three-state art button (pressed, hover, normal).
class CSimpleButton : public CGump {
 public:
  CSimpleButton(int32_t x, int32_t y, int32_t pressedArt, int32_t hoverArt, int32_t normalArt);
  ~CSimpleButton() override;

  int32_t pressedArt = 0, hoverArt = 0, normalArt = 0;
  int32_t pressed = 0, hovered = 0;

  int32_t CurrentArt() const { return pressed ? pressedArt : hovered ? hoverArt : normalArt; }
  // Paints the current art into the image.
  void RenderImage();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  bool IsDisposable() const override { return false; }
};

// The lock art of a lock state (0 up, 1 down, 2 locked; others show 2092).
int32_t SkillLockArt(int32_t state);

class CSkillLockButton : public CSimpleButton {
 public:
  // Stores the state in `table` (the player's table unless the window keeps
  // its own) and shows its art.
  CSkillLockButton(int32_t skill, int32_t lockState, CSkillTable* table = nullptr);
  ~CSkillLockButton() override;

  int32_t skill = 0;
  int32_t fixed = 0;
  // The table whose lock state this button shows and changes.
  CSkillTable* table = nullptr;

  // Takes the arts from the current lock state and repaints.
  virtual void RefreshFromLockState();

  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  bool IsSkillLockButton() const override { return true; }

 private:
  void LoadArts();
};

// ---- skill groups ---------------------------------------------------------------------
inline constexpr int32_t kMaxSkillGroups = 12;
inline constexpr int32_t kSkillGroupNameBytes = 17;
struct SkillGroupTable {
  int32_t count = 1;
  char names[kMaxSkillGroups][kSkillGroupNameBytes] = {};
  // The group of each skill; -1 none.
  int32_t groupOf[kSkillCount] = {};
};
extern SkillGroupTable g_SkillGroups;

// One group ("Miscellaneous") holding every skill.
void ResetSkillGroupDefaults();
// Reads a "skillgrp.mul" image over the table, as far as it goes.
void ReadSkillGroups(std::span<const uint8_t> bytes);
// The table in the file's 8-bit form.
std::vector<uint8_t> SkillGroupFileBytes();
// Writes the file; false when nothing could be written.
bool SaveSkillGroups();
// The character's file, "" when no character is chosen.
std::string SkillGroupFilePath();

// ---- the skills window ---------------------------------------------------------------
class CSkillGump : public CGump {
 public:
  CSkillGump(int32_t x, int32_t y);
  ~CSkillGump() override;

  CSkillTable ownTable;
  int32_t ownValues = 0;
  int32_t readOnly = 0;
  int32_t showReal = 0, showCaps = 0;
  uint8_t expanded[kMaxSkillGroups] = {};

  // A row of the list: a group header or a skill (its alphabetical place
  // and index).
  struct Row {
    bool header = true;
    int32_t group = 0;
    int32_t position = -1;  // alphabetical place of a skill row
    int32_t skill = -1;
    bool duplicate = false;  // the dragged skill shown in its drop group
    int32_t top = 0;  // where a drawn row stands
  };
  // The top row, by what it shows.
  bool topIsHeader = true;
  int32_t topIndex = 0;

  int32_t selectedGroup = -1;
  int32_t renaming = 0;
  GumpHandle renameField;
  int32_t renameRowTop = 0;
  int32_t hitRowTop = 0;

  int32_t buttonHeld = 0;
  uint32_t pressTime = 0;
  int32_t clickState = 0;
  int32_t pressedHeader = 0, pressedSkill = 0, hitIndex = -1;
  // The header of the last header press and when it was, for the dialog
  // that opens on a second press of the same header.
  int32_t lastHeaderPressed = -1;
  uint32_t lastHeaderPressTime = 0;
  int32_t dragging = 0;
  int32_t draggedSkill = -1;  // alphabetical place
  int32_t dropGroup = -2;

  int32_t windowArt = 2080;
  int32_t listLeft = 28, listTop = 74, listRight = 255, listBottom = 0;

  CThumbGump* thumb = nullptr;
  CToggleControlGump* showRealBox = nullptr;
  CToggleControlGump* showCapsBox = nullptr;
  std::vector<GumpHandle> rowButtons;

  // The rows in their order, from the first.
  std::vector<Row> Rows() const;
  int32_t RowCount() const { return int32_t(Rows().size()); }
  int32_t TopRowIndex() const;
  // The value a row shows and the total, in tenths.
  int32_t ShownValue(int32_t skill) const;
  int32_t Total() const;

  void SetUpdateSerial(int32_t flag) { ownValues = flag; }
  // Redraws the image and rebuilds the row controls.
  void Rebuild(int32_t row);
  void EndGroupRename();
  void StartGroupRename(int32_t group);
  void NewGroup();
  // Deletes a group other than 0 (the Delete key and the edit dialog).
  // Returns whether any skill moved to group 0.
  bool DeleteGroup(int32_t group);
  void ScrollDown();
  void ScrollUp();
  void PlaceThumb();
  // The row under a point of the window: 0 none, 1 a header (group in
  // `index`), 2 a skill (alphabetical place in `index`).
  int32_t RowHit(int32_t x, int32_t y, int32_t& index);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  void HandleChildChanged(CGump* child) override;
  void HandleEnterKey() override;
  bool IsDropTarget() const override { return true; }
  bool IsSkillGump() const override { return true; }

 private:
  void Build();
  void ClickAction(int32_t x, int32_t y);
  void StartDrag();
  void SetTopRow(const Row& row);
  void Render();
  void RebuildRowControls(const std::vector<Row>& rows);
};

// The player's skills window, null when none is open.
extern GumpHandle g_SkillGump;

// ---- the edit-group dialog ------------------------------------------------------------
class CEditGroupGump : public CGump {
 public:
  explicit CEditGroupGump(int32_t group);
  ~CEditGroupGump() override;

  int32_t group = 0;
  CInputControlGump* nameField = nullptr;

  void Rename();
  void DeleteTheGroup();

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleEnterKey() override;
  void HandleEscapeKey() override;
  bool IsDisposable() const override { return false; }

 private:
  int32_t moving_ = 0;
};
