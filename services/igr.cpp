// The game-room mode and the account login that depends on it.
#include "services/igr.h"

#include <algorithm>
#include <array>
#include <string>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"

namespace {
bool g_igrMode = false;
std::string g_igrRoomId;
}  // namespace

bool IsIgrMode() { return g_igrMode; }
void SetIgrMode(bool on) { g_igrMode = on; }

void SetIgrRoomId(std::string_view id) { g_igrRoomId = std::string(id); }

void SendAccountLogin(CConnection& connection, std::string_view account,
                      std::string_view password, uint8_t flag) {
  PacketBuffer p;
  if (g_igrMode) {
    // The first 16 bytes of the room id, zero where it is shorter.
    std::array<uint8_t, 16> block{};
    std::copy_n(g_igrRoomId.begin(), std::min(g_igrRoomId.size(), block.size()), block.begin());
    BuildAccountLoginIgr(p, account, password, flag, block);
  } else {
    BuildAccountLogin(p, account, password, flag);
  }
  connection.SendPacket(p);
}
