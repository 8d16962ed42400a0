// The local sample shard's servers and scenario.
#include "tests/support/sample_shard.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <span>
#include <string_view>
#include <utility>

#include "tests/support/game_session.h"
#include "tests/support/sample_messages.h"

namespace shard {

namespace {

using namespace sample;

// A packet body written field by field, big-endian as on the wire.
struct Out {
  Bytes b;
  Out& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Out& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Out& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  // A fixed-size, zero-padded text field.
  Out& text(std::string_view s, size_t size) {
    for (size_t i = 0; i < size; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
    return *this;
  }
  // A zero-terminated big-endian UTF-16 text (ASCII here).
  Out& utf16(std::string_view s) {
    for (char c : s) u16(uint8_t(c));
    return u16(0);
  }
  // UTF-16 in little-endian units, as message arguments travel.
  Out& utf16le(std::string_view s) {
    for (char c : s) u8(uint8_t(c)).u8(0);
    return *this;
  }
};

uint16_t U16At(const Bytes& p, size_t at) {
  return at + 1 < p.size() ? uint16_t(p[at] << 8 | p[at + 1]) : 0;
}
uint32_t U32At(const Bytes& p, size_t at) {
  return at + 3 < p.size() ? uint32_t(U16At(p, at)) << 16 | U16At(p, at + 2) : 0;
}

std::string HexId(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// The client's speech as plain ASCII (other characters as '?'): the text of
// a unicode speech request, after its keyword list when it has one.
std::string SpeechText(const Bytes& p) {
  if (p.size() < 12) return {};
  const uint8_t type = p[3];
  std::string out;
  if (type & 0xC0) {
    // Twelve bits of count, then twelve bits a keyword, then UTF-8 text.
    if (p.size() < 14) return {};
    const size_t count = size_t(p[12] << 4 | p[13] >> 4);
    const size_t bits = 12 + count * 12;
    size_t at = 12 + (bits + 7) / 8;
    for (; at < p.size() && p[at] != 0; ++at) out += p[at] < 0x80 ? char(p[at]) : '?';
    return out;
  }
  for (size_t at = 12; at + 1 < p.size(); at += 2) {
    const uint16_t c = U16At(p, at);
    if (c == 0) break;
    out += c < 0x80 ? char(c) : '?';
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

// ---- connection constants and login.cfg -----------------------------------------------

CipherSettings RandomCipherSettings() {
  std::random_device source;
  const auto word = [&] { return uint32_t(source()); };
  CipherSettings s;
  // Zero would read as "unset" to nobody, but a constant of zero also makes
  // the login key derivation trivial: draw again.
  const auto nonZero16 = [&] {
    uint16_t v = 0;
    while (v == 0) v = uint16_t(word());
    return v;
  };
  const auto nonZero32 = [&] {
    uint32_t v = 0;
    while (v == 0) v = word();
    return v;
  };
  s.d1 = nonZero16();
  s.d2 = nonZero16();
  s.d3 = nonZero16();
  s.d4 = nonZero16();
  s.e = nonZero32();
  s.f = nonZero32();
  s.g = nonZero32();
  s.h = nonZero32();
  return s;
}

std::string RandomProbeScramble() {
  std::random_device source;
  std::string hex;
  for (int i = 0; i < 16; ++i) hex += HexId(source() & 0xFF, 2);
  return hex;
}

std::string SampleShardLoginConfig(uint32_t ip, uint16_t port, const CipherSettings& c,
                                   const std::string& probeScramble) {
  const auto hex = [](uint32_t v) { return std::string("0x").append(HexId(v, 1)); };
  const std::string dotted = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) +
                             "." + std::to_string((ip >> 8) & 255) + "." +
                             std::to_string(ip & 255);
  std::string s = std::string(kSampleShardConfigMark) + "\r\n";
  s += "LoginServer=" + dotted + "," + std::to_string(port) + "\r\n";
  s += "CipherD1=" + hex(c.d1.value_or(0)) + "\r\nCipherD2=" + hex(c.d2.value_or(0)) +
       "\r\nCipherD3=" + hex(c.d3.value_or(0)) + "\r\nCipherD4=" + hex(c.d4.value_or(0)) +
       "\r\nCipherE=" + hex(c.e.value_or(0)) + "\r\nCipherF=" + hex(c.f.value_or(0)) +
       "\r\nCipherG=" + hex(c.g.value_or(0)) + "\r\nCipherH=" + hex(c.h.value_or(0)) + "\r\n";
  s += "ProbeScramble=" + probeScramble + "\r\n";
  return s;
}

std::optional<uint32_t> ParseDottedAddress(const std::string& text) {
  uint32_t ip = 0;
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t digits = 0;
    uint32_t v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      v = v * 10 + uint32_t(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || v > 255) return std::nullopt;
    ip = ip << 8 | v;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
  }
  if (at != text.size()) return std::nullopt;
  return ip;
}

// ---- the scenario ----------------------------------------------------------------------

namespace {

// An item the player can move: where it lies and what it is.
struct Thing {
  uint16_t graphic = 0;
  uint16_t amount = 1;
  uint32_t container = 0;  // 0: on the ground
  uint16_t x = 0, y = 0;
  int8_t z = 0;
  bool held = false;
};

struct Ware {
  uint32_t serial;
  uint16_t graphic;
  uint16_t amount;
  uint32_t price;
  const char* name;
};

// The vendor's goods, in the order the stock lists them.
constexpr Ware kWares[] = {
    {kFirstGoods + 0, 0x0F7A, 20, 5, "black pearl"},
    {kFirstGoods + 1, 0x0F86, 30, 3, "root"},
    {kFirstGoods + 2, 0x1BFB, 50, 2, "bolt"},
    {kFirstGoods + 3, 0x1517, 5, 12, "shirt"},
};

// The dog's beat: west and back on the grass south-west of the start.
constexpr uint16_t kDogY = 66, kDogWest = 52, kDogEast = 57;
constexpr uint16_t kVillagerX = 58, kVillagerY = 58, kVendorX = 58, kVendorY = 62;
constexpr uint16_t kManBody = 0x190, kDogBody = 201;
constexpr uint32_t kStartGold = 1000;

// The newcomer's skills (numbered from 1, values in tenths): a little of
// everything a traveller picks up on the road.
constexpr std::pair<uint16_t, uint16_t> kSkills[] = {
    {1, 152}, {2, 84}, {5, 301}, {9, 120}, {18, 255}, {22, 96}, {26, 410}, {33, 73},
    {38, 188}, {41, 233}, {44, 57}, {47, 140}};

// The background music while in the sample village, and the sound of a
// lid opening (both in the sample set).
constexpr uint16_t kVillageMusic = 2, kLidSound = 1;
// The hue of the shard's own localised lines: a dark grey ramp of the
// sample hues, legible on the journal's light page and on the grass.
constexpr uint16_t kNoticeHue = 0xB1;
// The notes pinned to the village board: poster, subject, time and lines;
// a note with a parent answers it.
struct Note {
  uint32_t parent;  // 0: a thread of its own
  const char* poster;
  const char* subject;
  const char* time;
  std::vector<const char*> lines;
};
const Note kNotes[] = {
    {0, "Mira", "Welcome to the village", "Day 1", {"Newcomers are welcome here.", "Talk to me by the road,", "and visit Tobin for wares."}},
    {0, "Tobin", "Fresh shirts in stock", "Day 2", {"Twelve gold a shirt.", "Pearls and roots as well."}},
    {kFirstNote, "Ann", "Thank you, Mira", "Day 3", {"The chest was a fine start."}},
};

// The spells of the newcomer's book from the first: its first two circles.
constexpr uint8_t kSpellBits[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
// Every property list of the sample stays at its first revision.
constexpr uint32_t kPropertyRevision = 1;

// The plain name of a thing the player can carry, for a stack's name line.
std::string ItemName(uint16_t graphic) {
  switch (graphic) {
    case 0x0EED: return "gold coins";
    case 0x0F7A: return "black pearls";
    case 0x0F86: return "roots";
    case 0x0EFA: return "spellbooks";
    case 0x1BFB: return "bolts";
    case 0x1517: return "shirts";
    default: return "things";
  }
}

}  // namespace

struct SampleShard::Scene {
  std::map<uint32_t, Thing> things;
  uint32_t gold = kStartGold;
  uint32_t nextBought = kFirstBought;
  bool warMode = false;
  // The book's pages, each a few lines; the player may write in it.
  std::vector<std::vector<std::string>> pages = {
      {"Welcome, newcomer!", "", "Walk with the arrow", "keys or the right", "mouse button."},
      {"Mira talks; Tobin", "sells; the chest", "holds a few things.", "", "Write your own page", "here."},
      {}};
  // The dog's walk and the weather, once the player is in the world.
  bool inWorld = false;
  uint64_t enteredAt = 0, lastDogStep = 0;
  uint16_t dogX = kDogEast;
  int dogStep = -1;
  int weatherPhase = -1;
  uint16_t castSpell = 0;
};

struct SampleShard::Link {
  platform::UniqueSocket socket;
  bool game = false;
  ShardCiphers ciphers;
  Bytes seed;
  bool started = false;
  ClientPacketSplitter splitter;
  bool closed = false;
  explicit Link(const CipherSettings& c) : ciphers(c) {}
};

SampleShard::SampleShard(const Options& options)
    : options_(options), scene_(std::make_unique<Scene>()) {
  // Nothing but a loopback address: the shard has no business on a network.
  if (!IsLoopbackAddress(options.loginIp) || !IsLoopbackAddress(options.gameIp)) return;
  login_ = platform::ListenLoopbackAt(options.loginIp, options.loginPort, &loginPort_);
  game_ = platform::ListenLoopbackAt(options.gameIp, 0, &gamePort_);
  if (login_.IsOpen()) platform::SetSocketBlocking(login_.Get(), false);
  if (game_.IsOpen()) platform::SetSocketBlocking(game_.Get(), false);
  std::random_device source;
  relayKey_ = uint32_t(source()) | 1;
  Thing loot[] = {{0x0EED, 120, kChest, 40, 40, 0, false},
                  {0x0F7A, 8, kChest, 80, 50, 0, false},
                  {0x0F86, 5, kChest, 60, 80, 0, false},
                  {0x1517, 1, kChest, 120, 30, 0, false}};
  for (size_t i = 0; i < std::size(loot); ++i) scene_->things[kFirstLoot + uint32_t(i)] = loot[i];
  // The newcomer's own spellbook, in the backpack.
  scene_->things[kSpellbook] = Thing{kSpellbookGraphic, 1, kBackpack, 70, 90, 0, false};
  // And a map of the lands.
  scene_->things[kMap] = Thing{kMapGraphic, 1, kBackpack, 110, 90, 0, false};
}

SampleShard::~SampleShard() = default;

void SampleShard::Log(const std::string& line) {
  if (options_.log) options_.log(line);
}

void SampleShard::Send(Link& link, const Bytes& packet) {
  if (link.closed || packet.empty()) return;
  const Bytes wire = link.game ? link.ciphers.EncodeForClient(packet) : packet;
  size_t at = 0;
  while (at < wire.size()) {
    // The client reads as fast as it draws; a full buffer waits a moment.
    platform::SocketPoll out;
    out.fd = link.socket.Get();
    out.wantWrite = true;
    if (platform::PollSockets({&out, 1}, 1000) <= 0 || out.error) break;
    const int64_t n = platform::SendSocket(link.socket.Get(), std::span(wire).subspan(at));
    if (n <= 0) {
      if (platform::LastSocketError() == platform::kSocketWouldBlock) continue;
      break;
    }
    at += size_t(n);
  }
  if (at < wire.size()) {
    link.closed = true;
    Log("dropped the connection: it stopped reading");
    return;
  }
  Log(std::string("> ").append(HexId(packet[0], 2)));
}

void SampleShard::Accept(platform::SocketFd listener, bool game) {
  for (;;) {
    platform::UniqueSocket s = platform::AcceptSocket(listener);
    if (!s.IsOpen()) return;
    platform::SetSocketBlocking(s.Get(), false);
    auto link = std::make_unique<Link>(options_.constants);
    link->socket = std::move(s);
    link->game = game;
    Log(game ? "game connection" : "login connection");
    links_.push_back(std::move(link));
  }
}

void SampleShard::Read(Link& link) {
  uint8_t buffer[4096];
  for (;;) {
    const int64_t n = platform::RecvSocket(link.socket.Get(), buffer);
    if (n == 0 || (n < 0 && platform::LastSocketError() != platform::kSocketWouldBlock)) {
      link.closed = true;
      Log("connection closed");
      return;
    }
    if (n < 0) return;
    size_t at = 0;
    while (link.seed.size() < 4 && at < size_t(n)) link.seed.push_back(buffer[at++]);
    if (link.seed.size() < 4) continue;
    if (!link.started) {
      link.started = true;
      // The game line is keyed with the relay key as it stands.
      link.ciphers.Start(ReadSeed(std::span<const uint8_t, 4>(link.seed.data(), 4)), link.game);
    }
    for (; at < size_t(n); ++at) {
      uint8_t b = buffer[at];
      if (link.game) {
        link.ciphers.UndoKeystream({&b, 1});
      } else {
        link.ciphers.UndoLoginTransform({&b, 1});
      }
      link.splitter.Feed({&b, 1});
      while (auto packet = link.splitter.Next()) OnPacket(link, *packet);
      if (link.closed) return;
    }
    if (link.splitter.Broken()) {
      // Bytes it cannot split: another program, or other constants.
      link.closed = true;
      Log("dropped the connection: unreadable bytes");
      return;
    }
  }
}

void SampleShard::Poll(int waitMs, uint64_t nowMs) {
  std::vector<platform::SocketPoll> waits;
  for (platform::SocketFd fd : {login_.Get(), game_.Get()}) {
    if (fd == platform::kNoSocket) continue;
    platform::SocketPoll w;
    w.fd = fd;
    w.wantRead = true;
    waits.push_back(w);
  }
  for (const auto& link : links_) {
    platform::SocketPoll w;
    w.fd = link->socket.Get();
    w.wantRead = true;
    waits.push_back(w);
  }
  if (!waits.empty() && platform::PollSockets(waits, waitMs) > 0) {
    if (login_.IsOpen()) Accept(login_.Get(), false);
    if (game_.IsOpen()) Accept(game_.Get(), true);
    for (size_t i = 0; i < links_.size(); ++i) Read(*links_[i]);
  }
  std::erase_if(links_, [](const std::unique_ptr<Link>& l) { return l->closed; });
  Tick(nowMs);
}

void SampleShard::OnPacket(Link& link, const Bytes& p) {
  received_.push_back(p);
  std::string line = std::string("< ").append(HexId(p[0], 2));
  if (p[0] == 0x06 || p[0] == 0x07 || p[0] == 0x08 || p[0] == 0x09)
    line.append(" ").append(HexId(U32At(p, 1), 8));
  if (p[0] == 0x72 && p.size() >= 2) line.append(" ").append(HexId(p[1], 2));
  if (p[0] == 0xBF && p.size() >= 5) line.append(" ").append(HexId(U16At(p, 3), 2));
  Log(line);
  Scene& s = *scene_;
  switch (p[0]) {
    case 0x80: {  // an account and password: any will do
      Out b;
      b.u8(0x5D).u16(1).u16(1).text(kShardName, 32).u8(10).u8(0).u32(0x0100007F);
      Send(link, WirePacket(0xA8, b.b));
      break;
    }
    case 0xA0: {  // the shard picked: on to the game server
      Out b;
      b.u32(options_.gameIp).u16(gamePort_).u32(relayKey_);
      Send(link, WirePacket(0x8C, b.b));
      break;
    }
    case 0x91: {  // the game server's login: the one character
      Out b;
      b.u8(5);
      for (int i = 0; i < 5; ++i) b.text(i == 0 ? kCharacterName : "", 30).text("", 30);
      // One starting place, then the account's flags: context menus and
      // item properties on.
      b.u8(1).u8(0).text("Sample Village", 31).text("The Crossroads", 31).u32(0x08 | 0x20);
      Send(link, WirePacket(0xA9, b.b));
      break;
    }
    case 0x5D:  // play: into the world
    case 0x00:  // a character made through the creation screens plays at once
    case 0xF8:  // (the same, in the creation request's longer form)
      if (p[0] != 0x5D) {
        // The name typed on the appearance screen, as far as it is plain.
        std::string name;
        for (size_t at = 10; at < 40 && at < p.size() && p[at] != 0; ++at)
          name += p[at] >= 0x20 && p[at] < 0x7F ? char(p[at]) : '?';
        Log("character created: " + name);
      }
      EnterWorld(link);
      break;
    case 0x71: {  // the board: a note's summary or its body asked for
      if (p.size() < 12 || U32At(p, 4) != kBoard) break;
      const uint32_t serial = U32At(p, 8);
      if (serial < kFirstNote || serial >= kFirstNote + std::size(kNotes)) break;
      const Note& n = kNotes[serial - kFirstNote];
      const auto field = [](Out& o, std::string_view t) { o.u8(uint32_t(t.size() + 1)).text(t, t.size()).u8(0); };
      if (p[3] == 4) {
        Out b;
        b.u8(1).u32(kBoard).u32(serial).u32(n.parent);
        field(b, n.poster);
        field(b, n.subject);
        field(b, n.time);
        Send(link, WirePacket(0x71, b.b));
      } else if (p[3] == 3) {
        Log(std::string("note ").append(HexId(serial, 8)).append(" read"));
        Out b;
        b.u8(2).u32(kBoard).u32(serial);
        field(b, n.poster);
        field(b, n.subject);
        field(b, n.time);
        b.u16(0).u16(0).u8(0).u8(uint32_t(n.lines.size()));
        for (const char* line : n.lines) field(b, line);
        Send(link, WirePacket(0x71, b.b));
      } else if (p[3] == 5) {
        Log("note posted");
      }
      break;
    }
    case 0xD6: {  // property lists asked for, several serials at once
      for (size_t at = 3; at + 4 <= p.size(); at += 4) SendProperties(link, U32At(p, at));
      break;
    }
    case 0x02: {  // a step: always allowed on the sample shard
      if (p.size() >= 3) Send(link, Bytes{0x22, p[2], 1});
      break;
    }
    case 0x73:  // keep-alive
      Send(link, p);
      break;
    case 0x72: {  // war mode: the shard agrees
      if (p.size() >= 2) {
        s.warMode = p[1] != 0;
        Send(link, Bytes{0x72, uint8_t(s.warMode ? 1 : 0), 0x00, 0x32, 0x00});
      }
      break;
    }
    case 0x34: {  // a status request
      const uint32_t who = U32At(p, 6);
      if (p.size() >= 10 && p[5] == 5 && who == kPlayer) {
        // The skills: the whole list, each by its number from 1.
        Out b;
        b.u8(0);
        for (const auto& [number, value] : kSkills) b.u16(number).u16(value).u16(value).u8(0);
        b.u16(0);
        Send(link, WirePacket(0x3A, b.b));
      } else if (p.size() >= 10 && p[5] == 4 && who == kPlayer) {
        Out b;
        b.u32(kPlayer).text(kCharacterName, 30).u16(48).u16(50).u8(0).u8(1).u8(0)
            .u16(45).u16(35).u16(25).u16(40).u16(42).u16(22).u16(25).u32(s.gold).u16(4)
            .u16(30);
        Send(link, WirePacket(0x11, b.b));
      } else if (p.size() >= 10 && p[5] == 4) {
        const char* name = who == kVillager ? "Mira" : who == kVendor ? "Tobin the merchant"
                                                                      : "a dog";
        Out b;
        b.u32(who).text(name, 30).u16(100).u16(100).u8(0).u8(0);
        Send(link, WirePacket(0x11, b.b));
      }
      break;
    }
    case 0x09: {  // a single click: the name over the thing
      const uint32_t who = U32At(p, 1);
      const char* name = who == kVillager ? "Mira"
                         : who == kVendor ? "Tobin the merchant"
                         : who == kDog    ? "a dog"
                         : who == kPlayer ? kCharacterName
                                          : nullptr;
      if (!name) break;
      Out b;
      b.u32(who).u16(kManBody).u8(6).u16(0x3B2).u16(3).text("ENU", 4).text(name, 30).utf16(name);
      Send(link, WirePacket(0xAE, b.b));
      break;
    }
    case 0x06:  // a double click
      Use(link, U32At(p, 1) & 0x7FFFFFFFu);
      break;
    case 0xBF: {  // a context menu asked for, or one of its entries picked
      const uint16_t sub = U16At(p, 3);
      const uint32_t serial = U32At(p, 5);
      if (sub == 0x10) {
        SendProperties(link, serial);
      } else if (sub == 0x1C && p.size() >= 7) {
        // A spell cast, from a book or by its number alone: it wants a target.
        const uint16_t kind = U16At(p, 5);
        const uint16_t spell = kind == 1 ? U16At(p, 11) : U16At(p, 7);
        s.castSpell = spell;
        Log(std::string("cast spell ").append(std::to_string(spell)));
        Out cursor;
        cursor.u8(0).u32(kSpellCursor).u8(0).u32(0).u32(0).u32(0);
        Send(link, WirePacket(0x6C, cursor.b));
      } else if (sub == 0x13) {
        // Each entry: its tag, its text (3000000 + id), no flags.
        using namespace testsupport::sample_messages;
        std::vector<std::pair<uint16_t, uint16_t>> entries;
        if (serial == kVillager)
          entries = {{1, ContextEntry(kContextTalk)}, {2, ContextEntry(kContextTellName)}};
        else if (serial == kVendor) entries = {{3, ContextEntry(kContextBuy)}};
        else if (serial == kChest || serial == kBook || serial == kBackpack)
          entries = {{4, ContextEntry(kContextOpen)}};
        if (entries.empty()) break;
        Out b;
        b.u16(0x14).u16(1).u32(serial).u8(uint32_t(entries.size()));
        for (const auto& [tag, text] : entries) b.u16(tag).u16(text).u16(0);
        Send(link, WirePacket(0xBF, b.b));
      } else if (sub == 0x15 && p.size() >= 11) {
        const uint16_t tag = U16At(p, 9);
        Log(std::string("menu entry ").append(std::to_string(tag)));
        if (tag == 1) {
          Out b;
          b.u32(kVillager).u16(kManBody).u8(0).u16(0x35).u16(3).text("ENU", 4).text("Mira", 30)
              .utf16("Good day! The chest by the road is yours to open.");
          Send(link, WirePacket(0xAE, b.b));
        } else if (tag == 2 || tag == 3 || tag == 4) {
          Use(link, serial);
        }
      }
      break;
    }
    case 0x07: {  // picks an item up
      auto it = s.things.find(U32At(p, 1));
      if (it == s.things.end()) {
        Send(link, Bytes{0x27, 0});  // nothing to lift
        break;
      }
      Thing& t = it->second;
      // Part of a stack: what stays behind becomes an item of its own.
      const uint16_t amount = U16At(p, 5);
      if (amount > 0 && amount < t.amount) {
        Thing rest = t;
        rest.amount = uint16_t(t.amount - amount);
        t.amount = amount;
        const uint32_t serial = s.nextBought++;
        s.things[serial] = rest;
        Out b;
        if (rest.container != 0) {
          b.u32(serial).u16(rest.graphic).u8(0).u16(rest.amount).u16(rest.x).u16(rest.y)
              .u32(rest.container).u16(0);
          Send(link, WirePacket(0x25, b.b));
        } else {
          b.u32(serial | 0x80000000u).u16(rest.graphic).u16(rest.amount).u16(rest.x).u16(rest.y)
              .u8(uint8_t(rest.z));
          Send(link, WirePacket(0x1A, b.b));
        }
      }
      t.held = true;
      break;
    }
    case 0x08: {  // lets it go: on the ground or into a container
      auto it = s.things.find(U32At(p, 1));
      if (it == s.things.end() || !it->second.held || p.size() < 14) break;
      Thing& t = it->second;
      t.held = false;
      const uint32_t into = U32At(p, p.size() - 4);
      t.x = U16At(p, 5);
      t.y = U16At(p, 7);
      t.z = int8_t(p[9]);
      if (into == 0xFFFFFFFFu || into == 0) {
        t.container = 0;
        Out b;
        b.u32(it->first | 0x80000000u).u16(t.graphic).u16(t.amount).u16(t.x).u16(t.y).u8(uint8_t(t.z));
        Send(link, WirePacket(0x1A, b.b));
      } else {
        // Into the chest, the backpack or onto the player (his pack).
        t.container = into == kPlayer ? kBackpack : into;
        if (into == kPlayer) t.x = t.y = 30;
        Out b;
        b.u32(it->first).u16(t.graphic).u8(0).u16(t.amount).u16(t.x).u16(t.y).u32(t.container).u16(0);
        Send(link, WirePacket(0x25, b.b));
      }
      Send(link, Bytes{0x29});
      break;
    }
    case 0x66: {  // the book: pages asked for (no lines) or written
      if (U32At(p, 3) != kBook) break;
      const uint16_t count = U16At(p, 7);
      size_t at = 9;
      for (uint16_t i = 0; i < count && at + 4 <= p.size(); ++i) {
        const uint16_t number = U16At(p, at), lines = U16At(p, at + 2);
        at += 4;
        if (number == 0 || number > 64) break;
        if (s.pages.size() < number) s.pages.resize(number);
        if (lines == 0xFFFF || lines == 0) {
          if (lines == 0) s.pages[number - 1].clear();
          continue;
        }
        std::vector<std::string> written;
        for (uint16_t l = 0; l < lines && at < p.size(); ++l) {
          std::string line;
          while (at < p.size() && p[at] != 0) line += char(p[at++]);
          ++at;
          written.push_back(line);
        }
        s.pages[number - 1] = written;
        Log(std::string("page ").append(std::to_string(number)).append(" written"));
      }
      break;
    }
    case 0xB1: {  // Mira's window answered
      if (U32At(p, 3) != kNameGump || U32At(p, 7) != kNameGumpId) break;
      const uint32_t button = U32At(p, 11);
      const uint32_t switches = U32At(p, 15);
      size_t at = 19 + size_t(std::min<uint32_t>(switches, 1000)) * 4;
      std::string name;
      const uint32_t texts = U32At(p, at);
      at += 4;
      if (texts > 0 && at + 4 <= p.size()) {
        const uint16_t length = U16At(p, at + 2);
        at += 4;
        for (uint16_t i = 0; i < length && at + 1 < p.size() && name.size() < 30; ++i, at += 2) {
          const uint16_t c = U16At(p, at);
          name += c >= 0x20 && c < 0x7F ? char(c) : '?';
        }
      }
      Log(std::string("gump answered with button ").append(std::to_string(button)).append(": ").append(name));
      const std::string answer =
          button == 1 ? std::string("Well met, ").append(name.empty() ? "stranger" : name).append("!")
                      : std::string("As you wish.");
      Out b;
      b.u32(kVillager).u16(kManBody).u8(0).u16(0x35).u16(3).text("ENU", 4).text("Mira", 30)
          .utf16(answer);
      Send(link, WirePacket(0xAE, b.b));
      break;
    }
    case 0x6C: {  // the target picked
      if (p.size() >= 19 && U32At(p, 2) == kSpellCursor) {
        SpellLands(link, p);
        break;
      }
      if (p.size() < 19 || U32At(p, 2) != kPointCursor) break;
      const std::string where = std::string("You pointed at ")
                                    .append(std::to_string(U16At(p, 11)))
                                    .append(", ")
                                    .append(std::to_string(U16At(p, 13)))
                                    .append(".");
      Log(where);
      Out b;
      b.u32(kVillager).u16(kManBody).u8(0).u16(0x35).u16(3).text("ENU", 4).text("Mira", 30)
          .utf16(where);
      Send(link, WirePacket(0xAE, b.b));
      break;
    }
    case 0x13: {  // dressing is not part of the sample: the item goes back
      Send(link, Bytes{0x27, 5});
      break;
    }
    case 0x3B: {  // the bill signed: the goods go into the backpack
      uint32_t cost = 0;
      std::vector<std::pair<const Ware*, uint16_t>> bought;
      for (size_t at = 8; at + 7 <= p.size(); at += 7) {
        const uint32_t serial = U32At(p, at + 1);
        const uint16_t amount = U16At(p, at + 5);
        for (const Ware& w : kWares)
          if (w.serial == serial && amount > 0) {
            const uint16_t n = std::min(amount, w.amount);
            bought.emplace_back(&w, n);
            cost += w.price * n;
            Log(std::string("bought ").append(std::to_string(n)).append(" of ")
                    .append(HexId(w.serial, 8)).append(" for ").append(std::to_string(w.price * n)));
          }
      }
      Out close;
      close.u32(kVendor).u8(0);
      Send(link, WirePacket(0x3B, close.b));
      const char* answer = "Thank you! Come again.";
      if (cost > s.gold) {
        answer = "Thou canst not afford that.";
      } else {
        s.gold -= cost;
        uint16_t x = 40;
        for (const auto& [w, n] : bought) {
          const uint32_t serial = s.nextBought++;
          s.things[serial] = Thing{w->graphic, n, kBackpack, x, 60, 0, false};
          Out b;
          b.u32(serial).u16(w->graphic).u8(0).u16(n).u16(x).u16(60).u32(kBackpack).u16(0);
          Send(link, WirePacket(0x25, b.b));
          x = uint16_t(x + 20);
        }
        Out status;
        status.u32(kPlayer).text(kCharacterName, 30).u16(48).u16(50).u8(0).u8(1).u8(0)
            .u16(45).u16(35).u16(25).u16(40).u16(42).u16(22).u16(25).u32(s.gold).u16(4).u16(30);
        Send(link, WirePacket(0x11, status.b));
      }
      Out b;
      b.u32(kVendor).u16(kManBody).u8(0).u16(0x35).u16(3).text("ENU", 4)
          .text("Tobin the merchant", 30).utf16(answer);
      Send(link, WirePacket(0xAE, b.b));
      break;
    }
    case 0xAD: {  // speech: heard by all around (the player too), and the villager answers
      if (p.size() < 12) break;
      {
        // What the player said comes back over the player's head, in the
        // kind and hue the player chose (a keyword list is not part of it).
        const std::string language(p.begin() + 8, p.begin() + 12);
        Out echo;
        echo.u32(kPlayer).u16(kManBody).u8(p[3] & 0x3F).u16(U16At(p, 4)).u16(U16At(p, 6))
            .text(language, 4)
            .text(kCharacterName, 30).utf16(SpeechText(p));
        Send(link, WirePacket(0xAE, echo.b));
      }
      const std::string said = Lower(SpeechText(p));
      const char* answer = "Welcome, traveller. Try the chest by the road, or Tobin's wares.";
      if (said.find("hello") != std::string::npos || said.find("hail") != std::string::npos)
        answer = "Hello to you too!";
      else if (said.find("buy") != std::string::npos || said.find("vendor") != std::string::npos)
        answer = "Tobin sells pearls, roots, bolts and shirts. Double-click him.";
      else if (said.find("bye") != std::string::npos)
        answer = "Farewell!";
      else if (said.find("point") != std::string::npos || said.find("target") != std::string::npos)
        answer = "Show me a spot on the ground.";
      else if (said.find("name") != std::string::npos)
        answer = "Double-click me and tell me yours.";
      Out b;
      b.u32(kVillager).u16(kManBody).u8(0).u16(0x35).u16(3).text("ENU", 4).text("Mira", 30)
          .utf16(answer);
      Send(link, WirePacket(0xAE, b.b));
      if (said.find("point") != std::string::npos || said.find("target") != std::string::npos) {
        Out cursor;
        cursor.u8(1).u32(kPointCursor).u8(0).u32(0).u32(0).u32(0);
        Send(link, WirePacket(0x6C, cursor.b));
      }
      break;
    }
    default:
      break;  // everything else needs no answer here
  }
}

void SampleShard::SpellLands(Link& link, const Bytes& p) {
  Scene& s = *scene_;
  const uint32_t on = U32At(p, 7);
  if (p[6] == 3) {
    Log("spell target cancelled");
    return;
  }
  const char* name = on == kVillager ? "Mira" : on == kVendor ? "Tobin" : on == kDog ? "the dog"
                     : on == kPlayer ? "yourself" : nullptr;
  Log(std::string("spell ").append(std::to_string(s.castSpell)).append(" on ")
          .append(HexId(on, 8)));
  const std::string line = name ? std::string("The spell settles on ").append(name).append(".")
                                : std::string("The spell fizzles on the ground.");
  Out sound;
  sound.u8(1).u16(kLidSound).u16(0).u16(U16At(p, 11)).u16(U16At(p, 13)).u16(0);
  Send(link, WirePacket(0x54, sound.b));
  Out b;
  b.u32(0xFFFFFFFFu).u16(0xFFFF).u8(0).u16(kNoticeHue).u16(3).text("ENU", 4).text("System", 30)
      .utf16(line);
  Send(link, WirePacket(0xAE, b.b));
}

void SampleShard::AnnounceProperties(Link& link, uint32_t serial) {
  Out b;
  b.u32(serial).u32(kPropertyRevision);
  Send(link, WirePacket(0xDC, b.b));
}

void SampleShard::SendProperties(Link& link, uint32_t serial) {
  using namespace testsupport::sample_messages;
  Scene& s = *scene_;
  // Each line: its message number and its tab-separated arguments.
  std::vector<std::pair<uint32_t, std::string>> lines;
  const auto contents = [&](uint32_t container) {
    uint32_t count = 0, weight = 0;
    for (const auto& [inside, t] : s.things)
      if (t.container == container && !t.held) {
        ++count;
        weight += t.amount / 10 + 1;
      }
    return std::to_string(count) + "\t" + std::to_string(weight);
  };
  if (serial == kVillager) {
    lines = {{kPlainText, "Mira"}, {kLabelAndValue, "Likes\ta chat"}};
  } else if (serial == kVendor) {
    lines = {{kPlainText, "Tobin the merchant"}, {kLabelAndValue, "Sells\tpearls, roots, bolts, shirts"}};
  } else if (serial == kDog) {
    lines = {{kPlainText, "a dog"}};
  } else if (serial == kPlayer) {
    lines = {{kPlainText, kCharacterName}};
  } else if (serial == kBackpack) {
    lines = {{kItemNameBase + kBackpackGraphic, ""}, {kContents, contents(kBackpack)}};
  } else if (serial == kChest) {
    lines = {{kItemNameBase + 0x0E40, ""}, {kContents, contents(kChest)}};
  } else if (serial == kShirt || serial == kPants || serial == kShoes) {
    const uint16_t graphic = serial == kShirt ? kShirtGraphic : serial == kPants ? kPantsGraphic
                                                                                : kShoesGraphic;
    lines = {{kItemNameBase + graphic, ""}, {kWeight, "1"}, {kDurability, "20\t20"}};
  } else if (serial == kBoard) {
    lines = {{kItemNameBase + kBoardGraphic, ""}};
  } else if (serial == kMap) {
    lines = {{kItemNameBase + kMapGraphic, ""}, {kLabelAndValue, "Shows\tthe lands"}};
  } else if (serial == kSpellbook) {
    lines = {{kItemNameBase + kSpellbookGraphic, ""}, {kLabelAndValue, "Spells\t16"}};
  } else if (serial == kBook) {
    lines = {{kItemNameBase + kBookGraphic, ""}, {kWeight, "1"}};
  } else if (auto it = s.things.find(serial); it != s.things.end()) {
    const Thing& t = it->second;
    if (t.amount > 1)
      lines = {{kAmountAndName, std::to_string(t.amount) + "\t" + ItemName(t.graphic)}};
    else
      lines = {{kItemNameBase + t.graphic, ""}};
    lines.emplace_back(kWeight, std::to_string(t.amount / 10 + 1));
  } else {
    return;  // nothing of the sample's
  }
  Out b;
  b.u16(1).u32(serial).u8(0).u8(0).u32(kPropertyRevision);
  for (const auto& [number, arguments] : lines)
    b.u32(number).u16(uint32_t(arguments.size() * 2)).utf16le(arguments);
  b.u32(0);
  Send(link, WirePacket(0xD6, b.b));
  Log(std::string("properties of ").append(HexId(serial, 8)));
}

void SampleShard::Use(Link& link, uint32_t what) {
  Scene& s = *scene_;
  if (what == kBoard) {
    // The board opens, then its notes arrive; the client asks for each
    // note's summary as it lands on the open board.
    Out open;
    open.u8(0).u32(kBoard).text("Village board", 30);
    Send(link, WirePacket(0x71, open.b));
    for (size_t i = 0; i < std::size(kNotes); ++i) {
      Out b;
      b.u32(kFirstNote + uint32_t(i)).u16(kNoteGraphic).u8(0).u16(1).u16(0).u16(0).u32(kBoard).u16(0);
      Send(link, WirePacket(0x25, b.b));
    }
  } else if (what == kMap) {
    // The whole of the lands in a window of 200 x 160 pixels.
    Out b;
    b.u32(kMap).u16(5021).u16(0).u16(0).u16(5120).u16(4096).u16(200).u16(160);
    Send(link, WirePacket(0x90, b.b));
  } else if (what == kSpellbook) {
    // What the book holds (the first two circles), then the book itself.
    Out content;
    content.u16(0x1B).u16(1).u32(kSpellbook).u16(kSpellbookGraphic).u16(1);
    for (uint8_t bits : kSpellBits) content.u8(bits);
    Send(link, WirePacket(0xBF, content.b));
    Out open;
    open.u32(kSpellbook).u16(0xFFFF);
    Send(link, WirePacket(0x24, open.b));
  } else if (what == kPlayer) {
    Out b;
    b.u32(kPlayer).text(std::string(kCharacterName) + ", the Wanderer", 60).u8(2);
    Send(link, WirePacket(0x88, b.b));
  } else if (what == kChest || what == kBackpack) {
    Out open;
    open.u32(what).u16(what == kChest ? kChestGump : kBackpackGump);
    Send(link, WirePacket(0x24, open.b));
    Out list;
    std::vector<std::pair<uint32_t, Thing>> inside;
    for (const auto& [serial, t] : s.things)
      if (t.container == what && !t.held) inside.emplace_back(serial, t);
    list.u16(uint32_t(inside.size()));
    for (const auto& [serial, t] : inside)
      list.u32(serial).u16(t.graphic).u8(0).u16(t.amount).u16(t.x).u16(t.y).u32(what).u16(0);
    if (!inside.empty()) Send(link, WirePacket(0x3C, list.b));
    // The lid's sound where the chest stands; what lies inside has
    // properties to show.
    Out sound;
    sound.u8(1).u16(kLidSound).u16(0).u16(what == kChest ? kChestX : kStartX)
        .u16(what == kChest ? kChestY : kStartY).u16(0);
    Send(link, WirePacket(0x54, sound.b));
    for (const auto& [serial, t] : inside) AnnounceProperties(link, serial);
    AnnounceProperties(link, what);
    if (what == kChest) {
      Out notice;
      notice.u32(0xFFFFFFFFu).u16(0xFFFF).u8(0).u16(kNoticeHue).u16(3)
          .u32(testsupport::sample_messages::kPlainText).text("System", 30)
          .utf16le("The chest creaks open.").u16(0);
      Send(link, WirePacket(0xC1, notice.b));
    }
  } else if (what == kVendor) {
    // The shop: the stock, its prices (the last listed first), the
    // player's gold, and the shop window.
    Out stock;
    stock.u16(uint32_t(std::size(kWares)));
    for (const Ware& w : kWares)
      stock.u32(w.serial).u16(w.graphic).u8(0).u16(w.amount).u16(20).u16(20)
          .u32(kVendorStock).u16(0);
    Send(link, WirePacket(0x3C, stock.b));
    Out prices;
    prices.u32(kVendorStock).u8(uint32_t(std::size(kWares)));
    for (size_t i = std::size(kWares); i-- > 0;) {
      const std::string name = kWares[i].name;
      prices.u32(kWares[i].price).u8(uint32_t(name.size() + 1)).text(name, name.size()).u8(0);
    }
    Send(link, WirePacket(0x74, prices.b));
    Out status;
    status.u32(kPlayer).text(kCharacterName, 30).u16(48).u16(50).u8(0).u8(1).u8(0)
        .u16(45).u16(35).u16(25).u16(40).u16(42).u16(22).u16(25).u32(s.gold).u16(4).u16(30);
    Send(link, WirePacket(0x11, status.b));
    Out shop;
    shop.u32(kVendor).u16(48);
    Send(link, WirePacket(0x24, shop.b));
  } else if (what == kBook) {
    // Its header (writable, its pages), then every page.
    Out header;
    header.u32(kBook).u8(1).u8(1).u16(uint32_t(s.pages.size())).text("A newcomer's guide", 60)
        .text("Mira", 30);
    Send(link, WirePacket(0x93, header.b));
    Out pages;
    pages.u32(kBook).u16(uint32_t(s.pages.size()));
    for (size_t i = 0; i < s.pages.size(); ++i) {
      pages.u16(uint32_t(i + 1)).u16(uint32_t(s.pages[i].size()));
      for (const std::string& line : s.pages[i]) pages.text(line, line.size()).u8(0);
    }
    Send(link, WirePacket(0x66, pages.b));
  } else if (what == kVillager) {
    // Mira asks the player's name in a window of her own: a text entry
    // and two buttons.
    const std::string layout =
        "{ resizepic 0 0 9400 280 150 }{ text 20 15 0 0 }{ text 20 40 0 1 }"
        "{ resizepic 18 68 9400 230 26 }{ textentry 24 72 220 20 0 1 2 }"
        "{ button 40 110 2074 2074 1 0 1 }{ button 200 110 2071 2071 1 0 0 }";
    const std::string lines[] = {"Mira asks:", "What is your name, traveller?", "Newcomer"};
    Out gump;
    gump.u32(kNameGump).u32(kNameGumpId).u32(180).u32(120).u16(uint32_t(layout.size()))
        .text(layout, layout.size()).u16(uint32_t(std::size(lines)));
    for (const std::string& line : lines) {
      gump.u16(uint32_t(line.size()));
      for (char c : line) gump.u16(uint8_t(c));
    }
    Send(link, WirePacket(0xB0, gump.b));
  }
}

void SampleShard::EnterWorld(Link& link) {
  Scene& s = *scene_;
  // The player at the start, facing south-east.
  Out confirm;
  confirm.u32(kPlayer).u32(0).u16(kManBody).u16(kStartX).u16(kStartY).u16(0).u8(3).u8(0).u32(0)
      .u16(0).u16(0).u16(4096).u16(4096).u32(0).u16(0);
  Send(link, WirePacket(0x1B, confirm.b));
  // Dressed in a shirt, pants and shoes, with a backpack.
  Out me;
  me.u32(kPlayer).u16(kManBody).u16(kStartX).u16(kStartY).u8(0).u8(3).u16(0).u8(0).u8(1);
  me.u32(kShirt).u16(kShirtGraphic).u8(5).u32(kPants).u16(kPantsGraphic).u8(4)
      .u32(kShoes).u16(kShoesGraphic).u8(3).u32(kBackpack).u16(kBackpackGraphic).u8(21).u32(0);
  Send(link, WirePacket(0x78, me.b));
  // Broad daylight.
  Send(link, Bytes{0x4F, 0});
  Out personal;
  personal.u32(kPlayer).u8(0);
  Send(link, WirePacket(0x4E, personal.b));
  Out status;
  status.u32(kPlayer).text(kCharacterName, 30).u16(48).u16(50).u8(0).u8(1).u8(0).u16(45)
      .u16(35).u16(25).u16(40).u16(42).u16(22).u16(25).u32(s.gold).u16(4).u16(30);
  Send(link, WirePacket(0x11, status.b));
  // The chest by the road, and anything the player left on the ground.
  Out chest;
  chest.u32(kChest).u16(0x0E40).u16(kChestX).u16(kChestY).u8(0);
  Send(link, WirePacket(0x1A, chest.b));
  Out book;
  book.u32(kBook).u16(kBookGraphic).u16(kBookX).u16(kBookY).u8(0);
  Send(link, WirePacket(0x1A, book.b));
  Out board;
  board.u32(kBoard).u16(kBoardGraphic).u16(kBoardX).u16(kBoardY).u8(0);
  Send(link, WirePacket(0x1A, board.b));
  for (const auto& [serial, t] : s.things) {
    if (t.container != 0 || t.held) continue;
    Out b;
    b.u32(serial | 0x80000000u).u16(t.graphic).u16(t.amount).u16(t.x).u16(t.y).u8(uint8_t(t.z));
    Send(link, WirePacket(0x1A, b.b));
  }
  // Mira, who talks; Tobin, who sells (his stock on the shop layers); the dog.
  Out mira;
  mira.u32(kVillager).u16(kManBody).u16(kVillagerX).u16(kVillagerY).u8(0).u8(4).u16(0).u8(0)
      .u8(1).u32(0);
  Send(link, WirePacket(0x78, mira.b));
  Out tobin;
  tobin.u32(kVendor).u16(kManBody).u16(kVendorX).u16(kVendorY).u8(0).u8(4).u16(0).u8(0).u8(1);
  tobin.u32(kVendorStock).u16(0x0E40).u8(26).u32(kVendorResale).u16(0x0E40).u8(27).u32(0);
  Send(link, WirePacket(0x78, tobin.b));
  Out dog;
  dog.u32(kDog).u16(kDogBody).u16(s.dogX).u16(kDogY).u8(0).u8(6).u16(0).u8(0).u8(3).u32(0);
  Send(link, WirePacket(0x78, dog.b));
  Send(link, Bytes{0x55});
  // The village's music, and the properties of what the newcomer meets.
  Out music;
  music.u16(kVillageMusic);
  Send(link, WirePacket(0x6D, music.b));
  for (uint32_t serial : {kBackpack, kShirt, kPants, kShoes, kChest, kBook, kBoard, kVillager, kVendor, kDog})
    AnnounceProperties(link, serial);
  Out hello;
  hello.u32(0xFFFFFFFFu).u16(0xFFFF).u8(0).u16(0x3B2).u16(3).text("ENU", 4).text("System", 30)
      .utf16("Welcome to the sample shard. Talk to Mira, open the chest, visit Tobin.");
  Send(link, WirePacket(0xAE, hello.b));
  s.inWorld = true;
  s.enteredAt = s.lastDogStep = 0;
  s.weatherPhase = -1;
}

void SampleShard::Tick(uint64_t nowMs) {
  Scene& s = *scene_;
  if (!s.inWorld) return;
  Link* game = nullptr;
  for (const auto& l : links_)
    if (l->game && !l->closed) game = l.get();
  if (!game) {
    s.inWorld = false;
    return;
  }
  if (s.enteredAt == 0) s.enteredAt = s.lastDogStep = nowMs == 0 ? 1 : nowMs;
  // The dog takes a step a second along its beat.
  if (nowMs >= s.lastDogStep + 1000) {
    s.lastDogStep = nowMs;
    if (s.dogX <= kDogWest) s.dogStep = 1;
    if (s.dogX >= kDogEast) s.dogStep = -1;
    s.dogX = uint16_t(s.dogX + s.dogStep);
    Out b;
    b.u32(kDog).u16(kDogBody).u16(s.dogX).u16(kDogY).u8(0).u8(s.dogStep < 0 ? 6 : 2).u16(0)
        .u8(0).u8(3);
    Send(*game, WirePacket(0x77, b.b));
  }
  // A rain shower: twenty seconds of rain, then forty dry, over again.
  const uint64_t cycle = (nowMs - s.enteredAt) % 60000;
  const int phase = cycle < 20000 ? 1 : 0;
  if (phase != s.weatherPhase) {
    s.weatherPhase = phase;
    Send(*game, phase ? Bytes{0x65, 0x00, 40, 15} : Bytes{0x65, 0xFF, 0, 15});
  }
}

}  // namespace shard
