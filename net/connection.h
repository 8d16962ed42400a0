// Sockets and connections: the framed packet connection to a login or game
// server, the main connection and the retired connections, and the pump the
// frame loop runs once per pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "net/cipher.h"
#include "net/huffman.h"
#include "net/socket.h"
#include "platform/sockets.h"

class PacketBuffer;

// Brackets the life of the network in the process. Linux sockets need no
// start-up, so it holds nothing.
class CWinsockInit {
 public:
  CWinsockInit();
  ~CWinsockInit();
  CWinsockInit(const CWinsockInit&) = delete;
  CWinsockInit& operator=(const CWinsockInit&) = delete;
};

// A TCP connection that frames client packets into its send buffer and
// server packets out of its receive buffers, with the transforms of the
// login and game phases.
class CConnection : public CMeteredSocket {
 public:
  static constexpr size_t kSendCapacity = 65536;

  CConnection();
  ~CConnection() override;

  // Back to the closed state: flags, keys, lengths, hold state and buffers
  // cleared; the descriptor is forgotten, not closed.
  void Reset() override;

  // Called when the connection was found lost; empty here.
  virtual void OnConnectionLost(const char* reason);
  // The pump's three events; each returns true when the pump may go on
  // with this connection in the same pass.
  virtual bool OnSocketError();
  virtual bool OnReadable();
  virtual bool OnWritable();
  virtual bool HasPendingSend() const { return sendLength_ > 0; }
  // Takes one framed server packet (id first, a variable length in host
  // order); empty here.
  virtual void HandlePacket(std::span<const uint8_t> packet);

  // Opens a TCP connection (waiting for it) and, unless a direct server is
  // configured, sends the seed and keys the transforms. False on failure.
  bool Connect(uint32_t ip, uint16_t port);

  // Frames one client packet into the send buffer. False when nothing was
  // queued: a packet that was never begun or whose building failed, or one
  // that does not fit the send buffer; the last is still counted in the
  // statistics and closes the connection, so the next pump reports the loss.
  bool SendPacket(const PacketBuffer& packet);
  // One send of the queued bytes; true while bytes remain.
  bool Flush();
  // Flush until nothing remains (the caller makes the socket blocking).
  void FlushAll();

  // Frames and dispatches every whole packet received so far.
  FrameResult ProcessInput();
  // Counts one received packet in the statistics (an id of 0xE0 and above
  // with length 1).
  void CountReceivedPacket(std::span<const uint8_t> packet);
  // The packet switch saw a hold request: hold what follows.
  void BeginHold() { receiver_.BeginHold(); }

  bool ExtraShard() const { return extraShard_; }
  void SetExtraShard(bool on) { extraShard_ = on; }
  bool LoggedIn() const { return loggedIn_; }
  void SetLoggedIn(bool on) { loggedIn_ = on; }
  bool RawSeed() const { return rawSeed_; }
  void SetRawSeed(bool on) { rawSeed_ = on; }
  bool GameMode() const { return gameMode_; }
  void SetGameMode(bool on) { gameMode_ = on; }
  bool Encrypted() const { return encrypted_; }

  size_t SendLength() const { return sendLength_; }
  size_t KeystreamBoundary() const { return keystreamBoundary_; }
  std::span<const uint8_t> PendingSend() const { return {sendBuffer_.data(), sendLength_}; }
  const CPacketReceiver& Receiver() const { return receiver_; }
  const CReceiveDigest& ReceiveDigest() const { return digest_; }

 protected:
  // Whether the configuration names a direct server (no seed, no
  // transforms). Read once by Connect.
  virtual bool UsesDirectServer() const;

 private:
  void ClearTransferState();

  bool extraShard_ = false;
  bool loggedIn_ = false;
  size_t keystreamBoundary_ = 0;  // queued bytes already under the keystream
  bool rawSeed_ = false;
  bool gameMode_ = false;
  bool encrypted_ = false;
  CPacketReceiver receiver_;
  std::array<uint8_t, kSendCapacity> sendBuffer_{};
  size_t sendLength_ = 0;
  CLoginCipher login_;
  CStreamCipher stream_;
  CReceiveDigest digest_;
};

// Missing connection constants are reported once per process; this makes
// the next connect report them again (tests).
void ForgetUnsetCipherSettingsReport();

// ---- the session's connection state ---------------------------------------

// Set while losing the connection should tell the player.
extern bool g_ConnectionLossNotice;
// Counts losses of the last connection down to the next close.
extern int32_t g_ConnectionLossCountdown;
// Set by the login confirmation and the server change.
extern bool g_LoginConfirmed;
// Calendar seconds of the last keep-alive.
extern int64_t g_LastKeepAliveTime;

// ---- the connection registry ----------------------------------------------

// The main connection (a CGameConnection in the client), or null.
CConnection* GetMainConnection();
// Makes `connection` the main connection; a previous one is retired.
void ReplaceMainConnection(CConnection* connection);
// Makes `connection` the main connection; the previous one is left to the
// shard entry that holds it.
void SetMainConnection(CConnection* connection);

// The connection made for every login and game server: the packet
// handlers' own (its switch and its reaction to a lost connection), which
// they register at start-up; until then a plain connection that handles
// nothing.
CConnection* NewGameConnection();
void SetGameConnectionFactory(std::function<CConnection*()> factory);

void CreateMainConnection();
void EnsureMainConnection();
bool IsMainConnectionOpen();
bool HasOpenMainConnection();
bool CloseMainConnection();
bool ConnectMainConnection(uint32_t ip, uint16_t port);
// Queues a packet on the main connection; false, and nothing sent, when
// there is none or it refused the packet.
bool SendToMainConnection(const PacketBuffer& packet);
void SetMainConnectionRawSeed(bool on);
void SetMainConnectionGameMode(bool on);
// The connection is deleted by the next pump (or at shutdown); retiring it
// twice keeps one entry.
void RetireConnection(CConnection* connection);
size_t RetiredConnectionCount();
void CloseMainConnectionAtExit();
void DestroyAllConnections();

// Sends every queued byte of a connection, waiting at most `limitMs` in
// all for the socket to take them; true when nothing is left queued.
bool FlushConnectionWithin(CConnection& connection, uint32_t limitMs);

// This machine's IPv4 address (host order), 0 when the lookup fails.
uint32_t GetLocalIPv4();

// One readiness wait with a 1-ms time-out over every shard connection,
// then receive, decode, dispatch and flush; then the poll registered with
// SetPumpPoll (the messenger's socket, which the services register).
void PumpConnections();
void SetPumpPoll(std::function<void()> poll);

// What the frame loop's rest watches for the pump: every open shard
// connection's socket (read, and write while bytes wait to be sent).
// Returns true when the next pump has work that needs no socket (a
// retired connection, a missing main connection, a reconnect request), so
// the rest must not wait.
bool CollectPumpWaits(std::vector<platform::SocketPoll>& out);
// The loop's rest has just watched these sockets (what CollectPumpWaits
// gave it) until its time-out and found none ready: the next pump's
// readiness wait then takes no time of its own, as that millisecond was
// spent in the rest, and it asks the system nothing at all when it would
// watch no socket, or no direction, that the rest did not.
void NoteRestCoveredPumpWait(std::span<const platform::SocketPoll> watched);
