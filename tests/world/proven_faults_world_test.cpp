// Faults of the world model found in the running program: the reticles
// over a target that mounts, and two recorded sequences on one mobile
// within one animation. Each case goes through the main connection's packet
// switch as the server's packets would.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "net/connection.h"
#include "net/packets.h"
#include "tests/support/login_reset.h"
#include "tests/world/world_fixture.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "world/animating.h"
#include "world/effects.h"
#include "world/targeting.h"
#include "world/view_projection.h"

namespace {

using namespace worldtest;

class WorldFaults : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    InitGumpSystem();
    SetWorldViewCorner(0, 0);
    MakePlayer();
    ClearTargetingState();
  }
  void TearDown() override {
    ClearTargetingState();
    CloseAllTargetGumps();
    CloseMissileGumps();
    ShutdownGumpSystem();
    g_EffectSequenceRecording = false;
    delete g_RecordingSequence;
    g_RecordingSequence = nullptr;
    for (uint32_t& s : g_FollowedMobiles) s = 0;
    WorldTest::TearDown();
    login_test::ResetLoginState();
  }
  static void Deliver(uint8_t id, const Body& body) {
    GetMainConnection()->HandlePacket(Packet(id, body));
  }
  static size_t SentSize() { return GetMainConnection()->PendingSend().size(); }
  // The serials of the status requests of type 4 queued since `from`.
  static std::vector<uint32_t> StatusRequestsSince(size_t from) {
    std::vector<uint32_t> out;
    const auto bytes = GetMainConnection()->PendingSend();
    size_t at = from;
    while (at < bytes.size()) {
      const uint8_t id = bytes[at];
      size_t length = PacketTableLength(id);
      if (IsVariableLengthPacket(id) && at + 2 < bytes.size())
        length = size_t(bytes[at + 1]) << 8 | bytes[at + 2];
      if (length == 0 || at + length > bytes.size()) break;
      if (id == 0x34 && bytes[at + 5] == 4)
        out.push_back(uint32_t(bytes[at + 6]) << 24 | uint32_t(bytes[at + 7]) << 16 |
                      uint32_t(bytes[at + 8]) << 8 | bytes[at + 9]);
      at += length;
    }
    return out;
  }
  static CMobile* PlacedMobile(uint32_t serial, int16_t dx) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({int16_t(kCentreX + dx), int16_t(kCentreY), 0});
    m->screenRect = WorldRect{90, 80, 110, 120};
    return m;
  }
  // 0x2E: the item worn on the mobile's layer.
  static void Equip(uint32_t item, uint16_t graphic, uint8_t layer, uint32_t mobile) {
    Deliver(0x2E, Body{}.u32(item).u16(graphic).u8(0).u8(layer).u32(mobile).u16(0));
  }
  // 0x6E: an animation of the mobile (action, frames, repeat, forward,
  // repeat flag, delay).
  static void Animate(uint32_t serial, uint16_t action, uint16_t frames) {
    Deliver(0x6E, Body{}.u32(serial).u16(action).u16(frames).u16(1).u8(0).u8(0).u8(0));
  }
  // 0x70: an effect standing on the centre tile.
  static void FixedEffect(uint16_t graphic, uint8_t duration) {
    Body b;
    b.u8(2).u32(0).u32(0).u16(graphic);
    b.u16(uint16_t(kCentreX)).u16(uint16_t(kCentreY)).u8(0);
    b.u16(uint16_t(kCentreX)).u16(uint16_t(kCentreY)).u8(0);
    b.u8(10).u8(duration).u8(0).u8(0).u8(0).u8(0);
    Deliver(0x70, b);
  }
  static void Sequence(uint8_t value) { Deliver(0x7B, Body{}.u8(value)); }
  static std::set<uint16_t> EffectGraphics() {
    std::set<uint16_t> out;
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsMissileGump()) out.insert(static_cast<CMissileGump*>(g)->graphic);
    return out;
  }
};

// The reticles over the current target are re-aimed when it mounts: the
// pair asks for the target's status again. Nothing else asks: another
// mobile's mount, or the target's other layers.
TEST_F(WorldFaults, TheCurrentTargetMountingReAimsTheReticles) {
  constexpr uint32_t kTarget = 0x80, kOther = 0x81;
  struct Case {
    const char* what;
    bool playerIsTarget;
    uint32_t wearer;
    uint8_t layer;
    bool asks;
  } cases[] = {
      {"the target mounts", false, kTarget, 25, true},
      {"another mobile mounts", false, kOther, 25, false},
      {"the target dresses", false, kTarget, 5, false},
      {"the player, the current target, mounts", true, 0, 25, true},
  };
  uint32_t nextItem = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearTargetingState();
    CMobile* target = PlacedMobile(kTarget, 1);
    CMobile* other = PlacedMobile(kOther, 2);
    UpdateTargetLists(target);
    UpdateTargetLists(other);
    CWorldObject* chosen = c.playerIsTarget ? static_cast<CWorldObject*>(g_PlayerObject) : target;
    SetCurrentTarget(chosen);
    ASSERT_EQ(GetReticlesSerial(), chosen->serial);
    const uint32_t wearer = c.playerIsTarget ? g_PlayerObject->serial : c.wearer;
    const size_t before = SentSize();
    Equip(ItemSerial(nextItem++), c.layer == 25 ? 16016 : 0x1517, c.layer, wearer);
    CItem* worn = (wearer == g_PlayerObject->serial ? static_cast<CMobile*>(g_PlayerObject)
                                                    : wearer == kTarget ? target : other)
                      ->layers[c.layer];
    ASSERT_NE(worn, nullptr);
    const std::vector<uint32_t> expected =
        c.asks ? std::vector<uint32_t>{wearer} : std::vector<uint32_t>{};
    EXPECT_EQ(StatusRequestsSince(before), expected);
    EXPECT_EQ(GetReticlesSerial(), chosen->serial);
    ClearTargetingState();
    CloseAllTargetGumps();
    if (IsValidObject(worn) && worn->parent == g_PlayerObject) worn->Release();
    target->Release();
    other->Release();
  }
}

// 0x7B 0, an animation of the player, 0x7B n: the sequence waits for the
// animation to end. A second recording on the same mobile within that
// animation takes the mobile over; the first then ends as its last pass
// would: its remaining records never play and it is freed. Without the
// second one, the first plays its effect after the animation.
TEST_F(WorldFaults, ASequenceTiedOverAnotherEndsTheFirst) {
  constexpr uint16_t kAfter = 0x3728;
  const uint32_t player = g_PlayerObject->serial;
  for (const bool tiedOver : {false, true}) {
    SCOPED_TRACE(tiedOver ? "a second sequence on the player" : "one sequence");
    ASSERT_EQ(CEffectSequence::LiveCount(), 0);
    // A live animation first: the replays keep its repeat of 1.
    Animate(player, 12, 2);
    for (int i = 0; i < 20 && g_PlayerObject->animating; ++i) TickAnimationsAndEffects();
    ASSERT_EQ(g_PlayerObject->animating, 0);

    Sequence(0);
    Animate(player, 12, 3);
    FixedEffect(kAfter, 2);
    Sequence(1);
    ASSERT_EQ(g_PlayerObject->animating, 1);
    EXPECT_EQ(CEffectSequence::LiveCount(), 1);
    if (tiedOver) {
      Sequence(0);
      Animate(player, 13, 3);
      Sequence(1);
      EXPECT_EQ(g_PlayerObject->action, 13);
      // The second holds the player; the first is gone.
      EXPECT_EQ(CEffectSequence::LiveCount(), 1);
    }
    std::set<uint16_t> shown;
    for (int i = 0; i < 200 && (g_PlayerObject->animating || !EffectGraphics().empty()); ++i) {
      TickAnimationsAndEffects();
      UpdateGumpsPerFrame();
      for (uint16_t g : EffectGraphics()) shown.insert(g);
    }
    EXPECT_EQ(g_PlayerObject->animating, 0);
    EXPECT_EQ(shown.count(kAfter), tiedOver ? 0u : 1u);
    EXPECT_EQ(CEffectSequence::LiveCount(), 0);
  }
}

}  // namespace
