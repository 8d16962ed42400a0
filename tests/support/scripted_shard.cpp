// The scripted test shard.
#include "tests/support/scripted_shard.h"

#include <algorithm>
#include <utility>

#include "net/connection.h"
#include "net/shards.h"

namespace shard {

// Plays the server's end of a loopback connection on the test's own thread. Poll accepts the
// client or reads from it and hands the bytes to TakeBytes, which gathers the seed, runs the steps
// due on connection, undoes the current phase's transform and feeds the splitter. A packet that
// comes out whole is recorded and may set off one script step, whose replies leave through Send.
// The phase flag picks the coding in both directions, so a step changes it only after its replies
// are out.
CipherSettings TestCipherSettings() {
  // Small, distinct values: enough to tell every constant's place apart.
  CipherSettings s;
  s.d1 = 0x1357;
  s.d2 = 0x2468;
  s.d3 = 0x0F0F;
  s.d4 = 0x1234;
  s.e = 0xA5A5A5A5u;
  s.f = 0x11111111u;
  s.g = 0x22222222u;
  s.h = 0x44444444u;
  return s;
}

ScriptedShard::ScriptedShard(const Options& options)
    : options_(options), ciphers_(options.constants), gamePhase_(options.gamePhase) {
  // Port 0 lets the system choose a free port, which comes back through port_ for the client to
  // connect to.
  listener_ = platform::ListenLoopbackAt(options.listenIp, 0, &port_);
  if (listener_.IsOpen()) platform::SetSocketBlocking(listener_.Get(), false);
}

ScriptedShard::~ScriptedShard() = default;

void ScriptedShard::OnConnect(std::vector<Bytes> packets) {
  script_.push_back({std::nullopt, std::move(packets), false, false});
}

void ScriptedShard::After(uint8_t clientId, std::vector<Bytes> packets, bool enterGamePhase) {
  script_.push_back({clientId, std::move(packets), enterGamePhase, false});
}

void ScriptedShard::SendRaw(std::span<const uint8_t> bytes) {
  size_t at = 0;
  // A send may take only part of the span, so `at` advances by what went out. A failure drops the
  // rest, and the caller isn't told.
  while (client_.IsOpen() && at < bytes.size()) {
    const int64_t n = platform::SendSocket(client_.Get(), bytes.subspan(at));
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

void ScriptedShard::Send(std::span<const uint8_t> packet) {
  if (!gamePhase_) {
    SendRaw(packet);
  } else if (options_.direct) {
    // Coded but not masked: a direct server reads no seed, so its ciphers are never started.
    SendRaw(HuffmanEncodePacket(packet));
  } else {
    SendRaw(ciphers_.EncodeForClient(packet));
  }
}

void ScriptedShard::EnterGamePhase() { gamePhase_ = true; }

void ScriptedShard::ShutdownSend() {
  if (client_.IsOpen()) platform::ShutdownSend(client_.Get());
}

void ScriptedShard::CloseClient() { client_.Reset(); }

void ScriptedShard::RunStep(Step& step) {
  step.done = true;
  for (const Bytes& p : step.packets) Send(p);
  if (step.enterGamePhase) EnterGamePhase();
}

void ScriptedShard::OnClientPacket(const Bytes& packet) {
  received_.push_back(packet);
  for (Step& step : script_) {
    if (!step.done && step.after && *step.after == packet[0]) {
      RunStep(step);
      // One packet uses up one step, so two steps for the same id answer its first and second
      // arrival in turn.
      break;
    }
  }
}

void ScriptedShard::TakeBytes(std::span<const uint8_t> bytes) {
  size_t at = 0;
  if (!options_.direct) {
    while (seedBytes_.size() < 4 && at < bytes.size()) seedBytes_.push_back(bytes[at++]);
    // The seed may come split over several reads; the bytes so far stay in seedBytes_ until there
    // are four.
    if (seedBytes_.size() < 4) return;
    if (!seed_) {
      seed_ = ReadSeed(std::span<const uint8_t, 4>(seedBytes_.data(), 4));
      ciphers_.Start(*seed_, options_.rawSeed);
    }
  }
  // Runs once, after the ciphers have started, because a step may already send in the game phase.
  if (!started_) {
    started_ = true;
    for (Step& step : script_) {
      if (!step.done && !step.after) RunStep(step);
    }
  }
  wire_.insert(wire_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  // One byte at a time: a packet can switch the phase, and the bytes behind
  // it are then under the other transform.
  for (; at < bytes.size(); ++at) {
    uint8_t b = bytes[at];
    if (!options_.direct) {
      if (gamePhase_) {
        ciphers_.UndoKeystream({&b, 1});
      } else {
        ciphers_.UndoLoginTransform({&b, 1});
      }
    }
    splitter_.Feed({&b, 1});
    if (auto packet = splitter_.Next()) OnClientPacket(*packet);
  }
}

void ScriptedShard::Poll(int waitMs) {
  platform::SocketPoll wait;
  wait.fd = client_.IsOpen() ? client_.Get() : listener_.Get();
  wait.wantRead = true;
  // A socket whose peer has closed keeps reporting readable, so it is not polled again.
  if (peerClosed_ && client_.IsOpen()) return;
  if (platform::PollSockets({&wait, 1}, waitMs) <= 0 || !(wait.readable || wait.error)) return;
  if (!client_.IsOpen()) {
    client_ = platform::AcceptSocket(listener_.Get());
    if (!client_.IsOpen()) return;
    // The empty span only starts the script, so a direct server can speak before the client does.
    if (options_.direct) TakeBytes({});
    return;
  }
  uint8_t buffer[4096];
  for (;;) {
    const int64_t n = platform::RecvSocket(client_.Get(), buffer);
    if (n == 0) {
      peerClosed_ = true;
      return;
    }
    if (n < 0) {
      // Would-block only means nothing is left to read; other errors count as a closed peer.
      if (platform::LastSocketError() != platform::kSocketWouldBlock) peerClosed_ = true;
      return;
    }
    TakeBytes({buffer, static_cast<size_t>(n)});
    // Read on without blocking while more is there.
    platform::SocketPoll more;
    more.fd = client_.Get();
    more.wantRead = true;
    if (platform::PollSockets({&more, 1}, 0) <= 0 || !more.readable) return;
  }
}

bool PumpUntil(ScriptedShard& shard, const std::function<bool()>& done, int maxPasses) {
  for (int i = 0; i < maxPasses; ++i) {
    if (done()) return true;
    PumpConnections();
    shard.Poll(2);
  }
  // Checked once more, so that what the last round brought about still counts.
  return done();
}

ScopedShardEntry::ScopedShardEntry(CConnection* connection) : entry_(new ShardEntry) {
  entry_->connection = connection;
  g_ShardList.push_back(entry_);
}

// The search compares pointer values only, so an entry already freed elsewhere is never
// dereferenced.
ScopedShardEntry::~ScopedShardEntry() {
  if (entry_ == nullptr) return;
  // Gone from the list: it went with its connection.
  if (std::find(g_ShardList.begin(), g_ShardList.end(), entry_) == g_ShardList.end()) return;
  std::erase(g_ShardList, entry_);
  delete entry_;
}

}  // namespace shard
