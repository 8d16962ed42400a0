// The sample data set seen through the built program, as `./dev run`
// starts it: signs typed on the login screen are drawn each as itself, the
// credits run over their picture, and in the world the status bar fills its
// three bars, the paperdoll shows the body in its clothes and the backpack
// opens a window of its own art; what the data lacks is drawn as the remap
// tables list it, the chat window reads its texts from its string table,
// and the second language changes what the shard list says.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/display.h"
#include "tests/app/real_program_fixture.h"
#include "tests/support/client_process.h"
#include "tests/support/sample_anim.h"
#include "tests/support/sample_defs.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/sample_world.h"
#include "tests/world/world_fixture.h"

namespace {

using shard::Bytes;
using testsupport::ClientFrame;
using worldtest::Body;
using real_program::Colour;
using real_program::ColourOf;

constexpr uint32_t kGameIp = 0x7F000007;
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kStartX = 60, kStartY = 60;

Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

// A colour as the sample data writes it, within what 16 bits keep of it.
bool Near(Colour c, int r, int g, int b) {
  return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}
int CountNear(const ClientFrame& f, int r, int g, int b, int left = 0, int top = 0, int right = -1,
              int bottom = -1) {
  if (right < 0) right = f.width;
  if (bottom < 0) bottom = f.height;
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, f.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, f.width); ++x) n += Near(ColourOf(f, f.At(x, y)), r, g, b);
  return n;
}
// Pixels of the colour in f that `before` did not show in that colour.
int CountNew(const ClientFrame& f, const ClientFrame& before, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      n += Near(ColourOf(f, f.At(x, y)), r, g, b) && !Near(ColourOf(before, before.At(x, y)), r, g, b);
  return n;
}
std::vector<uint16_t> Region(const ClientFrame& f, int left, int top, int right, int bottom) {
  std::vector<uint16_t> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(f.At(x, y));
  return out;
}

// The contrast of two colours as the ratio of their relative luminances
// (each plus 0.05): 1 for the same, 21 for black on white.
double Luminance(Colour c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double Contrast(Colour a, Colour b) {
  const double x = Luminance(a) + 0.05, y = Luminance(b) + 0.05;
  return x > y ? x / y : y / x;
}

class SampleSet : public real_program::RealProgramBase {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareRun(work_.Path(), kGameIp)); }

  void PollShards() override { PollAcknowledgingWalks(); }

  // Through the screens into the world: the player stands at the start.
  void LogIn() {
    ScriptFrontEnd({{3, "Sample Shard"}}, {"Alpha"});
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(client_->Frame(), "sample"));
    Click(250, 104);
    ASSERT_TRUE(Until([&] { return Count(*game_, 0x91) == 1; })) << Save("sample-relay");
    Frames(10);
    game_->After(0x5D, {real_program::LoginConfirm(kPlayer, kStartX, kStartY), Wire(0x55, Body{})});
    Click(300, 165);  // the character's row
    Click(620, 445);  // the play arrow
    ASSERT_TRUE(Until([&] { return Count(0x5D) == 1; })) << Save("sample-play");
    ASSERT_TRUE(Until([&] {
      const ClientFrame f = client_->Frame();
      int grass = 0;
      for (int y = 100; y < 400; y += 4)
        for (int x = 0; x < 300; x += 4) grass += real_program::IsGrass(ColourOf(f, f.At(x, y)));
      return f.width == 640 && grass > 75 * 75 / 2;
    }, 300)) << Save("sample-world");
    Frames(30);
  }

  // The player's status, the full form: name, hits, mana and stamina.
  Bytes Status(uint16_t hits, uint16_t hitsMax, uint16_t mana, uint16_t manaMax, uint16_t stamina,
               uint16_t staminaMax) {
    Body b;
    b.u32(kPlayer);
    const std::string name = "Alpha";
    for (size_t i = 0; i < 30; ++i) b.u8(i < name.size() ? uint8_t(name[i]) : 0);
    b.u16(hits).u16(hitsMax).u8(0).u8(1).u8(0);
    b.u16(45).u16(35).u16(25);  // strength, dexterity, intelligence
    b.u16(stamina).u16(staminaMax).u16(mana).u16(manaMax);
    b.u32(1234).u16(7).u16(80);  // gold, armour, weight
    return Wire(0x11, b);
  }

  // A run of its own to the shard list, with `language` (a code, or none)
  // chosen in vl.cfg; `shown` is the list as it was drawn.
  void ShardListIn(const std::string& language, ClientFrame& shown) {
    login_ = std::make_unique<shard::ScriptedShard>(options_);
    ASSERT_TRUE(testsupport::WriteText(data_ + "/login.cfg",
                                       real_program::LoginConfig(login_->Port(), options_.constants)));
    ASSERT_TRUE(testsupport::WriteText(
        data_ + "/vl.cfg", "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n" +
                               (language.empty() ? "" : "UserLanguageCodeString=" + language + "\r\n")));
    ScriptFrontEnd({{3, "Sample Shard"}}, {"Alpha"});
    testsupport::TempDir work;
    ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work.Path()));
    ASSERT_NO_FATAL_FAILURE(TypeAccountUntilShardList(client_->Frame(), "sample-language"));
    Frames(10);
    shown = client_->Frame();
    CloseAndExpectCleanExit();
    client_.reset();
  }
};

// Signs typed into the account field are each drawn as a picture of its
// own: a font without them would draw every one as the same hollow box.
TEST_F(SampleSet, SignsTypedOnTheLoginScreenAreDrawnEachAsItself) {
  ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
  Click(340, 355);  // the account field
  Frames(3);
  const ClientFrame before = client_->Frame();
  const std::vector<uint16_t> empty = Region(before, 330, 345, 400, 371);
  std::set<std::vector<uint16_t>> pictures;
  for (char16_t sign : std::u16string(u"<>[]()_*%&@#")) {
    SCOPED_TRACE(std::string(1, char(sign)));
    client_->Type(std::u16string(1, sign));
    Frames(3);
    const std::vector<uint16_t> typed = Region(client_->Frame(), 330, 345, 400, 371);
    EXPECT_NE(typed, empty) << Save("sample-sign");
    EXPECT_TRUE(pictures.insert(typed).second) << "drawn like another sign " << Save("sample-sign");
    client_->Type(u"\b");
    Frames(3);
  }
  // The account's text reads on its field: every colour of the typed name
  // stands out from the field's own.
  client_->Type(u"Walker<7>");
  client_->Move(600, 20);
  Frames(5);
  const ClientFrame typed = client_->Frame();
  const uint16_t field = typed.At(332, 368);
  int textPixels = 0;
  for (int y = 345; y < 371; ++y)
    for (int x = 330; x < 530; ++x) {
      const uint16_t p = typed.At(x, y);
      if (p == field) continue;
      ++textPixels;
      EXPECT_GE(Contrast(ColourOf(typed, p), ColourOf(typed, field)), 4.5)
          << x << "," << y << " " << Save("sample-account-text");
    }
  EXPECT_GT(textPixels, 40) << Save("sample-account-text");
  CloseAndExpectCleanExit();
}

// The credits button runs the credits: their lines rise in gold and pale
// blue over the credits' striped picture, and a key ends them.
TEST_F(SampleSet, TheCreditsRunOverTheirPicture) {
  ASSERT_NO_FATAL_FAILURE(StartToLoginScreen(work_.Path()));
  const ClientFrame login = client_->Frame();
  Click(60, 340);  // the credits button
  ASSERT_TRUE(Until([&] {
    const ClientFrame f = client_->Frame();
    return CountNear(f, 255, 210, 74) > 20 && CountNear(f, 168, 216, 255) > 20;
  }, 900)) << Save("sample-credits");
  const ClientFrame credits = client_->Frame();
  // The background's stripes around the lines.
  EXPECT_GT(CountNear(credits, 45, 45, 80), 5000) << Save("sample-credits");
  client_->KeyDown(0x1B);
  client_->KeyUp(0x1B);
  ASSERT_TRUE(Until([&] { return CountNear(client_->Frame(), 255, 210, 74) == 0; }, 100))
      << Save("sample-credits-end");
  (void)login;
  CloseAndExpectCleanExit();
}

// The bounding box of the pixels of a kind that `before` did not show.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};
Box NewPixelsBox(const ClientFrame& f, const ClientFrame& before, bool (*kind)(Colour)) {
  Box b;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (kind(ColourOf(f, f.At(x, y))) && !kind(ColourOf(before, before.At(x, y)))) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}
bool IsBarFill(Colour c) { return Near(c, 50, 90, 220); }

// The top-left corner of the first solid w x h block of a colour, or
// (-1, -1).
std::pair<int, int> FindBlock(const ClientFrame& f, int r, int g, int b, int w, int h) {
  for (int y = 0; y + h <= f.height; ++y)
    for (int x = 0; x + w <= f.width; ++x) {
      bool solid = true;
      for (int yy = y; yy < y + h && solid; ++yy)
        for (int xx = x; xx < x + w && solid; ++xx) solid = Near(ColourOf(f, f.At(xx, yy)), r, g, b);
      if (solid) return {x, y};
    }
  return {-1, -1};
}

// The player's status, open from the start as the bar in the corner; a
// double click on the bar opens the full window, whose art holds the name
// and every value the shard sends, out to the resistances at its right and
// the last row of values; and its minimise button turns it into the bar
// again, which shows hits, mana and stamina each as a blue fill over an
// empty bar, in proportion: half, half and whole.
TEST_F(SampleSet, ThePlayersStatusShowsItsValuesInsideItsArtAndFillsItsBars) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // No full window yet: its minimise button, (386, 147) in the window's
  // art, is nowhere.
  EXPECT_LT(FindBlock(client_->Frame(), 150, 120, 70, 20, 19).first, 0) << Save("sample-status-start");
  client_->DoubleClick(20 + 10, 40 + 4);
  ASSERT_TRUE(Until([&] { return FindBlock(client_->Frame(), 150, 120, 70, 20, 19).first >= 0; }, 100))
      << Save("sample-status-open");
  Frames(3);
  const ClientFrame empty = client_->Frame();
  const auto [bx, by] = FindBlock(empty, 150, 120, 70, 20, 19);
  ASSERT_GE(bx, 0) << Save("sample-status");
  const int left = bx - 386, top = by - 147;
  ASSERT_NO_FATAL_FAILURE(Deliver(Status(30, 60, 20, 40, 40, 40), [] { return false; }, 30));
  const ClientFrame full = client_->Frame();
  // What the values drew: inside the art, and reaching its right part (the
  // damage, gold and resistances past x 280) and its lower rows (past y 130).
  int inside = 0, nearOutside = 0, right = 0, low = 0;
  for (int y = std::max(0, top - 30); y < std::min(full.height, top + 172 + 30); ++y)
    for (int x = std::max(0, left - 30); x < std::min(full.width, left + 412 + 30); ++x) {
      if (full.At(x, y) == empty.At(x, y)) continue;
      const int lx = x - left, ly = y - top;
      if (lx < 0 || ly < 0 || lx >= 412 || ly >= 172) {
        ++nearOutside;
        continue;
      }
      ++inside;
      right += lx >= 280;
      low += ly >= 130;
    }
  EXPECT_GT(inside, 300) << Save("sample-status-values");
  EXPECT_EQ(nearOutside, 0) << Save("sample-status-values");
  EXPECT_GT(right, 60) << Save("sample-status-values");
  EXPECT_GT(low, 60) << Save("sample-status-values");

  Click(bx + 10, by + 10);
  ASSERT_TRUE(Until([&] { return CountNew(client_->Frame(), full, 50, 90, 220) > 1000; }, 100))
      << Save("sample-status-bar");
  Frames(5);
  const ClientFrame f = client_->Frame();
  const Box fills = NewPixelsBox(f, full, &IsBarFill);
  ASSERT_FALSE(fills.Empty());
  int rows[3] = {0, 0, 0}, emptyRows[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const int rowTop = fills.top - 2 + 13 * i;
    rows[i] = CountNear(f, 50, 90, 220, fills.left - 2, rowTop, fills.left + 120, rowTop + 11);
    emptyRows[i] = CountNear(f, 70, 60, 55, fills.left - 2, rowTop, fills.left + 120, rowTop + 11);
  }
  // Hits and mana at half (54 of the bar's 109 columns), stamina whole; 9
  // rows of each fill are its plain blue.
  EXPECT_NEAR(rows[0], 54 * 9, 40) << Save("sample-status-bar");
  EXPECT_NEAR(rows[1], 54 * 9, 40) << Save("sample-status-bar");
  EXPECT_NEAR(rows[2], 109 * 9, 40) << Save("sample-status-bar");
  EXPECT_GT(emptyRows[0], 200);
  EXPECT_GT(emptyRows[1], 200);
  EXPECT_LT(emptyRows[2], 60);
  CloseAndExpectCleanExit();
}

// The paperdoll the shard opens shows the body and what the player wears:
// the shirt, the pants and the shoes over the skin.
TEST_F(SampleSet, ThePaperdollShowsTheBodyInItsClothes) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  using namespace testsupport::sample_art;
  const struct {
    uint32_t serial;
    uint16_t graphic;
    uint8_t layer;
  } worn[] = {{0x40000201, kShirt, 5}, {0x40000202, kPants, 4}, {0x40000203, kShoes, 3},
              {0x40000204, kBackpack, 21}};
  for (const auto& w : worn)
    game_->Send(Wire(0x2E, Body{}.u32(w.serial).u16(w.graphic).u8(0).u8(w.layer).u32(kPlayer).u16(0)));
  Frames(5);
  Body open;
  open.u32(kPlayer);
  const std::string title = "Alpha the Walker";
  for (size_t i = 0; i < 60; ++i) open.u8(i < title.size() ? uint8_t(title[i]) : 0);
  open.u8(1);
  // The paperdoll lies at the game area's right edge.
  ASSERT_TRUE(Deliver(Wire(0x88, open), [&] {
    return CountNear(client_->Frame(), 230, 185, 145, 400, 0, 640, 320) > 1000;
  })) << Save("sample-paperdoll");
  Frames(5);
  const ClientFrame f = client_->Frame();
  EXPECT_GT(CountNear(f, 230, 185, 145, 400, 0, 640, 320), 1000) << "skin " << Save("sample-paperdoll");
  EXPECT_GT(CountNear(f, 50, 90, 200, 400, 0, 640, 320), 2000) << "shirt " << Save("sample-paperdoll");
  EXPECT_GT(CountNear(f, 130, 60, 40, 400, 0, 640, 320), 2000) << "pants " << Save("sample-paperdoll");
  EXPECT_GT(CountNear(f, 60, 30, 80, 400, 0, 640, 320), 300) << "shoes " << Save("sample-paperdoll");
  // The title stands whole in the well under the figure: its letters keep
  // their full height (the window's art is tall enough for the line).
  int inkTop = 1 << 20, inkBottom = -1;
  for (int y = 250; y < 320; ++y)
    for (int x = 440; x < 636; ++x)
      if (Luminance(ColourOf(f, f.At(x, y))) < 0.15 && Near(ColourOf(f, f.At(x, y - 1)), 240, 232, 212)) {
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
  EXPECT_GE(inkBottom - inkTop, 5) << "the title's letters " << Save("sample-paperdoll");
  CloseAndExpectCleanExit();
}

// A target cursor looks unlike the ordinary pointer: a ring with cross
// hairs around the spot it picks, where the pointer is a triangle that
// hangs down to the right of it.
TEST_F(SampleSet, TheTargetCursorIsARingAroundThePointNotThePointer) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const int px = 120, py = 400;  // on the grass, away from everything
  client_->Move(px, py);
  Frames(5);
  // Pixels of the peace cursors' gold in each quarter around the point.
  const auto quarters = [&](const ClientFrame& f) {
    std::array<int, 4> n{};
    for (int dy = -12; dy <= 12; ++dy)
      for (int dx = -12; dx <= 12; ++dx)
        if ((dx != 0 || dy != 0) && Near(ColourOf(f, f.At(px + dx, py + dy)), 220, 180, 40))
          ++n[size_t((dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0))];
    return n;
  };
  const std::array<int, 4> pointer = quarters(client_->Frame());
  EXPECT_GT(pointer[3], 20) << Save("sample-pointer");
  EXPECT_EQ(pointer[0], 0) << Save("sample-pointer");
  // The shard asks for a target; the pointer, moved a little, shows it.
  ASSERT_NO_FATAL_FAILURE(
      Deliver(Wire(0x6C, Body{}.u8(1).u32(0x5A02).u8(0).u32(0).u32(0).u32(0)), [] { return false; }, 10));
  client_->Move(px + 1, py);
  Frames(3);
  client_->Move(px, py);
  ASSERT_TRUE(Until([&] {
    const std::array<int, 4> n = quarters(client_->Frame());
    return std::all_of(n.begin(), n.end(), [](int k) { return k > 5; });
  }, 100)) << Save("sample-target-cursor");
  Save("sample-target-cursor");
  // Its hot spot is the ring's middle: what is under the point shows there.
  EXPECT_FALSE(Near(ColourOf(client_->Frame(), client_->Frame().At(px, py)), 220, 180, 40));
  CloseAndExpectCleanExit();
}

// A backpack on the ground, used, asks the shard to open it; the shard's
// answer opens the backpack's window in its own art.
TEST_F(SampleSet, TheBackpackOpensAWindowOfItsOwnArt) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  constexpr uint32_t kPack = 0x40000301;
  const ClientFrame empty = client_->Frame();
  ASSERT_TRUE(Deliver(Wire(0x1A, Body{}.u32(kPack).u16(testsupport::sample_art::kBackpack)
                                      .u16(kStartX + 2).u16(kStartY).u8(0)),
                      [&] { return CountNear(client_->Frame(), 170, 120, 60) > 30; }, 100))
      << Save("sample-pack");
  // The flap's lighter brown marks the backpack on the ground.
  int sx = 0, sy = 0, n = 0;
  const ClientFrame f = client_->Frame();
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (Near(ColourOf(f, f.At(x, y)), 170, 120, 60) && !Near(ColourOf(empty, empty.At(x, y)), 170, 120, 60)) {
        sx += x;
        sy += y;
        ++n;
      }
  ASSERT_GT(n, 0);
  client_->Move(sx / n, sy / n + 3);
  Frames(3);
  client_->DoubleClick(sx / n, sy / n + 3);
  ASSERT_TRUE(Until([&] { return Count(0x06) >= 1; }, 100)) << Save("sample-pack-use");
  // The backpack window's own art, 206 x 180, its items' area inside.
  const ClientFrame shut = client_->Frame();
  ASSERT_TRUE(Deliver(Wire(0x24, Body{}.u32(kPack).u16(60)),
                      [&] { return CountNew(client_->Frame(), shut, 150, 115, 75) > 10000; }))
      << Save("sample-pack-window");
  CloseAndExpectCleanExit();
}

// The banner by the start waves and the torch on the road flickers: with
// the player standing still and nothing sent, the picture at each of them
// changes from frame to frame through several pictures, and nothing else
// on the screen changes at all.
TEST_F(SampleSet, TheBannerAndTheTorchAnimateWhileNothingElseMoves) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  using namespace testsupport::sample_anim;
  client_->Move(5, 5);
  Frames(10);
  std::vector<ClientFrame> frames;
  for (int i = 0; i < 16; ++i) {
    Frames(5);
    frames.push_back(client_->Frame());
  }
  // Where each shows: the box of its own colour over all the frames, with a
  // margin for the pole, the post and the bright parts.
  auto boxOf = [&](int r, int g, int b, int margin) {
    Box box;
    for (const ClientFrame& f : frames)
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
          if (Near(ColourOf(f, f.At(x, y)), r, g, b)) {
            box.left = std::min(box.left, x - margin);
            box.top = std::min(box.top, y - margin);
            box.right = std::max(box.right, x + 1 + margin);
            box.bottom = std::max(box.bottom, y + 1 + margin);
          }
    return box;
  };
  const Box banner = boxOf(kClothR, kClothG, kClothB, 8);
  const Box torch = boxOf(kFlameR, kFlameG, kFlameB, 8);
  ASSERT_FALSE(banner.Empty()) << Save("sample-anim");
  ASSERT_FALSE(torch.Empty()) << Save("sample-anim");
  auto inside = [](const Box& b, int x, int y) {
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
  };
  for (const auto& [name, box] : {std::pair{"banner", banner}, std::pair{"torch", torch}}) {
    SCOPED_TRACE(name);
    std::set<std::vector<uint16_t>> pictures;
    int changes = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::vector<uint16_t> here = Region(frames[i], std::max(box.left, 0), std::max(box.top, 0),
                                                std::min(box.right, frames[i].width),
                                                std::min(box.bottom, frames[i].height));
      pictures.insert(here);
      if (i > 0)
        changes += here != Region(frames[i - 1], std::max(box.left, 0), std::max(box.top, 0),
                                  std::min(box.right, frames[i].width),
                                  std::min(box.bottom, frames[i].height));
    }
    EXPECT_GE(pictures.size(), 3u) << Save("sample-anim");
    EXPECT_GE(changes, 5) << Save("sample-anim");
  }
  int elsewhere = 0;
  for (size_t i = 1; i < frames.size(); ++i)
    for (int y = 0; y < frames[i].height; ++y)
      for (int x = 0; x < frames[i].width; ++x)
        if (!inside(banner, x, y) && !inside(torch, x, y))
          elsewhere += frames[i].At(x, y) != frames[0].At(x, y);
  EXPECT_EQ(elsewhere, 0) << Save("sample-anim");
  CloseAndExpectCleanExit();
}

// The splash the program opens with follows the feature word the data
// directory's "entitled.def" keeps: the plain picture without the file,
// each variant's own with the bit that chooses it (the last bit tested
// wins).
TEST_F(SampleSet, TheSplashShowsThePictureTheFeatureWordChooses) {
  using testsupport::sample_anim::kSplashVariants;
  auto band = [](int32_t art) {
    for (const auto& v : kSplashVariants)
      if (v.art == art) return Colour{v.r, v.g, v.b};
    return Colour{210, 180, 90};  // the plain splash, 271
  };
  const struct {
    std::vector<uint8_t> entitled;  // empty: no file
    int32_t art;
  } cases[] = {{{}, 271}, {{0x40, 0x00}, 272}, {{0x80, 0x00}, 273}, {{0xC0, 0x01}, 277}};
  const std::string path = data_ + "/entitled.def";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.art);
    std::remove(path.c_str());
    if (!c.entitled.empty()) {
      ASSERT_TRUE(testsupport::WriteBytes(path, c.entitled));
    }
    ASSERT_NO_FATAL_FAILURE(StartClient(work_.Path()));
    const Colour want = band(c.art);
    EXPECT_TRUE(Until([&] {
      const ClientFrame f = client_->Frame();
      return f.width == 640 && Near(ColourOf(f, f.At(320, 240)), want.r, want.g, want.b) &&
             !Near(ColourOf(f, f.At(320, 120)), want.r, want.g, want.b);
    }, 60)) << Save("sample-splash");
    CloseAndExpectCleanExit();
  }
}

// A server gump's button with tile art naming a box the art lacks: art.def
// lists it as the chest in the blue hue, and the button shows the chest in
// blue, none of its own browns left.
TEST_F(SampleSet, AServerGumpsTileButtonShowsTheListedArtInTheListedHue) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  using testsupport::sample_defs::kBoxTile;
  // The button (the 40 x 20 OK button) at (120, 280), clear of the windows
  // open from the start, the tile at (4, 0) on it, with no hue of its own.
  const std::string layout =
      "{ buttontileart 0 0 2714 2715 1 0 7 " + std::to_string(kBoxTile) + " 0 4 0 }";
  Body gump;
  gump.u32(0x40000901).u32(0x0777).u32(120).u32(280).u16(uint16_t(layout.size()));
  for (char c : layout) gump.u8(uint8_t(c));
  gump.u16(0);
  const ClientFrame before = client_->Frame();
  // Pure blue of the hue's ramp: the chest's own browns have red and green.
  const auto blue = [](Colour c) { return c.r <= 8 && c.g <= 8 && c.b >= 40; };
  ASSERT_TRUE(Deliver(Wire(0xB0, gump), [&] {
    return real_program::FindIn(client_->Frame(), blue, 120, 280, 184, 312, &before).count > 100;
  }, 100)) << Save("sample-tile-button");
  Frames(3);
  const ClientFrame f = client_->Frame();
  // The chest's browns are all hued: none is left in the button.
  EXPECT_EQ(real_program::FindIn(f, [](Colour c) { return c.r > c.b + 40 && c.g > c.b; }, 120, 280,
                                 184, 312, &before).count,
            0)
      << Save("sample-tile-button");
  CloseAndExpectCleanExit();
}

// A mobile of a body the animations lack: body.def lists it as the sample
// animal, which is drawn in its place.
TEST_F(SampleSet, AMobileOfABodyTheDataLacksIsDrawnAsItsListedBody) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const auto fur = [](Colour c) { return c.r > 180 && c.g > 120 && c.g < 160 && c.b < 80; };
  const ClientFrame empty = client_->Frame();
  ASSERT_TRUE(Deliver(Wire(0x78, Body{}.u32(0x00000778)
                                     .u16(uint16_t(testsupport::sample_defs::kStrayBody))
                                     .u16(kStartX).u16(kStartY + 2).u8(0).u8(4).u16(0).u8(0).u8(3)
                                     .u32(0)),
                      [&] { return real_program::Find(client_->Frame(), fur, &empty).count > 150; },
                      100))
      << Save("sample-stray-body");
  CloseAndExpectCleanExit();
}

// The shard opens chat, names the conference the player is in, then asks
// for a chat name: the welcome line, the conference line and the prompt's
// labels all come from the chat string table, each in its colour (system
// lines green, the prompt's first label magenta and its field's label
// yellow).
TEST_F(SampleSet, TheChatWindowShowsItsTextsFromTheChatTable) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const auto chat = [](uint16_t kind, const std::string& text1) {
    Body b;
    b.u16(kind).u8('e').u8('n').u8('u').u8(0);
    for (char c : text1) b.u16(uint16_t(c));
    b.u16(0).u16(0);
    return Wire(0xB2, b);
  };
  const auto green = [](Colour c) { return Near(c, 0, 248, 0); };
  const ClientFrame before = client_->Frame();
  // "Welcome to chat." in the message list.
  ASSERT_TRUE(Deliver(chat(1005, "Alpha"), [&] {
    return real_program::Find(client_->Frame(), green, &before).count > 40;
  }, 100)) << Save("sample-chat");
  Frames(5);
  const ClientFrame opened = client_->Frame();
  const int welcome = real_program::Find(opened, green, &before).count;
  // "You are now in the conference Sample." below it: more green lines.
  ASSERT_TRUE(Deliver(chat(1009, "Sample"), [&] {
    return real_program::Find(client_->Frame(), green, &before).count > welcome + 80;
  }, 100)) << Save("sample-chat-conference");
  // The name prompt in the middle of the screen.
  Frames(5);
  const ClientFrame joined = client_->Frame();
  const auto magenta = [](Colour c) { return Near(c, 248, 0, 248); };
  const auto yellow = [](Colour c) { return Near(c, 248, 248, 0); };
  ASSERT_TRUE(Deliver(chat(1003, ""), [&] {
    return real_program::FindIn(client_->Frame(), magenta, 200, 120, 440, 360, &joined).count > 60;
  }, 100)) << Save("sample-chat-prompt");
  Frames(5);
  EXPECT_GT(real_program::FindIn(client_->Frame(), yellow, 200, 120, 440, 360, &joined).count, 15)
      << Save("sample-chat-prompt");
  CloseAndExpectCleanExit();
}

// The client started with the second language chosen (its code in vl.cfg)
// heads the shard list's columns with the German texts where the German
// messages have one, and with the English text where they have none.
TEST_F(SampleSet, ChoosingTheSecondLanguageChangesTheShardListsHeadings) {
  ClientFrame english, german;
  ASSERT_NO_FATAL_FAILURE(ShardListIn("", english));
  ASSERT_NO_FATAL_FAILURE(ShardListIn(testsupport::sample_defs::kSecondLanguage, german));
  // The headings' row: "Shard" from x 155, "Ping" from 400, "Loss" from 470.
  const auto heading = [](const ClientFrame& f, int left, int right) {
    return Region(f, left, 70, right, 95);
  };
  const auto inked = [&](const ClientFrame& f, int left, int right) {
    const std::vector<uint16_t> r = heading(f, left, right);
    return std::set<uint16_t>(r.begin(), r.end()).size() > 1;
  };
  for (const ClientFrame* f : {&english, &german}) {
    EXPECT_TRUE(inked(*f, 150, 395));
    EXPECT_TRUE(inked(*f, 398, 468));
    EXPECT_TRUE(inked(*f, 470, 640));
  }
  EXPECT_NE(heading(english, 150, 395), heading(german, 150, 395)) << "Shard / Spielwelt";
  EXPECT_NE(heading(english, 470, 640), heading(german, 470, 640)) << "Loss / Verlust";
  EXPECT_EQ(heading(english, 398, 468), heading(german, 398, 468)) << "Ping in both";
}

}  // namespace

namespace {

// The music a newcomer hears: the login screen's track, the village's, the
// tracks that follow one another in the world and those of war mode. Every
// track the client can ask for has a tune in the sample set, as a MIDI file
// and in the digital music's list.
TEST(SampleSetMusic, EveryTrackTheClientCanAskForHasATune) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteSampleWorld(dir.Path()));
  const std::string config = testsupport::ReadText(dir.Path() + "/MUSIC/DIGITAL/CONFIG.TXT");
  for (int32_t track = 0; track < kMusicTrackCount; ++track) {
    SCOPED_TRACE(track);
    EXPECT_NE(config.find("\n" + std::to_string(track) + " sample,loop\r\n"), std::string::npos)
        << config;
    const char* name = GetMusicTrackFileName(track);
    if (!name) continue;
    const std::string midi = testsupport::ReadText(dir.Path() + "/music/" + name);
    EXPECT_EQ(midi.substr(0, 4), "MThd") << name;
  }
}

}  // namespace
