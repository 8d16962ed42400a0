// Server 0xD0 (a configuration file the server pushes) and 0xD1 (its answer
// to the logout request of the server-files mode).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "core/features.h"
#include "core/session_end.h"
#include "handlers/packet_handlers.h"
#include "net/config_sync.h"
#include "net/packets.h"

void HandleConfigFilePacket(std::span<const uint8_t> packet) {
  size_t pos = 0;
  uint8_t kind = 0;
  if (!ReadUInt8(packet, pos, kind)) return;  // no kind byte
  // The data is the rest of the packet, as its length says.
  const size_t end = std::min<size_t>(GetPacketLength(packet), packet.size());
  const size_t start = PacketHeaderLength(0xD0) + pos;
  const std::span<const uint8_t> data =
      end > start ? packet.subspan(start, end - start) : std::span<const uint8_t>{};
  if (UsesServerFiles()) CConfigSync::ReceiveFile(kind, data);
  ShowConfigSyncNoticeForKind("Got config file packet from server!  File %d.", kind);
}

void HandleLogoutOkPacket(std::span<const uint8_t> packet) {
  ShowConfigSyncNotice("Got Logout OK packet!");
  size_t pos = 0;
  uint8_t unused = 0;
  ReadUInt8(packet, pos, unused);
  const std::optional<int32_t> quittingRequest = CConfigSync::TakeLogoutAnswer();
  if (quittingRequest)
    QuitClient(*quittingRequest);
  else
    LogoutToLoginScreen();
}
