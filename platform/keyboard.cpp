// Scan codes, virtual keys and built-in key names of a US keyboard.
#include "platform/keyboard.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// An entry with virtual key 0 and an empty name stands for a scan code without a key. Virtual keys
// are not unique: scan codes 42 and 54 both give 0x10, and only their names tell the two Shift
// keys apart.
struct ScanKey {
  uint8_t vk;
  const char* name;
};

// Index = set-1 scan code.
constexpr ScanKey kScanKeys[kKeyScanCodes] = {
    {0, ""},        {0x1B, "Esc"},     {'1', "1"},         {'2', "2"},
    {'3', "3"},     {'4', "4"},        {'5', "5"},         {'6', "6"},
    {'7', "7"},     {'8', "8"},        {'9', "9"},         {'0', "0"},
    {0xBD, "-"},    {0xBB, "="},       {0x08, "Backspace"}, {0x09, "Tab"},
    {'Q', "Q"},     {'W', "W"},        {'E', "E"},         {'R', "R"},
    {'T', "T"},     {'Y', "Y"},        {'U', "U"},         {'I', "I"},
    {'O', "O"},     {'P', "P"},        {0xDB, "["},        {0xDD, "]"},
    {0x0D, "Enter"}, {0x11, "Ctrl"},   {'A', "A"},         {'S', "S"},
    {'D', "D"},     {'F', "F"},        {'G', "G"},         {'H', "H"},
    {'J', "J"},     {'K', "K"},        {'L', "L"},         {0xBA, ";"},
    {0xDE, "'"},    {0xC0, "`"},       {0x10, "Shift"},    {0xDC, "\\"},
    {'Z', "Z"},     {'X', "X"},        {'C', "C"},         {'V', "V"},
    {'B', "B"},     {'N', "N"},        {'M', "M"},         {0xBC, ","},
    {0xBE, "."},    {0xBF, "/"},       {0x10, "Right Shift"}, {0x6A, "Num *"},
    {0x12, "Alt"},  {0x20, "Space"},   {0x14, "Caps Lock"}, {0x70, "F1"},
    {0x71, "F2"},   {0x72, "F3"},      {0x73, "F4"},       {0x74, "F5"},
    {0x75, "F6"},   {0x76, "F7"},      {0x77, "F8"},       {0x78, "F9"},
    {0x79, "F10"},  {0x13, "Pause"},   {0x91, "Scroll Lock"}, {0x24, "Num 7"},
    {0x26, "Num 8"}, {0x21, "Num 9"},  {0x6D, "Num -"},    {0x25, "Num 4"},
    {0x0C, "Num 5"}, {0x27, "Num 6"},  {0x6B, "Num +"},    {0x23, "Num 1"},
    {0x28, "Num 2"}, {0x22, "Num 3"},  {0x2D, "Num 0"},    {0x2E, "Num Del"},
    {0x2C, "Sys Req"}, {0, ""},        {0xE2, "\\"},       {0x7A, "F11"},
    {0x7B, "F12"},
};

// Null until a loaded table is set; the built-in names serve alone until then.
KeyNameLookup g_Lookup = nullptr;

}  // namespace

uint32_t VirtualKeyForScanCode(uint32_t scanCode) {
  return scanCode < kKeyScanCodes ? kScanKeys[scanCode].vk : 0;
}

// Gives "" rather than null for a code outside the table, so GetKeyNameTextA can measure the
// result without a further test.
const char* DefaultKeyName(uint32_t scanCode) {
  return scanCode < kKeyScanCodes ? kScanKeys[scanCode].name : "";
}

uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) {
  return mapType == 1 ? VirtualKeyForScanCode(code) : 0;
}

int GetKeyNameTextA(uint32_t keyCode, char* out, int size) {
  // A size of 0 must be turned away here, since `size` - 1 below would wrap to a huge limit.
  if (!out || size <= 0) return 0;
  // 0x001E0001 gives scan code 0x1E, which is index 30 of the table, the "A" key.
  const uint32_t scan = (keyCode >> 16) & 0xFF;
  const char* name = g_Lookup ? g_Lookup(scan) : nullptr;
  if (!name || !*name) name = DefaultKeyName(scan);
  // The limit leaves room for the terminator: with size 5, "Backspace" is cut to "Back" and 4 is
  // returned. A buffer of 100 bytes still gets no more than 19 characters.
  const size_t limit = std::min<size_t>(static_cast<size_t>(size) - 1, 19);
  const size_t n = std::min(std::strlen(name), limit);
  std::memcpy(out, name, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

void SetKeyNameLookup(KeyNameLookup lookup) { g_Lookup = lookup; }

// The key data has the layout GetKeyNameTextA unpacks, so the message's lParam can be used to look
// up the key's name. For scan code 0x1E, wParam is 0x41 and lParam is 0x1E0001. A code without a
// key still yields a message, with wParam 0.
Message KeyDownMessageForScanCode(uint32_t scanCode) {
  Message m;
  m.kind = kMsgKeyDown;
  m.wParam = VirtualKeyForScanCode(scanCode);
  m.lParam = static_cast<int64_t>(1u | ((scanCode & 0xFF) << 16));
  return m;
}

void PostKeyDownForScanCode(Display& display, uint32_t scanCode) {
  display.PostMessage(KeyDownMessageForScanCode(scanCode));
}

}  // namespace platform
