// Status windows and health bars: the bars' widths and colours, the bar
// slots and their reuse, the status bar's own buttons, the stat locks, the
// rename field, the party spell buttons, the tooltip grid, and the docking
// of bars into groups that move, clamp and close as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/session.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/net/item_fixture.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "core/window_state.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "ui/button_callbacks.h"
#include "windows/game_windows.h"
#include "windows/party.h"
#include "windows/buff_icons.h"
#include "windows/status.h"

namespace {

using namespace itemtest;
using Bytes = std::vector<uint8_t>;

// The clock the fixture installs. Time stands still until a test adds to it, so two clicks with no
// step between them fall in the same instant. The value is not set back between tests, so only
// differences in time mean anything.
std::atomic<uint32_t> g_Now{50000};
uint32_t FakeNow() { return g_Now.load(); }

// Each solid art gets its own colour, none of them 0, so that reading one pixel tells which art
// was drawn there and a blank pixel can't pass for one.
constexpr uint16_t kFull = 0x0101, kBarPlayer = 0x0202, kBarOther = 0x0303, kEmpty = 0x0404,
                   kHits = 0x0505, kPoison = 0x0606, kOther = 0x0707, kPartyBack = 0x0808,
                   kPartyBar = 0x0909, kText = 0x7FFF;

// A target gump bound to a mobile; none of the real ones exists yet.
class FakeTargetGump : public CGump {
 public:
  // ownerSerial is the link that counts: the slot test gives it a mobile's serial to keep that
  // mobile's bar from being reused.
  explicit FakeTargetGump(uint32_t serial) : CGump(0, 0, 0, nullptr, 1, 1, 1) {
    ownerSerial = serial;
  }
  bool IsTargetGump() const override { return true; }
};

// Gives each test a fake clock, a new connection, a 640 by 480 screen, solid-colour art and empty
// bar slots and party. All of these are globals, so what SetUp changes must not leak into the next
// test.
class StatusTest : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    // Kept so that TearDown can put it back; a FakeNow left installed would freeze time for later
    // tests.
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeNow;
    login_test::ResetLoginState();
    CreateMainConnection();
    SetScreenResolution(640, 480);
    testdata::ClearRegisteredArt();
    testdata::RegisterSolidGumpArt(kStatusFullArt, 410, 180, kFull);
    // 2051 and 2055 share one colour, so a check against kBarPlayer accepts either background.
    testdata::RegisterSolidGumpArt(2051, 150, 60, kBarPlayer);
    testdata::RegisterSolidGumpArt(2055, 150, 60, kBarPlayer);
    testdata::RegisterSolidGumpArt(2052, 150, 60, kBarOther);
    // The empty bar is 114 wide and the filled ones 109, so the last 5 columns show the empty art
    // even when the bar is full.
    testdata::RegisterSolidGumpArt(2053, 114, 11, kEmpty);
    testdata::RegisterSolidGumpArt(2054, 109, 11, kHits);
    testdata::RegisterSolidGumpArt(2056, 109, 11, kPoison);
    testdata::RegisterSolidGumpArt(2057, 109, 11, kOther);
    testdata::RegisterSolidGumpArt(40, 109, 11, kPartyBack);
    testdata::RegisterSolidGumpArt(41, 109, 11, kPartyBar);
    // The last two digits of the art number make the colour: 2435 gives 0x1000 + 35 and 30008
    // gives 0x1000 + 8, so the seven buttons all differ.
    for (int32_t art : {2435, 2437, 2092, 30008, 2360, 2361, 2362})
      testdata::RegisterSolidGumpArt(art, 10, 10, uint16_t(0x1000 + art % 100));
    const auto font = testdata::MakeBlockAsciiFont([](int) { return 5; }, 10, 0, kText);
    // The same font fills all four places, so positions don't depend on which font number a window
    // picks.
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font}));
    LoadHues();  // no hue file: every hue is colour 1, so hued art shows
    ClearStatusBarSlots();
    CPartyTable::ClearMembers();
    testsupport::PrepareShownMessages();
    testsupport::ClearShownMessages();
    // Releasing a dragged bar with Alt down takes it out of its group, so the key must start up.
    platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kMenu, false);
  }
  // Windows go first, while the slots, the connection, the fonts and the art they use still exist:
  // closing a bar frees its slot and sends a packet. The loop ends only because deleting a window
  // takes it off the top-level list.
  void TearDown() override {
    while (g_TopLevelHead) delete g_TopLevelHead;
    CPartyTable::ClearMembers();
    ClearStatusBarSlots();
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    login_test::ResetLoginState();
    g_ClockFn = savedClock_;
    ItemPacketTest::TearDown();
  }
  // Copies everything waiting in the main connection, so the result outlives a later ClearSent.
  // The bytes pile up, and a test that compares the whole buffer must call ClearSent first.
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  // Empties the buffer by replacing the connection, so a connection pointer taken earlier must not
  // be used afterwards.
  static void ClearSent() {
    login_test::ResetLoginState();
    CreateMainConnection();
  }
  // Steps on by one byte after a match, so overlapping matches count too: {1, 1} is found twice in
  // {1, 1, 1}.
  static size_t Count(const Bytes& hay, const Bytes& needle) {
    size_t n = 0;
    for (auto it = hay.begin();
         (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it)
      ++n;
    return n;
  }
  // The packet a closing bar sends: id 0xBF, length 9, subcommand 0x000C and the serial, high byte
  // first. Serial 0x101 ends in 00 00 01 01.
  static Bytes CloseBar(uint32_t s) {
    return {0xBF, 0x00, 0x09, 0x00, 0x0C, uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8),
            uint8_t(s)};
  }
  // Makes a top-level window, which TearDown deletes if the test has not. barForm 1 gives the
  // small bar and 0 the player's full form.
  static CStatusGump* Bar(CMobile* m, int32_t barForm = 1) {
    auto* g = new CStatusGump(m, barForm);
    g->Link(nullptr);
    return g;
  }
  // Cuts a name that is too long and always ends it with a zero. It changes only the record; the
  // window shows the name at its next Redraw.
  static void Name(CStatusGump* g, const char* name) {
    std::snprintf(g->status.name, sizeof g->status.name, "%s", name);
  }
  // Length of the unbroken run of one colour that starts at x0. It is 0 if the first pixel
  // differs, and a gap or the image's edge ends it, so a broken bar counts as too short.
  static int32_t RowRun(const GumpImage* image, int32_t x0, int32_t y, uint16_t colour) {
    int32_t n = 0;
    for (int32_t x = x0; x < image->width && image->At(x, y) == colour; ++x) ++n;
    return n;
  }
  uint32_t (*savedClock_)() = nullptr;
};

// The bar's name stands on the line that "Aq" in font 1 gives, whatever
// the name's own letters and font: font 1's "A" and "q" are 10 rows high and
// its "a" 4; font 3's glyphs are all 6 rows high.
TEST_F(StatusTest, TheBarNameStandsOnTheLineOfAqInFontOne) {
  // Builds a font whose glyphs are solid blocks, so a glyph's lowest coloured row is also its last
  // row. The table starts at the space, character 32, hence the index c - 32.
  auto glyphs = [](int32_t (*heightOf)(int32_t)) {
    testdata::AsciiFontGlyphs font{};
    for (int32_t c = 32; c < 256; ++c) {
      testdata::AsciiGlyph& g = font[size_t(c - 32)];
      g.width = 5;
      g.height = uint8_t(heightOf(c));
      g.pixels.assign(size_t(g.width) * g.height, kText);
    }
    return font;
  };
  const auto one = glyphs([](int32_t c) { return c == 'A' || c == 'q' ? 10 : 4; });
  const auto three = glyphs([](int32_t) { return 6; });
  // Fonts count from 0, so the fourth place is font 3.
  InstallAsciiFonts(testdata::EncodeAsciiFonts({one, one, one, three}));
  // The lowest row of the name's pixels (glyphs have no descent).
  auto lowestTextRow = [](const GumpImage* image, uint16_t background) {
    // Stays -1 when no text is found, which no case expects. Rows are scanned from the top, so the
    // last match is the lowest.
    int32_t lowest = -1;
    for (int32_t y = 0; y < image->height; ++y)
      for (int32_t x = 16; x < 26; ++x)
        if (image->At(x, y) != background && image->At(x, y) != 0) lowest = y;
    return lowest;
  };
  CPlayerMobile* player = MakePlayer(0x1000);
  struct Case {
    const char* what;
    uint32_t serial;
    bool party;
    uint16_t background;
    int32_t lowest;  // 4 or 14, plus 9 for "Aq" in font 1
  };
  for (const Case& c : {Case{"another mobile's bar, font 1", 0x50, false, kBarOther, 14 + 9},
                        Case{"a party member's bar, font 3", 0x51, true, 0, 4 + 9},
                        Case{"the player's party bar, font 3", 0x1000, true, 0, 4 + 9}}) {
    // Both tables are global and would carry the party of one case into the next.
    CPartyTable::ClearMembers();
    ClearStatusBarSlots();
    if (c.party) {
      // The player fills the first member place; any other serial comes second.
      CPartyTable::members[0].serial = 0x1000;
      if (c.serial != 0x1000) CPartyTable::members[1].serial = c.serial;
    }
    // The player is made once and used again, while the other cases each make a mobile of their
    // own.
    CMobile* m = c.serial == 0x1000 ? player : MakeMobile(c.serial);
    CStatusGump* bar = Bar(m, 1);
    Name(bar, "aaa");
    bar->Redraw(1);
    // In font 1 "Aq" covers rows 14 to 23 and the 4-row "aaa" must end on row 23. If the name were
    // placed by its own height it would end on row 17; in font 3, on row 9 instead of 13.
    EXPECT_EQ(lowestTextRow(bar->FrameImage(1), c.background), c.lowest) << c.what;
    delete bar;
  }
}

// ---- bars ------------------------------------------------------------------------------

TEST_F(StatusTest, BarWidthsFollowCurrentOverMaximum) {
  CStatusGump* bar = Bar(MakeMobile(0x40));
  struct Case {
    int32_t current, maximum, filled;
  };
  // Half of 109 is 54.5 and is cut to 54. A value above the maximum stops at 109, a maximum of 0
  // shows a full bar instead of dividing by it, and 0 of 100 fills nothing.
  const Case cases[] = {{50, 100, 54}, {150, 100, 109}, {5, 0, 109}, {0, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.maximum));
    // Wiped for each case, so that a longer fill from the case before can't be counted.
    std::fill(bar->FrameImage(2)->pixels.begin(), bar->FrameImage(2)->pixels.end(), 0);
    bar->DrawBar(34, 38, 109, 11, c.current, c.maximum, 2054, 0);
    // Row 42 lies inside the bar, which covers rows 38 to 48.
    EXPECT_EQ(RowRun(bar->FrameImage(2), 34, 42, kHits), c.filled);
    // The empty bar lies under the rest.
    EXPECT_EQ(bar->FrameImage(2)->At(34 + c.filled, 42), c.filled < 109 ? kEmpty : kEmpty);
  }
}

// Two sources can change the hits colour, an entry in statusMap or a bit in statusFlags. Each case
// sets just one of them, so each is shown to be enough.
TEST_F(StatusTest, HitsColourByFlagMapAndStatusFlags) {
  CMobile* m = MakeMobile(0x41);
  CStatusGump* bar = Bar(m);
  Name(bar, "Orc");
  // A full bar, so both its first and its last column carry the fill colour.
  bar->status.hits = bar->status.hitsMax = 10;
  struct Case {
    const char* what;
    // 0 stands for no entry in the map.
    int32_t kind;
    uint8_t flags;
    uint16_t colour;
  };
  const Case cases[] = {{"plain", 0, 0, kHits},         {"map kind 1", 1, 0, kPoison},
                        {"flag 0x04", 0, 0x04, kPoison}, {"map kind 2", 2, 0, kOther},
                        {"flag 0x08", 0, 0x08, kOther}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mobile is shared by the cases, so both sources are set anew each time.
    m->statusMap.clear();
    if (c.kind) m->statusMap[c.kind] = 1;
    m->statusFlags = c.flags;
    bar->Redraw(1);
    EXPECT_EQ(bar->FrameImage(2)->At(34, 42), c.colour);
    // 34 + 108 is the last of the 109 filled columns.
    EXPECT_EQ(bar->FrameImage(2)->At(34 + 108, 42), c.colour);
  }
  // The player's own bar: hits, mana and stamina at y 12, 25 and 38.
  CPlayerMobile* player = MakePlayer(0x1000);
  CStatusGump* own = Bar(player);
  Name(own, "Me");
  own->status = StatusRecord{};
  // The new record wiped the name too, so it is set again.
  Name(own, "Me");
  own->status.hits = 1, own->status.hitsMax = 2;
  own->status.mana = own->status.manaMax = 5;
  own->Redraw(1);
  // 1 of 2 hits gives 109 / 2, cut to 54. Row 16 crosses the bar that starts at 12 and row 29 the
  // one that starts at 25.
  EXPECT_EQ(RowRun(own->FrameImage(2), 34, 16, kHits), 54);
  EXPECT_EQ(RowRun(own->FrameImage(2), 34, 29, kHits), 109);
  // Frame 1 holds the background and frame 2 the bars and texts, so the two can be checked apart.
  EXPECT_EQ(own->FrameImage(1)->At(0, 0), kBarPlayer);
}

TEST_F(StatusTest, AWindowWithoutItsMobileShowsGreyAndBindsAgainWhenItReturns) {
  CMobile* m = MakeMobile(0x42);
  CStatusGump* bar = Bar(m);
  Name(bar, "Gone");
  // Drops the link as if the mobile had been removed. The serial has to change as well, because a
  // redraw looks the mobile up by serial and would bind it again.
  bar->owner = LiveRef<CWorldObject>();
  bar->ownerSerial = 0x999;  // not in the world: stays grey
  bar->Redraw(1);
  EXPECT_EQ(bar->owner.Get(), nullptr);
  // A hue changes the art's colours, so the test asks only that the pixel is neither the plain
  // colour nor blank.
  EXPECT_NE(bar->FrameImage(2)->At(34, 42), kEmpty);  // hued 972
  EXPECT_NE(bar->FrameImage(2)->At(34, 42), 0);
  EXPECT_NE(bar->FrameImage(2)->At(34 + 113, 42), 0);  // the empty bar is 114 wide
  EXPECT_NE(bar->FrameImage(1)->At(0, 0), kBarOther);  // 2052 hued 902
  // The serial comes back: the window binds the mobile and asks for its
  // status.
  ClearSent();
  bar->ownerSerial = 0x42;
  bar->Redraw(1);
  EXPECT_EQ(bar->owner.Get(), m);
  // The status request: id 0x34, the fixed four-byte pattern, type 4 for status, then the serial.
  EXPECT_EQ(Sent(), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x00, 0x00, 0x00, 0x42}));
}

TEST_F(StatusTest, PartyBarsAndTheirSpellButtons) {
  CPlayerMobile* player = MakePlayer(0x1000);
  CMobile* m = MakeMobile(0x43);
  // The player is a member of the party too, as the first entry.
  CPartyTable::members[0].serial = 0x1000;
  CPartyTable::members[1].serial = 0x43;
  CStatusGump* bar = Bar(m);
  Name(bar, "Friend");
  bar->status.hits = 1, bar->status.hitsMax = 1;
  bar->Redraw(1);
  ASSERT_NE(bar->partyButtons[0], nullptr);
  ASSERT_NE(bar->partyButtons[1], nullptr);
  EXPECT_EQ(bar->partyButtons[0]->y, 20);
  EXPECT_EQ(bar->partyButtons[1]->y, 33);
  // Slots 0 to 9 are for party members and 10 to 19 for other mobiles.
  EXPECT_EQ(StatusBarSlots()[0], 0x43u);
  // The party bars: background art 40, then art 41 (unhued for full health).
  EXPECT_EQ(bar->FrameImage(2)->At(34, 24), kPartyBar);
  // A member's bar takes clicks on transparent pixels; another's does not.
  std::fill(bar->FrameImage(1)->pixels.begin(), bar->FrameImage(1)->pixels.end(), 0);
  // The background was just blanked, so only the party rule can make this point count as a hit.
  EXPECT_TRUE(bar->HitTest(100, 5));
  CStatusGump* other = Bar(MakeMobile(0x44));
  std::fill(other->FrameImage(1)->pixels.begin(), other->FrameImage(1)->pixels.end(), 0);
  EXPECT_FALSE(other->HitTest(100, 5));

  // Button 0 casts Greater Heal, button 1 Cure: the cast request (0x12,
  // type 0x56, the spell number as text) goes out.
  struct Case {
    int32_t id;
    const char* spell;
  };
  for (const Case& c : {Case{0, "29"}, Case{1, "11"}}) {
    ClearSent();
    // Stands for a click: the button leaves its id in the owner, and the owner's handler reads it
    // from there.
    bar->pressedButtonId = c.id;
    CallOwnerButtonPressed(bar);
    const Bytes sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], 0x12);
    EXPECT_EQ(sent[3], 0x56);
    // The text starts after the id, the two length bytes and the type, and its closing zero is
    // left out.
    EXPECT_EQ(std::string(sent.begin() + 4, sent.end() - 1), c.spell);
    // The cast arms the bar: it remembers to answer the target cursor that the spell will bring
    // up.
    EXPECT_EQ(bar->autoTarget, 1);
  }
  // The next redraw under the target cursor answers it with the member.
  ClearSent();
  // Plays the server's part, as the cursor comes up only after the cast has been accepted.
  SetTargetCursorOn();
  bar->Redraw(1);
  const Bytes sent = Sent();
  ASSERT_EQ(sent.size(), 19u);
  EXPECT_EQ(sent[0], 0x6C);
  // In the 0x6C reply the serial follows the id, the type, the four-byte cursor id and the flags,
  // so it starts at byte 7.
  EXPECT_EQ(Bytes(sent.begin() + 7, sent.begin() + 11), (Bytes{0, 0, 0, 0x43}));
  EXPECT_FALSE(TargetingFlag);
  // One cast answers one cursor; a flag left set would also answer the next cursor, which may be
  // meant for something else.
  EXPECT_EQ(bar->autoTarget, 0);
  // Any other id clears the flag.
  bar->autoTarget = 1;
  // 7 belongs to neither spell button, so nothing is cast.
  bar->HandleButtonPressed(7);
  EXPECT_EQ(bar->autoTarget, 0);
  (void)player;
}

// ---- slots ------------------------------------------------------------------------------

TEST_F(StatusTest, TheEleventhBarReusesTheFirstSlotWithoutATargetGump) {
  // Handles, because opening the eleventh bar deletes one of these windows; a handle then reads as
  // null where a plain pointer would dangle.
  std::vector<GumpHandle> bars;
  for (uint32_t i = 0; i < 10; ++i) bars.emplace_back(Bar(MakeMobile(0x100 + i)));
  // Bars of mobiles outside the party fill slots 10 to 19 in the order they open.
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(StatusBarSlots()[10 + i], 0x100 + i);
  // The first mobile has a target gump: the second slot is reused.
  (new FakeTargetGump(0x100))->Link(nullptr);
  ClearSent();
  testsupport::ClearShownMessages();
  // Slot 10 is passed over because its mobile has a target gump, so 0x101 in slot 11 is the first
  // that may go.
  Bar(MakeMobile(0x200));
  EXPECT_NE(bars[0].Get(), nullptr);
  EXPECT_EQ(bars[1].Get(), nullptr);
  EXPECT_EQ(StatusBarSlots()[11], 0x200u);
  // The reused bar is really closed, so the server hears of it, and only once.
  EXPECT_EQ(Count(Sent(), CloseBar(0x101)), 1u);
  EXPECT_EQ(testsupport::ShownMessages().size(), 1u);
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:You have too many non-party status bars open, reusing old status bar for new one."));
  // With a target gump on every slot's mobile, the window opens without a slot.
  for (uint32_t i = 10; i < 20; ++i) (new FakeTargetGump(StatusBarSlots()[i]))->Link(nullptr);
  ClearSent();
  CStatusGump* extra = Bar(MakeMobile(0x300));
  // All 20 slots are searched, so the window did not slip into a party slot either.
  EXPECT_EQ(std::count(StatusBarSlots(), StatusBarSlots() + 20, 0x300u), 0);
  // Nothing sent means that no older bar was closed to make room.
  EXPECT_TRUE(Sent().empty());
  EXPECT_NE(extra, nullptr);
}

TEST_F(StatusTest, AMemberMovesIntoTheFirstFreePartySlot) {
  CMobile* m = MakeMobile(0x50);
  // Takes the first party slot, so the move has to pass it and land in slot 1.
  StatusBarSlots()[0] = 0x77;
  CStatusGump* bar = Bar(m);
  EXPECT_EQ(StatusBarSlots()[10], 0x50u);
  EXPECT_FALSE(bar->MoveToPartyBars());  // not a member yet
  CPartyTable::members[1].serial = 0x50;
  EXPECT_TRUE(bar->MoveToPartyBars());
  EXPECT_EQ(StatusBarSlots()[1], 0x50u);
  // The old slot must be freed by the move, or the mobile would hold two.
  EXPECT_EQ(StatusBarSlots()[10], 0u);
  EXPECT_FALSE(bar->MoveToPartyBars());  // already a party bar
  // Closing frees the slot and tells the server.
  ClearSent();
  delete bar;
  EXPECT_EQ(StatusBarSlots()[1], 0u);
  // One packet only, though the bar has been in two slots.
  EXPECT_EQ(Sent(), CloseBar(0x50));
  // False, as no window of that mobile is left to close.
  EXPECT_FALSE(CloseStatusWindowOf(0x50));
}

// ---- the full form ----------------------------------------------------------------------

TEST_F(StatusTest, TheStatusBarsOwnButtons) {
  CStatusGump* full = Bar(MakePlayer(0x1000), 0);
  EXPECT_EQ(full->minimized, 0);
  // A mark that must be gone afterwards: going to the bar form clears the old texts from frame 2
  // at once, without waiting for a redraw.
  full->FrameImage(2)->At(5, 5) = 0x1234;
  MinimizeStatusGump(full);
  EXPECT_EQ(full->minimized, 1);
  EXPECT_TRUE(std::all_of(full->FrameImage(2)->pixels.begin(), full->FrameImage(2)->pixels.end(),
                          [](uint16_t p) { return p == 0; }));
  CButtonGump* buff = nullptr;
  // Finds the button by its art among the window's children. IsButtonGump must be asked first,
  // since the cast is valid only for buttons.
  for (CGump* c = full->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 30008)
      buff = static_cast<CButtonGump*>(c);
  ASSERT_NE(buff, nullptr);
  EXPECT_EQ(buff->x, 40);
  EXPECT_EQ(buff->y, 49);
  // Checked before the press, so that the window found afterwards must come from the callback.
  ASSERT_EQ(g_BuffIconsGump, nullptr);
  buff->callback(full);
  ASSERT_NE(g_BuffIconsGump, nullptr);
  delete g_BuffIconsGump;
}

TEST_F(StatusTest, LocksCycleAndTellTheServer) {
  CStatusGump* full = Bar(MakePlayer(0x1000), 0);
  // The lock buttons exist from the start but stay hidden until they are asked for.
  for (CButtonGump* b : full->lockButtons) EXPECT_EQ(b->visible, 0);
  full->ShowStatLockButtons();
  // The states a click passes through from the starting state 0; the third click comes back to it.
  const uint8_t expected[] = {1, 2, 0};
  for (uint8_t state : expected) {
    ClearSent();
    // A click needs both the press and the release on the button, here at the same point.
    full->lockButtons[1]->HandleLeftButtonDown(2, 2);
    full->lockButtons[1]->HandleLeftButtonUp(2, 2);
    EXPECT_EQ(full->statLocks[1], state);
    // Id 0xBF, length 7, subcommand 0x001A, then the stat's index, which is the button's own, and
    // its new state.
    EXPECT_EQ(Sent(), (Bytes{0xBF, 0x00, 0x07, 0x00, 0x1A, 0x01, state}));
    // Indexed by the state, so state 0 shows 2435.
    const int32_t art[] = {2435, 2437, 2092};
    EXPECT_EQ(full->lockButtons[1]->artId, art[state]);
  }
}

TEST_F(StatusTest, RenameSendsAnAcceptedNameOnly) {
  CStatusGump* bar = Bar(MakeMobile(0x60));
  Name(bar, "Pet");
  bar->BeginRename();
  ASSERT_NE(bar->renameField, nullptr);
  EXPECT_EQ(bar->renameField->Text(), "Pet");
  // The name moves into the field and leaves the record, so it is not drawn a second time beside
  // the field.
  EXPECT_EQ(bar->status.name[0], 0);
  // Rejected: a message box, nothing sent, the field stays.
  ClearSent();
  bar->renameField->SetText("Lord Rex");
  // Enter goes to the window, which checks the text in its rename field and then either sends it
  // or shows the box.
  bar->HandleEnterKey();
  EXPECT_TRUE(Sent().empty());
  EXPECT_NE(bar->renameField, nullptr);
  ASSERT_NE(ModalGump.Get(), nullptr);
  // The message box is modal, so it is closed before the second try.
  delete ModalGump.Get();
  // Accepted: 0x75 with the serial and the 30-byte name.
  bar->renameField->SetText("Rex");
  bar->HandleEnterKey();
  Bytes expected = {0x75, 0, 0, 0, 0x60, 'R', 'e', 'x'};
  // 1 byte of id, 4 of serial and 30 of name make 35; the rest of the name is filled with zeros.
  expected.resize(35, 0);
  EXPECT_EQ(Sent(), expected);
}

TEST_F(StatusTest, TheTooltipGrid) {
  CStatusGump* full = Bar(MakePlayer(0x1000), 0);
  // The window's own number, which comes back for any point outside the cells.
  full->toolTipNumber = 5;
  struct Case {
    int32_t x, y, number;
  };
  // Cells include both their edges and one pixel is left between them, as at x 122 and y 96. The
  // first four columns have three rows each, so the number is 1061146 + 3 * column + row: column
  // 1, row 2 gives 1061151. The last column, from x 332, has five shorter rows.
  const Case cases[] = {
      {56, 69, 1061146},  {121, 95, 1061146}, {122, 80, 5},        {56, 96, 5},
      {56, 97, 1061147},  {121, 151, 1061148}, {123, 69, 1061149}, {185, 151, 1061151},
      {187, 69, 1061152}, {256, 151, 1061154}, {258, 69, 1061155}, {330, 151, 1061157},
      {331, 80, 5},       {332, 69, 1061158},  {382, 89, 1061158}, {382, 90, 5},
      {340, 91, 1061159}, {340, 106, 1061160}, {340, 120, 1061161}, {340, 151, 1061162},
      {340, 152, 5},      {55, 70, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(full->ToolTipNumberAt(c.x, c.y), c.number) << c.x << "," << c.y;
  full->minimized = 1;
  // The same point lay in the first cell above; the bar form has no grid.
  EXPECT_EQ(full->ToolTipNumberAt(56, 69), 5);
}

TEST_F(StatusTest, TheFullFormShowsEveryValueAtItsPlace) {
  CStatusGump* full = Bar(MakePlayer(0x1000), 0);
  // Nearly every field gets a number of its own, so two fields drawn in each other's places change
  // the picture.
  StatusRecord& r = full->status;
  Name(full, "Hero");
  r.strength = 101, r.dexterity = 102, r.intelligence = 103, r.hits = 104, r.hitsMax = 105;
  r.stamina = 106, r.staminaMax = 107, r.mana = 108, r.manaMax = 109, r.gold = 110;
  r.weight = 111, r.weightMax = 112, r.statCap = 113, r.followers = 3, r.followersMax = 6;
  // The record holds unsigned 16-bit values, but resists and luck can be negative. uint16_t(-16)
  // is 65520 and must still show as "-16".
  r.physicalResist = 114, r.fireResist = 115, r.coldResist = uint16_t(-16);
  r.poisonResist = 117, r.energyResist = 118, r.luck = uint16_t(-119);
  // No text below shows 122, so drawing the tithing value would fail the comparison.
  r.damageMin = 120, r.damageMax = 121, r.tithing = 122;
  full->Redraw(1);
  const GumpImage* shown = full->FrameImage(2);
  // The expected picture is put together on a blank image with the same text functions, so the
  // test checks places and values, not glyph shapes.
  GumpImage expected(shown->width, shown->height);
  const GumpRect clip{0, 0, expected.width, expected.height};
  auto text = [&](int32_t x, int32_t y, const char* t) {
    int32_t w = 0, h = 0, ascent = 0;
    MeasureAsciiText(1, t, w, h, ascent);
    // y is the top of the line while DrawAsciiText wants the base line, hence the added ascent.
    DrawAsciiText(x, y + ascent, 1, 902, t, expected.pixels.data(), expected.width, clip);
  };
  auto centred = [&](int32_t x, int32_t y, int32_t width, const char* t) {
    // A text 15 wide in a field of 30 starts (30 - 15) / 2 = 7 pixels in. A text wider than its
    // field starts to the left of it.
    text(x + (width - AsciiTextWidth(1, int32_t(std::strlen(t)), t)) / 2, y, t);
  };
  DrawAsciiTextWrapped(40, 50, 1, 902, "Hero", 350, expected.pixels.data(), expected.width, clip,
                       0, 0, true);
  text(88, 87, "101"), text(88, 115, "102"), text(88, 143, "103");
  centred(148, 70, 30, "104"), centred(148, 83, 30, "105");
  centred(148, 98, 30, "106"), centred(148, 111, 30, "107");
  centred(148, 126, 30, "108"), centred(148, 139, 30, "109");
  centred(217, 126, 34, "111"), centred(217, 139, 34, "112");
  // The rule between a current value and its maximum is made of underscores. Two runs, 2 pixels
  // apart, overlap, and both are needed for the pixels to match.
  for (int32_t y : {83, 111, 139}) text(145, y, "____"), text(147, y, "___");
  text(215, 139, "____"), text(217, 139, "___");
  text(220, 87, "113"), text(220, 115, "-119");
  text(280, 87, "120-121"), text(280, 115, "110"), text(285, 143, "3/6");
  // The cold resist starts 7 pixels further left than the other resists.
  text(355, 84, "114"), text(355, 101, "115"), text(348, 116, "-16"), text(355, 129, "117");
  text(355, 143, "118");
  // The whole frame is compared, so a text too many fails as surely as a missing one.
  EXPECT_EQ(shown->pixels, expected.pixels);
  // Frame 0 holds the window's art; the bar form draws no numbers.
  EXPECT_EQ(full->FrameImage(0)->At(0, 0), kFull);
  full->minimized = 1;
  full->Redraw(1);
  // This point lies in the row of the strength value, which must not survive the change to the bar
  // form.
  EXPECT_EQ(full->FrameImage(2)->At(100, 87 + 2), 0);
}

// ---- the redrawn pictures -----------------------------------------------------------------

// Art with holes and many colours, a font of distinct glyphs and a hue table
// of distinct ramps, so that a changed, missing or stale pixel in any frame
// changes the windows' hashes.
class StatusPicturesTest : public StatusTest {
 protected:
  // The base class has to run first: it clears the art and loads the plain font and hues that are
  // replaced here.
  void SetUp() override {
    StatusTest::SetUp();
    Pattern(kStatusFullArt, 410, 180, 1);
    Pattern(2051, 150, 60, 2);
    Pattern(2055, 156, 52, 3);  // wider and lower than the bar it is drawn into
    Pattern(2052, 150, 60, 4);
    Pattern(2053, 114, 11, 5);
    Pattern(2054, 109, 11, 6);
    Pattern(2056, 109, 11, 7);
    Pattern(2057, 109, 11, 8);
    Pattern(40, 109, 11, 9);
    Pattern(41, 109, 11, 10);
    const auto font = testdata::MakePixelAsciiFont(0x4210);
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font}));
    for (int32_t h = 0; h < kHueCount; ++h)
      for (int32_t i = 0; i < 32; ++i)
        HueTable[h].colours[i] = uint16_t(((h * 37 + i * 11) & 0x7FFF) | 0x0400);
    player_ = MakePlayer(0x1000);
  }
  // The pixel layout, the font option, the war mode and the hue table are global. They are put
  // back here so that a test that stops halfway can't change the ones after it.
  void TearDown() override {
    SetUse565(false);
    SetBoolOption(u"ShadedFonts", false);
    if (g_PlayerObject) g_PlayerObject->warMode = 0;
    LoadHues();
    StatusTest::TearDown();
  }
  static void Pattern(int32_t id, int32_t w, int32_t h, int32_t seed) {
    std::vector<uint16_t> pixels(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Holes fall on a slanted grid, and the last three columns are empty on even rows, so both
        // the inside and the right edge have transparent pixels.
        const bool hole = (x * 3 + y * 5 + seed) % 7 == 0 || (x > w - 4 && y % 2 == 0);
        // Five bits each that follow x, y and their sum, shifted by the seed so that each art
        // differs. The final 1 keeps a solid pixel from being 0, the mark of a hole. With seed 1,
        // pixel (1, 1) is 0x0883.
        pixels[size_t(y) * w + x] =
            hole ? 0
                 : uint16_t(((x + seed) & 31) << 10 | ((y * 3 + seed) & 31) << 5 |
                            ((x + y + seed) & 31) | 0x0001);
      }
    testdata::RegisterGumpArt(id, testdata::EncodeGumpArt(w, h, pixels));
  }
  // Values whose texts have `digits` digits where a field allows it.
  static void Values(StatusRecord& r, int32_t digits) {
    // 1 gives 7, 3 gives 345 and anything else 65535. With 345 the dexterity is 115 and the hits
    // are 172 of 345.
    const uint32_t big = digits == 1 ? 7 : digits == 3 ? 345 : 65535;
    r.strength = uint16_t(big), r.dexterity = uint16_t(big / 3), r.intelligence = 1;
    // Stamina 0 of 9 gives an empty bar, while the mana on the next line lies above its maximum
    // and has to stop at a full one.
    r.hits = uint16_t(big / 2), r.hitsMax = uint16_t(big), r.stamina = 0, r.staminaMax = 9;
    r.mana = uint16_t(big), r.manaMax = uint16_t(big / 4), r.gold = digits == 5 ? 4294967295u : big;
    r.weight = uint16_t(big), r.weightMax = uint16_t(big), r.statCap = uint16_t(big);
    r.followers = uint8_t(big % 250), r.followersMax = 5;
    r.physicalResist = uint16_t(big), r.fireResist = uint16_t(-int32_t(big % 100));
    r.coldResist = uint16_t(-5), r.poisonResist = 0, r.energyResist = 70;
    // The lowest signed 16-bit number, which gives the longest luck text.
    r.luck = digits == 5 ? uint16_t(-32768) : uint16_t(big);
    r.damageMin = uint16_t(big % 100), r.damageMax = uint16_t(big);
  }
  // Folds the sizes and all pixels of the three frames into one number. Each step works on the
  // result so far, so the same pixels in another order give another hash.
  static uint64_t Hash(const CStatusGump* g) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int32_t i = 0; i < 3; ++i) {
      const GumpImage* image = g->FrameImage(i);
      if (!image) {
        // A missing frame leaves a mark of its own, so it doesn't read the same as one that was
        // skipped.
        mix(0xFFFF);
        continue;
      }
      mix(image->width), mix(image->height);
      for (uint16_t p : image->pixels) mix(p);
    }
    return h;
  }
  CPlayerMobile* player_ = nullptr;
};

TEST_F(StatusPicturesTest, RedrawsKeepEveryPixel) {
  using Steps = CStatusGump* (*)(CPlayerMobile*);
  struct Case {
    const char* what;
    Steps steps;
    uint64_t hash;
  };
  // Static, so that the lambdas below can use it without a capture; one with a capture would not
  // convert to the plain function pointer Steps.
  static CMobile* (*const mobile)(uint32_t) = [](uint32_t s) { return MakeMobile(s); };
  const Case cases[] = {
      {"full, short name, one-digit values",
       [](CPlayerMobile* p) {
         CStatusGump* g = Bar(p, 0);
         Name(g, "Al");
         Values(g->status, 1);
         g->Redraw(1);
         return g;
       },
       0xab63b06da90ae397ull},
      {"full, long name, five-digit values",
       [](CPlayerMobile* p) {
         CStatusGump* g = Bar(p, 0);
         // 29 characters, a long name for the space at the top of the form.
         Name(g, "Abcdefghij Klmnopqrs Tuvwxyz1");
         Values(g->status, 5);
         g->Redraw(1);
         return g;
       },
       0x15b458b549acde03ull},
      {"full, shaded text",
       [](CPlayerMobile* p) {
         // Set before the window is made and drawn; the loop at the end turns it off again.
         SetBoolOption(u"ShadedFonts", true);
         CStatusGump* g = Bar(p, 0);
         Name(g, "Shade Of Grey");
         Values(g->status, 3);
         g->Redraw(1);
         return g;
       },
       0xf41ec7683aaff2cfull},
      {"full, then minimised to the player's bar, poisoned",
       [](CPlayerMobile* p) {
         CStatusGump* g = Bar(p, 0);
         Name(g, "Hero");
         Values(g->status, 3);
         g->Redraw(1);
         // The second redraw works over frames that held the full form, so anything left of it
         // would change the hash.
         g->minimized = 1;
         p->statusFlags = 0x04;
         g->Redraw(1);
         return g;
       },
       0x44627f60b623e3aaull},
      {"player's bar in war mode",
       [](CPlayerMobile* p) {
         p->warMode = 1;
         CStatusGump* g = Bar(p, 1);
         Name(g, "Fighter");
         Values(g->status, 3);
         g->Redraw(1);
         return g;
       },
       0x3ee6fcbcd547687full},
      {"player's bar, war mode left, the other hits state",
       [](CPlayerMobile* p) {
         p->warMode = 1;
         CStatusGump* g = Bar(p, 1);
         Name(g, "Fighter");
         Values(g->status, 1);
         g->Redraw(1);
         // The window was drawn in war mode first, so this redraw has to replace the background
         // and not only the bars.
         p->warMode = 0;
         p->statusFlags = 0x08;
         g->Redraw(1);
         return g;
       },
       0xebbbf020e3703004ull},
      {"other mobile, notoriety 1, half hits",
       [](CPlayerMobile*) {
         CMobile* m = mobile(0x60);
         m->notoriety = 1;
         CStatusGump* g = Bar(m);
         Name(g, "A Long Named Mobile Of Wide");
         Values(g->status, 3);
         g->Redraw(1);
         return g;
       },
       0x9a368ed03d01f016ull},
      {"other mobile, notoriety 3 (no hue), poisoned by the flag map",
       [](CPlayerMobile*) {
         CMobile* m = mobile(0x61);
         m->notoriety = 3;
         m->statusMap[1] = 1;
         CStatusGump* g = Bar(m);
         Name(g, "Grey");
         Values(g->status, 1);
         g->Redraw(1);
         return g;
       },
       0x8aac1f0cdae87f23ull},
      {"other mobile, notoriety 6, no maximum, then a shorter name",
       [](CPlayerMobile*) {
         CMobile* m = mobile(0x62);
         m->notoriety = 6;
         m->statusMap[2] = 1;
         CStatusGump* g = Bar(m);
         Name(g, "Murderous Wretch Of The Deep");
         // Without a maximum the bar shows full. The next redraw has 3 of 2, which is cut to full,
         // under a name short enough to uncover leftovers of the long one.
         g->status.hits = 40, g->status.hitsMax = 0;
         g->Redraw(1);
         Name(g, "Wretch");
         g->status.hits = 3, g->status.hitsMax = 2;
         g->Redraw(1);
         return g;
       },
       0x7f931fafd2f004d5ull},
      {"other mobile, named, then nameless",
       [](CPlayerMobile*) {
         CMobile* m = mobile(0x63);
         m->notoriety = 7;
         CStatusGump* g = Bar(m);
         Name(g, "Soon Nameless");
         Values(g->status, 3);
         g->Redraw(1);
         // An empty name must still wipe the old one.
         Name(g, "");
         g->Redraw(1);
         return g;
       },
       0x20598a776e631666ull},
      {"a bar whose mobile is gone",
       [](CPlayerMobile*) {
         CStatusGump* g = Bar(mobile(0x64));
         Name(g, "Gone");
         Values(g->status, 3);
         g->Redraw(1);
         g->owner = LiveRef<CWorldObject>();
         // A serial that isn't in the world, so the redraw can't bind the mobile again.
         g->ownerSerial = 0x999;
         g->Redraw(1);
         return g;
       },
       0xb64c9b36ae398644ull},
      {"a party member, the other hits state",
       [](CPlayerMobile*) {
         CPartyTable::members[0].serial = 0x1000;
         CPartyTable::members[1].serial = 0x65;
         CMobile* m = mobile(0x65);
         m->notoriety = 2;
         m->statusFlags = 0x08;
         CStatusGump* g = Bar(m);
         Name(g, "Friend Of Many Words");
         Values(g->status, 3);
         g->Redraw(1);
         return g;
       },
       0x8be4a2c14b62e9feull},
      {"a party member, poisoned, after a plain bar",
       [](CPlayerMobile*) {
         CPartyTable::members[0].serial = 0x1000;
         CMobile* m = mobile(0x66);
         m->notoriety = 5;
         CStatusGump* g = Bar(m);
         Name(g, "Joiner");
         Values(g->status, 3);
         g->Redraw(1);
         // The mobile joins between two redraws, so the same window has to change from the plain
         // bar to the party form.
         CPartyTable::members[1].serial = 0x66;
         m->statusFlags = 0x04;
         // An empty bar among filled ones, which shows whether the old fill was cleared.
         g->status.mana = 0;
         g->Redraw(1);
         return g;
       },
       0xe50f130c67bc8a75ull},
      {"the player's own party bar",
       [](CPlayerMobile* p) {
         CPartyTable::members[0].serial = 0x1000;
         CStatusGump* g = Bar(p, 1);
         Name(g, "Myself");
         Values(g->status, 1);
         g->Redraw(1);
         return g;
       },
       0x9ad1e4211d0f0b63ull},
      {"a party member whose mobile is gone",
       [](CPlayerMobile*) {
         CPartyTable::members[0].serial = 0x1000;
         CPartyTable::members[1].serial = 0x67;
         CStatusGump* g = Bar(mobile(0x67));
         Name(g, "Away");
         Values(g->status, 3);
         g->Redraw(1);
         // Only the reference is dropped; ownerSerial still names the member listed in the party
         // table.
         g->owner = LiveRef<CWorldObject>();
         g->Redraw(1);
         return g;
       },
       0xfc47bd960de014ecull},
      {"renaming hides the name",
       [](CPlayerMobile*) {
         CMobile* m = mobile(0x68);
         m->notoriety = 1;
         CStatusGump* g = Bar(m);
         Name(g, "Pet");
         Values(g->status, 3);
         g->Redraw(1);
         g->BeginRename();
         // The hash covers the window's own frames and not its child windows, so it shows that the
         // name is gone but not what the field looks like.
         g->Redraw(1);
         return g;
       },
       0x2732cf377b50d705ull},
      {"565 pixels, full form, then the bar",
       [](CPlayerMobile* p) {
         // The layout is switched before the window is built, so all its frames are drawn in it
         // from the start.
         SetUse565(true);
         CStatusGump* g = Bar(p, 0);
         Name(g, "Deep Colours");
         Values(g->status, 5);
         g->Redraw(1);
         g->minimized = 1;
         g->Redraw(1);
         return g;
       },
       0xd52128f9693a3e4eull},
      {"565 pixels, another mobile's hued bar",
       [](CPlayerMobile*) {
         SetUse565(true);
         CMobile* m = mobile(0x69);
         m->notoriety = 6;
         CStatusGump* g = Bar(m);
         Name(g, "Hued");
         Values(g->status, 3);
         g->Redraw(1);
         return g;
       },
       0xfca772d3b1e55ef6ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t hash = Hash(c.steps(player_));
    // A failure prints the new hash in hex, ready to replace the stored one when a change to the
    // picture is intended. Compare the pictures first, as the hash can't tell where they differ.
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    while (g_TopLevelHead) delete g_TopLevelHead;
    // The cases share the player and the globals, so each has to start from the same state,
    // whatever the one before it set.
    CPartyTable::ClearMembers();
    ClearStatusBarSlots();
    SetUse565(false);
    SetBoolOption(u"ShadedFonts", false);
    player_->warMode = 0;
    player_->statusFlags = 0;
  }
}

// Every redraw leaves the full window's art in frame 0 as a fresh draw of
// it would: after the art changes its pixels or its size, and after the
// pixel layout changes.
TEST_F(StatusPicturesTest, TheFullWindowShowsItsArtAsItIsNow) {
  CStatusGump* g = Bar(player_, 0);
  Name(g, "Hero");
  Values(g->status, 3);
  // Reads the registered art at the time of the call, so the window is compared with the art as it
  // is after the step and not with an earlier copy.
  auto drawn = [&] {
    const GumpImage* shown = g->FrameImage(0);
    GumpImage fresh(shown->width, shown->height);
    DrawGump(SpanCopy, kStatusFullArt, 0, 0, fresh.pixels.data(), fresh.width, fresh.height);
    return fresh.pixels;
  };
  struct Step {
    const char* what;
    void (*change)();
  };
  // The steps build on each other and their order counts: the second needs the first redraw, and
  // the return to 555 needs the 565 step. With no art, nothing of the last picture may stay in the
  // frame.
  const Step steps[] = {
      {"first redraw", [] {}},
      {"the same art again", [] {}},
      {"new pixels of the same size", [] { Pattern(kStatusFullArt, 410, 180, 11); }},
      {"a smaller art", [] { Pattern(kStatusFullArt, 300, 100, 12); }},
      {"565 pixels", [] { SetUse565(true); }},
      {"555 pixels again", [] { SetUse565(false); }},
      {"no art at all", [] { testdata::RegisterGumpArt(kStatusFullArt, {}); }},
  };
  for (const Step& step : steps) {
    step.change();
    g->Redraw(1);
    EXPECT_EQ(g->FrameImage(0)->pixels, drawn()) << step.what;
  }
}

// ---- docking ----------------------------------------------------------------------------

class DockingTest : public StatusTest {
 protected:
  // Sets the place directly, without a drag, so the bar starts outside any group even where it
  // overlaps another.
  CStatusGump* BarAt(uint32_t serial, int32_t x, int32_t y) {
    CStatusGump* g = Bar(MakeMobile(serial));
    g->x = x;
    g->y = y;
    return g;
  }
};

TEST_F(DockingTest, DockSideByOffsetAndFreeSide) {
  CStatusGump* k = BarAt(0x70, 200, 200);
  CStatusGump* a = BarAt(0x71, 200, 200);
  struct Case {
    int32_t dx, dy, side;
  };
  // The side is told from k's view: 1 right, 2 left, 4 below, 8 above. Bars of 150 by 60 must
  // overlap: 149 across still docks, 150 does not. Equal distances, as at (5, 5), go to below or
  // above, and exactly on top means below.
  const Case cases[] = {
      {0, 0, 4},     {10, 2, 1},   {-10, 2, 2},  {2, 10, 4},   {2, -10, 8},
      {149, 0, 1},   {150, 0, 0},  {-149, 0, 2}, {0, 59, 4},   {0, 60, 0},
      {0, -59, 8},   {5, 5, 4},    {-5, -5, 8},  {5, -5, 8},
  };
  for (const Case& c : cases) {
    a->x = 200 + c.dx;
    a->y = 200 + c.dy;
    EXPECT_EQ(a->DockSideTo(k), c.side) << c.dx << "," << c.dy;
  }
  // A taken nearest side: no dock, even when another side is free.
  CStatusGump* below = BarAt(0x72, 200, 260);
  // Linked by hand on one side only, which is enough to make that side taken.
  k->bottom = below;
  a->x = 200, a->y = 205;
  EXPECT_EQ(a->DockSideTo(k), 0);
  // Freed again, so that only the hidden window can be the reason for the next 0.
  k->bottom = nullptr;
  k->visible = 0;
  EXPECT_EQ(a->DockSideTo(k), 0);
}

// Drags `a` by (dx, dy) with the left button and releases it.
void Drag(CStatusGump* a, int32_t dx, int32_t dy) {
  a->HandleLeftButtonDown(10, 10);
  // One move covers the whole way. The move picks the bar to dock to and the release joins it, so
  // both calls are needed.
  a->HandleCapturedMouseMove(10 + dx, 10 + dy);
  a->HandleLeftButtonUp(10 + dx, 10 + dy);
}

TEST_F(DockingTest, ADraggedBarSnapsAndJoinsWithTheNeighboursLinks) {
  //   k  r
  //   b  [new]
  CStatusGump* k = BarAt(0x80, 100, 100);
  CStatusGump* r = BarAt(0x81, 400, 400);
  CStatusGump* b = BarAt(0x82, 400, 300);
  // Drags are written as goal minus start: to (240, 102), which overlaps k by 10 pixels. The snap
  // then sets the bar edge to edge at 100 + 150.
  Drag(r, 240 - 400, 102 - 400);  // right of k
  EXPECT_EQ(r->x, 250);
  EXPECT_EQ(r->y, 100);
  EXPECT_EQ(k->right, r);
  EXPECT_EQ(r->left, k);
  // The bar that was docked to becomes the head, and the head's group points to itself.
  EXPECT_EQ(k->group, k);
  EXPECT_EQ(r->group, k);
  Drag(b, 101 - 400, 155 - 300);  // below k
  EXPECT_EQ(b->x, 100);
  EXPECT_EQ(b->y, 160);
  EXPECT_EQ(k->bottom, b);
  EXPECT_EQ(b->top, k);
  // The fourth goes below r and takes b as its left neighbour.
  CStatusGump* n = BarAt(0x83, 500, 420);
  // Only 2 pixels off r's column and 152 from b's, so it overlaps r alone. The link to b comes
  // from the place it snaps to.
  Drag(n, 252 - 500, 155 - 420);
  EXPECT_EQ(n->x, 250);
  EXPECT_EQ(n->y, 160);
  EXPECT_EQ(r->bottom, n);
  EXPECT_EQ(n->top, r);
  EXPECT_EQ(n->left, b);
  EXPECT_EQ(b->right, n);
  // The list in joining order and the extremes on the head.
  EXPECT_EQ(k->nextMember, r);
  EXPECT_EQ(r->nextMember, b);
  EXPECT_EQ(b->nextMember, n);
  // On a tie the earlier member stays: b is as far left as k, and n as far right as r and as low
  // as b.
  EXPECT_EQ(k->leftmost, k);
  EXPECT_EQ(k->rightmost, r);
  EXPECT_EQ(k->topmost, k);
  EXPECT_EQ(k->bottommost, b);
}

TEST_F(DockingTest, LeavingTheGroup) {
  // Three bars, with the second to the right of the first and the third below it. The first is the
  // head.
  auto group = [&](uint32_t base) {
    std::vector<CStatusGump*> g = {BarAt(base, 100, 100), BarAt(base + 1, 400, 400),
                                   BarAt(base + 2, 400, 300)};
    Drag(g[1], 240 - 400, 102 - 400);
    Drag(g[2], 101 - 400, 155 - 300);
    return g;
  };
  // The head leaves: the next member heads the rest.
  std::vector<CStatusGump*> g = group(0x90);
  ASSERT_EQ(g[2]->group, g[0]);
  g[0]->LeaveGroup();
  EXPECT_EQ(g[0]->group, nullptr);
  EXPECT_EQ(g[1]->group, g[1]);
  // These two were linked only through the old head, yet they stay one group.
  EXPECT_EQ(g[2]->group, g[1]);
  EXPECT_EQ(g[1]->left, nullptr);
  EXPECT_EQ(g[2]->top, nullptr);
  // The extremes are worked out anew for the new head, and the third bar at x 100 lies left of the
  // second at 250.
  EXPECT_EQ(g[1]->leftmost, g[2]);
  // A middle member leaves: the list closes over it.
  g = group(0xA0);
  g[1]->LeaveGroup();
  EXPECT_EQ(g[0]->nextMember, g[2]);
  EXPECT_EQ(g[0]->right, nullptr);
  EXPECT_EQ(g[0]->rightmost, g[0]);
  EXPECT_EQ(g[2]->group, g[0]);
  // The second-last leaves: the last loses its group and every link.
  g[2]->LeaveGroup();
  // A group needs two members, so the one left over is set free as well.
  EXPECT_EQ(g[0]->group, nullptr);
  EXPECT_EQ(g[0]->nextMember, nullptr);
  EXPECT_EQ(g[0]->bottom, nullptr);
  EXPECT_EQ(g[0]->leftmost, nullptr);
  GumpRect extremes;
  // Without a group there are no extremes, and the call says so by returning false.
  EXPECT_FALSE(g[0]->DockedGroupExtremes(extremes));
}

TEST_F(DockingTest, AGroupMovesAsOneAndStopsAtEachScreenEdge) {
  CStatusGump* k = BarAt(0xB0, 200, 200);
  CStatusGump* r = BarAt(0xB1, 400, 400);
  // Dropped at (340, 202), it snaps to (350, 200).
  Drag(r, 340 - 400, 202 - 400);
  ASSERT_EQ(r->group, k);
  // Dragging the right one moves both.
  Drag(r, 20, 30);
  EXPECT_EQ(k->x, 220);
  EXPECT_EQ(k->y, 230);
  EXPECT_EQ(r->x, 370);
  EXPECT_EQ(r->y, 230);
  struct Case {
    const char* edge;
    int32_t dx, dy, kx, ky;
  };
  // Right: rightmost x at most 640 - 51; left: leftmost x at least 50 - 150;
  // bottom: y at most 480 - 51; top: y at least 50 - 60.
  const Case cases[] = {{"right", 1000, 0, 589 - 150, 230},
                        {"left", -2000, 0, -100, 230},
                        {"bottom", 0, 1000, -100, 429},
                        {"top", 0, -2000, -100, -10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Drag(r, c.dx, c.dy);
    EXPECT_EQ(k->x, c.kx);
    EXPECT_EQ(k->y, c.ky);
    // The limit holds for the group as a whole; if each bar were stopped alone, the two would be
    // pushed over each other.
    EXPECT_EQ(r->x, k->x + 150);
    EXPECT_EQ(r->y, k->y);
  }
}

TEST_F(DockingTest, AltReleaseAfterADragMovesTheGroupAndLeavesIt) {
  CStatusGump* k = BarAt(0xC0, 200, 200);
  CStatusGump* r = BarAt(0xC1, 400, 400);
  Drag(r, 340 - 400, 202 - 400);
  ASSERT_EQ(r->group, k);
  // Alt must be down at the release, so it covers the whole drag.
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kMenu, true);
  Drag(r, 10, 10);
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kMenu, false);
  EXPECT_EQ(k->x, 210);
  EXPECT_EQ(r->x, 360);
  // The move comes first and the parting after it, so k has moved by 10 too. Only one bar remains,
  // and its group ends with it.
  EXPECT_EQ(r->group, nullptr);
  EXPECT_EQ(k->group, nullptr);
  EXPECT_EQ(k->right, nullptr);
}

TEST_F(DockingTest, APressHeldPastTheDoubleClickTimeIsNeitherClickNorDrag) {
  CPlayerMobile* player = MakePlayer(0x1000);
  CStatusGump* own = Bar(player, 1);
  own->HandleLeftButtonDown(10, 10);
  EXPECT_EQ(own->clickState, 1);
  // One step past the limit on the fake clock; the tick that follows notices it.
  g_Now += GetDoubleClickTime() + 1;
  own->HandleMouseTick();
  EXPECT_EQ(own->clickState, 0);
  // Marks the press as used up, so the release only clears the mark and doesn't count as the first
  // click of a double click.
  EXPECT_EQ(own->moved, 1);
  own->HandleLeftButtonUp(10, 10);
  EXPECT_EQ(own->moved, 0);
  // Then a quick double click restores the player's bar to the full form.
  own->HandleLeftButtonDown(10, 10);
  // The clock stands still from here, so the second click is surely in time.
  own->HandleLeftButtonUp(10, 10);
  own->HandleLeftButtonDown(10, 10);
  own->HandleLeftButtonUp(10, 10);
  EXPECT_EQ(own->minimized, 0);
  EXPECT_EQ(own->held, 0);
}

TEST_F(DockingTest, ARightClickClosesTheWholeGroupOnce) {
  // Handles, since a single right click is to delete all three windows.
  std::vector<GumpHandle> g = {BarAt(0xD0, 100, 100), BarAt(0xD1, 400, 400),
                               BarAt(0xD2, 400, 300)};
  Drag(static_cast<CStatusGump*>(g[1].Get()), 240 - 400, 102 - 400);
  Drag(static_cast<CStatusGump*>(g[2].Get()), 101 - 400, 155 - 300);
  ASSERT_EQ(static_cast<CStatusGump*>(g[2].Get())->group, g[0].Get());
  ClearSent();
  // Opened after ClearSent and never dragged, so it overlaps nothing and its packet is counted
  // with the others.
  CStatusGump* loose = BarAt(0xD3, 500, 400);
  loose->HandleRightButtonUp(1, 1);  // an ungrouped bar closes alone
  // The click goes to a member that isn't the head, as any member must close the whole group.
  static_cast<CStatusGump*>(g[1].Get())->HandleRightButtonUp(1, 1);
  for (GumpHandle& h : g) EXPECT_EQ(h.Get(), nullptr);
  const Bytes sent = Sent();
  // Exactly one packet for each bar: a member must not be closed again on another member's behalf.
  for (uint32_t s : {0xD0u, 0xD1u, 0xD2u, 0xD3u}) EXPECT_EQ(Count(sent, CloseBar(s)), 1u) << s;
}

TEST_F(DockingTest, ADeadCandidateJoinsNothing) {
  CStatusGump* k = BarAt(0xE0, 100, 100);
  CStatusGump* a = BarAt(0xE1, 400, 400);
  a->HandleLeftButtonDown(10, 10);
  // The drag stops halfway here: the candidate is chosen, but the button is still down.
  a->HandleCapturedMouseMove(10 + 240 - 400, 10 + 102 - 400);
  ASSERT_EQ(a->dockCandidate.Get(), k);
  // The candidate is held by a handle, which reads as null once the window is gone, so the release
  // finds nothing to join.
  delete k;
  a->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(a->group, nullptr);
  EXPECT_EQ(a->left, nullptr);
}

// Over a bar the ordinary pointer shows, or the target cursor while one is
// up: never the walking arrow.
TEST_F(DockingTest, MouseOverShowsThePointerOrTheTargetCursor) {
  // Both flags are global and the fixture doesn't save them, so the test puts them back itself.
  const bool savedInWorld = InWorldFlag, savedTargeting = TargetingFlag;
  InWorldFlag = true;
  CStatusGump* a = BarAt(0xF0, 100, 100);
  struct Case {
    bool targeting;
    int32_t kind;
  };
  for (const Case c : {Case{false, 17}, Case{true, 19}}) {
    TargetingFlag = c.targeting;
    // Set to a kind that neither case expects, so the result must come from HandleMouseOver.
    SetCursorKind(0);
    a->HandleMouseOver(5, 5);
    EXPECT_EQ(GetCursorKind(), c.kind) << c.targeting;
  }
  TargetingFlag = savedTargeting;
  InWorldFlag = savedInWorld;
  SetCursorKind(17);
}

}  // namespace
