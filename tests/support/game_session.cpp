/*
 * Runs a game-phase session between the client and a scripted shard that share one set of test
 * cipher settings. These are installed globally before the shard and connection are made, and the
 * shard holds its opening packets before the client connects.
 */
#include "tests/support/game_session.h"

#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/packets.h"

namespace shard {

GameSession::GameSession(std::vector<Bytes> onConnect) : savedSettings_(g_CipherSettings) {
  g_CipherSettings = TestCipherSettings();
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.gamePhase = true;
  shard_ = std::make_unique<ScriptedShard>(options);
  shard_->OnConnect(std::move(onConnect));
  CreateMainConnection();
  CConnection* c = GetMainConnection();
  entry_ = std::make_unique<ScopedShardEntry>(c);
  connected_ = c->Connect(kLoopbackIp, shard_->Port());
  c->SetGameMode(true);
}

GameSession::~GameSession() {
  // The entry goes before the shard, and the saved cipher settings return only when both are gone.
  entry_.reset();
  shard_.reset();
  g_CipherSettings = savedSettings_;
}

bool GameSession::SendAndPump(std::span<const uint8_t> packet, const std::function<bool()>& done) {
  shard_->Send(packet);
  return PumpUntil(*shard_, done);
}

Bytes WirePacket(uint8_t id, std::span<const uint8_t> body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    // The length counts the id and its own two bytes: a 5-byte body gives 8, written as 00 08.
    const size_t n = body.size() + 3;
    p.push_back(static_cast<uint8_t>(n >> 8));
    p.push_back(static_cast<uint8_t>(n));
  }
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

}  // namespace shard
