// A headless gump system with fixed-metric fonts, a fake clock, a player in
// the world and an unconnected main connection that collects what is sent.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/support/shown_messages.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/screen.h"
#include "view/bark.h"
#include "view/cursor.h"
#include "view/journal.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/party.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace speech_test {

// The time that FakeNow returns. It stands still until a test adds to it, so waits and decay rates
// give exact numbers. Being inline, the variable has one instance in the whole program.
inline uint32_t g_now = 50000;
inline uint32_t FakeNow() { return g_now; }

using Bytes = std::vector<uint8_t>;

// Most of the state set up here is global, so SetUp gives it known values before each test and
// TearDown puts it back. Tests drive the code through packets and keys, then read the journal, the
// texts over objects and the captured bytes.
class SpeechTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPlayer = 0x00001000;

  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_now = 50000;
    g_ClockFn = &FakeNow;
    // TearDown leaves the display up, so later tests in the same process skip this step.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewportOffset = ViewportOffsetT{};
    SetWorldViewCorner(0, 0);
    InitGumpSystem();
    EnsureBackBuffer();
    // Every slot: 6 x 7 blocks; slot 4: 6 x 45 blocks (three 15-pixel lines).
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(
        kAsciiFontSlots,
        testdata::MakeBlockAsciiFont([](int c) { return c == 'i' ? 2 : 6; }, 7, 0, 0x7FFF));
    // Here 'i' is as wide as the other letters. In the other slots it is 2 pixels wide, which lets
    // a line reach its character limit before its pixel limit.
    slots[4] = testdata::MakeBlockAsciiFont([](int) { return 6; }, 45, 0, 0x7FFF);
    InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
    // Static, so the font is encoded once and its bytes outlive SetUp.
    static const std::vector<uint8_t> unicodeFont =
        testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    for (int32_t i = 0; i <= 2; ++i) InstallUnicodeFont(i, unicodeFont);
    ResetJournal();
    ClearSpeechQueue();
    g_SpeechBudget = SpeechBudget{};
    // Decay is measured from here, so only the time a test adds to g_now counts.
    g_SpeechBudget.lastDecay = g_now;
    g_Config.spamLimit = 30;
    g_GmModeFlag = false;
    GetServerPrompt() = ServerPrompt{};
    // Hue 52 and font 3, which the outgoing tests expect in the packet.
    PlayerSpeechStyle = {52, 3};
    g_EmoteHue = 995;
    g_SecondFont = 3;
    g_PlayerSerial = kPlayer;
    CreatePlayerObject();
    g_PlayerObject->screenRect = {300, 200, 340, 260};
    InWorldFlag = true;
    entry_ = new CSpeechEntry();
    g_SpeechEntry = entry_;
    g_SpeechHistoryWriteIndex = 0;
    g_SwallowNextChar = false;
    for (auto& m : CPartyTable::members) m = CPartyTable::Member{};
    CPartyTable::invitationPending = false;
  }
  void TearDown() override {
    ReleaseUnicodeFonts();
    // The fixture owns the entry; the global is cleared first so that it never points at a deleted
    // one.
    g_SpeechEntry = nullptr;
    delete entry_;
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    g_PlayerSerial = 0;
    InWorldFlag = false;
    // Options outlive a test. TearDown runs even after a failed ASSERT, so changed values are put
    // back here.
    SetBoolOption(u"UseToolTips", true);
    SetBoolOption(u"ScaleBarkTimes", true);
    SetBoolOption(u"UnicodeSpeech", false);
    SetBoolOption(u"ObscenityFilter", true);
    SetBoolOption(u"IgnoreGuildChat", false);
    SetBoolOption(u"SaveJournal", false);
    SetBoolOption(u"JournalSaveUnicode", false);
    g_Config.journalSaveFile[0] = 0;
    CloseJournalSaveFile();
    g_Config.spamLimit = 30;
    ClearSpeechQueue();
    ResetJournal();
    g_ClockFn = savedClock_;
  }

  // Constructing the object is enough for FindObjectBySerial to find it; tests don't delete it
  // themselves.
  static CMobile* MakeMobile(uint32_t serial, WorldRect rect) {
    auto* m = new CMobile(serial, 0x190, 0);
    m->screenRect = rect;
    return m;
  }
  // Brings narrow and wide entries to one form for comparing. Units from 0x80 up become '?', so
  // different accented letters look the same here.
  static std::vector<std::string> JournalTexts() {
    std::vector<std::string> out;
    for (const JournalEntry& e : JournalEntries()) {
      if (!e.wide) {
        out.push_back(e.text);
        continue;
      }
      std::string s;
      for (char16_t u : e.wideText) s += static_cast<char>(u < 0x80 ? u : '?');
      out.push_back(s);
    }
    return out;
  }
  // Sends each unit as a character message; a trailing '\r' acts as Enter and speaks the line.
  void Type(std::u16string_view text) {
    for (char16_t c : text) HandleKeyCommand(c);
  }

  testsupport::SpeechCapture sent_;
  CSpeechEntry* entry_ = nullptr;

 private:
  ClockFn savedClock_ = nullptr;
};

}  // namespace speech_test
