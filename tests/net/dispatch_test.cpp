// The packet switch: every id to its handler, the secondary-shard filter,
// the three ways of losing a connection and the keep-alive.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "tests/support/shown_messages.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "handlers/packet_handlers.h"
#include "view/speech.h"
#include "net/packets.h"
#include "net/shards.h"
#include "services/chat.h"
#include "services/page_queue.h"
#include "platform/clock.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "tools/mahjong.h"
#include "ui/dialogs.h"
#include "windows/game_windows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One expected pairing, compared by function pointer with what FindPacketHandler returns for the
// id.
struct OwnRow {
  uint8_t id;
  PacketHandlerFn handler;
};
// The expected switch, kept apart from the real one so that a change to either shows up. An id
// missing here must have no handler, so a new case in the switch needs a row too. Some handlers
// serve two ids, such as 0x73 and 0xB5, and the order of the rows has no effect.
const OwnRow kOwn[] = {
    {0xB8, &HandleProfileReply},
    {0xC3, &HandleGmQueueEntryMessage},
    {0xCB, &HandleGmQueueCountMessage},
    {0xDA, &HandleMahjongPacket},
    {0x3B, &HandleBuyFinishedPacket},
    {0x56, &HandleMapPinPacket},
    {0xDF, &PacketManager::HandlePacket},
    {0x66, &HandleBookPagesPacket},
    {0x6F, &HandleSecureTradePacket},
    {0x71, &HandleBulletinBoardPacket},
    {0x74, &HandlePriceListPacket},
    {0x90, &HandleMapGumpPacket},
    {0x93, &HandleBookHeaderPacket},
    {0x9E, &HandleSellListPacket},
    {0xD4, &HandleBookHeaderLongPacket},
    {0x3E, &HandleIgnoredPacket3E},
    {0x3F, &HandleStaticsBlockUpdatePacket},
    {0x40, &HandleMapBlockUpdatePacket},
    {0x41, &HandleTileDataUpdatePacket},
    {0x42, &HandleArtUpdatePacket},
    {0x43, &HandleBlockUpdate43Packet},
    {0x44, &HandleBlockUpdate44Packet},
    {0x45, &HandleIgnoredPacket45},
    {0x57, &HandleRegionDataPacket},
    {0x5B, &HandleStoredBytesPacket},
    {0x69, &HandleIgnoredPacket69},
    {0x6A, &HandleIgnoredPacket69},
    {0x73, &HandlePingReplyPacket},
    {0x81, &HandleCharacterListOldPacket},
    {0x92, &HandleMultiUpdatePacket},
    {0x94, &HandleSkillEntryUpdatePacket},
    {0xB5, &HandlePingReplyPacket},
    {0xB7, &HandleObjectHelpTextPacket},
    {0xB9, &HandleFeatureFlagsPacket},
    {0xBA, &HandlePointerArrowPacket},
    {0xBB, &HandleIgnoredPacketBB},
    {0xBD, &HandleVersionRequestPacket},
    {0xBE, &HandleVersionProbePacket},
    {0xC8, &HandleViewRangePacket},
    {0xC9, &HandleIgnoredPacketC9},
    {0xCA, &HandleIgnoredPacketC9},
    {0xCE, &HandleIgrMessagePacket},
    {0xDB, &HandleTransferLogPacket},
    {0x15, &HandleFollowMessagePacket},
    {0x1C, &HandleAsciiMessagePacket},
    {0x39, &HandleGroupMessagePacket},
    {0x53, &HandleLoginErrorPacket},
    {0xAE, &HandleUnicodeSpeechPacket},
    {0xC1, &HandleLocalizedMessagePacket},
    {0xCC, &HandleLocalizedAffixMessagePacket},
    {0xB2, &HandleChatPacket},
    {0xB3, &HandleChatColoredLinePacket},
    {0x1A, &HandleWorldItemPacket},
    {0x1B, &HandleLoginConfirmPacket},
    {0x1D, &HandleDeleteObjectPacket},
    {0x20, &HandlePlayerUpdatePacket},
    {0x21, &HandleMoveRejectPacket},
    {0x22, &HandleMoveAckPacket},
    {0x38, &HandlePathfindPacket},
    {0x55, &HandleLoginCompletePacket},
    {0x76, &HandleServerChangePacket},
    {0x77, &HandleMobileMovingPacket},
    {0x78, &HandleIncomingMobilePacket},
    {0x97, &HandleForcedWalkPacket},
    {0xD2, &HandlePlayerUpdateExtPacket},
    {0xD3, &HandleIncomingMobileExtPacket},
    {0xD0, &HandleConfigFilePacket},
    {0xD1, &HandleLogoutOkPacket},
    {0x82, &HandleLoginRefusedPacket},
    {0x85, &HandleDeleteResultPacket},
    {0x86, &HandleCharacterListUpdatePacket},
    {0x88, &HandleOpenPaperdollPacket},
    {0x8B, &HandleSignGumpPacket},
    {0x8C, &HandleRelayPacket},
    {0x98, &HandleNameReplyPacket},
    {0x9A, &HandleAsciiPromptPacket},
    {0xA5, &HandleOpenWebPagePacket},
    {0xA6, &HandleTipWindowPacket},
    {0xA8, &HandleServerListPacket},
    {0xA9, &HandleCharacterListPacket},
    {0xAA, &HandleAttackTargetPacket},
    {0xAB, &HandleStringQueryPacket},
    {0xAF, &HandleMobileDeathPacket},
    {0xC2, &HandleUnicodePromptPacket},
    {0xC6, &HandleEnableMapCheckPacket},
    {0xCD, &HandleEmptyPacketCD},
    {0x23, &HandleDragEffectPacket},
    {0x24, &HandleOpenContainerPacket},
    {0x25, &HandleContainerAddItemPacket},
    {0x27, &HandlePickUpRejectPacket},
    {0x28, &HandleDragClearPacket},
    {0x29, &HandleDropAcceptedPacket},
    {0x2E, &HandleEquipItemPacket},
    {0x3C, &HandleContainerContentsPacket},
    {0x89, &HandleCorpseEquipmentPacket},
    {0x0B, &HandleDamagePacket},
    {0x11, &HandleStatusInfoPacket},
    {0x16, &HandleMobileFlagListPacket},
    {0x17, &HandleMobileFlagUpdatePacket},
    {0x2C, &HandleDeathScreenPacket},
    {0x2D, &HandleMobileAttributesPacket},
    {0x2F, &HandleFightNoticePacket},
    {0x30, &HandleAttackedPacket},
    {0x3A, &HandleSkillsPacket},
    {0x72, &HandleWarModePacket},
    {0xA1, &HandleHitsUpdatePacket},
    {0xA2, &HandleManaUpdatePacket},
    {0xA3, &HandleStaminaUpdatePacket},
    {0xBF, &HandleExtendedCommandPacket},
    {0x31, &HandleSerialListBPacket},
    {0xC4, &HandleObjectFlagPacket},
    {0xD6, &HandlePropertyListPacket},
    {0xD8, &HandleHouseDesignPacket},
    {0xDC, &HandlePropertyRevisionPacket},
    {0xDE, &HandleSerialListAPacket},
    {0x4E, &HandleObjectLightPacket},
    {0x4F, &HandleGlobalLightPacket},
    {0x54, &HandleSoundPacket},
    {0x65, &HandleWeatherPacket},
    {0x6D, &HandleMusicPacket},
    {0x6E, &HandleMobileAnimationPacket},
    {0x70, &HandleEffectPacket},
    {0x7B, &HandleSequencePacket},
    {0xBC, &HandleSeasonPacket},
    {0xC0, &HandleHuedEffectPacket},
    {0xC7, &HandleParticleEffectPacket},
    {0x6C, &HandleTargetCursorPacket},
    {0x7C, &HandleListMenuPacket},
    {0x95, &HandleHuePickerPacket},
    {0x99, &HandleMultiTargetPacket},
    {0xB0, &HandleGenericGumpPacket},
    {0xB4, &HandleTargetMultiListPacket},
    {0xDD, &HandleCompressedGumpPacket},
};

// The smallest packet of an id as framing hands it over.
Bytes MinimalPacket(uint8_t id) {
  const uint16_t table = PacketTableLength(id);
  // Three cases: a variable-length id gets just its three-byte header, an id with table length 0
  // gets the id byte alone, and a fixed-length id gets its full table length filled with zeros.
  const size_t length = table == kVariablePacketLength ? 3 : (table == 0 ? 1 : table);
  Bytes p(length, 0);
  p[0] = id;
  // The length field counts the header itself, so an empty variable packet says 3.
  if (table == kVariablePacketLength) StoreHostU16(p.data() + 1, 3);
  return p;
}

// The main connection, the shard list and the loss countdown are globals, so the login state is
// reset on both sides of each test.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { login_test::ResetLoginState(); }
  void TearDown() override { login_test::ResetLoginState(); }
};

// Walks all 256 ids: those in kOwn must resolve to their row's handler, the rest must resolve to
// null.
TEST_F(Dispatch, EveryListedIdReachesItsHandlerAndOthersDoNothing) {
  CreateMainConnection();
  auto* main = static_cast<CGameConnection*>(GetMainConnection());
  std::set<unsigned> listed;
  for (const OwnRow& row : kOwn) {
    listed.insert(row.id);
    EXPECT_EQ(FindPacketHandler(row.id), row.handler) << std::hex << int(row.id);
  }
  // The hold request is the switch's own; 0x0E and 0x35 only pass the filter.
  for (unsigned id = 0; id < 256; ++id) {
    if (listed.count(id) != 0) continue;
    SCOPED_TRACE(id);
    EXPECT_EQ(FindPacketHandler(static_cast<uint8_t>(id)), nullptr);
    // Sending the packet as well shows that the whole path copes with an id that has no handler.
    // The byte after 0x33 is zero here, so no hold is started.
    main->HandlePacket(MinimalPacket(static_cast<uint8_t>(id)));
  }
}

// Checks the filter twice for each id: by asking PassesSecondaryShardFilter directly, and by its
// effect on the counters of a connection that received the packet.
TEST_F(Dispatch, SecondaryShardInPlayPassesExactlyTwelveIdsUncountedOtherwise) {
  // Nine of these have a row in kOwn; 0x0E, 0x33 and 0x35 do not, yet they must still pass and be
  // counted.
  const std::set<unsigned> passed = {0x0E, 0x1B, 0x33, 0x35, 0x73, 0x8C,
                                     0xA9, 0xBD, 0xBE, 0xBF, 0xC3, 0xCB};
  CreateMainConnection();
  CGameConnection second;
  // The filter under test applies to a connection in play that is not the main one, so the main
  // connection is created first and this one is put in game mode.
  second.SetGameMode(true);
  for (unsigned id = 0; id < 256; ++id) {
    const uint8_t b = static_cast<uint8_t>(id);
    EXPECT_EQ(PassesSecondaryShardFilter(b), passed.count(id) != 0) << id;
    second.HandlePacket(MinimalPacket(b));
  }
  std::set<unsigned> counted;
  // A filtered packet leaves no entry in the statistics, so the set of counted ids must equal the
  // passed set exactly.
  for (const auto& [id, entry] : second.ReceivedStats().ById()) counted.insert(id);
  EXPECT_EQ(counted, passed);

  // The same packets on the main connection are counted and handled; ids of
  // 0xE0 and above count with length 1.
  auto* main = static_cast<CGameConnection*>(GetMainConnection());
  // 0xB8 is not among the twelve, so counting it here shows that the main connection skips the
  // filter.
  main->HandlePacket(MinimalPacket(0xB8));
  main->HandlePacket(MinimalPacket(0xF0));
  EXPECT_EQ(main->ReceivedStats().ById().at(0xF0).bytes, 1u);
  // Exactly two also means that the 256 packets given to the second connection were not added to
  // the main one.
  EXPECT_EQ(main->ReceivedTotals().Packets(), 2u);
}

// The zero byte goes first: sent after the other packet, it would meet a connection that is
// already holding and the check would prove nothing.
TEST_F(Dispatch, HoldRequestHoldsOnlyWithANonZeroByte) {
  CreateMainConnection();
  auto* main = static_cast<CGameConnection*>(GetMainConnection());
  main->HandlePacket(Bytes{0x33, 0x00});
  EXPECT_FALSE(main->Receiver().IsHolding());
  main->HandlePacket(Bytes{0x33, 0x01});
  EXPECT_TRUE(main->Receiver().IsHolding());
}

// A shard entry holding a fresh connection.
ShardEntry* AddEntry(const char* name, CConnection* c) {
  auto* e = new ShardEntry();
  e->name = name;
  e->connection = c;
  // Entries go to the back, so the list keeps the order of the calls, which decides which shard is
  // the first remaining one after a loss.
  g_ShardList.push_back(e);
  return e;
}

// Expects the lost entry to leave the list, the current-entry pointer to be cleared and no box to
// open, while the main shard stays.
TEST_F(Dispatch, LosingASecondaryShardRemovesItSilently) {
  CreateMainConnection();
  AddEntry("main", GetMainConnection());
  // Allocated on the heap because the loss moves the connection to the retired ones instead of
  // destroying it while its own method is still running.
  auto* second = new CGameConnection();
  ShardEntry* e = AddEntry("second", second);
  // With the notice on, a missing box shows that this path is silent, not that notices were
  // suppressed.
  g_ConnectionLossNotice = true;
  // Points at the entry about to be removed; left as it is, the pointer would refer to an entry no
  // longer in the list.
  g_CurrentShardEntry = e;
  second->OnConnectionLost("");
  ASSERT_EQ(g_ShardList.size(), 1u);
  EXPECT_EQ(g_ShardList[0]->name, "main");
  EXPECT_EQ(g_CurrentShardEntry, nullptr);
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(RetiredConnectionCount(), 1u);
}

// With another shard left, losing the main one promotes that shard's connection and shows a system
// message in place of the modal box.
TEST_F(Dispatch, LosingTheMainShardSwitchesToTheFirstRemaining) {
  testsupport::PrepareShownMessages();
  CreateMainConnection();
  // Kept in a local because GetMainConnection returns another connection after the switch.
  CConnection* main = GetMainConnection();
  ShardEntry* mainEntry = AddEntry("main", main);
  auto* second = new CGameConnection();
  AddEntry("second", second);
  g_ConnectionLossNotice = true;
  g_CurrentShardEntry = mainEntry;
  main->OnConnectionLost("");
  ASSERT_EQ(g_ShardList.size(), 1u);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Switching server!"));
  // The existing connection object becomes the main one; no new connection is made for it.
  EXPECT_EQ(GetMainConnection(), second);
  EXPECT_FALSE(HasModalBox());
}

// No entry is added to the shard list, so there is nothing to switch to. The test follows the
// countdown through one full round, first in the world and then out of it.
TEST_F(Dispatch, LosingTheLastShardTellsThePlayerAndCountsDownFrom13) {
  shard::ScriptedShard server(shard::ScriptedShard::Options{});
  CreateMainConnection();
  CConnection* main = GetMainConnection();
  // A real loopback connection is needed, since the IsOpen checks below mean nothing on a socket
  // that was never opened.
  ASSERT_TRUE(main->Connect(shard::kLoopbackIp, server.Port()));
  InWorldFlag = true;  // in the world the connection is never closed here

  // With the notice off, a loss must neither open the box nor start the countdown.
  g_ConnectionLossNotice = false;
  main->OnConnectionLost("");
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(g_ConnectionLossCountdown, 0);

  g_ConnectionLossNotice = true;
  main->OnConnectionLost("");
  EXPECT_TRUE(login_test::WaitingBoxShows("Connection lost"));
  // Remembered so that the later comparison can tell the same box from a new one with the same
  // text.
  const CGump* box = WaitingBox.Get();
  // The first loss that is shown sets the countdown to 13 and does not yet take one off.
  EXPECT_EQ(g_ConnectionLossCountdown, 13);
  EXPECT_TRUE(main->IsOpen());
  // Twelve more losses bring 13 down to 1, one short of the step that ends the round.
  for (int i = 0; i < 12; ++i) main->OnConnectionLost("");
  EXPECT_EQ(g_ConnectionLossCountdown, 1);
  // The box stays up: it is shown once.
  EXPECT_EQ(WaitingBox.Get(), box);

  // Out of the world the 13th loss closes the main connection.
  InWorldFlag = false;
  // This loss takes the last count. Out of the world that closes the connection, and the countdown
  // starts again at 13.
  main->OnConnectionLost("");
  EXPECT_EQ(g_ConnectionLossCountdown, 13);
  EXPECT_FALSE(main->IsOpen());
}

}  // namespace
