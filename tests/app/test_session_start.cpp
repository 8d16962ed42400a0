// The session's start and end: the tick, the facets and the session files.
#include <gtest/gtest.h>

#include <string>

#include "app/frame_loop.h"
#include "app/session.h"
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

}  // namespace
