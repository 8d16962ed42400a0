// The race-change screen: its tables and labels, its answers on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_state.h"
#include "frontend/char_creation.h"
#include "frontend/race_change.h"
#include "tests/frontend/creation_fixture.h"
#include "ui/button.h"
#include "ui/input_control.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the race-change window from opening to reply. A test opens it with a sex and a race,
// reads or sets its public fields, then accepts or right-clicks and compares the bytes added to
// the send queue with a reply built by hand. The window is reached through the global handle
// g_RaceChangeGump, which reads null once the window is gone.
class RaceChangeTest : public creation_test::CreationTest {
 protected:
  void TearDown() override {
    // A test may leave its last window open, so it goes before the base fixture takes down what it
    // stands on. After an accept or a decline the handle gives null, and deleting null does
    // nothing.
    delete g_RaceChangeGump.Get();
    CreationTest::TearDown();
  }
  // The bytes queued after `before`.
  static Bytes SentSince(size_t before) {
    // The queue is read whole and cut at the old length. If nothing was added the result is empty,
    // which also keeps the iterator inside the vector.
    const Bytes all = Pending();
    return before < all.size() ? Bytes(all.begin() + long(before), all.end()) : Bytes{};
  }
  // Builds the expected reply: id 0xBF, a two-byte length, subcommand 0x002A, then the values high
  // byte first. Five values give 5 + 10 = 15 bytes, so the length reads 00 0F; the empty form is 5
  // bytes long.
  static Bytes Answer(std::vector<uint16_t> values) {
    Bytes b{0xBF, 0, 0, 0x00, 0x2A};
    for (uint16_t v : values) {
      b.push_back(uint8_t(v >> 8));
      b.push_back(uint8_t(v));
    }
    // The length counts the whole packet, id and length bytes included, so it is filled in after
    // the values.
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(b.size());
    return b;
  }
};

TEST_F(RaceChangeTest, TablesAndLabelsFollowSexAndRace) {
  Main();
  struct Case {
    uint8_t female, race;
    int32_t hairIndex;
    uint32_t hairItem;
    const char* hairName;
    bool facialHair;
  };
  for (const Case c : {Case{0, 0, 1, 0x203B, "Short", true},
                       Case{1, 1, 2, 0x2FC0, "Long Feather", false},
                       Case{1, 0, 1, 0x203B, "Short", false},
                       Case{0, 1, 2, 0x2FC0, "Long Feather", false}}) {
    SCOPED_TRACE(std::to_string(c.female) + ":" + std::to_string(c.race));
    // The window of the previous pass is still open here; opening the next one replaces it.
    CRaceChangeGump* g = OpenRaceChangeGump(c.female, c.race);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g_RaceChangeGump.Get(), g);
    EXPECT_EQ(g->width, 594);
    EXPECT_EQ(g->height, 400);
    // Half of 594 and half of 400, so the window sits centred on the screen.
    EXPECT_EQ(g->x, GetScreenHalfWidth() - 297);
    EXPECT_EQ(g->y, GetScreenHalfHeight() - 200);
    EXPECT_EQ(g->hairIndex, c.hairIndex);
    EXPECT_EQ(g->hairItemId, int32_t(c.hairItem));
    // The field's value is the item id while its text is the style's name.
    EXPECT_EQ(g->hairField->edit.value, int32_t(c.hairItem));
    EXPECT_EQ(g->hairField->Text(), c.hairName);
    EXPECT_EQ(g->facialHairItemId, 0);
    EXPECT_EQ(g->facialHairField->visible != 0, c.facialHair);
    EXPECT_EQ(g->swatches[CRaceChangeGump::kFacialHairColour]->visible != 0, c.facialHair);
    EXPECT_EQ(g->sexLabels[c.female]->visible, 1);
    EXPECT_EQ(g->sexLabels[1 - c.female]->visible, 0);
    EXPECT_EQ(g->raceLabels[c.race]->visible, 1);
    EXPECT_EQ(g->raceLabels[1 - c.race]->visible, 0);
    // The hair list offers only the styles allowed for the sex.
    const HairStyle* table = c.race ? kElfHair : kHumanHair;
    for (int32_t i = 0; i < kHairStyles; ++i)
      EXPECT_EQ(g->HairAllowed(i), (c.female ? table[i].female : table[i].male) != 0) << i;
  }
}

TEST_F(RaceChangeTest, AcceptSendsTheFiveChoicesBigEndian) {
  Main();
  CRaceChangeGump* g = OpenRaceChangeGump(0, 0);
  ASSERT_NE(g, nullptr);
  // Hues go out one higher than the window holds them, 0x0421 as 0x0422, while item ids go out
  // unchanged. The hair item is left at its opening value, 0x203B.
  g->skinHue = 0x0421;
  g->hairHue = 0x044D;
  g->facialHairIndex = 1;
  g->facialHairItemId = 0x2040;
  g->facialHairHue = 0x0450;
  const size_t before = Pending().size();
  OnRaceChangeAccepted(g);
  EXPECT_EQ(SentSince(before), Answer({0x0422, 0x203B, 0x044E, 0x2040, 0x0451}));
  EXPECT_EQ(g_RaceChangeGump.Get(), nullptr);
}

TEST_F(RaceChangeTest, ARightClickAnywhereDeclinesWithTheEmptyForm) {
  Main();
  // Points near two opposite corners and inside the 594 by 400 window.
  for (auto [px, py] : {std::pair{5, 5}, {300, 200}, {590, 395}}) {
    CRaceChangeGump* g = OpenRaceChangeGump(1, 1);
    ASSERT_NE(g, nullptr);
    const size_t before = Pending().size();
    g->HandleRightButtonUp(px, py);
    EXPECT_EQ(SentSince(before), Answer({}));
    EXPECT_EQ(g_RaceChangeGump.Get(), nullptr);
  }
}

TEST_F(RaceChangeTest, AFemaleOrAnElfSendsTheFacialHairTheWindowHolds) {
  Main();
  for (auto [female, race] : {std::pair<uint8_t, uint8_t>{1, 0}, {0, 1}}) {
    CRaceChangeGump* g = OpenRaceChangeGump(female, race);
    ASSERT_NE(g, nullptr);
    // Read before accepting, because accepting closes the window.
    const int32_t skin = g->skinHue, hair = g->hairHue, facial = g->facialHairHue;
    const int32_t hairItem = g->hairItemId;
    const size_t before = Pending().size();
    OnRaceChangeAccepted(g);
    // The fourth value is 0 as no facial hair item was chosen, yet the facial hue still goes out
    // plus one.
    EXPECT_EQ(SentSince(before),
              Answer({uint16_t(skin + 1), uint16_t(hairItem), uint16_t(hair + 1), 0,
                      uint16_t(facial + 1)}));
  }
}

TEST_F(RaceChangeTest, EachSwatchFillsARectangleOf121By24) {
  Main();
  CRaceChangeGump* g = OpenRaceChangeGump(0, 0);
  ASSERT_NE(g, nullptr);
  // Skin at y 74, hair at 119 and, for a human male, facial hair at 164.
  const int32_t tops[3] = {74, 119, 164};
  const uint16_t colours[3] = {0x1234, 0x2345, 0x3456};
  g->skinHue = 1001;
  g->hairHue = 1002;
  g->facialHairHue = 1003;
  // A hue picks the table row of the same number, without the offset used on the wire, and the
  // swatch takes colour 16 of that row.
  for (int i = 0; i < 3; ++i) HueTable[1001 + i].colours[16] = colours[i];
  // The hues were written straight into the fields, so the image has to be drawn again.
  g->Redraw();
  const GumpImage* image = g->FrameImage(0);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int32_t top = tops[i];
    // Columns 435 to 555 and 24 rows are filled: for skin, rows 74 to 97. The first column and the
    // first row beyond must differ.
    EXPECT_EQ(image->At(435, top), colours[i]);
    EXPECT_EQ(image->At(435 + 120, top + 23), colours[i]);
    EXPECT_NE(image->At(435 + 121, top), colours[i]);
    EXPECT_NE(image->At(435, top + 24), colours[i]);
  }
}

TEST_F(RaceChangeTest, BadValuesOpenNothingAndASecondReplacesTheFirst) {
  Main();
  CRaceChangeGump* first = OpenRaceChangeGump(0, 0);
  ASSERT_NE(first, nullptr);
  // A handle can be asked about a destroyed window, where the raw pointer would dangle.
  GumpHandle firstHandle = first;
  CRaceChangeGump* second = OpenRaceChangeGump(1, 0);
  EXPECT_EQ(firstHandle.Get(), nullptr);
  EXPECT_EQ(g_RaceChangeGump.Get(), second);
  GumpHandle secondHandle = second;
  // Sex and race are valid as 0 or 1. A refused call still closes the window that was open, as the
  // second handle shows.
  for (auto [female, race] : {std::pair<uint8_t, uint8_t>{2, 0}, {0, 2}, {255, 255}}) {
    EXPECT_EQ(OpenRaceChangeGump(female, race), nullptr);
    EXPECT_EQ(g_RaceChangeGump.Get(), nullptr);
  }
  EXPECT_EQ(secondHandle.Get(), nullptr);
}

}  // namespace
