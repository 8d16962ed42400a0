// The login-phase server packets: server list, character list, refusals,
// tips, web pages and the additional-shard branches, with the oversized
// counts and texts a hostile server may send.
#include <gtest/gtest.h>

#include "world/targeting.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

#include "tests/support/shown_messages.h"
#include "core/features.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "ui/gump_manager.h"
#include "ui/simple_gumps.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/gump.h"
#include "core/memory.h"
#include "core/features.h"
#include "core/config.h"
#include "core/window_state.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/pinger.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/sockets.h"
#include "services/gms_sock.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "ui/ascii_font.h"
#include "ui/dialogs.h"
#include "windows/tips.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a server packet body field by field.
struct Body {
  // Fields land here in call order, and the builder methods return *this, so a chain of calls
  // reads like the packet's layout.
  Bytes b;
  Body& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // High byte first: u16(200) appends 00 C8.
  Body& u16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // High half first, so u32(0x0100007F) appends 01 00 00 7F.
  Body& u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    return u16(static_cast<uint16_t>(v));
  }
  // A fixed-width field: short text is padded with zeros and long text is cut at size. Text that
  // fills the field leaves no terminating zero, which several tests rely on: 40 letters in a
  // 32-byte field give 32 letters and no end mark.
  Body& text(std::string_view t, size_t size) {
    Bytes f(size, 0);
    std::copy_n(t.begin(), std::min(t.size(), size), f.begin());
    b.insert(b.end(), f.begin(), f.end());
    return *this;
  }
  // Adds neither padding, length nor terminator; a caller that needs a closing zero appends u8(0)
  // itself.
  Body& raw(std::string_view t) {
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
};

// The packet as framing hands it over: a variable length in host order.
Bytes Packet(uint8_t id, const Body& body) {
  Bytes p{id};
  // The length counts the id and its own two bytes, so a 3-byte body gives 6. It is stored in host
  // order, unlike the numbers in the body, which stay high byte first. The cast limits body plus
  // header to 65535 bytes.
  if (IsVariableLengthPacket(id)) {
    p.resize(3);
    StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.b.size() + 3));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}

// Tests hand finished packets straight to the main connection's handler and then look at the
// global login state, so no socket traffic is involved. The reset on both sides of a test keeps
// that state from leaking into the next one.
class LoginPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    login_test::ResetLoginState();
    CreateMainConnection();
    // The cast is unchecked: it relies on CreateMainConnection having installed a CGameConnection,
    // and must follow that call.
    main_ = static_cast<CGameConnection*>(GetMainConnection());
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_FacetMask = savedFacets_;
  }

  void Deliver(uint8_t id, const Body& body) { main_->HandlePacket(Packet(id, body)); }

  // As a member it is built before SetUp and destroyed after TearDown, so both resets run while
  // the sandbox is in place.
  login_test::ConfigSandbox sandbox_;
  CGameConnection* main_ = nullptr;
  // Read when the fixture is constructed, before any SetUp runs, so it holds the value from before
  // ExtraShard changes the mask.
  uint32_t savedFacets_ = g_FacetMask;
};

// A prefix and a number (built by appending, which keeps GCC's -O3
// string-copy warnings quiet).
std::string Numbered(std::string prefix, size_t n) {
  prefix += std::to_string(n);
  return prefix;
}

// Appends one 40-byte record: index 2, name 32, percent full 1, time zone 1, address 4. The body
// is taken and returned by value, so a caller building a list must assign the result back. 0xFB is
// -5 as a signed byte.
Body ServerEntry(Body b, uint16_t index, std::string_view name, uint32_t wireAddress) {
  return b.u16(index).text(name, 32).u8(50).u8(0xFB).u32(wireAddress);
}

TEST_F(LoginPackets, EmptyServerListSaysTheServersAreDown) {
  // Set beforehand so that the false expected below proves the handler cleared it.
  g_ConnectionLossNotice = true;
  Deliver(0xA8, Body{}.u8(0x5D).u16(0));
  EXPECT_TRUE(login_test::WaitingBoxShows(
      "The Veltra Online servers are currently down.  Please try again in a few moments."));
  EXPECT_FALSE(g_ConnectionLossNotice);
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
  // The first byte of the list, 0x5D, is 93. It must reach both the configuration in memory and
  // the file.
  EXPECT_EQ(g_Config.nextLoginKey, 93);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("NextLoginKey=93"));
}

TEST_F(LoginPackets, ServerListKeepsTheFirst127OfAnUnsignedCount) {
  // 200 entries: a count whose low byte is negative as a signed byte.
  Body body;
  body.u8(1).u16(200);
  for (uint16_t i = 0; i < 200; ++i) {
    // Entry 1 has no name and the others carry a control byte in the middle. "Shard\x07Number20"
    // is 14 characters on the wire and 13 once cleaned, the size checked below.
    const std::string name = i == 1 ? std::string() : Numbered("Shard\x07Number", i);
    // Index i + 10 differs from the position, so a handler that stored the position would be
    // caught. The address grows by one per entry, which makes each entry's address distinct.
    body = ServerEntry(body, static_cast<uint16_t>(i + 10), name, 0x0100007Fu + i);
  }
  Deliver(0xA8, body);
  const auto& list = GetServerList();
  ASSERT_EQ(list.size(), kMaxServerListEntries);
  EXPECT_EQ(list[0].name, "ShardNumber0");  // control byte dropped
  EXPECT_EQ(list[0].index, 10);
  EXPECT_EQ(list[0].address, 0x7F000001u);  // octets arrive least significant first
  EXPECT_EQ(list[0].percentFull, 50);
  EXPECT_EQ(list[0].timeZone, -5);
  EXPECT_EQ(list[0].timeZoneDistance, 5);
  EXPECT_EQ(list[1].name, "");  // an unnamed entry keeps its slot, empty
  // The wire did carry an address for this entry (0x01000080), but without a name it is not kept.
  EXPECT_EQ(list[1].address, 0u);
  EXPECT_EQ(list[126].name, "ShardNumber126");
  EXPECT_EQ(list[20].name.size(), 13u);
  EXPECT_EQ(list[120].name, "ShardNumber120");
  // Every named server is measured.
  ASSERT_NE(GetPingMeasurer(), nullptr);
  // 127 entries are kept and entry 1 has no name to measure, which leaves 126 hosts.
  EXPECT_EQ(GetPingMeasurer()->HostCount(), static_cast<int32_t>(kMaxServerListEntries - 1));
  EXPECT_EQ(GetPingMeasurer()->GetHost(0)->address, 0x7F000001u);
  EXPECT_NE(ShardListScreen.Get(), nullptr);
}

TEST_F(LoginPackets, ServerNamesAreCutTo15Characters) {
  // The 40 letters fill the whole 32-byte name field, so the handler finds no terminating zero and
  // has to stop by itself.
  Deliver(0xA8, ServerEntry(Body{}.u8(0).u16(1), 3, std::string(40, 'n'), 0));
  ASSERT_EQ(GetServerList().size(), 1u);
  EXPECT_EQ(GetServerList()[0].name, std::string(15, 'n'));
}

TEST_F(LoginPackets, ServerListShorterThanItsCountKeepsWhatArrived) {
  // The count promises 5 entries. One full record arrives, then 5 bytes of a second: its index and
  // "Cut". The partial record must not become an entry.
  Deliver(0xA8, ServerEntry(Body{}.u8(0).u16(5), 3, "Only", 0).u16(4).raw("Cut"));
  ASSERT_EQ(GetServerList().size(), 1u);
  EXPECT_EQ(GetServerList()[0].name, "Only");
}

// Slot records: five at least, all that the count names, six kept; the
// cities that follow are read from the right place.
TEST_F(LoginPackets, CharacterListReadsMaxOfCountAndFiveSlotsAndKeepsSix) {
  struct Case {
    uint8_t count;
    size_t records;
    size_t named;
  };
  // Records sent are max(count, 5) and named slots are min(count, 6). A count of 1 still brings
  // five records; a count of 200 brings 200, of which 194 must be skipped to reach the cities.
  const Case cases[] = {{1, 5, 1}, {2, 5, 2}, {6, 6, 6}, {8, 8, 6}, {200, 200, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.count));
    // SetUp runs once per test, not once per case, so the loop clears what the previous case
    // showed.
    testsupport::ClearShownMessages();
    Body body;
    body.u8(c.count);
    for (size_t i = 0; i < c.records; ++i) {
      // A record is 60 bytes, 30 for the name and 30 for the password. Records past the count have
      // a password but no name, and must not count as characters.
      body.text(i < c.count ? Numbered("Char", i) : "", 30).text("pw", 30);
    }
    // Two cities of 63 bytes each: an index byte, then town and place in 31 bytes apiece. If the
    // slot records were miscounted, these texts would be read from the wrong offset.
    body.u8(2).u8(0).text("Town", 31).text("Inn", 31).u8(1).text("", 31).text("Hall", 31);
    body.u32(0x1A8);
    Deliver(0xA9, body);
    const auto& slots = GetCharacterSlots();
    ASSERT_EQ(slots.size(), 6u);
    // A slot in use has an index of 0 or more, so this counts the characters that were really
    // taken over.
    EXPECT_EQ(static_cast<size_t>(std::count_if(slots.begin(), slots.end(),
                                                [](const CharacterSlot& s) { return s.index >= 0; })),
              c.named);
    // The screen is also limited by the current slot count, which may be lower than the number of
    // named slots.
    EXPECT_EQ(CharacterScreenCount(), std::min<size_t>(c.named, size_t(GetCharacterSlotCount())));
    ASSERT_EQ(GetStartingCities().size(), 2u);
    EXPECT_EQ(GetStartingCities()[0].text, "Town: Inn");
    // The second city has a place, "Hall", but no town, and its text comes out empty.
    EXPECT_EQ(GetStartingCities()[1].text, "");
    // 424 = bits 3, 5, 7 and 8 of the character-list flags.
    const CharacterListFlags& flags = GetCharacterListFlags();
    EXPECT_TRUE(flags.bit3 && flags.bit5 && flags.bit7 && flags.bit8);
    EXPECT_FALSE(flags.oneSlot || flags.sixSlots || flags.bit2);
    ASSERT_NE(CharacterList.Get(), nullptr);
    EXPECT_EQ(FocusedGump.Get(), CharacterList.Get());
  }
}

TEST_F(LoginPackets, CharacterNamesAreCutAndCleaned) {
  Body body;
  // The name fills all 30 bytes with no terminator; 29 characters are kept. The password loses its
  // control byte.
  body.u8(1).text(std::string(30, 'x'), 30).text("p\x01w", 30);
  // Each 60-byte blank is one empty slot record; four of them complete the minimum of five.
  for (int i = 0; i < 4; ++i) body.text("", 60);
  Deliver(0xA9, body.u8(0).u32(0));
  EXPECT_EQ(GetCharacterSlots()[0].name, std::string(29, 'x'));
  EXPECT_EQ(GetCharacterSlots()[0].password, "pw");
}

TEST_F(LoginPackets, EmptyCharacterListStartsCreation) {
  Body body;
  body.u8(0);
  // A count of 0 is still followed by five records, so the city count and flags come after 300
  // blank bytes.
  for (int i = 0; i < 5; ++i) body.text("", 60);
  Deliver(0xA9, body.u8(0).u32(0));
  EXPECT_NE(ProfessionScreen.Get(), nullptr);
  ASSERT_NE(CharacterList.Get(), nullptr);
  // The list exists behind the profession screen, but hidden.
  EXPECT_EQ(CharacterList.Get()->visible, 0);
}

TEST_F(LoginPackets, ServerListSetsTheTitleAndFollowsAutoLogIn) {
  struct Case {
    const char* lastName;
    bool autoLogIn;
    bool inGameServer;
    const char* title;
    bool picked;  // the remembered shard was chosen at once
  };
  // The second name loses its control byte in the title. In the third case the empty name leaves
  // two blanks before "(Home)", and that suffix appears because g_InGameServer is set.
  const Case cases[] = {
      {"Smith", false, false, "Veltra Online - tester Smith", false},
      {"Sm\x01ith", true, false, "Veltra Online - tester Smith", true},
      {"", true, true, "Veltra Online - tester  (Home)", true},
  };
  auto* home = new ShardEntry();
  home->name = "Home";
  home->connection = main_;
  g_ShardList.push_back(home);
  // Supplies the account name "tester" that the titles below start with, so it has to come before
  // the first list.
  StartAccountLogin("tester", "secret", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testsupport::ClearShownMessages();
    std::snprintf(g_Config.acctLastName, sizeof g_Config.acctLastName, "%s", c.lastName);
    g_Config.autoLogIn = c.autoLogIn;
    g_InGameServer = c.inGameServer;
    Deliver(0xA8, ServerEntry(Body{}.u8(0).u16(1), 3, "Home", 0x0100007Fu));
    EXPECT_EQ(platform::GetDisplay().Title(), c.title);
    // Compares two truth values: the shard list screen is absent exactly when a shard was picked
    // at once.
    EXPECT_EQ(ShardListScreen.Get() == nullptr, c.picked);
  }
}

TEST_F(LoginPackets, CharacterListUpdateOnlyWithTheSelectionScreen) {
  Body body;
  body.u8(7);
  for (int i = 0; i < 7; ++i) body.text(Numbered("N", static_cast<size_t>(i)), 30).text("", 30);
  // Without a selection screen the update must not create one. The same packet is sent again below
  // once the screen exists.
  Deliver(0x86, body);
  EXPECT_FALSE(HasCharacterScreen());
  CreateCharacterScreen();
  Deliver(0x86, body);
  // Seven names arrive, but the screen shows no more than the slot count.
  EXPECT_EQ(CharacterScreenCount(), size_t(GetCharacterSlotCount()));
  EXPECT_EQ(GetCharacterSlots()[5].name, "N5");
}

TEST_F(LoginPackets, LoginRefusedReasonsMapToMessages) {
  struct Case {
    int reason;  // -1: the byte is missing
    int32_t message;
  };
  // Reasons without a message of their own (8 and 0xFF) and a missing byte share 3000037 with
  // reason 4.
  const Case cases[] = {
      {0, 3000033},  {1, 3000034},  {2, 3000035},    {3, 3000036},
      {4, 3000037},  {5, 1043324},  {6, 1043325},    {7, 1043326},
      {8, 3000037},  {9, 1062849},  {0xFF, 3000037}, {-1, 3000037},
  };
  CreateMainMenuGump();
  // Remembered so the loop can tell that a refusal keeps the existing screen instead of building
  // another.
  CMainMenuGump* screen = LoginScreen.Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testsupport::ClearShownMessages();
    // Both flags are set again for each case, since the handler clears them and a leftover false
    // would prove nothing.
    g_ConnectionLossNotice = true;
    g_InGameServer = true;
    // Built by hand, so that a reason of -1 gives a packet of the id byte alone.
    main_->HandlePacket(c.reason < 0 ? Bytes{0x82} : Bytes{0x82, static_cast<uint8_t>(c.reason)});
    // The localised text goes in as UTF-16.
    EXPECT_TRUE(login_test::WaitingBoxShows(login_test::ClilocText(c.message)));
    EXPECT_TRUE(login_test::CurrentWaitingBox().unicode);
    EXPECT_EQ(LoginScreen.Get(), screen);  // no new login screen
    EXPECT_FALSE(g_ConnectionLossNotice);
    EXPECT_FALSE(g_InGameServer);
    // The box belongs to the account panel: confirming it shows the panel.
    ASSERT_NE(AcctLoginPanel.Get(), nullptr);
    EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->ownerGump.Get(), AcctLoginPanel.Get());
    // Removes the box so that the next case cannot pass on this one's message.
    DeleteModalBox();
  }
}

TEST_F(LoginPackets, LoginRefusedBackToMainMenuShowsNoBox) {
  SetWindowTitleSuffix("tester Smith");
  SetCurrentShardName("Old Shard");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "%s", "Smith");
  // The path must contain the shard name before the packet; otherwise the empty path expected
  // afterwards would show nothing.
  ASSERT_NE(BuildCharacterFilePath("chardata.mul", true).find("Old Shard"), std::string::npos);
  CGump* open = new CGump(10, 10, 0, nullptr, 1, 50, 50);  // an open window of the old screen
  open->Link(nullptr);
  // A handle, not the pointer: the main menu built after the sweep may be
  // given the freed window's address.
  const GumpHandle openHandle = open;
  Deliver(0x82, Body{}.u8(0xFE));
  // The shard name is gone from the per-character paths too.
  EXPECT_STREQ(CurrentShardName(), "");
  EXPECT_EQ(BuildCharacterFilePath("chardata.mul", true), "");
  // The player name stays set until here, so the empty path above comes from the lost shard name
  // and not from a missing player.
  g_Config.playerName[0] = '\0';
  EXPECT_EQ(platform::GetDisplay().Title(), "Veltra Online");
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(openHandle.Get(), nullptr);  // every gump but the world view was closed
  ASSERT_NE(g_GMSSock, nullptr);  // a fresh messenger socket, no account
  EXPECT_EQ(g_MessengerAccountNumber, -1);
  EXPECT_NE(LoginScreen.Get(), nullptr);
}

// Type, number and a 16-bit text length, then the text without a terminator. Tests that need a
// wrong length build the body themselves.
Body Tip(uint8_t type, uint32_t number, std::string_view text) {
  return Body{}.u8(type).u32(number).u16(static_cast<uint16_t>(text.size())).raw(text);
}

// The open tips windows as "count:kind:lines" ('|' between lines), front
// first; they are closed on the way.
std::vector<std::string> TakeTipsWindows() {
  // Windows are collected first and deleted in a second loop, because deleting one during the walk
  // would lose its next pointer.
  std::vector<CTipsGump*> found;
  for (CGump* g = TopLevelHead(); g && IsValidObject(g); g = g->next)
    if (auto* t = dynamic_cast<CTipsGump*>(g)) found.push_back(t);
  std::vector<std::string> out;
  for (CTipsGump* t : found) {
    std::string call = std::to_string(t->lines.size()) + (t->isTip ? ":tip:" : ":notice:");
    for (size_t i = 0; i < t->lines.size(); ++i) call += (i ? "|" : "") + t->lines[i];
    out.push_back(call);
    // Reading the windows consumes them: a second call in a row returns an empty list.
    delete t;
  }
  return out;
}
bool OneTipsWindowStartsWith(const std::string& prefix) {
  // Closes the windows even when the answer is false. rfind with position 0 tests for a prefix,
  // and more than one window fails whatever its text.
  const std::vector<std::string> shown = TakeTipsWindows();
  return shown.size() == 1 && shown[0].rfind(prefix, 0) == 0;
}

TEST_F(LoginPackets, TipsKeepAtMost100Lines) {
  std::string text;
  // Each line ends in a carriage return, the separator for tip text; 150 are sent and 100 must
  // remain.
  for (int i = 0; i < 150; ++i) {
    text += Numbered("line ", static_cast<size_t>(i));
    text += "\r";
  }
  Deliver(0xA6, Tip(0, 17, text));
  EXPECT_TRUE(OneTipsWindowStartsWith("100:tip"));
  EXPECT_EQ(GetLastTipNumber(), 17u);
  EXPECT_EQ(g_Config.lastTip, 17);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("LastTip=17"));
}

TEST_F(LoginPackets, NoticeShowsNoWindowAndStoresItsNumber) {
  Deliver(0xA6, Tip(1, 42, "news\rmore news"));
  EXPECT_TRUE(TakeTipsWindows().empty());
  // Type 1 stores its number as currentVer, while type 0 stores it as lastTip, which therefore
  // stays at -1 here.
  EXPECT_EQ(g_Config.currentVer, 42);
  EXPECT_TRUE(sandbox_.ConfigFileHasLine("CurrentVer=42"));
  EXPECT_EQ(g_Config.lastTip, -1);
}

TEST_F(LoginPackets, TipLengthBeyondThePacketReadsOnlyWhatIsThere) {
  // The length claims 60000 characters and 10 follow. Type 2 opens a window of the notice kind,
  // unlike type 1, which opens none.
  Body body = Body{}.u8(2).u32(1).u16(60000).raw("short text");
  Deliver(0xA6, body);
  EXPECT_TRUE(OneTipsWindowStartsWith("1:notice"));
}

// Font 6 with every glyph 10 pixels wide: 21 characters fit the 214 pixels
// of a tip line.
class TipLines : public LoginPackets {
 protected:
  void SetUp() override {
    LoginPackets::SetUp();
    // Slots 0 to 5 stay empty and slot 6 alone gets glyphs. A failed ASSERT here makes the
    // framework skip the test body, while TearDown still runs.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(7);
    slots[6] = testdata::MakeBlockAsciiFont([](int) { return 10; }, 12, 2, 0x7FFF);
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 1);
    ASSERT_TRUE(AsciiFontExists(6));
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the fonts go first, then the login state they were added on
    // top of.
    ShutdownAsciiFonts();
    LoginPackets::TearDown();
  }
};

TEST_F(TipLines, LongLinesBreakAtTheLastBlankThatFits) {
  struct Case {
    const char* text;
    const char* call;
  };
  // At 10 pixels a character, the first text is 21 characters or 210 pixels and fits. In the
  // second, the first 21 characters end in "dddd e"; the last blank among them is at index 19, so
  // "aaaa bbbb cccc dddd" stays and "eeee ffff" moves down.
  const Case cases[] = {
      // Fits: the line is kept whole.
      {"aaaa bbbb cccc dddd e", "1:tip:aaaa bbbb cccc dddd e"},
      // Too wide: the break is before the last blank that fits, the blank
      // is dropped.
      {"aaaa bbbb cccc dddd eeee ffff", "2:tip:aaaa bbbb cccc dddd|eeee ffff"},
      // Only the current line is measured: a short line before a long one
      // stays on its own.
      {"aaaa bbbb\rcccc dddd eeee ffff gggg",
       "3:tip:aaaa bbbb|cccc dddd eeee ffff|gggg"},
      // No blank: the break is after the last character that fits.
      {"abcdefghijklmnopqrstuvwxyz", "2:tip:abcdefghijklmnopqrstu|wxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::ClearShownMessages();
    Deliver(0xA6, Tip(0, 3, c.text));
    EXPECT_EQ(TakeTipsWindows(), std::vector<std::string>{c.call});
  }
}

TEST_F(LoginPackets, OnlyAbsoluteWebAddressesAreOpened) {
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/news", true},  {"HTTP://example.org", true},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
      {"http://a b", false},               {"http://x\n--flag", false},
      {"http://", false},                  {"http://" + std::string(3000, 'a'), false},
      {"-help http://example.org", false},
      // The length limit, exactly: 2048 characters open, 2049 do not.
      {"http://" + std::string(2048 - 7, 'a'), true},
      {"http://" + std::string(2049 - 7, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The recorded addresses add up over the cases, so each case compares with the count just
    // before its packet.
    const size_t before = platform::RecordedUrls().size();
    Body body;
    body.raw(c.url).u8(0);
    Deliver(0xA5, body);
    EXPECT_EQ(platform::RecordedUrls().size(), before + (c.opened ? 1 : 0));
  }
}

TEST_F(LoginPackets, RelaySetsTheSeedAndTheReconnectRequest) {
  auto* e = new ShardEntry();
  // The entry is tied to the connection that receives the relay; the reconnect request is expected
  // on this entry.
  e->connection = main_;
  g_ShardList.push_back(e);
  // Address, port and seed take 10 bytes. The address is read high byte first here, whereas the
  // server list sends its octets the other way round.
  Deliver(0x8C, Body{}.u32(0x7F000001).u16(2593).u32(0x0BADF00D));
  EXPECT_EQ(GetLoginSeed(), 0x0BADF00Du);
  EXPECT_EQ(e->reconnectRequest, 1);
  EXPECT_EQ(e->reconnectIp, 0x7F000001u);
  EXPECT_EQ(e->reconnectPort, 2593);
  // A relay cut short changes nothing.
  e->reconnectRequest = 0;
  // This relay ends after 6 bytes, before the seed. The request was set back to 0 above, so any
  // reaction to the partial packet would show.
  Deliver(0x8C, Body{}.u32(0x7F000002).u16(1));
  EXPECT_EQ(e->reconnectRequest, 0);
}

TEST_F(LoginPackets, DeathOfAnUnknownSerialStillClearsTheTargetLists) {
  // A listed mobile that went without leaving the lists.
  SetWorldViewCorner(0, 0);
  auto* m = new CMobile(0x55, 400, 0);
  m->screenRect = WorldRect{100, 100, 120, 140};
  UpdateTargetLists(m);
  // The mobile has to be listed at this point, or the empty list after the packet would prove
  // nothing.
  ASSERT_EQ(TargetListEntries(4).size(), 1u);
  m->Release();
  Deliver(0xAF, Body{}.u32(0x55).u32(0x66).u32(0));
  EXPECT_TRUE(TargetListEntries(4).empty());
  // The targeting state is global, so it is cleared here and does not reach the next test.
  ClearTargetingState();
}

TEST_F(LoginPackets, PromptsRememberSerialAndId) {
  // The language is three letters and a zero, 4 bytes in all, followed by one 16-bit character, 00
  // 68.
  Deliver(0xC2, Body{}.u32(7).u32(9).u32(0).raw("ENU").u8(0).u16('h'));
  EXPECT_TRUE(GetServerPrompt().active);
  EXPECT_TRUE(GetServerPrompt().unicode);
  EXPECT_EQ(GetServerPrompt().serial, 7u);
  EXPECT_EQ(GetServerPrompt().id, 9u);
}

// ---- additional shard connections ------------------------------------------------

class ExtraShard : public LoginPackets {
 protected:
  void SetUp() override {
    LoginPackets::SetUp();
    platform::OverrideLocalHostIPv4(0x0A000002);
    // The two bytes of this mask differ, so the play request shows their order. The base TearDown
    // restores the old value.
    g_FacetMask = 0x0213;
    mainEntry_ = new ShardEntry();
    mainEntry_->name = "Home";
    mainEntry_->connection = main_;
    // The main entry goes in first and the additional one second; the tests tell them apart by
    // name and by connection.
    g_ShardList.push_back(mainEntry_);
    extra_ = new CGameConnection();
    extra_->SetExtraShard(true);
    entry_ = new ShardEntry();
    entry_->name = "Far Away";
    entry_->connection = extra_;
    g_ShardList.push_back(entry_);
    StartAccountLogin("tester", "secret", 0);
  }
  Bytes ExtraSent() const {
    const auto s = extra_->PendingSend();
    return Bytes(s.begin(), s.end());
  }

  ShardEntry* mainEntry_ = nullptr;
  ShardEntry* entry_ = nullptr;
  CGameConnection* extra_ = nullptr;
};

TEST_F(ExtraShard, ServerListPicksTheShardOfItsName) {
  Body body;
  body.u8(0).u16(2);
  body = ServerEntry(body, 4, "Near", 0);
  // The name matches "Far Away" although the case differs. The reply must carry the wire index 9,
  // not position 1 in the list.
  body = ServerEntry(body, 9, "far away", 0);
  extra_->HandlePacket(Packet(0xA8, body));
  EXPECT_EQ(ExtraSent(), (Bytes{0xA0, 0, 9}));
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
}

TEST_F(ExtraShard, ServerListWithoutItsNameDropsTheEntry) {
  testsupport::PrepareShownMessages();
  extra_->HandlePacket(Packet(0xA8, ServerEntry(Body{}.u8(0).u16(1), 4, "Near", 0)));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:Far Away is not in the server list!"));
  ASSERT_EQ(g_ShardList.size(), 1u);
  // The additional entry has left the list, so the test looks only at the main one from here on.
  EXPECT_EQ(g_ShardList[0], mainEntry_);
}

TEST_F(ExtraShard, CharacterListPlaysTheFirstCharacterWithTheAccountName) {
  testsupport::PrepareShownMessages();
  Body body;
  // Texts come in pairs of name and password: slot 0 is empty, slot 1 is "Second" and slot 2 is
  // "Third". The first slot with a name wins, not the first slot.
  body.u8(3).text("", 30).text("", 30).text("Second", 30).text("", 30).text("Third", 30).text("",
                                                                                            30);
  for (int i = 0; i < 2; ++i) body.text("", 60);
  extra_->HandlePacket(Packet(0xA9, body.u8(0).u32(0)));
  Bytes expected{0x5D, 0xED, 0xED, 0xED, 0xED};
  // The reply's name field holds the account name; the character is identified by its slot number
  // further on.
  Bytes name(30, 0);
  std::copy_n("tester", 6, name.begin());
  expected.insert(expected.end(), name.begin(), name.end());
  Bytes block(30, 0);
  // The facet mask 0x0213 goes out low byte first, at offsets 5 and 6 of this block.
  block[5] = 0x13;
  block[6] = 0x02;
  expected.insert(expected.end(), block.begin(), block.end());
  // Slot 1 and then the overridden local address, both high byte first. The whole request is 1 + 4
  // + 30 + 30 + 8 = 73 bytes.
  expected.insert(expected.end(), {0, 0, 0, 1, 0x0A, 0, 0, 2});
  EXPECT_EQ(ExtraSent(), expected);
  EXPECT_STREQ(entry_->characterName, "Second");
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Connected to Far Away with Second"));
}

TEST_F(ExtraShard, CharacterListWithoutCharactersClosesTheEntry) {
  testsupport::PrepareShownMessages();
  Body body;
  body.u8(0);
  for (int i = 0; i < 5; ++i) body.text("", 60);
  extra_->HandlePacket(Packet(0xA9, body));
  // The entry is marked for closing and can still be read after the packet, unlike the
  // missing-name case, where it leaves the list at once.
  EXPECT_EQ(entry_->closeRequest, 1u);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:You have no characters on Far Away!"));
}

}  // namespace
