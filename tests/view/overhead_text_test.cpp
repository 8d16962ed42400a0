// Overhead texts, the system stack, the journal and damage numbers.
#include <unistd.h>

#include "core/hues.h"
#include "platform/files.h"
#include "tests/view/speech_fixture.h"
#include "view/damage_number.h"
#include "view/overhead_texts.h"

namespace {

using namespace speech_test;

// Drives texts over heads, system messages, the journal and damage numbers, and checks the lists,
// positions and pixels that result. A text added to a mobile goes onto its chain, newest first,
// and shown texts also become journal lines. Time is the global g_now: the tests advance it by
// hand and then run a frame pass or a redraw, which removes what is too old. Gumps can be deleted
// inside such calls, so the tests watch them through GumpHandle, which then gives null.
class OverheadText : public SpeechTest {};

// With a pinned text and two unpinned ones on the chain, a fourth pushes out "one", although
// "pinned" is older. The chain then reads three, two, pinned.
TEST_F(OverheadText, AFourthTextTrimsTheOldestUnpinnedOne) {
  CMobile* m = MakeMobile(0x20, {100, 100, 140, 160});
  CBarkGump* pinned = m->AddOverheadText("pinned", 0, 3, 0, true);
  CBarkGump* first = m->AddOverheadText("one", 0, 3, 0, false);
  m->AddOverheadText("two", 0, 3, 0, false);
  GumpHandle firstHandle(first);
  m->AddOverheadText("three", 0, 3, 0, false);
  EXPECT_EQ(firstHandle.Get(), nullptr);
  EXPECT_EQ(m->CountOverheadTexts(), 3);
  EXPECT_EQ(m->overheadTexts->older->older, pinned);
  // Newer texts stand above older ones over the mobile's head.
  const CBarkGump* newest = m->overheadTexts;
  EXPECT_GT(newest->y, newest->older->y);
  // The text is centred on the rectangle, (100 + 140) / 2 = 120, and its bottom edge lies at 104,
  // 4 below the rectangle's top. Since y grows downwards, older texts have the smaller y.
  EXPECT_EQ(newest->x, 120 - newest->width / 2);
  EXPECT_EQ(newest->y, 104 - newest->height);
}

TEST_F(OverheadText, LifetimesFollowLinesAndOptions) {
  const struct {
    int32_t font;
    bool scale;
    uint32_t lifetime;
  } cases[] = {
      {4, true, 12000},  // 45 pixels: three lines
      {4, false, 4000},
      {3, true, 4000},  // 7 pixels: at least one line, never 0
  };
  for (const auto& c : cases) {
    SetBoolOption(u"ScaleBarkTimes", c.scale);
    ShowSystemMessage(0, c.font, "text");
    ASSERT_NE(SystemMessageHead(), nullptr);
    EXPECT_EQ(SystemMessageHead()->lifetime, c.lifetime) << c.font << c.scale;
  }
  // The per-frame pass deletes a text only once its age exceeds the lifetime.
  ClearSystemMessages();
  SetBoolOption(u"ScaleBarkTimes", true);
  ShowSystemMessage(0, 3, "short");
  g_now += 4000;
  UpdateGumpsPerFrame();
  EXPECT_NE(SystemMessageHead(), nullptr);
  g_now += 1;
  UpdateGumpsPerFrame();
  EXPECT_EQ(SystemMessageHead(), nullptr);
}

TEST_F(OverheadText, SystemTextsStackAboveTheBottomLeft) {
  ShowSystemMessage(0, 3, "first");
  const CBarkGump* first = SystemMessageHead();
  EXPECT_EQ(first->x, 0);
  // A text of 7 pixels sits 45 above the bottom of the 480-pixel view: y = 428. The next one takes
  // that place and lifts it by 7 to 421.
  EXPECT_EQ(first->y, 480 - 45 - 7);
  ShowSystemMessage(0, 3, "second");
  EXPECT_EQ(SystemMessageHead()->y, 480 - 45 - 7);
  EXPECT_EQ(first->y, 480 - 45 - 14);
  ShowSystemMessageWide(0, 3, u"wide", "enu");
  EXPECT_EQ(SystemMessageHead()->anchorY, 480 - 48);
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{"first", "second", "wide"}));
}

// Closing the windows (the macro's close-all, the player's death) leaves
// the texts over heads, the system messages and the typed line in place.
TEST_F(OverheadText, TheWindowSweepsLeaveTextsAndTheStatusLine) {
  const struct {
    const char* sweep;
    void (*run)();
  } sweeps[] = {
      {"close the disposable windows", &CloseDisposableGumps},
      {"close them replying (death)", &CloseDisposableGumpsReplying},
  };
  for (const auto& c : sweeps) {
    SCOPED_TRACE(c.sweep);
    CMobile* m = MakeMobile(0x21, {100, 100, 140, 160});
    GumpHandle speech(m->AddOverheadText("hail", 0, 3, 0, false));
    ShowSystemMessage(0, 3, "You feel better.");
    GumpHandle system(SystemMessageHead());
    GumpHandle line(new CStatusLineGump("typed", 0, 3, false));
    // The ordinary window is the control: unless it goes, the sweep did nothing and the three
    // surviving gumps would prove nothing.
    auto* window = new CGump(10, 10, 0, nullptr, 1, 20, 20);
    window->Link(nullptr);
    GumpHandle windowHandle(window);
    ASSERT_NE(speech.Get(), nullptr);
    ASSERT_NE(system.Get(), nullptr);
    ASSERT_NE(line.Get(), nullptr);
    c.run();
    EXPECT_EQ(windowHandle.Get(), nullptr) << "an ordinary window goes";
    EXPECT_NE(speech.Get(), nullptr) << "the text over the head stays";
    EXPECT_NE(system.Get(), nullptr) << "the system message stays";
    EXPECT_NE(line.Get(), nullptr) << "the status line stays";
    delete line.Get();
    ClearSystemMessages();
  }
}

TEST_F(OverheadText, AMissingFontShowsAndJournalsNothing) {
  ShowSystemMessage(0, 24 + 1, "nowhere");
  EXPECT_EQ(SystemMessageHead(), nullptr);
  EXPECT_EQ(JournalCount(), 0u);
}

TEST_F(OverheadText, AtTheTopEdgeOlderTextsStackBelow) {
  // The usual place, with the bottom edge at -10 + 4 = -6, would be off the view. The chain is
  // therefore held at y = 0 and grows downwards, with the older text on top.
  CMobile* m = MakeMobile(0x21, {100, -10, 140, 30});
  CBarkGump* older = m->AddOverheadText("older", 0, 3, 0, false);
  CBarkGump* newer = m->AddOverheadText("newer", 0, 3, 0, false);
  EXPECT_EQ(older->y, 0);
  EXPECT_EQ(newer->y, older->height);
}

TEST_F(OverheadText, AChainTallerThanTheViewLosesItsOldest) {
  CMobile* m = MakeMobile(0x22, {100, 300, 140, 360});
  // 45-pixel texts: ten fit into 479 pixels, the eleventh pushes one out.
  std::vector<GumpHandle> texts;
  for (int i = 0; i < 11; ++i) {
    // The constructor hangs the text on the mobile by itself. Height is the limit here: 10 * 45 =
    // 450 fits into 479, 11 * 45 = 495 does not, so the oldest goes.
    texts.emplace_back(new CBarkGump(m, "tall", 0, 4, 0, true));
  }
  EXPECT_EQ(texts[0].Get(), nullptr);
  EXPECT_NE(texts[1].Get(), nullptr);
  EXPECT_EQ(m->CountOverheadTexts(), 10);
}

TEST_F(OverheadText, HoverTurnsTheTextHue53AndBack) {
  // Text hues count from 1, so entry 52 serves hue 53. All shades get one colour, so the check
  // does not depend on which shade a text pixel uses.
  for (uint16_t& c : HueTable[52].colours) c = 0x001F;  // hue 53
  CMobile* m = MakeMobile(0x23, {100, 100, 140, 160});
  CBarkGump* t = m->AddOverheadText("hi", 0, 3, 0, false);
  const uint16_t before = t->FrameImage(0)->At(1, 1);
  t->HandleMouseOver(1, 1);
  EXPECT_EQ(t->FrameImage(0)->At(1, 1), 0x001F);
  t->HandleMouseLeave();
  EXPECT_EQ(t->FrameImage(0)->At(1, 1), before);
}

TEST_F(OverheadText, ACoveredTextIsDrawnHalfTranslucent) {
  for (uint16_t& c : HueTable[0].colours) c = 0x7C00;  // hue 1: red
  CMobile* a = MakeMobile(0x24, {100, 100, 140, 160});
  CMobile* b = MakeMobile(0x25, {102, 100, 142, 160});
  // Both texts are centred over nearly the same spot, 120 and 122. The four-letter one is older
  // and wider, so it is covered yet still shows at its right end.
  CBarkGump* under = a->AddOverheadText("aaaa", 1, 3, 0, false);
  CBarkGump* over = b->AddOverheadText("b", 0, 3, 0, false);
  EXPECT_TRUE(IsOverlappedByBarkInFront(under));
  EXPECT_FALSE(IsOverlappedByBarkInFront(over));
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  // A pixel of the covered text outside the newer one: red halved over black.
  const int32_t px = under->x + under->width - 1, py = under->y + 1;
  ASSERT_GE(px, over->x + over->width);
  // The mask clears the lowest bit of each 5-bit channel so that the shift cannot carry it into
  // the next one: 0x7C00 & 0x7BDE = 0x7800, halved 0x3C00, and with the low bit set 0x3C01.
  EXPECT_EQ(d->LastFrame()[size_t(py) * size_t(d->LastFrameWidth()) + size_t(px)],
            uint16_t(((0x7C00 & 0x7BDE) >> 1) | 1));
}

TEST_F(OverheadText, AClickedNameIsALabelInTheJournal) {
  // A map static shows its own name, journaled as what the player sees.
  CStaticObject* tree = CreateStaticObject(0x100);
  tree->screenRect = {100, 100, 140, 160};
  ShowStaticNameOverhead(tree);
  ASSERT_NE(tree->overheadTexts, nullptr);
  ASSERT_EQ(JournalTexts().size(), 1u);
  EXPECT_EQ(JournalTexts()[0].rfind("You see: ", 0), 0u) << JournalTexts()[0];
  // A server object names itself: its answer, shown next, is the label.
  CItem* sword = CreateItem(0x40000102, 0x0F5E, 0);
  sword->screenRect = {200, 100, 240, 160};
  // For a server item the call shows nothing yet, but the next text on it counts as a label, which
  // is why "a sword" is journaled with the prefix.
  ShowStaticNameOverhead(sword);
  EXPECT_EQ(sword->overheadTexts, nullptr);
  sword->AddOverheadText("a sword", 0, 3, 0, false);
  ASSERT_EQ(JournalTexts().size(), 2u);
  EXPECT_EQ(JournalTexts()[1], "You see: a sword");
  tree->Release();
  sword->Release();
}

TEST_F(OverheadText, AClosedContainersTextOnlyEntersTheJournal) {
  auto* box = static_cast<CItem*>(CreateItem(0x40000100, 0x0E75, 0));
  CItem* inside = CreateItem(0x40000101, 0x0F5E, 0);
  inside->parent = box;
  SetNextBarkSpeaker("Box", 3);
  // The box has no open window, so the call returns null and the item's chain stays empty. The
  // journal line still appears, in the label form instead of under the speaker "Box".
  EXPECT_EQ(inside->AddOverheadText("a sword", 0, 3, 0, false), nullptr);
  EXPECT_EQ(inside->CountOverheadTexts(), 0);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"You see: a sword"});
  inside->parent = nullptr;
}

// ---- the journal -------------------------------------------------------------------

class JournalTest : public SpeechTest {};

TEST_F(JournalTest, TheHundredAndFirstLineDropsTheFirstAndMovesAViewOn) {
  JournalView top, later;
  top.firstShown = 0;
  later.firstShown = 5;
  for (int i = 0; i < 100; ++i) AddJournalLine("line " + std::to_string(i), 0);
  EXPECT_EQ(JournalCount(), 100u);
  AddJournalLine("line 100", 0);
  EXPECT_EQ(JournalCount(), 100u);
  EXPECT_EQ(JournalEntries().front().text, "line 1");
  EXPECT_EQ(top.firstShown, 0);    // now the second line
  EXPECT_EQ(later.firstShown, 4);  // still "line 5"
}

TEST_F(JournalTest, FileBytesOfBothForms) {
  char path[] = "/tmp/journal-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::snprintf(g_Config.journalSaveFile, sizeof g_Config.journalSaveFile, "%s", path);
  SetBoolOption(u"SaveJournal", true);
  AddJournalLine("hi", 0);
  AddJournalLine("", 0);
  // The form is chosen for each line as it is written, so one file can mix both.
  SetBoolOption(u"JournalSaveUnicode", true);
  AddJournalLine("", 0);
  AddJournalLineWide(u"\u00e9a", 0);
  SetBoolOption(u"JournalSaveUnicode", false);
  AddJournalLineWide(u"\u00e9b", 0);  // narrowed: the unit above 0x7F goes
  g_JournalSuspended = true;
  AddJournalLine("suspended", 0);
  g_JournalSuspended = false;
  CloseJournalSaveFile();
  const auto bytes = platform::ReadWholeFile(path, 1 << 16);
  ASSERT_TRUE(bytes);
  // An 8-bit line ends in a line feed alone; a UTF-16 one in 0x000A, 0x000D.
  EXPECT_EQ(*bytes, (Bytes{'h', 'i', '\n', '\n', 0x0A, 0, 0x0D, 0, 0xE9, 0, 'a', 0, 0x0A, 0,
                           0x0D, 0, 'b', '\n'}));
  // Without a file name nothing is written, with the Unicode form on too.
  g_Config.journalSaveFile[0] = 0;
  SetBoolOption(u"JournalSaveUnicode", true);
  AddJournalLine("more", 0);
  CloseJournalSaveFile();
  EXPECT_EQ(platform::ReadWholeFile(path, 1 << 16)->size(), bytes->size());
  unlink(path);
}

// ---- damage numbers -------------------------------------------------------------------

class DamageNumbers : public SpeechTest {};

// Builds the 7-byte packet with serial and amount in big-endian order: (0x30, 12) becomes 0B 00 00
// 00 30 00 0C.
Bytes DamagePacket(uint32_t serial, uint16_t amount) {
  return {0x0B,
          uint8_t(serial >> 24),
          uint8_t(serial >> 16),
          uint8_t(serial >> 8),
          uint8_t(serial),
          uint8_t(amount >> 8),
          uint8_t(amount)};
}

TEST_F(DamageNumbers, HuesZeroAndStacking) {
  CMobile* m = MakeMobile(0x30, {100, 100, 140, 160});
  // An amount of 0 creates no number, so the total at the end is four: 5, 12, 7 and 9.
  ShowDamageNumber(DamagePacket(0x30, 0));
  EXPECT_EQ(DamageNumberCount(), 0u);
  ShowDamageNumber(DamagePacket(kPlayer, 5));
  ASSERT_EQ(DamageNumberCount(), 1u);
  EXPECT_EQ(static_cast<CDamageNumberGump*>(TopLevelHead())->hue, 52);
  ShowDamageNumber(DamagePacket(0x30, 12));
  auto* first = static_cast<CDamageNumberGump*>(TopLevelHead());
  EXPECT_EQ(first->hue, 33);
  EXPECT_EQ(first->text, "12");
  EXPECT_EQ(first->stackOffset, 20);  // a lone number starts 20 pixels lower
  ShowDamageNumber(DamagePacket(0x30, 7));
  auto* second = static_cast<CDamageNumberGump*>(TopLevelHead());
  EXPECT_EQ(second->y, first->y + 20);
  const uint8_t extended[] = {0x01, 0, 0, 0, 0x30, 9};
  ShowDamageNumberExtended(extended);
  EXPECT_EQ(DamageNumberCount(), 4u);
  (void)m;
}

TEST_F(DamageNumbers, RiseTranslucencyAndExpiry) {
  MakeMobile(0x31, {100, 200, 140, 260});
  ShowDamageNumber(DamagePacket(0x31, 3));
  auto* n = static_cast<CDamageNumberGump*>(TopLevelHead());
  const int32_t y0 = n->y;
  g_now += 480;  // 20 units of 24 ms at 1.2: 24 pixels
  n->UpdatePosition();
  EXPECT_EQ(n->y, y0 - 24);
  GumpHandle handle(n);
  g_now += 600;
  // At an age of 480 + 600 = 1080 the number is translucent but alive; at 1580 it is gone. Only
  // the redraw runs in between, so drawing itself can delete it, and n may be read only after the
  // handle has been checked.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  ASSERT_NE(handle.Get(), nullptr);
  EXPECT_TRUE(n->translucent);
  g_now += 500;
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(DamageNumberCount(), 0u);
}

}  // namespace
