// Packet 0xDF: every record and text count read within the packet, each
// update handed to the buff repository with its window open.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "windows/buff_icons.h"
#include "world/timers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> packet{0xDF, 0, 0};
  packet.insert(packet.end(), data, data + size);
  const size_t total = packet.size() < 0xFFFF ? packet.size() : 0xFFFF;
  packet[1] = uint8_t(total >> 8);
  packet[2] = uint8_t(total);
  ReadBuffPacket(packet);
  CDataRepository::Clear();
  g_TimerManager.ResetForTests();
  return 0;
}
