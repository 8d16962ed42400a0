// The paperdoll: a mobile dressed in its worn items, its title, the virtue
// icon and, on the player's own paperdoll, the command buttons and the item
// slots. Items are picked off it, clicked, used and dropped onto it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CItem;
class CMobile;
class CButtonGump;

class CPaperdollGump : public CGump {
 public:
  // An empty window showing no mobile (derived test windows use it).
  CPaperdollGump();
  // `warFlag` is bit 0 of the open-paperdoll packet: the war art of the
  // war button.
  CPaperdollGump(int32_t x, int32_t y, CMobile* mobile, std::string_view title, bool warFlag);
  ~CPaperdollGump() override;

  bool IsPaperdollGump() const override { return true; }
  bool IsDropTarget() const override { return true; }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;

  // Sets the window's needs-redraw flag.
  void MarkDirty();
  // The layer 0..29 worn under a local point, or -1 (hair and facial hair
  // are never hit; the backpack only when asked).
  int32_t LayerIndexAt(int32_t x, int32_t y, bool includeBackpack);
  // The item worn on the layer under a local point, or null.
  CItem* LayerAt(int32_t x, int32_t y, bool includeBackpack);
  // Marks the layer where a dragged item is previewed (-1: none).
  void SetSlotHighlight(int32_t layer);
  void SetAllowItemDrag(bool allow) { allowItemDrag = allow ? 1 : 0; }
  // Rebuilds frame 0 from the mobile and its equipment.
  void Redraw();
  // Switches the war button's art.
  void SetWarArt(bool war);
  // The shown mobile, or null once it has gone.
  CMobile* Mobile() const;

  CButtonGump* warButton = nullptr;
  // The layer pressed with the mouse, or the layer at which the dragged
  // item is previewed; -1 for none.
  int32_t highlightedLayer = -1;
  int32_t own = 0;
  std::string title;
  int32_t dragPending = 0;
  int32_t buttonHeld = 0;
  int32_t pressPointX = 0, pressPointY = 0;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  int32_t needsRedraw = 1;
  uint8_t allowItemDrag = 0;
  bool shiftAtPress = false;

 private:
  void StartItemDrag();
  void SingleClickAt(int32_t x, int32_t y);
  void DoubleClickAt(int32_t x, int32_t y);
  void ShowLabel(const char* text);
  void ResolveWaitingClick();
};

// The ids the paperdoll's command buttons write into the window before
// their callback runs.
enum PaperdollButtonId : int32_t {
  kPaperdollWar = 1,
  kPaperdollQuest,
  kPaperdollSkills,
  kPaperdollGuild,
  kPaperdollOptions,
  kPaperdollHelp,
  kPaperdollLogout,
  kPaperdollMinimize,
};
// The command buttons' callback, by the pressed id (the button's parent is
// the paperdoll).
void OnPaperdollButton(CGump* paperdoll);
// The status button: opens, restores or moves the mobile's status bar and
// asks the server for its status.
void OnPaperdollStatusClicked(CGump* paperdoll);

// Registers the paperdoll's row of the gump factory.
void RegisterPaperdollWindow();
