// Bytes from the messenger server, in the pieces a receive would give them,
// through the line framing and the command dispatcher.
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the receive size, so lines split across receives.
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) * 64 + 1;
  std::span<const uint8_t> rest(data + 1, size - 1);
  CGMSSock socket;
  g_GMSSock = &socket;  // requests queue on it; nothing is sent
  while (!rest.empty()) {
    const size_t n = rest.size() < piece ? rest.size() : piece;
    socket.TakeReceivedBytes(rest.first(n));
    rest = rest.subspan(n);
  }
  g_GMSSock = nullptr;
  ClearMessages();
  ClearAddressBook();
  return 0;
}
