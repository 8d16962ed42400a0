// Server requests for a target (with the multi placement forms), a list
// menu, a hue and server-described gumps, plain or compressed.
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/server_gumps.h"
#include "world/target_request.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/server_gumps.h"
#include "windows/server_menus.h"
#include "view/cursor.h"
#include "windows/hue_picker.h"
#include "world/multi_preview.h"

namespace {

using namespace handler_reading;

// True for a packet of a fixed-length id that holds at least its full table length. Handlers that
// test this first can use the unchecked U8, U16 and U32 reads; variable-length ids fail it and
// need the checked reads instead. The empty test must come first because the others look at p[0].
bool IsWhole(Packet p) {
  return !p.empty() && PacketTableLength(p[0]) != kVariablePacketLength &&
         p.size() >= PacketTableLength(p[0]);
}

// Needs four readable bytes at p; 00 00 01 02 gives 258.
uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The cursor goes up for a server request and its answer goes to the server.
void BeginServerTarget(uint8_t type, uint32_t cursorId, uint8_t flag) {
  // Shared by the three target handlers, which call it after their packet has been read in full,
  // so a short packet leaves any target already pending as it is.
  SetTargetCursorOn();
  SetPendingTargetRequest(cursorId, type);
  SetPendingTargetCallback(&SendTargetResponse, flag);
}

// A text up to its first NUL.
std::string_view UpToNul(std::span<const uint8_t> bytes) {
  // Without a NUL the whole span is the text. The result is a view into the caller's bytes, so it
  // lives no longer than they do.
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(bytes.data()),
          static_cast<size_t>(end - bytes.begin())};
}

// A counted 8-bit text: its length byte, then the bytes.
bool ReadShortText(Packet p, size_t& pos, std::string& out) {
  uint8_t length = 0;
  std::span<const uint8_t> bytes;
  // The position moves by the counted length even when a NUL ends the text sooner: a count of 10
  // holding "ore" and NULs gives "ore", and the next field starts after all 10 bytes.
  if (!ReadUInt8(p, pos, length) || !ReadBytesInPlace(p, pos, bytes, length)) return false;
  out = std::string(UpToNul(bytes));
  return true;
}

}  // namespace

// Unpacks one block: a big-endian unpacked size in 4 bytes, then zlib data. On false, out is
// empty, so no half-unpacked part can be used.
bool UncompressGumpPart(std::vector<uint8_t>& out, std::span<const uint8_t> block) {
  out.clear();
  // A block with no data after its size counts as an empty part, not as an error; a gump without
  // text lines arrives this way.
  if (block.size() <= 4) return true;
  const uint32_t stated = LoadBE32(block.data());
  // The stated size is tested before it is used to allocate memory.
  if (stated > kMaxGumpPartBytes) return false;
  // At least one byte is allocated so that uncompress gets a real pointer even when the stated
  // size is 0.
  out.resize(std::max<uint32_t>(stated, 1));
  // Works in both directions: it goes in as the room available and comes back as the bytes
  // produced. Data that unpacks to more than the stated size therefore fails instead of
  // overrunning the buffer.
  uLongf produced = stated;
  const int result = uncompress(out.data(), &produced, block.data() + 4,
                                static_cast<uLong>(block.size() - 4));
  if (result != Z_OK) {
    out.clear();
    return false;
  }
  // Trims the buffer when the data unpacked to less than was stated, including the spare byte kept
  // for a size of 0.
  out.resize(produced);
  return true;
}

std::vector<std::u16string> ReadGumpTextLines(uint32_t count, std::span<const uint8_t> text,
                                              size_t* used) {
  std::vector<std::u16string> lines;
  size_t pos = 0;
  // Stops at the stated count or when no length field is left, so a huge count costs nothing
  // beyond the data. pos never passes the end, which keeps the subtraction from wrapping.
  for (uint32_t i = 0; i < count && text.size() - pos >= 2; ++i) {
    // Each line is a big-endian unit count and then its big-endian units: 00 02 00 48 00 69 is
    // "Hi" and uses 6 bytes.
    const size_t units = size_t{text[pos]} << 8 | text[pos + 1];
    // A line cut short is left out whole. The test runs before pos moves, so the used count ends
    // after the last complete line.
    if (text.size() - pos - 2 < units * 2) break;
    pos += 2;
    std::u16string line(units, u'\0');
    for (size_t k = 0; k < units; ++k, pos += 2)
      line[k] = static_cast<char16_t>(text[pos] << 8 | text[pos + 1]);
    lines.push_back(std::move(line));
  }
  if (used) *used = pos;
  return lines;
}

void HandleTargetCursorPacket(Packet packet) {
  // The length test here is what allows the unchecked reads that follow.
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t type = U8(packet, pos);
  const uint32_t cursorId = U32(packet, pos);
  const uint8_t flag = U8(packet, pos);
  if (flag == 3) {
    // The server withdraws its request: the pending one is answered.
    SendTargetCancel();
    return;
  }
  BeginServerTarget(type, cursorId, flag);
}

void HandleMultiTargetPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t type = U8(packet, pos);
  const uint32_t cursorId = U32(packet, pos);
  // These reads are made for their effect on pos: 4 bytes and then 4 * 2 bytes are passed over to
  // reach the multi id.
  U32(packet, pos);
  for (int i = 0; i < 4; ++i) U16(packet, pos);
  const uint16_t multiId = U16(packet, pos);
  // The offsets are signed: 0xFFFF on the wire means -1.
  const auto dx = static_cast<int16_t>(U16(packet, pos));
  const auto dy = static_cast<int16_t>(U16(packet, pos));
  const auto dz = static_cast<int16_t>(U16(packet, pos));
  BeginServerTarget(type, cursorId, 0);
  // The target request stands even without a preview object; there is then just nothing drawn for
  // it.
  if (g_MultiPreview) g_MultiPreview->LoadMulti(multiId, dx, dy, dz);
}

void HandleTargetMultiListPacket(Packet packet) {
  size_t pos = 0;
  uint8_t type = 0;
  uint32_t cursorId = 0;
  uint16_t x = 0, y = 0, z = 0, count = 0;
  if (!ReadUInt8(packet, pos, type) || !ReadUInt32BE(packet, pos, cursorId) ||
      !ReadUInt16BE(packet, pos, x) || !ReadUInt16BE(packet, pos, y) ||
      !ReadUInt16BE(packet, pos, z) || !ReadUInt16BE(packet, pos, count))
    return;
  std::span<const uint8_t> raw;
  // An entry is five 16-bit words, 10 bytes. The product is formed in size_t and is at most 65535
  // * 10 = 655350.
  if (!ReadBytesInPlace(packet, pos, raw, size_t{count} * 10)) return;
  // Entry n occupies slots 5n to 5n + 4, with each 16-bit word widened to 32 bits.
  std::vector<uint32_t> entries(size_t{count} * 5);
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = static_cast<uint32_t>(raw[i * 2] << 8 | raw[i * 2 + 1]);
  BeginServerTarget(type, cursorId, 0);
  if (g_MultiPreview)
    g_MultiPreview->LoadObjectList(count, entries, static_cast<int16_t>(x),
                                   static_cast<int16_t>(y), static_cast<int16_t>(z));
}

void HandleListMenuPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t menuId = 0;
  uint8_t count = 0;
  std::string title;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt16BE(packet, pos, menuId) ||
      !ReadShortText(packet, pos, title) || !ReadUInt8(packet, pos, count))
    return;
  std::vector<ListMenuItem> items(count);
  // One item cut short abandons the whole menu, and since no gump exists yet there is nothing to
  // undo.
  for (ListMenuItem& item : items)
    if (!ReadUInt16BE(packet, pos, item.graphic) || !ReadUInt16BE(packet, pos, item.hue) ||
        !ReadShortText(packet, pos, item.name))
      return;
  // The first item decides the form for all of them: a non-zero graphic there gives the picture
  // menu, while zero or an empty list gives the text menu.
  if (!items.empty() && items[0].graphic != 0) {
    (new CObjPickerGump(0, 0, title, serial, menuId, items))->Link(nullptr);
    return;
  }
  // The text menu holds every click until the player answers it.
  auto* menu = new CStringPickerGump(title, serial, menuId, items);
  menu->Link(nullptr);
  ModalGump = menu;
}

void HandleHuePickerPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t pickerId = U16(packet, pos);
  const uint16_t graphic = U16(packet, pos);
  // One picker is kept per item. A repeated request brings the open one forward and leaves its
  // picker id and graphic as they were. IsHueGump must be tested before the cast, since the list
  // holds other gumps as well.
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (g->IsHueGump() && static_cast<CHueGump*>(g)->itemSerial == serial) {
      g->BringToFront(0);
      g->ClampToScreen();
      return;
    }
  (new CHueGump(serial, pickerId, graphic))->Link(nullptr);
}

void HandleGenericGumpPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0, gumpId = 0, x = 0, y = 0;
  uint16_t layoutLength = 0, lineCount = 0;
  std::span<const uint8_t> layout;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt32BE(packet, pos, gumpId) ||
      !ReadUInt32BE(packet, pos, x) || !ReadUInt32BE(packet, pos, y) ||
      !ReadUInt16BE(packet, pos, layoutLength) ||
      !ReadBytesInPlace(packet, pos, layout, layoutLength))
    return;
  std::vector<std::u16string> lines;
  // The text lines are optional: a packet that ends after its layout still opens a gump, with no
  // lines.
  if (ReadUInt16BE(packet, pos, lineCount)) {
    std::span<const uint8_t> rest;
    // The length is exactly what remains of the body; the reader below stops by itself if the line
    // count promises more.
    ReadBytesInPlace(packet, pos, rest, BodySize(packet) - pos);
    lines = ReadGumpTextLines(lineCount, rest);
  }
  // The position arrives unsigned and is cast back, so 0xFFFFFFFF places the gump at -1.
  new CGenericGump(static_cast<int32_t>(x), static_cast<int32_t>(y), UpToNul(layout), lines,
                   serial, gumpId);
}

void HandleCompressedGumpPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0, gumpId = 0, x = 0, y = 0, layoutLength = 0, lineCount = 0,
           textLength = 0;
  std::span<const uint8_t> layoutBlock, textBlock;
  // Both lengths count the packed block with its 4-byte size in front, not the unpacked text.
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt32BE(packet, pos, gumpId) ||
      !ReadUInt32BE(packet, pos, x) || !ReadUInt32BE(packet, pos, y) ||
      !ReadUInt32BE(packet, pos, layoutLength) ||
      !ReadBytesInPlace(packet, pos, layoutBlock, layoutLength) ||
      !ReadUInt32BE(packet, pos, lineCount) || !ReadUInt32BE(packet, pos, textLength) ||
      !ReadBytesInPlace(packet, pos, textBlock, textLength))
    return;
  std::vector<uint8_t> layout, text;
  // Both parts must unpack before anything is built, so a bad text block also stops a gump whose
  // layout is good.
  if (!UncompressGumpPart(layout, layoutBlock) || !UncompressGumpPart(text, textBlock)) return;
  const std::vector<std::u16string> lines = ReadGumpTextLines(lineCount, text);
  // Without a layout there is nothing to show, whereas missing text lines are accepted.
  if (layout.empty()) return;
  new CGenericGump(static_cast<int32_t>(x), static_cast<int32_t>(y), UpToNul(layout), lines,
                   serial, gumpId);
}
