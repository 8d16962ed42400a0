// The appearance screen (hair rules, the hair list, the race right, the
// preview's hues, the colour grids), the creation steps and the city map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hues.h"
#include "core/session.h"
#include "frontend/char_creation.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "net/login_state.h"
#include "tests/frontend/creation_fixture.h"
#include "tests/support/login_reset.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/simple_gumps.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "windows/hue_control.h"

namespace {

using creation_test::CreationTest;
using creation_test::Bytes;

// Adds two ways to reach the appearance screen, directly or through the profession step, and
// helpers to read pixels of the drawn result.
class AppearanceTest : public CreationTest {
 protected:
  // Skips the profession step, so it has to set CharCreationScreen itself before linking the
  // screen.
  CCharCreationGump* Screen() {
    auto* g = new CCharCreationGump();
    CharCreationScreen = LiveRef<CCharCreationGump>(g);
    g->Link(nullptr);
    return g;
  }
  // The advanced choice with three different skills, then the appearance.
  CCharCreationGump* ThroughAdvanced() {
    // The advanced choice is the button without a record, so the loop presses the first such
    // button. The skills must be filled in before OnProfessionNext, which opens the appearance
    // screen.
    StartCharacterCreation();
    CProfessionGump* p = ProfessionScreen.Get();
    for (CProfessionButton* b : p->buttons)
      if (!b->record) {
        p->ChooseProfession(b);
        break;
      }
    p->skillIds[0] = 25;
    p->skillIds[1] = 16;
    p->skillIds[2] = 46;
    OnProfessionNext(p);
    return CharCreationScreen.Get();
  }
  static uint16_t Pixel(CGump* g, int32_t x, int32_t y) { return g->FrameImage(0)->At(x, y); }
  // Puts the same five-bit level, 0 to 31, into red, green and blue. Level 24 gives 0x6318.
  static uint16_t Grey(int level) { return uint16_t(level << 10 | level << 5 | level); }
};

TEST_F(AppearanceTest, HairFollowsTheSexAndTheRace) {
  CCharCreationGump* g = Screen();
  EXPECT_EQ(g->hairItemId, 0x203B);
  // A male human with "Receding" becomes a female with "Short".
  g->hairIndex = 8;
  g->hairItemId = 0x2048;
  // "Receding" is not offered to females, so the index falls back to 1 and the item id has to
  // follow it.
  OnCharCreationFemale(g);
  EXPECT_EQ(g->hairIndex, 1);
  EXPECT_EQ(g->hairItemId, 0x203B);
  EXPECT_EQ(g->facialHairField->visible, 0);
  EXPECT_EQ(g->swatches[CCharCreationGump::kFacialHairColour]->visible, 0);
  EXPECT_EQ(g->swatches[CCharCreationGump::kSkirtColour]->visible, 1);
  EXPECT_EQ(g->swatches[CCharCreationGump::kPantsColour]->visible, 0);
  // Index 1 stays for an elf male ("Mid Long"); an elf female gets index 3.
  OnCharCreationMale(g);
  EXPECT_EQ(g->facialHairField->visible, 1);
  OnCharCreationElf(g);
  EXPECT_EQ(g->hairIndex, 1);
  EXPECT_EQ(g->hairItemId, 0x2FBF);
  EXPECT_EQ(g->facialHairField->visible, 0);
  OnCharCreationFemale(g);
  EXPECT_EQ(g->hairIndex, 3);
  EXPECT_EQ(g->hairItemId, 0x2FC1);
  OnCharCreationHuman(g);
  // Style 3 is allowed for both races, so the index stays and the item id alone changes, from
  // 0x2FC1 to 0x203D.
  EXPECT_EQ(g->hairIndex, 3);
  EXPECT_EQ(g->hairItemId, 0x203D);
  EXPECT_EQ(g->facialHairField->visible, 0);  // still female
  // The field shows the current style.
  EXPECT_EQ(g->hairField->Text(), "Pony Tail");
}

TEST_F(AppearanceTest, TheHairListOfAFemaleHumanHasTenNames) {
  CCharCreationGump* g = Screen();
  OnCharCreationFemale(g);
  g->HandleDropDownRequest(g->hairField);
  auto* list = static_cast<CDropDownListGump*>(TopLevelHead());
  // The cast above is unchecked, so this must hold before the list's members are read.
  ASSERT_TRUE(list->IsListBoxControl());
  ASSERT_EQ(list->itemCount, 10);
  for (int32_t i = 0; i < list->itemCount; ++i) EXPECT_NE(list->ItemName(i), "Receding");
  EXPECT_EQ(list->ItemName(8), "2 Tails");
  EXPECT_EQ(CapturedGump.Get(), list);
  // Row 8 of the list is the ninth allowed style: "2 Tails".
  list->highlighted = 8;
  // The press takes the highlighted row, not the one under the point (0, 0). As "Receding" at
  // index 8 is left out, row 8 stands for index 9.
  list->HandleLeftButtonDown(0, 0);
  EXPECT_EQ(g->hairIndex, 9);
  EXPECT_EQ(g->hairItemId, 0x2049);
  // No facial-hair list for a female.
  g->HandleDropDownRequest(g->facialHairField);
  EXPECT_FALSE(TopLevelHead()->IsListBoxControl());
}

TEST_F(AppearanceTest, AnElfNeedsTheRaceRight) {
  struct Case {
    uint32_t listFlags, features;
    bool disabled;
    int32_t tooltip;
  };
  // An elf needs both bits: 0x100 in the list flags and 0x80 in the features. Each missing bit has
  // its own tooltip, and the last row, with both set, shows the normal one.
  const Case cases[] = {{0x000, 0x80, true, 1072217},
                        {0x100, 0x00, true, 1072218},
                        {0x100, 0x80, false, 100045}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tooltip);
    SetCharacterListFlags(c.listFlags);
    SetClientFeatureFlags(c.features);
    CCharCreationGump* g = Screen();
    g->nameField->SetText("Ellaria");
    OnCharCreationElf(g);
    EXPECT_EQ(g->nextButton->disabled != 0, c.disabled);
    EXPECT_EQ(g->nextButton->toolTipNumber, c.tooltip);
    // The Enter key must respect the disabled button too, so the map may open in the permitted
    // case only.
    g->HandleEnterKey();
    EXPECT_EQ(CityMapScreen.Get() != nullptr, !c.disabled);
    // Moving on hides the appearance screen and opens the map, so both are put back before the
    // return to human is tried.
    if (CCityMapGump* city = CityMapScreen.Get()) delete city;
    g->visible = 1;
    // Going back to human enables the button again whatever the flags say.
    OnCharCreationHuman(g);
    EXPECT_EQ(g->nextButton->disabled, 0);
    EXPECT_EQ(g->nextButton->toolTipNumber, 100045);
    delete g;
  }
}

TEST_F(AppearanceTest, ThePreviewHuesOnlyWithAHue) {
  CCharCreationGump* g = Screen();
  const int32_t px = g->previewX, py = g->previewY;
  HueTable[1001].colours[24] = 0x03E0;  // the body's grey level 24
  HueTable[1002].colours[20] = 0x7C00;  // the hair's grey level 20
  // Zero and -1 both count as no hue, so the art's own greys must show.
  g->skinHue = 0;
  g->hairHue = -1;
  g->Redraw();
  EXPECT_EQ(Pixel(g, px + 35, py + 100), Grey(24));  // an arm
  EXPECT_EQ(Pixel(g, px + 80, py + 6), Grey(20));    // the hair
  // With a hue set, a pixel's grey level is the index into that hue's colours: level 24 of the
  // body now reads entry 24 of hue 1001.
  g->skinHue = 1001;
  g->hairHue = 1002;
  g->Redraw();
  EXPECT_EQ(Pixel(g, px + 35, py + 100), 0x03E0);
  EXPECT_EQ(Pixel(g, px + 80, py + 6), 0x7C00);
  // The swatches show colour 16 of their hues.
  HueTable[1001].colours[16] = 0x1234;
  g->Redraw();
  EXPECT_EQ(Pixel(g, 495, 160), 0x1234);
}

TEST(HueGrids, PalettesByKind) {
  // This is a plain test without the fixture, so it starts and shuts down the gump system by
  // itself.
  InitGumpSystem();
  CHueControlGump kind0(0, 0, 125, 280, 0, nullptr, 3604, false);
  ASSERT_EQ(kind0.rows, 8);
  ASSERT_EQ(kind0.columns, 8);
  // Entries run down the columns, 1001 + row + 8 * column, so row 3, column 2 holds 1001 + 3 + 16
  // = 1020. The last column breaks the pattern and repeats 1057, its first entry, in each row.
  for (int32_t r = 0; r < 8; ++r) EXPECT_EQ(kind0.Cell(r, 7), 1057);
  EXPECT_EQ(kind0.Cell(0, 0), 1001);
  EXPECT_EQ(kind0.Cell(3, 2), 1020);
  CHueControlGump kind3(0, 0, 125, 280, 3, nullptr, 3604, false);
  ASSERT_EQ(kind3.rows, 50);
  ASSERT_EQ(kind3.columns, 20);
  // Each row starts from its own entry and rises by 5 per column: row 3 ends at 102 + 19 * 5 = 197
  // and row 2 at 801 + 95 = 896.
  const int32_t starts[8] = {201, 401, 801, 102, 202, 402, 802, 103};
  for (int32_t r = 0; r < 8; ++r) EXPECT_EQ(kind3.Cell(r, 0), starts[r]);
  EXPECT_EQ(kind3.Cell(3, 19), 197);
  EXPECT_EQ(kind3.Cell(2, 19), 896);
  CHueControlGump kind1(0, 0, 125, 280, 1, nullptr, 3604, false);
  EXPECT_EQ(kind1.Cell(7, 5), 1101 + 7 + 40);
  CHueControlGump kind6(0, 0, 125, 280, 6, nullptr, 3604, false);
  EXPECT_EQ(kind6.selectedEntry, 904);
  // Counted with four cells to a row, position 21 is row 5, column 1.
  EXPECT_EQ(kind6.selectedRow * 4 + kind6.selectedColumn, 21);
  CHueControlGump kind7(0, 0, 125, 280, 7, nullptr, 3604, false);
  EXPECT_EQ(kind7.Cell(8, 5), 903);
  // The random start draws the cell with the client's generator.
  SeedRandom(11);
  // The row is drawn before the column, and the grid must draw in the same order. Seeding again
  // with 11 replays both numbers for the constructor.
  const int32_t row = RandomBelow(50), column = RandomBelow(20);
  SeedRandom(11);
  CHueControlGump shirt(0, 0, 125, 280, 3, nullptr, 3604, true);
  EXPECT_EQ(shirt.selectedRow, row);
  EXPECT_EQ(shirt.selectedColumn, column);
  EXPECT_EQ(shirt.selectedEntry, shirt.Cell(row, column));
  // A press picks, tells the owner and hides the grid.
  shirt.HandleLeftButtonDown(shirt.leftMargin + 3 * shirt.cellWidth + 1, shirt.topMargin + 1);
  EXPECT_EQ(shirt.selectedEntry, shirt.Cell(0, 3));
  EXPECT_EQ(shirt.visible, 0);
  ShutdownGumpSystem();
}

// ---- the steps ------------------------------------------------------------------------------

TEST_F(AppearanceTest, NameChecks) {
  struct Case {
    const char* typed;
    const char* refusal;  // null: accepted
    const char* stored;
  };
  // Trailing spaces are removed before the length is checked, so "A    " is too short. The trimmed
  // text is put back into the field even when the name is refused.
  const Case cases[] = {
      {"", "Your character name is too short.", ""},
      {"A", "Your character name is too short.", "A"},
      {"A    ", "Your character name is too short.", "A"},
      {"1Bob", "Unacceptable name.", "1Bob"},
      {"Bob.", "Your character name may not end with a period('.').", "Bob."},
      {"Bob   ", nullptr, "Bob"},
  };
  // With the advanced choice set, an accepted name leads to a visible map; a ready-made profession
  // would keep the map hidden and send at once.
  AdvancedProfessionFlag = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CCharCreationGump* g = Screen();
    g->nameField->SetText(c.typed);
    OnCharCreationNext(g);
    EXPECT_EQ(g->nameField->Text(), c.stored);
    // The screen hides in either case, behind the message box or the map. Confirming the box
    // brings it back.
    EXPECT_EQ(g->visible, 0);
    if (c.refusal) {
      EXPECT_TRUE(login_test::WaitingBoxShows(c.refusal));
      ASSERT_NE(WaitingBox.Get(), nullptr);
      EXPECT_EQ(static_cast<CWaitingGump*>(WaitingBox.Get())->large, 1) << "the large box";
      EXPECT_EQ(CityMapScreen.Get(), nullptr);
      OnMessageBoxConfirm(WaitingBox.Get());
      EXPECT_EQ(g->visible, 1);
    } else {
      ASSERT_NE(CityMapScreen.Get(), nullptr);
      EXPECT_TRUE(CityMapScreen.Get()->visible);
      EXPECT_STREQ(g_Config.playerName, "Bob");
      delete CityMapScreen.Get();
    }
    delete g;
  }
}

TEST_F(AppearanceTest, AReadyMadeProfessionDrawsTheCityAndSendsAtOnce) {
  DeliverCharacters({"Alpha", "Beta"}, 4, 0);
  StartCharacterCreation();
  CProfessionGump* p = ProfessionScreen.Get();
  ASSERT_NE(p, nullptr);
  CProfessionButton* warrior = nullptr;
  for (CProfessionButton* b : p->buttons)
    if (b->record && b->record->name == "Warrior") warrior = b;
  ASSERT_NE(warrior, nullptr);
  p->ChooseProfession(warrior);
  CCharCreationGump* g = CharCreationScreen.Get();
  ASSERT_NE(g, nullptr);
  g->nameField->SetText("Gareth");
  // The expected city is drawn first, then the same seed is set again so that the step's own draw
  // repeats it. Another draw in between would change the result.
  SeedRandom(5);
  const int32_t expected = RandomBelow(4);
  SeedRandom(5);
  OnCharCreationNext(g);
  ASSERT_NE(CityMapScreen.Get(), nullptr);
  EXPECT_FALSE(CityMapScreen.Get()->visible);
  EXPECT_EQ(CityMapScreen.Get()->chosenCity, expected);
  const Bytes request = CreateRequest();
  ASSERT_EQ(request.size(), 104u);
  EXPECT_EQ(request[10 + 30 + 14], 1);            // the profession id in the login block
  // The request carries the location's number, not its index: index 3 is sent as 13.
  EXPECT_EQ(request[91], 10 + expected);          // the location number at the index
  EXPECT_EQ(request[95], 2);                      // slots 0 and 1 are taken
  EXPECT_EQ(GetChosenCharacterSlot(), 2);
  EXPECT_EQ(g_SlotEmoteHues[2], 549);
}

TEST_F(AppearanceTest, BackWithoutCharactersReconnects) {
  // Port 0 asks the system for a free port. The listener isn't kept, so nothing answers there and
  // the new connection fails.
  uint16_t port = 0;
  { platform::ListenLoopback(0, &port); }
  login_test::AddTestLoginServer(shard::kLoopbackIp, port);
  StartCharacterCreation();
  CProfessionGump* p = ProfessionScreen.Get();
  ASSERT_NE(p, nullptr);
  OnProfessionBack(p);
  EXPECT_EQ(ProfessionScreen.Get(), nullptr);
  EXPECT_TRUE(login_test::WaitingBoxShows(
      "Couldn't connect to Veltra Online.  Please try again in a few moments."));
}

TEST_F(AppearanceTest, AFullAccountSendsNothing) {
  // Five characters fill the account, so no slot is left for another.
  DeliverCharacters({"A", "B", "C", "D", "E"}, 1, 0);
  CCharCreationGump* g = Screen();
  auto* city = new CCityMapGump(g, 5528);
  CityMapScreen = LiveRef<CCityMapGump>(city);
  city->Link(nullptr);
  // Comparing the queue's size before and after shows that the refusal comes before anything is
  // queued.
  const size_t before = Pending().size();
  OnCityChosen(city);
  EXPECT_TRUE(
      login_test::WaitingBoxShows("You already have the maximum number of characters."));
  EXPECT_EQ(Pending().size(), before);
}

TEST_F(AppearanceTest, BackFromTheAppearanceKeepsTheAdvancedScreen) {
  CCharCreationGump* g = ThroughAdvanced();
  ASSERT_NE(g, nullptr);
  CProfessionGump* p = ProfessionScreen.Get();
  // Moving on only hides the profession screen, which is why going back can show the same object
  // with its skills still chosen.
  EXPECT_EQ(p->visible, 0);
  g->HandleEscapeKey();  // deletes the screen
  EXPECT_EQ(CharCreationScreen.Get(), nullptr);
  EXPECT_EQ(ProfessionScreen.Get(), p);
  EXPECT_EQ(p->visible, 1);
  EXPECT_EQ(p->skillIds[0], 25);
}

// ---- the city map -------------------------------------------------------------------------

TEST_F(AppearanceTest, CitiesAreHitOnTheirNames) {
  CCharCreationGump* g = Screen();
  CCityMapGump city(g, 5528);
  EXPECT_EQ(city.chosenCity, 2);  // a human
  EXPECT_EQ(city.CityAtPoint(102, 143), 0);
  EXPECT_EQ(city.CityAtPoint(248, 96), 1);
  EXPECT_EQ(city.CityAtPoint(336, 160), 3);
  EXPECT_EQ(city.CityAtPoint(397, 162), -1);  // city 3's marker
  EXPECT_EQ(city.CityAtPoint(20, 20), -1);
  // The map picks its starting city from the screen's race, so the race must change before the
  // second map is built.
  g->race = 1;
  CCityMapGump elf(g, 5528);
  EXPECT_EQ(elf.chosenCity, 0);
}

TEST_F(AppearanceTest, FourLocationsOfferFourCities) {
  // The second argument is the number of starting locations. It limits which cities can be hit:
  // with four, indexes 0 to 3 are valid and city 4 gives -1.
  DeliverCharacters({}, 4, 0);
  CCharCreationGump* g = Screen();
  CCityMapGump city(g, 5528);
  EXPECT_EQ(CCityMapGump::SelectableCities(), 4);
  EXPECT_EQ(city.CityAtPoint(336, 160), 3);
  EXPECT_EQ(city.CityAtPoint(201, 307), -1);  // city 4 is not listed
  DeliverCharacters({}, 2, 0);
  CCityMapGump two(g, 5528);
  // The human default, city 2, needs at least three locations; with two the choice falls back to
  // 0.
  EXPECT_EQ(two.chosenCity, 0);  // city 2 is not listed
  // An empty location list doesn't mean no cities: the map then offers its nine.
  DeliverCharacters({}, 0, 0);
  EXPECT_EQ(CCityMapGump::SelectableCities(), 9);
}

TEST_F(AppearanceTest, ClicksOnTheMap) {
  DeliverCharacters({}, 5, 0);
  CCharCreationGump* g = Screen();
  auto* city = new CCityMapGump(g, 5528);
  CityMapScreen = LiveRef<CCityMapGump>(city);
  city->Link(nullptr);
  // A single click highlights and shows the description.
  city->HandleLeftButtonDown(102, 143);
  city->HandleLeftButtonUp(102, 143);
  EXPECT_EQ(city->highlightedCity, 0);
  EXPECT_EQ(city->chosenCity, 0);
  ASSERT_NE(city->description, nullptr);
  // Moves the clock past the double-click time, so the tick settles the press as a single click
  // and the next press can't pair with it.
  creation_test::g_fakeNow += GetDoubleClickTime() + 1;
  city->HandleMouseTick();
  EXPECT_EQ(CreateRequest().size(), 0u);
  // A long press does not confirm.
  city->HandleLeftButtonDown(248, 96);
  // The button is still down while the time runs out. The release then selects city 1 but sends
  // nothing.
  creation_test::g_fakeNow += GetDoubleClickTime() + 1;
  city->HandleMouseTick();
  city->HandleLeftButtonUp(248, 96);
  EXPECT_EQ(city->chosenCity, 1);
  EXPECT_EQ(CreateRequest().size(), 0u);
  // A double click confirms.
  city->HandleLeftButtonDown(336, 160);
  city->HandleLeftButtonUp(336, 160);
  // Ten milliseconds fall within the double-click time, so the second press on the same city
  // confirms it.
  creation_test::g_fakeNow += 10;
  city->HandleLeftButtonDown(336, 160);
  city->HandleLeftButtonUp(336, 160);
  const Bytes request = CreateRequest();
  ASSERT_EQ(request.size(), 104u);
  // City 3 was confirmed, and its location number is 10 + 3.
  EXPECT_EQ(request[91], 13);
}

}  // namespace
