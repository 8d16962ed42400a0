// The character-creation tests' fixture: the sample data set on the headless
// display, a main connection whose queued bytes the tests read, and the
// character-list packet with its starting locations and flags.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/hues.h"
#include "core/options.h"
#include "frontend/char_creation.h"
#include "frontend/front_end.h"
#include "frontend/profession.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "tests/support/data_writers.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "windows/skills.h"

namespace creation_test {

using Bytes = std::vector<uint8_t>;
inline constexpr uint32_t kLocalIp = 0x0A000002;

// A clock the tests move by hand.
inline uint32_t g_fakeNow = 1000;
inline uint32_t FakeClock() { return g_fakeNow; }

class CreationTest : public ::testing::Test {
 protected:
  // Profession files of a test replace the sample one before the data opens.
  virtual std::string ProfessionFile() const { return testsupport::ReadText(dir_.File("prof.txt")); }

  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    WriteProfessions();
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    LoadHues();
    LoadSkillNames();
    ClearProfessions();
    platform::InitDisplay(true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::OverrideLocalHostIPv4(kLocalIp);
    // No starting locations are left from an earlier list.
    DeliverCharacters({"Nobody"}, 0, 0);
    login_test::ResetLoginState();
    SetCharacterListFlags(0);
    SetClientFeatureFlags(0);
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeClock;
    testsupport::ClearHeadlessMessageBoxes();
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_ClockFn = savedClock_;
    SetCharacterListFlags(0);
    SetClientFeatureFlags(0);
    g_CipherSettings = savedSettings_;
    ClearProfessions();
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SkillNameTable = SkillNames{};
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    platform::ResetDisplay();
  }
  virtual void WriteProfessions() {}

  static CConnection* Main() {
    EnsureMainConnection();
    return GetMainConnection();
  }
  static Bytes Pending() {
    CConnection* c = GetMainConnection();
    if (!c) return {};
    return Bytes(c->PendingSend().begin(), c->PendingSend().end());
  }
  static void PutText(Bytes& b, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
  }
  // The character list: names by slot, `cities` starting locations (numbers
  // 10, 11, ...), and the flags.
  static void DeliverCharacters(const std::vector<std::string>& names, size_t cities,
                                uint32_t flags) {
    const size_t slots = std::max<size_t>(names.size(), 5);
    Bytes p{0xA9, 0, 0, uint8_t(slots)};
    for (size_t i = 0; i < slots; ++i) {
      PutText(p, i < names.size() ? names[i] : "", 30);
      PutText(p, "", 30);
    }
    p.push_back(uint8_t(cities));
    for (size_t i = 0; i < cities; ++i) {
      p.push_back(uint8_t(10 + i));
      PutText(p, "Town " + std::to_string(i), 31);
      PutText(p, "Inn", 31);
    }
    for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(flags >> s));
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    Main()->HandlePacket(p);
  }
  // The create request among the queued bytes (the first 0x00 of 104 bytes
  // after the others), empty when there is none.
  static Bytes CreateRequest() {
    const Bytes b = Pending();
    if (b.size() < 104) return {};
    for (size_t at = 0; at + 104 <= b.size(); ++at)
      if (b[at] == 0x00 && b[at + 1] == 0xED && b[at + 2] == 0xED && b[at + 3] == 0xED)
        return Bytes(b.begin() + long(at), b.begin() + long(at) + 104);
    return {};
  }
  static std::vector<std::string> Boxes() { return testsupport::HeadlessMessageBoxes(); }

  // The client writes its settings files into the working directory.
  testsupport::ScopedWorkingDir workingDir_;
  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

}  // namespace creation_test
