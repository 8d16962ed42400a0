// The client's copy of the last full status (0x11) the server sent, which
// the status windows copy whole, and the flag that 0x3C raises while it
// refills a container.
#pragma once

#include <cstdint>

struct StatusRecord {
  uint32_t serial = 0;
  char name[30] = {};  // at most 29 characters, always terminated
  uint8_t recordByte = 0;
  uint16_t strength = 0, dexterity = 0, intelligence = 0;
  uint16_t hits = 0, hitsMax = 0;
  uint16_t stamina = 0, staminaMax = 0, mana = 0, manaMax = 0;
  uint32_t gold = 0;
  uint16_t weight = 0;
  uint16_t weightMax = 0;  // form 0 keeps the previous value
  uint16_t physicalResist = 0;  // signed on the wire
  uint16_t statCap = 225;
  uint8_t followers = 0, followersMax = 5;
  // Signed on the wire, as is the luck.
  uint16_t fireResist = 0, coldResist = 0, poisonResist = 0, energyResist = 0;
  uint16_t luck = 0;
  uint16_t damageMin = 0, damageMax = 0;
  uint32_t tithing = 0;
  // Not part of what the windows show: how the record arrived.
  uint8_t nameChangeAllowed = 0;
  uint8_t form = 0;
};
// One record that lives for the whole run.
extern StatusRecord g_StatusRecord;

// Set only while a container-contents packet (0x3C) adds its entries, so
// that each item's clamp does not redraw the window; it is redrawn once at
// the end.
extern bool g_BulkContentsFlag;
