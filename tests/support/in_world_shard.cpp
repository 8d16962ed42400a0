/*
 * Ties a client game connection to a scripted shard over loopback and puts the player in the world
 * without a login. Each link starts a shard, adds an entry for its connection to the global shard
 * list and connects; PumpAllUntil then moves traffic both ways by pumping the client and polling
 * the shards in turn.
 */
#include "tests/support/in_world_shard.h"

#include <cstdio>

#include "core/config.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "world/player.h"

namespace shard {

GameShardLink::GameShardLink(bool makeMain) {
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.rawSeed = true;
  options.gamePhase = true;
  shard_ = std::make_unique<ScriptedShard>(options);
  if (makeMain) {
    CreateMainConnection();
    connection_ = GetMainConnection();
  } else {
    connection_ = new CGameConnection();
    connection_->SetExtraShard(true);
  }
  auto* entry = new ShardEntry;
  entry->connection = connection_;
  g_ShardList.push_back(entry);
  // The shard above expects a raw seed, so the client side is switched to match before it
  // connects.
  connection_->SetRawSeed(true);
  connected_ = connection_->Connect(kLoopbackIp, shard_->Port());
  connection_->SetGameMode(true);
}

GameShardLink::~GameShardLink() = default;

std::vector<Bytes> GameShardLink::Received(uint8_t id) const {
  std::vector<Bytes> out;
  for (const Bytes& p : shard_->Received())
    if (!p.empty() && p[0] == id) out.push_back(p);
  return out;
}

void EnterWorld(uint32_t playerSerial) {
  g_PlayerSerial = playerSerial;
  CreatePlayerObject();
  if (g_PlayerObject) g_PlayerObject->serial = playerSerial;
  SetCurrentShardName("Test Shard");
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "Alpha");
  InWorldFlag = true;
}

bool PumpAllUntil(std::span<GameShardLink* const> links, const std::function<bool()>& done,
                  int maxPasses) {
  for (int i = 0; i < maxPasses; ++i) {
    if (done()) return true;
    PumpConnections();
    for (GameShardLink* link : links) link->Shard().Poll(1);
  }
  // The last round may have met the condition, so it is tested once more.
  return done();
}

}  // namespace shard
