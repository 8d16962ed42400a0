// The house designer as the model and the world view reach it.
#include "tools/house_design_manager.h"

#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "world/environment.h"
#include "world/house_design_manager.h"

namespace {

class ToolsHouseDesignManager final : public HouseDesignManager {
 public:
  int32_t GetTool() override { return CHouseDesigner::GetTool(); }
  int32_t GetViewLift() override { return CHouseDesigner::GetViewLift(); }
  bool PlacesOnPress() override { return CHouseDesigner::PlacesOnPress(); }
  void UpdateCursorPreview(bool force) override { CHouseDesigner::UpdateCursorPreview(force); }
  void TargetPicked(CWorldObject* picked) override { HouseDesignTargetCallback(picked); }
  void CancelTool() override {
    if (CHouseDesignGump* designer = CHouseDesignGump::Open()) designer->CancelTool();
  }
};

}  // namespace

void InstallHouseDesignManager() {
  static ToolsHouseDesignManager manager;
  GetEnvironment().houseDesign = &manager;
}
