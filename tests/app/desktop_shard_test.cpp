// The desktop layout end to end against the scripted shard: windows open
// and moved in the world are saved to the character's file, come back when
// the next login completes, and the backpack is asked for and placed when
// the shard opens it; a headless frame shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/session.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "handlers/game_connection.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/art_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tools/desktop.h"
#include "ui/factory.h"
#include "ui/gump_image.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint32_t kPack = 0x40000100;
constexpr uint16_t kOptionsColour = 0x1F00, kPackColour = 0x03E0, kJournalColour = 0x7C00;

// The options window as the factory makes it once its class is built: a
// plain window of the options art's size and colour.
class TestOptionsGump : public CGump {
 public:
  TestOptionsGump() : CGump(0, 0, 0, nullptr, 1, 120, 100) {
    artId = 5000;
    rowStride = 120;
    if (GumpImage* image = SetFrameImage(0, 120, 100))
      std::fill(image->pixels.begin(), image->pixels.end(), kOptionsColour);
  }
  bool IsOptionsGump() const override { return true; }
};
CGump* MakeOptions(const GumpCreateRequest&) { return new TestOptionsGump(); }

int64_t FakeCalendar() { return front_end_test::FakeNow() / 1000; }

Bytes OpenContainer(uint32_t serial, uint16_t art) {
  return {0x24, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
          uint8_t(serial), uint8_t(art >> 8), uint8_t(art)};
}

std::vector<uint32_t> UseRequests(const shard::GameShardLink& link) {
  std::vector<uint32_t> out;
  for (const Bytes& p : link.Received(0x06))
    out.push_back(uint32_t(p[1]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4]);
  return out;
}

template <typename Pred>
CGump* FindTop(Pred pred) {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (pred(g)) return g;
  return nullptr;
}

uint16_t FramePixel(int32_t x, int32_t y) {
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  const auto& frame = d->LastFrame();
  const size_t at = size_t(y) * size_t(d->LastFrameWidth()) + size_t(x);
  return at < frame.size() ? frame[at] : 0;
}

class DesktopShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::SetCalendarSource(&FakeCalendar);
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    FileManager::shutdown();
    testdata::RegisterSolidGumpArt(5000, 120, 100, kOptionsColour);
    testdata::RegisterSolidGumpArt(5001, 20, 10, kOptionsColour);
    testdata::RegisterSolidGumpArt(60, 100, 80, kPackColour);
    // The journal's frame is stretched from three arts.
    for (int32_t art = 2080; art <= 2082; ++art)
      testdata::RegisterSolidGumpArt(art, 264, 40, kJournalColour);
    InitGumpSystem();
    EnsureBackBuffer();
    RegisterGumpCreator(GumpFactoryRow::kOptions, &MakeOptions);
  }
  void TearDown() override {
    ClearPendingContainerRestores();
    RegisterGumpCreator(GumpFactoryRow::kOptions, nullptr);
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    testdata::ClearRegisteredArt();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    platform::SetCalendarSource(nullptr);
    FileManager::shutdown();
  }

  login_test::ConfigSandbox sandbox_;
  front_end_test::FakeClock clock_;
  CipherSettings savedSettings_;
};

TEST_F(DesktopShardTest, WindowsSavedInTheWorldComeBackAfterTheNextLogin) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
  g_LoginConfirmed = true;
  auto* pack = new CContainerItem(kPack, 0x0E75, 0);
  ASSERT_TRUE(pack->EquipOnMobile(g_PlayerObject, 21));
  shard::ScriptedShard* shards = &link.Shard();
  // The shard takes the connection first.
  ASSERT_TRUE(front_end_test::PassUntil({shards}, [&] { return link.Shard().Seed().has_value(); }));

  // 1. The journal and the options window open and move; the shard opens
  // the backpack, whose window the player moves.
  CGump* journal = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  ASSERT_NE(journal, nullptr);
  journal->MoveTo(300, 40, 1, nullptr, 0);
  CGump* options = OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
  ASSERT_NE(options, nullptr);
  options->MoveTo(100, 20, 1, nullptr, 0);
  link.Shard().Send(OpenContainer(kPack, 60));
  ASSERT_TRUE(front_end_test::PassUntil({shards}, [&] { return pack->openContainerGump; }));
  pack->openContainerGump->MoveTo(20, 300, 1, nullptr, 0);

  // 2. The save writes the character's file whole, with no temporary file.
  SaveDesktop();
  const std::string folder = MakeDataFilePath("Desktop/acct/Test Shard/Alpha");
  EXPECT_TRUE(platform::FileExists(folder + "/desktop.vls"));
  for (const std::string& name : platform::ListDirectory(folder))
    EXPECT_TRUE(name.find("desktop.vls") == std::string::npos || name == "desktop.vls") << name;

  // 3. Log out (every window closes) and in again: the shard's login
  // complete runs the restore.
  while (CGump* g = FindTop([](CGump* g) { return !g->IsWorldViewGump(); })) delete g;
  ASSERT_EQ(pack->openContainerGump, nullptr);
  const size_t usesBefore = UseRequests(link).size();
  link.Shard().Send(Bytes{0x55});
  ASSERT_TRUE(front_end_test::PassUntil(
      {shards}, [] { return FindTop([](CGump* g) { return g->IsJournalGump(); }) != nullptr; }));

  // 4. The journal and the options window are back at once, at their places.
  journal = FindTop([](CGump* g) { return g->IsJournalGump(); });
  options = FindTop([](CGump* g) { return g->IsOptionsGump(); });
  ASSERT_NE(journal, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(journal->x, 300);
  EXPECT_EQ(journal->y, 40);
  EXPECT_EQ(options->x, 100);
  EXPECT_EQ(options->y, 20);

  // 5. Within 3 s of fake time the shard is asked for the backpack; its
  // answer puts the window at the saved place.
  const uint32_t start = front_end_test::FakeNow();
  ASSERT_TRUE(front_end_test::PassUntil(
      {shards}, [&] { return UseRequests(link).size() > usesBefore; }, 200));
  EXPECT_LE(front_end_test::FakeNow() - start, 4000u);
  EXPECT_EQ(UseRequests(link).back(), kPack);
  link.Shard().Send(OpenContainer(kPack, 60));
  ASSERT_TRUE(front_end_test::PassUntil({shards}, [&] { return pack->openContainerGump; }));
  CGump* packWindow = pack->openContainerGump;
  EXPECT_EQ(packWindow->x, 20);
  EXPECT_EQ(packWindow->y, 300);
  EXPECT_TRUE(g_DesktopRestoreDone);

  // 6. A headless frame shows the three windows.
  front_end_test::PassUntil({shards}, [] { return false; }, 3);
  EXPECT_EQ(FramePixel(options->x + 60, options->y + 50), kOptionsColour);
  EXPECT_EQ(FramePixel(packWindow->x + 50, packWindow->y + 40), kPackColour);
  EXPECT_EQ(FramePixel(journal->x + 10, journal->y + 100), kJournalColour);
}

}  // namespace
