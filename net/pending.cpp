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
