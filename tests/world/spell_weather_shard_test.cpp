// Spells, abilities, context menus, weather and the view range against the
// scripted shard: the bytes the client sends and what the shard's packets
// do, with the player placed in the world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/features.h"
#include "core/language.h"
#include "core/session.h"
#include "net/cipher.h"
#include "net/shards.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tests/support/startup_data.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "world/abilities.h"
#include "world/context_menu.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/view_range.h"
#include "world/weather.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint32_t kBook = 0x40000042;
// The clock stands still unless a test adds to g_ms, so waits in the client elapse only by the
// amounts the tests name. The value is not reset between tests: time carries on from where the
// last one left it and never runs backwards.
uint32_t g_ms = 500000;
uint32_t FakeMs() { return g_ms; }

// High byte first, the order the expected packets below use: 8787 (0x2253) goes out as 0x22, 0x53.
void PutU16(Bytes& p, uint16_t v) {
  p.push_back(uint8_t(v >> 8));
  p.push_back(uint8_t(v));
}
void PutU32(Bytes& p, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(v >> s));
}
// Fills in the packet's length, which counts the id and the two length bytes themselves. The
// caller must leave bytes 1 and 2 as placeholders, so the packet needs at least three bytes.
Bytes WithLength(Bytes p) {
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
  return p;
}
// The + 1 keeps the terminating zero, which the text commands carry on the wire and count in their
// length.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Puts a player at 1000,1000 in a world joined to a scripted shard, then undoes the global state
// it touched. The link, cipher settings and clock are process-wide, so a test that left them
// changed would reach into the next.
class SpellWeatherShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeMs;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    link_ = std::make_unique<shard::GameShardLink>(true);
    ASSERT_TRUE(link_->Connected());
    shard::EnterWorld(kPlayer);
    g_PlayerObject->PlaceAt({1000, 1000, 0});
    g_InGameServer = true;
    links_[0] = link_.get();
    // The shard must have the client's seed before a test starts, or the first packets would be
    // exchanged with a connection still being set up.
    ASSERT_TRUE(Pump([&] { return link_->Shard().Seed().has_value(); }));
    ResetViewRange();
    BuildSpellTable();
  }
  void TearDown() override {
    CloseContextMenu();
    ShutdownWeather();
    ClearActiveAbility();
    SetCharacterListFlags(0);
    g_InGameServer = false;
    link_.reset();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    // The saved settings and clock go back after ResetLoginState, so the saved values are what
    // remains whatever the reset sets.
    g_CipherSettings = savedSettings_;
    g_ClockFn = savedClock_;
  }
  bool Pump(const std::function<bool()>& done) { return shard::PumpAllUntil(links_, done); }
  // What the shard got with this id once `n` of them arrived.
  std::vector<Bytes> Await(uint8_t id, size_t n) {
    EXPECT_TRUE(Pump([&] { return link_->Count(id) >= n; })) << int(id) << " x" << n;
    return link_->Received(id);
  }
  // Used before checking that something was not sent. The condition is never true, so each round
  // pumps until it gives up, leaving an unwanted packet time to show.
  void Settle() {
    for (int i = 0; i < 20; ++i) Pump([] { return false; });
  }

  std::unique_ptr<shard::GameShardLink> link_;
  shard::GameShardLink* links_[1] = {};
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(SpellWeatherShardTest, CastOpenBookAndAbilityBytes) {
  // Bit 0x20 of the character-list flags selects the binary cast request; with the flags at 0 the
  // same calls go out as 0x12 text commands.
  SetCharacterListFlags(0x20);
  CastSpell(4, 0, true);
  CastSpell(4, kBook, false);
  auto bf = Await(0xBF, 2);
  EXPECT_EQ(bf[0], (Bytes{0xBF, 0, 9, 0, 0x1C, 0, 2, 0, 4}));
  // Naming a book changes the word after the sub-command from 2 to 1 and puts the four serial
  // bytes before the spell, so the length grows from 9 to 13.
  EXPECT_EQ(bf[1], (Bytes{0xBF, 0, 13, 0, 0x1C, 0, 1, 0x40, 0, 0, 0x42, 0, 4}));

  SetCharacterListFlags(0);
  CastSpell(4, 0, true);
  CastSpell(4, kBook, true);
  RequestOpenSpellbook(1);
  RequestOpenSpellbook(4);  // no book type 4: nothing
  auto text = Await(0x12, 3);
  EXPECT_EQ(text[0], WithLength(Concat(Bytes{0x12, 0, 0, 0x56}, Text("4"))));
  // In the text form the book's serial is written in decimal: 0x40000042 becomes "4 1073741890".
  EXPECT_EQ(text[1],
            WithLength(Concat(Bytes{0x12, 0, 0, 0x27}, Text(("4 " + std::to_string(kBook)).c_str()))));
  EXPECT_EQ(text[2], WithLength(Concat(Bytes{0x12, 0, 0, 0x43}, Text("1"))));
  EXPECT_EQ(g_LastCastSpell, 4);

  ActivateAbility(30);  // no such ability: nothing
  ActivateAbility(7);
  ActivateAbility(7);
  ClearActiveAbility();  // nothing to the server
  auto d7 = Await(0xD7, 2);
  // Await returns as soon as two packets are there; settling afterwards is what lets the exact
  // counts catch a third one, from ability 30, from ClearActiveAbility or from book type 4.
  Settle();
  ASSERT_EQ(link_->Count(0xD7), 2u);
  EXPECT_EQ(d7[0], (Bytes{0xD7, 0, 15, 0, 0, 0x12, 0x34, 0, 25, 0, 0, 0, 0, 7, 0x0A}));
  // Activating the ability that is already active switches it off, so the second request carries 0
  // where the first had 7.
  EXPECT_EQ(d7[1], (Bytes{0xD7, 0, 15, 0, 0, 0x12, 0x34, 0, 25, 0, 0, 0, 0, 0, 0x0A}));
  EXPECT_EQ(GetActiveAbility(), 0);
  EXPECT_EQ(link_->Count(0x12), 3u);
  g_LastCastSpell = -1;
}

TEST_F(SpellWeatherShardTest, SpellbookContentFromTheShard) {
  SetCharacterListFlags(0x20);
  CItem* book = CreateSpellbook(kBook, 8787, 0);
  book->PlaceAt({1001, 1000, 0});
  Bytes p{0xBF, 0, 0, 0, 0x1B, 0, 1};
  PutU32(p, kBook);
  PutU16(p, 8787);
  PutU16(p, 101);
  // Eight bytes of spell bits, lowest bit first, counted from the first spell 101: 0xFF gives 101
  // to 108 and the 0x01 after it gives 109, nine spells in all.
  p.insert(p.end(), {0xFF, 0x01, 0, 0, 0, 0, 0, 0});
  link_->Shard().Send(WithLength(p));
  auto* sb = static_cast<CSpellbook*>(book);
  ASSERT_TRUE(Pump([&] { return sb->content.size() == 9; }));
  EXPECT_EQ(sb->content.front(), 101);
  EXPECT_EQ(sb->content.back(), 109);
}

TEST_F(SpellWeatherShardTest, ContextMenuFromTheShard) {
  testsupport::TempDir dir;
  using namespace testsupport;
  WriteBytes(dir.File("language/langcode.iff"), LanguageListIff({{"ENU", 101, "English", "US"}}));
  WriteBytes(dir.File("cliloc.enu"),
             ClilocFile({{3000100, "Open"}, {3000101, "Talk"}, {3000102, "Hidden more"}}));
  // The language list and the text table must be on disk and the root set before InitLanguages
  // looks for them.
  UseDataRoot(dir.Path());
  setenv("LANG", "en_US", 1);
  InitLanguages();
  if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
  InitGumpSystem();
  InitCursors();
  ResetPointerState();
  const auto font = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  ASSERT_TRUE(InstallUnicodeFont(0, font));
  ASSERT_TRUE(InstallUnicodeFont(1, font));
  SelectUnicodeFont(1);
  const uint32_t barrel = 0x40000077;
  CreateItem(barrel, 0x0FAE, 0)->PlaceAt({1001, 1001, 0});

  // Without the character-list bit nothing is asked.
  RequestContextMenu(barrel);
  Settle();
  EXPECT_EQ(link_->Count(0xBF), 0u);
  SetCharacterListFlags(0x08);
  // The request takes no position, so this click leaves the pointer at 200,150, where the menu is
  // later expected to open.
  OnLeftButtonDown(200, 150);
  OnLeftButtonUp(200, 150);
  RequestContextMenu(barrel);
  auto bf = Await(0xBF, 1);
  EXPECT_EQ(bf[0], (Bytes{0xBF, 0, 9, 0, 0x13, 0x40, 0, 0, 0x77}));

  Bytes answer{0xBF, 0, 0, 0, 0x14, 0, 1};
  PutU32(answer, barrel);
  answer.push_back(3);
  // Each entry is tag, text and flags. The text number is an offset from 3000000, so 100 shows
  // "Open". Flag 2 keeps tag 11 off the list at first and gives the menu its expand button,
  // leaving 10 and 12.
  for (auto [tag, text, flags] : {std::tuple{10, 100, 0}, {11, 102, 2}, {12, 101, 0}}) {
    PutU16(answer, uint16_t(tag));
    PutU16(answer, uint16_t(text));
    PutU16(answer, uint16_t(flags));
  }
  link_->Shard().Send(WithLength(answer));
  ASSERT_TRUE(Pump([] { return IsContextMenuOpen(); }));
  CContextMenuGump* menu = GetOpenContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->x, 200);
  EXPECT_EQ(menu->y, 150);
  EXPECT_EQ(menu->tags, (std::vector<uint16_t>{10, 12}));
  EXPECT_NE(menu->expandButton, nullptr);

  // A click on the second shown line sends its tag and closes the menu.
  const int32_t cx = menu->x + kMenuMargin + 1;
  // One full line below the margin, plus half a line, is the middle of the second shown line,
  // which holds tag 12 because the hidden 11 takes up no room.
  const int32_t cy = menu->y + kMenuMargin + menu->lineHeight + menu->lineHeight / 2;
  OnMouseMove(cx, cy);
  OnLeftButtonDown(cx, cy);
  OnLeftButtonUp(cx, cy);
  EXPECT_FALSE(IsContextMenuOpen());
  bf = Await(0xBF, 2);
  EXPECT_EQ(bf[1], (Bytes{0xBF, 0, 11, 0, 0x15, 0x40, 0, 0, 0x77, 0, 12}));

  // The fixture's TearDown does not undo the fonts, gumps, text table or data root, so the test
  // does it here.
  ReleaseUnicodeFonts();
  ShutdownGumpSystem();
  ResetPointerState();
  FreeClilocTable();
  UseDataRoot("");
}

TEST_F(SpellWeatherShardTest, RainFromTheShardOnWorldTicks) {
  InitGumpSystem();
  testsupport::PrepareShownMessages();
  // A fixed seed makes the random course of the weather repeatable, which the exact numbers below
  // depend on.
  SeedRandom(7);
  InitWeather();
  link_->Shard().Send(Bytes{0x65, 0, 40, 10});
  ASSERT_TRUE(Pump([] { return GetWeatherView().live == 23; }));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:It begins to rain."));
  // The rain starts with 23 live and has grown to the 40 asked for after 17 ticks of 76 ms, a net
  // gain of one per tick.
  for (int tick = 0; tick < 17; ++tick) {
    g_ms += 76;
    TickWeather();
  }
  EXPECT_EQ(GetWeatherView().live, 40);
  // The loop goes on to 361 ticks in all, 27436 ms of fake time, by which point the target has
  // moved from the shard's 40 to 21.
  for (int tick = 17; tick < 361; ++tick) {
    g_ms += 76;
    TickWeather();
  }
  EXPECT_EQ(GetWeatherView().target, 21);
  ShutdownWeather();
  testsupport::ClearShownMessages();
  ShutdownGumpSystem();
}

TEST_F(SpellWeatherShardTest, RangeRequestsGoOutOnTheLaterTick) {
  SetViewRange(10);
  auto c8 = Await(0xC8, 1);
  EXPECT_EQ(c8[0], (Bytes{0xC8, 10}));
  // The first request went out at once. This one comes 200 ms later and is held back: it is still
  // unsent at 600 ms and goes out on the tick at 751 ms. Only the ticks after the clock has moved
  // can release it.
  g_ms += 200;
  SetViewRange(12);
  Settle();
  EXPECT_EQ(link_->Count(0xC8), 1u);
  g_ms += 400;
  TickViewRange();
  Settle();
  EXPECT_EQ(link_->Count(0xC8), 1u);
  g_ms += 151;
  TickViewRange();
  c8 = Await(0xC8, 2);
  EXPECT_EQ(c8[1], (Bytes{0xC8, 12}));
  // The shard's 30 is taken as 18.
  link_->Shard().Send(Bytes{0xC8, 30});
  ASSERT_TRUE(Pump([] { return g_PlayerObject->GetUpdateRange() == 18; }));
  // The shard's answer sets the range in use and leaves the player's own wish of 12 alone.
  EXPECT_EQ(GetDesiredViewRange(), 12);
}

}  // namespace
