// Steps of the front-end tests that drive the client through the headless
// message queue and the frame loop against scripted shards: a fake clock
// that moves 33 ms a pass, posted pointer and key messages, the server's
// login packets, and the frame written as PNG when a stage fails.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripted_shard.h"

namespace front_end_test {

using shard::Bytes;

// The fake clock the passes move (the tick count and the system time, with
// a game tick every pass); installed for the object's life.
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
};
uint32_t FakeNow();

// One frame-loop pass with the clock 33 ms on, then one poll of each shard.
void Pass(std::initializer_list<shard::ScriptedShard*> shards);
// Passes until `done` holds, at most `maxPasses`; whether it held.
bool PassUntil(std::initializer_list<shard::ScriptedShard*> shards,
               const std::function<bool()>& done, int maxPasses = 300);

// Messages for the main window, dispatched by the next pass.
void PostPress(int32_t x, int32_t y);
void PostRelease(int32_t x, int32_t y);
void PostMove(int32_t x, int32_t y);
void PostChars(std::u16string_view text);

// The server's packets.
Bytes ServerList(const std::vector<std::pair<uint16_t, std::string>>& shards);
Bytes Relay(uint32_t ip, uint16_t port, uint32_t key);
Bytes CharacterList(const std::vector<std::string>& names);
// A fixed-size text field as the wire carries it.
void PutText(Bytes& b, std::string_view text, size_t size);
void PutU32(Bytes& b, uint32_t v);

// Writes the last presented frame as `<stage>.png` into $VL_TEST_OUTPUT_DIR
// (the temporary directory when it is not set); the path written.
std::string WriteStageFrame(const std::string& stage);

// True when some file under `dir` holds `needle`.
bool AnyFileHolds(const std::string& dir, std::string_view needle);

}  // namespace front_end_test
