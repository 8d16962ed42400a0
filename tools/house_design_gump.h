// The house design window: category tabs, a page of piece icons, page
// arrows, floor buttons and floor-view switches, the erase and alternates
// switches, roof height buttons, the counters and the cost, and the menu
// page with the six commands. There is at most one.
#pragma once

#include <cstdint>

#include "tools/house_designer.h"
#include "ui/gump.h"

class CButtonGump;
class CCaptionButtonGump;
class CHtmlGump;
class CToggleControlGump;

// First and last row and column holding a non-zero pixel (inclusive); the
// whole image when every pixel is 0.
struct OpaqueBounds {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};
OpaqueBounds FindOpaqueBounds(const uint16_t* pixels, int32_t width, int32_t height);

class CHouseDesignGump : public CGump {
 public:
  // Page kinds: -1 the menu, 0 walls overview, 1 a walls group, 2 floors,
  // 3 doors, 4 stairs, 5 misc overview, 6 a misc group, 7 teleporters,
  // 8 a roof group, 9 roof overview.
  enum Kind : int32_t {
    kMenu = -1, kWallsOverview = 0, kWalls = 1, kFloors = 2, kDoors = 3, kStairs = 4,
    kMiscOverview = 5, kMisc = 6, kTeleporters = 7, kRoof = 8, kRoofOverview = 9
  };
  // The page number each kind keeps.
  enum PageSlot : int32_t {
    kWallsPage, kFloorsPage, kDoorsPage, kStairsPage, kMiscPage, kTeleportersPage, kRoofPage,
    kPageSlots
  };

  CHouseDesignGump(int32_t x, int32_t y);
  ~CHouseDesignGump() override;

  // The open window, or null.
  static CHouseDesignGump* Open();
  // Deletes the open window without the end steps of designing: a new
  // design is about to replace it.
  static void DiscardOpenWindow();

  bool IsHouseDesignGump() const override { return true; }
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
#define VL_HOUSE_DESIGN_OVERRIDE(name) void name() override;
  VL_GUMP_DESIGN_COMMANDS(VL_HOUSE_DESIGN_OVERRIDE)
#undef VL_HOUSE_DESIGN_OVERRIDE

  // Rebuilds the current page and repaints the window image.
  void Refresh();
  // Escape: no selection, tool 6, no target, erase switch off.
  void CancelTool();
  // The eyedropper's pick: shows the piece's page and selects the piece.
  void SelectPiece(int32_t graphic, int32_t category, int32_t group, int32_t page, bool alternate);
  // The icon slot (0..15) at a window point, -1 for none.
  int32_t IconSlotAt(int32_t x, int32_t y) const;
  // The message number of the tooltip at a window point; -1 leaves it to
  // the window's own tooltip.
  int32_t TooltipMessageAt(int32_t x, int32_t y) const;
  // Whether the current page's pieces may be used.
  bool PageFeaturesAvailable() const;

  int32_t kind = kWallsOverview;
  int32_t group = -1;
  int32_t pages[kPageSlots] = {};
  int32_t pageCount = 0;
  HousePage page;
  bool sixteenIcons = true;
  bool dragging = false;

  CToggleControlGump* eraseSwitch = nullptr;
  CToggleControlGump* alternatesSwitch = nullptr;
  CButtonGump* backButton = nullptr;
  CButtonGump* raiseButton = nullptr;
  CButtonGump* lowerButton = nullptr;
  CButtonGump* nextButton = nullptr;
  CButtonGump* previousButton = nullptr;
  // Levels 1..4 at index 0..3.
  CButtonGump* viewButtons[4] = {};
  CButtonGump* floorButtonsA[4] = {};
  CButtonGump* floorButtonsB[4] = {};
  CCaptionButtonGump* commandButtons[6] = {};
  CHtmlGump* stairTexts[2] = {};

 private:
  void ChangeKind(int32_t newKind);
  void FillPage();
  void UpdateFloorButtons();
  void UpdateViewButtons();
  void Paint();
  void ShowCommands(bool show);
  void MovePage(int32_t delta);
  int32_t& PageOf(int32_t pageKind);
  void SelectForPlacement(int32_t graphic, int32_t tool);
  void SetEraseSwitch(bool on);

  bool quiet_ = false;  // deleted by a newer design: no end steps
};
