// The older character list 0x81: once relayed it drives the character
// screen or character creation; before the relay it offers the shard
// choices (groups shuffled by the client's generator) or, with an empty
// second list, reports the servers down and closes the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/data_writers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "frontend/scroll_choice.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

namespace fe = front_end_test;
using Bytes = std::vector<uint8_t>;

// One entry of the packet's last list. The screen shows it as "first: second", entries sharing a
// first text form one group, and an entry whose first text is empty is dropped.
struct Choice {
  uint8_t index;
  std::string first, second;
};

// Builds a whole 0x81 packet: a five-byte header, the name slots, the counted texts, then the
// counted choices. A textCount of 0xFF means "count the texts given"; another value is written as
// it stands, whatever the texts hold.
Bytes OldList(const std::vector<std::string>& names, const std::vector<std::string>& texts,
              const std::vector<Choice>& choices, uint8_t textCount = 0xFF) {
  Bytes p{0x81, 0, 0, uint8_t(names.size()), 0x2A};
  // Short name lists are padded with empty slots to five, so the texts start at the same offset
  // for zero to five names. Each slot takes two 30-byte fields, the second left empty.
  for (size_t i = 0; i < std::max<size_t>(names.size(), 5); ++i) {
    fe::PutText(p, i < names.size() ? names[i] : "", 30);
    fe::PutText(p, "", 30);
  }
  p.push_back(textCount == 0xFF ? uint8_t(texts.size()) : textCount);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Indexes count from 1 by position and empty texts use one up too, so in {"Alpha", "", "Beta"}
    // the last carries 3.
    p.push_back(uint8_t(i + 1));
    fe::PutText(p, texts[i], 16);
  }
  p.push_back(uint8_t(choices.size()));
  for (const Choice& c : choices) {
    p.push_back(c.index);
    fe::PutText(p, c.first, 31);
    fe::PutText(p, c.second, 31);
  }
  // The length at offset 1 can only be filled in once the lists are appended.
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  return p;
}

class OldCharacterList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    login_test::ResetLoginState();
    SetCharacterListFlags(0);
    EnsureMainConnection();
  }
  // Windows, fonts and data files are shut down before the data root is cleared, and dir_ outlives
  // all of it because members are destroyed after TearDown.
  void TearDown() override {
    g_InGameServer = false;
    g_Config.autoLogIn = false;
    login_test::ResetLoginState();
    SetCharacterListFlags(0);
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    platform::ResetDisplay();
  }
  // Copies the bytes still queued on the main connection; without a connection the result is
  // empty, so check that before indexing.
  static Bytes Pending() {
    CConnection* c = GetMainConnection();
    if (!c) return {};
    return Bytes(c->PendingSend().begin(), c->PendingSend().end());
  }
  // Null when no modal is up and also when the modal is of another kind.
  static CScrollChoiceGump* ModalChoice() {
    return dynamic_cast<CScrollChoiceGump*>(ModalGump.Get());
  }

  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir dir_;
};

TEST_F(OldCharacterList, RelayedWithCharactersTheScreenListsThem) {
  g_InGameServer = true;
  HandleCharacterListOldPacket(OldList({"Ayla", "", "Bryn"}, {}, {}));
  CLoginGump* list = CharacterList.Get();
  ASSERT_NE(list, nullptr);
  // The count skips the empty middle name, yet the slots keep their positions: Bryn stays in slot
  // 2.
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(FocusedGump.Get(), list);
  EXPECT_EQ(ModalChoice(), nullptr);
  EXPECT_EQ(GetCharacterSlots()[0].name, "Ayla");
  EXPECT_EQ(GetCharacterSlots()[2].name, "Bryn");
  EXPECT_EQ(ProfessionScreen.Get(), nullptr);
}

TEST_F(OldCharacterList, RelayedWithoutCharactersCreationStarts) {
  g_InGameServer = true;
  HandleCharacterListOldPacket(OldList({}, {}, {}));
  EXPECT_NE(ProfessionScreen.Get(), nullptr);
}

TEST_F(OldCharacterList, AutoLogInPlaysTheChosenCharacter) {
  g_InGameServer = true;
  g_Config.autoLogIn = true;
  HandleCharacterListOldPacket(OldList({"Ayla"}, {}, {}));
  const Bytes sent = Pending();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], 0x5D);
}

TEST_F(OldCharacterList, AnEmptySecondListBeforeTheRelayMeansTheServersAreDown) {
  // One choice is sent along with zero texts, so a choice alone does not keep the connection open.
  HandleCharacterListOldPacket(OldList({}, {}, {{1, "Town", "Inn"}}, 0));
  EXPECT_TRUE(login_test::WaitingBoxShows(
      "The Veltra Online servers are currently down.  Please try again in a few moments.", true));
  EXPECT_FALSE(IsMainConnectionOpen());
  EXPECT_EQ(ModalChoice(), nullptr);
}

TEST_F(OldCharacterList, ChoiceGroupsAreShuffledAndKeepTheirInnerOrder) {
  const std::vector<Choice> choices = {{1, "North", "a"}, {2, "North", "b"}, {3, "East", "c"},
                                       {4, "", "dropped"}, {5, "South", "d"}, {6, "South", "e"},
                                       {7, "South", "f"}, {8, "West", "g"}};
  SeedRandom(4321);
  HandleCharacterListOldPacket(OldList({}, {"Alpha", "", "Beta"}, choices));

  // The draws the client makes: one per remaining group.
  std::vector<std::vector<std::string>> groups = {{"North: a", "North: b"}, {"East: c"},
                                                  {"South: d", "South: e", "South: f"},
                                                  {"West: g"}};
  // Seeding again with the same number replays the handler's draws. This holds only while the
  // handler draws nothing else before or during its shuffle.
  SeedRandom(4321);
  std::vector<std::string> expected;
  while (!groups.empty()) {
    // The bounds run 4, 3, 2, 1, so the last group costs a draw too. A pick of 1 at first would
    // append "East: c" and leave three groups.
    const size_t pick = size_t(RandomBelow(int32_t(groups.size())));
    expected.insert(expected.end(), groups[pick].begin(), groups[pick].end());
    groups.erase(groups.begin() + std::ptrdiff_t(pick));
  }
  std::vector<std::string> shown;
  for (const IndexedText& t : GetOldListChoices()) shown.push_back(t.text);
  EXPECT_EQ(shown, expected);
  ASSERT_EQ(GetOldListTexts().size(), 2u);
  EXPECT_EQ(GetOldListTexts()[1].index, 3);
  EXPECT_EQ(GetOldListTexts()[1].text, "Beta");

  CScrollChoiceGump* modal = ModalChoice();
  ASSERT_NE(modal, nullptr);
  // Eight choices were sent and the one without a first text is gone.
  EXPECT_EQ(modal->items.count, 7);
  EXPECT_EQ(std::string(modal->items.texts[0].data()), expected[0]);
}

TEST_F(OldCharacterList, ACutListKeepsWhatCameWhole) {
  Bytes p = OldList({"Ayla"}, {"Alpha"}, {{1, "North", "a"}, {2, "East", "b"}});
  // A choice takes 1 + 31 + 31 = 63 bytes, so cutting 40 leaves 23 of the second one and the first
  // untouched.
  p.resize(p.size() - 40);
  // The stored length is rewritten to match the shortened buffer, so only the list itself ends
  // early.
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  HandleCharacterListOldPacket(p);
  ASSERT_EQ(GetOldListChoices().size(), 1u);
  EXPECT_EQ(GetOldListChoices()[0].text, "North: a");
  // Before the relay the character names are not kept.
  EXPECT_TRUE(GetCharacterSlots()[0].name.empty());
}

}  // namespace
