// Server packets of the login flow and a few small windows and prompts.
#include "net/login_state.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/window_state.h"
#include "ui/browser.h"
#include "core/report.h"
#include "core/text.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/shard_list.h"
#include "ui/choice_lists.h"
#include "frontend/scroll_choice.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/server_gumps.h"
#include "windows/server_menus.h"
#include "net/builders.h"
#include "net/config_sync.h"
#include "handlers/game_connection.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/pinger.h"
#include "net/shards.h"
#include "services/chat.h"
#include "services/gms_sock.h"
#include "services/igr.h"
#include "services/metrics.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/game_windows.h"
#include "windows/party.h"
#include "world/player.h"
#include "world/shard_state.h"

namespace {

using Packet = std::span<const uint8_t>;

// Bytes of the packet after the header and `position`.
size_t Remaining(Packet packet, size_t position) {
  // The shorter of the announced length and the bytes at hand counts. With 40 bytes, a 3-byte
  // header and position 10, 27 remain; a position past the end gives 0 and does not wrap around.
  if (packet.empty()) return 0;
  const size_t length = std::min<size_t>(GetPacketLength(packet), packet.size());
  const size_t used = PacketHeaderLength(packet[0]) + position;
  return length > used ? length - used : 0;
}

// A fixed field in place; false (and an empty view) when the packet ends first.
bool ReadField(Packet packet, size_t& position, size_t size, std::string_view& out) {
  // The view points into the packet's own bytes and may hold padding zeros, so callers pass it
  // through CleanServerText before they keep it.
  std::span<const uint8_t> bytes;
  if (!ReadBytesInPlace(packet, position, bytes, size)) {
    out = {};
    return false;
  }
  out = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

// A u16 length and text of that length, cut at the packet end.
std::string_view ReadLengthText(Packet packet, size_t& position) {
  // A length of 500 with 20 bytes left yields those 20 bytes. Clamping first matters because
  // ReadField gives nothing at all when asked for more than the packet holds.
  uint16_t length = 0;
  if (!ReadUInt16BE(packet, position, length)) return {};
  std::string_view text;
  ReadField(packet, position, std::min<size_t>(length, Remaining(packet, position)), text);
  return text;
}

// The shard name shown in the title: the entry being serviced, else the
// main connection's.
std::string TitleShardName() {
  const ShardEntry* entry = CurrentOrMainShardEntry();
  return entry != nullptr ? entry->name : std::string();
}

void SetLoginWindowTitle() {
  std::string title = GetAccountName();
  title += ' ';
  // strnlen stops at the array's size, so a last name that fills the field without a terminator is
  // not read past its end.
  title += CleanServerText(std::string_view(g_Config.acctLastName,
                                            strnlen(g_Config.acctLastName,
                                                    sizeof g_Config.acctLastName)),
                           64);
  if (g_InGameServer) {
    title += " (";
    title += TitleShardName();
    title += ')';
  }
  SetWindowTitleSuffix(title.c_str());
}

// Reads `n` slot records; the first six are kept. False when the packet
// ended before the last.
bool ReadSlots(Packet packet, size_t& position, size_t n, std::vector<CharacterSlot>& out) {
  // `out` must already have kCharacterListSlots elements, or n if that is fewer, as slots are
  // assigned by index and not appended. Records beyond the kept ones are still read, so that
  // `position` ends at the field after the list.
  for (size_t i = 0; i < n; ++i) {
    std::string_view name, password;
    if (!ReadField(packet, position, 30, name) || !ReadField(packet, position, 30, password))
      return false;
    if (i >= kCharacterListSlots) continue;
    CharacterSlot& slot = out[i];
    slot.name = CleanServerText(name, 29);
    slot.password = CleanServerText(password, 29);
    // An unnamed slot gets index -1, while a named one keeps its position in the packet. That
    // index is what is sent later when the character is played.
    slot.index = slot.name.empty() ? -1 : static_cast<int32_t>(i);
  }
  return true;
}

}  // namespace

// ---- 0xA8 server list -----------------------------------------------------------

void HandleServerListPacket(Packet packet) {
  // Fills the server list, then splits: an additional shard answers at once by looking up its own
  // name, while the main login gets the list screen. The title and the flags are updated in both
  // cases.
  SendMetricsIfDue();
  SetLoginWindowTitle();
  size_t pos = 0;
  uint8_t flags = 0;
  if (!ReadUInt8(packet, pos, flags)) return;
  SetServerListFlags(flags);
  g_Config.nextLoginKey = flags;
  WriteConfigKey(kCfgNextLoginKey, std::to_string(flags).c_str(), false);

  // The count is unsigned; only as many servers as the packet holds are
  // read, and the first 127 are kept.
  uint16_t count = 0;
  // A packet that ends before the count leaves it 0 and takes the same way as an announced empty
  // list: a waiting box, then the connection is closed.
  ReadUInt16BE(packet, pos, count);
  if (count == 0) {
    DeleteModalBox();
    HideLoginPanel();
    ShowWaitingGump(
        "The Veltra Online servers are currently down.  Please try again in a few moments.", true);
    g_ConnectionLossNotice = false;
    CloseMainConnection();
    return;
  }

  std::vector<ServerListEntry>& servers = MutableServerList();
  servers.clear();
  CreatePingMeasurer();
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t index = 0;
    std::string_view name;
    uint8_t percent = 0, zone = 0;
    uint32_t address = 0;
    // A record that is cut short ends the list, and the complete ones before it are kept.
    if (!ReadUInt16BE(packet, pos, index) || !ReadField(packet, pos, 32, name) ||
        !ReadUInt8(packet, pos, percent) || !ReadUInt8(packet, pos, zone) ||
        !ReadUInt32BE(packet, pos, address))
      break;
    if (servers.size() >= kMaxServerListEntries) continue;
    ServerListEntry entry;
    entry.name = CleanServerText(name, 15);
    // A server without a name is still added, with its fields left at their defaults, so later
    // entries keep their positions. It is not pinged, and the name search below skips it.
    if (!entry.name.empty()) {
      entry.index = index;
      entry.percentFull = percent;
      // The byte is signed: 0xFB means -5.
      entry.timeZone = static_cast<int8_t>(zone);
      // The octets arrive least significant first.
      entry.address = ((address & 0xFF) << 24) | ((address & 0xFF00) << 8) |
                      ((address >> 8) & 0xFF00) | (address >> 24);
      // The pinger gets the reordered address; a value read as 0x0100007F has become 0x7F000001 by
      // now.
      if (CPingMeasurer* pinger = GetPingMeasurer()) pinger->AddHost(entry.address);
    }
    servers.push_back(std::move(entry));
  }

  ShardEntry* current = g_CurrentShardEntry;
  // An additional shard leaves the login screens alone. The first entry with its name, compared
  // without case, is selected by the server's own index and not by its place in the vector.
  if (current != nullptr && current->connection != nullptr && current->connection->ExtraShard()) {
    for (const ServerListEntry& s : servers) {
      if (s.name.empty() || !EqualsIgnoreCase(s.name, current->name)) continue;
      PacketBuffer p;
      BuildSelectServer(p, s.index);
      current->connection->SendPacket(p);
      return;
    }
    // The message is built before RemoveShardEntry, because it needs the entry's name and
    // `current` must not be used after the removal.
    ShowSystemMessage(33, 3, (current->name + " is not in the server list!").c_str());
    RemoveShardEntry(current);
    return;
  }

  DeleteModalBox();
  DeleteCharacterScreen();
  HideLoginPanel();
  // The distance goes the shorter way round the 24-hour clock. For zone 9 and local -8 the direct
  // difference is 17 and the way round is 24 - 8 - 9 = 7, so 7 is stored.
  const int local = GetTimeZoneBiasHours();
  for (ServerListEntry& s : servers) {
    const int zone = s.timeZone;
    const int d1 = std::abs(zone - local);
    const int d2 = zone > 0 ? 24 + local - zone : 24 + zone - local;
    s.timeZoneDistance = static_cast<uint8_t>(std::min(d1, d2));
  }
  ShowShardListScreen(g_Config.autoLogIn);
}

// ---- 0xA9 character list and 0x86 update ----------------------------------------

void HandleCharacterListPacket(Packet packet) {
  // Handles two cases: an additional shard picks its first named character and plays it without a
  // screen, and the main login rebuilds the character screen. The old slots are cleared first in
  // both, so none survive a short packet.
  ClearCharacterSlots();
  SetLoginWindowTitle();
  size_t pos = 0;
  uint8_t count = 0;
  ReadUInt8(packet, pos, count);
  // At least five records are read whatever the count says: 3 reads five, 6 reads six. Reading too
  // few would put the city list at the wrong position.
  const size_t n = count < 6 ? 5 : count;

  ShardEntry* current = g_CurrentShardEntry;
  if (current != nullptr && current->connection != nullptr && current->connection->ExtraShard()) {
    std::vector<CharacterSlot> slots(kCharacterListSlots);
    ReadSlots(packet, pos, n, slots);
    const auto named = std::find_if(slots.begin(), slots.end(),
                                    [](const CharacterSlot& s) { return !s.name.empty(); });
    if (named == slots.end()) {
      ShowSystemMessage(0, 3, ("You have no characters on " + current->name + "!").c_str());
      // The connection is not closed here; the entry is only marked for closing.
      current->closeRequest = 1;
      return;
    }
    SetChosenCharacter(named->name, named->index);
    // The field is cleared first, so a shorter name leaves no tail of the previous one behind it.
    std::fill(std::begin(current->characterName), std::end(current->characterName), '\0');
    std::copy_n(named->name.begin(), std::min<size_t>(named->name.size(), 31),
                current->characterName);
    // An additional shard plays its first character at once; the name
    // field carries the account name there.
    std::array<uint8_t, 30> block{};
    // The low 16 bits of the mask go into bytes 5 and 6, low byte first: 0x0123 is stored as 0x23,
    // 0x01.
    const uint32_t mask = GetAvailableFacetMask();
    block[5] = static_cast<uint8_t>(mask);
    block[6] = static_cast<uint8_t>(mask >> 8);
    PacketBuffer p;
    BuildPlayCharacter(p, GetAccountName(), block, static_cast<uint32_t>(named->index),
                       GetLocalIPv4());
    current->connection->SendPacket(p);
    // When no main connection is open, this shard's connection takes that role.
    if (!IsMainConnectionOpen()) MakeMainConnection(current->connection);
    ShowSystemMessage(0, 3, ("Connected to " + current->name + " with " + named->name).c_str());
    return;
  }

  // Slots, cities and flags follow one another in the packet and share `pos`, so they must be read
  // in this order.
  ReadSlots(packet, pos, n, MutableCharacterSlots());
  std::vector<StartingCity>& cities = MutableStartingCities();
  cities.clear();
  uint8_t cityCount = 0;
  if (ReadUInt8(packet, pos, cityCount)) {
    for (uint8_t i = 0; i < cityCount; ++i) {
      uint8_t index = 0;
      std::string_view town, building;
      if (!ReadUInt8(packet, pos, index) || !ReadField(packet, pos, 31, town) ||
          !ReadField(packet, pos, 31, building))
        break;
      StartingCity city;
      const std::string t = CleanServerText(town, 30);
      if (!t.empty()) {
        city.index = index;
        city.text = t + ": " + CleanServerText(building, 30);
      }
      // A city without a town name is added as a default entry, which keeps the positions of the
      // ones after it.
      cities.push_back(std::move(city));
    }
    uint32_t flags = 0;
    // The flags are optional. Without them, the stored flags stay as they are and no files mode is
    // reported.
    if (ReadUInt32BE(packet, pos, flags)) {
      SetCharacterListFlags(flags);
      CConfigSync::ReportServerFilesMode();
    }
  }

  DeleteCharacterScreen();
  CreateCharacterScreen();
  for (const CharacterSlot& s : GetCharacterSlots()) {
    if (!s.name.empty()) AddCharacterToScreen(s.name, static_cast<uint32_t>(s.index));
  }
  DeleteModalBox();
  HideLoginPanel();
  // The count is taken after the named slots were added, so 0 means the account has no named
  // character here and creation starts at once.
  if (CharacterScreenCount() == 0) {
    StartCharacterCreation();
  } else {
    ActivateCharacterScreen();
  }
}

// Refreshes a character screen that already exists; without one the packet is ignored. The screen
// is emptied and refilled, not recreated, and an empty list does not start character creation.
void HandleCharacterListUpdatePacket(Packet packet) {
  if (!HasCharacterScreen()) return;
  ClearCharacterScreen();
  ClearCharacterSlots();
  size_t pos = 0;
  uint8_t count = 0;
  ReadUInt8(packet, pos, count);
  // The same minimum of five records applies as in the full list.
  ReadSlots(packet, pos, std::max<size_t>(count, 5), MutableCharacterSlots());
  for (const CharacterSlot& s : GetCharacterSlots()) {
    if (!s.name.empty()) AddCharacterToScreen(s.name, static_cast<uint32_t>(s.index));
  }
  DeleteModalBox();
  ActivateCharacterScreen();
}

// ---- 0x82 login refused, 0x85 delete result ---------------------------------------

namespace {
// Maps the reason to a localized text number. A result of 0 means no box at all but a return to
// the main menu. The -1 that the caller passes for a missing byte gets the default text, as do 4
// and 8.
uint32_t LoginRefusedMessage(int reason) {
  switch (reason) {
    case 0: return 3000033;
    case 1: return 3000034;
    case 2: return 3000035;
    case 3: return 3000036;
    case 5: return 1043324;
    case 6: return 1043325;
    case 7: return 1043326;
    case 9: return 1062849;
    case 0xFE: return 0;
    default: return 3000037;
  }
}
}  // namespace

// Either a message box or the main menu is shown, and both ways end with the login panel
// remembered and the main connection closed.
void HandleLoginRefusedPacket(Packet packet) {
  size_t pos = 0;
  uint8_t byte = 0;
  const int reason = ReadUInt8(packet, pos, byte) ? byte : -1;
  const uint32_t message = LoginRefusedMessage(reason);
  DeleteModalBox();
  if (message != 0) {
    if (reason >= 5 && reason <= 7)
      ReportPrint("Login refused: reason %d, game-room mode %d\n", reason, IsIgrMode() ? 1 : 0);
    CWideString text;
    GetClilocString(text, static_cast<int32_t>(message));
    WaitingBox = ShowMessageBox(text.CStr() ? text.CStr() : u"", nullptr, 1, 0, 1, 0);
  } else {
    CloseAllGumpsExceptView();
    SetWindowTitleSuffix(nullptr);  // the bare product name
    SetCurrentShardName("");
    // Only the chosen name is emptied; the slot number is passed back in unchanged.
    SetChosenCharacter("", GetChosenCharacterSlot());
    RecreateMessengerSocket();
    CreateMainMenuGump();
  }
  // The loss notice is switched off before the close, as in the server-down cases, since the user
  // has already been told or sent back to the menu.
  g_ConnectionLossNotice = false;
  g_InGameServer = false;
  RememberLoginPanel();
  CloseMainConnection();
}

void HandleDeleteResultPacket(Packet packet) {
  if (!HasCharacterScreen()) return;
  size_t pos = 0;
  // A packet without a result byte keeps 0xFF, which no case matches, so the general text is
  // shown.
  uint8_t result = 0xFF;
  ReadUInt8(packet, pos, result);
  const char* text = "Couldn't carry out your request.";
  switch (result) {
    case 0: text = "That character password is invalid."; break;
    case 1: text = "That character does not exist."; break;
    case 2: text = "That character is being played right now."; break;
    case 3:
      text = "That character is not old enough to delete. The character must be 7 days old "
             "before it can be deleted.";
      break;
    case 4: text = "That character is currently queued for backup and cannot be deleted."; break;
    default: break;
  }
  DeleteModalBox();
  WaitingBox = ShowMessageBox(text, CharacterListGump(), 1, 0, 0, 0);
}

// ---- 0x8C relay ---------------------------------------------------------------------

void HandleRelayPacket(Packet packet) {
  // All three fields must be present before anything changes. The seed is stored before the
  // reconnect is requested, because the game login is later built from GetLoginSeed.
  size_t pos = 0;
  uint32_t ip = 0, key = 0;
  uint16_t port = 0;
  if (!ReadUInt32BE(packet, pos, ip) || !ReadUInt16BE(packet, pos, port) ||
      !ReadUInt32BE(packet, pos, key))
    return;
  SetLoginSeed(key);
  RequestReconnect(ip, port);
}

// ---- small windows and prompts --------------------------------------------------------

void HandleOpenPaperdollPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  std::string_view title;
  uint8_t flags = 0;
  // Only the serial is required: a packet too short for the title gives an empty one, and a
  // missing flag byte counts as 0.
  if (!ReadUInt32BE(packet, pos, serial)) return;
  ReadField(packet, pos, 60, title);
  ReadUInt8(packet, pos, flags);
  if (!IsMobileSerial(serial)) return;
  // A paperdoll that is already open is only raised; the title and flags of this packet are then
  // not used.
  if (RaisePaperdoll(serial)) return;
  const bool own = g_PlayerObject != nullptr && g_PlayerObject->serial == serial;
  // Places the window against the right edge of the game area: with an area 800 wide and art 260
  // wide, x is 540.
  const int x = GetGameAreaWidth() - GetGumpArtWidth(own ? 10 : 11);
  OpenPaperdoll(serial, x, 0, CleanServerText(title, 60), (flags & 1) != 0, (flags & 2) != 0);
}

void HandleSignGumpPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t art = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt16BE(packet, pos, art)) return;
  const std::string_view text1 = ReadLengthText(packet, pos);
  const std::string_view text2 = ReadLengthText(packet, pos);
  // One sign window per serial: a repeated packet does not open a second one.
  if (HasSignGumpFor(serial)) return;
  ShowSignGump(serial, art, CleanServerText(text1, text1.size()),
               CleanServerText(text2, text2.size()));
}

void HandleNameReplyPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  std::string_view field;
  if (!ReadUInt32BE(packet, pos, serial)) return;
  // The size is clamped to what is left, so a name sent in fewer than 30 bytes is still read and
  // not refused as a whole.
  ReadField(packet, pos, std::min<size_t>(30, Remaining(packet, pos)), field);
  const std::string name = CleanServerText(field, 29);
  DeliverNameToWaitingInput(name);
  SetNamePlateText(serial, name);
}

namespace {
// Both numbers are read before the shared prompt is touched, so a cut packet leaves an earlier
// prompt intact. A complete one overwrites it, even if it is still active.
void TakePrompt(Packet packet, bool unicode) {
  size_t pos = 0;
  uint32_t serial = 0, id = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt32BE(packet, pos, id)) return;
  ServerPrompt& prompt = GetServerPrompt();
  prompt.active = true;
  prompt.unicode = unicode;
  prompt.serial = serial;
  prompt.id = id;
}
}  // namespace

void HandleAsciiPromptPacket(Packet packet) { TakePrompt(packet, false); }
void HandleUnicodePromptPacket(Packet packet) { TakePrompt(packet, true); }

namespace {
constexpr size_t kMaxUrlLength = 2048;

// Only absolute web addresses of bounded length, without blanks or control
// characters, reach the browser.
bool IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (char c : url) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  auto starts = [&](std::string_view prefix) {
    return url.size() > prefix.size() && EqualsIgnoreCase(url.substr(0, prefix.size()), prefix);
  };
  return starts("http://") || starts("https://");
}
}  // namespace

void HandleOpenWebPagePacket(Packet packet) {
  size_t pos = 0;
  std::string_view url;
  if (!ReadCString(packet, pos, url)) return;
  if (!IsOpenableUrl(url)) {
    // The log gets the length only, not the address itself.
    ReportError("Web page address refused (%zu bytes)", url.size());
    return;
  }
  LeaveFullScreen();
  // The view need not end in a zero byte, so it is copied into a string that does.
  const std::string address(url);
  OpenUrlInBrowser(address.c_str());
}

// ---- 0xA6 tips and notices --------------------------------------------------------------

void HandleTipWindowPacket(Packet packet) {
  // Type 0 opens the window and records the tip number, type 1 opens nothing and records only the
  // notice number, and other types open the window without recording anything.
  size_t pos = 0;
  uint8_t type = 0;
  uint32_t number = 0;
  uint16_t length = 0;
  if (!ReadUInt8(packet, pos, type) || !ReadUInt32BE(packet, pos, number)) return;
  ReadUInt16BE(packet, pos, length);
  std::string_view raw;
  ReadField(packet, pos, std::min<size_t>(length, Remaining(packet, pos)), raw);
  // The text ends at its first zero byte. If there is none, find returns npos and the minimum
  // picks the whole size.
  std::string text(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
  std::replace(text.begin(), text.end(), '\r', '\n');

  // Lines as the tips window shows them: at most 100 of 79 characters.
  std::vector<std::string> lines;
  size_t used = 0;
  while (used + 1 < text.size() && lines.size() < kMaxTipLines) {
    // Only the rest of the current line is measured.
    const std::string_view rest = std::string_view(text).substr(used);
    const int32_t k = FindAsciiBreakIndex(6, rest.substr(0, rest.find('\n')), 214);
    std::string piece;
    // A negative index means the line fits as it is: the piece runs to the newline, and `used`
    // moves past it. For "abc\ndef" that gives "abc" and `used` 4.
    if (k < 0) {
      const size_t eol = text.find('\n', used);
      piece = text.substr(used, eol == std::string::npos ? std::string::npos : eol - used);
      used = eol == std::string::npos ? text.size() : eol + 1;
    } else {
      // The break index belongs to the piece, hence the + 1: index 9 takes ten characters, and
      // `used` moves on by eleven.
      const size_t take = std::min(static_cast<size_t>(k) + 1, text.size() - used);
      piece = text.substr(used, take);
      used += take + 1;  // the character after the break is dropped
    }
    lines.push_back(CleanServerText(piece, kTipLineChars));
  }

  if (type != 1) OpenTipsWindow(lines, type == 0);
  if (type == 0) {
    SetLastTipNumber(number);
    g_Config.lastTip = static_cast<int32_t>(number);
    WriteConfigKey(kCfgLastTip, std::to_string(number).c_str(), false);
  } else if (type == 1) {
    SetLastNoticeNumber(number);
    g_Config.currentVer = static_cast<int32_t>(number);
    WriteConfigKey(kCfgCurrentVer, std::to_string(number).c_str(), false);
  }
}

// ---- world packets of this group --------------------------------------------------------

void HandleAttackTargetPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  if (!ReadUInt32BE(packet, pos, serial)) return;
  // The old target is fetched before it is replaced, so that both objects get redrawn: the one
  // losing the mark and the one gaining it. Serial 0 just clears the target.
  const uint32_t previous = GetAttackTargetSerial();
  SetAttackTargetSerial(serial);
  if (previous != 0) InvalidateObjectRect(previous);
  if (serial != 0) {
    InvalidateObjectRect(serial);
    OpenTargetGumpKind2(serial);
  }
}

void HandleStringQueryPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t parent = 0;
  // Only these two fields are required. Whatever the packet lacks after them stays 0 or empty, and
  // the prompt still opens.
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt16BE(packet, pos, parent)) return;
  const std::string_view text1 = ReadLengthText(packet, pos);
  uint8_t style = 0, flag = 0;
  uint32_t maxLength = 0;
  ReadUInt8(packet, pos, style);
  ReadUInt8(packet, pos, flag);
  ReadUInt32BE(packet, pos, maxLength);
  const std::string_view text2 = ReadLengthText(packet, pos);
  // The first byte goes where the prompt takes its cancel flags, the second
  // where it takes its style, in packet order.
  (new CStringQueryGump(serial, parent, CleanServerText(text1, text1.size()), style, flag,
                        maxLength, CleanServerText(text2, text2.size())))
      ->Link(nullptr);
}

void HandleMobileDeathPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0, corpse = 0, value = 0;
  if (!ReadUInt32BE(packet, pos, serial)) return;
  ReadUInt32BE(packet, pos, corpse);
  ReadUInt32BE(packet, pos, value);
  if (IsMobileSerial(serial)) {
    // A last value of 0, or one missing from the packet, passes 1 as the third argument; any other
    // value passes 0.
    StartMobileDeath(serial, corpse, value == 0 ? 1 : 0);
    // A party member's status window stays open after death.
    if (!CPartyTable::Contains(serial)) CloseStatusWindowOf(serial);
  }
  // This runs for any serial, mobile or not. Category 3 is not among those cleared.
  for (int category : {0, 1, 2, 4}) RemoveFromTargetLists(serial, category);
  CloseTargetStatusFor(serial);
}

void HandleEnableMapCheckPacket(Packet) { EnableMapBlockCheck(); }

// ---- 0x81 older character list ----------------------------------------------------------

namespace {
constexpr size_t kMaxOldListEntries = 255;

// Runs of equal first texts stay together and in order; the runs are drawn
// into a random order.
std::vector<IndexedText> ShuffleGroups(const std::vector<IndexedText>& entries,
                                       const std::vector<std::string>& firsts) {
  // `firsts` must run parallel to `entries`. For firsts A, A, B, C the groups are (0,2), (2,3) and
  // (3,4). Only neighbours are joined, so A, B, A makes three groups.
  std::vector<std::pair<size_t, size_t>> groups;  // begin, end
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || firsts[i] != firsts[i - 1]) groups.emplace_back(i, i);
    groups.back().second = i + 1;
  }
  std::vector<IndexedText> out;
  while (!groups.empty()) {
    // The loop condition keeps the size at 1 or more here. The picked run is copied whole and then
    // erased, so each entry comes out exactly once.
    const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int32_t>(groups.size())));
    for (size_t i = groups[pick].first; i < groups[pick].second; ++i) out.push_back(entries[i]);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return out;
}
}  // namespace

void HandleCharacterListOldPacket(Packet packet) {
  ClearCharacterSlots();
  SetLoginWindowTitle();
  // `relayed` means the list comes from a game server after the relay. `characterSide` also covers
  // direct server mode, where one packet supplies both the characters and the choice list.
  const bool relayed = g_InGameServer;
  const bool characterSide = relayed || IsDirectServerMode();
  if (characterSide) {
    // The screen must exist before the slots are read, because the names are added to it further
    // down.
    DeleteCharacterScreen();
    CreateCharacterScreen();
  }
  size_t pos = 0;
  uint8_t count = 0, key = 0;
  ReadUInt8(packet, pos, count);
  // The key byte is read in either case to keep `pos` right, but it is stored only before the
  // relay.
  if (ReadUInt8(packet, pos, key) && !relayed) {
    g_Config.nextLoginKey = key;
    WriteConfigKey(kCfgNextLoginKey, std::to_string(key).c_str(), false);
  }
  std::vector<CharacterSlot> slots(kCharacterListSlots);
  ReadSlots(packet, pos, std::max<size_t>(count, 5), slots);
  if (characterSide) {
    MutableCharacterSlots() = slots;
    for (const CharacterSlot& s : GetCharacterSlots())
      if (!s.name.empty()) AddCharacterToScreen(s.name, static_cast<uint32_t>(s.index));
  }

  uint8_t textCount = 0;
  ReadUInt8(packet, pos, textCount);
  // Without texts there is nothing to choose before the relay, so this counts as servers down. On
  // the character side an empty list is normal and reading goes on.
  if (textCount == 0 && !characterSide) {
    DeleteModalBox();
    HideLoginPanel();
    ShowWaitingGump(
        "The Veltra Online servers are currently down.  Please try again in a few moments.", true);
    g_ConnectionLossNotice = false;
    CloseMainConnection();
    return;
  }
  std::vector<IndexedText>& oldTexts = MutableOldListTexts();
  oldTexts.clear();
  for (uint8_t i = 0; i < textCount; ++i) {
    uint8_t index = 0;
    std::string_view text;
    if (!ReadUInt8(packet, pos, index) || !ReadField(packet, pos, 16, text)) break;
    // After the relay the texts are dropped but still read, because the choices follow them in the
    // packet.
    if (relayed) continue;
    std::string kept = CleanServerText(text, 15);
    if (!kept.empty() && oldTexts.size() < kMaxOldListEntries)
      oldTexts.push_back({index, std::move(kept)});
  }

  uint8_t choiceCount = 0;
  ReadUInt8(packet, pos, choiceCount);
  std::vector<IndexedText> choices;
  std::vector<std::string> firsts;
  for (uint8_t i = 0; i < choiceCount; ++i) {
    uint8_t index = 0;
    std::string_view first, second;
    if (!ReadUInt8(packet, pos, index) || !ReadField(packet, pos, 31, first) ||
        !ReadField(packet, pos, 31, second))
      break;
    if (relayed) continue;
    std::string a = CleanServerText(first, 30);
    // Skipping here, before either push, keeps `choices` and `firsts` the same length, as
    // ShuffleGroups needs.
    if (a.empty()) continue;
    choices.push_back({index, a + ": " + CleanServerText(second, 30)});
    firsts.push_back(std::move(a));
  }
  // After the relay `choices` is empty, so this also clears the choices of an earlier list.
  MutableOldListChoices() = ShuffleGroups(choices, firsts);
  const std::vector<IndexedText>& oldChoices = GetOldListChoices();

  if (!relayed) {
    DeleteModalBox();
    // In direct server mode the character screen was built just above and must stay.
    if (!characterSide) DeleteCharacterScreen();
    CGump* owner = LoginScreen.Get();
    auto* list = new CScrollChoiceGump(owner, 3500, 100, 100, 100, 100, nullptr, 1, 0);
    // The window takes at most kChoiceMaxItems; the stored list keeps the rest.
    const size_t shown = std::min<size_t>(oldChoices.size(), kChoiceMaxItems);
    for (size_t i = 0; i < shown; ++i)
      list->AddItem(oldChoices[i].index, oldChoices[i].text.c_str(), 0, "", "");
    list->Link(nullptr);
    ModalGump = list;
    RebuildShardOrder(list);
  }
  if (characterSide) {
    if (CharacterScreenCount() == 0) {
      StartCharacterCreation();
    } else {
      ActivateCharacterScreen();
      // Automatic login goes on by sending the Enter key to the character screen, and only when
      // there is a character to play.
      if (g_Config.autoLogIn)
        if (CGump* screen = CharacterListGump()) screen->HandleEnterKey();
    }
  }
}
