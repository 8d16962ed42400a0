// The server's text messages (0x1C, 0xAE, 0xC1, 0xCC, 0x39, 0x15) as
// framing hands them over; the first byte picks the packet.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "platform/display.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/journal.h"
#include "view/speech.h"
#include "view/world_view.h"

// Builds one message packet from the input, runs the handler its id selects, then clears the
// system messages, top-level gumps and journal so they do not pile up across inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once per process, so later inputs reuse the display and gump system.
  static const bool ready = [] {
    platform::InitDisplay(true);
    InitGumpSystem();
    return true;
  }();
  (void)ready;
  // The cap keeps the packet within its 16-bit length: at most 1 + 2 + 59999 = 60002 bytes.
  if (size == 0 || size > 60000) return 0;
  static constexpr uint8_t kIds[] = {0x1C, 0xAE, 0xC1, 0xCC, 0x39, 0x15};
  const uint8_t id = kIds[data[0] % 6];
  std::vector<uint8_t> packet = {id};
  // Two bytes hold the place of the length, which is stored once the body is in.
  if (IsVariableLengthPacket(id)) packet.insert(packet.end(), {0, 0});
  packet.insert(packet.end(), data + 1, data + size);
  if (IsVariableLengthPacket(id)) StoreHostU16(packet.data() + 1, uint16_t(packet.size()));
  switch (id) {
    case 0x1C: HandleAsciiMessagePacket(packet); break;
    case 0xAE: HandleUnicodeSpeechPacket(packet); break;
    case 0xC1: HandleLocalizedMessagePacket(packet); break;
    case 0xCC: HandleLocalizedAffixMessagePacket(packet); break;
    case 0x39: HandleGroupMessagePacket(packet); break;
    default: HandleFollowMessagePacket(packet); break;
  }
  ClearSystemMessages();
  while (g_TopLevelHead) delete g_TopLevelHead;
  ResetJournal();
  return 0;
}
