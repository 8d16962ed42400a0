// The socket classes and their traffic statistics.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>

// Bytes per one-second bucket over the last minute.
class CTrafficMeter {
 public:
  CTrafficMeter();
  void AddBytes(uint32_t n);

  uint32_t BucketLengthMs() const { return bucketMs_; }
  uint32_t Window() const { return window_; }
  uint32_t FirstBucket() const { return first_; }
  uint32_t NextBucket() const { return next_; }
  const std::deque<int32_t>& Buckets() const { return buckets_; }

 private:
  uint32_t bucketMs_ = 1000;
  uint32_t window_ = 60;
  uint32_t first_ = 0;
  uint32_t next_ = 0;
  std::deque<int32_t> buckets_;
};

// Packets and bytes by packet id.
class CPacketStats {
 public:
  struct Entry {
    uint32_t packets = 0;
    uint32_t bytes = 0;
  };
  void Add(uint8_t id, uint32_t length);

  const std::map<uint8_t, Entry>& ById() const { return byId_; }
  const std::set<uint8_t>& Seen() const { return seen_; }
  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }

 private:
  std::map<uint8_t, Entry> byId_;
  std::set<uint8_t> seen_;
  bool changed_ = false;
};

// Totals since the first packet.
class CTrafficTotals {
 public:
  void Add(uint32_t length);
  uint32_t FirstTick() const { return firstTick_; }
  uint32_t Bytes() const { return bytes_; }
  uint32_t Packets() const { return packets_; }

 private:
  uint32_t firstTick_ = 0;
  uint32_t bytes_ = 0;
  uint32_t packets_ = 0;
};

// One socket descriptor; -1 = none. Destroying the object closes it.
class CSocket {
 public:
  CSocket() = default;
  virtual ~CSocket();
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // Forgets the descriptor without closing it.
  virtual void Reset();
  // Closes an open descriptor, then Reset.
  virtual void Close();

  bool IsOpen() const { return socket_ != -1; }
  bool SetNonBlocking();
  bool SetBlocking();
  int Handle() const { return socket_; }

 protected:
  int socket_ = -1;
};

// A socket that meters its traffic.
class CMeteredSocket : public CSocket {
 public:
  void AddSentBytes(uint32_t n) { sentMeter_.AddBytes(n); }
  void AddReceivedBytes(uint32_t n) { receivedMeter_.AddBytes(n); }

  const CTrafficMeter& ReceivedMeter() const { return receivedMeter_; }
  const CTrafficMeter& SentMeter() const { return sentMeter_; }
  CPacketStats& ReceivedStats() { return receivedStats_; }
  CPacketStats& SentStats() { return sentStats_; }
  CTrafficTotals& ReceivedTotals() { return receivedTotals_; }
  CTrafficTotals& SentTotals() { return sentTotals_; }

 private:
  CTrafficMeter receivedMeter_;
  CTrafficMeter sentMeter_;
  CPacketStats receivedStats_;
  CPacketStats sentStats_;
  CTrafficTotals receivedTotals_;
  CTrafficTotals sentTotals_;
};
