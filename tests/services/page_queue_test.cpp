// The GM page queue: the count and call packets, the call's page and the
// escalation window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/shards.h"
#include "net/packets.h"
#include "services/page_queue.h"
#include "tests/support/shown_messages.h"
#include "tests/ui/html_fixture.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Input for Entry. The defaults make a complete legacy call that the handler accepts, so a test
// changes just the fields it is about. pageId, show and callType reach the packet only when global
// is set, and kGlobalQueueCallId then takes the place of id.
struct Call {
  uint32_t id = 3;
  bool global = false;
  std::string pageId = "G-1";
  uint8_t show = 1;
  std::string callType = "Gameplay";
  std::string name = "Alice";
  std::string shard = "";
  uint32_t age = 61;
  uint32_t typeCode = 0;
  uint8_t shardCheck = 1;
  std::u16string message = u"help me";
  uint32_t serial = 0x42;
};

void U32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void U16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Writes one length byte and then the characters, with no terminator. Keep s at 255 characters or
// fewer, since the length is cut to its low byte.
void Counted(Bytes& b, const std::string& s) {
  b.push_back(uint8_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Builds a call packet in the order of its fields. The first three bytes are the packet id and a
// length, which is patched in at the end when the size is known and counts those three bytes too.
// The global form differs in its id and in the three extra fields after the serial.
Bytes Entry(const Call& c) {
  Bytes b = {0xC3, 0, 0};
  U32(b, 0);
  U32(b, c.global ? kGlobalQueueCallId : c.id);
  U32(b, 22);  // second customer number
  U32(b, 11);  // first customer number
  U32(b, c.serial);
  if (c.global) {
    Counted(b, c.pageId);
    b.push_back(c.show);
    Counted(b, c.callType);
  }
  Counted(b, c.name);
  U16(b, 0x7777);
  Counted(b, c.shard);
  U32(b, c.age);
  U16(b, 0);
  U32(b, 100);
  U32(b, 200);
  U32(b, uint32_t(-5));
  U32(b, 4);  // volume
  U32(b, 2);  // rank
  U32(b, 0);
  U32(b, c.typeCode);
  b.push_back(c.shardCheck);
  b.insert(b.end(), {'E', 'N', 'U'});
  // The count is in 16-bit units, not bytes: 7 for "help me", followed by 14 bytes of text. The
  // count goes high byte first, the units low byte first.
  U16(b, uint16_t(c.message.size()));
  for (char16_t u : c.message) {
    b.push_back(uint8_t(u));
    b.push_back(uint8_t(u >> 8));
  }
  b[1] = uint8_t(b.size() >> 8);
  b[2] = uint8_t(b.size());
  return b;
}

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The handler leaves its result in globals (PageQueueCall, PageQueueCallerSerial and the
// PageQueueView handle), so they are reset around each test; otherwise one test's call would show
// up in the next. Tests feed in packets, then read those globals, the recorded messages and the
// captured speech.
class PageQueueEntryTest : public html_test::HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    testsupport::PrepareShownMessages();
    testsupport::ClearShownMessages();
    PageQueueCall = PageQueueCallState{};
    PageQueueCallerSerial = kNoPageQueueCaller;
    SetCurrentShardName("Home");
  }
  void TearDown() override {
    delete PageQueueView.Get();
    PageQueueView.Reset();
    for (CGump* g = g_TopLevelHead; g;) {
      CGump* n = g->next;
      if (g->IsEscalateGump()) delete g;
      g = n;
    }
    HtmlTest::TearDown();
  }
  testsupport::SpeechCapture speech_;
};

// Zero takes the plural wording and 1 alone the singular. The length bytes stay zero in these
// packets, so the count must be read without relying on them.
TEST_F(PageQueueEntryTest, CountMessages) {
  for (uint32_t n : {0u, 1u, 2u}) {
    Bytes p = {0xCB, 0, 0};
    U32(p, n);
    HandleGmQueueCountMessage(p);
  }
  HandleGmQueueCountMessage(Bytes{0xCB, 0, 0, 1});  // short: nothing
  const auto shown = testsupport::ShownMessages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0].find("There are currently 0 calls in the global queue"), std::string::npos);
  EXPECT_NE(shown[1].find("There is currently 1 call in the global queue"), std::string::npos);
  EXPECT_NE(shown[2].find("There are currently 2 calls in the global queue"), std::string::npos);
}

// The packet carries customer number 22 before 11, yet the page prints 11 first and 22 in
// brackets. An age of 61 reads 1m 1s, type code 0 reads STUCK, and the third coordinate must come
// back signed, as -5.
TEST_F(PageQueueEntryTest, LegacyCallPage) {
  Call c;
  HandleGmQueueEntryMessage(Entry(c));
  auto* view = static_cast<CHtmlGump*>(PageQueueView.Get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->x, 10);
  EXPECT_EQ(view->y, 10);
  EXPECT_EQ(view->width, 300);
  EXPECT_EQ(view->height, 170);
  EXPECT_EQ(PageQueueCall.id, "3");
  EXPECT_EQ(PageQueueCall.value16, 0x7777);
  EXPECT_EQ(PageQueueCallerSerial, 0x42u);
  const std::string page = Narrow(BuildPageQueuePage(PageQueueCall));
  EXPECT_EQ(page.substr(0, page.find("map ")),
            "Customer: Alice 11 (22) <BR>Coords:  (100,200,-5) ");
  EXPECT_NE(page.find("<BR>ID: 3<BR>Rank: 2  Volume: 4<BR>Type: STUCK<BR>Call Time: 1m 1s<BR>"
                      "<BR>[ENU] help me"),
            std::string::npos);
  // A second call replaces the text in place.
  view->SetRect(40, 50, 200, 100);
  c.id = 4;
  HandleGmQueueEntryMessage(Entry(c));
  EXPECT_EQ(PageQueueView.Get(), view);
  EXPECT_EQ(view->x, 40);
  EXPECT_EQ(PageQueueCall.id, "4");
}

// Minutes start above 60 seconds and hours above 3600, so the two limits themselves still read 60s
// and 60m 0s; 3661 splits into 3600 + 60 + 1. Codes 5, 6, 7 and 9 have no name and read UNKNOWN.
TEST_F(PageQueueEntryTest, AgesTypesAndTexts) {
  struct AgeRow {
    uint32_t age;
    const char* text;
  };
  for (const AgeRow& r : {AgeRow{60, "Call Time: 60s<"}, AgeRow{3600, "Call Time: 60m 0s<"},
                          AgeRow{3661, "Call Time: 1h 1m 1s<"}}) {
    Call c;
    c.age = r.age;
    HandleGmQueueEntryMessage(Entry(c));
    EXPECT_NE(Narrow(BuildPageQueuePage(PageQueueCall)).find(r.text), std::string::npos) << r.age;
  }
  const char* names[] = {"STUCK", "OTHER", "HARASSMENT", "ADVICE", "TRANSFER", "UNKNOWN",
                         "UNKNOWN", "UNKNOWN", "HELPME", "UNKNOWN"};
  for (uint32_t code = 0; code < 10; ++code) {
    Call c;
    c.typeCode = code;
    HandleGmQueueEntryMessage(Entry(c));
    EXPECT_NE(Narrow(BuildPageQueuePage(PageQueueCall)).find(std::string("Type: ") + names[code] + "<BR>"),
              std::string::npos);
  }
  Call c;
  c.name = std::string(40, 'n');
  c.name += "";
  HandleGmQueueEntryMessage(Entry(c));
  // The name is cut to 29 characters, but all 40 must still be consumed from the packet; otherwise
  // the fields checked next would be read from the wrong place.
  EXPECT_EQ(PageQueueCall.name, std::string(29, 'n'));
  EXPECT_EQ(PageQueueCall.value16, 0x7777);
  EXPECT_EQ(PageQueueCall.age, 61u);
  EXPECT_EQ(PageQueueCall.message, u"help me");
  // Markup in player text is shown as text.
  c.name = "<A HREF=\"?7\">x";
  c.message = u"a\\b<B>\x01\nc";
  HandleGmQueueEntryMessage(Entry(c));
  const std::u16string page = BuildPageQueuePage(PageQueueCall);
  // A backslash in front of the less-than sign makes it plain text. In the message, the player's
  // own backslash is doubled for the same reason, the 0x01 character is dropped and the newline
  // stays.
  EXPECT_NE(page.find(u"Customer: \\<A HREF=\"?7\">x"), std::u16string::npos);
  EXPECT_NE(page.find(u"a\\\\b\\<B>\nc"), std::u16string::npos);
  auto* view = static_cast<CHtmlGump*>(PageQueueView.Get());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->document->links.empty());
}

TEST_F(PageQueueEntryTest, GlobalFormShortPacketsAndNothingAvailable) {
  Call c;
  c.global = true;
  c.show = 0;
  HandleGmQueueEntryMessage(Entry(c));
  EXPECT_EQ(PageQueueView.Get(), nullptr);
  // With show at 0 the message text is printed and the call is not recorded, so callId keeps its
  // reset value.
  EXPECT_EQ(PageQueueCall.callId, 0u);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessageWide:33:3:help me"));
  c.show = 1;
  HandleGmQueueEntryMessage(Entry(c));
  ASSERT_NE(PageQueueView.Get(), nullptr);
  EXPECT_EQ(PageQueueCall.id, "G-1");
  EXPECT_NE(Narrow(BuildPageQueuePage(PageQueueCall)).find("Type: Gameplay<BR>"), std::string::npos);

  // Cut before the message count: dropped whole.
  Call other;
  other.id = 99;
  other.serial = 0x55;
  Bytes cut = Entry(other);
  // Removes the 14 text bytes and the low byte of the count, which leaves the count half there.
  // Neither the call nor the caller may change.
  cut.resize(cut.size() - 2 * other.message.size() - 1);
  HandleGmQueueEntryMessage(cut);
  EXPECT_EQ(PageQueueCall.id, "G-1");
  EXPECT_EQ(PageQueueCallerSerial, 0x42u);
  // A count past the end takes the units that are there.
  Bytes partial = Entry(other);
  partial.resize(partial.size() - 2);
  HandleGmQueueEntryMessage(partial);
  EXPECT_EQ(PageQueueCall.message, u"help m");

  Bytes none = {0xC3, 0, 11, 0, 0, 0, 0};
  U32(none, 0xFFFFFFFFu);
  HandleGmQueueEntryMessage(none);
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:33:3:There is nothing in the queue available to you at this time."));
}

// With a check byte of 0 the shard name matters. The current shard's name in any case, or an empty
// name, marks the caller; a shard without a connection leaves the mark unset and tells the player.
TEST_F(PageQueueEntryTest, ShardCheck) {
  Call c;
  c.shardCheck = 0;
  c.shard = "HOME";  // the current shard, any case
  HandleGmQueueEntryMessage(Entry(c));
  EXPECT_EQ(PageQueueCallerSerial, 0x42u);
  PageQueueCallerSerial = kNoPageQueueCaller;
  c.shard = "";
  HandleGmQueueEntryMessage(Entry(c));
  EXPECT_EQ(PageQueueCallerSerial, 0x42u);
  PageQueueCallerSerial = kNoPageQueueCaller;
  c.shard = "Elsewhere";
  HandleGmQueueEntryMessage(Entry(c));
  EXPECT_EQ(PageQueueCallerSerial, kNoPageQueueCaller);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:You are not connected to Elsewhere!"));
}

// Each draw is added to a fixed base: 9 and 13 give 6009 and 2013. The call's own coordinates, 100
// and 200, play no part in the spoken text. Seed right before the handler runs, because another
// draw in between would shift the numbers.
TEST_F(PageQueueEntryTest, ACallOnAnotherConnectedShardSaysTheTeleportUnderASeededGenerator) {
  auto* elsewhere = new ShardEntry();
  elsewhere->name = "Elsewhere";
  CConnection other;
  elsewhere->connection = &other;
  g_ShardList.push_back(elsewhere);
  struct Case {
    uint32_t seed;
    const char* said;
  };
  // The client's own generator: seed 2026 draws 9 then 13, seed 7 draws 1 then 7.
  for (const Case& k : {Case{2026, "=tp (6009 2013) f"}, Case{7, "=tp (6001 2007) f"}}) {
    SCOPED_TRACE(k.seed);
    Call c;
    c.shardCheck = 0;
    c.shard = "elsewhere";  // the connected shard, any case
    speech_.Clear();
    testsupport::ClearShownMessages();
    PageQueueCallerSerial = 0x99;
    SeedRandom(k.seed);
    HandleGmQueueEntryMessage(Entry(c));
    EXPECT_EQ(speech_.Spoken(), std::vector<std::string>{k.said});
    EXPECT_EQ(PageQueueCallerSerial, 0x99u) << "the caller's mark keeps its value";
    EXPECT_FALSE(testsupport::HasShownMessage(
        "ShowSystemMessage:33:3:You are not connected to elsewhere!"));
    EXPECT_NE(PageQueueView.Get(), nullptr) << "the call's page is shown all the same";
  }
  // The entry points at a connection on this function's stack, so it must leave the global list
  // before the test returns.
  g_ShardList.erase(std::find(g_ShardList.begin(), g_ShardList.end(), elsewhere));
  delete elsewhere;
}

// ---- the escalation window ----

class EscalateTest : public PageQueueEntryTest {};

// The note holds at most 255 units, and Enter counts as one, stored as a carriage return. That is
// why Enter does nothing on the full note but fits after a Backspace has left 254.
TEST_F(EscalateTest, NoteEditing) {
  auto* w = new CEscalateGump(3, nullptr);
  EXPECT_EQ(w->height, 300);
  w->HandleLeftButtonDown(100, 150);
  w->HandleLeftButtonUp(100, 150);
  EXPECT_EQ(w->focused, 1);
  w->HandleKey(8);  // Backspace at 0
  w->HandleKey(0xE02E);  // Delete at the end
  EXPECT_EQ(w->note, u"");
  for (int i = 0; i < 300; ++i) w->HandleKey('a');
  EXPECT_EQ(w->note.size(), 255u);
  w->HandleKey(13);
  EXPECT_EQ(w->note.size(), 255u);
  w->HandleKey(8);
  w->HandleKey(13);
  EXPECT_EQ(w->note.size(), 255u);
  EXPECT_EQ(w->note.back(), u'\r');
  w->HandleKey(0xE024);
  EXPECT_EQ(w->caret, 0);
  w->HandleKey(0xE02E);
  EXPECT_EQ(w->note.size(), 254u);
  // Losing the focus ends the text input.
  ReleaseFocus();
  EXPECT_EQ(w->focused, 0);
  // Resizing keeps the width.
  const int32_t width = w->width;
  w->Resize(width + 50, 250, 0);
  EXPECT_EQ(w->width, width);
  EXPECT_EQ(w->height, 250);
  delete w;
}

// Finds text by counting pixels of its colour in rectangles computed from the font's measurements,
// so no glyph sizes are written into the test. The hue is made flat so that one exact colour marks
// the text.
TEST_F(EscalateTest, TheNoteIsWrappedWithTheFontsLinesAndTheCaretDrawnOverIt) {
  testdata::RegisterSolidGumpArt(2080, 300, 40, 0x0421);
  const HueEntry savedHue = HueTable[2143];
  SetFlatHue(2144, 0x7FFF);
  auto* w = new CEscalateGump(3, nullptr);
  SelectUnicodeFont(1);
  const uint16_t colour = UnicodeControlColourOfHue(2144 - 1);
  int32_t pw = 0, ph = 0, third = 0;
  MeasureWrappedUnicodeText(w->prompt, w->width - 160, pw, ph, third);
  int32_t lw = 0, lineHeight = 0;
  MeasureWrappedUnicodeText(u"ab", 200, lw, lineHeight, third);
  ASSERT_GT(lineHeight, 0);
  const int32_t noteY = ph + 35 + 50;
  // Fetched once and read again after each change, so the window has to redraw into this same
  // image.
  const GumpImage* image = w->FrameImage(0);
  auto inked = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) n += image->At(x, y) == colour;
    return n;
  };
  EXPECT_GT(inked(90, 61, 90 + pw, 61 + ph), 0) << "the prompt";
  // Two lines: the second starts one font line below the first.
  for (char16_t c : std::u16string(u"ab\rcd")) w->HandleKey(c);
  // The keys are taken although the window has no focus yet; in the checks below the focus decides
  // only whether the caret is drawn.
  ASSERT_EQ(w->note, u"ab\rcd");
  const int32_t cd = MeasureUnicodeString(u"cd");
  EXPECT_GT(inked(40, noteY, 40 + lw, noteY + lineHeight), 0);
  EXPECT_GT(inked(40, noteY + lineHeight, 40 + cd, noteY + 2 * lineHeight), 0);
  const int32_t caretLeft = 40 + cd, caretRight = caretLeft + MeasureUnicodeString(u"_") + 1;
  EXPECT_EQ(inked(caretLeft, noteY + lineHeight, caretRight, noteY + 2 * lineHeight), 0)
      << "no caret without the focus";
  w->HandleLeftButtonDown(100, 150);
  w->HandleLeftButtonUp(100, 150);
  ASSERT_EQ(w->focused, 1);
  ASSERT_EQ(w->caret, 5);
  EXPECT_GT(inked(caretLeft, noteY + lineHeight, caretRight, noteY + 2 * lineHeight), 0)
      << "the caret after the last character";
  EXPECT_GT(inked(40, noteY + lineHeight, 40 + cd, noteY + 2 * lineHeight), 0)
      << "the text keeps its place under the caret";
  delete w;
  HueTable[2143] = savedHue;
}

// Button 20 leaves the wire empty and the call page open. Button 21 sends the note and closes the
// page that is current at that moment, even when the window was built with an earlier one that is
// already gone.
TEST_F(EscalateTest, CancelSendsNothingAndOkClosesTheCurrentView) {
  Call c;
  c.id = 12;
  HandleGmQueueEntryMessage(Entry(c));
  CGump* first = PageQueueView.Get();
  ASSERT_NE(first, nullptr);
  auto* w = new CEscalateGump(12, first);
  speech_.Clear();
  w->SendEscalation(20);
  EXPECT_TRUE(speech_.Wire().empty());
  EXPECT_EQ(PageQueueView.Get(), first);

  w = new CEscalateGump(12, first);
  w->note = u"Needs GQ";
  // The view is closed from its menu and a newer call opens another.
  PageQueueView.Reset();
  delete first;
  HandleGmQueueEntryMessage(Entry(c));
  CGump* second = PageQueueView.Get();
  ASSERT_NE(second, nullptr);
  // The handle reads null once its gump is deleted, so the check after sending doesn't touch freed
  // memory.
  GumpHandle secondHandle(second);
  speech_.Clear();
  w->SendEscalation(21);
  EXPECT_EQ(secondHandle.Get(), nullptr);
  EXPECT_EQ(PageQueueView.Get(), nullptr);
  PacketBuffer expected;
  BuildTextCommand(expected, 0xEF, "12");
  // The length is in bytes: 8 units of two bytes each.
  WriteUInt16BE(expected, 16);
  const std::u16string note = u"Needs GQ";
  WriteWideChars(expected, std::span<const char16_t>(note.data(), note.size()));
  std::vector<uint8_t> wire(expected.Size());
  expected.CopyForWire(wire);
  const auto sent = speech_.Wire();
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.end()), wire);
}

// The window is given the constant id alone, so the page id G-1 in the command has to come from
// the call that the handler stored.
TEST_F(EscalateTest, GlobalFormSendsThePageQueueCommand) {
  Call c;
  c.global = true;
  HandleGmQueueEntryMessage(Entry(c));
  auto* w = new CEscalateGump(int32_t(kGlobalQueueCallId), PageQueueView.Get());
  w->note = u"up";
  speech_.Clear();
  w->SendEscalation(21);
  PacketBuffer expected;
  BuildPageQueueCommand(expected, "G-1", "ESCALATE", u"-16", u"up");
  std::vector<uint8_t> wire(expected.Size());
  expected.CopyForWire(wire);
  const auto sent = speech_.Wire();
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.end()), wire);
}

}  // namespace
