// Mobile behaviour: death, notoriety, actions, step timing and the movement
// action a mobile shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/anim_data.h"
#include "core/equip_conv.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/world/world_fixture.h"

namespace {

using worldtest::WorldTest;

// Each test builds mobiles by hand, drives them through direct calls and reads their public fields
// back. How a body behaves depends on its type and flags, so the fixture points the global
// g_MobTypeTable at a small table of its own. That table dies with the fixture, so TearDown must
// put the saved pointer back. Most tests release what they create; an object held by another is
// released with its holder.
class Mobiles : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    saved_ = g_MobTypeTable;
    // Each row is a body, its type and its flags in hexadecimal: "14 ANIMAL 60" sets 0x20 and
    // 0x40, not decimal 60.
    const std::string text =
        "10 MONSTER 0\n11 SEA 0\n12 ANIMAL 0\n13 ANIMAL 20\n14 ANIMAL 60\n15 MONSTER 8\n"
        "16 ANIMAL 2\n400 HUMAN 0\n";
    table_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &table_;
  }
  void TearDown() override {
    g_MobTypeTable = saved_;
    WorldTest::TearDown();
  }
  CMobTypeTable table_;
  CMobTypeTable* saved_ = nullptr;
};

TEST_F(Mobiles, DeadBodiesAndTheDeadFlag) {
  auto* m = new CMobile(1, 400, 0);
  // These four bodies count as dead by graphic alone, as no dead flag is set yet.
  for (uint16_t body : {402, 403, 607, 608}) {
    m->graphic = body;
    EXPECT_TRUE(m->IsDead()) << body;
  }
  m->graphic = 400;
  EXPECT_FALSE(m->IsDead());
  m->SetDeadFlag(1);
  EXPECT_TRUE(m->IsDead());
  m->Release();
}

TEST_F(Mobiles, NotorietyIsKeptModulo100) {
  auto* m = new CMobile(1, 400, 0);
  struct Row {
    int32_t stored, shown;
    bool notOne, outside;
  };
  // Both queries judge the reduced value: 204 % 100 = 4, which is not one and lies inside four to
  // six.
  for (const Row& r : {Row{1, 1, false, true}, Row{101, 1, false, true}, Row{5, 5, true, false},
                       Row{7, 7, true, true}, Row{204, 4, true, false}}) {
    m->SetNotoriety(r.stored);
    EXPECT_EQ(m->GetNotoriety(), r.shown);
    EXPECT_EQ(m->IsNotorietyNotOne(), r.notOne);
    EXPECT_EQ(m->IsNotorietyOutsideFourToSix(), r.outside);
  }
  // A player answers true to the not-one query even at notoriety 1, where the plain mobile above
  // answers false.
  auto* player = new CPlayerMobile(2, 400, 0);
  player->SetNotoriety(1);
  EXPECT_TRUE(player->IsNotorietyNotOne());
  EXPECT_TRUE(player->IsNotorietyOutsideFourToSix());
  player->Release();
  m->Release();
}

TEST_F(Mobiles, ActionsStartForwardOrReversedAndNotWhileHeld) {
  auto* m = new CMobile(1, 400, 0);
  m->PlaceAt({1000, 1000, 0});
  // A reversed action starts on its last frame, so 7 frames begin at 7 - 1 = 6.
  m->StartAnimation(12, 7, 2, 3, true, false);
  EXPECT_TRUE(m->animating);
  EXPECT_EQ(m->action, 12);
  EXPECT_EQ(m->actionFrame, 6);
  EXPECT_EQ(m->actionRepeatsDone, 2);
  EXPECT_EQ(m->GetActionFrame(), 6);
  EXPECT_TRUE(m->placed);
  m->StopAnimation();
  EXPECT_FALSE(m->animating);
  EXPECT_EQ(m->GetActionFrame(), -1);
  m->StartAnimation(4, 5, 0, 1, false, true);
  EXPECT_EQ(m->actionFrame, 0);
  EXPECT_EQ(m->actionBounce, 1);
  m->StopAnimation();
  auto* rider = new CMobile(2, 400, 0);
  // Here m is the one being carried: it sits in the rider's layer 25, and a held mobile refuses to
  // start an action.
  ASSERT_TRUE(m->EquipOnMobile(rider, 25));
  m->StartAnimation(4, 5, 0, 1, false, false);
  EXPECT_FALSE(m->animating);
  // Releasing a mobile also releases what its layers hold, so m must not be released again.
  rider->Release();
}

TEST_F(Mobiles, DeathActionFollowsTheMobileType) {
  struct Row {
    uint16_t body;
    int32_t deathFlag;
    uint16_t action, frames;
  };
  // The type picks the pair of actions and the death flag picks within it: a monster dies with 2
  // when the flag is set and 3 when it is not. Body 11, the sea type, is the row with 15 frames.
  for (const Row& r : {Row{10, 1, 2, 5}, Row{10, 0, 3, 5}, Row{11, 1, 8, 15}, Row{12, 1, 8, 5},
                       Row{12, 0, 12, 5}, Row{400, 1, 21, 5}, Row{400, 0, 22, 5}}) {
    auto* m = new CMobile(0x100 + r.body, r.body, 0);
    m->StartDeathAnimation(0, r.deathFlag);
    EXPECT_EQ(m->action, r.action) << r.body << " " << r.deathFlag;
    EXPECT_EQ(m->actionFrameCount, r.frames);
    EXPECT_TRUE(m->dying);
    m->Release();
  }
}

TEST_F(Mobiles, DeathRemapEndsEveryRecordNamingEitherSerial) {
  AddDeathRemap({0x40000001, 0x80000010, 3, 0});
  AddDeathRemap({0x40000002, 0x80000010, 4, 1});  // the same dying mobile
  EXPECT_EQ(AddDeathRemap({0x40000001, 0x80000099, 0, 0}), 0);  // already paired
  AddDeathRemap({0x40000003, 0x80000020, 5, 1});
  // Both corpses must exist before the records end, because ending a record writes its direction
  // to the corpse with that serial.
  auto* c1 = new CCorpse(0x40000001, 0x2006);
  auto* c2 = new CCorpse(0x40000002, 0x2006);
  // Only a corpse serial is passed. Its record names 0x80000010, so the second record with that
  // mobile ends too, and just the 0x40000003 record remains.
  EndDeathRemap(0x40000001, 0, true);
  EXPECT_EQ(DeathRemapCount(), 1u);
  EXPECT_EQ(c1->direction, 3 | 0x80);  // death flag 0: bit 7
  EXPECT_EQ(c2->direction, 4);
  EXPECT_TRUE(IsInDeathRemap(0, 0x80000020));
  EXPECT_FALSE(IsInDeathRemap(0x40000001, 0x80000010));
  c1->Release();
  c2->Release();
}

TEST_F(Mobiles, MovementActionByTypeAndState) {
  struct Row {
    uint16_t body;
    int32_t counter;
    bool running, mounted, still, light;
    int32_t action, frame;
  };
  // The expected frames equal the counter modulo one less than the frame count: with 10 frames
  // counter 12 gives 12 % 9 = 3, and with 5 frames counter 7 gives 7 % 4 = 3.
  const Row rows[] = {
      {10, 12, false, false, false, false, 0, 3},   // monster: 10 frames
      {15, 3, true, false, false, false, 19, 3},    // monster, flag 8, running
      {14, 7, true, false, false, false, 1, 3},     // animal with 0x20 and 0x40: 5 frames
      {12, 6, true, false, false, false, 1, 2},     // plain animal
      {400, 3, true, true, false, false, 24, 3},    // mounted
      {400, 3, false, false, true, false, 7, 0},    // standing still: one frame
      {400, 11, true, false, false, true, 6, 2},    // running with a light
      {400, 11, false, false, false, true, 2, 2},
      {400, 11, false, false, false, false, 0, 2},
  };
  for (const Row& r : rows) {
    const MovementAction a =
        SelectMovementAction(r.body, r.counter, -1, r.running, r.mounted, r.still, r.light);
    EXPECT_EQ(a.action, r.action) << r.body << " " << r.counter;
    EXPECT_EQ(a.frame, r.frame) << r.body << " " << r.counter;
  }
}

TEST_F(Mobiles, StepFramesComeFromTheFileAndAreNeverBelowOne) {
  testsupport::TempDir dir;
  std::vector<uint8_t> info;
  // The file holds two bytes a body, walking then running, with no body number, so all 1000 pairs
  // are written for the positions to be right. 0xF0 reads as -16 when signed, which must come out
  // as 1.
  for (int body = 0; body < 1000; ++body) {
    if (body == 50) info.insert(info.end(), {7, 3});
    else if (body == 400) info.insert(info.end(), {0xF0, 0x01});  // a negative byte
    else info.insert(info.end(), {4, 2});
  }
  ASSERT_TRUE(testsupport::WriteBytes(dir.File("animinfo.mul"), info));
  testsupport::UseDataRoot(dir.Path());
  LoadAnimInfo();
  auto* m = new CMobile(1, 1200, 0);
  EXPECT_EQ(m->GetStepFrames(), 7);  // bodies of 1000 and above time as body 50
  m->running = 1;
  EXPECT_EQ(m->GetStepFrames(), 3);
  m->running = 0;
  m->falling = 1;
  m->fallDrop = 33;
  EXPECT_EQ(m->GetStepFrames(), 7 + 6);
  m->falling = 0;
  m->graphic = 400;
  EXPECT_EQ(m->GetStepFrames(), 1);
  m->Release();
  // The loaded step table outlives this test. The file manager is shut down and the command line
  // cleared before the reload, so that it does not pick up the temporary file again.
  FileManager::shutdown();
  SetRawCommandLine("");
  LoadAnimInfo();  // back to the defaults
  FileManager::shutdown();
}

}  // namespace
