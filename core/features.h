// Client feature flags: the account's feature word (from "entitled.def" or
// the server) and the booleans unpacked from the character list's flags.
#pragma once

#include <cstdint>

void SetClientFeatureFlags(uint32_t flags);
uint32_t GetClientFeatureFlags();
// True when any bit of `mask` is set in the feature word.
bool HasClientFeature(uint32_t mask);
// Whether the extra animation file set 1..4 may be read (sets 1 and 2 need
// their files and a feature bit; 3 and 4 always may).
bool IsAnimFileSetEnabled(int32_t set);

// Unpacks the character list's flag word; bit 1 switches the server-side
// configuration files.
void SetCharacterListFlags(uint32_t flags);
// True while the server keeps the player's configuration files (bit 1 of
// the character list's flags): per-character paths then lead to the
// common folder and the configuration sync runs.
bool UsesServerFiles();
void SetUsesServerFiles(bool on);
// 1, 5 or 6 character slots.
int32_t GetCharacterSlotCount();

// The unpacked character-list bits, by the bit they came from.
struct CharacterListFlags {
  bool bit2 = false;  // facet rules
  bool bit3 = false;  // context menus may be requested
  bool oneSlot = false;  // bit 4
  bool bit5 = false;  // the newer spell, property and skill features
  bool sixSlots = false;  // bit 6
  bool bit7 = false;  // the second set of newer skills
  bool bit8 = false;  // the second race
};
const CharacterListFlags& GetCharacterListFlags();
