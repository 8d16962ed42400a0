/*
 * Builds one help request packet and sends it over the main connection.
 */
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "view/speech.h"

void SendHelpRequest() {
  PacketBuffer packet;
  BuildHelpRequest(packet, 0, "");
  SendToMainConnection(packet);
}
