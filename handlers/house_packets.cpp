// Custom house designs (0xD8), the object property list and its revision
// notice (0xD6, 0xDC), the per-shard object flags (0xC4) and the two serial
// lists that target cycling reads (0x31, 0xDE).
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/wide_string.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "net/house_design.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "view/speech.h"
#include "windows/item_props.h"
#include "world/multi.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/shard_state.h"
#include "world/targeting.h"
#include "world/world_objects.h"

using namespace handler_reading;

namespace {

// A bounded cursor over decoded bytes: a field beyond the end reads as 0.
struct ByteCursor {
  std::span<const uint8_t> data;
  // Runs on past the end too, so pos > data.size() tells a caller that a read fell short.
  size_t pos = 0;
  uint8_t U8() { return pos < data.size() ? data[pos++] : (pos++, uint8_t{0}); }
  uint16_t U16() {
    // Read in its own statement: two U8() calls in one expression could run in either order and
    // swap the bytes. 0x12 then 0x34 gives 0x1234.
    const uint16_t hi = U8();
    return static_cast<uint16_t>(hi << 8 | U8());
  }
};

// Inflates `compressed` into a buffer of exactly `size` bytes; the bytes
// zlib produced, or nothing (a size of 0 fails).
bool Inflate(std::span<const uint8_t> compressed, size_t size, std::vector<uint8_t>& out) {
  if (size == 0) return false;
  out.resize(size);
  // Holds the room on entry and the bytes written on return. A stream that needs more than size
  // fails; a shorter one succeeds and is trimmed below, so no padding is read as records.
  uLongf produced = static_cast<uLongf>(size);
  if (uncompress(out.data(), &produced, compressed.data(), static_cast<uLong>(compressed.size())) !=
      Z_OK) {
    return false;
  }
  out.resize(produced);
  return true;
}

// Takes 5 bytes with a height and 4 without, when levelZ is used instead. The offsets are signed
// bytes, so 0xFE becomes -2.
HouseDesignComponent ReadRecord(ByteCursor& c, bool withZ, int16_t levelZ) {
  HouseDesignComponent r;
  r.graphic = c.U16();
  r.dx = static_cast<int8_t>(c.U8());
  r.dy = static_cast<int8_t>(c.U8());
  r.dz = withZ ? static_cast<int16_t>(static_cast<int8_t>(c.U8())) : levelZ;
  return r;
}


// Does nothing unless the stored list is outdated. Mode 3 calls RequestPropertiesFor directly and
// other modes queue; HandlePropertyListPacket drops the queued request once the list arrives.
void RequestOutdatedProperties(uint32_t serial, int32_t revision) {
  if (!IsPropertyListOutdated(serial, revision)) return;
  if (ItemPropsMode == 3) RequestPropertiesFor(serial);
  else QueuePropertyRequest(serial);
}

}  // namespace

// ---- decoders ------------------------------------------------------------------------

MultiBounds GetMultiBounds(int32_t multiId) {
  MultiBounds b;
  std::vector<MultiDataRecord> records;
  if (!ReadMultiData(multiId, &records) || records.empty()) return b;
  b.valid = true;
  // Seeded from the first record and not from 0, so a multi lying wholly to one side, say dx 3 to
  // 5, keeps minX at 3.
  b.minX = b.maxX = records[0].dx;
  b.minY = b.maxY = records[0].dy;
  for (const MultiDataRecord& r : records) {
    b.minX = std::min<int32_t>(b.minX, r.dx);
    b.maxX = std::max<int32_t>(b.maxX, r.dx);
    b.minY = std::min<int32_t>(b.minY, r.dy);
    b.maxY = std::max<int32_t>(b.maxY, r.dy);
  }
  return b;
}

// Heights start at 7 and rise by 20, and codes 5 to 8 repeat 1 to 4, so 6 gives 27. Code 0 and
// codes above 8 give 0.
int16_t PlaneLevelZ(uint8_t levelCode) {
  switch (levelCode) {
    case 1: case 5: return 7;
    case 2: case 6: return 27;
    case 3: case 7: return 47;
    case 4: case 8: return 67;
    default: return 0;
  }
}

void DecodeHouseDesignRecords(CHouseDesign& design, std::span<const uint8_t> data) {
  ByteCursor c{data};
  // Slot 0 is filled by HandleHouseDesignPacket and kept. The component count sets the number of
  // records, so short data leaves the remaining ones zero.
  for (size_t i = 1; i < design.components.size(); ++i)
    design.components[i] = ReadRecord(c, true, 0);
}

void DecodeHouseDesignZlibRecords(CHouseDesign& design, std::span<const uint8_t> data) {
  ByteCursor header{data};
  const uint16_t plainLength = header.U16();
  const uint16_t packedLength = header.U16();
  std::vector<uint8_t> plain;
  // Compressed bytes running past the data fail like bytes that do not inflate.
  const bool ok = data.size() >= 4 && packedLength <= data.size() - 4 &&
                  Inflate(data.subspan(4, packedLength), plainLength, plain);
  if (!ok) {
    design.components.resize(std::min<size_t>(design.components.size(), 1));
    return;
  }
  DecodeHouseDesignRecords(design, plain);
}

// count is the next free slot, carried from plane to plane. Filling stops when the slots run out;
// a record cut off at the end of the data is completed with zeros.
void DecodePlaneRecords(std::span<const uint8_t> data, uint8_t levelCode, CHouseDesign& design,
                        uint32_t& count, bool withZ) {
  const int16_t z = PlaneLevelZ(levelCode);
  ByteCursor c{data};
  while (c.pos < data.size() && count < design.components.size())
    design.components[count++] = ReadRecord(c, withZ, z);
}

// A grid stores only graphics, two bytes each. The position follows from the order, with y running
// fastest and x moving on after each full column, so an empty cell (0) still uses up its place.
void DecodePlaneGrid(std::span<const uint8_t> data, uint8_t levelCode, const MultiBounds& bounds,
                     CHouseDesign& design, uint32_t& count) {
  if (!bounds.valid) return;
  const int32_t step = levelCode >= 1 && levelCode <= 4 ? 1 : 0;
  const int32_t startY = bounds.minY + step;
  // With minY -3 and maxY 3, level 0 covers -3 to 4, levels 1 to 4 cover -2 to 3 and higher levels
  // -3 to 3. A wrong column height would shift every later tile.
  const int32_t lastY = levelCode == 0 ? bounds.maxY + 1 : bounds.maxY;
  const int16_t z = PlaneLevelZ(levelCode);
  int32_t x = bounds.minX + step, y = startY;
  for (size_t at = 0; at + 2 <= data.size(); at += 2) {
    const uint16_t graphic = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
    if (graphic != 0) {
      if (count >= design.components.size()) return;
      design.components[count++] = {graphic, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), z};
    }
    if (++y > lastY) {
      ++x;
      y = startY;
    }
  }
}

void DecodeHouseDesignPlanes(CHouseDesign& design, std::span<const uint8_t> data,
                             const MultiBounds& bounds) {
  uint32_t count = 1;
  ByteCursor c{data};
  const uint8_t planes = c.U8();
  std::vector<uint8_t> plain;
  for (uint32_t i = 0; i < planes; ++i) {
    const uint8_t h0 = c.U8(), h1 = c.U8(), h2 = c.U8(), h3 = c.U8();
    const uint8_t kind = h0 >> 4, level = h0 & 0x0F;
    // Both lengths have 12 bits, with their top four in h3. For example h1 0x20, h2 0x10 and h3
    // 0x31 give 800 plain and 272 packed bytes.
    const size_t plainLength = size_t(h1) | size_t(h3 >> 4) << 8;
    const size_t packedLength = size_t(h2) | size_t(h3 & 0x0F) << 8;
    // A plane whose bytes run past the data ends the planes.
    if (c.pos > data.size() || packedLength > data.size() - c.pos) break;
    const std::span<const uint8_t> packed = data.subspan(c.pos, packedLength);
    // Moved on before the plane is judged, so a skipped plane leaves the cursor at the next
    // header.
    c.pos += packedLength;
    if (kind > 2 || !Inflate(packed, plainLength, plain)) continue;
    // Kind 2 is a grid, kind 0 records bring their own height and kind 1 records take the level's.
    if (kind == 2) DecodePlaneGrid(plain, level, bounds, design, count);
    else DecodePlaneRecords(plain, level, design, count, kind == 0);
  }
  // The announced count was only an upper limit; unfilled slots are cut so they do not stay as
  // components with default values.
  if (count < design.components.size()) design.components.resize(count);
}

// ---- handlers ------------------------------------------------------------------------

void HandleHouseDesignPacket(Packet packet) {
  size_t pos = 0;
  uint8_t form = 0, replyFlag = 0;
  uint32_t serial = 0, revision = 0;
  uint16_t componentCount = 0, dataLength = 0;
  // A header cut short is dropped whole; only the data may come short.
  if (!ReadUInt8(packet, pos, form) || !ReadUInt8(packet, pos, replyFlag) ||
      !ReadUInt32BE(packet, pos, serial) || !ReadUInt32BE(packet, pos, revision) ||
      !ReadUInt16BE(packet, pos, componentCount) || !ReadUInt16BE(packet, pos, dataLength)) {
    return;
  }
  // The data is cut to the bytes that arrived.
  const size_t body = BodySize(packet);
  const size_t start = std::min(pos, body);
  const std::span<const uint8_t> data(BodyData(packet) + start,
                                      std::min<size_t>(dataLength, body - start));

  CItem* house = FindObjectBySerial(serial);
  // An unknown house, a mobile or a form above 3 leaves the cache as it was and sends no reply.
  if (!house || house->IsMobile() || form > 3) return;

  auto design = std::make_unique<CHouseDesign>();
  design->serial = serial;
  design->revision = revision;
  design->x = house->x;
  design->y = house->y;
  design->z = house->z;
  // One slot more than announced, because slot 0 is reserved and the decoders write from 1.
  design->components.assign(size_t(componentCount) + 1, HouseDesignComponent{});
  design->components[0] = {1, 0, 0, 0, 0};
  switch (form) {
    case 0: DecodeHouseDesignRecords(*design, data); break;
    case 1: DecodeHouseDesignZlibRecords(*design, data); break;
    case 2: break;
    case 3:
      // Grid planes are placed within the bounds of the house's multi; without multi data only
      // slot 0 is kept.
      if (house->multiComponents)
        DecodeHouseDesignPlanes(*design, data, GetMultiBounds(house->multiComponents->multiId));
      else design->components.resize(1);
      break;
  }

  if (CMulticache::Find(serial)) CMulticache::Evict(serial);
  // Ownership moves out here, so design is null from now on. The insert must come before
  // ApplyToMulti, which is given just the serial.
  CMulticache::Insert(std::move(design), true);
  CMulticache::ApplyToMulti(serial);

  if (CHouseDesigner::IsActiveForPlayer() && CHouseDesigner::DesignedHouseSerial() == serial) {
    CHouseDesigner::RebuildPreviewComponents();
    CHouseDesigner::RecountComponents();
    if (CHouseDesigner::GetGrid()) CHouseDesigner::RebuildGrid(serial);
    CHouseDesigner::RefreshFloorLevels();
    if (CHouseDesignGump* window = CHouseDesignGump::Open()) window->Refresh();
  }

  if (replyFlag != 0) {
    PacketBuffer reply;
    BuildObjectCommand(reply, g_PlayerObject ? g_PlayerObject->serial : g_PlayerSerial, 15);
    SendToMainConnection(reply);
  }
}

void HandlePropertyListPacket(Packet packet) {
  size_t pos = 0;
  const uint16_t form = U16(packet, pos);
  if (form > 1) return;
  const uint32_t serial = U32(packet, pos);
  U8(packet, pos);
  U8(packet, pos);
  const int32_t revision = static_cast<int32_t>(U32(packet, pos));
  // The old lines go before the new ones are read, so an empty list clears the object's
  // properties.
  RemovePropertyList(serial);
  const size_t body = BodySize(packet);
  const uint8_t* bytes = BodyData(packet);
  std::u16string text;
  for (;;) {
    uint32_t number = 0;
    uint16_t length = 0;
    if (!ReadUInt32BE(packet, pos, number) || number == 0) break;
    // A line cut before its text ends the list; the earlier lines stay.
    if (!ReadUInt16BE(packet, pos, length) || pos > body || length > body - pos) break;
    // At most 511 units are kept, yet pos later advances by the full length so the next line
    // starts in the right place: 1200 bytes hold 600 units, of which 511 are stored.
    const size_t units = std::min<size_t>(length / 2, 511);
    text.clear();
    // Text units come low byte first, unlike the big-endian numbers around them.
    for (size_t i = 0; i < units; ++i)
      text.push_back(static_cast<char16_t>(bytes[pos + 2 * i] | bytes[pos + 2 * i + 1] << 8));
    pos += length;
    const int32_t cliloc = static_cast<int32_t>(number);
    if (g_Config.runtimeDebugMsg) {
      CWideString line;
      GetClilocString(line, cliloc);
      if (!text.empty()) FormatClilocWithArgString(line, text.c_str(), cliloc);
      ShowSystemMessageWide(33, 3, line.CStr(), nullptr);
    }
    InsertPropertyList(serial, revision, cliloc, text.c_str());
  }
  // Also reached after a cut or empty list, so the request does not stay queued.
  DropPropertyRequest(serial);
}

void HandlePropertyRevisionPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0, revision = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt32BE(packet, pos, revision)) return;
  g_PropertyRequestProtocol = 1;
  RequestOutdatedProperties(serial, static_cast<int32_t>(revision));
}

void HandleObjectFlagPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint8_t flag = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt8(packet, pos, flag)) return;
  ShardEntry* entry = CurrentOrMainShardEntry();
  if (!entry) return;
  if (serial == 0xFFFFFFFFu) {
    // The set is emptied before the redraws, and clear() is needed because a moved-from set has no
    // guaranteed content.
    const std::set<uint32_t> flagged = std::move(entry->objectFlags);
    entry->objectFlags.clear();
    for (uint32_t s : flagged) InvalidateObjectRect(s);
    return;
  }
  if (!FindObjectBySerial(serial)) return;
  if (flag != 0) entry->objectFlags.insert(serial);
  else entry->objectFlags.erase(serial);
  InvalidateObjectRect(serial);
}

namespace {
// Refills a serial list with the whole entries present (at most the count).
void ReadSerialList(Packet packet, size_t entrySize, std::vector<uint32_t>& list) {
  size_t pos = 0;
  U32(packet, pos);
  uint8_t count = 0;
  ReadUInt8(packet, pos, count);
  list.clear();
  const size_t body = BodySize(packet);
  // pos <= body comes first so that the subtraction cannot wrap. With 5-byte entries and 12 bytes
  // left, a count of 3 still yields only 2.
  for (uint32_t i = 0; i < count && pos <= body && body - pos >= entrySize; ++i) {
    list.push_back(U32(packet, pos));
    pos += entrySize - 4;
  }
}
}  // namespace

void HandleSerialListBPacket(Packet packet) {
  // Each entry here is a serial plus one byte that is skipped; list A has bare 4-byte serials. The
  // change notice follows the refill so that it sees the new list.
  ReadSerialList(packet, 5, TargetSerialListB());
  OnTargetListBChanged();
}

void HandleSerialListAPacket(Packet packet) {
  ReadSerialList(packet, 4, TargetSerialListA());
  OnTargetListAChanged();
}
