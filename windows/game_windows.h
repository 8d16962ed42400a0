// Game windows that server packets open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The tips window at (200, 100) with its lines; `isTip` for type 0.
void OpenTipsWindow(std::span<const std::string> lines, bool isTip);
// Brings an open paperdoll of the mobile to the front; false when none.
bool RaisePaperdoll(uint32_t serial);
void OpenPaperdoll(uint32_t serial, int x, int y, std::string_view title, bool canLift,
                   bool allowItemDrag);
bool IsPartyMember(uint32_t serial);
// Closes the status window of an object; false when none is open.
bool CloseStatusWindowOf(uint32_t serial);

void HandleProfileReply(std::span<const uint8_t> packet);
class PacketManager {
 public:
  static void HandlePacket(std::span<const uint8_t> packet);
};
// The radar window draws its map again.
void RedrawRadar();

class CPlayerMobile;
// Container windows whose item is out of reach close (first the one last
// opened for the player's layer-29 container when asked).
void CloseUnreachableContainerWindows(bool layer29First);
// Status bars of the player redraw and its paperdolls show the war state.
void RefreshWarModeWindows(CPlayerMobile* player, bool war);
// Hides the quest direction pointer.
void HideQuestPointer();
