// The shard's refusals (0x53): the box each code shows, read as the player
// reads it, and whether the game connection is closed behind it, seen from
// the shard's end of the socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "handlers/packet_handlers.h"
#include "handlers/speech_packets.h"
#include "net/connection.h"
#include "net/shards.h"
#include "platform/display.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A game connection to a server that speaks without the login transforms.
class PlainConnection : public CConnection {
 protected:
  bool UsesDirectServer() const override { return true; }
};

// Every message a refusal can show, each text naming its number.
std::vector<testsupport::ClilocRecord> RefusalTexts() {
  std::vector<testsupport::ClilocRecord> out;
  for (uint32_t n : {3000005u, 3000006u, 3000007u, 3000008u, 3000009u, 3000012u, 3000013u,
                     3000014u, 3000611u, 1062848u})
    out.push_back({n, "refusal " + std::to_string(n)});
  return out;
}

class LoginRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    testsupport::LoadEnglishClilocs(texts_.Path(), RefusalTexts());
    InitGumpSystem();
    EnsureBackBuffer();
  }
  void TearDown() override {
    DeleteCharacterScreen();
    ShutdownGumpSystem();
    DestroyAllConnections();
    FreeClilocTable();
    testsupport::UseDataRoot("");
    InWorldFlag = false;
    g_LoginConfirmed = false;
    g_EnteringWorld = false;
  }
  // The box on screen: its text, or "" when none is up.
  static std::string BoxText() {
    CGump* g = ModalGump.Get();
    if (!g || !g->IsWaitingGump()) return {};
    return static_cast<CWaitingGump*>(g)->TextUtf8();
  }

  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir texts_;
};

TEST_F(LoginRefusal, EachCodeShowsItsMessageAndTheRightCodesCloseTheConnection) {
  struct Case {
    uint8_t code;
    bool characterList;
    uint32_t message;
    bool closes;
  };
  const Case cases[] = {
      {0, true, 3000007, false},  {0, false, 3000008, false}, {1, true, 3000009, false},
      {2, true, 3000006, false},  {3, true, 3000014, false},  {4, false, 3000014, false},
      {5, true, 3000012, true},   {5, false, 3000012, true},  {6, true, 3000013, false},
      {7, true, 3000005, false},  {8, true, 3000014, false},  {9, true, 1062848, true},
      {9, false, 1062848, true},  {10, true, 3000611, true},  {10, false, 3000611, true},
      {11, true, 3000014, false}, {200, false, 3000014, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) +
                 (c.characterList ? " over the character list" : " without it"));
    shard::ScriptedShard::Options o;
    o.direct = true;
    shard::ScriptedShard server(o);
    auto* connection = new PlainConnection();
    ReplaceMainConnection(connection);
    ASSERT_TRUE(ConnectMainConnection(shard::kLoopbackIp, server.Port()));
    ASSERT_TRUE(shard::PumpUntil(server, [&] { return server.Accepted(); }));
    if (c.characterList) {
      CreateCharacterScreen();
      ASSERT_NE(CharacterListGump(), nullptr);
    }
    InWorldFlag = true;
    g_LoginConfirmed = true;

    HandleLoginErrorPacket(Bytes{0x53, c.code});

    EXPECT_EQ(BoxText(), "refusal " + std::to_string(c.message));
    EXPECT_EQ(IsMainConnectionOpen(), !c.closes);
    if (c.closes) {
      EXPECT_TRUE(shard::PumpUntil(server, [&] { return server.PeerClosed(); }))
          << "the shard sees the connection end";
      EXPECT_FALSE(g_LoginConfirmed);
    } else {
      // The shard's end stays open through the client's pumps.
      EXPECT_FALSE(shard::PumpUntil(server, [&] { return server.PeerClosed(); }, 20));
    }
    if (c.code == 9 || c.code == 10) {
      EXPECT_FALSE(InWorldFlag);
    }

    if (CGump* box = ModalGump.Get()) delete box;
    DeleteCharacterScreen();
    DestroyAllConnections();
    InWorldFlag = false;
    g_LoginConfirmed = false;
    g_EnteringWorld = false;
  }
}

}  // namespace
