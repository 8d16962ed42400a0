// Server packets that belong with no other group: the character-transfer
// log, the feature flags, the version probes, the object help text, the
// pointer arrow, the view range, the game clock, the game-room message, the
// data-file rewrites that only a direct server sends, and the ids that are
// read and ignored.
//
// Every loop runs on the bytes the packet holds, never on a length the
// server states; a packet too short for its fixed part changes nothing.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/report.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "core/text.h"
#include "core/wide_string.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "services/igr.h"
#include "ui/popup_help.h"
#include "windows/game_windows.h"
#include "world/multi.h"
#include "world/view_range.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

// Answers go back on the connection that asked: an extra shard's probe is
// answered to that shard, not to the main one.
void SendToAskingConnection(const PacketBuffer& p) {
  // Both pointers have to be set: an entry whose connection is null falls through to the main
  // connection instead of being dereferenced.
  if (g_CurrentShardEntry && g_CurrentShardEntry->connection) {
    g_CurrentShardEntry->connection->SendPacket(p);
    return;
  }
  SendToMainConnection(p);
}

// Little-endian counterpart of ReadUInt32BE for the transfer log: the bytes 01 02 00 00 give 513.
// With fewer than four bytes left it returns false and leaves out as it was.
bool ReadU32LE(Packet packet, size_t& pos, uint32_t& out) {
  std::span<const uint8_t> b;
  if (!ReadBytesInPlace(packet, pos, b, 4)) return false;
  out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
        static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

// ---- the transfer log --------------------------------------------------------------------

// The calendar clock's local time in the 24-character form with English
// names and a space-padded day.
std::string LogDate() {
  // The names are fixed tables rather than strftime output, so the log reads the same under every
  // locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = static_cast<std::time_t>(platform::CalendarSeconds());
  std::tm t{};
  if (!localtime_r(&now, &t)) return "??? ??? ?? ??:??:?? ????";
  char text[64];
  // The double modulo keeps the table index in range for negative values too: -1 % 7 is -1, plus 7
  // is 6, and 6 % 7 stays 6.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[(t.tm_wday % 7 + 7) % 7],
                kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                t.tm_year + 1900);
  return text;
}

// Converts in two passes: a call without a buffer measures the text, the second call fills a
// buffer of that size. A null text gives an empty string.
std::string WideToUtf8String(const char16_t* text) {
  if (!text) return {};
  const size_t need = WideToUtf8(nullptr, text, 0);
  std::string out(need + 1, '\0');
  const size_t written = WideToUtf8(out.data(), text, out.size());
  // The written count is taken to include the terminating NUL, which a std::string must not carry
  // in its length; a count of 0 gives an empty string instead of wrapping around.
  out.resize(written > 0 ? written - 1 : 0);
  return out;
}

// The carriage return is written out because the log file is opened in binary mode, where fopen's
// stream translates no line ends.
void AppendLine(std::string& log, std::string_view text) {
  log += text;
  log += "\r\n";
}

// The log text of one packet; false when the packet is not a transfer log.
bool BuildTransferLog(Packet packet, std::string& log) {
  size_t pos = 0;
  uint32_t magic = 0, total = 0, transferId = 0, unused = 0;
  // The packet mixes byte orders: the magic number and the total are big-endian, the transfer id
  // and the two words after it little-endian. All five are read before the first line is appended,
  // so a false return leaves the log untouched.
  if (!ReadUInt32BE(packet, pos, magic) || magic != 187) return false;
  if (!ReadUInt32BE(packet, pos, total) || !ReadU32LE(packet, pos, transferId) ||
      !ReadU32LE(packet, pos, unused) || !ReadU32LE(packet, pos, unused))
    return false;

  const std::string rule(80, '-');
  AppendLine(log, rule);
  AppendLine(log, "Date: " + LogDate());
  AppendLine(log, "Account: " + GetAccountName());
  // A null shard name becomes an empty one, since adding a null char pointer to a std::string is
  // undefined.
  AppendLine(log, std::string("Server: ") + (CurrentShardName() ? CurrentShardName() : ""));
  // strnlen bounds the copy to the array, so a name that fills it without a NUL is still taken
  // correctly.
  AppendLine(log, std::string("Character: ") +
                      std::string(g_CharacterName, strnlen(g_CharacterName, sizeof g_CharacterName)));
  AppendLine(log, "Transfer ID: " + std::to_string(transferId));
  AppendLine(log, rule);
  AppendLine(log, "");

  // The stated lengths only end the loops early; the packet's end always
  // ends them.
  uint64_t consumed = 16;
  // The inner loop clears this when the packet runs out, which stops the outer loop as well. The
  // count beside it starts at 16, so a total of 16 or less gives a log with a heading and no
  // items; it is 64 bits wide so that adding 32-bit lengths cannot wrap.
  bool more = true;
  while (more && consumed < total) {
    uint32_t itemId = 0, itemLength = 0;
    if (!ReadU32LE(packet, pos, itemId) || !ReadU32LE(packet, pos, itemLength)) break;
    // The item's id and length take 8 bytes, and these count toward the total but not toward the
    // item's own length.
    consumed += 8;
    log += "Item " + std::to_string(itemId) + " - ";
    uint64_t itemConsumed = 0;
    // Walks the entries of one item. With an item length of 14, a message with 4 argument bytes
    // takes 4 + 2 + 4 = 10; a zero number after it reaches 10 + 4 = 14 and closes the item.
    while (itemConsumed < itemLength) {
      uint32_t number = 0;
      if (!ReadUInt32BE(packet, pos, number)) {
        more = false;
        break;
      }
      if (number != 0) {
        uint16_t bytes = 0;
        std::span<const uint8_t> arg;
        if (!ReadUInt16BE(packet, pos, bytes) || !ReadBytesInPlace(packet, pos, arg, bytes)) {
          more = false;
          break;
        }
        // The argument is cut to 511 units and an odd last byte is dropped. The cut affects the
        // text alone: the read position and itemConsumed move on by the full byte count, so the
        // next entry is still found.
        const size_t units = std::min<size_t>(bytes / 2, 511);
        std::u16string args(units, u'\0');
        // Argument units are little-endian although the message number and the byte count before
        // them are big-endian.
        for (size_t i = 0; i < units; ++i)
          args[i] = static_cast<char16_t>(arg[2 * i] | arg[2 * i + 1] << 8);
        CWideString message;
        GetClilocString(message, static_cast<int32_t>(number));
        FormatClilocWithArgString(message, args.c_str(), static_cast<int32_t>(number));
        AppendLine(log, WideToUtf8String(message.CStr()));
        itemConsumed += 6u + bytes;
      } else {
        // A zero number has two meanings. If its 4 bytes reach the item's end it is the closing
        // mark; otherwise a 16-bit value follows, which is skipped, and the entry is logged as a
        // crate.
        if (itemConsumed + 4 >= itemLength) {
          itemConsumed += 4;
          break;
        }
        uint16_t ignored = 0;
        if (!ReadUInt16BE(packet, pos, ignored)) {
          more = false;
          break;
        }
        AppendLine(log, "Transfer Crate");
        itemConsumed += 6;
      }
    }
    // Added after a cut item too, so its blank closing line still follows the entries that were
    // read.
    consumed += itemConsumed;
    AppendLine(log, "");
  }
  AppendLine(log, "");
  AppendLine(log, "");
  // A packet cut short among its items still counts as a log: what was gathered up to that point
  // is written.
  return true;
}

// ---- direct-server data --------------------------------------------------------------------

constexpr int32_t kTileGroups = 1024;
// Group numbers below this are land and the rest up to 1023 are statics; the two kinds differ in
// entry size and in the file writer used.
constexpr int32_t kFirstStaticGroup = 512;

// Reverses the byte order of one field, 12 34 becoming 34 12. The two buffers must not overlap,
// because a swap in place would overwrite bytes it has yet to read.
void CopySwapped(const uint8_t* from, uint8_t* to, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) to[i] = from[bytes - 1 - i];
}

// The group in file layout with every big-endian field turned little-endian.
std::vector<uint8_t> ConvertTileDataGroup(const uint8_t* in, bool statics) {
  // The caller must supply a full group at in; HandleTileDataUpdatePacket does so by reading
  // exactly this many bytes. The sizes have to cover 4 + 32 * 37 = 1188 bytes for statics and 4 +
  // 32 * 26 = 836 for land, or the last entry would be swapped outside the vector.
  const size_t size = statics ? kStaticGroupBytes : kLandGroupBytes;
  // Starting from a full copy means that the bytes no swap touches, such as 16 to 36 of a static
  // entry and 6 to 25 of a land entry, arrive unchanged.
  std::vector<uint8_t> out(in, in + size);
  CopySwapped(in, out.data(), 4);
  for (size_t e = 0; e < 32; ++e) {
    // Entries follow the 4-byte group header without gaps: static entry 2 starts at 4 + 2 * 37 =
    // 78, land entry 2 at 4 + 2 * 26 = 56.
    const size_t at = 4 + e * (statics ? 37 : 26);
    CopySwapped(in + at, out.data() + at, 4);  // flags
    if (statics) {
      // weight and quality at 4 and 5 are single bytes
      CopySwapped(in + at + 6, out.data() + at + 6, 4);
      CopySwapped(in + at + 10, out.data() + at + 10, 2);
      CopySwapped(in + at + 12, out.data() + at + 12, 2);
      CopySwapped(in + at + 14, out.data() + at + 14, 2);
    } else {
      CopySwapped(in + at + 4, out.data() + at + 4, 2);  // texture id
    }
  }
  return out;
}

// Ids whose packets are read and change nothing.
void ReadAndIgnore(Packet) {}

}  // namespace

// ---- the transfer log 0xDB ------------------------------------------------------------------

void HandleTransferLogPacket(Packet packet) {
  // The log is built in memory first, so a packet that is not a transfer log does not even create
  // the file. Append mode keeps earlier transfers; if the file cannot be opened, the log is
  // dropped.
  std::string log;
  if (!BuildTransferLog(packet, log)) return;
  std::FILE* f = std::fopen("translog.txt", "ab");
  if (!f) return;
  std::fwrite(log.data(), 1, log.size(), f);
  std::fclose(f);
}

// ---- feature flags 0xB9 ---------------------------------------------------------------------

void HandleFeatureFlagsPacket(Packet packet) {
  size_t pos = 0;
  uint16_t flags = 0;
  if (!ReadUInt16BE(packet, pos, flags)) return;
  uint32_t word = 0;
  // The top bit selects the form. With it the other 15 bits are the feature word itself, so 0x8003
  // gives 0x0003; without it two old bits are translated, so 0x0003 gives 0x0002 | 0x0008 =
  // 0x000A.
  if (flags & 0x8000) {
    word = flags & 0x7FFF;
  } else {
    if (flags & 1) word |= 0x0002;
    if (flags & 2) word |= 0x0008;
  }
  // Applied before the file is written, so a failed write does not cost the current run its
  // features.
  SetClientFeatureFlags(word);
  // The word is stored low byte first whatever the machine's byte order: 0x0102 is written as 02
  // 01.
  const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF),
                            static_cast<uint8_t>((word >> 8) & 0xFF)};
  // Keeps the message to one per run. The write stands first in the condition, so it is still
  // tried for later packets after a failure has been reported.
  static bool reported = false;
  if (!SafeRewriteFile(MakeDataFilePath("entitled.def"), std::span<const uint8_t>(bytes)) &&
      !reported) {
    reported = true;
    ReportPrint("The feature flags could not be kept in \"entitled.def\"; they apply to this run\n");
  }
}

// ---- version probes 0xBD and 0xBE -----------------------------------------------------------

void HandleVersionRequestPacket(Packet) {
  PacketBuffer p;
  BeginPacket(p, 0xBD);
  const char* version = GetClientVersionString();
  // The added 1 sends the string's terminating NUL as part of the packet.
  WriteBytes(p, version, std::strlen(version) + 1);
  SendToAskingConnection(p);
}

void HandleVersionProbePacket(Packet packet) {
  size_t pos = 0;
  uint32_t value = 0;
  // The number is sent back unchanged ahead of the version string; a packet without one gets no
  // answer.
  if (!ReadUInt32BE(packet, pos, value)) return;
  PacketBuffer p;
  BeginPacket(p, 0xBE);
  WriteUInt32BE(p, value);
  const char* version = GetClientVersionString();
  WriteBytes(p, version, std::strlen(version) + 1);
  SendToAskingConnection(p);
}

// ---- popup help 0xB7 ------------------------------------------------------------------------

void HandleObjectHelpTextPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  if (!ReadUInt32BE(packet, pos, serial)) return;
  // Help for an object that is no longer known is dropped before its text is read.
  if (!FindObjectBySerial(serial)) return;
  // The subtraction cannot wrap, because the 4-byte serial was read from the body above. The
  // division drops an odd last byte: 11 bytes of body leave 7 after the serial, which is 3 units.
  const size_t units = (BodySize(packet) - 4) / 2;
  std::u16string text;
  text.reserve(units);
  for (size_t i = 0; i < units; ++i) text.push_back(static_cast<char16_t>(U16(packet, pos)));
  DetectNonEnglishClient();
  ShowObjectHelpPopup(text);
}

// ---- pointer arrow, view range, game clock ----------------------------------------------------

void HandlePointerArrowPacket(Packet packet) {
  size_t pos = 0;
  uint8_t show = 0;
  uint16_t x = 0, y = 0;
  if (!ReadUInt8(packet, pos, show) || !ReadUInt16BE(packet, pos, x) ||
      !ReadUInt16BE(packet, pos, y))
    return;
  // The packet carries the show byte first, while the call takes the coordinates first.
  ShowQuestPointer(x, y, show);
}

void HandleViewRangePacket(Packet packet) {
  size_t pos = 0;
  uint8_t range = 0;
  if (!ReadUInt8(packet, pos, range)) return;
  // The byte is passed on as received, so the callee has to cope with the full range 0 to 255.
  ApplyServerViewRange(range, 1);
}

void HandleStoredBytesPacket(Packet packet) {
  size_t pos = 0;
  uint8_t hour = 0, minute = 0, seconds = 0;
  if (!ReadUInt8(packet, pos, hour) || !ReadUInt8(packet, pos, minute) ||
      !ReadUInt8(packet, pos, seconds))
    return;
  // Stored once all three bytes have been read, so the clock cannot end up with a new hour beside
  // old minutes.
  g_GameClock.hour = hour;
  g_GameClock.minute = minute;
  g_GameClock.seconds = seconds;
}

// ---- game-room message 0xCE -----------------------------------------------------------------

std::optional<CIgrSession> ReadIgrMessage(Packet packet) {
  size_t pos = 0;
  CIgrSession s;
  std::span<const uint8_t> id, context;
  std::string_view host, path;
  // The two ids are fixed fields of 16 and 36 bytes, so they may fill their space without a NUL.
  // The spans point into the packet and must not outlive it.
  if (!ReadUInt32BE(packet, pos, s.port) || !ReadUInt32BE(packet, pos, s.heartbeatInterval) ||
      !ReadBytesInPlace(packet, pos, id, 16) || !ReadBytesInPlace(packet, pos, context, 36) ||
      !ReadUInt32BE(packet, pos, s.serviceId) || !ReadCString(packet, pos, host))
    return std::nullopt;
  // The result is not tested because the path is optional: a packet that ends after the host is
  // still accepted, with path left as the empty view it started as.
  ReadCString(packet, pos, path);
  auto field = [](std::span<const uint8_t> b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  };
  s.roomId = CleanServerText(field(id), 16);
  s.contextId = CleanServerText(field(context), 36);
  s.host = CleanServerText(host, 255);
  s.path = CleanServerText(path, 255);
  // A session needs some user name, so an empty account name is replaced by "default".
  s.username = GetAccountName().empty() ? "default" : GetAccountName();
  return s;
}

void HandleIgrMessagePacket(Packet packet) {
  // A packet without its fixed part or host gives no session, and the running state is left alone.
  if (auto s = ReadIgrMessage(packet)) UpdateIgrIdAndStartSession(*s);
}

// ---- direct-server data packets ---------------------------------------------------------------

void HandleTileDataUpdatePacket(Packet packet) {
  // This packet, like the art, multi and skill ones below, writes to the client's data files, so
  // outside direct-server mode it is dropped before anything is read.
  if (!IsDirectServerMode()) return;
  size_t pos = 0;
  uint32_t group = 0;
  // The range test is done unsigned, so a value such as 0xFFFFFFFF is refused here and cannot
  // become a negative group in the casts below.
  if (!ReadUInt32BE(packet, pos, group) || group >= static_cast<uint32_t>(kTileGroups)) return;
  const bool statics = group >= static_cast<uint32_t>(kFirstStaticGroup);
  std::span<const uint8_t> data;
  // The kind decides how many bytes are needed, so it must be settled before this read. A shorter
  // body returns without a write.
  if (!ReadBytesInPlace(packet, pos, data, statics ? kStaticGroupBytes : kLandGroupBytes)) return;
  const std::vector<uint8_t> converted = ConvertTileDataGroup(data.data(), statics);
  if (statics)
    WriteStaticTileDataGroup(static_cast<int32_t>(group), converted);
  else
    WriteLandTileDataGroup(static_cast<int32_t>(group), converted);
}

void HandleArtUpdatePacket(Packet packet) {
  if (!IsDirectServerMode()) return;
  size_t pos = 0;
  uint32_t id = 0, extra = 0, length = 0;
  if (!ReadUInt32BE(packet, pos, id) || !ReadUInt32BE(packet, pos, extra) ||
      !ReadUInt32BE(packet, pos, length))
    return;
  if (id > 0xFFFF) return;
  // This length is a marker, not a size: the record is written with no data and -1 where a normal
  // one passes 0. It has to be tested before the read below, which would fail for that many bytes.
  if (length == 0xFFFFFFFFu) {
    WriteArtRecord(nullptr, 0, static_cast<int32_t>(id), -1, extra);
    return;
  }
  std::span<const uint8_t> data;
  if (!ReadBytesInPlace(packet, pos, data, length)) return;
  WriteArtRecord(data.data(), data.size(), static_cast<int32_t>(id), 0, extra);
}

void HandleMultiUpdatePacket(Packet packet) {
  if (!IsDirectServerMode()) return;
  size_t pos = 0;
  uint32_t id = 0, extra = 0;
  if (!ReadUInt32BE(packet, pos, id) || !ReadUInt32BE(packet, pos, extra)) return;
  // Larger ids would turn negative in the cast to int32_t.
  if (id > 0x7FFFFFFFu) return;
  const size_t rest = BodySize(packet) - pos;
  std::span<const uint8_t> records;
  // Takes whole 12-byte records and drops the tail: with 30 bytes left, 30 - 30 % 12 = 24 are
  // read, which is two records.
  if (!ReadBytesInPlace(packet, pos, records, rest - rest % 12)) return;
  const std::vector<uint8_t> converted = ConvertNetworkMultiRecords(records);
  WriteIndexedRecord(kSlotMultiIdx, kSlotMulti, static_cast<int32_t>(id), extra, converted.data(),
                     static_cast<int32_t>(converted.size()));
}

void HandleSkillEntryUpdatePacket(Packet packet) {
  if (!IsDirectServerMode()) return;
  size_t pos = 0;
  uint8_t id = 0;
  uint32_t extra = 0;
  // The id is one byte, so unlike the art and multi ids it needs no range test.
  if (!ReadUInt8(packet, pos, id) || !ReadUInt32BE(packet, pos, extra)) return;
  std::span<const uint8_t> data;
  // Asks for exactly what is left in the body, so the read has no short case to test for.
  ReadBytesInPlace(packet, pos, data, BodySize(packet) - pos);
  WriteIndexedRecord(kSlotSkillsIdx, kSlotSkills, id, extra, data.data(),
                     static_cast<int32_t>(data.size()));
}

// Land and statics blocks are only read: the client keeps its own map files.
void HandleStaticsBlockUpdatePacket(Packet packet) { ReadAndIgnore(packet); }
void HandleMapBlockUpdatePacket(Packet packet) { ReadAndIgnore(packet); }
void HandleBlockUpdate43Packet(Packet packet) { ReadAndIgnore(packet); }
void HandleBlockUpdate44Packet(Packet packet) { ReadAndIgnore(packet); }

// ---- read and ignored -------------------------------------------------------------------------

void HandleIgnoredPacket3E(Packet packet) { ReadAndIgnore(packet); }
// ReadAndIgnore has an empty body and does not look at its argument, so these ids change no state
// and send no answer, whatever their length.
void HandleIgnoredPacket45(Packet packet) { ReadAndIgnore(packet); }
void HandleRegionDataPacket(Packet packet) { ReadAndIgnore(packet); }
void HandleIgnoredPacket69(Packet packet) { ReadAndIgnore(packet); }
void HandlePingReplyPacket(Packet packet) { ReadAndIgnore(packet); }
void HandleIgnoredPacketBB(Packet packet) { ReadAndIgnore(packet); }
void HandleIgnoredPacketC9(Packet packet) { ReadAndIgnore(packet); }
