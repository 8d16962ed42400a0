#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump_manager.h"

void SendSingleClick(uint32_t serial) {
  PacketBuffer p;
  BuildLookRequest(p, serial);
  SendToMainConnection(p);
}
