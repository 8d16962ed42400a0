// The server's extended command 0xBF: a u16 sub-command after the header,
// then its fields. Small sub-commands are handled here; the others go to the
// feature that owns them. Every sub-command reads the fields it uses first
// and is dropped, before anything changes, when one of them is missing.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/report.h"
#include "frontend/race_change.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "services/help.h"
#include "services/messenger.h"
#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/damage_number.h"
#include "view/world_view.h"
#include "windows/equip_info.h"
#include "windows/item_props.h"
#include "windows/status.h"
#include "world/abilities.h"
#include "world/context_menu.h"
#include "world/multi.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/spells.h"
#include "world/terrain.h"
#include "world/world_objects.h"

using namespace handler_reading;

namespace {

// Reads a run of u32 fields; false when one is missing.
template <size_t N>
bool ReadAll(Packet p, size_t& pos, uint32_t (&out)[N]) {
  for (uint32_t& v : out)
    if (!ReadUInt32BE(p, pos, v)) return false;
  return true;
}

bool IsMainEntry(const ShardEntry* entry) {
  return !entry || !entry->connection || entry->connection == GetMainConnection();
}

// The newer protocol: character-list bit 5, or a direct server.
bool UsesNewerProtocol() { return GetCharacterListFlags().bit5 || IsDirectServerMode(); }

// ---- 0x01, 0x02: walk keys --------------------------------------------------------

void SetWalkKeys(Packet p, size_t pos) {
  uint32_t keys[5] = {};
  for (uint32_t& k : keys) k = U32(p, pos);  // missing keys are 0: a free slot
  ShardEntry* entry = g_CurrentShardEntry;
  if (IsMainEntry(entry) && g_PlayerObject) {
    for (int32_t i = 0; i < 5; ++i) g_PlayerObject->SetWalkKey(keys[i], i);
  } else if (entry) {
    for (int32_t i = 0; i < 5; ++i) entry->walkKeys[i] = keys[i];
  }
}

void PushWalkKey(Packet p, size_t pos) {
  uint32_t key = 0;
  if (!ReadUInt32BE(p, pos, key)) return;
  ShardEntry* entry = g_CurrentShardEntry;
  if (!IsMainEntry(entry)) return;
  if (g_PlayerObject) {
    g_PlayerObject->PushWalkKey(key);
  } else if (entry) {
    for (uint32_t& k : entry->walkKeys)
      if (k == 0) {
        k = key;
        break;
      }
  }
}

// ---- 0x03: help mail, sent only when the player agrees ----------------------------
// A server must not send mail in the player's name to an address it chose
// without the player seeing it first.

struct PendingHelpMail {
  std::u16string address, name, subject, body;
};
PendingHelpMail g_PendingHelpMail;
// The open prompt; a new request replaces it, so Yes always sends the mail
// the prompt names.
GumpHandle g_HelpMailPrompt;

// A fixed text field: up to its NUL, at most `limit` characters, control
// characters dropped.
std::u16string BoundedField(std::span<const uint8_t> field, size_t limit) {
  std::u16string out;
  for (uint8_t c : field) {
    if (c == 0 || out.size() == limit) break;
    if (c < 0x20 || c == 0x7F) continue;
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

void SendPendingHelpMail(CGump* prompt) {
  MessengerMail mail;
  mail.recipientAddress = g_PendingHelpMail.address;
  mail.recipientName = g_PendingHelpMail.name;
  mail.subject = g_PendingHelpMail.subject;
  mail.body = g_PendingHelpMail.body;
  // The first field also names the sender's number in the From address.
  mail.senderNumber = std::u16string_view(g_PendingHelpMail.address);
  mail.cardTitle = u"Help Email";
  SendMessengerMail(mail);
  g_PendingHelpMail = {};
  DeleteGump(prompt);
}

void DropPendingHelpMail(CGump* prompt) {
  g_PendingHelpMail = {};
  DeleteGump(prompt);
}

void AskToSendHelpMail(Packet p, size_t pos) {
  std::span<const uint8_t> fields;
  if (!ReadBytesInPlace(p, pos, fields, 224)) return;
  DeleteGump(g_HelpMailPrompt.Get());
  g_PendingHelpMail.address = BoundedField(fields.subspan(0, 32), 31);
  g_PendingHelpMail.name = BoundedField(fields.subspan(32, 32), 31);
  g_PendingHelpMail.subject = BoundedField(fields.subspan(64, 32), 31);
  g_PendingHelpMail.body = BoundedField(fields.subspan(96, 128), 127);
  const std::string question = "Send the mail \"" + Narrow(g_PendingHelpMail.subject) + "\" to " +
                               Narrow(g_PendingHelpMail.name) + " <" +
                               Narrow(g_PendingHelpMail.address) + ">?";
  auto* prompt =
      new CYesNoGump(question.c_str(), &SendPendingHelpMail, &DropPendingHelpMail, nullptr);
  prompt->Link(nullptr);
  g_HelpMailPrompt = prompt;
}

// ---- 0x08: facet ------------------------------------------------------------------

void ChangeFacet(Packet p, size_t pos) {
  uint8_t facet = 0;
  if (!ReadUInt8(p, pos, facet)) return;
  // A facet the client does not know changes nothing (the lookups would end
  // the client on it).
  if (!IsValidFacet(facet)) {
    static bool reported = false;  // once: a server repeating it must not flood the log
    if (!reported) ReportError("The server named an unknown facet %d.\n", static_cast<int>(facet));
    reported = true;
    return;
  }
  ShardEntry* entry = g_CurrentShardEntry;
  if (IsMainEntry(entry)) SetCurrentFacet(facet);
  else entry->facet = facet;
  SetFacet(GetCurrentFacet());
}

// ---- 0x10: object information -------------------------------------------------------

struct EquipInfoList {
  std::vector<std::pair<int32_t, uint16_t>> lines;
  std::span<const uint8_t> crafter;
  bool hasCrafter = false;
  bool identified = true;
};

// The entries up to the end code; false when the packet ends first.
bool ReadEquipInfoList(Packet p, size_t& pos, EquipInfoList& list) {
  for (;;) {
    uint32_t value = 0;
    if (!ReadUInt32BE(p, pos, value)) return false;
    if (value == 0xFFFFFFFFu) return true;
    if (value == 0xFFFFFFFDu) {
      uint16_t length = 0;
      std::span<const uint8_t> name;
      if (!ReadUInt16BE(p, pos, length) || !ReadBytesInPlace(p, pos, name, length)) return false;
      list.crafter = name;
      list.hasCrafter = true;
    } else if (value == 0xFFFFFFFCu) {
      list.identified = false;
      return true;
    } else {
      uint16_t amount = 0;
      if (!ReadUInt16BE(p, pos, amount)) return false;
      list.lines.emplace_back(static_cast<int32_t>(value), amount);
    }
  }
}

void ObjectInformation(Packet p, size_t pos) {
  uint32_t fields[2] = {};
  if (UsesNewerProtocol()) {
    if (!ReadAll(p, pos, fields)) return;
    g_PropertyRequestProtocol = 0;
    const int32_t revision = static_cast<int32_t>(fields[1]);
    if (IsPropertyListOutdated(fields[0], revision)) {
      if (ItemPropsMode == 3) RequestPropertiesFor(fields[0]);
      else QueuePropertyRequest(fields[0]);
    }
    return;
  }
  if (!ReadAll(p, pos, fields)) return;
  // The whole list is read before anything changes: a cut packet shows
  // nothing.
  EquipInfoList list;
  if (!ReadEquipInfoList(p, pos, list)) return;
  CItem* object = FindObjectBySerial(fields[0]);
  if (!object) return;
  CEquipInfoGump* popup = CEquipInfoGump::Create(static_cast<int32_t>(fields[1]),
                                                 FindGumpShowingParent(object), object);
  if (!popup) return;
  for (const auto& [cliloc, value] : list.lines) popup->AddLine(cliloc, value);
  if (list.hasCrafter) popup->SetCrafterName(list.crafter);
  popup->identified = list.identified;
  popup->Render();
}

// ---- 0x11, 0x18: difference counts -------------------------------------------------

void DifferenceCountsTwoFacets(Packet p, size_t pos) {
  uint32_t counts[4] = {};
  if (!ReadAll(p, pos, counts)) return;
  SetDifferenceCounts(0, static_cast<int32_t>(counts[0]), static_cast<int32_t>(counts[2]));
  SetDifferenceCounts(1, static_cast<int32_t>(counts[1]), static_cast<int32_t>(counts[3]));
  LoadDifferenceLists();
}

void DifferenceCounts(Packet p, size_t pos) {
  uint32_t n = 0;
  if (!ReadUInt32BE(p, pos, n)) return;
  // Pairs are read while the packet lasts, whatever n says.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t pair[2] = {};
    if (!ReadAll(p, pos, pair)) break;
    if (i < static_cast<uint32_t>(kFacetCount))
      SetDifferenceCounts(static_cast<int32_t>(i), static_cast<int32_t>(pair[0]),
                          static_cast<int32_t>(pair[1]));
  }
  LoadDifferenceLists();
}

// ---- 0x16: closing windows by kind ---------------------------------------------------

bool AnswersKind(const CGump* g, uint32_t kind) {
  switch (kind) {
    case 1: return g->IsPaperdollGump();
    case 2: return g->IsStatusGump();
    case 3: return g->IsJournalGump();
    case 4: return g->IsSkillGump();
    case 5: return g->IsSpellbookGump();
    case 6: return g->IsOptionsGump();
    case 7: return g->IsRadarGump();
    case 8: return g->IsProfileGump();
    case 9: return g->IsPartyGump();
    case 10: return g->IsChatGump();
    case 11: return g->IsShopGump();
    case 12: return g->IsContainerGump();
    default: return false;
  }
}

bool BelongsTo(const CGump* g, uint32_t kind, uint32_t serial) {
  if (serial == 0) return true;
  // A profile holds its mobile's serial; other windows are bound to an object.
  if (kind == 8) return g->ownerSerial == serial;
  const CWorldObject* object = g->owner.Get();
  return object && object->serial == serial;
}

void CloseWindowsOfKind(Packet p, size_t pos) {
  uint32_t fields[2] = {};
  if (!ReadAll(p, pos, fields)) return;
  const uint32_t kind = fields[0], serial = fields[1];
  if (kind < 1 || kind > 12) return;
  for (;;) {
    CGump* match = nullptr;
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (AnswersKind(g, kind) && BelongsTo(g, kind, serial)) {
        match = g;
        break;
      }
    if (!match) return;
    delete match;
  }
}

// ---- 0x19: extended status ---------------------------------------------------------

void ExtendedStatus(Packet p, size_t pos) {
  uint8_t version = 0, dead = 0, locks = 0;
  uint32_t serial = 0;
  if (!ReadUInt8(p, pos, version) || !ReadUInt32BE(p, pos, serial) || !ReadUInt8(p, pos, dead))
    return;
  if (version >= 2 && !ReadUInt8(p, pos, locks)) return;
  CItem* object = FindObjectBySerial(serial);
  CMobile* mobile = object && object->IsMobile() ? static_cast<CMobile*>(object) : nullptr;
  if (!mobile) return;
  mobile->SetDeadFlag(dead != 0 ? 1 : 0);
  if (version < 2) return;
  const uint8_t values[3] = {static_cast<uint8_t>(locks >> 4 & 3),
                             static_cast<uint8_t>(locks >> 2 & 3), static_cast<uint8_t>(locks & 3)};
  for (uint8_t v : values)
    if (v == 3) return;
  auto* status =
      dynamic_cast<CStatusGump*>(FindGumpForObject(mobile, false, false, g_TopLevelHead, true));
  if (!status || !status->IsStatusGump()) return;
  for (int i = 0; i < 3; ++i) status->statLocks[i] = values[i];
  status->UpdateStatLockButtons();
  status->ShowStatLockButtons();
}

// ---- 0x1D, 0x20: house designs ------------------------------------------------------

bool NamesMobile(uint32_t serial) {
  const CItem* object = FindObjectBySerial(serial);
  return object && object->IsMobile();
}

void RefreshDesignerFor(uint32_t serial) {
  if (!CHouseDesigner::IsActiveForPlayer() || CHouseDesigner::DesignedHouseSerial() != serial)
    return;
  CHouseDesigner::RefreshFloorLevels();
  CHouseDesigner::UpdatePreviewVisibility();
  if (CHouseDesignGump* window = CHouseDesignGump::Open()) window->Refresh();
}

void HouseRevision(Packet p, size_t pos) {
  uint32_t fields[2] = {};
  if (!ReadAll(p, pos, fields) || NamesMobile(fields[0])) return;
  HandleHouseRevision(fields[0], fields[1]);
  RefreshDesignerFor(fields[0]);
}

void HouseCustomisation(Packet p, size_t pos) {
  uint32_t serial = 0;
  uint8_t type = 0;
  if (!ReadUInt32BE(p, pos, serial) || !ReadUInt8(p, pos, type)) return;
  uint16_t graphic = 0, ux = 0, uy = 0;
  uint8_t uz = 0;
  const bool whole = ReadUInt16BE(p, pos, graphic) && ReadUInt16BE(p, pos, ux) &&
                     ReadUInt16BE(p, pos, uy) && ReadUInt8(p, pos, uz);
  if (NamesMobile(serial)) return;
  // The offsets are signed on the wire.
  const int16_t x = static_cast<int16_t>(ux), y = static_cast<int16_t>(uy);
  const int16_t z = static_cast<int8_t>(uz);
  switch (type) {
    case 1:
      if (whole) CHouseDesigner::AddComponent(serial, {graphic, 0, x, y, z});
      break;
    case 2:
      if (whole) CHouseDesigner::RemoveComponent(serial, {graphic, 0, x, y, z});
      break;
    case 3: {
      CItem* house = FindObjectBySerial(serial);
      if (!whole || !house || !house->multiComponents) break;
      house->multiComponents->RemoveAt(x, y, z);
      const CStaticObject::Position at{house->x, house->y, house->z};
      house->MoveTo(at);
      house->MoveMultiComponents(at);
      break;
    }
    case 4: CHouseDesigner::ReloadCategories(serial); break;
    case 5: CHouseDesigner::AbortDesign(); break;
    default: break;
  }
}

// ---- 0x26, 0x2A ---------------------------------------------------------------------

void MovementFlags(Packet p, size_t pos) {
  uint8_t flags = 0;
  if (!ReadUInt8(p, pos, flags) || !g_PlayerObject) return;
  g_PlayerObject->movementMode = flags;
}

void RaceChange(Packet p, size_t pos) {
  uint8_t a = 0, b = 0;
  if (!ReadUInt8(p, pos, a) || !ReadUInt8(p, pos, b)) return;
  // The first byte is the race, 1-based; one with the top bit set (and any
  // race or sex the screen does not know) only closes an open screen.
  const uint8_t race = a > 0 ? static_cast<uint8_t>(a - 1) : 0;
  OpenRaceChangeGump(b, race);
}

}  // namespace

void HandleExtendedCommandPacket(Packet packet) {
  size_t pos = 0;
  uint16_t sub = 0;
  if (!ReadUInt16BE(packet, pos, sub)) return;
  switch (sub) {
    case 0x01: SetWalkKeys(packet, pos); break;
    case 0x02: PushWalkKey(packet, pos); break;
    case 0x03: AskToSendHelpMail(packet, pos); break;
    case 0x04: {
      uint32_t fields[2] = {};
      if (ReadAll(packet, pos, fields)) CloseGenericGumpById(fields[0], fields[1]);
      break;
    }
    case 0x06: HandlePartyMessagePacket(packet); break;
    case 0x08: ChangeFacet(packet, pos); break;
    case 0x10: ObjectInformation(packet, pos); break;
    case 0x11: DifferenceCountsTwoFacets(packet, pos); break;
    case 0x14: HandleContextMenuResponse(packet, pos); break;
    case 0x16: CloseWindowsOfKind(packet, pos); break;
    case 0x17: HandleHelpMessage(packet, pos); break;
    case 0x18: DifferenceCounts(packet, pos); break;
    case 0x19: ExtendedStatus(packet, pos); break;
    case 0x1B: SetSpellbookContent(packet, pos); break;
    case 0x1D: HouseRevision(packet, pos); break;
    case 0x20: HouseCustomisation(packet, pos); break;
    case 0x21: ClearActiveAbility(); break;
    case 0x22:
      // The reading position counts from after the header.
      if (handler_reading::HeaderSize(packet) + pos <= packet.size())
        ShowDamageNumberExtended(packet.subspan(handler_reading::HeaderSize(packet) + pos));
      break;
    case 0x25: SetSpellToggleState(packet, pos); break;
    case 0x26: MovementFlags(packet, pos); break;
    case 0x2A: RaceChange(packet, pos); break;
    default: break;  // 0x27 and 0x29 are read and ignored; the rest only the client sends
  }
}
