// The keyboard in the built program, as a player meets it: logged in and
// in the world with the speech line up, letters typed into a book's page
// reach the book and go back to the shard with the page, and letters typed
// into a server gump's text entry come back in its answer; none of them
// reach the speech line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/cipher.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/app/real_program_fixture.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/game_session.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace {

using shard::Bytes;
using testsupport::ClientFrame;
using worldtest::Body;

// The game shard's own loopback address.
constexpr uint32_t kGameIp = 0x7F000006;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;
constexpr uint32_t kBook = 0x40000300, kGumpSerial = 0x40000301, kGumpId = 0x2222;

Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

class RealProgramKeyboard : public real_program::RealProgramBase {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareRun(work_.Path(), kGameIp)); }

  // Through the login screen, the shard list and the character list into
  // the world, as in the program's own walk-through.
  void EnterWorld() {
    ScriptFrontEnd({{3, "First Shard"}, {9, "Second Shard"}}, {"Alpha", "Beta"});
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(client_->Frame(), "kb"));
    Click(250, 112);  // the second shard's row
    ASSERT_TRUE(Until([&] { return Count(*login_, 0xA0) == 1; })) << Save("kb-shard-pick");
    ASSERT_TRUE(Until([&] { return Count(0x91) == 1; })) << Save("kb-relay");
    Frames(10);
    game_->After(0x5D, {real_program::LoginConfirm(kPlayer, kStartX, kStartY), Wire(0x55, Body{})});
    Click(300, 205);  // the second character's row
    Click(620, 445);  // the play arrow
    ASSERT_TRUE(Until([&] { return Count(0x5D) == 1; })) << Save("kb-play");
    Frames(40);
  }

  // Whether the frame's pixel differs from an earlier frame's there.
  bool Changed(const ClientFrame& before, int32_t x, int32_t y) {
    const ClientFrame now = client_->Frame();
    return now.width > x && now.height > y && before.width > x && before.height > y &&
           now.At(x, y) != before.At(x, y);
  }
};

TEST_F(RealProgramKeyboard, LettersTypedIntoABookReachTheBooksPage) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  // A book beside the player, then its header: writable, held whole, two
  // pages. The window opens at the top-left corner.
  ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(kBook).u16(0x0FF0).u16(kStartX + 1).u16(kStartY).u8(0)),
                      [] { return true; }, 20));
  const ClientFrame world = client_->Frame();
  Body header;
  header.u32(kBook).u8(1).u8(1).u16(2);
  const std::string title = "Herbs", author = "Mara";
  for (size_t i = 0; i < 60; ++i) header.u8(i < title.size() ? uint8_t(title[i]) : 0);
  for (size_t i = 0; i < 30; ++i) header.u8(i < author.size() ? uint8_t(author[i]) : 0);
  ASSERT_TRUE(Deliver(Wire(0x93, header), [&] { return Changed(world, 300, 150); }))
      << Save("kb-book");

  // A click on the right page (page 1), the letters, and a right click on
  // the book, which closes it and writes the changed page back.
  Click(230, 40);
  client_->Type(u"Hello");
  Frames(5);
  RightClick(300, 150);
  ASSERT_TRUE(Until([&] { return Count(0x66) >= 1; }, 100)) << Save("kb-book-typed");
  const Bytes page = Sent(0x66)[0];
  Bytes expected{0x66, 0x00, 0x00, uint8_t(kBook >> 24), uint8_t(kBook >> 16),
                 uint8_t(kBook >> 8), uint8_t(kBook), 0x00, 0x01, 0x00, 0x01, 0x00, 0x01};
  for (char c : std::string("Hello")) expected.push_back(uint8_t(c));
  expected.push_back(0);
  expected[2] = uint8_t(expected.size());
  EXPECT_EQ(page, expected);
  EXPECT_EQ(Count(0xAD), 0u) << "no speech went out";
  CloseAndExpectCleanExit();
}

TEST_F(RealProgramKeyboard, LettersTypedIntoAServerGumpsEntryComeBackInItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  // A gump with a background and one text entry (id 5) holding "old"; it
  // opens with the caret in the entry.
  const std::string layout = "{ resizepic 0 0 9400 200 100 }{ textentry 20 20 150 20 0 5 0 }";
  Body gump;
  gump.u32(kGumpSerial).u32(kGumpId).u32(100).u32(120).u16(uint16_t(layout.size()));
  for (char c : layout) gump.u8(uint8_t(c));
  gump.u16(1).u16(3).u16('o').u16('l').u16('d');
  const ClientFrame world = client_->Frame();
  // A system message just before it, as a server's greeting comes: it
  // stands in front of the speech line when the gump opens.
  Bytes greeting{0x1C, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x03, 0xB2, 0x00, 0x03};
  const std::string system = "System", hello = "Welcome to the shard";
  for (size_t i = 0; i < 30; ++i) greeting.push_back(i < system.size() ? uint8_t(system[i]) : 0);
  for (char c : hello) greeting.push_back(uint8_t(c));
  greeting.push_back(0);
  greeting[2] = uint8_t(greeting.size());
  game_->Send(greeting);
  ASSERT_TRUE(Deliver(Wire(0xB0, gump), [&] { return Changed(world, 100 + 100, 120 + 80); }))
      << Save("kb-gump");
  Frames(5);
  client_->Type(u"new");
  Frames(5);
  // A right click closes the gump with the answer of button 0.
  RightClick(100 + 100, 120 + 80);
  ASSERT_TRUE(Until([&] { return Count(0xB1) >= 1; }, 100)) << Save("kb-gump-typed");
  Body reply;
  reply.u32(kGumpSerial).u32(kGumpId).u32(0).u32(0).u32(1).u16(5).u16(6);
  for (char c : std::string("oldnew")) reply.u16(uint16_t(c));
  const Bytes answer = Sent(0xB1)[0];
  ASSERT_GE(answer.size(), 3u);
  EXPECT_EQ(Bytes(answer.begin() + 3, answer.end()), reply.b);
  EXPECT_EQ(Count(0xAD), 0u) << "no speech went out";
  CloseAndExpectCleanExit();
}

}  // namespace
