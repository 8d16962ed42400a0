// A client connected to a scripted shard that speaks the game phase from
// its first byte: the main connection, its shard entry and the shard, for
// end-to-end tests of in-game packets.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/cipher.h"
#include "tests/support/scripted_shard.h"

namespace shard {

class GameSession {
 public:
  // `onConnect` is what the shard sends once the client is connected.
  explicit GameSession(std::vector<Bytes> onConnect);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  bool connected() const { return connected_; }
  ScriptedShard& shard() { return *shard_; }
  // Sends a packet in wire form and pumps until `done` holds.
  bool SendAndPump(std::span<const uint8_t> packet, const std::function<bool()>& done);

 private:
  CipherSettings savedSettings_;
  std::unique_ptr<ScriptedShard> shard_;
  std::unique_ptr<ScopedShardEntry> entry_;
  bool connected_ = false;
};

// A server packet as it goes on the wire (a variable length big-endian).
Bytes WirePacket(uint8_t id, std::span<const uint8_t> body);

}  // namespace shard
