// The house designer as the model and the world view reach it.
#include "tools/house_design_manager.h"

#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "world/environment.h"
#include "world/house_design_manager.h"

namespace {

// Holds no data of its own: each override passes straight to the static designer functions or to
// the open window, so every caller sees the same design.
class ToolsHouseDesignManager final : public HouseDesignManager {
 public:
  // The base gets the address of the designer's tool field, not a copy, so a tool changed through
  // SetMode shows through it at once.
  ToolsHouseDesignManager() : HouseDesignManager(CHouseDesigner::ToolWord()) {}
  int32_t GetTool() override { return CHouseDesigner::GetTool(); }
  int32_t GetViewLift() override { return CHouseDesigner::GetViewLift(); }
  bool PlacesOnPress() override { return CHouseDesigner::PlacesOnPress(); }
  void UpdateCursorPreview(bool force) override { CHouseDesigner::UpdateCursorPreview(force); }
  void TargetPicked(CWorldObject* picked) override { HouseDesignTargetCallback(picked); }
  void CancelTool() override {
    // With no window open there is no tool to cancel, and the call does nothing.
    if (CHouseDesignGump* designer = CHouseDesignGump::Open()) designer->CancelTool();
  }

  bool CanPlaceAt(int32_t x, int32_t y) override { return CHouseDesigner::CanPlaceAt(x, y); }
  void GetLevelZRange(int32_t level, int32_t* low, int32_t* high) override {
    CHouseDesigner::GetLevelZRange(level, low, high);
  }

  // ---- the model: the player's steps ----
  void UpdatePreviewVisibility() override { CHouseDesigner::UpdatePreviewVisibility(); }
  void RefreshWindow() override {
    if (CHouseDesignGump* designer = CHouseDesignGump::Open()) designer->Refresh();
  }

 protected:
  bool ActiveForPlayerWhileDesigning() override { return CHouseDesigner::IsActiveForPlayer(); }
  int32_t MarkerHueWhileDesigning(const CWorldObject* object) override {
    return CHouseDesigner::GetMarkerHue(object);
  }
  bool HiddenAbovePlayerWhileDesigning(const CWorldObject* object) override {
    return CHouseDesigner::IsHiddenAbovePlayer(object);
  }
};

}  // namespace

// The manager is built on the first call and lives until the program ends; later calls store the
// same pointer again. The environment must not delete it.
void InstallHouseDesignManager() {
  static ToolsHouseDesignManager manager;
  GetEnvironment().houseDesign = &manager;
}
