// Server chat messages 0xB2 as framing hands them over, with the chat
// window open or closed (bit 0 of the first byte).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/packets.h"
#include "platform/display.h"
#include "services/chat.h"
#include "services/chat_window.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    platform::InitDisplay(true);
    InitGumpSystem();
    return true;
  }();
  (void)ready;
  if (size == 0 || size > 60000) return 0;
  if (data[0] & 1) {
    const uint8_t open[] = {0xB2, 0, 0, 0x03, 0xED, 'e', 'n', 'u', 0, 0, 'A', 0, 0, 0, 0};
    std::vector<uint8_t> p(open, open + sizeof open);
    StoreHostU16(p.data() + 1, uint16_t(p.size()));
    HandleChatPacket(p);
  }
  std::vector<uint8_t> packet = {0xB2, 0, 0};
  packet.insert(packet.end(), data + 1, data + size);
  StoreHostU16(packet.data() + 1, uint16_t(packet.size()));
  HandleChatPacket(packet);
  delete GetChatGump();
  while (g_TopLevelHead) delete g_TopLevelHead;
  return 0;
}
