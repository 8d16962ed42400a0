// Character creation end to end through the headless message queue and the
// frame loop: an account without characters logs in, takes the advanced
// profession (a dragged slider, three skills from the list), types a name,
// picks sex, race, hair and colours, double-clicks a city, and the game
// shard receives the 104 bytes of the create request.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/frame_loop.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/char_creation.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "core/features.h"
#include "core/hues.h"
#include "windows/skills.h"
#include "windows/hue_control.h"
#include "ui/list_box.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/shards.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "tests/support/data_writers.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "frontend/scroll_choice.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "view/cursor.h"

namespace {

using front_end_test::Bytes;
namespace fe = front_end_test;

constexpr uint32_t kLocalIp = 0x0A000002;  // 10.0.0.2, fixed for the client
constexpr uint32_t kRelayKey = 0x0BADF00D;
constexpr char kAccount[] = "walker";
constexpr char kPassword[] = "Qx7-unseen-pw";

class CreationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    LoadHues();
    LoadSkillNames();
    ClearProfessions();
    platform::InitDisplay(true);
    SetBoolOption(u"MouseThread$", false);
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    platform::OverrideLocalHostIPv4(kLocalIp);
    CConfigSync::SetSyncChoice(0);
  }
  void TearDown() override {
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    ClearProfessions();
    SkillNameTable = SkillNames{};
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    OnMouseMove(0, 0);
    platform::ResetDisplay();
    SetBoolOption(u"MouseThread$", true);
  }
  static shard::ScriptedShard::Options LoginOptions() {
    shard::ScriptedShard::Options o;
    o.constants = g_CipherSettings;
    return o;
  }
  // The screen centre of a gump's point.
  static void ScreenPoint(CGump* g, int32_t& x, int32_t& y) { g->LocalToScreen(x, y); }

  // The client writes its settings files into the working directory.
  testsupport::ScopedWorkingDir workingDir_;
  login_test::ConfigSandbox sandbox_;
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
  fe::FakeClock clock_;
};


// The character list: no character, five starting locations (numbers 20 to
// 24), flags 0x100.
Bytes EmptyCharacterList() {
  Bytes p{0xA9, 0, 0, 5};
  for (size_t i = 0; i < 5; ++i) {
    fe::PutText(p, "", 30);
    fe::PutText(p, "", 30);
  }
  p.push_back(5);
  for (uint8_t i = 0; i < 5; ++i) {
    p.push_back(uint8_t(20 + i));
    fe::PutText(p, "Town " + std::to_string(i), 31);
    fe::PutText(p, "Inn", 31);
  }
  fe::PutU32(p, 0x100);
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
  return p;
}

// A move message, and the pointer position the cursor's poll would store
// from it (the headless run has no cursor thread).
void MoveTo(int32_t x, int32_t y) {
  fe::PostMove(x, y);
  OnMouseMove(x, y);
  fe::Pass({});
}

void Click(int32_t x, int32_t y) {
  fe::PostPress(x, y);
  fe::PostRelease(x, y);
  fe::Pass({});
}

// Shows a colour grid from its swatch and presses one of its cells.
void PickColour(CGump* swatch, CHueControlGump* grid, int32_t row, int32_t column) {
  int32_t sx = 20, sy = 20;
  swatch->LocalToScreen(sx, sy);
  Click(sx, sy);
  ASSERT_TRUE(grid->visible) << fe::WriteStageFrame("colour-grid");
  int32_t cx = grid->leftMargin + column * grid->cellWidth + grid->cellWidth / 2;
  int32_t cy = grid->topMargin + row * grid->cellHeight + grid->cellHeight / 2;
  grid->LocalToScreen(cx, cy);
  MoveTo(cx, cy);
  Click(cx, cy);
  EXPECT_FALSE(grid->visible);
}

TEST_F(CreationEndToEnd, AnAdvancedElfReachesTheShardAsTheRequestsBytes) {
  SetClientFeatureFlags(0x80);
  shard::ScriptedShard login(LoginOptions());
  shard::ScriptedShard::Options gameOptions = LoginOptions();
  gameOptions.rawSeed = true;
  gameOptions.gamePhase = true;
  shard::ScriptedShard game(gameOptions);
  login_test::AddTestLoginServer(shard::kLoopbackIp, login.Port());
  login.After(0x80, {fe::ServerList({{3, "First Shard"}, {9, "Second Shard"}})});
  login.After(0xA0, {fe::Relay(shard::kLoopbackIp, game.Port(), kRelayKey)});
  game.After(0x91, {EmptyCharacterList()});

  ShowMainMenuGump();
  ASSERT_NE(AcctLoginPanel.Get(), nullptr);
  fe::Pass({});
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  int32_t ax = 20, ay = 10;
  ScreenPoint(panel->accountField, ax, ay);
  Click(ax, ay);
  std::u16string typed(kAccount, kAccount + sizeof kAccount - 1);
  typed += u'\t';
  typed.append(kPassword, kPassword + sizeof kPassword - 1);
  typed += u'\r';
  fe::PostChars(typed);
  ASSERT_TRUE(fe::PassUntil({&login}, [] { return ShardListScreen.Get() != nullptr; }))
      << fe::WriteStageFrame("creation-login");
  CScrollChoiceGump* shards = ShardListScreen.Get()->List();
  int32_t sx = shards->listRect.left + 10, sy = shards->listRect.top + shards->RowHeight() + 2;
  ScreenPoint(shards, sx, sy);
  fe::PostPress(sx, sy);
  fe::Pass({&login});
  fe::PassUntil({&login}, [&] { return login.Received().size() >= 2; }, 10);
  fe::PostRelease(sx, sy);
  fe::Pass({&login});

  // The list without characters opens the profession screen.
  ASSERT_TRUE(fe::PassUntil({&login, &game}, [] {
    CProfessionGump* p = ProfessionScreen.Get();
    return p && p->visible;
  })) << fe::WriteStageFrame("creation-relay");
  CProfessionGump* profession = ProfessionScreen.Get();

  // 1. The advanced choice, a strength drag, and three skills from the list.
  CProfessionButton* advanced = nullptr;
  for (CProfessionButton* b : profession->buttons)
    if (!b->record) advanced = b;
  ASSERT_NE(advanced, nullptr);
  int32_t bx = 100, by = 30;
  ScreenPoint(advanced, bx, by);
  Click(bx, by);
  ASSERT_TRUE(AdvancedProfessionFlag) << fe::WriteStageFrame("creation-professions");
  CSliderThumbGump* thumb = profession->statSliders[0]->thumb;
  int32_t tx = 3, ty = 3;
  ScreenPoint(thumb, tx, ty);
  fe::PostPress(tx, ty);
  fe::Pass({});
  MoveTo(tx - 67, ty + 9);  // to pixel 17 of the track: 20
  fe::PostRelease(tx - 67, ty + 9);
  fe::Pass({});
  ASSERT_EQ(profession->statSliders[0]->value, 20) << fe::WriteStageFrame("creation-slider");
  EXPECT_EQ(profession->statSliders[1]->value, 30);
  EXPECT_EQ(profession->statSliders[2]->value, 30);
  CSkillChoiceGump* skills = profession->skillList;
  const int32_t chosenRows[3] = {4, 0, 7};
  for (int i = 0; i < 3; ++i) {
    int32_t fx = 20, fy = 10;
    ScreenPoint(profession->skillFields[i], fx, fy);
    Click(fx, fy);
    ASSERT_TRUE(skills->visible) << fe::WriteStageFrame("creation-skill-list");
    int32_t rx = skills->listRect.left + 5;
    int32_t ry = skills->listRect.top + chosenRows[i] * skills->RowHeight() + 1;
    ScreenPoint(skills, rx, ry);
    fe::PostPress(rx, ry);
    fe::Pass({});
    fe::PostRelease(rx, ry);
    fe::Pass({});
    ASSERT_FALSE(skills->visible) << fe::WriteStageFrame("creation-skill-row");
  }
  int32_t skillIds[3];
  for (int i = 0; i < 3; ++i) skillIds[i] = skills->items.ids[size_t(chosenRows[i])];
  EXPECT_EQ(profession->skillIds[0], skillIds[0]);

  // 2. Next; a name with a trailing blank; female, elf, a hair style and colours.
  Click(615, 440);
  CCharCreationGump* appearance = CharCreationScreen.Get();
  ASSERT_NE(appearance, nullptr) << fe::WriteStageFrame("creation-profession-next");
  EXPECT_EQ(profession->visible, 0);
  int32_t nx = 20, ny = 10;
  ScreenPoint(appearance->nameField, nx, ny);
  Click(nx, ny);
  fe::PostChars(u"Lyra ");
  fe::Pass({});
  EXPECT_EQ(appearance->nameField->Text(), "Lyra ");
  Click(450, 460);  // female
  Click(205, 460);  // elf
  ASSERT_EQ(appearance->female, 1) << fe::WriteStageFrame("creation-sex");
  ASSERT_EQ(appearance->race, 1) << fe::WriteStageFrame("creation-race");
  EXPECT_EQ(appearance->nextButton->disabled, 0);
  int32_t hx = 20, hy = 10;
  ScreenPoint(appearance->hairField, hx, hy);
  Click(hx, hy);
  auto* list = static_cast<CDropDownListGump*>(TopLevelHead());
  ASSERT_TRUE(list->IsListBoxControl()) << fe::WriteStageFrame("creation-hair-list");
  int32_t lx = 10, ly = 4 * kListBoxRowHeight + 5;  // row 4: "Flower"
  ScreenPoint(list, lx, ly);
  MoveTo(lx, ly);
  Click(lx, ly);
  ASSERT_EQ(appearance->hairItemId, 0x2FCC) << fe::WriteStageFrame("creation-hair");
  PickColour(appearance->swatches[CCharCreationGump::kSkinTone],
             appearance->pickers[CCharCreationGump::kElfSkin], 2, 1);
  PickColour(appearance->swatches[CCharCreationGump::kShirtColour],
             appearance->pickers[CCharCreationGump::kShirt], 3, 4);
  PickColour(appearance->swatches[CCharCreationGump::kSkirtColour],
             appearance->pickers[CCharCreationGump::kPants], 0, 19);
  PickColour(appearance->swatches[CCharCreationGump::kHairColour],
             appearance->pickers[CCharCreationGump::kElfHairHue], 1, 2);
  EXPECT_EQ(appearance->skinHue, 864) << fe::WriteStageFrame("creation-colours");
  EXPECT_EQ(appearance->shirtHue, 122);
  EXPECT_EQ(appearance->pantsHue, 296);
  EXPECT_EQ(appearance->hairHue, 518);

  // 3. Next, and a double click on the second city.
  Click(615, 440);
  CCityMapGump* city = CityMapScreen.Get();
  ASSERT_NE(city, nullptr) << fe::WriteStageFrame("creation-appearance-next");
  EXPECT_EQ(appearance->nameField->Text(), "Lyra");
  EXPECT_EQ(city->chosenCity, 0);  // an elf starts on the first city
  const size_t before = game.Received().size();
  fe::PostPress(250, 96);
  fe::PostRelease(250, 96);
  fe::PostPress(250, 96);
  fe::PostRelease(250, 96);
  ASSERT_TRUE(fe::PassUntil({&game}, [&] { return game.Received().size() > before; }))
      << fe::WriteStageFrame("creation-city");
  const Bytes& request = game.Received().back();
  ASSERT_EQ(request.size(), 104u);
  Bytes expected{0x00, 0xED, 0xED, 0xED, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  fe::PutText(expected, "Lyra", 30);
  // The login block is the client's own; its profession byte is 0.
  expected.insert(expected.end(), request.begin() + 40, request.begin() + 70);
  EXPECT_EQ(request[40 + 14], 0);
  expected.insert(expected.end(), {3, 20, 30, 30});
  for (int i = 0; i < 3; ++i) {
    expected.push_back(uint8_t(skillIds[i]));
    expected.push_back(uint8_t(i < 2 ? 50 : 0));
  }
  auto u16 = [&](uint16_t v) {
    expected.push_back(uint8_t(v >> 8));
    expected.push_back(uint8_t(v));
  };
  u16(865);     // skin hue + 1
  u16(0x2FCC);  // hair
  u16(519);     // hair hue + 1
  u16(0);
  u16(0);       // no facial hair for a female elf
  expected.push_back(9);   // the chosen shard
  expected.push_back(21);  // the location at index 1
  fe::PutU32(expected, 0);  // slot 0
  fe::PutU32(expected, kLocalIp);
  u16(123);  // shirt hue + 1
  u16(297);  // skirt hue + 1
  EXPECT_EQ(request, expected) << fe::WriteStageFrame("creation-request");
  EXPECT_FALSE(game.Broken());
  SetClientFeatureFlags(0);
}

}  // namespace
