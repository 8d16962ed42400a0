// Packet 0xC3 on arbitrary bytes: every counted text and the message read
// within the packet; the call's view is closed after each input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "services/page_queue.h"
#include "ui/gump_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  std::vector<uint8_t> packet{0xC3, 0, 0};
  packet.insert(packet.end(), data, data + size);
  const size_t total = packet.size() < 0xFFFF ? packet.size() : 0xFFFF;
  packet[1] = uint8_t(total >> 8);
  packet[2] = uint8_t(total);
  HandleGmQueueEntryMessage(packet);
  delete PageQueueView.Get();
  PageQueueView.Reset();
  PageQueueCall = PageQueueCallState{};
  PageQueueCallerSerial = kNoPageQueueCaller;
  fuzz::EndInput();
  return 0;
}
