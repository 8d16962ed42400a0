/*
 * Sends a look request for a serial over the main connection, unless an installed handler takes
 * the click by returning true.
 */
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump_manager.h"

namespace {
bool (*g_SingleClickHandler)(uint32_t) = nullptr;
}  // namespace

void SetSingleClickHandler(bool (*handler)(uint32_t serial)) { g_SingleClickHandler = handler; }

void SendSingleClick(uint32_t serial) {
  if (g_SingleClickHandler && g_SingleClickHandler(serial)) return;
  PacketBuffer p;
  BuildLookRequest(p, serial);
  SendToMainConnection(p);
}
