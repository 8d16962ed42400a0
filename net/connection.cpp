// Sockets and connections.
#include "net/connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/process.h"
#include "core/report.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "platform/sockets.h"

// Nothing to start: the object only marks the span in which the network is
// used.
CWinsockInit::CWinsockInit() = default;
CWinsockInit::~CWinsockInit() = default;

bool g_ConnectionLossNotice = false;
int32_t g_ConnectionLossCountdown = 0;
bool g_LoginConfirmed = false;
int64_t g_LastKeepAliveTime = 0;

namespace {

CConnection* g_mainConnection = nullptr;
std::vector<CConnection*> g_retired;

std::function<CConnection*()>& GameConnectionFactory() {
  static std::function<CConnection*()> factory;
  return factory;
}

std::function<void()>& PumpPoll() {
  static std::function<void()> poll;
  return poll;
}

// The constants are the same for every connection; saying once that some
// are missing is enough.
bool g_unsetCipherSettingsReported = false;

void ReportUnsetCipherSettingsOnce() {
  bool& reported = g_unsetCipherSettingsReported;
  if (reported) return;
  const std::string unset = UnsetCipherSettings(g_CipherSettings);
  if (unset.empty()) return;
  reported = true;
  ReportError("Connection constants not set in login.cfg (%s): servers with other values "
              "will not understand this client",
              unset.c_str());
}

}  // namespace

void ForgetUnsetCipherSettingsReport() { g_unsetCipherSettingsReported = false; }

// ---- CConnection --------------------------------------------------------------

CConnection::CConnection() = default;
CConnection::~CConnection() = default;

void CConnection::ClearTransferState() {
  keystreamBoundary_ = 0;
  receiver_.Reset();
  sendBuffer_.fill(0);
  sendLength_ = 0;
  stream_.ResetIndex();
  digest_.Reset();
}

void CConnection::Reset() {
  extraShard_ = loggedIn_ = rawSeed_ = gameMode_ = encrypted_ = false;
  login_.Reset();
  ClearTransferState();
  CSocket::Reset();
}

void CConnection::OnConnectionLost(const char*) {}

void CConnection::HandlePacket(std::span<const uint8_t>) {}

bool CConnection::UsesDirectServer() const { return IsDirectServerMode(); }

bool CConnection::Connect(uint32_t ip, uint16_t port) {
  if (IsOpen()) Close();
  ClearTransferState();

  socket_ = platform::CreateTcpSocket();
  if (socket_ == platform::kNoSocket) return false;
  if (!platform::ConnectSocket(socket_, ip, port)) {
    platform::CloseSocket(socket_);
    socket_ = -1;
    return false;
  }

  if (!UsesDirectServer()) {
    encrypted_ = true;
    ReportUnsetCipherSettingsOnce();
    uint32_t seed = GetLoginSeed();
    if (seed == 0) {
      seed = GetLocalIPv4();
      SetLoginSeed(seed);
    }
    login_.Init(seed, g_CipherSettings);
    SetBlocking();
    const std::array<uint8_t, 4> wire = SeedWireBytes(seed);
    if (platform::SendSocket(socket_, wire) != static_cast<int64_t>(wire.size())) {
      Close();
      OnConnectionLost("");
      return false;
    }
    AddSentBytes(static_cast<uint32_t>(wire.size()));
    stream_.Init(StreamCipherKey(seed, rawSeed_, g_CipherSettings));
    digest_.Init(stream_);
  } else {
    encrypted_ = false;
  }
  SetNonBlocking();
  return true;
}

bool CConnection::SendPacket(const PacketBuffer& packet) {
  if (!packet.Begun() || packet.Failed()) return false;
  const size_t length = GetPacketLength(packet);
  SentStats().Add(packet.Id(), static_cast<uint32_t>(length));
  SentTotals().Add(static_cast<uint32_t>(length));

  if (length == 0 || sendLength_ + length > kSendCapacity) {
    // The packet is lost: close, so that the next pump reports the loss
    // rather than the client going on as if it had been sent. The loss is
    // not reported from here, where a caller may still be using the
    // current shard entry.
    ReportError("Send buffer full: packet 0x%02X of %zu bytes dropped, connection closed",
                packet.Id(), length);
    Close();
    return false;
  }
  const std::span<uint8_t> slot(sendBuffer_.data() + sendLength_, length);
  if (packet.CopyForWire(slot) != length) return false;
  // The login-phase transform belongs to connections that sent a seed;
  // game-phase bytes get the keystream when they are flushed.
  if (encrypted_ && !gameMode_) login_.Transform(slot);
  sendLength_ += length;
  return true;
}

bool CConnection::Flush() {
  if (!IsOpen()) {
    if (!g_Quitting) OnConnectionLost("");
    return false;
  }
  if (encrypted_ && gameMode_ && keystreamBoundary_ < sendLength_) {
    stream_.Crypt({sendBuffer_.data() + keystreamBoundary_, sendLength_ - keystreamBoundary_});
    keystreamBoundary_ = sendLength_;
  }
  if (sendLength_ == 0) return false;
  const int64_t n = platform::SendSocket(socket_, {sendBuffer_.data(), sendLength_});
  if (n < 0) {
    // A full socket buffer is no loss: the bytes stay queued.
    if (platform::LastSocketError() == platform::kSocketWouldBlock) return true;
    Close();
    OnConnectionLost("");
    return false;
  }
  if (n == 0) return sendLength_ > 0;
  const size_t sent = std::min(static_cast<size_t>(n), sendLength_);
  std::memmove(sendBuffer_.data(), sendBuffer_.data() + sent, sendLength_ - sent);
  std::memset(sendBuffer_.data() + sendLength_ - sent, 0, sent);
  sendLength_ -= sent;
  if (encrypted_ && gameMode_) keystreamBoundary_ -= std::min(keystreamBoundary_, sent);
  AddSentBytes(static_cast<uint32_t>(sent));
  return sendLength_ > 0;
}

void CConnection::FlushAll() {
  while (Flush()) {
  }
}

FrameResult CConnection::ProcessInput() {
  auto deliver = [this](std::span<const uint8_t> packet) {
    HandlePacket(packet);
    return IsOpen();
  };
  return receiver_.ProcessInput(gameMode_, deliver);
}

void CConnection::CountReceivedPacket(std::span<const uint8_t> packet) {
  if (packet.empty()) return;
  const uint8_t id = packet[0];
  const uint32_t length = IsKnownPacketId(id) ? GetPacketLength(packet) : 1;
  ReceivedStats().Add(id, length);
  ReceivedTotals().Add(length);
}

bool CConnection::OnSocketError() {
  Close();
  OnConnectionLost("");
  return false;
}

bool CConnection::OnWritable() { return Flush(); }

bool CConnection::OnReadable() {
  while (receiver_.RawLength() < CPacketReceiver::kRawCapacity) {
    const std::span<uint8_t> space = receiver_.ReceiveSpace();
    const int64_t n = platform::RecvSocket(socket_, space);
    if (n < 0) {
      if (platform::LastSocketError() == platform::kSocketWouldBlock) break;
      Close();
      OnConnectionLost("");
      return false;
    }
    // The peer's orderly close is not a loss here; a later send notices it.
    if (n == 0) break;
    const size_t count = std::min(static_cast<size_t>(n), space.size());
    if (encrypted_ && gameMode_) digest_.Apply(space.first(count));
    receiver_.CommitReceived(count);
    AddReceivedBytes(static_cast<uint32_t>(count));
  }
  if (receiver_.RawLength() > 0) {
    const FrameResult r = ProcessInput();
    if (IsFramingError(r)) {
      // The stream cannot be framed any further: a connection left open
      // here would hang the client on a live socket.
      ReportError("Connection closed: %s", FrameResultName(r));
      Close();
      OnConnectionLost("");
      return false;
    }
  }
  return true;
}

bool FlushConnectionWithin(CConnection& connection, uint32_t limitMs) {
  // The bound is wall time: a peer that takes nothing must not hold the
  // client, whatever the game clock does.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (connection.IsOpen() && connection.HasPendingSend()) {
    if (!connection.Flush()) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    platform::SocketPoll poll;
    poll.fd = connection.Handle();
    poll.wantWrite = true;
    if (platform::PollSockets({&poll, 1}, static_cast<int>(left) + 1) < 0 || poll.error) break;
  }
  return !connection.HasPendingSend();
}

// ---- the registry -------------------------------------------------------------

CConnection* GetMainConnection() { return g_mainConnection; }

void ReplaceMainConnection(CConnection* connection) {
  if (g_mainConnection == connection) return;
  if (g_mainConnection != nullptr) RetireConnection(g_mainConnection);
  g_mainConnection = connection;
}

void SetMainConnection(CConnection* connection) { g_mainConnection = connection; }

CConnection* NewGameConnection() {
  return GameConnectionFactory() ? GameConnectionFactory()() : new CConnection();
}

void SetGameConnectionFactory(std::function<CConnection*()> factory) {
  GameConnectionFactory() = std::move(factory);
}

void CreateMainConnection() { ReplaceMainConnection(NewGameConnection()); }

void EnsureMainConnection() {
  if (g_mainConnection == nullptr) CreateMainConnection();
}

bool IsMainConnectionOpen() { return g_mainConnection != nullptr && g_mainConnection->IsOpen(); }

bool HasOpenMainConnection() { return IsMainConnectionOpen(); }

bool CloseMainConnection() {
  if (g_mainConnection == nullptr) return false;
  if (g_mainConnection->IsOpen()) g_mainConnection->Close();
  return true;
}

bool ConnectMainConnection(uint32_t ip, uint16_t port) {
  return g_mainConnection != nullptr && g_mainConnection->Connect(ip, port);
}

bool SendToMainConnection(const PacketBuffer& packet) {
  return g_mainConnection != nullptr && g_mainConnection->SendPacket(packet);
}

void SetMainConnectionRawSeed(bool on) {
  if (g_mainConnection != nullptr) g_mainConnection->SetRawSeed(on);
}

void SetMainConnectionGameMode(bool on) {
  if (g_mainConnection != nullptr) g_mainConnection->SetGameMode(on);
}

void RetireConnection(CConnection* connection) {
  if (connection == nullptr) return;
  if (std::find(g_retired.begin(), g_retired.end(), connection) == g_retired.end()) {
    g_retired.push_back(connection);
  }
}

size_t RetiredConnectionCount() { return g_retired.size(); }

void DropShardEntriesOf(const CConnection* connection) {
  if (connection == nullptr) return;
  for (size_t i = g_ShardList.size(); i-- > 0;) {
    ShardEntry* e = g_ShardList[i];
    if (e->connection != connection) continue;
    g_ShardList.erase(g_ShardList.begin() + static_cast<std::ptrdiff_t>(i));
    if (g_CurrentShardEntry == e) g_CurrentShardEntry = nullptr;
    delete e;
  }
}

namespace {

void DeleteRetiredConnections() {
  // Deleting may retire nothing new, but take the vector first all the same.
  std::vector<CConnection*> retired;
  retired.swap(g_retired);
  for (CConnection* c : retired) {
    if (c == g_mainConnection) g_mainConnection = nullptr;
    DropShardEntriesOf(c);
    delete c;
  }
}

void DeleteMainConnection() {
  if (g_mainConnection == nullptr) return;
  CConnection* c = g_mainConnection;
  g_mainConnection = nullptr;
  if (c->IsOpen()) c->Close();
  DropShardEntriesOf(c);
  delete c;
}

}  // namespace

void DestroyAllConnections() {
  DeleteRetiredConnections();
  DeleteMainConnection();
}

void CloseMainConnectionAtExit() { DeleteMainConnection(); }

uint32_t GetLocalIPv4() { return platform::LocalHostIPv4(); }

// ---- the pump -----------------------------------------------------------------

namespace {

// Set by the frame loop's rest when it watched the pump's sockets until its
// time-out, with what it watched; the next pump then polls without waiting,
// or not at all when the rest already watched all it would.
bool g_RestCoveredPumpWait = false;
std::vector<platform::SocketPoll> g_RestWatched;

// Whether the rest watched every socket and direction of `waits`.
bool RestWatchedAll(const std::vector<platform::SocketPoll>& waits) {
  for (const platform::SocketPoll& w : waits) {
    const auto it = std::find_if(g_RestWatched.begin(), g_RestWatched.end(),
                                 [&w](const platform::SocketPoll& r) { return r.fd == w.fd; });
    if (it == g_RestWatched.end() || (w.wantRead && !it->wantRead) ||
        (w.wantWrite && !it->wantWrite))
      return false;
  }
  return true;
}

// Entries are freed by calls made during the walk (a lost connection, a
// reconnect, a packet handler), so a remembered entry is only touched after
// it is found again in the live list.
bool IsLiveShardEntry(const ShardEntry* entry) {
  return std::find(g_ShardList.begin(), g_ShardList.end(), entry) != g_ShardList.end();
}

struct PolledConnection {
  ShardEntry* entry;
  CConnection* connection;
  int socket;
};

// The remembered entry still holds the same open connection on the same
// descriptor.
bool StillPolled(const PolledConnection& p) {
  return IsLiveShardEntry(p.entry) && p.entry->connection == p.connection &&
         p.connection->IsOpen() && p.connection->Handle() == p.socket;
}

}  // namespace

namespace {
// The pump's lists, kept from pass to pass so that an idle pass asks the
// heap for nothing. A pump started from inside a handler of an outer one
// takes lists of its own.
struct PumpLists {
  std::vector<PolledConnection> polled;
  std::vector<platform::SocketPoll> waits;
  std::vector<ShardEntry*> walk;
};
PumpLists g_PumpLists;
bool g_PumpListsTaken = false;
}  // namespace

void PumpConnections() {
  DeleteRetiredConnections();
  if (g_mainConnection == nullptr) CreateMainConnection();

  PumpLists own;
  const bool outer = !std::exchange(g_PumpListsTaken, true);
  PumpLists& lists = outer ? g_PumpLists : own;
  struct Release {
    bool outer;
    ~Release() {
      if (outer) g_PumpListsTaken = false;
    }
  } release{outer};
  std::vector<PolledConnection>& polled = lists.polled;
  std::vector<platform::SocketPoll>& waits = lists.waits;
  polled.clear();
  waits.clear();
  lists.walk.assign(g_ShardList.begin(), g_ShardList.end());
  const std::vector<ShardEntry*>& walk = lists.walk;
  for (ShardEntry* entry : walk) {
    if (!IsLiveShardEntry(entry)) continue;
    g_CurrentShardEntry = entry;
    if (entry->closeRequest != 0 && entry->connection != nullptr) entry->connection->Close();
    if (entry->reconnectRequest != 0) {
      entry->reconnectRequest = 0;
      ConnectGameServer(entry->reconnectIp, entry->reconnectPort);
      if (!IsLiveShardEntry(entry)) continue;
    }
    CConnection* connection = entry->connection;
    if (connection == nullptr) continue;
    if (!connection->IsOpen()) {
      if (!g_Quitting) connection->OnConnectionLost("");
      break;  // later entries wait for the next pass
    }
    polled.push_back({entry, connection, connection->Handle()});
    platform::SocketPoll wait;
    wait.fd = connection->Handle();
    wait.wantRead = true;
    wait.wantWrite = connection->HasPendingSend();
    waits.push_back(wait);
  }

  int ready = 0;
  const bool covered = std::exchange(g_RestCoveredPumpWait, false);
  const int waitMs = covered ? 0 : 1;
  if (covered && RestWatchedAll(waits)) {
    // The rest found none of these ready a moment ago; whatever arrives
    // since ends the next rest at once and is read in the next pass.
  } else if (!waits.empty()) {
    ready = platform::PollSockets(waits, waitMs);
  } else if (waitMs > 0) {
    // Nothing to wait on: take the same millisecond, so the frame loop
    // does not spin.
    platform::SleepMs(1);
  }

  if (ready > 0) {
    for (size_t i = 0; i < polled.size(); ++i) {
      const PolledConnection& p = polled[i];
      const platform::SocketPoll& w = waits[i];
      if (!StillPolled(p)) continue;
      g_CurrentShardEntry = p.entry;
      if (w.error) {
        p.connection->OnSocketError();
        continue;
      }
      // A pass that empties the send buffer reads in the next pass.
      if (w.writable && !p.connection->OnWritable()) continue;
      if (w.readable && StillPolled(p)) p.connection->OnReadable();
    }
  }

  g_CurrentShardEntry = nullptr;
  if (PumpPoll()) PumpPoll()();
}

void SetPumpPoll(std::function<void()> poll) { PumpPoll() = std::move(poll); }

bool CollectPumpWaits(std::vector<platform::SocketPoll>& out) {
  bool pending = !g_retired.empty() || (g_mainConnection == nullptr && !g_Quitting);
  for (ShardEntry* entry : g_ShardList) {
    // A close request stays set after its close, so only the reconnect,
    // which the pump clears, counts; a closed connection is handled by the
    // next pump, at most one step later.
    if (entry->reconnectRequest != 0) pending = true;
    CConnection* connection = entry->connection;
    if (connection == nullptr || !connection->IsOpen()) continue;
    platform::SocketPoll wait;
    wait.fd = connection->Handle();
    wait.wantRead = true;
    wait.wantWrite = connection->HasPendingSend();
    out.push_back(wait);
  }
  return pending;
}

void NoteRestCoveredPumpWait(std::span<const platform::SocketPoll> watched) {
  g_RestCoveredPumpWait = true;
  g_RestWatched.assign(watched.begin(), watched.end());
}
