// The world view as the model reaches it.
#include "view/view_manager.h"

#include "view/world_view.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view_gump.h"
#include "world/environment.h"
#include "world/view_manager.h"

namespace {

class WorldViewManager final : public ViewManager {
 public:
  void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    ::AddDirtyRect(left, top, right, bottom);
  }
  void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text,
                             const char* language) override {
    ::ShowSystemMessageWide(hue, font, text, language);
  }
  CGump* GetWorldViewGump() override { return ::GetWorldViewGump(); }
  void ApplyTargetToObject(CWorldObject* object) override { ::ApplyTargetToObject(object); }
  void DoubleClickWorldObject(CWorldObject* object) override {
    ::DoubleClickWorldObject(object);
  }
  void GetLastPressPosition(int32_t& x, int32_t& y) override { ::GetLastPressPosition(x, y); }
  bool IsRightButtonHeld() override { return ::IsRightButtonHeld(); }
};

}  // namespace

void InstallViewManager() {
  static WorldViewManager manager;
  GetEnvironment().view = &manager;
}
