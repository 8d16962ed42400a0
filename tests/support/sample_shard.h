// The local sample shard a newcomer plays on: a login server and a game
// server on loopback addresses that answer what the client sends from a
// small fixed scenario (one account of any name, one shard, one character
// or one made on the creation screens, the sample world with a chest, a
// book, a notice board, a vendor, a talking villager and a dog that walks
// about; a backpack with a spellbook and a map; property lists, skills,
// music and sounds). It keeps nothing between runs and knows no other
// players: it is a script, not a game server.
//
// It runs on its caller's thread: Poll() does one round of accepting,
// reading, answering and moving the world on, so the program around it is a
// loop and a test may drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/cipher.h"
#include "platform/sockets.h"
#include "tests/support/shard_codec.h"

namespace shard {

using Bytes = std::vector<uint8_t>;

// Who is where in the sample shard's scenario.
namespace sample {
inline constexpr uint32_t kPlayer = 0x00000100;
inline constexpr uint32_t kVillager = 0x00000200;
inline constexpr uint32_t kVendor = 0x00000300;
inline constexpr uint32_t kDog = 0x00000400;
inline constexpr uint32_t kBackpack = 0x40000010;
inline constexpr uint32_t kShirt = 0x40000011;
inline constexpr uint32_t kPants = 0x40000014, kShoes = 0x40000015;
inline constexpr uint16_t kShirtGraphic = 0x1517, kPantsGraphic = 0x152E, kShoesGraphic = 0x170F;
inline constexpr uint32_t kVendorStock = 0x40000020;
inline constexpr uint32_t kVendorResale = 0x40000021;
inline constexpr uint32_t kChest = 0x40000100;
inline constexpr uint32_t kBook = 0x40000150;
inline constexpr uint32_t kNameGump = 0x40000160, kNameGumpId = 0x00005A01;
inline constexpr uint32_t kPointCursor = 0x00005A02;
inline constexpr uint32_t kSpellbook = 0x40000012, kSpellCursor = 0x00005A03;
inline constexpr uint16_t kSpellbookGraphic = 0x0EFA;
inline constexpr uint32_t kBoard = 0x40000170, kFirstNote = 0x40000171;  // the notes follow
inline constexpr uint16_t kBoardX = 59, kBoardY = 64, kBoardGraphic = 0x1E5E, kNoteGraphic = 0x0EB0;
inline constexpr uint32_t kMap = 0x40000013;
inline constexpr uint16_t kMapGraphic = 0x14EB;
inline constexpr uint32_t kFirstLoot = 0x40000101;  // the chest's goods follow
inline constexpr uint32_t kFirstGoods = 0x40000200;  // the vendor's goods follow
inline constexpr uint32_t kFirstBought = 0x40000300;  // what the player buys
inline constexpr uint16_t kStartX = 60, kStartY = 60;
inline constexpr uint16_t kChestX = 62, kChestY = 60;
inline constexpr uint16_t kBookX = 61, kBookY = 62, kBookGraphic = 0x0FF0;
inline constexpr uint16_t kBackpackGraphic = 0x0E75;
inline constexpr uint16_t kChestGump = 0x49, kBackpackGump = 0x3C;
inline constexpr char kShardName[] = "Sample Shard";
inline constexpr char kCharacterName[] = "Newcomer";
}  // namespace sample

// Fresh connection constants for one run (from the system's random source).
CipherSettings RandomCipherSettings();
// A fresh 16-byte probe table as 32 hexadecimal digits.
std::string RandomProbeScramble();

// The login.cfg lines that point the client at a login server on
// `ip`:`port` with these constants, marked as the sample shard's own.
std::string SampleShardLoginConfig(uint32_t ip, uint16_t port, const CipherSettings& constants,
                                   const std::string& probeScramble);
// The line that marks a login.cfg as written by the sample shard for a run.
inline constexpr char kSampleShardConfigMark[] =
    "; Written by the sample shard for this run; it is replaced each run.";

// A dotted IPv4 address in host order, or nullopt.
std::optional<uint32_t> ParseDottedAddress(const std::string& text);
// Whether an address lies in the loopback range 127.0.0.0/8.
inline bool IsLoopbackAddress(uint32_t ip) { return (ip >> 24) == 127; }

class SampleShard {
 public:
  struct Options {
    CipherSettings constants;
    uint32_t loginIp = 0x7F000001;
    uint16_t loginPort = 0;  // 0: any free port
    // The game server listens on a loopback address of its own: the relay
    // to the login server's own address would mean "stay on this line".
    uint32_t gameIp = 0x7F000002;
    // Each line goes here as the shard reads or answers a packet.
    std::function<void(const std::string&)> log;
  };

  explicit SampleShard(const Options& options);
  ~SampleShard();
  SampleShard(const SampleShard&) = delete;
  SampleShard& operator=(const SampleShard&) = delete;

  // Both servers listen (false when an address was refused or taken).
  bool Listening() const { return login_.IsOpen() && game_.IsOpen(); }
  uint16_t LoginPort() const { return loginPort_; }
  uint16_t GamePort() const { return gamePort_; }

  // One round: accept, read and answer, waiting at most `waitMs` for
  // something to arrive; `nowMs` moves the world's own life (the dog's
  // walk, the weather) on.
  void Poll(int waitMs, uint64_t nowMs);

  // The client's packets in arrival order, every connection's together.
  const std::vector<Bytes>& Received() const { return received_; }

  struct Link;

 private:
  void Accept(platform::SocketFd listener, bool game);
  void Read(Link& link);
  void OnPacket(Link& link, const Bytes& packet);
  void Send(Link& link, const Bytes& packet);
  void EnterWorld(Link& link);
  // A property revision announced, and the property list of a thing sent
  // (nothing for a serial that is not the sample's).
  void AnnounceProperties(Link& link, uint32_t serial);
  void SendProperties(Link& link, uint32_t serial);
  // A spell's target picked (or the cursor put away).
  void SpellLands(Link& link, const Bytes& packet);
  // What a double click on a thing does (or the menu entry that stands for it).
  void Use(Link& link, uint32_t what);
  void Tick(uint64_t nowMs);
  void Log(const std::string& line);

  Options options_;
  platform::UniqueSocket login_, game_;
  uint16_t loginPort_ = 0, gamePort_ = 0;
  std::vector<std::unique_ptr<Link>> links_;
  std::vector<Bytes> received_;
  uint32_t relayKey_ = 0;
  // The world's running state: what the player dropped where, what is
  // bought, the dog's steps.
  struct Scene;
  std::unique_ptr<Scene> scene_;
};

}  // namespace shard
