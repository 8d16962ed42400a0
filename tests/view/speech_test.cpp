// Speech in and out, the throttle and the speech line.
#include "core/config.h"
#include "core/hues.h"
#include "core/language.h"
#include "services/translation.h"
#include "tests/support/message_writers.h"
#include "tests/support/translation_server.h"
#include "tests/view/speech_fixture.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/bark.h"
#include "view/world_view.h"
#include "world/targeting.h"

namespace {

using namespace speech_test;

// The client's language code as 0xAD carries it: three letters and a zero.
Bytes Language() {
  // A null or short code leaves the remaining bytes zero, so the field is four bytes in each case.
  Bytes code(4, 0);
  const char* lang = GetLanguageCode();
  for (size_t i = 0; i < 3 && lang && lang[i]; ++i) code[i] = uint8_t(lang[i]);
  return code;
}

// High byte first and no terminator: U+00E9 gives 00 E9. Callers append their own zero unit.
Bytes Utf16Be(std::u16string_view text) {
  Bytes out;
  for (char16_t u : text) {
    out.push_back(uint8_t(u >> 8));
    out.push_back(uint8_t(u));
  }
  return out;
}

// 0xAD as the client sends it: type, hue, font, "enu", the text units + 0.
Bytes PlainSpeech(uint8_t type, uint16_t hue, uint16_t font, std::u16string_view text) {
  Bytes body = {type, uint8_t(hue >> 8), uint8_t(hue), uint8_t(font >> 8), uint8_t(font)};
  for (uint8_t b : Language()) body.push_back(b);
  for (uint8_t b : Utf16Be(text)) body.push_back(b);
  body.push_back(0);
  body.push_back(0);
  // The length counts the three header bytes too. For "hi" the body is 5 + 4 + 4 + 2 = 15 bytes,
  // so the field holds 18.
  Bytes p = {0xAD, uint8_t((body.size() + 3) >> 8), uint8_t(body.size() + 3)};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// Builds an incoming 0xAE packet. The serial is at offset 3, the type at 9, the hue at 10, the
// font at 12, the language at 14, a 30-byte name at 18 and the text at 48. With "hello" and its
// terminator that makes 48 + 10 + 2 = 60 bytes.
Bytes SpeechPacket(uint32_t serial, uint8_t type, uint16_t hue, const char* name,
                   std::u16string_view text, bool terminated = true) {
  Bytes b = {0xAE, 0, 0, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
             uint8_t(serial), 0, 0, type, uint8_t(hue >> 8), uint8_t(hue), 0, 3, 'e', 'n', 'u', 0};
  // Once the name's zero is met, end stays 1 and the name is not read again, so a short name is
  // padded with zeros. A name of 30 letters fills the field and leaves no terminator.
  for (size_t i = 0, end = 0; i < 30; ++i) {
    if (!end && !name[i]) end = 1;
    b.push_back(end ? 0 : uint8_t(name[i]));
  }
  for (uint8_t x : Utf16Be(text)) b.push_back(x);
  if (terminated) b.push_back(0), b.push_back(0);
  // The length depends on the text, so it is filled in last, high byte first.
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
  return b;
}

class IncomingSpeech : public SpeechTest {};

// Serial 0x40 exists and 0x99 does not. Where there is no object to stand over, the text becomes a
// system message and the journal line loses the "Ann: " prefix. Guild and alliance speech become
// system messages even though the speaker exists.
TEST_F(IncomingSpeech, ByType) {
  MakeMobile(0x40, {100, 100, 140, 160});
  struct Case {
    const char* name;
    uint32_t serial;
    uint8_t type;
    std::vector<std::string> journal;
    int32_t objectTexts;
    bool systemText;
  };
  const Case cases[] = {
      {"regular over the speaker", 0x40, 0, {"Ann: hello"}, 1, false},
      {"yell", 0x40, 9, {"Ann: hello"}, 1, false},
      {"unknown speaker", 0x99, 0, {"hello"}, 0, true},
      {"label", 0x40, 6, {"You see: hello"}, 1, false},
      {"guild", 0x40, 13, {"[Guild][Ann]: hello"}, 0, true},
      {"alliance", 0x40, 14, {"[Alliance][Ann]: hello"}, 0, true},
      {"ignored type 1", 0x40, 1, {}, 0, false},
      {"ignored type 10", 0x40, 10, {}, 0, false},
      {"ignored type 17", 0x40, 17, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three places are emptied for each row, so the counts below belong to that row alone.
    ResetJournal();
    ClearSystemMessages();
    FindObjectBySerial(0x40)->DestroyAllOverheadTexts();
    HandleUnicodeSpeechPacket(SpeechPacket(c.serial, c.type, 0x22, "Ann", u"hello"));
    EXPECT_EQ(JournalTexts(), c.journal);
    EXPECT_EQ(FindObjectBySerial(0x40)->CountOverheadTexts(), c.objectTexts);
    EXPECT_EQ(SystemMessageHead() != nullptr, c.systemText);
  }
  // The guild text's hue is "GuildChatColor"; with "IgnoreGuildChat" on it is not shown.
  ClearSystemMessages();
  HandleUnicodeSpeechPacket(SpeechPacket(0x40, 13, 0x22, "Ann", u"hi"));
  // The packet asked for 0x22, so 63 shows that the packet's hue is not used for guild speech.
  EXPECT_EQ(SystemMessageHead()->hue, 63);
  SetBoolOption(u"IgnoreGuildChat", true);
  ResetJournal();
  HandleUnicodeSpeechPacket(SpeechPacket(0x40, 13, 0x22, "Ann", u"hi"));
  EXPECT_EQ(JournalCount(), 0u);
}

TEST_F(IncomingSpeech, TypeSevenReplacesAndIgnoredSpeakersAreSilent) {
  CMobile* m = MakeMobile(0x41, {100, 100, 140, 160});
  m->AddOverheadText("old", 0, 3, 0, false);
  m->AddOverheadText("kept", 0, 3, 0, true);
  HandleUnicodeSpeechPacket(SpeechPacket(0x41, 7, 0, "Bob", u"new"));
  // Without replacement there would be three texts. "old" goes, while "kept", added with true as
  // its last argument, and "new" remain.
  EXPECT_EQ(m->CountOverheadTexts(), 2);  // the pinned one stays
  // The fixture does not reset the ignore list, so a test that fills it must clear both the entry
  // and the count before it ends.
  g_IgnoreList[0].serial = 0x41;
  g_IgnoreCount = 1;
  ResetJournal();
  HandleUnicodeSpeechPacket(SpeechPacket(0x41, 0, 0, "Bob", u"quiet"));
  EXPECT_EQ(JournalCount(), 0u);
  g_IgnoreCount = 0;
  g_IgnoreList[0].serial = 0;
}

TEST_F(IncomingSpeech, TheLabelOfAnIgnoredObjectIsASystemText) {
  CMobile* m = MakeMobile(0x42, {100, 100, 140, 160});
  g_IgnoreList[0].serial = 0x42;
  g_IgnoreCount = 1;
  HandleUnicodeSpeechPacket(SpeechPacket(0x42, 6, 0x22, "Cy", u"a rat"));
  // Cleared ahead of the ASSERT below, which would leave the test at once on failure and carry the
  // ignored serial into later tests.
  g_IgnoreCount = 0;
  g_IgnoreList[0].serial = 0;
  EXPECT_EQ(m->CountOverheadTexts(), 0);
  ASSERT_NE(SystemMessageHead(), nullptr);
  EXPECT_EQ(SystemMessageHead()->wideText, u"a rat");
  EXPECT_EQ(SystemMessageHead()->hue, 0x22);
  // The journal has no "You see: " here, unlike a label that stands over its object.
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"a rat"});
}

// A window that shows a container, clicked at (30, 40) of its own.
class ContainerWindow : public CGump {
 public:
  // The window's corner is at (100, 50), and pressX and pressY are relative to it, so the press
  // lies at (130, 90) on the screen.
  explicit ContainerWindow(CWorldObject* box) : CGump(100, 50, 0, box, 1, 200, 150) {
    pressX = 30;
    pressY = 40;
  }
  bool IsContainerGump() const override { return true; }
};

TEST_F(IncomingSpeech, ALabelOfAnItemInAContainerStandsInTheWindowShowingIt) {
  auto* box = static_cast<CItem*>(CreateItem(0x40000200, 0x0E75, 0));
  CItem* inside = CreateItem(0x40000201, 0x0F5E, 0);
  // The two links the label depends on: the item names its container as parent, and the container
  // names the window that shows it.
  inside->parent = box;
  auto* window = new ContainerWindow(box);
  window->Link(nullptr);
  box->openContainerGump = window;
  HandleUnicodeSpeechPacket(SpeechPacket(0x40000201, 6, 0x22, "", u"a sword"));
  const CBarkGump* label = inside->overheadTexts;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->shownIn.Get(), window);
  // The label is centred on the press point and ends at it: its middle is at x = 130 and its lower
  // edge at y = 90.
  EXPECT_EQ(label->x + label->width / 2, 100 + 30);
  EXPECT_EQ(label->y + label->height, 50 + 40);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"You see: a sword"});
  // Speech of the same item names no window.
  HandleUnicodeSpeechPacket(SpeechPacket(0x40000201, 0, 0x22, "", u"clink"));
  // overheadTexts points at the newest text, so this is the speech and no longer the label.
  EXPECT_EQ(inside->overheadTexts->shownIn.Get(), nullptr);
  // The texts go first, and the box stops naming the window before the window is deleted, so the
  // release of world objects in TearDown meets no pointer to a deleted gump.
  inside->DestroyAllOverheadTexts();
  box->openContainerGump = nullptr;
  delete window;
  inside->parent = nullptr;
}

// ---- translation -------------------------------------------------------------------

// The speech packet with a text in another language.
Bytes InLanguage(Bytes packet, const char* language) {
  // Offset 14 is where SpeechPacket puts the language. The zero at offset 17 stays, and the
  // argument must have at least three letters.
  for (size_t i = 0; i < 3; ++i) packet[14 + i] = uint8_t(language[i]);
  return packet;
}

// A translation server on the loopback address that the client is connected
// to, the player's language "enu".
class SpeechTranslation : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ResetTranslationClientForTests();
    SetBoolOption(u"TranslationServerAutomatic", true);
    // A failed ASSERT in SetUp skips the test body, so no test runs without a connection; TearDown
    // still runs.
    ASSERT_TRUE(server.ConnectClient("enu"));
  }
  void TearDown() override {
    // The translation client is reset while the world objects still exist, in the reverse order of
    // SetUp.
    ResetTranslationClientForTests();
    SetBoolOption(u"TranslationServerAutomatic", true);
    SpeechTest::TearDown();
  }
  // Polls client and server in turn until n requests have arrived, for at most 200 rounds. It
  // reports nothing on giving up, so callers check the count. Asked for one request more than
  // expected, it uses up all its rounds, which is how tests show that none was sent.
  void AwaitRequests(size_t n) {
    for (int i = 0; i < 200 && server.Requests().size() < n; ++i) {
      PollTranslationReplies();
      server.Poll(5);
    }
  }
  // The server answers request `i`; the frame loop polls until `done`.
  template <typename Done>
  void Answer(size_t i, std::u16string_view text, Done done) {
    // The reply carries the id of request i, which ties it to the text that is waiting. The index
    // is not checked here, so callers must first ASSERT that the request exists.
    server.SendRaw(testsupport::TranslationReplyBytes(server.Requests()[i].id, text));
    // Gives up quietly after 200 rounds; the expectations after the call decide whether the answer
    // took effect.
    for (int n = 0; n < 200 && !done(); ++n) {
      server.Poll(2);
      PollTranslationReplies();
    }
  }
  testsupport::TranslationServer server;
};

TEST_F(SpeechTranslation, SpeechInAnotherLanguageStandsOverItsSpeakerOnceTranslated) {
  CMobile* m = MakeMobile(0x50, {100, 100, 140, 160});
  HandleUnicodeSpeechPacket(InLanguage(SpeechPacket(0x50, 0, 0x22, "Ann", u"Hallo"), "deu"));
  // Until the reply comes the speech is held back whole: neither over the speaker nor in the
  // journal.
  EXPECT_EQ(m->CountOverheadTexts(), 0);
  EXPECT_EQ(JournalCount(), 0u);
  AwaitRequests(1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].text, u"Hallo");
  // A text in between is nobody's speech.
  m->AddOverheadText("plain", 0, 3, nullptr, false);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"plain"});
  Answer(0, u"Hello", [&] { return m->overheadTexts && m->overheadTexts->wideText == u"Hello"; });
  ASSERT_NE(m->overheadTexts, nullptr);
  EXPECT_EQ(m->overheadTexts->wideText, u"Hello");
  // The packet's hue was 0x22, which is 34; a translated text is shown in 53 instead.
  EXPECT_EQ(m->overheadTexts->hue, 53);
  // The journal follows the order of showing, not of arrival: "Hallo" came in first but stands
  // after "plain".
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{"plain", "Ann: Hello"}));

  // The player's own language, type 7 and automatic translation off show
  // at once.
  struct Case {
    const char* what;
    uint8_t type;
    const char* language;
    bool automatic;
  } cases[] = {{"own language", 0, "enu", true},
               {"type 7", 7, "deu", true},
               {"automatic off", 0, "deu", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBoolOption(u"TranslationServerAutomatic", c.automatic);
    HandleUnicodeSpeechPacket(InLanguage(SpeechPacket(0x50, c.type, 0x22, "Ann", u"Tag"), c.language));
    ASSERT_NE(m->overheadTexts, nullptr);
    EXPECT_EQ(m->overheadTexts->wideText, u"Tag");
    EXPECT_EQ(JournalTexts().back(), "Ann: Tag");
  }
  // Waits for a second request that must not come. The one from the start of the test remains the
  // only one, so none of the three cases asked the server.
  AwaitRequests(2);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(SpeechTranslation, AClickOnAForeignTextAsksForItsTranslation) {
  CMobile* m = MakeMobile(0x51, {100, 100, 140, 160});
  // With automatic translation off, both texts are shown as they came, and the foreign one keeps
  // its language for a later click.
  SetBoolOption(u"TranslationServerAutomatic", false);
  HandleUnicodeSpeechPacket(InLanguage(SpeechPacket(0x51, 0, 0x22, "Ann", u"Hallo"), "deu"));
  HandleUnicodeSpeechPacket(SpeechPacket(0x51, 0, 0x22, "Ann", u"hi"));
  CBarkGump* own = m->overheadTexts;
  ASSERT_NE(own, nullptr);
  // The list runs from newest to oldest, so the text that came first is reached through older.
  CBarkGump* foreign = own->older;
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->language, "deu");
  // Turning the option on again does not send the texts already shown: the request list is still
  // empty after the click on the player's own text.
  SetBoolOption(u"TranslationServerAutomatic", true);
  // A press and release might still become a double click, so the single click is acted on by a
  // later tick. The fake clock is moved one millisecond past the double-click time before that
  // tick.
  auto singleClick = [](CBarkGump* b) {
    b->HandleLeftButtonDown(1, 1);
    b->HandleLeftButtonUp(1, 1);
    g_now += platform::GetDisplay().DoubleClickTimeMs() + 1;
    b->HandleMouseTick();
  };
  singleClick(own);
  AwaitRequests(1);
  EXPECT_TRUE(server.Requests().empty()) << "the player's own language";
  singleClick(foreign);
  AwaitRequests(1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].text, u"Hallo");
  Answer(0, u"Hello", [&] { return m->overheadTexts->wideText == u"Hello"; });
  EXPECT_EQ(m->overheadTexts->wideText, u"Hello");
  EXPECT_EQ(m->overheadTexts->hue, 53);
}

TEST_F(IncomingSpeech, TheGmNoticeShowsOnceUntilTypeSixteen) {
  testsupport::PrepareShownMessages();
  HandleUnicodeSpeechPacket(SpeechPacket(0x99, 15, 0, "GM", u"a"));
  HandleUnicodeSpeechPacket(SpeechPacket(0x99, 15, 0, "GM", u"b"));
  EXPECT_TRUE(g_GmModeFlag);
  HandleUnicodeSpeechPacket(SpeechPacket(0x99, 16, 0, "GM", u"c"));
  EXPECT_FALSE(g_GmModeFlag);
  HandleUnicodeSpeechPacket(SpeechPacket(0x99, 15, 0, "GM", u"d"));
  const std::vector<std::string> journal = JournalTexts();
  // The order is notice, a, b, c, notice, d. The second type 15 finds the flag set and adds no
  // notice; type 16 clears it, so the next type 15 gives one again.
  ASSERT_EQ(journal.size(), 6u);  // two notices, four texts
  EXPECT_EQ(journal[1], "[GM][GM]: a");
  EXPECT_EQ(journal[2], "[GM][GM]: b");
  EXPECT_EQ(journal[3], "[GM][GM]: c");
  EXPECT_EQ(journal[5], "[GM][GM]: d");
}

TEST_F(IncomingSpeech, CutPacketsAndUnterminatedFields) {
  MakeMobile(0x42, {100, 100, 140, 160});
  // A name of 30 letters without a terminator and a text without one.
  HandleUnicodeSpeechPacket(
      SpeechPacket(0x42, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", u"end", false));
  ASSERT_EQ(JournalCount(), 1u);
  // The field holds 30 letters, and the last one, D, gives way to the terminator. The name still
  // ends there and does not run on into the text.
  EXPECT_EQ(JournalTexts()[0], "ABCDEFGHIJKLMNOPQRSTUVWXYZABC: end");  // 29 kept
  // Every cut of a packet is read safely.
  const Bytes whole = SpeechPacket(0x42, 0, 0, "Ann", u"hello");
  // Covers the lengths 0 to 59 of a 60-byte packet, including an empty one. The length field, once
  // present, still says 60, so it claims more than the buffer holds. No content is expected; the
  // calls only have to return.
  for (size_t n = 0; n < whole.size(); ++n) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    HandleUnicodeSpeechPacket(cut);
  }
}

TEST_F(IncomingSpeech, TheObscenityFilterMasksBeforeShowingAndJournaling) {
  const char16_t word[] = u"darn";
  // std::end of the array lies past its zero, so the terminator is copied along with the four
  // letters.
  std::copy(std::begin(word), std::end(word), g_ObsceneWords[0]);
  g_ObsceneWordCount = 1;
  SetBoolOption(u"ObscenityFilter", true);
  std::u16string text = u"oh darn \u00e9";
  FilterSpeechObscenity(text);
  EXPECT_EQ(text.find(u"darn"), std::u16string::npos);
  EXPECT_EQ(text.back(), u'\u00e9');  // units above 127 are left alone
  HandleUnicodeSpeechPacket(SpeechPacket(0x99, 0, 0, "Ann", u"darn it"));
  EXPECT_EQ(JournalTexts()[0].find("darn"), std::string::npos);
  // The word list is global and the fixture does not reset it, so the count goes back to 0 here.
  g_ObsceneWordCount = 0;
}

// ---- outgoing -----------------------------------------------------------------------

class OutgoingSpeech : public SpeechTest {};

// Plain speech takes its hue and font from PlayerSpeechStyle. An emote takes its hue from
// g_EmoteHue, keeps the font, and has asterisks put around the text by the sender.
TEST_F(OutgoingSpeech, PlainAndEmoteBytes) {
  SendUnicodeSpeech(u"hi", 2, 0);
  EXPECT_EQ(Bytes(sent_.Wire().begin(), sent_.Wire().end()), PlainSpeech(0, 52, 3, u"hi"));
  sent_.Clear();
  SendUnicodeSpeech(u"waves", 5, 2);
  EXPECT_EQ(Bytes(sent_.Wire().begin(), sent_.Wire().end()), PlainSpeech(2, 995, 3, u"*waves*"));
}

TEST_F(OutgoingSpeech, KeywordMatchingAndPacking) {
  ParseSpeechKeywords(testsupport::SpeechMul({{0x123, "*hello*"}, {0x001, "bank"}, {0x2AB, "guards*"}}));
  // The stars allow other words on either side, but the keyword must stand as a word of its own:
  // "othello" fails, while the comma after "hello" ends the word and matches.
  EXPECT_TRUE(MatchesKeywordWord("hello there", "*hello*"));
  EXPECT_FALSE(MatchesKeywordWord("othello", "*hello*"));
  EXPECT_TRUE(MatchesKeywordWord("hello, friend", "*hello*"));
  EXPECT_EQ(MatchSpeechKeywords("othello"), std::vector<uint16_t>{});
  EXPECT_EQ(MatchSpeechKeywords("bank"), std::vector<uint16_t>{0x001});
  // The ids do not follow the text: "guards" is spoken first, yet 0x2AB comes second.
  EXPECT_EQ(MatchSpeechKeywords("guards! hello"), (std::vector<uint16_t>{0x123, 0x2AB}));

  // One id: 12 bits of count and 12 of id in 3 bytes, then the UTF-8 text.
  EXPECT_EQ(SendUnicodeSpeechWithKeywords(u"Hello there", 11, 0), 1);
  // The 0xC0 in the type byte marks the keyword form. The text after the ids is sent in lower case
  // with a single zero byte, unlike the two-byte units of the plain form.
  Bytes one = {0xAD, 0, 0, 0xC0, 0, 52, 0, 3};
  for (uint8_t b : Language()) one.push_back(b);
  // Count 001 and id 123 are written as hex digits one after the other: 001123 gives 00 11 23.
  for (uint8_t b : {0x00, 0x11, 0x23}) one.push_back(b);
  for (char c : std::string("hello there")) one.push_back(uint8_t(c));
  one.push_back(0);
  // The packet has 12 + 3 + 11 + 1 = 27 bytes, so the high length byte stays 0.
  one[2] = uint8_t(one.size());
  EXPECT_EQ(Bytes(sent_.Wire().begin(), sent_.Wire().end()), one);
  // Two ids: 36 bits in 5 bytes, a zero half byte at the end.
  sent_.Clear();
  EXPECT_EQ(SendUnicodeSpeechWithKeywords(u"guards hello", 12, 0), 2);
  const Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
  // The packed ids start at offset 12, after header, type, hue, font and language. Count 002, ids
  // 123 and 2AB and one filling digit read 0021232AB0.
  EXPECT_EQ(Bytes(wire.begin() + 12, wire.begin() + 17), (Bytes{0x00, 0x21, 0x23, 0x2A, 0xB0}));
  // Three ids: 48 bits in 6 bytes.
  ParseSpeechKeywords(testsupport::SpeechMul({{0x456, "*there*"}}));
  sent_.Clear();
  EXPECT_EQ(SendUnicodeSpeechWithKeywords(u"guards hello there", 18, 0), 3);
  const Bytes three(sent_.Wire().begin(), sent_.Wire().end());
  // With an even number of 12-bit groups nothing is left over: 003, 123, 2AB and 456 fill the six
  // bytes exactly.
  EXPECT_EQ(Bytes(three.begin() + 12, three.begin() + 18),
            (Bytes{0x00, 0x31, 0x23, 0x2A, 0xB4, 0x56}));
  // An emote never goes in the keyword form.
  sent_.Clear();
  SendUnicodeSpeech(u"hello", 5, 2);
  EXPECT_EQ(sent_.Spoken(), std::vector<std::string>{"*hello*"});
  // The table is global and grows with each parse, so it is emptied for the tests that follow.
  FreeSpeechKeywords();
}

TEST_F(OutgoingSpeech, TheThrottleTimeline) {
  testsupport::PrepareShownMessages();
  const std::string forty(40, 'a');
  SendAsciiSpeechThrottled(forty, forty.size(), 0);
  EXPECT_EQ(sent_.Spoken().size(), 1u);
  // The budget is charged with the length of the text. Nothing had been spent before, so 40
  // characters pass a limit of 30, and only the next line is held back.
  EXPECT_EQ(g_SpeechBudget.spent, 40);
  SendAsciiSpeechThrottled("second", 6, 0);
  EXPECT_EQ(sent_.Spoken().size(), 1u);
  EXPECT_EQ(SpeechQueue().size(), 1u);
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:[Spam detected, speech queued for 0 seconds]"));
  // Each 76-ms step takes 76 * 30 / 1000 = 2 off: 38, 36, 34, 32, 30, and
  // at the sixth step 28, below the limit.
  int steps = 0;
  // The loop does what a frame would: decay first, then flush, so that a lowered budget counts in
  // the same step. The bound of 20 ends the test if the queue never empties.
  while (sent_.Spoken().size() == 1 && steps < 20) {
    g_now += 76;
    DecaySpeechBudget(g_now, SpeechRateLimit());
    FlushSpeechQueue();
    ++steps;
  }
  // After five steps exactly 30 is left and the line still waits, so a budget equal to the limit
  // is not low enough.
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(sent_.Spoken(), (std::vector<std::string>{forty, "second"}));
  EXPECT_TRUE(SpeechQueue().empty());
  // A "SpamLimit" of 0 counts as 1: no division by zero, speech still flows.
  g_Config.spamLimit = 0;
  EXPECT_EQ(SpeechRateLimit(), 1);
  g_SpeechBudget.spent = 5;
  // Both notices fit (spent - limit) / limit in whole numbers: 10 / 30 gives 0 above, and 4 / 1
  // gives 4 here.
  ShowSpeechQueuedNotice();
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:[Spam detected, speech queued for 4 seconds]"));
}

// ---- the speech line ------------------------------------------------------------------

class SpeechLine : public SpeechTest {
 protected:
  // Turns each byte into one unit, which is right for ASCII text only.
  static std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  std::string Shown() const {
    std::string s;
    for (char16_t u : entry_->shown) s += static_cast<char>(u);
    return s;
  }
};

// A prefix selects a mode, leaves the line and is shown as a label. Some prefixes need a space
// after them, while the backslash, "|" and "/" switch at once. "[" and "." remain ordinary text
// until the conditions tested below hold.
TEST_F(SpeechLine, PrefixModes) {
  const struct {
    std::u16string typed;
    int32_t mode;
    std::string shown;
  } cases[] = {
      {u"! ", 9, "Yell: _"},     {u"' ", 0, "_"},           {u": ", 2, "Emote: _"},
      {u"; ", 8, "Whisper: _"},  {u"\\", 13, "Guild: _"},   {u"|", 14, "Alliance: _"},
      {u"/", 11, "Party: _"},    {u"[ ", 0, "[ _"},         {u"a ", 0, "a _"},
      {u".", 0, "._"},
  };
  for (const auto& c : cases) {
    // Line and mode persist between keys, so each case has to clear both; otherwise a prefix would
    // be typed in the mode of the case before it.
    entry_->line.clear();
    entry_->mode = 0;
    Type(c.typed);
    EXPECT_EQ(entry_->mode, c.mode) << Shown();
    EXPECT_EQ(Shown(), c.shown);
  }
  // With body 987 "." selects the GM line; with the GM flag "[" the GM mode.
  g_PlayerObject->graphic = 987;
  entry_->line.clear();
  entry_->mode = 0;
  Type(u".");
  EXPECT_EQ(entry_->mode, 5);
  g_GmModeFlag = true;
  entry_->line.clear();
  entry_->mode = 0;
  Type(u"[");
  EXPECT_EQ(entry_->mode, 15);
  EXPECT_EQ(Shown(), "GM: _");
}

// Refreshing the hues sets the status line's own text again; bringing the
// line to the front releases another window's focus, which sets the line's
// text from the speech entry first. The text asked for must survive that.
TEST_F(SpeechLine, RefreshingTheHuesSurvivesTheLineBeingSetOnTheWay) {
  for (char c : std::string("typed text that is longer than the status line's")) HandleKeyCommand(c);
  auto* status = static_cast<CStatusLineGump*>(entry_->statusLine.Get());
  ASSERT_NE(status, nullptr);
  // Another window has the focus, and a third lies above the status line.
  auto* other = new CGump(0, 0, 0, nullptr, 1, 0, 0);
  other->Link(nullptr);
  // The order of these steps matters. The status line goes to the front, another window takes the
  // focus, and a third is then linked above, so the refresh has to raise the line and take the
  // focus away.
  status->BringToFront(0);
  SetFocusGump(other);
  auto* top = new CGump(0, 0, 0, nullptr, 1, 0, 0);
  top->Link(nullptr);
  // These two conditions make the refresh take the path described above; if they did not hold, the
  // test would pass without checking anything.
  ASSERT_NE(g_TopLevelHead, status);
  ASSERT_EQ(FocusedGump.Get(), other);
  // Long enough to be held outside the string object itself, so a reference to the old characters
  // would not survive a reassignment.
  status->shownText = "a shown text past the short-string size";
  RefreshSpeechHues();
  EXPECT_EQ(status->shownText, "a shown text past the short-string size");
  delete top;
  delete other;
}

// The configuration's frame counter goes before the line's text, and the
// hue refresh of every frame puts it there anew: the line does not grow a
// counter a frame.
TEST_F(SpeechLine, TheFrameCounterStandsOnceBeforeTheText) {
  for (char c : std::string("hello")) HandleKeyCommand(c);
  auto* status = static_cast<CStatusLineGump*>(entry_->statusLine.Get());
  ASSERT_NE(status, nullptr);
  RefreshSpeechHues();
  const std::string text = status->shownText;
  const int32_t plainWidth = status->width;
  // Switches the counter off on every way out of the test, since the fixture does not reset this
  // setting.
  struct CounterOff {
    ~CounterOff() { g_Config.frameCounter = false; }
  } off;
  g_Config.frameCounter = true;
  RefreshSpeechHues();
  const int32_t countedWidth = status->width;
  EXPECT_GT(countedWidth, plainWidth) << "the counter is drawn";
  for (int frame = 0; frame < 3; ++frame) {
    RefreshSpeechHues();
    EXPECT_EQ(status->width, countedWidth) << "frame " << frame;
    // The counter widens what is drawn but never enters shownText, which is why repeated refreshes
    // have nothing to pile up.
    EXPECT_EQ(status->shownText, text);
  }
  // Switched off by hand as well, because the guard acts only at the end of the scope and the
  // width is checked before that.
  g_Config.frameCounter = false;
  RefreshSpeechHues();
  EXPECT_EQ(status->width, plainWidth);
}

TEST_F(SpeechLine, LimitsAndBackspace) {
  for (int i = 0; i < 130; ++i) HandleKeyCommand('a');
  // The last 30 keys are refused, as 100 letters already fill the width.
  EXPECT_EQ(entry_->line.size(), 100u);  // 600 pixels of 6-pixel letters
  // 127 letters of 2 pixels take 254, far below 600, so here the limit of 128 characters stops the
  // line and not its width.
  entry_->line = std::u16string(127, u'i');
  g_Config.spamLimit = 30;
  HandleKeyCommand('i');
  EXPECT_EQ(entry_->line.size(), 128u);
  HandleKeyCommand('i');
  EXPECT_EQ(entry_->line.size(), 128u);
  entry_->line.clear();
  // Party lines are shorter: from 115 letters the first append may bring the line to 116, and the
  // second must not pass that.
  entry_->mode = 11;
  entry_->line = std::u16string(115, u'i');
  SetBoolOption(u"UnicodeSpeech", false);
  entry_->AppendChar('i');
  entry_->AppendChar('i');
  EXPECT_LE(entry_->line.size(), 116u);
  // A unit above 0xFF has no glyph on the 8-bit line.
  entry_->line.clear();
  entry_->mode = 0;
  HandleKeyCommand(0x4E00);
  EXPECT_TRUE(entry_->line.empty());
  // Backspace: the party mode ends on an empty line, the GM mode does not.
  entry_->mode = 11;
  HandleKeyCommand(8);
  EXPECT_EQ(entry_->mode, 0);
  entry_->mode = 15;
  HandleKeyCommand(8);
  EXPECT_EQ(entry_->mode, 15);
  // Here one key removes the last letter and ends the yell mode with it.
  entry_->mode = 9;
  entry_->line = u"x";
  HandleKeyCommand(8);
  EXPECT_EQ(entry_->mode, 0);
}

TEST_F(SpeechLine, EnterSpeaksAndTheHistoryRing) {
  // "! " switches to yelling before the word is typed, so only "hello" is spoken and the type byte
  // carries the yell.
  Type(u"! hello\r");
  EXPECT_EQ(sent_.Spoken(), std::vector<std::string>{"hello"});
  const Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
  EXPECT_EQ(wire[3], 9);  // yell
  EXPECT_EQ(entry_->mode, 0);
  EXPECT_TRUE(entry_->line.empty());
  // The fake clock stands still, so nothing decays. The 50 lines add 141 characters to the 5
  // already spent, and under the usual limit of 30 they would be queued.
  g_Config.spamLimit = 100000;
  for (int i = 1; i <= 50; ++i) Type(Widen("l" + std::to_string(i) + "\r"));
  EXPECT_EQ(entry_->history.size(), 50u);
  // The ring has 50 slots: "hello" took slot 0, l1 to l49 took slots 1 to 49, and l50 wraps round
  // to slot 0.
  EXPECT_EQ(entry_->history[0].text, u"l50");  // the 51st line overwrote the first
  // Ctrl+Q shows the last line sent; its character message is swallowed.
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, true);
  // The key handler looks up Ctrl on the display, so the key must be down before this call. The
  // result 1 means the key was used.
  EXPECT_EQ(entry_->HandleKeyDown('Q', 0), 1);
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, false);
  // 17 is the control character of Ctrl+Q, as 23 is that of Ctrl+W. It must be fed in after each
  // key, or the swallowing would hit the next letter typed.
  HandleKeyCommand(17);
  EXPECT_EQ(entry_->line, u"l50");
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, true);
  entry_->HandleKeyDown('Q', 0);
  HandleKeyCommand(17);
  // One step back from slot 0 wraps to slot 49, where l49 is.
  EXPECT_EQ(entry_->line, u"l49");
  // Ctrl+W goes the other way, over the same wrap back to slot 0.
  entry_->HandleKeyDown('W', 0);
  HandleKeyCommand(23);
  EXPECT_EQ(entry_->line, u"l50");
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kControl, false);
}

TEST_F(SpeechLine, PartyCommands) {
  testsupport::PrepareShownMessages();
  // Nobody is in the party yet, so a message to member 3 becomes a note to self.
  Type(u"/t3 hi\r");
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Note to self:  hi"));
  Type(u"/accept\r");
  EXPECT_TRUE(
      testsupport::HasShownMessage("ShowSystemMessage:0:3:No one has invited you to be in a party."));
  // In a party: member 3 is entry 2, member 10 entry 9.
  CPartyTable::members[0].serial = kPlayer;
  CPartyTable::members[2].serial = 0x333;
  CPartyTable::members[9].serial = 0x999;
  std::snprintf(CPartyTable::members[2].name, 32, "Cy");
  entry_->mode = 11;
  // The line holds no "/", because mode 11 stands for it. Setting the line directly bypasses the
  // key handling, so RefreshText has to be called before the shown text can be read.
  entry_->line = u"t3 hey";
  entry_->RefreshText();
  EXPECT_EQ(entry_->shown, u"Tell [Cy]:  hey_");
  sent_.Clear();
  // Sends the line set by hand above. The party mode ends with it, so the next commands start with
  // "/" again.
  Type(u"\r");
  Type(u"/t10 yo\r");
  Type(u"/decline\r");
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:Too late to decline, you are already in the party. Try /quit."));
  const Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
  // Two 0xBF private messages: subcommand 6, type 3, then the member's serial.
  std::vector<uint32_t> to;
  // Steps from packet to packet by the length in bytes 1 and 2. A length of 0 would never advance,
  // so it jumps to the end instead.
  for (size_t at = 0; at + 3 <= wire.size();) {
    const size_t len = size_t(wire[at + 1]) << 8 | wire[at + 2];
    if (wire[at] == 0xBF && wire[at + 5] == 3)
      to.push_back(uint32_t(wire[at + 6]) << 24 | uint32_t(wire[at + 7]) << 16 |
                   uint32_t(wire[at + 8]) << 8 | wire[at + 9]);
    at += len ? len : wire.size();
  }
  // Only the two members addressed appear, in the order of sending; "/decline" adds no private
  // message.
  EXPECT_EQ(to, (std::vector<uint32_t>{0x333, 0x999}));
}

TEST_F(SpeechLine, PromptRepliesAndTheEscapeChain) {
  ServerPrompt& prompt = GetServerPrompt();
  prompt = ServerPrompt{true, false, 0x11223344, 7};
  // With a prompt active, Enter sends the line as its answer and not as speech, and the prompt is
  // then over.
  Type(u"answer\r");
  Bytes wire(sent_.Wire().begin(), sent_.Wire().end());
  ASSERT_FALSE(wire.empty());
  EXPECT_EQ(wire[0], 0x9A);
  EXPECT_FALSE(prompt.active);
  EXPECT_TRUE(sent_.Spoken().empty());
  // A Unicode prompt is answered with 0xC2.
  sent_.Clear();
  prompt = ServerPrompt{true, true, 1, 2};
  Type(u"wide\r");
  wire.assign(sent_.Wire().begin(), sent_.Wire().end());
  EXPECT_EQ(wire[0], 0xC2);
  // Escape: the prompt first (type 0), then the target, then the focused gump.
  sent_.Clear();
  prompt = ServerPrompt{true, false, 1, 2};
  // Prompt and target are pending together, so the test can tell which of them an Escape takes.
  TargetingFlag = true;
  HandleKeyCommand(27);
  wire.assign(sent_.Wire().begin(), sent_.Wire().end());
  ASSERT_FALSE(wire.empty());
  EXPECT_EQ(wire[0], 0x9A);
  // One Escape ends one thing: the prompt is answered and the target stays for the next key.
  EXPECT_TRUE(TargetingFlag);
  sent_.Clear();
  HandleKeyCommand(27);  // the target is cancelled: 0x6C
  wire.assign(sent_.Wire().begin(), sent_.Wire().end());
  ASSERT_FALSE(wire.empty());
  EXPECT_EQ(wire[0], 0x6C);
  EXPECT_FALSE(TargetingFlag);
  // Opened only when prompt and target are gone, so the next Escape gets as far as this gump.
  ShowTargetStatus(0x123);
  ASSERT_TRUE(TargetStatusExists());
  HandleKeyCommand(27);
  EXPECT_FALSE(TargetStatusExists());
}

}  // namespace
