// The packet switch and the login-phase handlers: a stream of uncoded
// packets framed as the connection frames them and handed to the main
// connection's switch, from the state of a client at its login screen.
// Framing alone decides what a handler sees, so every id, every length and
// every hold reaches the switch as a server could send it. Byte 0 chooses
// whether a shard has been picked (its entry current, on the main
// connection) before the packets arrive.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/huffman.h"
#include "net/shards.h"
#include "tests/support/login_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  if (size == 0) return 0;
  login_test::ResetLoginState();
  CreateMainConnection();
  if (data[0] & 1) {
    auto* entry = new ShardEntry();
    entry->name = "Fuzz";
    entry->connection = GetMainConnection();
    g_ShardList.push_back(entry);
    g_CurrentShardEntry = entry;
  }
  static CPacketReceiver* receiver = new CPacketReceiver();
  receiver->Reset();
  size_t packets = 0;
  auto deliver = [&](std::span<const uint8_t> packet) {
    CConnection* main = GetMainConnection();
    if (main == nullptr) return false;
    if (++packets > 4096) return false;
    main->HandlePacket(packet);
    return true;
  };
  receiver->AppendReceived(std::span<const uint8_t>(data + 1, size - 1));
  receiver->ProcessInput(false, deliver);
  login_test::ResetLoginState();
  fuzz::EndInput();
  return 0;
}
