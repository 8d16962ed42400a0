// Macros end to end against the scripted shard: the character's macro file
// binds F5 and Ctrl+F5, the key goes down through the headless key queue and
// the frame loop plays the macro on the fake clock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "net/cipher.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/macro_writers.h"
#include "tests/support/process_helpers.h"
#include "tools/macros.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "world/player.h"
#include "world/targeting.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint32_t kMobile = 0x00000456;
// The test posts F5 by its scan code, so the key takes the same route as a real key press instead
// of calling the macro runner directly.
constexpr uint32_t kF5Scan = 0x3F;

// Binary mode keeps the bytes as given, with no line-end translation. A failed open isn't reported
// here; it would show up later as a wrong macro count.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class MacroShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the test settings replace it, so that TearDown can put it back for later tests
    // in the process.
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    // TearDown leaves the display up, so a second set-up in the same process finds it initialised.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearSpeechQueue();
    g_Config.spamLimit = 30;
    ResetMacroRunner();
    FileManager::shutdown();
    using testdata::kMacroEnd;
    using testdata::MacroActionLine;
    using testdata::MacroHeader;
    WriteFile(workingDir_.Path() + "/keynames.txt", testdata::KeyNamesFile());
    // Plain F5: all three modifier flags are 0. "Say hi", "Bow" and "UseSkill" each send a packet,
    // "Delay 1" only spends clock time, and "WaitForTarg" holds back "LastTarget" until the shard
    // asks for a target.
    std::string macros = MacroHeader("F5", 0, 0, 0) + MacroActionLine("Say hi") +
                         MacroActionLine("Bow") + MacroActionLine("Delay 1") +
                         MacroActionLine("UseSkill") + MacroActionLine("WaitForTarg") +
                         MacroActionLine("LastTarget") + std::string(kMacroEnd);
    // Same key with the first modifier flag set, which is Ctrl.
    macros += MacroHeader("F5", 1, 0, 0) + MacroActionLine("Say other") + std::string(kMacroEnd);
    WriteFile(workingDir_.Path() + "/macros2d.txt", macros);
  }
  void TearDown() override {
    // The test ends with Ctrl held on a display that outlives it, so it is released here.
    platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, false);
    // The runner is reset before the macros it plays from are freed.
    ResetMacroRunner();
    FreeMacros();
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    TargetingFlag = false;
    ClearPendingTargetCallback();
    g_LastTarget = LastTargetRecord{};
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    ClearSpeechQueue();
    FileManager::shutdown();
  }

  testsupport::ScopedWorkingDir workingDir_;
  front_end_test::FakeClock clock_;
  CipherSettings savedSettings_;
};

// The client's packets as "id" or "id:type" for text commands, in order.
std::vector<std::string> Sent(const shard::GameShardLink& link) {
  // Packets with other ids are dropped, so unrelated traffic can't upset the comparisons. In 0x12
  // the type follows the id and a two-byte length: a fourth byte of 199 gives "12:199".
  std::vector<std::string> out;
  for (const Bytes& p : link.Shard().Received()) {
    if (p.empty()) continue;
    if (p[0] == 0xAD) out.push_back("AD");
    if (p[0] == 0x12 && p.size() > 3) out.push_back("12:" + std::to_string(p[3]));
    if (p[0] == 0x6C) out.push_back("6C");
  }
  return out;
}

TEST_F(MacroShardTest, AKeyPlaysItsMacroAgainstTheShard) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  g_Config.acctId[0] = '\0';
  ASSERT_NE(LoadMacros(), 0);
  ASSERT_EQ(MacroCount(), 2);
  // Never deleted here; TearDown releases the world objects.
  auto* mobile = new CMobile(kMobile, 0x190, 0);
  (void)mobile;
  g_LastTarget = LastTargetRecord{1, kMobile, 0, 0, 0, 0};
  shard::ScriptedShard* shards = &link.Shard();
  // The condition is never true, so this runs to its limit and lets the connection settle before
  // the key.
  front_end_test::PassUntil({shards}, [] { return false; }, 5);

  platform::PostKeyDownForScanCode(*platform::GetHeadlessDisplay(), kF5Scan);
  ASSERT_TRUE(front_end_test::PassUntil(
      {shards}, [&] { return Sent(link).size() >= 3; }, 400));
  EXPECT_EQ(Sent(link), (std::vector<std::string>{"AD", "12:199", "12:36"}));
  EXPECT_TRUE(IsMacroRunning());  // waiting for the cursor

  // The shard asks for a target: the macro answers with the last target.
  Bytes request = {0x6C, 0, 0, 0, 0, 0x42, 1};
  // Padded to the packet's fixed 19 bytes. The 0x42 ends the four-byte cursor id, which the answer
  // must echo.
  request.resize(19, 0);
  link.Shard().Send(request);
  ASSERT_TRUE(front_end_test::PassUntil(
      {shards}, [&] { return Sent(link).size() >= 4; }, 400));
  const Bytes answer = link.Received(0x6C).back();
  EXPECT_EQ(answer[5], 0x42);
  // The serial is big-endian in bytes 7 to 10: 00 00 04 56 gives 0x456.
  EXPECT_EQ(uint32_t(answer[7]) << 24 | uint32_t(answer[8]) << 16 | uint32_t(answer[9]) << 8 |
                answer[10],
            kMobile);
  // The answer can arrive before the runner has finished, so it gets further passes to stop.
  front_end_test::PassUntil({shards}, [] { return !IsMacroRunning(); }, 50);
  EXPECT_FALSE(IsMacroRunning());

  // Ctrl+F5 starts only the second macro.
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, true);
  platform::PostKeyDownForScanCode(*platform::GetHeadlessDisplay(), kF5Scan);
  ASSERT_TRUE(front_end_test::PassUntil(
      {shards}, [&] { return Sent(link).size() >= 5; }, 400));
  // Extra passes after the fifth packet: had plain F5 matched too, its speech and bow would appear
  // in the list.
  front_end_test::PassUntil({shards}, [] { return false; }, 20);
  EXPECT_EQ(Sent(link), (std::vector<std::string>{"AD", "12:199", "12:36", "6C", "AD"}));
}

}  // namespace
