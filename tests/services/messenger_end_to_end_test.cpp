// The messenger channel end to end: the scripted shard is the main game
// connection in the game phase, the loopback messenger server is the other
// side of the messenger socket, and the frame loop's pump drives both.
#include <algorithm>
#include <functional>

#include "tests/support/shown_messages.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "tests/services/messenger_fixture.h"
#include "tests/support/login_reset.h"
#include "tests/support/messenger_server.h"
#include "tests/support/scripted_shard.h"
#include "ui/dialogs.h"
#include "ui/gump_list.h"

namespace {

using messenger_test::MessengerTest;
using shard::Bytes;
using testsupport::MessengerServer;

class MessengerEndToEnd : public MessengerTest {
 protected:
  void SetUp() override {
    MessengerTest::SetUp();
    testsupport::PrepareShownMessages();
    login_test::ResetLoginState();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    MessengerTest::TearDown();
  }

  bool Pump(shard::ScriptedShard& game, MessengerServer& server,
            const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      PumpConnections();
      game.Poll(0);
      server.Poll(2);
    }
    return done();
  }
  static bool HasLine(const MessengerServer& server, std::u16string_view line) {
    return std::find(server.Lines().begin(), server.Lines().end(), line) != server.Lines().end();
  }

 private:
  CipherSettings savedSettings_;
};

void PutField(Bytes& p, std::string_view text, size_t size) {
  Bytes field(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size), field.begin());
  p.insert(p.end(), field.begin(), field.end());
}

TEST_F(MessengerEndToEnd, ListsBookNoticesHangUpAndHelpMail) {
  testsupport::PrepareShownMessages();
  shard::ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.gamePhase = true;
  shard::ScriptedShard game(options);
  game.OnConnect({Bytes(37, 0x1B)});  // the login confirmation
  MessengerServer server;

  // 1. The player enters the world; the test attaches the messenger socket
  // and the next pump polls it.
  CreateMainConnection();
  CConnection* main = GetMainConnection();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->Connect(shard::kLoopbackIp, game.Port()));
  main->SetGameMode(true);
  shard::ScopedShardEntry entry(main);
  ASSERT_TRUE(Pump(game, server,
                   [] { return testsupport::HasShownMessage("ShowSystemMessage:0:3:Welcome to Veltra Online!"); }));
  InWorldFlag = true;
  g_GMSSock = new CGMSSock();
  ASSERT_TRUE(testsupport::AttachMessengerSocket(*g_GMSSock, server, 42));
  server.SendLine(u"/K attached");
  ASSERT_TRUE(Pump(game, server,
                   [] { return testsupport::HasShownMessage("ShowSystemMessageWide:43:3:attached"); }));

  // 2. The list request; three messages out of order and a new-address
  // notice come back.
  SendMessengerCommand(9, {});
  EXPECT_EQ(MessengerListState, 1);
  ASSERT_TRUE(Pump(game, server, [&] { return HasLine(server, u"/s \r\n"); }));
  server.SendLine(
      u"/s\r\n"
      u"31\r\nTo: <42@x> \"Zoe\" (c)\r\nFrom: <7@x> \"Ann\" (c)\r\n"
      u"Date: Tue, Mar 14 10:20:30 2006 EST\r\nSubject: third\r\nRead: 1\r\n"
      u"32\r\nTo: <42@x> \"Amy\" (c)\r\nFrom: <8@x> \"Bob\" (c)\r\n"
      u"Date: Wed, Mar 15 10:20:30 2006 EST\r\nSubject: second\r\nRead: 0\r\n"
      u"99\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS\r\n"
      u"33\r\nTo: <42@x> \"Amy\" (c)\r\nFrom: <9@x> \"Cy\" (c)\r\n"
      u"Date: Mon, Mar 13 10:20:30 2006 EST\r\nSubject: first\r\nRead: 1\r\n");
  ASSERT_TRUE(Pump(game, server, [&] { return HasLine(server, u"/b \r\n"); }));
  EXPECT_TRUE(HasLine(server, u"/o 99\r\n"));
  EXPECT_EQ(std::count(server.Lines().begin(), server.Lines().end(), u"/b \r\n"), 1);
  ASSERT_EQ(MessageCount(), 3);
  EXPECT_EQ(GetMessageRecord(0)->messageId, 33);
  EXPECT_EQ(GetMessageRecord(1)->messageId, 32);
  EXPECT_EQ(GetMessageRecord(2)->messageId, 31);
  EXPECT_EQ(MessengerListState, 2);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:You have a new message."));

  // 3. The address book.
  server.SendLine(u"/b\r\n<7@x> \"Ann\" (friend)\r\n<8@x> \"Bob\" (\x02)\r\n.\r\n");
  ASSERT_TRUE(Pump(game, server, [] { return AddressCount() == 2; }));
  EXPECT_EQ(GetAddressRecord(0)->name, u"Bob");
  EXPECT_EQ(GetAddressRecord(1)->comment, u"friend");

  // 4. A notice, cut at its line break.
  server.SendLine(u"/K Hello\r\nX");
  ASSERT_TRUE(Pump(game, server,
                   [] { return testsupport::HasShownMessage("ShowSystemMessageWide:43:3:Hello"); }));

  // 5. "/p" asks for the list again.
  server.ClearLines();
  server.SendLine(u"/p");
  ASSERT_TRUE(Pump(game, server, [&] { return HasLine(server, u"/s \r\n"); }));

  // 6. The server hangs up: the messenger is not available, and the next
  // attempt comes 61 seconds after the last one, opening nothing.
  const int64_t attachedAt = messenger_test::g_FakeNow;
  server.CloseClient();
  ASSERT_TRUE(Pump(game, server, [] { return !g_GMSSock->IsOpen(); }));
  EXPECT_EQ(MessengerListState, 0);
  messenger_test::g_FakeNow = attachedAt + 60;
  PumpConnections();
  EXPECT_EQ(g_LastMessengerReconnect, attachedAt);
  messenger_test::g_FakeNow = attachedAt + 61;
  PumpConnections();
  EXPECT_EQ(g_LastMessengerReconnect, attachedAt + 61);
  EXPECT_FALSE(g_GMSSock->IsOpen());
  EXPECT_EQ(MessengerListState, 0);

  // 7. The shard asks for a help mail (0xBF sub-command 3): the player is
  // asked first, and only Yes sends the four fields (control characters
  // dropped) as the "Help Email".
  ASSERT_TRUE(testsupport::AttachMessengerSocket(*g_GMSSock, server, 42));
  Bytes help{0xBF, 0, 0, 0, 3};
  PutField(help, "help", 32);
  PutField(help, "Help Desk", 32);
  PutField(help, "Stuck", 32);
  PutField(help, "I am stuck\r\nat the bank", 128);
  help[1] = static_cast<uint8_t>(help.size() >> 8);
  help[2] = static_cast<uint8_t>(help.size());
  server.ClearLines();
  game.Send(help);
  ASSERT_TRUE(Pump(game, server, [] {
    return HasPendingCall("CYesNoGump:Send the mail \"Stuck\" to Help Desk <help>?");
  }));
  CYesNoGump* prompt = nullptr;
  for (CGump* g = g_TopLevelHead; g && !prompt; g = g->next) prompt = dynamic_cast<CYesNoGump*>(g);
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(server.Lines().empty());
  prompt->yesCallback(prompt);
  const std::u16string expected =
      u"/x\r\nTo: <help> \"Help Desk\" (dummy)\r\nFrom: <42@messenger.invalid> \" of Nowhere\""
      u"\r\nSubject: Stuck\r\n\r\nI am stuckat the bank\r\n";
  ASSERT_TRUE(Pump(game, server, [&] { return !server.Lines().empty(); }));
  EXPECT_EQ(server.Lines()[0], expected);
}

}  // namespace
