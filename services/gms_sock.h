// The messenger and GM-chat socket: the client's second TCP channel, which
// carries UTF-16 text lines (little-endian units, each line ended by one
// 0x0000 unit).
//
// The client never opens this channel: Connect opens nothing and the
// messenger account number is never assigned, so every poll finds no socket
// and runs the reconnect rule, which leaves the messenger "not available".
// Everything else here is what the socket does once it holds a connected
// descriptor; only tests hand it one (Attach).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/socket.h"
#include "platform/sockets.h"

class CGMSSock : public CMeteredSocket {
 public:
  static constexpr size_t kReceiveCapacity = 524288;
  static constexpr size_t kSendCapacity = 65536;
  // Received lines longer than this many units are dropped; once more than
  // this many units are held without a terminator they are discarded, and
  // everything up to the next terminator with them.
  static constexpr size_t kMaxLineUnits = 30000;

  CGMSSock();
  ~CGMSSock() override;

  // The per-frame service: a 1-ms readiness wait, one receive, one flush
  // when lines are queued, then the complete lines go to the protocol.
  void Poll();
  // Appends one line (the units up to and including its 0x0000 terminator,
  // which must lie within `line`) to the send queue, little-endian. Returns
  // the bytes queued, or 0 when there is no terminator or the whole line
  // does not fit the free space.
  int32_t QueueLine(std::span<const char16_t> line);
  // One send of the queue; true while bytes remain queued.
  bool FlushSendQueue();
  // Hands every complete received line to HandleMessengerLine.
  void DispatchReceivedLines();
  // The socket Poll watches (read, and write while lines are queued), for
  // the frame loop's rest; fd -1 when none is open.
  platform::SocketPoll WaitSocket() const;
  // Opens nothing and returns true: the client has no messenger server.
  bool Connect(uint16_t port);

  // Takes bytes as one receive would (cut to the free space) and dispatches
  // the lines they complete. The reader of outside bytes for tests and fuzz
  // targets; Poll feeds its receives through the same path.
  void TakeReceivedBytes(std::span<const uint8_t> bytes);

  // Adopts a connected descriptor (made non-blocking). Only tests call it;
  // the client never connects this channel.
  void Attach(int fd);

  size_t ReceivedLength() const { return received_; }
  size_t QueuedLength() const { return queued_; }
  std::span<const uint8_t> QueuedBytes() const { return {sendQueue_.data(), queued_}; }

 private:
  void CloseAndReconnect();

  std::vector<uint8_t> receive_;
  std::vector<uint8_t> sendQueue_;
  size_t received_ = 0;
  size_t queued_ = 0;
  // Set while the rest of an over-long line is being discarded.
  bool discarding_ = false;
};

// The messenger socket; owned; null between a delete and the next create.
extern CGMSSock* g_GMSSock;
// The messenger account number; -1 while none is assigned (always, in the
// client).
extern int32_t g_MessengerAccountNumber;
// Calendar seconds of the last reconnect attempt; 0 before the first.
extern int64_t g_LastMessengerReconnect;

// The reconnect rule: the messenger becomes "not available"; with a live
// main connection, an assigned account number and more than 60 seconds
// since the last attempt, an attempt is made (which opens nothing).
void ReconnectMessengerSocket();

// What a logout or a refused login does to the channel: a fresh socket, an
// empty message store and address book, and no account number.
void RecreateMessengerSocket();
