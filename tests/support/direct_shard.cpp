/*
 * Joins the client's main connection to an in-process scripted shard over loopback and steps both
 * ends by hand. The constructor sets the edit-server flag before it creates the connection, then
 * connects and polls until the shard has accepted. After that the methods alternate
 * PumpConnections for the client's side with Poll for the shard's, and the destructor puts the
 * saved flag back.
 */
#include "tests/support/direct_shard.h"

#include "core/config.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"

namespace shard {

DirectShardLink::DirectShardLink() {
  savedEditServer_ = g_Config.hasEditServer;
  g_Config.hasEditServer = true;
  ScriptedShard::Options options;
  options.direct = true;
  shard_ = std::make_unique<ScriptedShard>(options);
  shard_->EnterGamePhase();
  CreateMainConnection();
  connection_ = GetMainConnection();
  auto* entry = new ShardEntry;
  entry->connection = connection_;
  g_ShardList.push_back(entry);
  connected_ = connection_ && connection_->Connect(kLoopbackIp, shard_->Port());
  if (connection_) connection_->SetGameMode(true);
  // Accept the client so the first packets can go out.
  for (int i = 0; i < 50 && connected_ && !shard_->Accepted(); ++i) shard_->Poll(5);
}

DirectShardLink::~DirectShardLink() { g_Config.hasEditServer = savedEditServer_; }

bool DirectShardLink::PumpUntil(const std::function<bool()>& done, int maxPasses) {
  for (int i = 0; i < maxPasses; ++i) {
    if (done()) return true;
    PumpConnections();
    shard_->Poll(1);
  }
  // The last pass may itself have made the condition true, so it is tested once more.
  return done();
}

bool DirectShardLink::Deliver(std::span<const uint8_t> packet, const std::function<bool()>& done) {
  for (int i = 0; i < 200 && connected_ && !shard_->Accepted(); ++i) shard_->Poll(5);
  shard_->Send(packet);
  if (done) return PumpUntil(done);
  // With no condition to wait for, a fixed 20 rounds run and the result is true whatever the
  // client did.
  for (int i = 0; i < 20; ++i) {
    PumpConnections();
    shard_->Poll(1);
  }
  return true;
}

void DirectShardLink::Flush(int passes) {
  for (int i = 0; i < passes; ++i) {
    PumpConnections();
    shard_->Poll(2);
  }
}

std::vector<Bytes> DirectShardLink::Received(uint8_t id) const {
  std::vector<Bytes> out;
  const std::vector<Bytes>& all = shard_->Received();
  // ClearReceived only moves skipped_ forward, so the shard's own list stays whole and older
  // packets are passed over here. An empty packet has no id byte to read.
  for (size_t i = skipped_; i < all.size(); ++i)
    if (!all[i].empty() && all[i][0] == id) out.push_back(all[i]);
  return out;
}

}  // namespace shard
