// A player in the world for end-to-end tests: real game connections in the
// game phase to scripted shards, each in the shard list, one of them the
// main connection, with the in-world flag set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "tests/support/scripted_shard.h"

class CConnection;

namespace shard {

// One scripted game shard and the client's connection to it. The shard
// entry belongs to the shard list (logging out frees it; ResetLoginState
// frees what is left).
class GameShardLink {
 public:
  // With `makeMain` the connection becomes the main connection.
  explicit GameShardLink(bool makeMain);
  ~GameShardLink();
  GameShardLink(const GameShardLink&) = delete;
  GameShardLink& operator=(const GameShardLink&) = delete;

  ScriptedShard& Shard() { return *shard_; }
  const ScriptedShard& Shard() const { return *shard_; }
  CConnection* Connection() const { return connection_; }
  bool Connected() const { return connected_; }
  // The client's packets with this id, as the shard read them.
  std::vector<Bytes> Received(uint8_t id) const;
  size_t Count(uint8_t id) const { return Received(id).size(); }

 private:
  std::unique_ptr<ScriptedShard> shard_;
  CConnection* connection_ = nullptr;
  bool connected_ = false;
};

// The player enters the world: the in-world flag, the player object and
// serial, a shard and a character name.
void EnterWorld(uint32_t playerSerial);

// Alternates the client's pump with a poll of every shard until `done`
// holds, at most `maxPasses` rounds; returns whether it held.
bool PumpAllUntil(std::span<GameShardLink* const> links, const std::function<bool()>& done,
                  int maxPasses = 400);

}  // namespace shard
