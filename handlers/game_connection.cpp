// The packet switch, the loss of a connection and the keep-alive.
#include "handlers/game_connection.h"

#include <algorithm>

#include "core/clock.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "services/chat.h"
#include "tools/mahjong.h"
#include "ui/dialogs.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/game_windows.h"
#include "world/shard_state.h"

// HandlePacket asks this only for a connection other than the main one that is in game mode.
// Passing lets a packet be counted and looked up; it does not choose a handler, and 0x33 is acted
// on in HandlePacket itself.
bool PassesSecondaryShardFilter(uint8_t id) {
  switch (id) {
    case 0x0E: case 0x1B: case 0x33: case 0x35: case 0x73: case 0x8C:
    case 0xA9: case 0xBD: case 0xBE: case 0xBF: case 0xC3: case 0xCB:
      return true;
    default:
      return false;
  }
}

void CGameConnection::HandlePacket(std::span<const uint8_t> packet) {
  if (packet.empty()) return;
  // Finds the shard by connection pointer, so handlers that read g_CurrentShardEntry work on the
  // shard the packet came from. A connection outside the list gives nullptr.
  const auto it = std::find_if(g_ShardList.begin(), g_ShardList.end(),
                               [this](const ShardEntry* e) { return e->connection == this; });
  g_CurrentShardEntry = it == g_ShardList.end() ? nullptr : *it;

  const uint8_t id = packet[0];
  // A second shard in play only keeps its login and a few service packets
  // alive; the world view shows the main shard.
  if (this != GetMainConnection() && GameMode() && !PassesSecondaryShardFilter(id)) return;
  // Placed after the filter, so a dropped packet is not counted, while 0x33 and ids without a
  // handler are.
  CountReceivedPacket(packet);

  // This id is settled here and never reaches the table. A lone id byte or a second byte of 0 does
  // nothing.
  if (id == 0x33) {
    if (packet.size() >= 2 && packet[1] != 0) BeginHold();
    return;
  }
  if (const PacketHandlerFn handler = FindPacketHandler(id)) handler(packet);
}

// Works from g_CurrentShardEntry and does not search for its own entry, so that global must name
// the lost shard beforehand. The notice and countdown run only when no entry is set, or when the
// main connection is lost and no other shard remains.
void CGameConnection::OnConnectionLost(const char*) {
  if (ShardEntry* entry = g_CurrentShardEntry) {
    // Unlinked before the delete below, because HandlePacket dereferences each list element while
    // searching.
    g_ShardList.erase(std::remove(g_ShardList.begin(), g_ShardList.end(), entry),
                      g_ShardList.end());
    if (entry->connection != nullptr) {
      entry->connection->Close();
      // Retired rather than deleted here, since it can be the object whose method is running, and
      // its address is still compared below.
      RetireConnection(entry->connection);
    }
    delete entry;
    // Drops the pointer to freed memory. It also makes another loss skip this block and go on to
    // the notice, unless a packet sets an entry again.
    g_CurrentShardEntry = nullptr;
    if (this != GetMainConnection()) return;
    if (!g_ShardList.empty()) {
      // Runs before the switch, so that it does not act on the shard that takes over.
      CloseAllShardObjects();
      SwitchToShard(g_ShardList.front());
      return;
    }
  }
  if (!g_ConnectionLossNotice) return;
  // An open modal box is left alone, so repeated losses do not stack boxes; the dragged item's
  // gump is deleted only when a new box goes up.
  if (!HasModalBox()) {
    DeleteDraggedItemGump();
    WaitingBox = ShowMessageBox("Connection lost", nullptr, 1, 0, 0, 0);
  }
  // From 13, twelve calls count down to 1 and the thirteenth reaches 0; at 76 ms a call that is
  // about 988 ms of sleep. In the world only the counter restarts and the main connection stays
  // open.
  if (--g_ConnectionLossCountdown <= 0) {
    g_ConnectionLossCountdown = 13;
    if (!InWorldFlag) CloseMainConnection();
  }
  // Show the box now: the loop may not draw again before the next loss.
  RenderFrame();
  platform::SleepMs(76);
}

void KeepAliveTick() {
  const int64_t now = GetFrameTimeSec();
  CConnection* main = GetMainConnection();
  const bool active = g_LoginConfirmed || (main != nullptr && main->GameMode());
  if (!active) {
    // Moves the mark along while logged out, so the first ping falls due a full interval after
    // login instead of at once.
    g_LastKeepAliveTime = now;
    return;
  }
  // Counted in whole seconds: with the last mark at 100, a tick at 160 still returns and one at
  // 161 sends.
  if (now - g_LastKeepAliveTime <= 60) return;
  // Set before the null test, so a missing connection skips this turn and is not retried on every
  // tick.
  g_LastKeepAliveTime = now;
  if (main == nullptr) return;
  PacketBuffer p;
  BuildPing(p, 0);
  main->SendPacket(p);
}

// ---- the switch table ------------------------------------------------------------

void HandleEmptyPacketCD(std::span<const uint8_t>) {}

namespace {

struct HandlerTable {
  // Null marks an id without a handler; FindPacketHandler passes it on and HandlePacket tests for
  // it.
  PacketHandlerFn table[kPacketTableSize] = {};
  HandlerTable();
};

// Each id is assigned once, so the order of the lines is free. The highest index is 0xDF and the
// writes are not bounds-checked, so kPacketTableSize must be at least 0xE0.
HandlerTable::HandlerTable() {
  table[0x82] = &HandleLoginRefusedPacket;
  table[0x85] = &HandleDeleteResultPacket;
  table[0x86] = &HandleCharacterListUpdatePacket;
  table[0x88] = &HandleOpenPaperdollPacket;
  table[0x8B] = &HandleSignGumpPacket;
  table[0x8C] = &HandleRelayPacket;
  table[0x98] = &HandleNameReplyPacket;
  table[0x9A] = &HandleAsciiPromptPacket;
  table[0xA5] = &HandleOpenWebPagePacket;
  table[0xA6] = &HandleTipWindowPacket;
  table[0xA8] = &HandleServerListPacket;
  table[0xA9] = &HandleCharacterListPacket;
  table[0xAA] = &HandleAttackTargetPacket;
  table[0xAB] = &HandleStringQueryPacket;
  table[0xAF] = &HandleMobileDeathPacket;
  table[0xC2] = &HandleUnicodePromptPacket;
  table[0xC6] = &HandleEnableMapCheckPacket;
  table[0xBF] = &HandleExtendedCommandPacket;
  table[0xD0] = &HandleConfigFilePacket;
  table[0xD1] = &HandleLogoutOkPacket;
  table[0x1A] = &HandleWorldItemPacket;
  table[0x1B] = &HandleLoginConfirmPacket;
  table[0x1D] = &HandleDeleteObjectPacket;
  table[0x20] = &HandlePlayerUpdatePacket;
  table[0x21] = &HandleMoveRejectPacket;
  table[0x22] = &HandleMoveAckPacket;
  table[0x38] = &HandlePathfindPacket;
  table[0x55] = &HandleLoginCompletePacket;
  table[0x76] = &HandleServerChangePacket;
  table[0x77] = &HandleMobileMovingPacket;
  table[0x78] = &HandleIncomingMobilePacket;
  table[0x97] = &HandleForcedWalkPacket;
  table[0xD2] = &HandlePlayerUpdateExtPacket;
  table[0xD3] = &HandleIncomingMobileExtPacket;
  table[0x23] = &HandleDragEffectPacket;
  table[0x24] = &HandleOpenContainerPacket;
  table[0x25] = &HandleContainerAddItemPacket;
  table[0x27] = &HandlePickUpRejectPacket;
  table[0x28] = &HandleDragClearPacket;
  table[0x29] = &HandleDropAcceptedPacket;
  table[0x2E] = &HandleEquipItemPacket;
  table[0x3C] = &HandleContainerContentsPacket;
  table[0x89] = &HandleCorpseEquipmentPacket;
  table[0x15] = &HandleFollowMessagePacket;
  table[0x1C] = &HandleAsciiMessagePacket;
  table[0x39] = &HandleGroupMessagePacket;
  table[0x53] = &HandleLoginErrorPacket;
  table[0xC1] = &HandleLocalizedMessagePacket;
  table[0xCC] = &HandleLocalizedAffixMessagePacket;
  table[0x0B] = &HandleDamagePacket;
  table[0x11] = &HandleStatusInfoPacket;
  table[0x16] = &HandleMobileFlagListPacket;
  table[0x17] = &HandleMobileFlagUpdatePacket;
  table[0x2C] = &HandleDeathScreenPacket;
  table[0x2D] = &HandleMobileAttributesPacket;
  table[0x2F] = &HandleFightNoticePacket;
  table[0x30] = &HandleAttackedPacket;
  table[0x3A] = &HandleSkillsPacket;
  table[0x72] = &HandleWarModePacket;
  table[0xA1] = &HandleHitsUpdatePacket;
  table[0xA2] = &HandleManaUpdatePacket;
  table[0xA3] = &HandleStaminaUpdatePacket;
  table[0x4E] = &HandleObjectLightPacket;
  table[0x4F] = &HandleGlobalLightPacket;
  table[0x54] = &HandleSoundPacket;
  table[0x65] = &HandleWeatherPacket;
  table[0x6D] = &HandleMusicPacket;
  table[0x6E] = &HandleMobileAnimationPacket;
  table[0x70] = &HandleEffectPacket;
  table[0x7B] = &HandleSequencePacket;
  table[0xBC] = &HandleSeasonPacket;
  table[0xC0] = &HandleHuedEffectPacket;
  table[0xC7] = &HandleParticleEffectPacket;
  table[0x6C] = &HandleTargetCursorPacket;
  table[0x7C] = &HandleListMenuPacket;
  table[0x95] = &HandleHuePickerPacket;
  table[0x99] = &HandleMultiTargetPacket;
  table[0xB0] = &HandleGenericGumpPacket;
  table[0xB4] = &HandleTargetMultiListPacket;
  table[0xDD] = &HandleCompressedGumpPacket;
  table[0x3B] = &HandleBuyFinishedPacket;
  table[0x56] = &HandleMapPinPacket;
  table[0x66] = &HandleBookPagesPacket;
  table[0x6F] = &HandleSecureTradePacket;
  table[0x71] = &HandleBulletinBoardPacket;
  table[0x74] = &HandlePriceListPacket;
  table[0x90] = &HandleMapGumpPacket;
  table[0x93] = &HandleBookHeaderPacket;
  table[0x9E] = &HandleSellListPacket;
  table[0xD4] = &HandleBookHeaderLongPacket;
  table[0x31] = &HandleSerialListBPacket;
  table[0xC4] = &HandleObjectFlagPacket;
  table[0xD6] = &HandlePropertyListPacket;
  table[0xD8] = &HandleHouseDesignPacket;
  table[0xDC] = &HandlePropertyRevisionPacket;
  table[0xDE] = &HandleSerialListAPacket;
  table[0x3E] = &HandleIgnoredPacket3E;
  table[0x3F] = &HandleStaticsBlockUpdatePacket;
  table[0x40] = &HandleMapBlockUpdatePacket;
  table[0x41] = &HandleTileDataUpdatePacket;
  table[0x42] = &HandleArtUpdatePacket;
  table[0x43] = &HandleBlockUpdate43Packet;
  table[0x44] = &HandleBlockUpdate44Packet;
  table[0x45] = &HandleIgnoredPacket45;
  table[0x57] = &HandleRegionDataPacket;
  table[0x5B] = &HandleStoredBytesPacket;
  table[0x69] = &HandleIgnoredPacket69;
  table[0x6A] = &HandleIgnoredPacket69;
  table[0x73] = &HandlePingReplyPacket;
  table[0x81] = &HandleCharacterListOldPacket;
  table[0x92] = &HandleMultiUpdatePacket;
  table[0x94] = &HandleSkillEntryUpdatePacket;
  // Shares the handler of 0x73, so a change there affects both ids; of the two, only 0x73 passes
  // the secondary shard filter.
  table[0xB5] = &HandlePingReplyPacket;
  table[0xB7] = &HandleObjectHelpTextPacket;
  table[0xB9] = &HandleFeatureFlagsPacket;
  table[0xBA] = &HandlePointerArrowPacket;
  table[0xBB] = &HandleIgnoredPacketBB;
  table[0xBD] = &HandleVersionRequestPacket;
  table[0xBE] = &HandleVersionProbePacket;
  table[0xC8] = &HandleViewRangePacket;
  table[0xC9] = &HandleIgnoredPacketC9;
  table[0xCA] = &HandleIgnoredPacketC9;
  table[0xCE] = &HandleIgrMessagePacket;
  table[0xDB] = &HandleTransferLogPacket;
  table[0xAE] = &HandleUnicodeSpeechPacket;
  table[0xB8] = &HandleProfileReply;
  table[0xDF] = &PacketManager::HandlePacket;
  table[0xB2] = &HandleChatPacket;
  table[0xB3] = &HandleChatColoredLinePacket;
  table[0xC3] = &HandleGmQueueEntryMessage;
  table[0xCB] = &HandleGmQueueCountMessage;
  table[0xDA] = &HandleMahjongPacket;
  // For HandlePacket an empty handler has the same effect as no entry, but FindPacketHandler
  // returns a non-null pointer for this id.
  table[0xCD] = &HandleEmptyPacketCD;
}

const HandlerTable& Handlers() {
  // Built on the first call, so the table is complete even for a caller that runs during static
  // initialisation.
  static const HandlerTable handlers;
  return handlers;
}

}  // namespace

PacketHandlerFn FindPacketHandler(uint8_t id) {
  return id < kPacketTableSize ? Handlers().table[id] : nullptr;
}
