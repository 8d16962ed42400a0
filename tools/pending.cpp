// Stand-ins for player-tool services that later work builds.
#include "tools/desktop.h"
#include "tools/macros.h"

#include "net/pending_calls.h"

int32_t ArmDisarmCooldown = 0;
// No macros run.
void RunMacros() {}
// Records the call; no macros are loaded.
void LoadMacros() { NotePendingCall("LoadMacros"); }
// Nothing to free.
void FreeMacros() {}
bool g_DesktopRestoreDone = true;
// No containers to reopen: the restore is done.
void RequestNextPendingContainer() { g_DesktopRestoreDone = true; }
bool g_BuffGumpReopenRequested = false;
// No buff window yet.
void OpenBuffIconsGump() {}
MacroRecord* MacroListHead = nullptr;
// No macro runner yet.
void StartMacro(int32_t) {}
CapturedKeyPress OptionsCapturedKey;
// Records the call; nothing is saved yet.
void SaveDesktop() { NotePendingCall("SaveDesktop"); }

#include "net/pending_calls.h"
#include "tools/mahjong.h"

// Records the packet until the handler is built.
void HandleMahjongPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleMahjongPacket", packet);
}
// Records the call; there is no GM chat window yet.
void OpenGmChatWindow() { NotePendingCall("OpenGmChatWindow"); }
#include <string>
// Records the call; no saved places are kept yet, so nothing was waiting.
bool PlaceRestoredContainer(uint32_t serial, CGump* containerWindow, CGump* bookWindow) {
  NotePendingCall("PlaceRestoredContainer:" + std::to_string(serial) + ":" +
                  (containerWindow ? "container" : "-") + ":" + (bookWindow ? "book" : "-"));
  return false;
}
#include "tools/house_designer.h"
// No designer yet: never active.
bool CHouseDesigner::IsActiveForPlayer() { return false; }
// No designer yet: objects keep their hue.
int32_t CHouseDesigner::GetComponentHue(const CWorldObject*) { return -1; }
// No designer yet: nothing is hidden.
bool CHouseDesigner::HidesObject(const CWorldObject*) { return false; }
// No saved places are kept yet: no record waits.
bool TakeDesktopPendingRecord(int32_t, DesktopPendingRecord&) { return false; }

// No house is designed yet.
uint32_t CHouseDesigner::DesignedHouseSerial() { return 0; }
// Records the call until the designer is built.
void CHouseDesigner::ApplyFloorLevels() { NotePendingCall("CHouseDesigner::ApplyFloorLevels"); }
// Records the call until the designer is built.
void CHouseDesigner::UpdatePreviewVisibility() {
  NotePendingCall("CHouseDesigner::UpdatePreviewVisibility");
}
// Records the call until the designer is built.
void CHouseDesigner::RebuildGrid() { NotePendingCall("CHouseDesigner::RebuildGrid"); }
namespace {
std::string DesignerArgs(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
  return std::to_string(graphic) + ":" + std::to_string(x) + ":" + std::to_string(y) + ":" +
         std::to_string(z);
}
}  // namespace
// Records the component until the designer is built.
void CHouseDesigner::AddServerComponent(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
  NotePendingCall("CHouseDesigner::AddServerComponent:" + DesignerArgs(graphic, x, y, z));
}
// Records the component until the designer is built.
void CHouseDesigner::RemoveServerComponent(uint16_t graphic, int16_t x, int16_t y, int16_t z) {
  NotePendingCall("CHouseDesigner::RemoveServerComponent:" + DesignerArgs(graphic, x, y, z));
}
// Records the house until the designer is built.
void CHouseDesigner::ReloadCategories(uint32_t serial) {
  NotePendingCall("CHouseDesigner::ReloadCategories:" + std::to_string(serial));
}
// Records the call until the designer is built.
void CHouseDesigner::EndDesign() { NotePendingCall("CHouseDesigner::EndDesign"); }
// No designer window yet.
CHouseDesignGump* CHouseDesignGump::Open() { return nullptr; }
// Records the call until the designer window is built.
void CHouseDesignGump::Refresh() { NotePendingCall("CHouseDesignGump::Refresh"); }
