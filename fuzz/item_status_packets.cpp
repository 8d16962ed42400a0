// The item, container, drag and mobile status packets on arbitrary bytes.
// The first byte picks the packet id; the rest is its body, handed over as
// framing delivers it. A small world (the player wearing a pack, a mobile
// and a corpse) is made before and released after every input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Handler = void (*)(std::span<const uint8_t>);
struct Row {
  uint8_t id;
  Handler handler;
};
constexpr Row kRows[] = {
    {0x23, &HandleDragEffectPacket},        {0x24, &HandleOpenContainerPacket},
    {0x25, &HandleContainerAddItemPacket},  {0x27, &HandlePickUpRejectPacket},
    {0x28, &HandleDragClearPacket},         {0x29, &HandleDropAcceptedPacket},
    {0x2E, &HandleEquipItemPacket},         {0x3C, &HandleContainerContentsPacket},
    {0x89, &HandleCorpseEquipmentPacket},   {0x0B, &HandleDamagePacket},
    {0x11, &HandleStatusInfoPacket},        {0x16, &HandleMobileFlagListPacket},
    {0x17, &HandleMobileFlagUpdatePacket},  {0x2C, &HandleDeathScreenPacket},
    {0x2D, &HandleMobileAttributesPacket},  {0x2F, &HandleFightNoticePacket},
    {0x30, &HandleAttackedPacket},          {0x3A, &HandleSkillsPacket},
    {0x72, &HandleWarModePacket},           {0xA1, &HandleHitsUpdatePacket},
    {0xA2, &HandleManaUpdatePacket},        {0xA3, &HandleStaminaUpdatePacket},
};

void MakeWorld() {
  if (!g_PlayerObject) {
    g_PlayerSerial = 0x00000001;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({100, 100, 0});
  }
  auto* pack = new CContainerItem(0x40000001, 0x0E75, 0);
  pack->EquipOnMobile(g_PlayerObject, 21);
  CItem* inside = CreateItem(0x40000002, 0x0EED, 0);
  inside->AddToContainer(pack, 10, 10, 0);
  auto* mobile = new CMobile(0x00000002, 400, 0);
  mobile->PlaceAt({101, 100, 0});
  auto* corpse = new CCorpse(0x40000003, 0x2006);
  corpse->PlaceAt({100, 101, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
  std::vector<uint8_t> packet = {row.id};
  const bool variable = IsVariableLengthPacket(row.id);
  if (variable) packet.resize(3);
  const size_t body = size - 1 < kMaxPacketSize - 3 ? size - 1 : kMaxPacketSize - 3;
  packet.insert(packet.end(), data + 1, data + 1 + body);
  if (variable) StoreHostU16(packet.data() + 1, static_cast<uint16_t>(packet.size()));
  MakeWorld();
  row.handler(packet);
  ReleaseAllWorldObjects();
  while (g_DynamicListHead && g_DynamicListHead != g_PlayerObject) g_DynamicListHead->Release();
  return 0;
}
