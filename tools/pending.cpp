// Stand-ins for player-tool services that later work builds.
#include "tools/desktop.h"
#include "tools/macros.h"

#include "net/pending_calls.h"

int32_t ArmDisarmCooldown = 0;
// Records the call; the macro engine's target wait is not built yet.
int32_t MacroTargetWaitCounter = 0;
// Records the call and sets the counter; no macro runner waits on it yet.
void StartMacroTargetWait() {
  MacroTargetWaitCounter = 1;
  NotePendingCall("StartMacroTargetWait");
}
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
// No saved places are kept yet: no record waits.
bool TakeDesktopPendingRecord(int32_t, DesktopPendingRecord&) { return false; }
#include <string>

#include "tools/option_hues.h"
// Records the hue; there is no options window to take it yet.
void ApplyPickedOptionHue(int32_t hue) { NotePendingCall("ApplyPickedOptionHue:" + std::to_string(hue)); }
// Records the field and the hue.
void StoreOptionsWindowHue(int32_t field, uint16_t hue) {
  NotePendingCall("StoreOptionsWindowHue:" + std::to_string(field) + ":" + std::to_string(hue));
}

// Records the call; the macro actions are not built yet.
void TargetCurrentTarget() { NotePendingCall("TargetCurrentTarget"); }
