// Server packets that keep the numbers of mobiles current: the full status,
// the attribute updates, the status map, skills, war mode, the death
// screen, the fight and attack notices and damage numbers.
//
// A packet too short for what its form or count announces is dropped
// before anything changes; skill numbers and list lengths are bounded.
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "audio/music.h"
#include "core/memory.h"
#include "core/options.h"
#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/status_record.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/game_windows.h"
#include "windows/party.h"
#include "windows/skills.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/targeting.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

CMobile* FindMobile(uint32_t serial) {
  CItem* o = FindObjectBySerial(serial);
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}
bool IsPlayerSerial(uint32_t serial) {
  return g_PlayerObject && g_PlayerObject->serial == serial;
}

// Bytes after the header that a full status of the form needs.
size_t StatusBytesFor(uint8_t form) {
  // The sums are 40 bytes for form 0, 63 for form 1, then 65, 67, 85 and 88 for forms 2 to 5; a
  // higher form needs the same 88. They must match the reads in HandleStatusInfoPacket, which does
  // not check lengths again.
  size_t n = 4 + 30 + 2 + 2 + 1 + 1;  // form 0
  if (form >= 1) n += 1 + 3 * 2 + 4 * 2 + 4 + 2 + 2;
  if (form >= 5) n += 2 + 1;
  if (form >= 2) n += 2;
  if (form >= 3) n += 2;
  if (form >= 4) n += 5 * 2 + 2 + 2 + 4;
  return n;
}

// A last value of -1 means that none is known yet, so the first one is stored without a message.
// Going from 50 to 53 prints a change of 3 and a new value of 53. The value is stored even with
// the option off, so turning it on later reports no old changes.
void ReportStatChange(int32_t& last, int32_t now, const char* format) {
  if (last != -1 && last != now && GetBoolOption(u"StatReport")) {
    char text[128];
    std::snprintf(text, sizeof text, format, now - last, now);
    ShowSystemMessage(368, 3, text);
  }
  last = now;
}

}  // namespace

// ---- full status -----------------------------------------------------------------------------

void HandleStatusInfoPacket(Packet packet) {
  size_t pos = 0;
  const size_t n = BodySize(packet);
  if (n < StatusBytesFor(0)) return;
  const uint8_t* body = BodyData(packet);
  // The form is the last byte of the form 0 part, at index 39, so it can be read before the full
  // length is known. Both length checks come before the first write to the shared g_StatusRecord,
  // which a short packet therefore leaves as it was.
  const uint8_t form = body[StatusBytesFor(0) - 1];
  if (n < StatusBytesFor(form)) return;

  StatusRecord& r = g_StatusRecord;
  r.serial = U32(packet, pos);
  std::memset(r.name, 0, sizeof r.name);
  // At most 29 of the field's 30 bytes are copied, and the cleared buffer supplies the terminator.
  // The loop leaves pos alone, so the step of 30 is right for a name of any length.
  for (size_t i = 0; i < 29 && body[pos + i] != 0; ++i)
    r.name[i] = static_cast<char>(body[pos + i]);
  pos += 30;
  r.hits = U16(packet, pos);
  r.hitsMax = U16(packet, pos);
  r.nameChangeAllowed = U8(packet, pos);
  r.form = U8(packet, pos);
  const uint32_t serial = r.serial;
  UpdateTargetDisplaysHealth(serial, r.name, r.hits, r.hitsMax);

  const bool isPlayer = IsPlayerSerial(serial);
  uint8_t race = 0;
  if (form == 0) {
    // Form 0 carries only the head fields, so the rest of the shared record is reset, or numbers
    // of the mobile described before would remain. Only the weight limit outlives the reset.
    const uint16_t keptWeightMax = r.weightMax;
    const StatusRecord head = r;
    r = StatusRecord{};
    r.serial = head.serial;
    std::memcpy(r.name, head.name, sizeof r.name);
    r.hits = head.hits;
    r.hitsMax = head.hitsMax;
    r.nameChangeAllowed = head.nameChangeAllowed;
    r.form = head.form;
    r.statCap = 0;
    r.weightMax = keptWeightMax;
  } else {
    r.recordByte = U8(packet, pos);
    r.strength = U16(packet, pos);
    r.dexterity = U16(packet, pos);
    r.intelligence = U16(packet, pos);
    if (isPlayer) {
      int32_t* last = g_PlayerObject->statusValues;
      ReportStatChange(last[1], r.strength, "Your strength has changed by %d.  It is now %d.");
      ReportStatChange(last[2], r.dexterity, "Your dexterity has changed by %d.  It is now %d.");
      ReportStatChange(last[3], r.intelligence,
                       "Your intelligence has changed by %d.  It is now %d.");
    }
    r.stamina = U16(packet, pos);
    r.staminaMax = U16(packet, pos);
    r.mana = U16(packet, pos);
    r.manaMax = U16(packet, pos);
    r.gold = U32(packet, pos);
    r.physicalResist = U16(packet, pos);
    r.weight = U16(packet, pos);
    // The form 5 fields lie ahead of those of forms 2, 3 and 4 in the packet, so these reads must
    // not be sorted by form number. For lower forms the limit is worked out from strength in whole
    // numbers: 45 gives 315 / 2 = 157, plus 40 is 197.
    if (form >= 5) {
      r.weightMax = U16(packet, pos);
      race = U8(packet, pos);
    } else {
      r.weightMax = static_cast<uint16_t>((r.strength * 7) / 2 + 40);
    }
    r.statCap = form >= 2 ? U16(packet, pos) : 225;
    if (form >= 3) {
      r.followers = U8(packet, pos);
      r.followersMax = U8(packet, pos);
    } else {
      r.followers = 0;
      r.followersMax = 5;
    }
    if (form >= 4) {
      for (uint16_t* v : {&r.fireResist, &r.coldResist, &r.poisonResist, &r.energyResist, &r.luck})
        *v = U16(packet, pos);
      r.damageMin = U16(packet, pos);
      r.damageMax = U16(packet, pos);
      r.tithing = U32(packet, pos);
      if (isPlayer) {
        g_PlayerObject->statusValues[0] = static_cast<int32_t>(r.tithing);
        RedrawSpellbookWindowsOfType(3);
      }
    } else {
      r.fireResist = r.coldResist = r.poisonResist = r.energyResist = r.luck = 0;
      r.damageMin = r.damageMax = 0;
      r.tithing = 0;
    }
  }

  CMobile* mobile = FindMobile(serial);
  // A form 0 record has no mana or stamina to give, so the mobile's own numbers are left alone,
  // its hits included. For forms 1 to 4 race is still 0 here.
  if (mobile && form > 0) {
    mobile->hits = r.hits;
    mobile->hitsMax = r.hitsMax;
    mobile->mana = r.mana;
    mobile->manaMax = r.manaMax;
    mobile->stamina = r.stamina;
    mobile->staminaMax = r.staminaMax;
    mobile->raceByte = race;
  }
  if (CPartyTable::Contains(serial)) SetPartyMemberName(serial, r.name);
  if (FindObjectBySerial(serial)) UpdateTargetGumpsHealth(serial, r.hits, r.hitsMax);
  else CloseAllTargetGumps();
  DeliverStatusRecord(serial, r.nameChangeAllowed != 0);
  if (isPlayer) SetShopWindowsGold(r.gold);
}

// ---- attribute updates -----------------------------------------------------------------------

namespace {

enum class Attribute { kAll, kHits, kMana, kStamina };

void HandleAttributes(Packet packet, Attribute which) {
  // Four bytes of serial, then four for each pair: 4 + 3 * 4 = 16 for all of them, 4 + 4 = 8 for a
  // single one.
  const size_t need = which == Attribute::kAll ? 16 : 8;
  if (BodySize(packet) < need) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  CMobile* m = FindMobile(serial);
  if (!m) return;
  if (which == Attribute::kAll || which == Attribute::kHits) {
    // The maximum comes before the current value here, the reverse of the full status, and the
    // pairs run hits, mana, stamina.
    m->hitsMax = U16(packet, pos);
    m->hits = U16(packet, pos);
  }
  if (which == Attribute::kAll || which == Attribute::kMana) {
    m->manaMax = U16(packet, pos);
    m->mana = U16(packet, pos);
  }
  if (which == Attribute::kAll || which == Attribute::kStamina) {
    m->staminaMax = U16(packet, pos);
    m->stamina = U16(packet, pos);
  }
  if (which == Attribute::kAll || which == Attribute::kHits) {
    UpdateTargetDisplaysHealth(serial, nullptr, m->hits, m->hitsMax);
    UpdateTargetGumpsHealth(serial, m->hits, m->hitsMax);
  }
  StoreStatusWindowAttributes(serial);
}

}  // namespace

void HandleMobileAttributesPacket(Packet packet) { HandleAttributes(packet, Attribute::kAll); }
void HandleHitsUpdatePacket(Packet packet) { HandleAttributes(packet, Attribute::kHits); }
void HandleManaUpdatePacket(Packet packet) { HandleAttributes(packet, Attribute::kMana); }
void HandleStaminaUpdatePacket(Packet packet) { HandleAttributes(packet, Attribute::kStamina); }

// ---- status map ------------------------------------------------------------------------------

namespace {

void ApplyStatusMap(Packet packet, bool replace) {
  const size_t n = BodySize(packet);
  size_t pos = 0;
  if (n < 6) return;
  const uint32_t serial = U32(packet, pos);
  const uint16_t count = U16(packet, pos);
  // Each entry takes 3 bytes, a 16-bit kind and an 8-bit value, so a count of 4 needs 12 bytes
  // after the first 6. The test for 6 above keeps n - pos from wrapping below zero.
  if (n - pos < size_t(count) * 3) return;
  CMobile* m = FindMobile(serial);
  if (!m) return;
  // A gump refresh may lead to the mobile's removal, so the serial is kept apart and looked up
  // after each refresh; the old pointer is then compared before it is followed again.
  const uint32_t keep = m->serial;
  if (replace) {
    // The kinds are copied out before the map is cleared, so that each dropped kind is refreshed
    // when it is already absent. The new entries are added afterwards and refreshed in turn.
    std::vector<int32_t> kinds;
    for (const auto& [kind, value] : m->statusMap) kinds.push_back(kind);
    m->statusMap.clear();
    for (int32_t kind : kinds) {
      m->RefreshStatusGumps(kind);
      if (FindMobile(keep) != m) return;
    }
  }
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t kind = U16(packet, pos);
    const uint8_t value = U8(packet, pos);
    if (value == 0) m->statusMap.erase(kind);
    else m->statusMap[kind] = value;
    m->RefreshStatusGumps(kind);
    if (FindMobile(keep) != m) return;
  }
}

}  // namespace

void HandleMobileFlagListPacket(Packet packet) { ApplyStatusMap(packet, true); }
void HandleMobileFlagUpdatePacket(Packet packet) { ApplyStatusMap(packet, false); }

// ---- skills -----------------------------------------------------------------------------------

namespace {

void HandleOneSkill(Packet packet, size_t pos, bool withCap) {
  // Index, value, base and lock take 2 + 2 + 2 + 1 = 7 bytes, and the cap makes it 9. The index
  // counts from 0 here, while the skill list counts from 1.
  if (BodySize(packet) - pos < size_t(withCap ? 9 : 7)) return;
  const uint16_t index = U16(packet, pos);
  SkillEntry e;
  e.value = U16(packet, pos);
  e.base = U16(packet, pos);
  e.lock = U8(packet, pos);
  e.cap = withCap ? U16(packet, pos) : 1000;
  // The change report indexes one accumulator per skill.
  if (index >= kSkillCount) return;
  ReportSkillChange(index, e.value);
  g_SkillTable.SetSkill(index, e.value, e.base, e.cap, e.lock);
  SetSkillWindowEntry(nullptr, index, e);
  RebuildSkillWindow(nullptr);
}

void HandleSkillNames(Packet packet, size_t pos) {
  const size_t n = BodySize(packet);
  if (n - pos < 2) return;
  const uint16_t count = U16(packet, pos);
  std::vector<ServerSkillName> names;
  for (uint16_t i = 0; i < count; ++i) {
    // A name cut off by the packet end abandons the whole packet, and the names stored earlier
    // stay in force, since StoreServerSkillNames is reached only after the last entry.
    if (n - pos < 2) return;
    ServerSkillName entry;
    entry.useButton = U8(packet, pos);
    const uint8_t length = U8(packet, pos);
    if (n - pos < length) return;
    std::string_view text(reinterpret_cast<const char*>(BodyData(packet) + pos), length);
    pos += length;
    // Cut at the first NUL, if there is one, then to 79 characters. Entries past kSkillCount are
    // still read but not kept.
    text = text.substr(0, text.find('\0'));
    entry.name = text.substr(0, 79);
    if (names.size() < size_t(kSkillCount)) names.push_back(entry);
  }
  StoreServerSkillNames(names);
}

void HandleSkillList(Packet packet, size_t pos, uint8_t form) {
  if (IsSkillGumpRequested()) {
    ShowSkillWindow();
    SetSkillGumpRequested(0);
  }
  // Forms 0 and 2 replace the skill table; forms 1 and 3 fill a separate window and leave the
  // table alone. Any other form is read through without storing an entry.
  const bool clears = form == 0 || form == 2;
  const bool separate = form == 1 || form == 3;
  const bool withCap = form >= 1 && form <= 3;
  if (clears) g_SkillTable.Clear();
  CGump* own = nullptr;
  if (separate) own = CreateSeparateSkillWindow();
  GumpHandle window(own);
  const size_t entryBytes = withCap ? 9 : 7;
  const size_t n = BodySize(packet);
  for (int32_t i = 0; i < kSkillCount; ++i) {
    if (n - pos < 2) break;
    // The number is read through a second cursor, and pos moves only once the whole entry is known
    // to be there. Number 0 ends the list.
    size_t at = pos;
    const uint16_t number = U16(packet, at);
    if (number == 0) break;
    if (n - pos < entryBytes) break;  // not wholly present
    pos = at;
    SkillEntry e;
    e.value = U16(packet, pos);
    e.base = U16(packet, pos);
    e.lock = U8(packet, pos);
    e.cap = withCap ? U16(packet, pos) : 1000;
    // Numbers start at 1, so kSkillCount itself is still good and goes to index kSkillCount - 1.
    // The entry's bytes have been consumed by now, so skipping it keeps the next one aligned.
    if (number > kSkillCount) continue;
    if (separate) {
      if (CGump* w = window.Get()) SetSkillWindowEntry(w, number - 1, e);
    } else if (clears) {
      SetSkillWindowEntry(nullptr, number - 1, e);
      g_SkillTable.SetSkill(number - 1, e.value, e.base, e.cap, e.lock);
    }
  }
  RebuildSkillWindow(nullptr);
  if (separate)
    if (CGump* w = window.Get()) RebuildSkillWindow(w);
}

}  // namespace

void HandleSkillsPacket(Packet packet) {
  size_t pos = 0;
  if (BodySize(packet) < 1) return;
  const uint8_t form = U8(packet, pos);
  if (form == 0xFF || form == 0xDF) HandleOneSkill(packet, pos, form == 0xDF);
  else if (form == 0xFE) HandleSkillNames(packet, pos);
  else HandleSkillList(packet, pos, form);
}

// ---- war mode, death, fight ------------------------------------------------------------------

void HandleWarModePacket(Packet packet) {
  if (BodySize(packet) < 4) return;
  size_t pos = 0;
  const uint8_t flag = U8(packet, pos);
  for (uint8_t& b : g_WarModeEchoBytes) b = U8(packet, pos);
  SetWarModeState(flag);
}

void HandleDeathScreenPacket(Packet packet) {
  if (BodySize(packet) < 1) return;
  const uint8_t action = BodyData(packet)[0];
  CloseDisposableGumpsReplying();
  // Action 1 only clears boxes off the screen; every other value runs the whole death sequence.
  if (action == 1) {
    if (HasModalBox()) DeleteModalBox();
    return;
  }
  DeleteDraggedItemGump();
  if (HasModalBox()) DeleteModalBox();
  DeathFadeStep = 1;
  for (CStaticObject* o = g_WorldListHead; o;) {
    CStaticObject* next = o->worldNext;
    o->DestroyAllOverheadTexts();
    o = next;
  }
  ClearSystemMessages();
  PlayMusic(42, 1, 1);
  if (g_PlayerObject && g_PlayerObject->warMode) RequestWarMode(0);
}

void HandleFightNoticePacket(Packet packet) {
  if (BodySize(packet) < 9) return;
  // The first five bytes of the body are skipped; with the 4-byte serial that makes the 9 required
  // above.
  size_t pos = 5;
  g_LastFightOpponent = U32(packet, pos);
}

void HandleAttackedPacket(Packet packet) {
  if (BodySize(packet) < 4) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  if (!g_PlayerObject) return;
  // A serial that is not known gives a null object, which replaces the previous combatant as well.
  g_PlayerObject->combatant = LiveRef<CWorldObject>(FindObjectBySerial(serial));
}

void HandleDamagePacket(Packet packet) {
  if (BodySize(packet) < 6) return;
  ShowDamageNumber(packet);
}
