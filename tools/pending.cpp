// Stand-ins for player-tool services that later work builds.
#include "tools/desktop.h"
#include "tools/macros.h"

#include "net/pending_calls.h"

bool g_DesktopRestoreDone = true;
// No containers to reopen: the restore is done.
void RequestNextPendingContainer() { g_DesktopRestoreDone = true; }
bool g_BuffGumpReopenRequested = false;
// Records the call; no containers wait to be reopened yet.
void ClearPendingContainerRestores() { NotePendingCall("ClearPendingContainerRestores"); }
// Records the call; there is no messenger inbox yet.
void OpenMessengerInbox() { NotePendingCall("OpenMessengerInbox"); }
// Records the call; nothing is saved yet.
void SaveDesktop() { NotePendingCall("SaveDesktop"); }

#include "net/pending_calls.h"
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
// Records the field and the hue.
void StoreOptionsWindowHue(int32_t field, uint16_t hue) {
  NotePendingCall("StoreOptionsWindowHue:" + std::to_string(field) + ":" + std::to_string(hue));
}

