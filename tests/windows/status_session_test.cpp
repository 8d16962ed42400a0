// The status windows and the party window against a scripted shard in the
// game phase: the full status, the stat locks and a party list arrive and
// the windows follow; clicks on a lock, a kick button, the loot box and a
// bar group reach the shard. The headless frame shows the windows, checked
// pixel by pixel and kept as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/hues.h"
#include "core/options.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/packets.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/font_writer.h"
#include "tests/support/image_check.h"
#include "tests/support/login_reset.h"
#include "tests/world/world_fixture.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/party.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/world_objects.h"
#include "tests/support/test_output.h"

namespace {

using worldtest::Body;
using Bytes = std::vector<uint8_t>;

// Each art is registered in one solid colour, so a single pixel of the frame tells which art was
// drawn there.
constexpr uint32_t kPlayer = 0x00001234, kAnn = 0x00002001, kBob = 0x00002002;
constexpr uint16_t kFull = 0x0101, kBar = 0x0303, kEmpty = 0x0404, kHits = 0x0505,
                   kRow = 0x2A2A, kText = 0x7FFF;

// Builds a complete packet from its id and body. Variable-length packets get a two-byte length
// after the id, high byte first, that counts the id and itself: a 9-byte body gives 12, sent as 00
// 0C.
Bytes Wire(uint8_t id, const Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    const size_t n = body.b.size() + 3;
    p.push_back(uint8_t(n >> 8));
    p.push_back(uint8_t(n));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}

// Body of a 0x11 packet. The fields are read by position, so order and widths must stay as they
// are; the test reads back 61 as strength and 8 and 14 as the damage range.
Body Status(uint32_t serial, const char* name, uint16_t hits, uint16_t hitsMax) {
  Body b;
  b.u32(serial);
  // The name always takes 30 bytes: snprintf cuts a longer one to 29 characters and the rest stays
  // zero.
  char field[30] = {};
  std::snprintf(field, sizeof field, "%s", name);
  for (char c : field) b.u8(uint8_t(c));
  b.u16(hits).u16(hitsMax).u8(0).u8(4);
  b.u8(0).u16(61).u16(62).u16(63).u16(20).u16(30).u16(40).u16(50).u32(7777);
  b.u16(11).u16(99).u16(260).u8(2).u8(5);
  b.u16(12).u16(13).u16(uint16_t(-4)).u16(15).u16(16).u16(8).u16(14).u32(500);
  return b;
}

// Compares whole packets byte for byte, in whatever order they came. It doesn't notice duplicates,
// so a test that needs "once" must check the count as well.
bool Contains(const std::vector<Bytes>& packets, const Bytes& wanted) {
  for (const Bytes& p : packets)
    if (p == wanted) return true;
  return false;
}

// Joins three parts: a headless display whose last frame can be read, windows drawn from
// registered solid art, and a direct link to a scripted shard. Tests deliver packets to change the
// client's state, and read back what the client sent.
class StatusSession : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(800, 600);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    testdata::ClearRegisteredArt();
    testdata::RegisterSolidGumpArt(kStatusFullArt, 410, 180, kFull);
    // The height of 60 decides where a docked bar lands: one under a bar at y 20 belongs at y 80.
    for (int32_t art : {2051, 2055, 2052}) testdata::RegisterSolidGumpArt(art, 150, 60, kBar);
    testdata::RegisterSolidGumpArt(2053, 114, 11, kEmpty);
    // The hits strip is 109 pixels wide, the number behind the pixel checks on the bars.
    for (int32_t art : {2054, 2056, 2057, 40, 41}) testdata::RegisterSolidGumpArt(art, 109, 11, kHits);
    for (int32_t art : {2435, 2437, 2092, 30008, 2360, 2361, 2362})
      testdata::RegisterSolidGumpArt(art, 10, 10, uint16_t(0x1000 + art % 100));
    for (int32_t art : {202, 203, 4002, 4009, 4008, 4010, 4014, 4015, 4016, 4017, 4018, 4019,
                        4029, 4030, 4031, 247, 248, 249})
      testdata::RegisterSolidGumpArt(art, 20, 20, uint16_t(0x0400 + art % 512));
    testdata::RegisterSolidGumpArt(1141, 300, 22, kRow);
    for (int32_t i = 0; i < 9; ++i) testdata::RegisterSolidGumpArt(2600 + i, 10, 10, 0x2222);
    const auto font = testdata::MakeBlockAsciiFont([](int) { return 5; }, 10, 0, kText);
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font}));
    LoadHues();
    // The test opens its status windows through the factory, which needs this creator; TearDown
    // removes the registration again.
    RegisterStatusWindowCreator();
    ClearStatusBarSlots();
    // Party members and bar slots are static and outlive a test, so they are emptied here and
    // again in TearDown.
    CPartyTable::ClearMembers();
    CPartyTable::playerLeads = true;
    CPartyTable::allowLooting = false;
    g_PartyLootStateSeen = 1;
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  // The windows go first, then the link, and the world they show last. The tooltip option is put
  // back on because SetUp turned it off for the whole process.
  void TearDown() override {
    ShutdownGumpSystem();
    link.reset();
    InWorldFlag = false;
    ClearGumpFactoryRegistrations();
    CPartyTable::ClearMembers();
    ClearStatusBarSlots();
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    WorldTest::TearDown();
    login_test::ResetLoginState();
    SetBoolOption(u"UseToolTips", true);
  }
  // Flushes first, so that packets still queued on the client's side are counted. The result
  // covers what arrived since the last ClearReceived.
  std::vector<Bytes> Sent(uint8_t id) {
    link->Flush();
    return link->Received(id);
  }
  // Calls the window's handlers directly with coordinates inside it, so its place on the screen
  // and what covers it don't matter.
  static void Click(CGump* g, int32_t x = 2, int32_t y = 2) {
    g->HandleLeftButtonDown(x, y);
    g->HandleLeftButtonUp(x, y);
  }
  // More than drawing: a changed loot box is sent to the shard only with the next frame, so the
  // test uses this to trigger it.
  static void Present() { RedrawScreenRect(ScreenRect{0, 0, 800, 600}, 1); }
  static uint16_t At(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  // The display gives no height here, so it is worked out from the pixel count: 480000 pixels at
  // width 800 make 600 rows.
  static GumpImage Frame() {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    GumpImage out(uint16_t(d->LastFrameWidth()),
                  uint16_t(d->LastFrame().size() / size_t(d->LastFrameWidth())));
    out.pixels = d->LastFrame();
    return out;
  }
  std::unique_ptr<shard::DirectShardLink> link;
};

// One long test because every step builds on the state left by the one before. Deliver takes a
// condition along with the packet, so each step goes on only once the client shows the effect.
TEST_F(StatusSession, StatusLocksPartyAndBarsAgainstTheShard) {
  // 1. The player and two mobiles.
  ASSERT_TRUE(link->Deliver(
      Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(1000).u16(1000).u16(0).u8(4).u8(0)
                     .u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0)),
      [] { return g_PlayerObject != nullptr && g_PlayerObject->placed; }));
  InWorldFlag = true;
  // Ann and Bob differ only in serial and so share a notoriety, which is why their bars must later
  // come out in the same hue.
  for (uint32_t s : {kAnn, kBob})
    ASSERT_TRUE(link->Deliver(
        Wire(0x78, Body{}.u32(s).u16(400).u16(1001).u16(1000).u8(0).u8(2).u16(0).u8(0).u8(1)
                       .u32(0)),
        [s] { return FindObjectBySerial(s) != nullptr; }));

  // 2. The factory opens the player's full window; 0x11 fills it.
  CGump* opened = OpenGumpByArtId(g_PlayerObject, 8, nullptr, 0, 1);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->IsStatusGump());
  auto* full = static_cast<CStatusGump*>(opened);
  // The player's window opens in full, while those of other mobiles open as bars.
  EXPECT_EQ(full->minimized, 0);
  ASSERT_TRUE(link->Deliver(Wire(0x11, Status(kPlayer, "Hero", 30, 60)),
                            [&] { return full->status.strength == 61; }));
  EXPECT_STREQ(full->status.name, "Hero");
  EXPECT_EQ(full->status.damageMin, 8);
  EXPECT_EQ(full->status.damageMax, 14);
  EXPECT_EQ(OpenGumpByArtId(g_PlayerObject, 8, nullptr, 0, 1), full);  // raised, not made again

  // 3. The lock states show the lock buttons; a click on lock 0 is heard.
  EXPECT_EQ(full->lockButtons[0]->visible, 0);
  ASSERT_TRUE(link->Deliver(
      Wire(0xBF, Body{}.u16(0x19).u8(2).u32(kPlayer).u8(0).u8(0x00)),
      [&] { return full->lockButtons[0]->visible == 1; }));
  link->ClearReceived();
  Click(full->lockButtons[0]);
  // The packet names stat 0 and the new state 1: the delivered locks were all 0, and one click
  // moves the lock a step on.
  EXPECT_TRUE(Contains(Sent(0xBF), Bytes{0xBF, 0x00, 0x07, 0x00, 0x1A, 0x00, 0x01}));

  // 4. The party list: the player first, Ann second.
  CPartyGump* party = OpenPartyGump();
  ASSERT_TRUE(link->Deliver(
      Wire(0xBF, Body{}.u16(0x06).u8(1).u8(2).u32(kPlayer).u32(kAnn)),
      [] { return CPartyTable::members[1].serial == kAnn; }));
  EXPECT_EQ(CPartyTable::members[0].serial, kPlayer);
  EXPECT_TRUE(CPartyTable::playerLeads);
  CButtonGump* kick2 = nullptr;
  int32_t kicks = 0;
  for (CGump* c = party->firstChild; c; c = c->next)
    if (c->IsButtonGump()) {
      auto* b = static_cast<CButtonGump*>(c);
      // The comparison adds 0 or 1. Kick buttons have ids 20 to 29, one for each of ten rows
      // whether filled or not, so row 2 is id 21.
      kicks += b->idValue >= 20 && b->idValue <= 29;
      if (b->idValue == 21) kick2 = b;
    }
  EXPECT_EQ(kicks, 10);
  ASSERT_NE(kick2, nullptr);

  // 5. Kick row 2.
  link->ClearReceived();
  Click(kick2);
  EXPECT_TRUE(Contains(Sent(0xBF), (Bytes{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x02, 0x00, 0x00, 0x20,
                                          0x01})));
  // No answer from the shard was delivered, so the click itself takes Ann out of the table.
  EXPECT_EQ(CPartyTable::FindMember(kAnn), -1);

  // 6. The loot box and one frame.
  Present();
  // Cleared after a first frame, so that anything this frame sent isn't taken for the effect of
  // the click.
  link->ClearReceived();
  Click(party->lootCheckBox);
  EXPECT_EQ(party->lootCheckBox->checked, 1);
  EXPECT_TRUE(Sent(0xBF).empty());
  Present();
  EXPECT_TRUE(Contains(Sent(0xBF), (Bytes{0xBF, 0x00, 0x07, 0x00, 0x06, 0x06, 0x01})));

  // 7. Bars of the two mobiles through the factory; Bob dropped on Ann
  // docks below her.
  auto* ann = static_cast<CStatusGump*>(OpenGumpByArtId(FindObjectBySerial(kAnn), 8, nullptr, 0, 1));
  auto* bob = static_cast<CStatusGump*>(OpenGumpByArtId(FindObjectBySerial(kBob), 8, nullptr, 0, 1));
  ASSERT_NE(ann, nullptr);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(ann->minimized, 1);
  ASSERT_TRUE(link->Deliver(Wire(0x11, Status(kAnn, "Ann", 5, 10)),
                            [&] { return ann->status.hits == 5; }));
  ASSERT_TRUE(link->Deliver(Wire(0x11, Status(kBob, "Bob", 10, 10)),
                            [&] { return bob->status.hits == 10; }));
  ann->x = 20, ann->y = 20;
  bob->x = 300, bob->y = 300;
  bob->HandleLeftButtonDown(10, 10);
  // Coordinates are relative to Bob's corner at (300, 300). The pointer goes to (30, 30) on the
  // screen, and as he was gripped at (10, 10), his corner comes to (20, 20), right on Ann.
  bob->HandleCapturedMouseMove(10 + 20 - 300, 10 + 20 - 300);
  bob->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(bob->x, 20);
  EXPECT_EQ(bob->y, 80);
  // The bar that was dropped on heads the group, and its bottom link leads to the next one down.
  EXPECT_EQ(bob->group, ann);
  EXPECT_EQ(ann->bottom, bob);

  // The frame: the full window, the two docked bars and the party window.
  full->x = 0, full->y = 420;
  party->x = 390, party->y = 0;
  Present();
  // Ann's hits (5 of 10: 54 of 109 pixels) at y 38 of her bar.
  EXPECT_EQ(At(20 + 34, 20 + 38 + 5), kHits);
  // 5 * 109 / 10 is 54 in whole numbers, so columns 0 to 53 are filled and column 54 is the first
  // empty one.
  EXPECT_EQ(At(20 + 34 + 53, 20 + 38 + 5), kHits);
  EXPECT_EQ(At(20 + 34 + 54, 20 + 38 + 5), kEmpty);
  // Bob's bar right below (both bars hued by notoriety), full.
  EXPECT_NE(At(20 + 1, 80 + 1), 0);
  // Hueing changes the art's colour, so the bars are compared with each other and not with kBar.
  EXPECT_EQ(At(20 + 1, 80 + 1), At(20 + 1, 20 + 1));
  EXPECT_EQ(At(20 + 34 + 108, 80 + 38 + 5), kHits);
  // The full window's art, and the row art of slot 1 in the party window.
  EXPECT_EQ(At(1, 420 + 1), kFull);
  // The 300-pixel row is centred in a width of 450, then moved 45 right: 390 + 75 + 45 = 510. Slot
  // 1 lies one step of 25 below 50, at y 75.
  const int32_t rowX = 390 + (450 - 300) / 2 + 45, rowY = 50 + 25;
  EXPECT_EQ(At(rowX + 1, rowY + 1), kRow);
  const std::string outDir = testsupport::TestOutputDir();
  EXPECT_TRUE(testdata::WritePng555(outDir + "/status_windows.png", Frame()));

  // A right-click on Bob closes both bars, each heard once.
  link->ClearReceived();
  // Taken before the click, because both bars are gone after it and their pointers can't be used.
  GumpHandle annHandle(ann), bobHandle(bob);
  bob->HandleRightButtonUp(1, 1);
  EXPECT_EQ(annHandle.Get(), nullptr);
  EXPECT_EQ(bobHandle.Get(), nullptr);
  const std::vector<Bytes> sent = Sent(0xBF);
  EXPECT_TRUE(Contains(sent, (Bytes{0xBF, 0x00, 0x09, 0x00, 0x0C, 0x00, 0x00, 0x20, 0x01})));
  EXPECT_TRUE(Contains(sent, (Bytes{0xBF, 0x00, 0x09, 0x00, 0x0C, 0x00, 0x00, 0x20, 0x02})));
  // With both packets found above, a total of two proves that neither was sent twice.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_FALSE(link->Shard().Broken());
}

}  // namespace
