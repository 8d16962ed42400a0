// A loopback TCP server that plays the server's side of the wire for tests:
// it reads the client's seed, undoes the login-phase transform and the game
// keystream on what the client sends, answers with a script of packets
// (uncoded in the login phase; Huffman-coded and digest-XORed in the game
// phase) and records every packet the client sent.
//
// It runs on the test's own thread: Poll() does one round of accepting,
// reading and answering, so a test alternates it with the client's pump.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "net/cipher.h"
#include "platform/sockets.h"
#include "tests/support/shard_codec.h"

class CConnection;
struct ShardEntry;

namespace shard {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kLoopbackIp = 0x7F000001;

// Constants for tests only, given to the client through g_CipherSettings.
CipherSettings TestCipherSettings();

class ScriptedShard {
 public:
  struct Options {
    CipherSettings constants;
    bool direct = false;     // a direct server: no seed, no transforms
    bool rawSeed = false;    // the client keys its keystream with the raw seed
    bool gamePhase = false;  // the game phase from the first byte (a game server)
    uint32_t listenIp = kLoopbackIp;  // another 127.x.y.z address to listen on
  };

  explicit ScriptedShard(const Options& options);
  ~ScriptedShard();
  ScriptedShard(const ScriptedShard&) = delete;
  ScriptedShard& operator=(const ScriptedShard&) = delete;

  uint16_t Port() const { return port_; }

  // ---- the script ----
  // Sent once the seed has arrived (at once for a direct server).
  void OnConnect(std::vector<Bytes> packets);
  // Sent when the client's packet with this id arrives; the step is used up
  // by its first match. With `enterGamePhase` both directions switch to the
  // game phase after the packets went out.
  void After(uint8_t clientId, std::vector<Bytes> packets, bool enterGamePhase = false);

  // ---- direct control ----
  // A packet in the current phase (a variable length big-endian).
  void Send(std::span<const uint8_t> packet);
  // Bytes exactly as given.
  void SendRaw(std::span<const uint8_t> bytes);
  void EnterGamePhase();
  // Ends the server's sending direction: the client reads an orderly close.
  void ShutdownSend();
  void CloseClient();

  // One round: accept a waiting client, read what arrived (waiting at most
  // `waitMs` for something), record and answer.
  void Poll(int waitMs = 0);

  bool Accepted() const { return client_.IsOpen(); }
  std::optional<uint32_t> Seed() const { return seed_; }
  bool InGamePhase() const { return gamePhase_; }
  // The client's packets in arrival order, as the server reads them.
  const std::vector<Bytes>& Received() const { return received_; }
  // Every byte after the seed as it arrived on the wire (transformed).
  const Bytes& WireBytes() const { return wire_; }
  bool Broken() const { return splitter_.Broken(); }
  bool PeerClosed() const { return peerClosed_; }

 private:
  struct Step {
    std::optional<uint8_t> after;
    std::vector<Bytes> packets;
    bool enterGamePhase = false;
    bool done = false;
  };

  void TakeBytes(std::span<const uint8_t> bytes);
  void OnClientPacket(const Bytes& packet);
  void RunStep(Step& step);

  Options options_;
  platform::UniqueSocket listener_;
  platform::UniqueSocket client_;
  uint16_t port_ = 0;
  ShardCiphers ciphers_;
  bool gamePhase_ = false;
  Bytes seedBytes_;
  std::optional<uint32_t> seed_;
  bool started_ = false;
  std::vector<Step> script_;
  ClientPacketSplitter splitter_;
  std::vector<Bytes> received_;
  Bytes wire_;
  bool peerClosed_ = false;
};

// Alternates the client's pump and the shard's poll until `done` holds, for
// at most `maxPasses` rounds; returns whether it held.
bool PumpUntil(ScriptedShard& shard, const std::function<bool()>& done, int maxPasses = 400);

// Puts a connection into the shard list for the life of the object, so
// that the pump services it.
class ScopedShardEntry {
 public:
  explicit ScopedShardEntry(CConnection* connection);
  ~ScopedShardEntry();
  ScopedShardEntry(const ScopedShardEntry&) = delete;
  ScopedShardEntry& operator=(const ScopedShardEntry&) = delete;
  ShardEntry* Get() const { return entry_; }
  // The entry left the list (a test handler freed it); nothing to remove.
  void Forget() { entry_ = nullptr; }

 private:
  ShardEntry* entry_;
};

}  // namespace shard
