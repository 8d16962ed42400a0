// The main connection to a scripted shard in direct mode (a configured
// server address: no seed and no byte transforms; server packets Huffman
// coded), with the player in the world, for end-to-end tests of what the
// client sends while it plays.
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

class DirectShardLink {
 public:
  DirectShardLink();
  ~DirectShardLink();
  DirectShardLink(const DirectShardLink&) = delete;
  DirectShardLink& operator=(const DirectShardLink&) = delete;

  ScriptedShard& Shard() { return *shard_; }
  CConnection* Connection() const { return connection_; }
  bool Connected() const { return connected_; }
  // A server packet (id first, as on the wire before coding) and pumps until
  // the client has handled it (`done`), or a fixed number of rounds.
  bool Deliver(std::span<const uint8_t> packet, const std::function<bool()>& done = {});
  // Pumps client and shard until `done` holds.
  bool PumpUntil(const std::function<bool()>& done, int maxPasses = 400);
  // A few rounds so that whatever the client sent has reached the shard.
  void Flush(int passes = 8);
  // The client's packets with this id, as the shard read them.
  std::vector<Bytes> Received(uint8_t id) const;
  size_t Count(uint8_t id) const { return Received(id).size(); }
  void ClearReceived() { skipped_ = shard_->Received().size(); }

 private:
  std::unique_ptr<ScriptedShard> shard_;
  CConnection* connection_ = nullptr;
  bool connected_ = false;
  bool savedEditServer_ = false;
  size_t skipped_ = 0;
};

}  // namespace shard
