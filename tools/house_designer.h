// The house designer: the one object that holds the state of designing a
// custom house (tool, selection, floor levels, budget, markers, the design
// grid and the piece catalogues), and the questions that drawing, picking
// and walking ask it every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tools/house_categories.h"
#include "world/multi.h"

class CWorldObject;
class CItem;
class CHouseDesignGrid;

// A marker colours one house component while the player aims a tool.
struct HouseMarker {
  uint16_t graphic = 0;
  uint16_t hue = 0;
  int16_t x = 0, y = 0, z = 0;
};

struct HouseBounds {
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// One page of a catalogue as the window shows it.
struct HousePage {
  int32_t ids[16] = {};
  int32_t tooltips[16] = {};
  int32_t features = 0;
  int32_t slots = 0;
};

// Results of the eyedropper's lookup.
struct HousePieceLocation {
  int32_t category = 0;
  int32_t group = 0;
  int32_t page = 0;
  bool alternate = false;
};

class CHouseDesigner {
 public:
  // ---- pure rules -------------------------------------------------------
  // The floor level (0..4) of a height d above the house's base.
  static int32_t LevelForHeight(int32_t d);
  // The absolute z band of a level for a base z.
  static void LevelZBand(int32_t baseZ, int32_t level, int32_t* low, int32_t* high);
  // Roof pieces test against the band moved down by 3, these by 6.
  static bool IsLowRoofPiece(int32_t graphic);
  static bool IsRoofPiece(int32_t graphic);
  // Tile-data height below 2.
  static bool IsFlat(int32_t graphic);
  // Height below 2, or the surface flag.
  static bool IsFloorLike(int32_t graphic);
  // Footprint of house bounds (W, and D without the front row).
  static int32_t FloorCountFor(int32_t w, int32_t d);
  static int32_t MaxComponentsFor(int32_t w, int32_t d);

  // ---- catalogues -------------------------------------------------------
  // Destroys and re-reads the seven catalogues through the file manager.
  static void LoadCategoryTables();
  // Replaces one catalogue (category 1..7) with one read from bytes.
  static void SetCategoryTable(int32_t category, std::span<const uint8_t> bytes);
  static const CHouseCategoryTable* GetCategoryTable(int32_t category);

  static int32_t GetWallPage(int32_t group, int32_t page, bool alternates, int32_t ids[16],
                             int32_t* features, int32_t* tooltips);
  static int32_t GetMiscPage(int32_t group, int32_t page, int32_t ids[16], int32_t* features,
                             int32_t* tooltips);
  static int32_t GetRoofPage(int32_t group, int32_t page, int32_t ids[16], int32_t* features,
                             int32_t* tooltips);
  static int32_t GetCategoryPage(int32_t page, int32_t category, int32_t ids[16],
                                 int32_t* features);
  static int32_t GetStairPage(int32_t page, int32_t ids[16], int32_t layout, int32_t* features);
  static int32_t GetStairMulti(int32_t slot, int32_t page);
  static int32_t CountWallPages(int32_t group);
  static int32_t CountMiscPages(int32_t group);
  static int32_t CountRoofPages(int32_t group);
  static int32_t CountStairPages();
  static int32_t CountCategoryPages(int32_t category);
  static bool FindPieceCategory(int32_t graphic, HousePieceLocation* out);
  static bool IsFixturePiece(int32_t graphic);
  static int32_t FindStairPieceRole(int32_t graphic);
  // Any of the 16 slots of any stairs entry.
  static bool IsStairPiece(int32_t graphic);

  // ---- state ------------------------------------------------------------
  static int32_t GetTool();
  // Where the current tool is kept (-1: nobody designs), for as long as the
  // process runs.
  static const int32_t* ToolWord();
  static int32_t GetSelection();
  static void SetSelection(int32_t selection);
  static uint32_t DesignedHouseSerial();
  // The house the window found under the player becomes the designed one.
  static void SetDesignedHouse(uint32_t serial);
  static CHouseDesignGrid* GetGrid();
  static const std::vector<HouseMarker>& Markers();

  // ---- questions of drawing, picking and walking -------------------------
  static bool IsActiveForPlayer();
  static int32_t GetMarkerHue(const CWorldObject* object);
  static bool IsHiddenAbovePlayer(const CWorldObject* object);
  static int32_t GetViewLift();
  static void GetLevelZRange(int32_t level, int32_t* low, int32_t* high);

  // ---- the model ----------------------------------------------------------
  static int32_t GetCurrentLevel();
  static bool GetHouseBounds(HouseBounds* out);
  static bool GetHouseBoundsFor(uint32_t serial, HouseBounds* out);
  static int32_t GetFloorCount();
  static int32_t GetMaxComponents();
  static int32_t GetMaxFixtures();
  static int32_t GetCost();
  static int32_t GetTotalComponents();
  static int32_t GetFixtureCount();
  static bool CountersChanged();
  static void RecountComponents();
  static void CycleFloorView(int32_t level);
  static int32_t GetFloorViewState(int32_t level);
  static void ResetFloorViews();
  static void SetFloorLevelState(int32_t level, int32_t state);
  static void ResetAllDrawModes();
  static void RefreshFloorLevels();
  static void SetRoofMode(bool on);
  static bool GetRoofMode();
  static void AdjustRoofHeight(int32_t delta);
  static int32_t GetRoofHeight();
  static int32_t GetRoofLevel();
  static void SetMode(int32_t tool);
  static void ReloadCategories(uint32_t serial);
  static void EndDesign();
  static void AbortDesign();
  static void RebuildGrid(uint32_t serial);
  static bool CanPlaceAt(int32_t x, int32_t y);
  static bool AnyComponentInBox(bool tall, bool flat, bool stair, int32_t x1, int32_t y1,
                                int32_t z1, int32_t x2, int32_t y2, int32_t z2);

  // ---- tools and commands -------------------------------------------------
  static void UpdatePreviewVisibility();
  static void RebuildPreviewComponents();
  static size_t PreviewComponentCount();
  static void AddComponent(uint32_t serial, const HouseDesignComponent& record);
  static void RemoveComponent(uint32_t serial, const HouseDesignComponent& record);
  static void ClearMarkers();
  static void CancelTarget();
  static void BeginPlacementTarget();
  static void BeginStairTarget();
  static void BeginEraseTarget();
  // Tool 5: the next click in the world picks a piece of the house.
  static void BeginEyedropperTarget();
  static void Backup();
  static void Restore();
  static void Synch();
  static void Clear();
  static void Commit();
  static void Revert();
  static void RequestFloor(int32_t level);
  // The tile the placement tools aim at: the land tile under the pointer,
  // which the world view hands to the preview.
  static void PreviewPlacementAt(int32_t tx, int32_t ty, bool force);
  static void PreviewEraseAt(CWorldObject* picked, bool force);
  // The pointer moved over the world (or left it): the preview of the
  // current tool follows the tile or object under the pointer.
  static void UpdateCursorPreview(bool force);
  // True while the designer's placement tools (0, 2, 4) hold the target
  // cursor: the world view places on the press and on each dragged tile.
  static bool PlacesOnPress();
  static void PlacePieceAtCursor();
  static void PlaceStairsAtCursor();
  static void EraseTarget(CWorldObject* object);
  static void ReplaceAt(const HouseDesignComponent& at, int32_t height);
  static void AddStaircase(int32_t multiId, int32_t dx, int32_t dy, int32_t dz);
  // Erasing one step of a staircase takes the whole run of four steps.
  static void RemoveStaircase(const HouseDesignComponent& record);
  // Removes the tall components (and the flat ones when asked) at an
  // offset whose z lies in the current level's band.
  static void RemoveComponentsAt(int32_t dx, int32_t dy, bool flatToo);
  // Sends one 0xD7 sub-command with its arguments.
  static void SendDesignCommand(uint16_t subCommand, std::span<const int32_t> arguments);

  // Forgets every state (tests).
  static void ResetForTests();
};

// The target callback of the designer's tools.
void HouseDesignTargetCallback(CWorldObject* picked);

