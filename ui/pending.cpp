// Stand-ins for gump-framework services that later work builds.
#include <algorithm>
#include <string>

#include "ui/fonts.h"
#include "ui/gump.h"

// Only clears the minimised flag; the minimised-window grid restores places.
void CGump::Restore() { minimized = 0; }
// Only sets the minimised flag; the minimised-window grid places windows.
void CGump::Minimize() { minimized = 1; }

#include <string>

#include "net/pending_calls.h"
#include "ui/dialogs.h"

// Records the query.
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1, uint8_t,
                         uint8_t, uint32_t, std::string_view text2) {
  NotePendingCall("ShowStringQueryGump:" + std::to_string(serial) + ":" +
                  std::to_string(parentId) + ":" + std::string(text1) + ":" + std::string(text2));
}
// Nothing to select.
void SelectPlainFontStyle() {}

#include "net/pending_calls.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
// Records the query; no window shows the holder yet.
CGump* FindGumpShowingParent(CWorldObject*) {
  NotePendingCall("FindGumpShowingParent");
  return nullptr;
}
// Records the request until generic gumps are built.
void CloseGenericGumpById(uint32_t typeId, uint32_t button) {
  NotePendingCall("CloseGenericGumpById:" + std::to_string(typeId) + ":" + std::to_string(button));
}
// Records the message and keeps the callbacks; nothing is drawn yet.
CYesNoGump::CYesNoGump(const char* message, ButtonCallback yes, ButtonCallback no, CGump* owner)
    : yesCallback(yes), noCallback(no), ownerGump(owner) {
  debugName = "YesNo gump";
  NotePendingCall(std::string("CYesNoGump:") + (message ? message : ""));
}
CYesNoGump::~CYesNoGump() = default;
