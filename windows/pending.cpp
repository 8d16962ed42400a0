// Stand-ins for game-window services that later work builds.
#include "windows/item_props.h"
#include "windows/skills.h"
#include "world/properties.h"

#include "net/pending_calls.h"

int32_t ItemPropsMode = 0;
// Stores the mode and holds back or re-queues the property requests; the
// popup is not built yet.
void SetItemPropsMode(int32_t mode, bool) {
  ItemPropsMode = mode >= 4 || mode < 0 ? 0 : mode;
  if (ItemPropsMode == 3) StalePendingPropertyRequests();
  else QueueStalePropertyLists();
}

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

// Records the line count, the kind and the lines ('|' between them).
void OpenTipsWindow(std::span<const std::string> lines, bool isTip) {
  std::string call =
      "OpenTipsWindow:" + std::to_string(lines.size()) + (isTip ? ":tip:" : ":notice:");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) call += '|';
    call += lines[i];
  }
  NotePendingCall(call);
}
// Records the packet until the handler is built.
void HandleProfileReply(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleProfileReply", packet);
}
// No popup to hide.
void HideItemProperties() {}
// Records the request; the popup is not built yet.
void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) {
  NotePendingCall("ShowItemProperties:" + std::to_string(serial) + ":" + std::to_string(singleClick) +
                  ":" + std::to_string(fullName));
}
// Records the request.
void RequestProfile(uint32_t serial) { NotePendingCall("RequestProfile:" + std::to_string(serial)); }

// No container windows yet.
void CloseUnreachableContainerWindows(bool) {}
// No status bars or paperdolls yet.
void RefreshWarModeWindows(CPlayerMobile*, bool) {}

#include "windows/object_windows.h"
#include "world/world_objects.h"
// Keeps the trade's values and records them; no trade window is drawn yet.
CTradeGump::CTradeGump(CMobile* partner, uint32_t first, uint32_t second, std::string_view name)
    : CGump(0, 0, 0, partner, 1, 0, 0), partnerSerial(partner ? partner->serial : 0),
      firstContainer(first), secondContainer(second), partnerName(name) {
  debugName = "trade gump";
  NotePendingCall("CTradeGump:" + std::to_string(partnerSerial) + ":" + std::to_string(first) +
                  ":" + std::to_string(second) + ":" + partnerName);
}
// Records the call.
CTradeGump::~CTradeGump() { NotePendingCall("~CTradeGump:" + std::to_string(firstContainer)); }

#include "windows/status.h"
// Plain storage until the status bars keep their followed-mobile table.
uint32_t g_FollowedMobiles[20] = {};
