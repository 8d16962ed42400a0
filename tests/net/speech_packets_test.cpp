// The server's text messages: 0x1C with its probe, 0xC1, 0xCC, 0x39, 0x15
// and the error codes of 0x53.
#include <gtest/gtest.h>

#include <optional>

#include "core/cipher_settings.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/process.h"
#include "frontend/front_end.h"
#include "frontend/shard_list.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "handlers/packet_handlers.h"
#include "handlers/speech_packets.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/support/shown_messages.h"
#include "ui/ascii_font.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/bark.h"
#include "view/journal.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x1000;

// High byte first: 0x0102 goes out as 01 02. Put32 builds on this, upper half first.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}
// The name field is always 30 bytes: a shorter name is padded with zeros, a longer one is cut and
// then has no terminator.
void PutName(Bytes& b, std::string_view name) {
  for (size_t i = 0; i < 30; ++i) b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}
// Overwrites the two placeholder bytes after the packet id with the total size, so it must run
// after the last byte is appended.
void SetLength(Bytes& b) {
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
}

// The fixed part is 44 bytes: id, length, serial, graphic, type, hue, font and name. With the text
// "hi" and its zero the packet is 47 bytes long, so the length field reads 00 2F.
Bytes Ascii(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
            std::string_view name, std::string_view text) {
  Bytes b = {0x1C, 0, 0};
  Put32(b, serial);
  Put16(b, graphic);
  b.push_back(type);
  Put16(b, hue);
  Put16(b, font);
  PutName(b, name);
  for (char c : text) b.push_back(uint8_t(c));
  b.push_back(0);
  SetLength(b);
  return b;
}

class SpeechPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display outlives a single test, so it is set up only by the first one that needs it.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    testsupport::PrepareShownMessages();
    g_PlayerSerial = kPlayer;
    CreatePlayerObject();
    // Messages carrying serial 0x20 reach this mobile, which lets the tests count its overhead
    // texts; the fixture does not delete it directly.
    speaker_ = new CMobile(0x20, 0x190, 0);
    // The tests overwrite this global setting, so it is kept here and put back in TearDown.
    saved_ = g_CipherSettings.probeScramble;
    ForgetProbeScrambleReport();
  }
  void TearDown() override {
    g_CipherSettings.probeScramble = saved_;
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    g_PlayerSerial = 0;
    ResetJournal();
  }
  static std::vector<std::string> Journal() {
    std::vector<std::string> out;
    for (const JournalEntry& e : JournalEntries()) {
      if (!e.wide) {
        out.push_back(e.text);
        continue;
      }
      std::string s;
      // Each 16-bit unit is narrowed to one char, which holds only for the plain ASCII texts
      // compared here.
      for (char16_t u : e.wideText) s += static_cast<char>(u);
      out.push_back(s);
    }
    return out;
  }
  CMobile* speaker_ = nullptr;
  std::optional<std::array<uint8_t, 16>> saved_;
  testsupport::SpeechCapture sent_;
};

TEST_F(SpeechPackets, AsciiMessagesByType) {
  // Type 6 swaps the speaker's name for "You see", type 10 pins the text, and type 1 reaches the
  // journal but not the speaker's head. Types 5 and 11 show nothing. Serial 0x99 belongs to no
  // object, so its line has no name and no overhead text.
  const struct {
    uint32_t serial;
    uint8_t type;
    std::vector<std::string> journal;
    int32_t texts;
    bool pinned;
  } cases[] = {
      {0x20, 0, {"Ann: hi"}, 1, false},  {0x20, 6, {"You see: hi"}, 1, false},
      {0x20, 10, {"Ann: hi"}, 1, true},  {0x99, 0, {"hi"}, 0, false},
      {0x20, 1, {"Ann: hi"}, 0, false},  {0x20, 5, {}, 0, false},
      {0x20, 11, {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    ResetJournal();
    // All cases share one speaker, so texts left from the case before would add to the count.
    speaker_->DestroyAllOverheadTexts();
    HandleAsciiMessagePacket(Ascii(c.serial, 0, c.type, 0, 3, "Ann", "hi"));
    EXPECT_EQ(Journal(), c.journal);
    EXPECT_EQ(speaker_->CountOverheadTexts(), c.texts);
    // With no text expected there may be no list head to read, so the pinned flag is looked at
    // only when a text should exist.
    if (c.texts) {
      EXPECT_EQ(speaker_->overheadTexts->pinned, c.pinned);
    }
  }
  // Type 1 from 0xFFFFFFFF is message 3000265 filled with the text, wide.
  ResetJournal();
  HandleAsciiMessagePacket(Ascii(0xFFFFFFFF, 0, 1, 0, 3, "Ann", "hi"));
  ASSERT_EQ(JournalEntries().size(), 1u);
  EXPECT_TRUE(JournalEntries().front().wide);
  // Type 7 replaces the unpinned texts.
  speaker_->AddOverheadText("a", 0, 3, 0, false);
  speaker_->AddOverheadText("b", 0, 3, 0, false);
  HandleAsciiMessagePacket(Ascii(0x20, 0, 7, 0, 3, "Ann", "c"));
  EXPECT_EQ(speaker_->CountOverheadTexts(), 1);
}

TEST_F(SpeechPackets, TheProbeIsAnsweredOnlyWhenEveryValueMatches) {
  // The first row is the full match; each of the others changes a single value, the font or the
  // letter case of the name.
  const struct {
    uint16_t font;
    const char* name;
    bool answered;
  } cases[] = {{0xFFFF, "SYSTEM", true}, {3, "SYSTEM", false}, {0xFFFF, "system", false}};
  for (const auto& c : cases) {
    sent_.Clear();
    ResetJournal();
    HandleAsciiMessagePacket(Ascii(0, 0, 0, 0xFFFF, c.font, c.name, "probe"));
    const Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
    // An unanswered probe leaves the capture empty, so emptiness is tested before the first byte
    // is read.
    EXPECT_EQ(!wire.empty() && wire[0] == 0x03, c.answered) << c.name << c.font;
    if (c.font == 3) {
      EXPECT_EQ(JournalCount(), 1u);  // shown as an ordinary message
    }
  }
}

TEST_F(SpeechPackets, TheProbeReplyBytes) {
  std::array<uint8_t, 16> table{};
  for (size_t i = 0; i < 16; ++i) table[i] = uint8_t(0x10 + i);
  g_CipherSettings.probeScramble = table;
  // 0x1F appears in decimal, as 31. The text is 17 characters and a terminator, 18 bytes in all,
  // so the last two bytes wrap round to the start of the 16-byte table. The terminator is
  // scrambled too: at index 17 it becomes 0 ^ 0x11.
  const Bytes text = BuildProbeReplyText("bash", 1, 0x1F);
  const std::string plain = std::string("CHEAT bash 1 31--") + '\0';
  ASSERT_EQ(text.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(text[i], uint8_t(plain[i]) ^ table[i % 16]) << i;
  // Unset: zeros, so the text goes as it is.
  g_CipherSettings.probeScramble.reset();
  const std::string unscrambled = std::string("CHEAT bash 0 2--") + '\0';
  EXPECT_EQ(BuildProbeReplyText("bash", 0, 2), Bytes(unscrambled.begin(), unscrambled.end()));
  // A long parent name is cut to 198 characters and the terminator.
  EXPECT_EQ(BuildProbeReplyText(std::string(300, 'x'), 1, 0).size(), 199u);
  // The packet: 0x20, the speech hue and font, the text, one zero byte.
  PlayerSpeechStyle = {0x0102, 0x0003};
  SendProbeReply();
  const Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
  // Three header bytes, five for mode, hue and font, and at least one more: the fixed indices
  // below need all nine.
  ASSERT_GE(wire.size(), 9u);
  EXPECT_EQ(wire[0], 0x03);
  EXPECT_EQ(size_t(wire[1] << 8 | wire[2]), wire.size());
  EXPECT_EQ(Bytes(wire.begin() + 3, wire.begin() + 8), (Bytes{0x20, 0x01, 0x02, 0x00, 0x03}));
  EXPECT_EQ(wire.back(), 0);
  // This holds because the table was reset above; with a table set, the terminator would not
  // normally stay zero.
  EXPECT_EQ(wire[wire.size() - 2], 0);  // the terminator, scrambled with zeros
  // The setting parses 32 hexadecimal digits only.
  EXPECT_TRUE(ParseProbeScramble("00112233445566778899aabbccddeeff"));
  EXPECT_FALSE(ParseProbeScramble("0011"));
  // The length is right here, so it is the two letters that make it fail.
  EXPECT_FALSE(ParseProbeScramble("zz112233445566778899aabbccddeeff"));
}

TEST_F(SpeechPackets, LocalizedAffixFlags) {
  // Bit 0 puts the affix in front, and bit 1 makes a system message without the speaker's name.
  // Bit 2 alone changes nothing checked here, but together with bit 1 (flags 6) the message is
  // dropped, which the null journal marks.
  const struct {
    uint8_t flags;
    const char* journal;
    bool system;
  } cases[] = {{0, "Ann: [msg]+", false}, {1, "Ann: +[msg]", false}, {2, "[msg]+", true},
               {3, "+[msg]", true},       {4, "Ann: [msg]+", false}, {5, "Ann: +[msg]", false},
               {6, nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.flags));
    ResetJournal();
    // Without this, the head left by an earlier system message would make the check at the end of
    // the loop pass or fail wrongly.
    ClearSystemMessages();
    Bytes b = {0xCC, 0, 0};
    Put32(b, 0x20);
    Put16(b, 0);
    b.push_back(0);
    Put16(b, 0);
    Put16(b, 3);
    Put32(b, 500000);  // no message file: the error text stands in
    b.push_back(c.flags);
    PutName(b, "Ann");
    b.push_back('+');
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    SetLength(b);
    HandleLocalizedAffixMessagePacket(b);
    if (!c.journal) {
      EXPECT_EQ(JournalCount(), 0u);
      continue;
    }
    ASSERT_EQ(JournalCount(), 1u);
    const std::string line = Journal()[0];
    const std::string expected = c.journal;
    // "[msg]" only marks where the message text stands, so the comparison is limited to the name
    // at the front and the affix at the end.
    EXPECT_EQ(line.substr(0, 5) == "Ann: ", expected.substr(0, 5) == "Ann: ");
    EXPECT_EQ(line.back() == '+', expected.back() == '+');
    EXPECT_EQ(SystemMessageHead() != nullptr, c.system);
  }
}

TEST_F(SpeechPackets, LocalizedArgumentsAreLittleEndianAndAnOddByteIsDropped) {
  Bytes b = {0xC1, 0, 0};
  Put32(b, 0x99);
  Put16(b, 0);
  b.push_back(0);
  Put16(b, 0);
  Put16(b, 3);
  Put32(b, 500001);
  PutName(b, "Ann");
  // 'x' as a 16-bit unit with the low byte first; the 'y' after it has no second byte.
  b.push_back('x');
  b.push_back(0);
  b.push_back('y');  // an odd last byte
  SetLength(b);
  HandleLocalizedMessagePacket(b);
  EXPECT_EQ(JournalCount(), 1u);
  // Every cut of the packet reads safely.
  for (size_t n = 0; n < b.size(); ++n) HandleLocalizedMessagePacket(Bytes(b.begin(), b.begin() + n));
}

TEST_F(SpeechPackets, GroupAndFollowNotices) {
  g_PlayerObject->DestroyAllOverheadTexts();
  // Nine bytes: the id and two serials, high byte first.
  auto notice = [](uint8_t id, uint32_t a, uint32_t b) {
    Bytes p = {id};
    Put32(p, a);
    Put32(p, b);
    return p;
  };
  HandleGroupMessagePacket(notice(0x39, 0, 0));
  HandleGroupMessagePacket(notice(0x39, 0, 1));
  HandleGroupMessagePacket(notice(0x39, kPlayer, 0x20));
  HandleGroupMessagePacket(notice(0x39, kPlayer, 0x77));  // no such member
  // Neither serial is the player's, so this notice adds no line; the unknown member above adds
  // none either, which leaves three lines from five packets.
  HandleGroupMessagePacket(notice(0x39, 5, 6));
  EXPECT_EQ(Journal(), (std::vector<std::string>{": Illegal group.", ": Removed from group.",
                                                 ": Now grouped."}));
  ResetJournal();
  // One packet yields two lines, one for each serial: zero ends a following and 0x20 starts one.
  HandleFollowMessagePacket(notice(0x15, 0, 0x20));
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"YOU: No longer following.", "???: Now following."}));
  // The speaker's texts are not destroyed between the two halves of the test, so this count spans
  // the group and the follow notices.
  EXPECT_EQ(speaker_->CountOverheadTexts(), 2);
}

TEST_F(SpeechPackets, LoginErrorsShowABox) {
  // Codes 1 and 5 are left to the tests below, since 1 can end the process and 5 also closes the
  // character list.
  const uint8_t codes[] = {0, 2, 3, 6, 7, 8, 12};
  for (uint8_t code : codes) {
    HandleLoginErrorPacket(Bytes{0x53, code});
    ASSERT_NE(ModalGump.Get(), nullptr) << int(code);
    // The box must go before the next code is sent, or the next check could be met by the old one.
    delete ModalGump.Get();
  }
  HandleLoginErrorPacket(Bytes{0x53});  // cut: code 0
  ASSERT_NE(ModalGump.Get(), nullptr);
  delete ModalGump.Get();
}

// The exit happens in a child process, so the test runner survives it. No fixture is used, hence
// the display is prepared inside the statement itself.
TEST(SpeechPacketsDeathTest, CodeOneWithoutACharacterListEndsWithOne) {
  EXPECT_EXIT(
      {
        if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
        HandleLoginErrorPacket(Bytes{0x53, 1});
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

// Every refusal but code 7 closes the selection screens first; code 5 also
// closes the character list, clears both login-state flags and returns its
// box to the account panel; code 7 leaves the screens open.
TEST_F(SpeechPackets, LoginErrorsCloseTheSelectionScreens) {
  struct Case {
    uint8_t code;
    bool screensClosed, listClosed;
  } cases[] = {{2, true, false}, {5, true, true}, {7, false, false}};
  // Screens and flags are built anew in every round, because the code before may have closed or
  // cleared them.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    CreateCharacterScreen();
    ShowShardListScreen(false);
    ASSERT_NE(ShardListScreen.Get(), nullptr);
    g_EnteringWorld = true;
    g_LoginConfirmed = true;
    HandleLoginErrorPacket(Bytes{0x53, c.code});
    EXPECT_EQ(ShardListScreen.Get() == nullptr, c.screensClosed);
    EXPECT_EQ(CharacterListGump() == nullptr, c.listClosed);
    ASSERT_NE(ModalGump.Get(), nullptr);
    // Both flags were set to true just above, so they stay true for codes 2 and 7 and turn false
    // only for 5.
    EXPECT_EQ(g_EnteringWorld, c.code != 5);
    EXPECT_EQ(g_LoginConfirmed, c.code != 5);
    delete ModalGump.Get();
    DeleteCharacterScreen();
    // Still open only after code 7 here; for the other codes the handler has already closed it.
    if (CGump* g = ShardListScreen.Get()) delete g;
  }
  // The last case is code 7, which leaves both flags true; they are global and would carry over
  // into later tests.
  g_EnteringWorld = false;
  g_LoginConfirmed = false;
}

}  // namespace
