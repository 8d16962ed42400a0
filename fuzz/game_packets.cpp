// The game after a login: a stream of server packets, framed as the
// connection frames them, mixed with player events through the main window
// and game ticks with frame draws, from a character just logged in to the
// sample world. Every input logs in again (0x1B, 0x55), which clears the
// world it left.
#include <cstdint>

#include "fuzz/game_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::game::Start();
  fuzz::Input in(data, size);
  fuzz::game::Play(in);
  fuzz::game::EndPlay();
  return 0;
}
