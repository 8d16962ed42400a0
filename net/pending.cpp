// Stand-ins for network services that later work builds, and the record of
// calls that reached stand-ins anywhere in the client.
#include <string>
#include <vector>

#include "net/packet_handlers.h"
#include "net/pending_calls.h"
#include "net/shards.h"

namespace {
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace

// Keeps the call in order.
void NotePendingCall(std::string_view what) { Calls().emplace_back(what); }
// Keeps the handler's name.
void NotePendingPacket(std::string_view handler, std::span<const uint8_t>) {
  Calls().emplace_back(handler);
}
// The kept calls.
const std::vector<std::string>& PendingCalls() { return Calls(); }
// Forgets the kept calls.
void ClearPendingCalls() { Calls().clear(); }
// Searches the kept calls.
bool HasPendingCall(std::string_view prefix) {
  for (const std::string& c : Calls()) {
    if (std::string_view(c).substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// Records the packet until the handler is built.
void HandleFollowMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleFollowMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleAsciiMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleAsciiMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleGroupMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleGroupMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleLoginErrorPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleLoginErrorPacket", packet);
}
// Records the packet until the handler is built.
void HandleLocalizedMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleLocalizedMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleLocalizedAffixMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleLocalizedAffixMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleBuyFinishedPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBuyFinishedPacket", packet);
}
// Records the packet until the handler is built.
void HandleMapPinPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleMapPinPacket", packet);
}
// Records the packet until the handler is built.
void HandleBookPagesPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBookPagesPacket", packet);
}
// Records the packet until the handler is built.
void HandleSecureTradePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleSecureTradePacket", packet);
}
// Records the packet until the handler is built.
void HandleBulletinBoardPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBulletinBoardPacket", packet);
}
// Records the packet until the handler is built.
void HandlePriceListPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandlePriceListPacket", packet);
}
// Records the packet until the handler is built.
void HandleMapGumpPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleMapGumpPacket", packet);
}
// Records the packet until the handler is built.
void HandleBookHeaderPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBookHeaderPacket", packet);
}
// Records the packet until the handler is built.
void HandleSellListPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleSellListPacket", packet);
}
// Records the packet until the handler is built.
void HandleBookHeaderLongPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBookHeaderLongPacket", packet);
}
// Records the packet until the handler is built.
void HandleIgnoredPacket3E(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgnoredPacket3E", packet);
}
// Records the packet until the handler is built.
void HandleStaticsBlockUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleStaticsBlockUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleMapBlockUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleMapBlockUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleTileDataUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleTileDataUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleArtUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleArtUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleBlockUpdate43Packet(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBlockUpdate43Packet", packet);
}
// Records the packet until the handler is built.
void HandleBlockUpdate44Packet(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleBlockUpdate44Packet", packet);
}
// Records the packet until the handler is built.
void HandleIgnoredPacket45(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgnoredPacket45", packet);
}
// Records the packet until the handler is built.
void HandleRegionDataPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleRegionDataPacket", packet);
}
// Records the packet until the handler is built.
void HandleStoredBytesPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleStoredBytesPacket", packet);
}
// Records the packet until the handler is built.
void HandleIgnoredPacket69(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgnoredPacket69", packet);
}
// Records the packet until the handler is built.
void HandlePingReplyPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandlePingReplyPacket", packet);
}
// Records the packet until the handler is built.
void HandleCharacterListOldPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleCharacterListOldPacket", packet);
}
// Records the packet until the handler is built.
void HandleMultiUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleMultiUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleSkillEntryUpdatePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleSkillEntryUpdatePacket", packet);
}
// Records the packet until the handler is built.
void HandleObjectHelpTextPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleObjectHelpTextPacket", packet);
}
// Records the packet until the handler is built.
void HandleFeatureFlagsPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleFeatureFlagsPacket", packet);
}
// Records the packet until the handler is built.
void HandlePointerArrowPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandlePointerArrowPacket", packet);
}
// Records the packet until the handler is built.
void HandleIgnoredPacketBB(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgnoredPacketBB", packet);
}
// Records the packet until the handler is built.
void HandleVersionRequestPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleVersionRequestPacket", packet);
}
// Records the packet until the handler is built.
void HandleVersionProbePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleVersionProbePacket", packet);
}
// Records the packet until the handler is built.
void HandleViewRangePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleViewRangePacket", packet);
}
// Records the packet until the handler is built.
void HandleIgnoredPacketC9(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgnoredPacketC9", packet);
}
// Records the packet until the handler is built.
void HandleIgrMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleIgrMessagePacket", packet);
}
// Records the packet until the handler is built.
void HandleTransferLogPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleTransferLogPacket", packet);
}

// Records the packet until the party handler is built.
void HandlePartyMessagePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandlePartyMessagePacket", packet);
}
