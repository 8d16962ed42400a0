// Client packet builders: the only code that writes client packet bytes.
//
// A Build* function fills the PacketBuffer it is given and sends nothing;
// the caller hands it to SendToMainConnection. A Send* function builds into
// a buffer of its own and sends it. Fixed-size text fields are NUL-padded
// and cut to their field size; integers go out big-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

class PacketBuffer;

// The creation choices of the character-creation screens (0x00).
struct CreateCharacterChoices {
  std::string_view name;
  uint8_t flags = 0;  // bits 0 and 1: the two body-kind choices
  uint8_t stats[3] = {};
  uint8_t skillIds[3] = {};
  uint8_t skillValues[3] = {};
  uint16_t appearance[7] = {};  // values 1..7 in packet order (4 and 5 may be zeroed)
  uint8_t shardIndex = 0;
  uint8_t startCity = 0xFF;
  uint32_t slot = 0;
  uint32_t localIp = 0;
};

void BuildCreateCharacter(PacketBuffer& p, const CreateCharacterChoices& c,
                          std::span<const uint8_t, 30> loginBlock);
void BuildLogoutNotice(PacketBuffer& p);
void BuildMoveRequest(PacketBuffer& p, uint8_t direction, uint8_t sequence, uint32_t fastWalkKey);
void BuildAttackRequest(PacketBuffer& p, uint32_t serial);
void BuildUseRequest(PacketBuffer& p, uint32_t serial);
void BuildPickUpRequest(PacketBuffer& p, uint32_t serial, uint16_t amount);
void BuildDropItem(PacketBuffer& p, uint32_t serial, uint16_t x, uint16_t y, uint8_t z,
                   uint32_t container);
void BuildLookRequest(PacketBuffer& p, uint32_t serial);
void BuildTextCommand(PacketBuffer& p, uint8_t type, std::string_view text);
void BuildPageQueueCommand(PacketBuffer& p, std::string_view pageId, std::string_view command,
                           std::u16string_view text1, std::u16string_view text2);
void BuildEquipRequest(PacketBuffer& p, uint32_t item, uint8_t layer, uint32_t mobile);
void BuildResyncRequest(PacketBuffer& p);
void BuildDeathScreenReply(PacketBuffer& p, uint8_t action);
void BuildStatusRequest(PacketBuffer& p, uint8_t type, uint32_t serial);
void BuildSkillLock(PacketBuffer& p, uint16_t skill, uint8_t lock);

struct BuyLine {
  uint8_t layer = 0;
  uint32_t serial = 0;
  uint16_t amount = 0;
};
void BuildBuyItems(PacketBuffer& p, uint32_t vendor, uint8_t flag, std::span<const BuyLine> lines);
void BuildMapPinCommand(PacketBuffer& p, uint32_t map, uint8_t action, uint8_t pin, int32_t gumpX,
                        int32_t gumpY);
void BuildPlayCharacter(PacketBuffer& p, std::string_view name,
                        std::span<const uint8_t, 30> loginBlock, uint32_t slot, uint32_t localIp);
void BuildBookPageRequest(PacketBuffer& p, uint32_t book, uint16_t page);
// Lines are UTF-16; each goes out as UTF-8 of at most 239 bytes with a NUL.
// Without a book (serial 0) only the packet is begun.
void BuildBookPageText(PacketBuffer& p, uint32_t book, uint16_t page,
                       std::span<const std::u16string_view> lines);
void BuildTargetResponse(PacketBuffer& p, uint8_t type, uint32_t cursorId, uint8_t cursorFlag,
                         uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic);
void BuildSecureTradeAction(PacketBuffer& p, uint8_t action, uint32_t container, uint32_t value);
void BuildBulletinRequest(PacketBuffer& p, uint8_t action, uint32_t board, uint32_t message);
void BuildBulletinPost(PacketBuffer& p, uint8_t action, uint32_t board, uint32_t replyTo,
                       std::u16string_view subject, std::span<const std::u16string_view> lines);
void BuildWarModeRequest(PacketBuffer& p, uint8_t war, std::span<const uint8_t, 3> kept);
void BuildPing(PacketBuffer& p, uint8_t value);
void BuildRenameRequest(PacketBuffer& p, uint32_t serial, std::string_view name);
void BuildMenuChoice(PacketBuffer& p, uint32_t menu, uint16_t menuId, uint16_t index,
                     uint16_t graphic, uint16_t hue);
void BuildAccountLogin(PacketBuffer& p, std::string_view account, std::string_view password,
                       uint8_t flag);
void BuildDeleteCharacter(PacketBuffer& p, std::string_view password, uint32_t slot,
                          uint32_t localIp);
void BuildGameServerLogin(PacketBuffer& p, uint32_t key, std::string_view account,
                          std::string_view password);
void BuildBookHeader(PacketBuffer& p, uint32_t book, std::string_view title,
                     std::string_view author);
void BuildHuePickerReply(PacketBuffer& p, uint32_t item, uint16_t pickerId, uint16_t hue);
void BuildNameRequest(PacketBuffer& p, uint32_t serial);
void BuildPromptReply(PacketBuffer& p, uint32_t serial, uint32_t promptId, uint32_t type,
                      std::string_view text);
void BuildHelpRequest(PacketBuffer& p, uint8_t value, std::string_view text);

struct SellLine {
  uint32_t serial = 0;
  uint16_t amount = 0;
};
void BuildSellItems(PacketBuffer& p, uint32_t vendor, std::span<const SellLine> lines);
void BuildSelectServer(PacketBuffer& p, uint16_t index);
void BuildTipRequest(PacketBuffer& p, uint16_t tip, uint8_t direction);
// 0xB8 mode 0: asks for a character's profile.
void RequestProfile(PacketBuffer& p, uint32_t serial);
// 0xB8 mode 1: the player's changed biography, kind 1, its unit count and
// its units big-endian, no terminator (at most 0xFFFF units go out).
void BuildProfileUpdate(PacketBuffer& p, uint32_t serial, std::u16string_view biography);
void BuildGumpTextEntryReply(PacketBuffer& p, uint32_t serial, uint16_t id, uint8_t button,
                             std::string_view text);
void BuildObjectHelpRequest(PacketBuffer& p, uint32_t serial, uint8_t flag,
                            std::string_view language);
// The text goes out as stored (memory order), without a terminator.
void BuildUnicodePromptReply(PacketBuffer& p, uint32_t serial, uint32_t promptId, uint32_t type,
                             std::string_view language, std::u16string_view text);
void BuildMapBlockReport(PacketBuffer& p, uint32_t block, std::span<const uint8_t, 196> land);
void BuildViewRange(PacketBuffer& p, uint8_t range);
void BuildAccountLoginIgr(PacketBuffer& p, std::string_view account, std::string_view password,
                          uint8_t flag, std::span<const uint8_t, 16> roomBlock);
void BuildBookHeaderLong(PacketBuffer& p, uint32_t book, std::string_view title,
                         std::string_view author);
// Starts 0xD9 for the metrics code, which writes the report after it.
void BuildMetricsPacketWrapper(PacketBuffer& p, std::span<const uint8_t> report);

// 0xBF: the id and the u16 sub-command; the caller appends the rest.
void BeginExtendedCommand(PacketBuffer& p, uint16_t sub);

// 0xD7 argument kinds; a list ends with kObjectArgEnd.
enum ObjectArgType : int32_t {
  kObjectArgEnd = -1,
  kObjectArgU32 = 0,
  kObjectArgText = 2,
  kObjectArgRecord = 3,
};
struct ObjectArgRecord {
  uint16_t a = 0;
  uint16_t b = 0;
  uint8_t c = 0;
};
struct ObjectArg {
  int32_t type = kObjectArgEnd;
  uint32_t value = 0;               // type 0
  std::u16string_view text;         // type 2
  const ObjectArgRecord* record = nullptr;  // type 3
};
// Arguments are read up to the first kObjectArgEnd (or the span's end).
void BuildObjectCommand(PacketBuffer& p, uint32_t serial, uint16_t command,
                        std::span<const ObjectArg> args = {});

// The open-chat request 0xB5 with a chat name (empty: the server asks; cut
// at 30 units); false when nothing was built.
bool BuildOpenChatRequest(PacketBuffer& packet, const char16_t* name);

// ---- 0xBF sending functions ---------------------------------------------------

void SendPartyAddMember(uint32_t serial);
void SendPartyRemoveMember(uint32_t serial);
// Texts longer than 116 (private) or 118 (public) units are cut.
void SendPartyPrivateMessage(uint32_t serial, std::u16string_view text);
void SendPartyPublicMessage(std::u16string_view text);
void SendPartyCanLoot(uint8_t allow);
void SendPartyAccept(uint32_t leader, uint8_t allowLooting);
void SendPartyDecline(uint32_t leader);
void SendPointerArrowClick(uint8_t button);
void SendWrestleDisarmRequest();
void SendWrestleStunRequest();
void SendCloseStatusBar(uint32_t serial);
