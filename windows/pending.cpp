// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

#include "net/pending_calls.h"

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
