// The session's start and end: the tick, the facets and the session files.
#include <gtest/gtest.h>

#include <string>

#include "app/frame_loop.h"
#include "app/session.h"
#include "core/config.h"
#include "core/session.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"
#include "view/speech.h"

namespace {

using testsupport::Bytes;

class SessionTest : public DataDirTest {};

TEST_F(SessionTest, StartSetsTheTickAndReadsTheSessionFiles) {
  Write("map0.mul", Bytes{0});
  Write("chardata.mul", testsupport::CharDataV1({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}));
  Write("speech.mul", testsupport::SpeechMul({{1, "bank"}}));
  g_TickInterval = 0;
  InitClientSession();
  EXPECT_EQ(g_TickInterval, 50u);
  EXPECT_EQ(g_FacetMask, 0x3u);
  EXPECT_STREQ(g_CharacterName, "VL Player");
  EXPECT_EQ(PlayerSpeechStyle.hue, 1);  // slot 0 of the character data
  EXPECT_EQ(g_EmoteHue, 7);
  EXPECT_EQ(GetSpeechKeywords().size(), 1u);
  ShutdownClientSession();
  EXPECT_TRUE(GetSpeechKeywords().empty());
}

// The login-server list comes from the file that "vl.cfg" names, and from
// "login.cfg" only when it names none.
TEST_F(SessionTest, TheSecondFileIsTheOneVlCfgNames) {
  struct Case {
    const char* vlCfg;
    uint32_t address;
  };
  for (const Case& c : {Case{"LoginServerFile=servers.cfg\r\n", 0x7F000005u},
                        Case{"Sound=on\r\n", 0x7F000009u}}) {
    ResetConfigState();
    Write("vl.cfg", std::string(c.vlCfg));
    Write("servers.cfg", std::string("LoginServer=127.0.0.5,2593\r\n"));
    Write("login.cfg", std::string("LoginServer=127.0.0.9,2594\r\n"));
    InitClientSession();
    ASSERT_EQ(g_Config.loginServerCount, 1) << c.vlCfg;
    EXPECT_EQ(g_Config.loginServers[0].address, c.address) << c.vlCfg;
    ShutdownClientSession();
  }
  ResetConfigState();
}

}  // namespace
