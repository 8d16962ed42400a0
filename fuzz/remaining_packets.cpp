// The trade, vendor, book, board, map, party and remaining server packets on
// arbitrary bytes. The first byte picks the packet; the rest is its body, as
// framing delivers it. A small world (the player, a mobile, a container
// with an item, a map) is made before and released after every input; the
// files the handlers write land in the sandbox.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "ui/gump_manager.h"
#include "windows/party.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Handler = void (*)(std::span<const uint8_t>);
struct Row {
  uint8_t id;
  Handler handler;
};
constexpr Row kRows[] = {
    {0x6F, &HandleSecureTradePacket},    {0x74, &HandlePriceListPacket},
    {0x9E, &HandleSellListPacket},       {0x3B, &HandleBuyFinishedPacket},
    {0x93, &HandleBookHeaderPacket},     {0xD4, &HandleBookHeaderLongPacket},
    {0x66, &HandleBookPagesPacket},      {0x71, &HandleBulletinBoardPacket},
    {0x90, &HandleMapGumpPacket},        {0x56, &HandleMapPinPacket},
    {0xBF, &HandlePartyMessagePacket},   {0xDB, &HandleTransferLogPacket},
    {0xB9, &HandleFeatureFlagsPacket},   {0xBA, &HandlePointerArrowPacket},
    {0xC8, &HandleViewRangePacket},      {0x5B, &HandleStoredBytesPacket},
    {0xCE, &HandleIgrMessagePacket},     {0x41, &HandleTileDataUpdatePacket},
    {0x42, &HandleArtUpdatePacket},      {0x92, &HandleMultiUpdatePacket},
    {0x94, &HandleSkillEntryUpdatePacket},
};

void MakeWorld() {
  if (!g_PlayerObject) {
    g_PlayerSerial = 0x00000001;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({100, 100, 0});
  }
  auto* box = new CContainerItem(0x40000001, 0x0E75, 0);
  box->PlaceAt({100, 101, 0});
  CItem* inside = CreateItem(0x40000002, 0x0EED, 0);
  inside->AddToContainer(box, 10, 10, 0);
  auto* mobile = new CMobile(0x00000002, 400, 0);
  mobile->PlaceAt({101, 100, 0});
  auto* map = new CMapItem(0x40000003, 0x14EB, 0);
  map->PlaceAt({101, 101, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::Sandbox();
  static const bool gumps = [] {
    InitGumpSystem();
    return true;
  }();
  (void)gumps;
  const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
  std::vector<uint8_t> packet = {row.id};
  const bool variable = IsVariableLengthPacket(row.id);
  if (variable) packet.resize(3);
  const size_t body = size - 1 < kMaxPacketSize - 3 ? size - 1 : kMaxPacketSize - 3;
  packet.insert(packet.end(), data + 1, data + 1 + body);
  if (variable) StoreHostU16(packet.data() + 1, static_cast<uint16_t>(packet.size()));
  MakeWorld();
  row.handler(packet);
  CloseAllGumpsExceptView();
  CPartyTable::ClearMembers();
  ReleaseAllWorldObjects();
  while (g_DynamicListHead && g_DynamicListHead != g_PlayerObject) g_DynamicListHead->Release();
  fuzz::EndInput();
  return 0;
}
