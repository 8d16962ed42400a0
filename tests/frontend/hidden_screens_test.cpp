// The screens a later front-end screen leaves behind are hidden: nothing of
// them shows through the screen that covers them. Each picture is compared
// with the covering screen drawn on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "frontend/char_creation.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "tests/frontend/creation_fixture.h"
#include "ui/gump_list.h"
#include "ui/input_control.h"
#include "ui/screen.h"

namespace {

using creation_test::CreationTest;

class HiddenScreensTest : public CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    // A game shard's connection is up while the screens are shown.
    Main();
  }
  // The whole screen drawn and presented; the picture presented.
  static std::vector<uint16_t> Shown() {
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
    int32_t w = 0, h = 0;
    const uint16_t* pixels = KeptFramePixels(w, h);
    if (!pixels || w < 640 || h < 480) return {};
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) out.push_back(pixels[size_t(y) * size_t(w) + size_t(x)]);
    return out;
  }
  static int64_t Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != b.size()) return -1;
    int64_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  static CProfessionGump* NewProfessionScreen() {
    auto* p = new CProfessionGump();
    ProfessionScreen = LiveRef<CProfessionGump>(p);
    p->Link(nullptr);
    return p;
  }
  static CCharCreationGump* NewAppearanceScreen() {
    auto* g = new CCharCreationGump();
    CharCreationScreen = LiveRef<CCharCreationGump>(g);
    g->Link(nullptr);
    return g;
  }
};

// Creation starts: the character list is hidden under the profession
// screen, which shows as it does on its own.
TEST_F(HiddenScreensTest, TheCharacterListShowsNothingUnderTheProfessionScreen) {
  ClearBackBuffer();
  CProfessionGump* alone = NewProfessionScreen();
  const std::vector<uint16_t> reference = Shown();
  ASSERT_FALSE(reference.empty());
  delete alone;
  ClearBackBuffer();

  DeliverCharacters({"Alpha", "Beta"}, 3, 0);
  ASSERT_NE(CharacterListGump(), nullptr);
  const std::vector<uint16_t> list = Shown();
  ASSERT_GT(Differing(list, reference), 1000) << "the list is on the screen";

  StartCharacterCreation();
  ASSERT_NE(ProfessionScreen.Get(), nullptr);
  EXPECT_FALSE(CharacterListGump()->visible);
  EXPECT_EQ(Differing(Shown(), reference), 0);
  // And again, frame after frame.
  EXPECT_EQ(Differing(Shown(), reference), 0);
}

// The profession screen under the appearance screen, and the appearance
// screen under the starting-city screen, show nothing either.
TEST_F(HiddenScreensTest, EachCreationScreenShowsNothingUnderTheNextOne) {
  ClearBackBuffer();
  // The appearance screen starts with colours picked at random: the same
  // ones both times.
  SeedRandom(1234);
  CCharCreationGump* appearanceAlone = NewAppearanceScreen();
  const std::vector<uint16_t> appearanceReference = Shown();
  auto* cityAlone = new CCityMapGump(appearanceAlone, 5528);
  delete appearanceAlone;
  AddMainMenuButtons(cityAlone);
  cityAlone->Link(nullptr);
  ClearBackBuffer();
  const std::vector<uint16_t> cityReference = Shown();
  delete cityAlone;
  ClearBackBuffer();

  DeliverCharacters({"Alpha"}, 3, 0);
  StartCharacterCreation();
  CProfessionGump* profession = ProfessionScreen.Get();
  ASSERT_NE(profession, nullptr);
  // The advanced choice, which shows the starting-city screen.
  for (CProfessionButton* b : profession->buttons)
    if (!b->record) {
      profession->ChooseProfession(b);
      break;
    }
  ASSERT_TRUE(AdvancedProfessionFlag);
  profession->skillIds[0] = 25;
  profession->skillIds[1] = 16;
  profession->skillIds[2] = 46;
  ASSERT_GT(Differing(Shown(), appearanceReference), 1000);
  SeedRandom(1234);
  OnProfessionNext(profession);
  CCharCreationGump* appearance = CharCreationScreen.Get();
  ASSERT_NE(appearance, nullptr);
  EXPECT_FALSE(profession->visible);
  EXPECT_EQ(Differing(Shown(), appearanceReference), 0);

  appearance->nameField->SetText("Lyra");
  ASSERT_GT(Differing(Shown(), cityReference), 1000);
  OnCharCreationNext(appearance);
  ASSERT_NE(CityMapScreen.Get(), nullptr);
  ASSERT_TRUE(CityMapScreen.Get()->visible);
  EXPECT_FALSE(appearance->visible);
  EXPECT_EQ(Differing(Shown(), cityReference), 0);
}

}  // namespace
