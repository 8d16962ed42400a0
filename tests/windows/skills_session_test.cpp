// The skills window against a scripted shard in the game phase: the list
// opens the window, a lock click and a use button reach the shard, an
// update is reported and shown, a new group lands in the character's file;
// the headless frame shows the window, pixel by pixel, and is kept as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/files.h"
#include "tests/support/shown_messages.h"
#include "tests/support/game_session.h"
#include "tests/support/image_check.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/windows/skill_fixture.h"
#include "ui/button.h"
#include "world/targeting.h"
#include "tests/support/test_output.h"

namespace {

using namespace skilltest;
using shard::Bytes;

constexpr uint32_t kPlayer = 0x00004321;

class SkillSessionTest : public SkillWindowTest {
 protected:
  void SetUp() override {
    SkillWindowTest::SetUp();
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    link_ = std::make_unique<shard::GameShardLink>(true);
    ASSERT_TRUE(link_->Connected());
    shard::EnterWorld(kPlayer);
    ASSERT_TRUE(Pump([&] { return link_->Shard().Seed().has_value(); }));
  }
  void TearDown() override {
    if (CGump* g = g_SkillGump.Get()) delete g;
    link_.reset();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    SkillWindowTest::TearDown();
  }
  bool Pump(const std::function<bool()>& done) {
    shard::GameShardLink* links[] = {link_.get()};
    return shard::PumpAllUntil(links, done, 300);
  }
  const platform::HeadlessDisplay* Display() { return platform::GetHeadlessDisplay(); }
  uint16_t At(int x, int y) {
    const platform::HeadlessDisplay* d = Display();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  GumpImage Frame() {
    const platform::HeadlessDisplay* d = Display();
    GumpImage out(uint16_t(d->LastFrameWidth()), uint16_t(d->LastFrame().size() / size_t(d->LastFrameWidth())));
    out.pixels = d->LastFrame();
    return out;
  }
  std::unique_ptr<shard::GameShardLink> link_;
  CipherSettings savedSettings_{};
};

Bytes SkillList() {
  // Full list, type 0: 1-based skill numbers, value, real value, lock.
  Bytes body = {0x00};
  auto entry = [&](uint16_t number, uint16_t value, uint16_t base, uint8_t lock) {
    body.insert(body.end(), {uint8_t(number >> 8), uint8_t(number), uint8_t(value >> 8),
                             uint8_t(value), uint8_t(base >> 8), uint8_t(base), lock});
  };
  entry(55, 1053, 1000, 0);  // skill 54: the first row
  entry(49, 500, 480, 2);    // skill 48: the second
  entry(1, 7, 7, 0);
  body.insert(body.end(), {0, 0});
  return shard::WirePacket(0x3A, body);
}

TEST_F(SkillSessionTest, ASkillsSessionAgainstTheShard) {
  // 1. Asked for, the list opens the window at (100, 100) with the values.
  SetSkillGumpRequested(1);
  link_->Shard().Send(SkillList());
  ASSERT_TRUE(Pump([] { return g_SkillGump.Get() != nullptr; }));
  auto* w = static_cast<CSkillGump*>(g_SkillGump.Get());
  EXPECT_FALSE(IsSkillGumpRequested());
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->y, 100);
  EXPECT_EQ(g_SkillTable.Get(54).value, 1053);
  EXPECT_EQ(w->ShownValue(48), 500);
  EXPECT_EQ(w->Total(), 1053 + 500 + 7);
  // Open group 0 at its left edge.
  w->HandleLeftButtonDown(30, 80);
  w->HandleLeftButtonUp(30, 80);
  ASSERT_EQ(w->expanded[0], 1);

  // 2. A lock click: skill 54 goes from 0 to 1 and the shard hears it.
  CSkillLockButton* lock = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsSkillLockButton() && c->y == 93) lock = static_cast<CSkillLockButton*>(c);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->skill, 54);
  EXPECT_EQ(lock->x, 255 + 24);
  lock->HandleLeftButtonDown(3, 3);
  lock->HandleLeftButtonUp(3, 3);
  ASSERT_TRUE(Pump([&] { return link_->Count(0x3A) == 1; }));
  EXPECT_EQ(link_->Received(0x3A)[0], (Bytes{0x3A, 0x00, 0x06, 0x00, 54, 1}));
  EXPECT_EQ(g_SkillTable.Get(54).lock, 1);
  // A lock state the client does not know goes back unchanged; 2 wraps to 0.
  g_SkillTable.SetSkill(54, 1053, 1000, 1000, 7);
  lock->HandleLeftButtonUp(3, 3);
  g_SkillTable.SetSkill(48, 500, 480, 1000, 2);
  CSkillLockButton* second = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsSkillLockButton() && c->y == 110) second = static_cast<CSkillLockButton*>(c);
  ASSERT_NE(second, nullptr);
  second->HandleLeftButtonUp(3, 3);
  ASSERT_TRUE(Pump([&] { return link_->Count(0x3A) == 3; }));
  EXPECT_EQ(link_->Received(0x3A)[1], (Bytes{0x3A, 0x00, 0x06, 0x00, 54, 7}));
  EXPECT_EQ(link_->Received(0x3A)[2], (Bytes{0x3A, 0x00, 0x06, 0x00, 48, 0}));
  // 0 -> 1 -> 2 -> 0 on the same button.
  for (uint8_t expected : {uint8_t(1), uint8_t(2), uint8_t(0)}) {
    second->HandleLeftButtonUp(3, 3);
    EXPECT_EQ(g_SkillTable.Get(48).lock, expected);
  }
  ASSERT_TRUE(Pump([&] { return link_->Count(0x3A) == 6; }));
  EXPECT_EQ(link_->Received(0x3A)[5], (Bytes{0x3A, 0x00, 0x06, 0x00, 48, 0}));

  // 3. A single update of +1.0 is reported and shown.
  testsupport::PrepareShownMessages();
  link_->Shard().Send(shard::WirePacket(0x3A, Bytes{0xFF, 0x00, 48, 0x01, 0xFE, 0x01, 0xEA, 0x00}));
  ASSERT_TRUE(Pump([] { return g_SkillTable.Get(48).value == 510; }));
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:88:3:Your skill in S06 has increased by 1.0%.  It is now 51.0%."));
  EXPECT_EQ(w->ShownValue(48), 510);

  // 4. The use button sends the text command 0x24 "54 0".
  CButtonGump* use = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2103 && c->y == 94)
      use = static_cast<CButtonGump*>(c);
  ASSERT_NE(use, nullptr) << "skill 54 is usable";
  use->HandleLeftButtonDown(2, 2);
  use->HandleLeftButtonUp(2, 2);
  ASSERT_TRUE(Pump([&] { return link_->Count(0x12) == 1; }));
  EXPECT_EQ(link_->Received(0x12)[0], (Bytes{0x12, 0x00, 0x09, 0x24, '5', '4', ' ', '0', 0}));
  EXPECT_EQ(g_LastSkillUsed, 54);

  // 5. With the character's folder, "New Group" writes its file.
  const std::string path = SkillGroupFilePath();
  ASSERT_FALSE(path.empty());
  const std::string root = FileManager::getRootDir();
  ASSERT_TRUE(platform::MakeDirectories(root + path.substr(0, path.rfind('/'))));
  CButtonGump* newGroup = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2445)
      newGroup = static_cast<CButtonGump*>(c);
  ASSERT_NE(newGroup, nullptr);
  newGroup->HandleLeftButtonDown(5, 5);
  newGroup->HandleLeftButtonUp(5, 5);
  ASSERT_EQ(g_SkillGroups.count, 2);
  std::string full = root + path;
  std::replace(full.begin(), full.end(), '\\', '/');
  std::ifstream in(full, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(file.size(), 4u + 17u + 55u * 4u) << full;
  EXPECT_EQ(file[0], 2) << "two groups";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 4)), "New Group");

  // 6. The frame: group 0 open, group 1 selected.
  w->HandleThumbMove(0, 100, nullptr);
  w->selectedGroup = 0;
  w->Rebuild(-1);
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const uint16_t fill = RgbToPixel(169, 152, 99);
  const int ox = 100, oy = 100;
  // The selected header is filled from x 44 to the end of its name.
  EXPECT_EQ(At(ox + 44, oy + 80), kTextColour) << "the name's first glyph";
  EXPECT_EQ(At(ox + 44, oy + 88), fill) << "below the glyphs";
  EXPECT_EQ(At(ox + 44 + 64, oy + 88), fill);
  EXPECT_EQ(At(ox + 43, oy + 88), kWindowMiddle) << "not left of x 44";
  // The lock art at (right + 24, row top) and the use button's art.
  EXPECT_EQ(At(ox + 279 + 5, oy + 93 + 5), kLock2) << "state 7 shows the third art";
  EXPECT_EQ(At(ox + 279 + 5, oy + 110 + 5), kLock0);
  EXPECT_EQ(At(ox + 36 + 5, oy + 94 + 5), kUseArt);
  // The total "157.0" (5 glyphs of 5, hued) at (width - 100, height - 72).
  const uint16_t ink = At(ox + 345 - 100, oy + 300 - 72);
  const uint16_t paper = At(ox + 345 - 100 + 25, oy + 300 - 72);
  EXPECT_NE(ink, paper);
  EXPECT_NE(At(ox + 345 - 101, oy + 300 - 72), ink);
  EXPECT_EQ(At(ox + 345 - 100 + 24, oy + 300 - 72 + 9), ink);
  EXPECT_NE(At(ox + 345 - 100, oy + 300 - 73), ink);
  const std::string outDir = testsupport::TestOutputDir();
  EXPECT_TRUE(testdata::WritePng555(outDir + "/skills_window.png", Frame()));
  EXPECT_FALSE(link_->Shard().Broken());
}

TEST_F(SkillSessionTest, AnotherListsWindowKeepsItsLocksAndSendsNothing) {
  g_SkillTable.SetSkill(54, 300, 300, 1000, 0);
  // Type 1: another list, read-only, with caps.
  Bytes body = {0x01, 0x00, 55, 0x00, 0x64, 0x00, 0x64, 0x02, 0x03, 0xE8, 0x00, 0x00};
  link_->Shard().Send(shard::WirePacket(0x3A, body));
  CSkillGump* list = nullptr;
  ASSERT_TRUE(Pump([&] { return (list = dynamic_cast<CSkillGump*>(TopLevelHead())) != nullptr; }));
  EXPECT_EQ(g_SkillGump.Get(), nullptr) << "not the player's window";
  EXPECT_EQ(list->ownTable.Get(54).value, 100);
  list->expanded[0] = 1;
  list->Rebuild(-1);
  CSkillLockButton* lock = nullptr;
  for (CGump* c = list->firstChild; c; c = c->next)
    if (c->IsSkillLockButton() && c->y == 93) lock = static_cast<CSkillLockButton*>(c);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->fixed, 1);
  EXPECT_EQ(lock->normalArt, 2092) << "the list's own lock state";
  EXPECT_EQ(g_SkillTable.Get(54).lock, 0) << "the player's lock untouched";
  lock->HandleLeftButtonDown(3, 3);
  lock->HandleLeftButtonUp(3, 3);
  EXPECT_EQ(list->ownTable.Get(54).lock, 2);
  // A use click then goes out, so the shard has read everything before it.
  PacketBuffer packet;
  BuildTextCommand(packet, 0x24, "1 0");
  SendToMainConnection(packet);
  ASSERT_TRUE(Pump([&] { return link_->Count(0x12) == 1; }));
  EXPECT_EQ(link_->Count(0x3A), 0u);
  delete list;
}

}  // namespace
