// Handlers of server packets, one per id of the packet switch. Each takes the
// framed packet (id first, a variable length in host order) and reads it with
// the bounded readers of net/packets.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

using PacketHandlerFn = void (*)(std::span<const uint8_t> packet);

// The handler the packet switch calls for an id; null for an id without one.
PacketHandlerFn FindPacketHandler(uint8_t id);

// Login phase, prompts and small windows.
void HandleLoginRefusedPacket(std::span<const uint8_t> packet);  // 0x82
void HandleDeleteResultPacket(std::span<const uint8_t> packet);  // 0x85
void HandleCharacterListUpdatePacket(std::span<const uint8_t> packet);  // 0x86
void HandleOpenPaperdollPacket(std::span<const uint8_t> packet);  // 0x88
void HandleSignGumpPacket(std::span<const uint8_t> packet);  // 0x8B
void HandleRelayPacket(std::span<const uint8_t> packet);  // 0x8C
void HandleNameReplyPacket(std::span<const uint8_t> packet);  // 0x98
void HandleAsciiPromptPacket(std::span<const uint8_t> packet);  // 0x9A
void HandleOpenWebPagePacket(std::span<const uint8_t> packet);  // 0xA5
void HandleTipWindowPacket(std::span<const uint8_t> packet);  // 0xA6
void HandleServerListPacket(std::span<const uint8_t> packet);  // 0xA8
void HandleCharacterListPacket(std::span<const uint8_t> packet);  // 0xA9
void HandleAttackTargetPacket(std::span<const uint8_t> packet);  // 0xAA
void HandleStringQueryPacket(std::span<const uint8_t> packet);  // 0xAB
void HandleMobileDeathPacket(std::span<const uint8_t> packet);  // 0xAF
void HandleUnicodePromptPacket(std::span<const uint8_t> packet);  // 0xC2
void HandleEnableMapCheckPacket(std::span<const uint8_t> packet);  // 0xC6

// The game phase.
void HandleExtendedCommandPacket(std::span<const uint8_t> packet);  // 0xBF
void HandleConfigFilePacket(std::span<const uint8_t> packet);  // 0xD0
void HandleLogoutOkPacket(std::span<const uint8_t> packet);  // 0xD1
void HandleWorldItemPacket(std::span<const uint8_t> packet);  // 0x1A
void HandleLoginConfirmPacket(std::span<const uint8_t> packet);  // 0x1B
void HandleDeleteObjectPacket(std::span<const uint8_t> packet);  // 0x1D
void HandlePlayerUpdatePacket(std::span<const uint8_t> packet);  // 0x20
void HandleMoveRejectPacket(std::span<const uint8_t> packet);  // 0x21
void HandleMoveAckPacket(std::span<const uint8_t> packet);  // 0x22
void HandlePathfindPacket(std::span<const uint8_t> packet);  // 0x38
void HandleLoginCompletePacket(std::span<const uint8_t> packet);  // 0x55
void HandleServerChangePacket(std::span<const uint8_t> packet);  // 0x76
void HandleMobileMovingPacket(std::span<const uint8_t> packet);  // 0x77
void HandleIncomingMobilePacket(std::span<const uint8_t> packet);  // 0x78
void HandleForcedWalkPacket(std::span<const uint8_t> packet);  // 0x97
void HandlePlayerUpdateExtPacket(std::span<const uint8_t> packet);  // 0xD2
void HandleIncomingMobileExtPacket(std::span<const uint8_t> packet);  // 0xD3
void HandleDragEffectPacket(std::span<const uint8_t> packet);  // 0x23
void HandleOpenContainerPacket(std::span<const uint8_t> packet);  // 0x24
void HandleContainerAddItemPacket(std::span<const uint8_t> packet);  // 0x25
void HandlePickUpRejectPacket(std::span<const uint8_t> packet);  // 0x27
void HandleDragClearPacket(std::span<const uint8_t> packet);  // 0x28
void HandleDropAcceptedPacket(std::span<const uint8_t> packet);  // 0x29
void HandleEquipItemPacket(std::span<const uint8_t> packet);  // 0x2E
void HandleContainerContentsPacket(std::span<const uint8_t> packet);  // 0x3C
void HandleCorpseEquipmentPacket(std::span<const uint8_t> packet);  // 0x89
void HandleFollowMessagePacket(std::span<const uint8_t> packet);  // 0x15
void HandleAsciiMessagePacket(std::span<const uint8_t> packet);  // 0x1C
void HandleGroupMessagePacket(std::span<const uint8_t> packet);  // 0x39
void HandleLoginErrorPacket(std::span<const uint8_t> packet);  // 0x53
void HandleLocalizedMessagePacket(std::span<const uint8_t> packet);  // 0xC1
void HandleLocalizedAffixMessagePacket(std::span<const uint8_t> packet);  // 0xCC
void HandleDamagePacket(std::span<const uint8_t> packet);  // 0x0B
void HandleStatusInfoPacket(std::span<const uint8_t> packet);  // 0x11
void HandleMobileFlagListPacket(std::span<const uint8_t> packet);  // 0x16
void HandleMobileFlagUpdatePacket(std::span<const uint8_t> packet);  // 0x17
void HandleDeathScreenPacket(std::span<const uint8_t> packet);  // 0x2C
void HandleMobileAttributesPacket(std::span<const uint8_t> packet);  // 0x2D
void HandleFightNoticePacket(std::span<const uint8_t> packet);  // 0x2F
void HandleAttackedPacket(std::span<const uint8_t> packet);  // 0x30
void HandleSkillsPacket(std::span<const uint8_t> packet);  // 0x3A
void HandleWarModePacket(std::span<const uint8_t> packet);  // 0x72
void HandleHitsUpdatePacket(std::span<const uint8_t> packet);  // 0xA1
void HandleManaUpdatePacket(std::span<const uint8_t> packet);  // 0xA2
void HandleStaminaUpdatePacket(std::span<const uint8_t> packet);  // 0xA3
void HandleObjectLightPacket(std::span<const uint8_t> packet);  // 0x4E
void HandleGlobalLightPacket(std::span<const uint8_t> packet);  // 0x4F
void HandleSoundPacket(std::span<const uint8_t> packet);  // 0x54
void HandleWeatherPacket(std::span<const uint8_t> packet);  // 0x65
void HandleMusicPacket(std::span<const uint8_t> packet);  // 0x6D
void HandleMobileAnimationPacket(std::span<const uint8_t> packet);  // 0x6E
void HandleEffectPacket(std::span<const uint8_t> packet);  // 0x70
void HandleSequencePacket(std::span<const uint8_t> packet);  // 0x7B
void HandleSeasonPacket(std::span<const uint8_t> packet);  // 0xBC
void HandleHuedEffectPacket(std::span<const uint8_t> packet);  // 0xC0
void HandleParticleEffectPacket(std::span<const uint8_t> packet);  // 0xC7
void HandleTargetCursorPacket(std::span<const uint8_t> packet);  // 0x6C
void HandleListMenuPacket(std::span<const uint8_t> packet);  // 0x7C
void HandleHuePickerPacket(std::span<const uint8_t> packet);  // 0x95
void HandleMultiTargetPacket(std::span<const uint8_t> packet);  // 0x99
void HandleGenericGumpPacket(std::span<const uint8_t> packet);  // 0xB0
void HandleTargetMultiListPacket(std::span<const uint8_t> packet);  // 0xB4
void HandleCompressedGumpPacket(std::span<const uint8_t> packet);  // 0xDD
void HandleBuyFinishedPacket(std::span<const uint8_t> packet);  // 0x3B
void HandleMapPinPacket(std::span<const uint8_t> packet);  // 0x56
void HandleBookPagesPacket(std::span<const uint8_t> packet);  // 0x66
void HandleSecureTradePacket(std::span<const uint8_t> packet);  // 0x6F
void HandleBulletinBoardPacket(std::span<const uint8_t> packet);  // 0x71
void HandlePriceListPacket(std::span<const uint8_t> packet);  // 0x74
void HandleMapGumpPacket(std::span<const uint8_t> packet);  // 0x90
void HandleBookHeaderPacket(std::span<const uint8_t> packet);  // 0x93
void HandleSellListPacket(std::span<const uint8_t> packet);  // 0x9E
void HandleBookHeaderLongPacket(std::span<const uint8_t> packet);  // 0xD4
void HandleSerialListBPacket(std::span<const uint8_t> packet);  // 0x31
void HandleObjectFlagPacket(std::span<const uint8_t> packet);  // 0xC4
void HandlePropertyListPacket(std::span<const uint8_t> packet);  // 0xD6
void HandleHouseDesignPacket(std::span<const uint8_t> packet);  // 0xD8
void HandlePropertyRevisionPacket(std::span<const uint8_t> packet);  // 0xDC
void HandleSerialListAPacket(std::span<const uint8_t> packet);  // 0xDE
void HandleIgnoredPacket3E(std::span<const uint8_t> packet);  // 0x3E
void HandleStaticsBlockUpdatePacket(std::span<const uint8_t> packet);  // 0x3F
void HandleMapBlockUpdatePacket(std::span<const uint8_t> packet);  // 0x40
void HandleTileDataUpdatePacket(std::span<const uint8_t> packet);  // 0x41
void HandleArtUpdatePacket(std::span<const uint8_t> packet);  // 0x42
void HandleBlockUpdate43Packet(std::span<const uint8_t> packet);  // 0x43
void HandleBlockUpdate44Packet(std::span<const uint8_t> packet);  // 0x44
void HandleIgnoredPacket45(std::span<const uint8_t> packet);  // 0x45
void HandleRegionDataPacket(std::span<const uint8_t> packet);  // 0x57
void HandleStoredBytesPacket(std::span<const uint8_t> packet);  // 0x5B
void HandleIgnoredPacket69(std::span<const uint8_t> packet);  // 0x69
void HandlePingReplyPacket(std::span<const uint8_t> packet);  // 0x73
void HandleCharacterListOldPacket(std::span<const uint8_t> packet);  // 0x81
void HandleMultiUpdatePacket(std::span<const uint8_t> packet);  // 0x92
void HandleSkillEntryUpdatePacket(std::span<const uint8_t> packet);  // 0x94
void HandleObjectHelpTextPacket(std::span<const uint8_t> packet);  // 0xB7
void HandleFeatureFlagsPacket(std::span<const uint8_t> packet);  // 0xB9
void HandlePointerArrowPacket(std::span<const uint8_t> packet);  // 0xBA
void HandleIgnoredPacketBB(std::span<const uint8_t> packet);  // 0xBB
void HandleVersionRequestPacket(std::span<const uint8_t> packet);  // 0xBD
void HandleVersionProbePacket(std::span<const uint8_t> packet);  // 0xBE
void HandleViewRangePacket(std::span<const uint8_t> packet);  // 0xC8
void HandleIgnoredPacketC9(std::span<const uint8_t> packet);  // 0xC9
void HandleIgrMessagePacket(std::span<const uint8_t> packet);  // 0xCE
// The game-room session a 0xCE names, its texts cut to their fields and
// cleaned; nullopt for a packet too short for its fixed fields and host.
struct CIgrSession;
std::optional<CIgrSession> ReadIgrMessage(std::span<const uint8_t> packet);
void HandleTransferLogPacket(std::span<const uint8_t> packet);  // 0xDB
// Reads nothing, does nothing.
void HandleEmptyPacketCD(std::span<const uint8_t> packet);  // 0xCD

// Sub-commands of 0xBF that their features read themselves.
void HandlePartyMessagePacket(std::span<const uint8_t> packet);  // 0xBF 0x06
