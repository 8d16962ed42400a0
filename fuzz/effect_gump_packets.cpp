// The light, sound, effect, season, target, menu, hue and server gump
// packets on arbitrary bytes. The first byte picks the packet id; the rest
// is its body, handed over as framing delivers it. The gump blocks' zlib
// reader and the line reader also see the body on their own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/server_gumps.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "world/cell_grid.h"
#include "world/effects.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Handler = void (*)(std::span<const uint8_t>);
// Ties a packet id to its handler; the id also decides whether the packet gets a length field.
struct Row {
  uint8_t id;
  Handler handler;
};
// The selector is taken modulo the row count, so with 18 rows a first byte of 20 picks row 2, id
// 0x54. Adding or reordering rows changes which handler a saved input reaches.
constexpr Row kRows[] = {
    {0x4E, &HandleObjectLightPacket},    {0x4F, &HandleGlobalLightPacket},
    {0x54, &HandleSoundPacket},          {0x65, &HandleWeatherPacket},
    {0x6D, &HandleMusicPacket},          {0x6E, &HandleMobileAnimationPacket},
    {0x70, &HandleEffectPacket},         {0x7B, &HandleSequencePacket},
    {0xBC, &HandleSeasonPacket},         {0xC0, &HandleHuedEffectPacket},
    {0xC7, &HandleParticleEffectPacket}, {0x6C, &HandleTargetCursorPacket},
    {0x7C, &HandleListMenuPacket},       {0x95, &HandleHuePickerPacket},
    {0x99, &HandleMultiTargetPacket},    {0xB0, &HandleGenericGumpPacket},
    {0xB4, &HandleTargetMultiListPacket}, {0xDD, &HandleCompressedGumpPacket},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    platform::InitDisplay(true);
    InitGumpSystem();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
  std::vector<uint8_t> packet = {row.id};
  // Variable-length packets keep two bytes after the id for the length, which can be stored only
  // once the body is in. In the others the body follows the id directly.
  const bool variable = IsVariableLengthPacket(row.id);
  if (variable) packet.resize(3);
  // Three header bytes are set aside for either form, so the packet never exceeds kMaxPacketSize.
  const size_t body = size - 1 < kMaxPacketSize - 3 ? size - 1 : kMaxPacketSize - 3;
  packet.insert(packet.end(), data + 1, data + 1 + body);
  if (variable) StoreHostU16(packet.data() + 1, static_cast<uint16_t>(packet.size()));
  // The player is created only when none exists, so one that survives the clean-up below serves
  // later inputs too.
  if (!g_PlayerObject) {
    g_PlayerSerial = 0x00000001;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({100, 100, 0});
  }
  // Gives handlers a second serial to find, one tile from the player.
  auto* mobile = new CMobile(0x00000002, 400, 0);
  mobile->PlaceAt({101, 100, 0});
  row.handler(packet);

  const std::span<const uint8_t> rest(data + 1, size - 1);
  std::vector<uint8_t> out;
  UncompressGumpPart(out, rest);
  // The first body byte serves both as this argument and as the start of the text.
  ReadGumpTextLines(size > 1 ? data[1] : 0, rest);

  while (g_TopLevelHead) delete g_TopLevelHead;
  ModalGump.Reset();
  // A handler may leave a sequence half recorded; the pointer and the flag are cleared together so
  // that the next input starts outside a recording.
  delete g_RecordingSequence;
  g_RecordingSequence = nullptr;
  g_EffectSequenceRecording = false;
  SetTargetCursorOff();
  ClearPendingTargetCallback();
  SetSeasonMode(0);
  ReleaseAllWorldObjects();
  while (g_DynamicListHead && g_DynamicListHead != g_PlayerObject) g_DynamicListHead->Release();
  return 0;
}
