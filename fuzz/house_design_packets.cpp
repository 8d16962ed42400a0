// The house design decoders and the design, property, object-flag and
// serial-list packets on arbitrary bytes. The first byte picks the decoder
// or the packet; the second sizes a design for the decoders. A house and a
// mobile are made before and released after every input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/house_design.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "world/multicache.h"
#include "world/properties.h"
#include "world/world_objects.h"

namespace {

using Handler = void (*)(std::span<const uint8_t>);
struct Row {
  uint8_t id;
  Handler handler;
};
constexpr Row kRows[] = {
    {0xD8, &HandleHouseDesignPacket},      {0xD6, &HandlePropertyListPacket},
    {0xDC, &HandlePropertyRevisionPacket}, {0xC4, &HandleObjectFlagPacket},
    {0x31, &HandleSerialListBPacket},      {0xDE, &HandleSerialListAPacket},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

void Decode(uint8_t which, uint8_t count, std::span<const uint8_t> data) {
  CHouseDesign design;
  design.components.assign(size_t(count) + 1, HouseDesignComponent{});
  MultiBounds bounds;
  bounds.minX = bounds.minY = -3;
  bounds.maxX = bounds.maxY = 3;
  bounds.valid = true;
  switch (which) {
    case 0: DecodeHouseDesignRecords(design, data); break;
    case 1: DecodeHouseDesignZlibRecords(design, data); break;
    default: DecodeHouseDesignPlanes(design, data, bounds); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t pick = data[0] % (3 + kRowCount);
  if (pick < 3) {
    Decode(pick, data[1], std::span<const uint8_t>(data + 2, size - 2));
    return 0;
  }
  const Row& row = kRows[pick - 3];
  std::vector<uint8_t> packet = {row.id};
  const bool variable = IsVariableLengthPacket(row.id);
  if (variable) packet.resize(3);
  const size_t body = size - 1 < kMaxPacketSize - 3 ? size - 1 : kMaxPacketSize - 3;
  packet.insert(packet.end(), data + 1, data + 1 + body);
  if (variable) StoreHostU16(packet.data() + 1, static_cast<uint16_t>(packet.size()));
  CreateItem(0x40000500, 0x0EED, 0)->PlaceAt({100, 100, 0});
  (new CMobile(0x00000002, 400, 0))->PlaceAt({101, 100, 0});
  row.handler(packet);
  CMulticache::Clear();
  ClearPropertyCache();
  PurgePropertyLists(1u << 30);
  ReleaseAllWorldObjects();
  while (g_DynamicListHead) g_DynamicListHead->Release();
  return 0;
}
