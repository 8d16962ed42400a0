// Mobile status packets: the status record, attributes, the status map,
// skills, war mode, the death screen and the fight notices.
#include <gtest/gtest.h>

#include "world/targeting.h"
#include "world/shard_state.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "ui/gump_manager.h"
#include "view/bark.h"
#include "view/damage_number.h"
#include "view/speech.h"
#include "tests/net/item_fixture.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "view/world_view.h"
#include "windows/object_windows.h"
#include "windows/skill_gump.h"
#include "windows/skills.h"
#include "windows/status.h"

namespace {

using namespace itemtest;

// Each test calls a packet handler directly and then reads the globals, windows and mobiles it
// changed. The skill table, the skill-change accumulators, the skill window request, the fade step
// and the echo bytes are globals that outlive a test, so they are put back here before each one.
class StatusPackets : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    g_SkillTable.Clear();
    ResetSkillChangeAccumulators();
    SetSkillGumpRequested(0);
    DeathFadeStep = 0;
    for (uint8_t& b : g_WarModeEchoBytes) b = 0;
  }
  void TearDown() override {
    // StatReport goes back on because one test switches it off; left off, it would silence the
    // stat messages that a later test waits for.
    SetBoolOption(u"StatReport", true);
    DeathFadeStep = 0;
    ItemPacketTest::TearDown();
  }
};

// A full status of a form: name "Ann", hits 40 of 50, and for form 1 and
// later strength `str`, dexterity 20, intelligence 30, stamina 11/12, mana
// 13/14, gold 1000, value A 15, weight 16; form 5 maximum weight 300 and
// byte 2; form 2 stat cap 250; form 3 followers 1/4; form 4 values 21..25,
// range 26..27, u32 28.
Body StatusBody(uint32_t serial, uint8_t form, uint16_t str = 100, uint8_t rename = 0) {
  // The forms add up, but not in the order of their numbers: the form 5 fields come right after
  // the form 1 block and ahead of the form 2 stat cap. Form 0 gives a body of 40 bytes, form 1
  // gives 63, and form 5 gives 63 + 3 + 2 + 2 + 18 = 88. Moving one of these ifs would shift every
  // field after it.
  Body b;
  b.u32(serial);
  const char name[30] = "Ann";
  for (char c : name) b.u8(static_cast<uint8_t>(c));
  b.u16(40).u16(50).u8(rename).u8(form);
  if (form >= 1) b.u8(9).u16(str).u16(20).u16(30).u16(11).u16(12).u16(13).u16(14).u32(1000)
                   .u16(15).u16(16);
  if (form >= 5) b.u16(300).u8(2);
  if (form >= 2) b.u16(250);
  if (form >= 3) b.u8(1).u8(4);
  if (form >= 4) b.u16(21).u16(22).u16(23).u16(24).u16(25).u16(26).u16(27).u32(28);
  return b;
}

// The hits the status window and the target gump of the serial hold.
void ExpectTargetHits(uint32_t serial, int32_t hits, int32_t hitsMax, bool taken) {
  // The ASSERT lines leave only this helper, not the test that called it; the test is still marked
  // as failed but runs on.
  TargetStatusState shown;
  ASSERT_TRUE(GetTargetStatusState(shown));
  EXPECT_EQ(shown.serial, serial);
  int32_t gumpHits = 0, gumpMax = 0;
  ASSERT_TRUE(GetTargetGumpHits(serial, gumpHits, gumpMax));
  // The comparison itself is compared with `taken`, so one helper checks both ways. With `taken`
  // false it is enough that either number differs, which is why callers first set both displays to
  // -7.
  EXPECT_EQ(shown.hits == hits && shown.hitsMax == hitsMax, taken);
  EXPECT_EQ(gumpHits == hits && gumpMax == hitsMax, taken);
}
// Both displays of the serial back to a value no packet here sends.
void ResetTargetHits(uint32_t serial) {
  // Two calls are needed because the status window and the target gumps each hold their own copy
  // of the hits.
  UpdateTargetDisplaysHealth(serial, nullptr, -7, -7);
  UpdateTargetGumpsHealth(serial, -7, -7);
}

// Runs the same mobile through forms 0 to 5 and checks after each which fields came from the
// packet, which got a default and which were left alone. The record, the target displays, the
// status bar and the mobile are checked apart, since each holds its own values.
TEST_F(StatusPackets, FullStatusByForm) {
  CMobile* m = MakeMobile(0x00000100);
  ShowTargetStatus(m->serial);
  OpenTargetGumpKind2(m->serial);
  auto* bar = new CStatusGump(m, 1);
  bar->Link(nullptr);
  for (uint8_t form = 0; form <= 5; ++form) {
    SCOPED_TRACE(int(form));
    // A fresh record for every form keeps the values of the last pass from satisfying this one.
    // The 777 is a marker: form 0 has to leave it, and every later form has to overwrite it.
    g_StatusRecord = StatusRecord{};
    g_StatusRecord.weightMax = 777;
    // The current values go back to 1 because the packet sends the same numbers each time; without
    // this, hits of 40 left from form 1 would hide a later form that failed to store them.
    m->hits = m->mana = m->stamina = 1;
  testsupport::ClearShownMessages();
    HandleStatusInfoPacket(Packet(0x11, StatusBody(m->serial, form)));
    const StatusRecord& r = g_StatusRecord;
    EXPECT_EQ(r.serial, m->serial);
    EXPECT_STREQ(r.name, "Ann");
    EXPECT_EQ(r.hits, 40);
    EXPECT_EQ(r.hitsMax, 50);
    ExpectTargetHits(m->serial, 40, 50, true);
    TargetStatusState shown;
    ASSERT_TRUE(GetTargetStatusState(shown));
    EXPECT_STREQ(shown.name, "Ann");
    // The bar took the whole record.
    EXPECT_EQ(bar->status.hits, 40);
    EXPECT_STREQ(bar->status.name, "Ann");
    if (form == 0) {
      EXPECT_EQ(r.weightMax, 777);
      EXPECT_EQ(r.strength, 0);
      EXPECT_EQ(r.statCap, 0);
      // The 5 is what a fresh record already holds, while its stat cap starts at 0. So the 225
      // expected further down for form 1 is put there by the handler, but the 5 need not be.
      EXPECT_EQ(r.followersMax, 5);
      EXPECT_EQ(m->hits, 1);  // form 0 leaves the mobile alone
      continue;
    }
    EXPECT_EQ(r.strength, 100);
    EXPECT_EQ(r.dexterity, 20);
    EXPECT_EQ(r.intelligence, 30);
    EXPECT_EQ(r.stamina, 11);
    EXPECT_EQ(r.staminaMax, 12);
    EXPECT_EQ(r.mana, 13);
    EXPECT_EQ(r.manaMax, 14);
    EXPECT_EQ(r.gold, 1000u);
    EXPECT_EQ(r.physicalResist, 15);
    EXPECT_EQ(r.weight, 16);
    // Below form 5 the packet has no maximum weight. The 390 is neither in the packet nor the 777
    // set above, so the handler supplies it itself for a strength of 100.
    EXPECT_EQ(r.weightMax, form >= 5 ? 300 : 390);
    // raceByte is not reset in the loop. Form 5 runs last, so the 0 expected for the lower forms
    // is never checked after a 2 was stored.
    EXPECT_EQ(m->raceByte, form >= 5 ? 2 : 0);
    EXPECT_EQ(r.statCap, form >= 2 ? 250 : 225);
    EXPECT_EQ(r.followers, form >= 3 ? 1 : 0);
    EXPECT_EQ(r.followersMax, form >= 3 ? 4 : 5);
    // Form 4 sends 21 to 25 in a row; the first and the last of them are checked here, which also
    // shows that the three between were read at the right width.
    EXPECT_EQ(r.fireResist, form >= 4 ? 21 : 0);
    EXPECT_EQ(r.luck, form >= 4 ? 25 : 0);
    EXPECT_EQ(r.damageMin, form >= 4 ? 26 : 0);
    EXPECT_EQ(r.damageMax, form >= 4 ? 27 : 0);
    EXPECT_EQ(r.tithing, form >= 4 ? 28u : 0u);
    EXPECT_EQ(m->hits, 40);
    EXPECT_EQ(m->hitsMax, 50);
    EXPECT_EQ(m->mana, 13);
    EXPECT_EQ(m->manaMax, 14);
    EXPECT_EQ(m->stamina, 11);
    EXPECT_EQ(m->staminaMax, 12);
  }
}

TEST_F(StatusPackets, PlayerStatsAreReportedFromTheSecondStatusOn) {
  // Three statuses are sent for one player. The first sets the values without a word, the second
  // reports what differs from them, and the third shows that switching the reports off does not
  // stop the values from being stored.
  testsupport::PrepareShownMessages();
  CPlayerMobile* player = MakePlayer(0x00000200);
  auto* shop = new CShopGump(0, 0, nullptr, 0, {});
  shop->Link(nullptr);
  HandleStatusInfoPacket(Packet(0x11, StatusBody(player->serial, 4, 100)));
  EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessage"));
  // Slot 0 takes the u32 28 at the end of form 4, and slot 1, checked at the end of the test,
  // takes the strength.
  EXPECT_EQ(player->statusValues[0], 28);
  EXPECT_EQ(shop->gold, 1000u);
  delete shop;
  testsupport::ClearShownMessages();
  HandleStatusInfoPacket(Packet(0x11, StatusBody(player->serial, 3, 95)));
  EXPECT_FALSE(testsupport::HasShownMessage(
      "ShowSystemMessage:368:3:Your dexterity has changed by 0.  It is now 20."));
  // Strength goes from 100 to 95, so the change is -5. Dexterity is 20 in both packets, and a
  // change of 0 gives no message, which leaves exactly one.
  EXPECT_TRUE(
      testsupport::HasShownMessage("ShowSystemMessage:368:3:Your strength has changed by -5.  It is now 95."));
  EXPECT_EQ(testsupport::ShownMessagesStartingWith("ShowSystemMessage"), 1u);
  SetBoolOption(u"StatReport", false);
  testsupport::ClearShownMessages();
  HandleStatusInfoPacket(Packet(0x11, StatusBody(player->serial, 3, 99)));
  EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessage"));
  EXPECT_EQ(player->statusValues[1], 99);
}

TEST_F(StatusPackets, UnknownSerialStillFillsTheRecordAndClosesTargetGumps) {
  // The gump belongs to mobile 0x100 while the packet names 0x333, so its closing does not depend
  // on the two serials matching.
  OpenTargetGumpKind2(MakeMobile(0x00000100)->serial);
  HandleStatusInfoPacket(Packet(0x11, StatusBody(0x00000333, 1, 100, 1)));
  EXPECT_EQ(g_StatusRecord.serial, 0x333u);
  EXPECT_EQ(g_StatusRecord.strength, 100);
  int32_t hits = 0, hitsMax = 0;
  EXPECT_FALSE(GetTargetGumpHits(0x100, hits, hitsMax));
}

TEST_F(StatusPackets, CutStatusChangesNothing) {
  CMobile* m = MakeMobile(0x00000100);
  m->hits = 3;
  g_StatusRecord.serial = 0x42;
  // For forms 1, 4 and 5 the cut packet still holds a whole serial, name and hits. The old serial
  // 0x42 and hits of 3 therefore survive only if the length is checked for the whole form before
  // the first field is stored.
  for (uint8_t form : {uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(5)}) {
    Bytes p = Packet(0x11, StatusBody(m->serial, form));
    p.pop_back();
    // The length field is rewritten to match the shorter data, so the packet agrees with itself
    // and is wrong only in being one byte too short for its form.
    StoreHostU16(p.data() + 1, static_cast<uint16_t>(p.size()));
  testsupport::ClearShownMessages();
    HandleStatusInfoPacket(p);
    EXPECT_EQ(g_StatusRecord.serial, 0x42u) << int(form);
    EXPECT_EQ(m->hits, 3);
  }
  // A long name keeps 29 characters and its terminator.
  Body b = StatusBody(m->serial, 0);
  // Body bytes 4 to 33 are the 30-byte name behind the four-byte serial. Filling all of them
  // leaves no NUL in the field, so the terminator has to come from the handler.
  for (size_t i = 4; i < 34; ++i) b.b[i] = 'x';
  HandleStatusInfoPacket(Packet(0x11, b));
  EXPECT_EQ(std::strlen(g_StatusRecord.name), 29u);
}

// One table drives the four handlers. The current value sent is larger than the maximum, 2 against
// 1, so the test also shows that the pair is stored as it comes and not clamped.
TEST_F(StatusPackets, AttributeUpdatesReadMaximumThenCurrent) {
  CMobile* m = MakeMobile(0x00000100);
  ShowTargetStatus(m->serial);
  OpenTargetGumpKind2(m->serial);
  auto* bar = new CStatusGump(m, 1);
  bar->Link(nullptr);
  struct Row {
    uint8_t id;
    void (*handler)(std::span<const uint8_t>);
    int hits, hitsMax, mana, manaMax, stamina, staminaMax;
    // True where the packet must also reach the target displays, which show hits only; the mana
    // and stamina packets have to leave them at the reset value.
    bool targets;
  };
  // The 0x2D body is 1 to 6 in order: hits maximum 1, hits 2, mana maximum 3, mana 4, stamina
  // maximum 5, stamina 6. The columns list the current value first, hence 2, 1, 4, 3, 6, 5.
  const Row rows[] = {
      {0x2D, &HandleMobileAttributesPacket, 2, 1, 4, 3, 6, 5, true},
      {0xA1, &HandleHitsUpdatePacket, 2, 1, 0, 0, 0, 0, true},
      {0xA2, &HandleManaUpdatePacket, 0, 0, 2, 1, 0, 0, false},
      {0xA3, &HandleStaminaUpdatePacket, 0, 0, 0, 0, 2, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.id));
    // With all six at 0, a 0 expected in a row proves that the packet left that pair alone.
    m->hits = m->hitsMax = m->mana = m->manaMax = m->stamina = m->staminaMax = 0;
    ResetTargetHits(m->serial);
  testsupport::ClearShownMessages();
    Body b;
    b.u32(m->serial).u16(1).u16(2);
    if (row.id == 0x2D) b.u16(3).u16(4).u16(5).u16(6);
    row.handler(Packet(row.id, b));
    EXPECT_EQ(m->hits, row.hits);
    EXPECT_EQ(m->hitsMax, row.hitsMax);
    EXPECT_EQ(m->mana, row.mana);
    EXPECT_EQ(m->manaMax, row.manaMax);
    EXPECT_EQ(m->stamina, row.stamina);
    EXPECT_EQ(m->staminaMax, row.staminaMax);
    ExpectTargetHits(m->serial, 2, 1, row.targets);
    // The bar stored the mobile's new values.
    EXPECT_EQ(bar->status.hits, row.hits);
    EXPECT_EQ(bar->status.manaMax, row.manaMax);
    EXPECT_EQ(bar->status.staminaMax, row.staminaMax);
    // Unknown or cut: nothing.
  testsupport::ClearShownMessages();
    // Six values follow the unknown serial so that the packet is long enough for all four
    // handlers, and only the serial can be the reason to drop it.
    row.handler(Packet(row.id, Body{}.u32(0x999).u16(7).u16(7).u16(7).u16(7).u16(7).u16(7)));
    Bytes cut = Packet(row.id, b);
    cut.pop_back();
    row.handler(cut);
    EXPECT_EQ(m->hits, row.hits);
  }
}

// A status window that records the parts it is asked to redraw.
class RecordingStatus : public CStatusGump {
 public:
  explicit RecordingStatus(CMobile* m) : CStatusGump(m, 1) {}
  // Does not call the base, so nothing is drawn; the requests are kept in the order they came,
  // which the test below compares.
  void Redraw(int32_t parts) override { redraws.push_back(parts); }
  std::vector<int32_t> redraws;
};

TEST_F(StatusPackets, StatusMapListAndUpdate) {
  CMobile* m = MakeMobile(0x00000100);
  auto* bar = new RecordingStatus(m);
  bar->Link(nullptr);
  HandleMobileFlagUpdatePacket(
      Packet(0x17, Body{}.u32(m->serial).u16(2).u16(1).u8(5).u16(7).u8(9)));
  EXPECT_EQ(m->statusMap, (std::map<int32_t, uint8_t>{{1, 5}, {7, 9}}));
  // Two kinds were stored but one redraw was asked for: kind 1 causes it, and kind 7 causes none.
  EXPECT_EQ(bar->redraws, std::vector<int32_t>{1});
  bar->redraws.clear();
  // 0x16 reports the old kinds as gone, then applies its own.
  HandleMobileFlagListPacket(Packet(0x16, Body{}.u32(m->serial).u16(2).u16(2).u8(1).u16(1).u8(0)));
  EXPECT_EQ(m->statusMap, (std::map<int32_t, uint8_t>{{2, 1}}));
  // The 1 comes from dropping the old kind 1, with nothing for the old kind 7; then 2 and 1 come
  // from the new entries. The new kind 1 has value 0, so it asks for a redraw but is not kept in
  // the map.
  EXPECT_EQ(bar->redraws, (std::vector<int32_t>{1, 2, 1}));
  // Over-counted: nothing; count 0 empties.
  HandleMobileFlagListPacket(Packet(0x16, Body{}.u32(m->serial).u16(3).u16(9).u8(1)));
  // The packet claims three entries and holds one. That the map still has its entry shows the
  // count is checked before the old kinds are dropped.
  EXPECT_EQ(m->statusMap.size(), 1u);
  HandleMobileFlagListPacket(Packet(0x16, Body{}.u32(m->serial).u16(0)));
  EXPECT_TRUE(m->statusMap.empty());
}

// ---- skills ----------------------------------------------------------------------------------

TEST_F(StatusPackets, OneSkillForms) {
  testsupport::PrepareShownMessages();
  // Form 0xFF has no cap field, so the cap of 1000 checked below is a default; form 0xDF further
  // down sends its own. Values are in tenths: 500 is shown as 50.0%. The skill number is 0-based
  // in both forms.
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xFF).u16(3).u16(500).u16(450).u8(1)));
  EXPECT_EQ(g_SkillTable.Get(3).value, 500);
  EXPECT_EQ(g_SkillTable.Get(3).base, 450);
  EXPECT_EQ(g_SkillTable.Get(3).lock, 1);
  EXPECT_EQ(g_SkillTable.Get(3).cap, 1000);
  // Reported before the value is stored: a change of 50.0 from 0. No skill
  // file was read, so the skill is named by the fallback names the gump
  // system's start installed.
  ASSERT_FALSE(testsupport::ShownMessages().empty());
  EXPECT_EQ(testsupport::ShownMessages().front(),
            "ShowSystemMessage:88:3:Your skill in Hiding has increased by 50.0%.  It is now 50.0%.");
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xDF).u16(4).u16(600).u16(550).u8(2).u16(1200)));
  EXPECT_EQ(g_SkillTable.Get(4).cap, 1200);
  testsupport::ClearShownMessages();
  // The name table holds at most 55 entries, so 54 is the last index and 55 the first one past it,
  // while 0xFFFF is the top of the field. Both calls have to return normally.
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xDF).u16(55).u16(600).u16(550).u8(2).u16(1200)));
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xFF).u16(0xFFFF).u16(1).u16(1).u8(0)));
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xDF).u16(5).u16(600).u16(550).u8(2)));  // cut
  EXPECT_EQ(g_SkillTable.Get(5).value, 0);
}

TEST_F(StatusPackets, SkillListForms) {
  // Puts a marker of 1 into skill 10. A list that clears the table turns it to 0, and a list that
  // goes elsewhere leaves it at 1.
  auto fill = [] {
    g_SkillTable.Clear();
    g_SkillTable.SetSkill(10, 1, 1, 1, 1);
  };
  // Form 0: clears, then 1-based entries; entry 0 first stores nothing.
  fill();
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0).u16(0).u16(5).u16(5).u8(0)));
  EXPECT_EQ(g_SkillTable.Get(10).value, 0);
  fill();
  // Form 2 adds a cap to each entry. Number 1 lands in slot 0; number 56 would be slot 55, one
  // past the end, and has to be skipped.
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(2).u16(1).u16(5).u16(6).u8(1).u16(700).u16(56).u16(1)
                                         .u16(1).u8(0).u16(1)));
  EXPECT_EQ(g_SkillTable.Get(0).value, 5);
  EXPECT_EQ(g_SkillTable.Get(0).cap, 700);
  EXPECT_EQ(g_SkillTable.Get(10).value, 0);
  // Forms 1 and 3 fill only their own window.
  for (uint8_t form : {uint8_t(1), uint8_t(3)}) {
    fill();
  testsupport::ClearShownMessages();
    HandleSkillsPacket(Packet(0x3A, Body{}.u8(form).u16(2).u16(5).u16(6).u8(1).u16(700)));
    EXPECT_EQ(g_SkillTable.Get(10).value, 1);
    EXPECT_EQ(g_SkillTable.Get(1).value, 0);
    // A window of its own, read-only, holding the list.
    auto* own = dynamic_cast<CSkillGump*>(TopLevelHead());
    // The window just opened is at the head of the top-level list, so the head is looked at
    // instead of g_SkillGump, which has to stay a different window.
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, g_SkillGump.Get());
    EXPECT_EQ(own->ownValues, 1);
    EXPECT_EQ(own->readOnly, 1);
    EXPECT_EQ(own->ownTable.Get(1).value, 5);
    EXPECT_EQ(own->ownTable.Get(1).cap, 700);
    delete own;
  }
  // The request flag opens the player's window once.
  SetSkillGumpRequested(1);
  testsupport::ClearShownMessages();
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0).u16(4).u16(77).u16(70).u8(2).u16(0)));
  // Opening the window uses up the request, so a later list does not open it again by itself.
  EXPECT_FALSE(IsSkillGumpRequested());
  auto* window = dynamic_cast<CSkillGump*>(g_SkillGump.Get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->x, 100);
  EXPECT_EQ(window->y, 100);
  EXPECT_EQ(window->ownValues, 0);
  // Number 4 is stored as skill 3. The window's own table is filled as well, even though ownValues
  // is 0 here.
  EXPECT_EQ(window->ownTable.Get(3).value, 77);
  delete window;
}

TEST_F(StatusPackets, SkillNamesAreBounded) {
  Body b;
  // Sixty names are announced to overrun the 55 slots, and the first is 80 characters long to
  // overrun its buffer, which keeps 79 and a terminator. The flags alternate with the index, so a
  // flag stored against the wrong name would show.
  b.u8(0xFE).u16(60);
  for (int i = 0; i < 60; ++i) {
    const std::string name = i == 0 ? std::string(80, 'n') : "Skill" + std::to_string(i);
    b.u8(i % 2).u8(static_cast<uint8_t>(name.size()));
    for (char c : name) b.u8(static_cast<uint8_t>(c));
  }
  SkillNameTable.order[3] = 7;  // the order is left as it was
  HandleSkillsPacket(Packet(0x3A, b));
  EXPECT_EQ(SkillNameTable.count, 55);
  EXPECT_EQ(std::string(SkillNameTable.names[0]), std::string(79, 'n'));
  EXPECT_EQ(SkillNameTable.flags[0], 0);
  EXPECT_EQ(std::string(SkillNameTable.names[53]), "Skill53");
  EXPECT_EQ(SkillNameTable.flags[53], 1);
  EXPECT_EQ(std::string(SkillNameTable.names[54]), "Skill54");
  EXPECT_EQ(SkillNameTable.order[3], 7);
  // A cut list stores nothing.
  HandleSkillsPacket(Packet(0x3A, Body{}.u8(0xFE).u16(2).u8(0).u8(3).u8('a')));
  EXPECT_EQ(std::string(SkillNameTable.names[0]), std::string(79, 'n'));
  // The table is global, so it is emptied here for the tests that follow.
  SkillNameTable = SkillNames{};
}

// ---- war mode, death, fight -------------------------------------------------------------------

TEST_F(StatusPackets, WarModeKeepsTheEchoBytes) {
  CPlayerMobile* player = MakePlayer();
  HandleWarModePacket(Packet(0x72, Body{}.u8(1).u8(0).u8(0x32).u8(0)));
  EXPECT_EQ(player->warMode, 1);
  // The echo bytes start right after the war flag: 0x32 is the third byte of the body and so lands
  // at index 1. SetUp zeroed the array, so the value can only come from this packet.
  EXPECT_EQ(g_WarModeEchoBytes[1], 0x32);
}

TEST_F(StatusPackets, DeathScreenActions) {
  testsupport::PrepareShownMessages();
  CPlayerMobile* player = MakePlayer();
  player->warMode = 1;
  CItem* item = CreateItem(0x40000900, kPlainGraphic, 0);
  item->PlaceAt({int16_t(kCentreX), int16_t(kCentreY + 1), 0});
  item->AddOverheadText("hello", 0, 3, 0, false);
  ASSERT_EQ(item->CountOverheadTexts(), 1);

  WaitingBox = ShowMessageBox("note", nullptr, 0, 0, 0, 0);
  ASSERT_TRUE(HasModalBox());
  // -1 stands for no request yet, which tells an untouched value from the 0 that asks for peace.
  g_RequestedWarMode = -1;
  HandleDeathScreenPacket(Packet(0x2C, Body{}.u8(1)));
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(DeathFadeStep, 0);
  // Overhead texts are not disposable: the sweep leaves them, and action 1
  // does nothing more than close the box.
  EXPECT_EQ(item->CountOverheadTexts(), 1);
  EXPECT_EQ(g_RequestedWarMode, -1);

  ShowSystemMessage(0, 3, "before the death");
  ASSERT_NE(SystemMessageHead(), nullptr);
  // Action 0 is the death itself: it starts the fade, removes the overhead text that action 1
  // left, clears the system messages and asks for peace.
  HandleDeathScreenPacket(Packet(0x2C, Body{}.u8(0)));
  EXPECT_EQ(DeathFadeStep, 1);
  EXPECT_EQ(item->CountOverheadTexts(), 0);
  EXPECT_EQ(SystemMessageHead(), nullptr);
  EXPECT_EQ(g_RequestedWarMode, 0);  // peace is asked for
}

TEST_F(StatusPackets, FightNoticeAttackAndDamage) {
  CPlayerMobile* player = MakePlayer();
  CMobile* foe = MakeMobile(0x00000123);
  HandleFightNoticePacket(Packet(0x2F, Body{}.u8(0).u32(1).u32(foe->serial)));
  EXPECT_EQ(g_LastFightOpponent, foe->serial);
  HandleAttackedPacket(Packet(0x30, Body{}.u32(foe->serial)));
  EXPECT_EQ(player->combatant.Get(), foe);
  // The combatant is held through a handle, which reads as null once the foe is released, so no
  // code has to clear it.
  foe->Release();
  EXPECT_EQ(player->combatant.Get(), nullptr);
  HandleAttackedPacket(Packet(0x30, Body{}.u32(0x777)));
  EXPECT_EQ(player->combatant.Get(), nullptr);
  const size_t before = DamageNumberCount();
  // The foe 0x123 is already released at this point, and the packet still has to add a number.
  HandleDamagePacket(Packet(0x0B, Body{}.u32(0x123).u16(17)));
  ASSERT_EQ(DamageNumberCount(), before + 1);
  CGump* number = TopLevelHead();
  ASSERT_TRUE(number && number->IsDamageNumberGump());
  EXPECT_EQ(static_cast<CDamageNumberGump*>(number)->text, "17");
  EXPECT_EQ(static_cast<CDamageNumberGump*>(number)->hue, 33);
  delete number;
}

}  // namespace
