// The world view as the model reaches it.
#include "view/view_manager.h"

#include "view/world_view.h"
#include "world/environment.h"
#include "world/view_manager.h"

namespace {

class WorldViewManager final : public ViewManager {
 public:
  void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    ::AddDirtyRect(left, top, right, bottom);
  }
};

}  // namespace

void InstallViewManager() {
  static WorldViewManager manager;
  GetEnvironment().view = &manager;
}
