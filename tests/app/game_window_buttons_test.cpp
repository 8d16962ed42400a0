// The game windows' buttons end to end: the scripted shard opens the
// player's paperdoll, a course map and another mobile's paperdoll; clicks
// posted to the headless queue and dispatched by the frame pass press the
// buttons; the shard reads the packets in order, and the headless frame
// shows the status window the paperdoll opened and, after the log-out, the
// login screen. A failing stage writes its frame as PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/session.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "net/cipher.h"
#include "handlers/game_connection.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/overview_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/course_map.h"
#include "windows/paperdoll.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;
using namespace front_end_test;

constexpr uint32_t kPlayer = 0x00000A21, kOther = 0x00000A22;
constexpr uint32_t kPack = 0x40000A01, kMap = 0x40000A02;

void Be16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, uint16_t(v >> 16));
  Be16(b, uint16_t(v));
}
uint16_t U16At(const Bytes& p, size_t at) { return uint16_t(p[at] << 8 | p[at + 1]); }

Bytes OpenPaperdollPacket(uint32_t serial, const std::string& title, uint8_t flags) {
  Bytes b{0x88};
  Be32(b, serial);
  PutText(b, title, 60);
  b.push_back(flags);
  return b;
}

Bytes MapPin(uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
  Bytes b{0x56};
  Be32(b, kMap);
  b.push_back(action);
  b.push_back(pin);
  Be16(b, x);
  Be16(b, y);
  return b;
}

uint16_t Presented(int32_t x, int32_t y) {
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
}

template <typename T>
T* TopLevel(const T* except = nullptr) {
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (T* t = dynamic_cast<T*>(g); t && t != except) return t;
  return nullptr;
}

class GameWindowButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    ASSERT_TRUE(testsupport::WriteBytes(
        dir_.Path() + "/mzadovop.rle",
        testdata::EncodeOverviewFile(16, 16, std::vector<uint8_t>(256, 1))));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    g_CipherSettings = savedSettings_;
    platform::ResetDisplay();
  }

  // A click: press and release through the queue, dispatched by a pass.
  void Click(int32_t x, int32_t y) {
    PostPress(x, y);
    PostRelease(x, y);
    Pass({shard_});
  }
  bool Until(const std::function<bool()>& done) { return PassUntil({shard_}, done); }
  // Passes that give a stray packet the time to arrive.
  void Settle() {
    for (int i = 0; i < 20; ++i) Pass({shard_});
  }
  static void FailStage(const std::string& stage) {
    ADD_FAILURE() << stage << ": frame written to " << WriteStageFrame(stage);
  }

  testsupport::TempDir dir_;
  login_test::ConfigSandbox sandbox_;
  shard::ScriptedShard* shard_ = nullptr;
  CipherSettings savedSettings_{};
};

TEST_F(GameWindowButtons, PaperdollAndCourseMapButtonsAgainstTheShard) {
  FakeClock clock;
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard_ = &link.Shard();
  shard::EnterWorld(kPlayer);
  ASSERT_TRUE(Until([&] { return shard_->Seed().has_value(); }));
  const auto arrived = [&](uint8_t id, size_t n) { return [&link, id, n] { return link.Count(id) >= n; }; };

  // 1. The player's paperdoll; its status button asks for the status and
  // opens the full status window, shown in the frame.
  shard_->Send(OpenPaperdollPacket(kPlayer, "Ann the Brave", 0));
  ASSERT_TRUE(Until([] { return TopLevel<CPaperdollGump>() != nullptr; }));
  CPaperdollGump* doll = TopLevel<CPaperdollGump>();
  ASSERT_EQ(doll->own, 1);
  GumpHandle dollHandle = doll;
  const auto press = [&](CGump* window, int32_t y) { Click(window->x + 190, window->y + y + 5); };
  press(doll, 233);
  ASSERT_TRUE(Until(arrived(0x34, 1)));
  Bytes status{0x34, 0xED, 0xED, 0xED, 0xED, 4};
  Be32(status, kPlayer);
  EXPECT_EQ(link.Received(0x34)[0], status);
  auto* bar = dynamic_cast<CStatusGump*>(
      FindGumpForObject(g_PlayerObject, false, false, TopLevelHead(), true));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimized, 0) << "the player's own status is the full form";
  Settle();
  const uint16_t statusFace = GetGumpPixel(kStatusFullArt, 2, 2);
  ASSERT_NE(statusFace, 0) << "the sample data has the status window";
  if (Presented(bar->x + 2, bar->y + 2) != statusFace) FailStage("status-window");

  // 2. Guild, then quest.
  bar->x = 0;  // out of the way of the paperdoll's buttons
  bar->y = 300;
  press(doll, 179);
  press(doll, 124);
  ASSERT_TRUE(Until(arrived(0xD7, 2)));
  EXPECT_EQ(U16At(link.Received(0xD7)[0], 7), 40) << "guild";
  EXPECT_EQ(U16At(link.Received(0xD7)[1], 7), 50) << "quest";

  // 3. War mode.
  press(doll, 205);
  ASSERT_TRUE(Until(arrived(0x72, 1)));
  EXPECT_EQ(link.Received(0x72)[0][1], 1) << "the request to enter war mode";

  // 4. A course map with two pins; clear empties it on both sides.
  auto* pack = new CContainerItem(kPack, 0x0E75, 0);
  pack->PlaceAt({int16_t(g_PlayerObject->x), int16_t(g_PlayerObject->y), 0});
  auto* map = new CMapItem(kMap, 0x14EB, 0);
  map->AddToContainer(pack, 10, 10, 0);
  Bytes mapGump{0x90};
  Be32(mapGump, kMap);
  for (uint16_t v : {5021, 0, 0, 5120, 4096, 200, 100}) Be16(mapGump, v);
  shard_->Send(mapGump);
  shard_->Send(MapPin(1, 0, 20, 20));
  shard_->Send(MapPin(1, 0, 80, 50));
  ASSERT_TRUE(Until([&] { return map->PinCount() == 2; }));
  CGump* mapWindow = map->mapWindow.Get();
  ASSERT_TRUE(mapWindow && mapWindow->IsCourseGump());
  auto* course = static_cast<CCourseGump*>(mapWindow);
  course->BringToFront(0);
  Settle();
  const uint16_t pin = GetGumpPixel(5020, 2, 2);
  const int32_t pinX = course->x + 24 + 20, pinY = course->y + 31 + 20;
  EXPECT_EQ(Presented(pinX, pinY), pin) << "the first pin before the clear";
  // The plot toggle asks to edit and keeps its state until the shard agrees.
  EXPECT_EQ(course->clearButton->visible, 0);
  Click(course->x + course->editToggle->x + 2, course->y + course->editToggle->y + 2);
  ASSERT_TRUE(Until(arrived(0x56, 1)));
  const auto pinCommand = [](uint8_t action) {
    Bytes b{0x56};
    Be32(b, kMap);
    b.insert(b.end(), {action, 0, 0xFF, 0xE8, 0xFF, 0xE1});
    return b;
  };
  EXPECT_EQ(link.Received(0x56)[0], pinCommand(6));
  EXPECT_EQ(course->editToggle->State(), 0) << "the toggle undid its own flip";
  shard_->Send(MapPin(7, 1, 0, 0));
  ASSERT_TRUE(Until([&] { return course->editMode && course->clearButton->visible; }));
  Settle();
  Click(course->x + course->clearButton->x + 2, course->y + course->clearButton->y + 2);
  ASSERT_TRUE(Until(arrived(0x56, 2)));
  EXPECT_EQ(link.Received(0x56)[1], pinCommand(5));
  EXPECT_EQ(map->PinCount(), 0u);
  Settle();
  if (Presented(pinX, pinY) == pin ||
      Presented(course->x + 24 + 80, course->y + 31 + 50) == pin)
    FailStage("course-map-cleared");
  course->x = 0;
  course->y = 0;

  // 5. Another mobile's paperdoll: its war-mode place sends nothing.
  Bytes mobile{0x78, 0, 0};
  Be32(mobile, kOther);
  Be16(mobile, 400);
  Be16(mobile, uint16_t(g_PlayerObject->x + 1));
  Be16(mobile, uint16_t(g_PlayerObject->y));
  mobile.insert(mobile.end(), {0, 2, 0, 0, 0, 1});
  Be32(mobile, 0);
  mobile[2] = uint8_t(mobile.size());
  shard_->Send(mobile);
  ASSERT_TRUE(Until([] { return FindObjectBySerial(kOther) != nullptr; }));
  shard_->Send(OpenPaperdollPacket(kOther, "Bob", 0));
  ASSERT_TRUE(Until([&] { return TopLevel<CPaperdollGump>(doll) != nullptr; }));
  CPaperdollGump* theirs = TopLevel<CPaperdollGump>(doll);
  EXPECT_EQ(theirs->own, 0);
  theirs->BringToFront(0);
  press(theirs, 205);
  Settle();
  EXPECT_EQ(link.Count(0x72), 1u) << "nothing for another mobile's war mode";
  theirs->x = 0;

  // 6. Log out through the prompt: the shard hears the notice and the frame
  // shows the login screen.
  // No closes the prompt only; the desktop was saved before it asked.
  ASSERT_EQ(dollHandle.Get(), doll);
  doll->BringToFront(0);
  g_LoginConfirmed = true;
  const std::string desktop = MakeDataFilePath(BuildCharacterFilePath("desktop.vls", true).c_str());
  ASSERT_FALSE(platform::FileExists(desktop));
  press(doll, 98);
  EXPECT_TRUE(platform::FileExists(desktop));
  auto* prompt = dynamic_cast<CYesNoGump*>(ModalGump.Get());
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->message, "Quit         Veltra Online?");
  Click(prompt->x + 37 + 5, prompt->y + 75 + 5);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  EXPECT_EQ(dollHandle.Get(), doll);
  Settle();
  EXPECT_EQ(link.Count(0x01), 0u);
  EXPECT_TRUE(InWorldFlag);
  // Yes logs out.
  press(doll, 98);
  prompt = dynamic_cast<CYesNoGump*>(ModalGump.Get());
  ASSERT_NE(prompt, nullptr);
  Click(prompt->x + 100 + 5, prompt->y + 75 + 5);
  ASSERT_TRUE(Until([&] { return link.Count(0x01) == 1 && LoginScreen.Get() != nullptr; }));

  EXPECT_EQ(link.Received(0x01)[0], (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(InWorldFlag);
  EXPECT_EQ(dollHandle.Get(), nullptr) << "every window closed";
  Settle();
  const uint16_t picture = GetGumpPixel(9001, 300, 100);
  EXPECT_NE(picture, 0);
  if (Presented(300, 100) != picture) FailStage("login-screen");
  EXPECT_FALSE(link.Shard().Broken());
}

}  // namespace
