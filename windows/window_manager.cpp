// The game windows as the model and the world view reach them.
#include "windows/window_manager.h"

#include <strings.h>

#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "windows/container.h"
#include "windows/item_props.h"
#include "windows/paperdoll.h"
#include "windows/status.h"
#include "world/environment.h"
#include "world/party_table.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

class GameWindowManager final : public WindowManager {
 public:
  void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) override {
    ::ShowItemProperties(serial, singleClick, fullName);
  }
  void HideItemProperties() override { ::HideItemProperties(); }
  uint32_t ItemPropertiesSerial() override { return ::ItemPropertiesSerial(); }

  bool BeginStatusBarDrag(CMobile* mobile) override {
    CGump* bar = FindGumpForObject(mobile, false, false, TopLevelHead(), true);
    if (!bar) {
      bar = new CStatusGump(mobile, mobile->IsPlayer() ? 0 : 1);
      bar->Link(nullptr);
    }
    const char* name = bar->GetDebugName();
    if (!name || strcasecmp(name, "status gump") != 0) return false;
    auto* status = static_cast<CStatusGump*>(bar);
    if (CPartyTable::Contains(mobile->serial)) status->MoveToPartyBars();
    status->visible = 1;
    status->ClampToScreen();
    // The bar hangs from its centre and follows the pointer by its own drag.
    status->pressX = (status->IsBarForm() ? status->BarWidth() : status->width) / 2;
    status->pressY = (status->IsBarForm() ? status->BarHeight() : status->height) / 2;
    status->held = 1;
    SetCapturedGump(status);
    return true;
  }

  void HighlightPaperdollSlot(CGump* paperdoll, int32_t layer, bool redraw) override {
    auto* doll = static_cast<CPaperdollGump*>(paperdoll);
    doll->SetSlotHighlight(layer);
    if (redraw) doll->MarkDirty();
  }
  CItem* PaperdollItemAt(CGump* paperdoll, int32_t x, int32_t y, bool includeBackpack) override {
    return static_cast<CPaperdollGump*>(paperdoll)->LayerAt(x, y, includeBackpack);
  }
  CItem* ContainerItemAt(CGump* window, int32_t x, int32_t y) override {
    return static_cast<CContainerGump*>(window)->ItemAt(x, y);
  }
  bool DropIntoContainer(CGump* window, int32_t x, int32_t y) override {
    return static_cast<CContainerGump*>(window)->DropDraggedItem(x, y);
  }
};

}  // namespace

void InstallWindowManager() {
  static GameWindowManager manager;
  GetEnvironment().windows = &manager;
}
