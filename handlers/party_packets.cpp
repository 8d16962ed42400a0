// The party messages of the extended command: member lists, departures,
// party chat and invitations. Lists are read only while the packet lasts
// and keep the party table's ten entries.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/options.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "view/speech.h"
#include "windows/game_windows.h"
#include "windows/party.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/targeting.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

// Bounds both the units read from a packet and the finished chat line, which is cut to one unit
// less.
constexpr size_t kMaxPartyTextUnits = 2048;

bool IsPlayer(uint32_t serial) { return g_PlayerObject && g_PlayerObject->serial == serial; }

// Null for an unknown serial and also for an object that is not a mobile; the downcast relies on
// the IsMobile check before it.
CMobile* FindMobile(uint32_t serial) {
  CItem* o = FindObjectBySerial(serial);
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

void RequestPartyStatus(uint32_t serial) {
  PacketBuffer p;
  BuildStatusRequest(p, 4, serial);
  SendToMainConnection(p);
}

// The serials that follow, as many as the count says and the packet holds;
// a partial last serial is dropped.
std::vector<uint32_t> ReadSerials(Packet packet, size_t& pos, uint8_t count) {
  std::vector<uint32_t> serials;
  // The count is only an upper limit: a count of 3 with 10 bytes left yields two serials, and the
  // last two bytes are ignored.
  for (uint8_t i = 0; i < count; ++i) {
    uint32_t s = 0;
    if (!ReadUInt32BE(packet, pos, s)) break;
    serials.push_back(s);
  }
  return serials;
}

// Stores the members in order (the first ten), each asked for its status.
void StoreMembers(const std::vector<uint32_t>& serials) {
  for (size_t i = 0; i < serials.size() && i < static_cast<size_t>(CPartyTable::kMaxMembers);
       ++i) {
    CPartyTable::members[i].serial = serials[i];
    RequestPartyStatus(serials[i]);
  }
}

// Rebuilds the whole table from a count byte and that many serials. Slot order matters, since slot
// 0 is the leader.
void HandleMemberList(Packet packet, size_t pos) {
  CPartyTable::ClearMembers();
  const uint8_t count = U8(packet, pos);
  const std::vector<uint32_t> serials = ReadSerials(packet, pos, count);
  // The count byte can go up to 255 but the table has ten slots, so 12 complete serials keep the
  // first 10.
  const size_t kept = std::min<size_t>(serials.size(), CPartyTable::kMaxMembers);
  for (size_t i = 0; i < kept; ++i) {
    const uint32_t serial = serials[i];
    CPartyTable::members[i].serial = serial;
    const int index = static_cast<int>(i);
    if (CMobile* mobile = FindMobile(serial)) {
      CGump* g = FindGumpForObject(mobile, false, false, TopLevelHead(), true);
      if (g && g->IsStatusGump()) {
        CStatusGump* bar = static_cast<CStatusGump*>(g);
        bar->AddPartyMemberButtons();
        bar->MoveToPartyBars();
        bar->partyBar = 1;
        bar->ClampToScreen();
      }
      UpdateTargetLists(mobile);
      CPartyTable::SetMemberName(index, mobile->GetName());
    } else {
      // The placeholder only means that no mobile with this serial is known here at the moment;
      // the status request below is sent either way.
      CPartyTable::SetMemberName(index, "<Not Online>");
    }
    RequestPartyStatus(serial);
  }
  // The size test has to come first, as an empty list has no serials[0]; an empty list makes the
  // player no leader.
  CPartyTable::playerLeads = kept > 0 && IsPlayer(serials[0]);
  ShowPartyLeaderButtons(CPartyTable::playerLeads);
}

// Layout: a count byte, the removed serial, then the serials that remain. A packet too short for
// the removed serial returns before the table is touched.
void HandleMemberRemoved(Packet packet, size_t pos) {
  const uint8_t count = U8(packet, pos);
  uint32_t removed = 0;
  if (!ReadUInt32BE(packet, pos, removed)) return;
  // Taken before ClearMembers, because the comparison below needs the leader of the old list.
  const uint32_t leader = CPartyTable::members[0].serial;
  const std::vector<uint32_t> serials = ReadSerials(packet, pos, count);
  CPartyTable::ClearMembers();
  // With A leading B and C, the loss of C leaves B a party of A and B; the loss of A, or of the
  // player, takes the other branch.
  if (removed != leader && !IsPlayer(removed)) {
    CloseStatusWindowOf(removed);
    StoreMembers(serials);
    CPartyTable::playerLeads = IsPlayer(CPartyTable::members[0].serial);
    OnPartyChanged();
  } else {
    // The party ends for the player.
    for (uint32_t s : serials) CloseStatusWindowOf(s);
    // Outside a party the player counts as leader, unlike after an empty member list.
    CPartyTable::playerLeads = true;
    ShowPartyLeaderButtons(true);
  }
}

void HandlePartyText(Packet packet, size_t pos) {
  uint32_t sender = 0;
  if (!ReadUInt32BE(packet, pos, sender)) return;
  std::u16string text;
  for (size_t i = 0; i < kMaxPartyTextUnits; ++i) {
    uint16_t unit = 0;
    // The text ends at a zero unit, at the end of the packet or at the limit, so a missing
    // terminator is accepted.
    if (!ReadUInt16BE(packet, pos, unit) || unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  std::u16string line;
  const int index = CPartyTable::FindMember(sender);
  if (index >= 0) {
    line.reserve(CPartyTable::kNameBytes + 4 + text.size());
    line.push_back(u'[');
    const char* name = CPartyTable::members[index].name;
    // The bound covers a name that fills its field without a terminator. The cast through uint8_t
    // keeps byte 0xE9 as 0x00E9 where char is signed, instead of 0xFFE9.
    for (size_t i = 0; i < static_cast<size_t>(CPartyTable::kNameBytes) && name[i]; ++i)
      line.push_back(static_cast<char16_t>(static_cast<uint8_t>(name[i])));
    for (char16_t c : std::u16string_view(u"]: ")) line.push_back(c);
    line.append(text.begin(), text.end());
    // A five-letter name adds 9 units, so a text of 2048 makes 2057, cut to 2047; the end of the
    // text is lost, not the name.
    if (line.size() > kMaxPartyTextUnits - 1) line.resize(kMaxPartyTextUnits - 1);
  }
  // The chat window may be closed; the line is still shown as a system message.
  if (CGump* chat = PartyChatGump.Get()) static_cast<CPartyChatGump*>(chat)->AddLine(line);
  const int32_t* hue = ColourOptionVariable("PartyMessageColor");
  ShowSystemMessageWide(hue ? *hue : 0, 3, line.c_str(), "ENU");
}

}  // namespace

void HandlePartyMessagePacket(Packet packet) {
  // Reading starts at the sub-command word, so the span must begin there and not at the packet id.
  size_t pos = 0;
  uint16_t sub = 0;
  uint8_t command = 0;
  if (!ReadUInt16BE(packet, pos, sub) || sub != 6 || !ReadUInt8(packet, pos, command)) return;
  switch (command) {
    case 1: HandleMemberList(packet, pos); break;
    case 2: HandleMemberRemoved(packet, pos); break;
    case 3:
    case 4:
    case 5: HandlePartyText(packet, pos); break;
    // Only records who invites and that an answer is due; a truncated serial leaves an earlier
    // invitation as it was.
    case 7: {
      uint32_t leader = 0;
      if (!ReadUInt32BE(packet, pos, leader)) return;
      CPartyTable::invitingLeader = leader;
      CPartyTable::invitationPending = true;
      break;
    }
    default: break;
  }
}
