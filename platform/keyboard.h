// The keyboard's scan codes, virtual keys and key names: one table that the
// key events of the backends and the macro file's key names share, so a key
// named in a file is the key whose key-down carries that virtual key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display.h"

namespace platform {

// Scan codes of the key-name table: set 1, 0 to 88.
inline constexpr uint32_t kKeyScanCodes = 89;

// The virtual key of a set-1 scan code without the extended prefix (0 for
// none). The keypad's digit and point keys share their codes with the
// navigation and arrow keys: they map to the navigation keys (Home, Up,
// PageUp, Left, Right, End, Down, PageDown, Insert, Delete), which is what
// those keys send with Num Lock off.
uint32_t VirtualKeyForScanCode(uint32_t scanCode);

// The built-in English name of a scan code ("" for none).
const char* DefaultKeyName(uint32_t scanCode);

// Map type 1 (scan code to virtual key) of the key-code query; other types
// and codes outside the table give 0.
uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType);

// The name of the key whose scan code sits in bits 16..23 of `keyCode`
// (bits 24, 25 and 30 ignored): the loaded key-name entry when one is set
// with `SetKeyNameLookup`, else the built-in name; cut to `size` - 1
// characters (at most 19). Returns the length written.
int GetKeyNameTextA(uint32_t keyCode, char* out, int size);

// The entry of a scan code from the loaded key-name table, null or "" when
// the table has none (the built-in name is used then).
using KeyNameLookup = const char* (*)(uint32_t scanCode);
void SetKeyNameLookup(KeyNameLookup lookup);

// The key-down message a physical key with this scan code sends (virtual
// key from the table, key data with the scan code and a repeat count of 1).
Message KeyDownMessageForScanCode(uint32_t scanCode);

// Queues that key-down on the display (the headless one in tests).
void PostKeyDownForScanCode(Display& display, uint32_t scanCode);

}  // namespace platform
