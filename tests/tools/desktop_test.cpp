// The desktop layout file: what each record makes the reader do, a save read
// back, the mended faults, the container restore queue on the frame clock
// and the single-window openers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/safe_write.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "platform/files.h"
#include "services/chat_window.h"
#include "services/gm_chat_window.h"
#include "services/gms_sock.h"
#include "services/messenger.h"
#include "services/messenger_gumps.h"
#include "tests/support/desktop_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "tests/view/world_input_fixture.h"
#include "tools/desktop.h"
#include "tools/options_gump.h"
#include "ui/cursor.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "windows/ability_book.h"
#include "windows/buff_icons.h"
#include "windows/container.h"
#include "windows/fighting_style.h"
#include "windows/icons.h"
#include "windows/item_props.h"
#include "windows/menu_bar.h"
#include "windows/skill_icon.h"
#include "windows/skills.h"
#include "windows/spellbook.h"
#include "windows/status.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "tests/support/process_helpers.h"

namespace {

using testdata::DesktopWriter;
using worldinput::Bytes;
using worldinput::kPlayer;
using worldinput::U32At;

// SetUp gives the player an item with serial kPack. The other serials have an object only in the
// cases that make one, and some records name them without it.
constexpr uint32_t kPack = 0x40000100, kBag = 0x40000101, kInner = 0x40000102;
constexpr uint32_t kBook = 0x40000103;

// An options window and a combat ability book as the factory would make
// them, for the rows whose real windows are built elsewhere.
class TestOptionsGump : public CGump {
 public:
  TestOptionsGump() : CGump(0, 0, 0, nullptr, 1, 100, 100) {}
  bool IsOptionsGump() const override { return true; }
};
class TestSpellbookGump : public CGump {
 public:
  // Links itself into the top-level list because the cases create it directly, without the
  // factory.
  explicit TestSpellbookGump(CItem* book) : CGump(0, 0, 0, book, 1, 100, 100) { Link(nullptr); }
  bool IsSpellbookGump() const override { return true; }
};
CGump* MakeOptions(const GumpCreateRequest&) { return new TestOptionsGump(); }

// True when a shown system message holds the text.
bool Shown(const std::string& text) {
  for (const std::string& m : testsupport::ShownMessages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// Returns the first match from the head of the top-level list, or null. Child gumps are not
// searched, and a second window of the same kind goes unnoticed, so cases that care about the
// number walk the list themselves.
template <typename Pred>
CGump* FindTop(Pred pred) {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (pred(g)) return g;
  return nullptr;
}

// A world with a player who wears a backpack, plus the shared state that desktop records write to.
// That state is global, so it is reset both before and after each case. The link captures what the
// client sends, which is how the cases see requests to the server.
class DesktopTest : public worldinput::WorldInputTest {
 protected:
  void SetUp() override {
    // A case that maximised the window would leave the next one's window so.
    platform::ResetDisplay();
    // The base fixture makes the player and the link used below, so it has to run before the
    // backpack is equipped and the link is cleared.
    WorldInputTest::SetUp();
    BuildSpellTable();
    testsupport::PrepareShownMessages();
    ResetDesktopState();
    RegisterGumpCreator(GumpFactoryRow::kOptions, &MakeOptions);
    testdata::RegisterSolidGumpArt(5000, 500, 400, 0x1111);
    testdata::RegisterSolidGumpArt(5001, 40, 20, 0x2222);
    pack = new CContainerItem(kPack, 0x0E75, 0);
    // Layer 21 is where the default layout's container record looks for the backpack, whatever
    // serial the file holds.
    ASSERT_TRUE(pack->EquipOnMobile(player, 21));
    // Drops whatever setting up has sent, so that a case counts its own packets alone.
    link->ClearReceived();
  }
  void TearDown() override {
    RegisterOptionsWindow();  // the real window's row again
    // Runs before the base TearDown, while the world it refers to still exists.
    ResetDesktopState();
    delete g_GMSSock;
    g_GMSSock = nullptr;
    // This end of the socket pair belongs to the fixture; -1 means that the case opened none.
    if (peer_ >= 0) ::close(peer_);
    g_GmChatPartner = {};
    WorldInputTest::TearDown();
  }
  static void ResetDesktopState() {
    ClearPendingContainerRestores();
    ReadDesktopRecords(DesktopWriter(0).Data());  // empties the pending records
    g_DesktopDefaultLayout = false;
    g_WindowPlacementPending = false;
    // An empty placement makes an opener use its default place, so a value left by an earlier case
    // would move the window.
    g_GmChatPlacement = g_MessengerWebPlacement = g_MessengerInboxPlacement = {};
    ChatWindowPlacement = {};
    // SaveDesktop writes nothing without a confirmed login; the file fixture turns the flag on for
    // its cases.
    g_LoginConfirmed = false;
    // The restore queue measures its waits on the frame clock, so every case starts from second 0.
    SetFrameTime(0, 0);
  }
  // Every top-level window except the world view closes; container windows
  // stay, as closing one lets go of the container's contents.
  static void CloseWindows() {
    for (CGump* g = g_TopLevelHead; g;) {
      // Read before the delete, after which g can no longer be followed.
      CGump* next = g->next;
      if (!g->IsWorldViewGump() && !g->IsContainerGump()) delete g;
      g = next;
    }
  }
  CContainerItem* Bag(uint32_t serial, CContainerItem* in) {
    auto* bag = new CContainerItem(serial, 0x0E76, 0);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(bag->AddToContainer(in, 50, 50, 0));
    return bag;
  }
  static CGump* ContainerWindow(CItem* item, int32_t x, int32_t y) {
    // Stands for the window the client would make when the server opens a container. Link(nullptr)
    // puts it among the top-level windows.
    auto* g = new CContainerGump(x, y, nullptr, item, 1, 100, 100, 9, false);
    g->Link(nullptr);
    return g;
  }
  // The messenger socket with a connected descriptor.
  void OpenMessengerSocket() {
    int fds[2];
    // A real connected pair makes the messenger count as open without any network. fds[0] goes to
    // the messenger socket, and fds[1] is kept open in peer_ until TearDown so that the connection
    // lasts through the case.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    g_GMSSock = new CGMSSock();
    g_GMSSock->Attach(fds[0]);
    peer_ = fds[1];
  }
  static std::vector<std::u16string> QueuedLines() {
    std::vector<std::u16string> lines;
    if (!g_GMSSock) return lines;
    std::u16string line;
    const auto bytes = g_GMSSock->QueuedBytes();
    // Reads the queue as little-endian UTF-16 with a zero unit ending each line: the bytes 37 00
    // 00 00 give the one line "7". A last line without its zero is left out, and an odd byte at
    // the end is not read.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const char16_t c = char16_t(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    return lines;
  }
  static std::u16string Line(int32_t code, std::u16string_view text) {
    std::u16string s;
    // Expected lines come from the client's own composer, so comparisons check which lines were
    // queued and not how a line is laid out.
    ComposeMessengerLine(&s, code, text);
    return s;
  }

 public:
  using WorldInputTest::Sent;
  // The use requests (0x06) sent since the last look.
  std::vector<uint32_t> UseRequests() {
    std::vector<uint32_t> out;
    // The serial follows the packet's id byte, hence offset 1.
    for (const Bytes& p : SentPackets(0x06)) out.push_back(U32At(p, 1));
    // Clears packets of every kind, not just 0x06. Status requests or other packets a case wants
    // to check must be read before this call.
    link->ClearReceived();
    return out;
  }
  // The status requests (0x34) by type.
  std::vector<uint8_t> StatusRequests() {
    std::vector<uint8_t> out;
    // The type is byte 5 of the packet. Nothing is cleared here, so a second call returns the same
    // requests again.
    for (const Bytes& p : SentPackets(0x34)) out.push_back(p[5]);
    return out;
  }


 protected:
  // Made afresh by SetUp for each case and worn by the player from then on.
  CContainerItem* pack = nullptr;
  int peer_ = -1;
  // The settings the cases change are saved into the working directory's
  // vl.cfg: a folder of the fixture's own, not wherever the binary runs.
  testsupport::ScopedWorkingDir workDir_;
};

// ---- one record of every tag ----------------------------------------------------------------

struct TagCase {
  // Names the row in failure traces and picks the values of the record that follows. The tag byte
  // in the file comes from write, so the two must agree.
  int tag;
  std::function<void(DesktopWriter&)> write;
  // The checks are plain lambdas outside the fixture class, so they get the fixture as an argument
  // and can use its public helpers alone.
  std::function<void(DesktopTest&)> check;
};

// Each row writes one record, reads the file and checks its effect. Some records open a window at
// once, some store a place for later, and others send a request and wait as pending records until
// the server answers. A tag 27 record after each payload shows that the reader consumed exactly
// the right number of bytes.
TEST_F(DesktopTest, EveryTagRead) {
  // Spell 5 is in the table, ability 2 and skill 3 too.
  ASSERT_STRNE(GetSpellName(5), "Bad Spell");
  // Larger than the 800 x 600 that tags 11 and 16 ask for, as a game size beyond the desktop would
  // be cut.
  platform::GetHeadlessDisplay()->SetDesktopSize(1024, 768);
  const TagCase cases[] = {
      {0, [](DesktopWriter& w) { w.Tag(0).Place(30, 40).U8(1); },
       [](DesktopTest& t) {
         // This window needs the server's answer, so the reader sends a request and keeps the
         // place and the minimised state in a pending record.
         EXPECT_EQ(t.UseRequests(), std::vector<uint32_t>{kPlayer | 0x80000000u});
         ASSERT_EQ(DesktopPendingRecords().size(), 1u);
         const DesktopPendingRecord& r = DesktopPendingRecords()[0];
         EXPECT_EQ(r.tag, 0);
         EXPECT_EQ(r.x, 30);
         EXPECT_EQ(r.y, 40);
         EXPECT_EQ(r.minimized, 1);
         EXPECT_TRUE(IsDesktopRestoring());
       }},
      {1, [](DesktopWriter& w) { w.Tag(1).Place(30, 40).U8(0); },
       [](DesktopTest& t) {
         CGump* s = FindTop([](CGump* g) { return g->IsStatusGump(); });
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->ownerSerial, kPlayer);
         EXPECT_EQ(s->x, 30);
         EXPECT_EQ(s->y, 40);
         EXPECT_EQ(s->minimized, 0);
         // Type 4 goes out with the status window, type 5 with the skills record of tag 4.
         EXPECT_EQ(t.StatusRequests(), std::vector<uint8_t>{4});
         EXPECT_FALSE(IsDesktopRestoring()) << "nothing queued";
       }},
      {2, [](DesktopWriter& w) { w.Tag(2).Place(50, 60).U8(0).U16(0).U16(350); },
       [](DesktopTest&) {
         CGump* j = FindTop([](CGump* g) { return g->IsJournalGump(); });
         ASSERT_NE(j, nullptr);
         EXPECT_EQ(j->x, 50);
         EXPECT_EQ(j->y, 60);
         EXPECT_EQ(j->height, 350);
       }},
      {3, [](DesktopWriter& w) { w.Tag(3).Place(70, 80).U32(kPack).U8(1); },
       [](DesktopTest&) {
         ASSERT_EQ(DesktopPendingRecords().size(), 1u);
         const DesktopPendingRecord& r = DesktopPendingRecords()[0];
         EXPECT_EQ(r.tag, 3);
         EXPECT_EQ(r.serial, kPack);
         EXPECT_EQ(r.minimized, 1);
         EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kPack});
         // The flag stays false while a container is still waiting in the queue.
         EXPECT_FALSE(g_DesktopRestoreDone);
       }},
      {4, [](DesktopWriter& w) { w.Tag(4).Place(10, 20).U8(0).U16(300).U16(420); },
       [](DesktopTest& t) {
         ASSERT_EQ(DesktopPendingRecords().size(), 1u);
         const DesktopPendingRecord& r = DesktopPendingRecords()[0];
         EXPECT_EQ(r.tag, 4);
         EXPECT_EQ(r.width, 300);
         EXPECT_EQ(r.height, 420);
         EXPECT_EQ(t.StatusRequests(), std::vector<uint8_t>{5});
         EXPECT_TRUE(IsSkillGumpRequested());
       }},
      {5, [](DesktopWriter& w) { w.Tag(5).Place(65536 + 15, 25).U8(0).U8(3).U32(kBook); },
       [](DesktopTest&) {
         ASSERT_EQ(DesktopPendingRecords().size(), 1u);
         const DesktopPendingRecord& r = DesktopPendingRecords()[0];
         EXPECT_EQ(r.tag, 5);
         // The file holds 65551, of which the low 16 bits are kept.
         EXPECT_EQ(r.x, 15) << "modulo 65536";
         EXPECT_EQ(r.page, 3);
         EXPECT_EQ(r.serial, kBook);
         // No object with this serial exists here; the record is queued all the same, because
         // presence is judged when the request is due.
         EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kBook});
       }},
      {6, [](DesktopWriter& w) { w.Tag(6).Place(40, 50).U8(0); },
       [](DesktopTest&) {
         CGump* o = FindTop([](CGump* g) { return g->IsOptionsGump(); });
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->x, 40);
         EXPECT_EQ(o->y, 50);
       }},
      {7, [](DesktopWriter& w) { w.Tag(7).Place(40, 50).U8(0); },
       [](DesktopTest&) {
         ASSERT_NE(g_FightingStyleGump, nullptr);
         EXPECT_EQ(g_FightingStyleGump->x, 40);
         EXPECT_EQ(g_FightingStyleGump->y, 50);
         EXPECT_EQ(g_FightingStyleGump->parent, nullptr);
       }},
      {8, [](DesktopWriter& w) { w.Tag(8).Place(40, 50).U8(4); },
       [](DesktopTest&) {
         auto* icon = static_cast<CSpellIconGump*>(FindTop([](CGump* g) { return g->IsSpellIconGump(); }));
         ASSERT_NE(icon, nullptr);
         // Tag 8 stores the spell number less one, so the 4 in the file means spell 5. Tag 24
         // stores the number itself: its 5 is spell 5 too.
         EXPECT_EQ(icon->spell, 5);
         EXPECT_EQ(icon->x, 40);
         EXPECT_EQ(icon->y, 50);
       }},
      {9, [](DesktopWriter& w) { w.Tag(9).Place(111, 222); },
       [](DesktopTest&) {
         EXPECT_EQ(g_TranslatedTextWindowX, 111);
         EXPECT_EQ(g_TranslatedTextWindowY, 222);
       }},
      {10, [](DesktopWriter& w) { w.Tag(10).Place(5, 6).I32(400).I32(300).I32(150).I32(90).I32(0).I32(1); },
       [](DesktopTest& t) {
         EXPECT_EQ(ChatWindowPlacement.x, 5);
         EXPECT_EQ(ChatWindowPlacement.width, 400);
         EXPECT_EQ(ChatWindowPlacement.userListWidth, 150);
         EXPECT_EQ(ChatWindowPlacement.lowerPaneHeight, 90);
         // Besides storing the placement, the record sends one 0xB5 packet.
         EXPECT_EQ(t.Sent(0xB5), 1u);
       }},
      {11, [](DesktopWriter& w) { w.Tag(11).Place(7, 9).Place(100, 120).I32(800).I32(600); },
       [](DesktopTest&) {
         EXPECT_EQ(GetScreenWidth(), 800);
         // The first pair in the record is the viewport offset, the second the window's position
         // on the desktop.
         EXPECT_EQ(ViewportOffset.x, 7);
         EXPECT_EQ(ViewportOffset.y, 9);
         int x = 0, y = 0;
         platform::GetDisplay().GetWindowPosition(x, y);
         EXPECT_EQ(x, 100);
         EXPECT_EQ(y, 120);
         EXPECT_FALSE(platform::GetDisplay().IsMaximized());
       }},
      {12, [](DesktopWriter& w) { w.Tag(12).Place(3, 4).I32(500).I32(400).I32(1).I32(1); },
       [](DesktopTest&) {
         EXPECT_EQ(g_GmChatPlacement.x, 3);
         EXPECT_EQ(g_GmChatPlacement.width, 500);
         EXPECT_EQ(g_GmChatPlacement.minimized, 1);
         EXPECT_EQ(g_GmChatGump, nullptr) << "only a GM's request opens it";
       }},
      {13, [](DesktopWriter& w) { w.Tag(13).Place(3, 4).I32(500).I32(400).I32(0).I32(1); },
       [](DesktopTest&) {
         EXPECT_EQ(g_MessengerWebPlacement.y, 4);
         EXPECT_EQ(g_MessengerWebGump, nullptr) << "no messenger connection";
       }},
      {14, [](DesktopWriter& w) { w.Tag(14).Place(3, 4).I32(500).I32(400).I32(0).I32(1); },
       [](DesktopTest&) {
         EXPECT_EQ(g_MessengerInboxPlacement.height, 400);
         EXPECT_EQ(g_MessengerInboxGump, nullptr) << "no messenger connection";
       }},
      {15, [](DesktopWriter& w) { w.Tag(15).Place(3, 4).U8(1); },
       [](DesktopTest&) {
         // Without the radar's art nothing opens; the record is still used up.
         EXPECT_EQ(FindTop([](CGump* g) { return g->IsRadarGump(); }), nullptr);
       }},
      {16, [](DesktopWriter& w) { w.Tag(16).Place(0, 0).Place(30, 40).I32(800).I32(600).U8(1); },
       [](DesktopTest&) {
         EXPECT_EQ(GetScreenWidth(), 800);
         EXPECT_EQ(GetScreenHeight(), 600);
         // Tag 16 has the fields of tag 11 and then one byte more for the maximised state.
         EXPECT_TRUE(platform::GetDisplay().IsMaximized());
         EXPECT_FALSE(g_WindowPlacementPending);
       }},
      {17, [](DesktopWriter& w) { w.Tag(17).Place(70, 80).U32(kPack).U8(0).U16(120).U16(140); },
       [](DesktopTest&) {
         ASSERT_EQ(DesktopPendingRecords().size(), 1u);
         const DesktopPendingRecord& r = DesktopPendingRecords()[0];
         EXPECT_EQ(r.tag, 17);
         // The same fields as tag 3, followed by a width and a height.
         EXPECT_EQ(r.width, 120);
         EXPECT_EQ(r.height, 140);
         EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kPack});
       }},
      {18, [](DesktopWriter& w) { w.Tag(18).Tag(9).Place(111, 222); },
       [](DesktopTest&) { EXPECT_NE(g_TranslatedTextWindowX, 111) << "reading ended"; }},
      {19, [](DesktopWriter& w) { w.Tag(19).Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}).Tag(9).Place(111, 222); },
       [](DesktopTest&) { EXPECT_EQ(g_TranslatedTextWindowX, 111) << "24 bytes skipped"; }},
      {20, [](DesktopWriter& w) { w.Tag(20).Place(40, 50).U8(3); },
       [](DesktopTest&) {
         auto* icon = static_cast<CSkillIconGump*>(FindTop([](CGump* g) { return g->IsSkillIconGump(); }));
         ASSERT_NE(icon, nullptr);
         EXPECT_EQ(icon->skill, 3);
         EXPECT_EQ(icon->x, 40);
       }},
      {21, [](DesktopWriter& w) { w.Tag(21).Place(40, 50).U8(2); },
       [](DesktopTest&) {
         auto* icon = static_cast<CAbilityIconGump*>(FindTop([](CGump* g) { return g->IsAbilityIconGump(); }));
         ASSERT_NE(icon, nullptr);
         EXPECT_EQ(icon->which, 2);
         EXPECT_EQ(icon->x, 40);
       }},
      {22, [](DesktopWriter& w) { w.Tag(22).Place(40, 65536 + 50).U8(0).U8(3); },
       [](DesktopTest&) {
         // The book opens only where its art exists.
         if (CGump* b = FindTop([](CGump* g) { return g->IsCombatAbilityBookGump(); })) {
           EXPECT_EQ(b->x, 40);
           EXPECT_EQ(b->y, 50);
           EXPECT_EQ(static_cast<CCombatAbilityBookGump*>(b)->leftPage, 3);
         }
       }},
      {23, [](DesktopWriter& w) { w.Tag(23).Place(40, 50); },
       [](DesktopTest&) {
         int32_t x = 0, y = 0;
         GetItemPropsRememberedPosition(x, y);
         EXPECT_EQ(x, 40);
         EXPECT_EQ(y, 50);
       }},
      {24, [](DesktopWriter& w) { w.Tag(24).Place(40, 50).I32(5); },
       [](DesktopTest&) {
         auto* icon = static_cast<CSpellIconGump*>(FindTop([](CGump* g) { return g->IsSpellIconGump(); }));
         ASSERT_NE(icon, nullptr);
         EXPECT_EQ(icon->spell, 5);
         EXPECT_EQ(icon->x, 40);
         EXPECT_EQ(icon->y, 50);
       }},
      {25, [](DesktopWriter& w) { w.Tag(25).Place(40, 50).U8(0); },
       [](DesktopTest&) {
         CGump* bar = MenuBarGump.Get();
         ASSERT_NE(bar, nullptr);
         EXPECT_EQ(bar->x, 40);
         EXPECT_EQ(bar->y, 50);
       }},
      {26, [](DesktopWriter& w) { w.Tag(26).Place(40, 50).U8(1); },
       [](DesktopTest&) {
         EXPECT_EQ(g_BuffIconsGumpX, 40);
         EXPECT_EQ(g_BuffIconsGumpY, 50);
         EXPECT_NE(g_BuffIconsGump, nullptr);
       }},
      {27, [](DesktopWriter& w) { w.Tag(27).Place(40, 50); },
       [](DesktopTest&) {
         int32_t x = 0, y = 0;
         GetTargetStatusPlace(x, y);
         EXPECT_EQ(x, 40);
         EXPECT_EQ(y, 50);
       }},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE("tag " + std::to_string(c.tag));
    // All rows share one SetUp, so each starts by undoing the last: a window left open would
    // satisfy the next FindTop.
    CloseWindows();
    ResetDesktopState();
    // Rows 11 and 16 change the game size, and widths are cut to the screen, so the size is set
    // back for each row.
    SetScreenResolution(640, 480);
    ViewportOffset = ViewportOffsetT{};
    // Rows 18 and 19 judge by this value whether the tag 9 record behind them was read; it must
    // not hold 111 from an earlier row.
    g_TranslatedTextWindowX = g_TranslatedTextWindowY = 0;
    SetSkillGumpRequested(0);
    link->ClearReceived();
    DesktopWriter w(kPlayer);
    c.write(w);
    // A following record shows the payload was read in full.
    w.Tag(27).Place(c.tag == 27 ? 40 : 7, c.tag == 27 ? 50 : 8);
    ReadDesktopRecords(w.Data());
    c.check(*this);
    // Tag 18 ends the reading, so the record behind it is not reached. Row 27 writes 40, 50 twice,
    // because the later record replaces the first and its check still has to find those values.
    if (c.tag != 18) {
      int32_t x = 0, y = 0;
      GetTargetStatusPlace(x, y);
      EXPECT_EQ(x, c.tag == 27 ? 40 : 7) << "the next record was read";
    }
  }
  // The resolution is shared with later cases, so the last row's size is not left behind.
  SetScreenResolution(640, 480);
}

// ---- a save read back ---------------------------------------------------------------------

TEST_F(DesktopTest, SavedWindowsComeBackAsTheyWere) {
  // Opens windows of many kinds at places that all differ, so a mix-up between records would show.
  // It then saves to bytes, closes the windows and reads the bytes back. Containers return in a
  // second stage, once the server has opened them.
  CGump* journal = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  ASSERT_NE(journal, nullptr);
  journal->Resize(journal->width, 360, 0);
  journal->x = 300, journal->y = 70;
  auto* status = new CStatusGump(player, 0);
  status->x = 20, status->y = 30;
  status->Link(nullptr);
  auto* style = new CFightingStyleGump(200, 100);
  style->Link(nullptr);
  auto* icon = new CSkillIconGump(150, 160, 7);
  icon->Link(nullptr);
  (new CSpellIconGump(170, 180, 5))->Link(nullptr);
  (new CAbilityIconGump(190, 200, 2))->Link(nullptr);
  CGump* options = OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
  ASSERT_NE(options, nullptr);
  options->x = 60, options->y = 80;
  options->Minimize();
  // Read after minimising, since the place saved is that of the minimised window, which may differ
  // from 60, 80.
  const int32_t optionsX = options->x, optionsY = options->y;
  CGump* book = OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0);
  // Null where the book's art is not registered; the checks on the book are then skipped.
  if (book) book->x = 90, book->y = 95, static_cast<CCombatAbilityBookGump*>(book)->leftPage = 5;
  ContainerWindow(pack, 380, 200);
  CContainerItem* bag = Bag(kBag, pack);
  ContainerWindow(bag, 420, 220);
  auto* spellbook = new CContainerItem(kBook, 0x0EFA, 0);
  ASSERT_TRUE(spellbook->AddToContainer(pack, 20, 20, 0));
  auto* bookWindow = new CSpellbookGump(250, 260, spellbook);
  bookWindow->leftPage = 3;
  OpenBuffIconsGump();
  // Set after opening, so the save has to carry these values and not the ones the window opened
  // with.
  g_BuffIconsGumpX = 12, g_BuffIconsGumpY = 34;
  const std::vector<uint8_t> saved = BuildDesktopBytes();

  // Container windows stay open through this. The queue below is therefore filled from the saved
  // records, not from any windows being missing.
  CloseWindows();
  ReadDesktopRecords(saved);
  journal = FindTop([](CGump* g) { return g->IsJournalGump(); });
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->x, 300);
  EXPECT_EQ(journal->y, 70);
  EXPECT_EQ(journal->height, 360);
  CGump* s = FindTop([](CGump* g) { return g->IsStatusGump(); });
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, 20);
  EXPECT_EQ(s->y, 30);
  ASSERT_NE(g_FightingStyleGump, nullptr);
  EXPECT_EQ(g_FightingStyleGump->x, 200);
  auto* i = static_cast<CSkillIconGump*>(FindTop([](CGump* g) { return g->IsSkillIconGump(); }));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->skill, 7);
  EXPECT_EQ(i->x, 150);
  auto* spellIcon = static_cast<CSpellIconGump*>(FindTop([](CGump* g) { return g->IsSpellIconGump(); }));
  ASSERT_NE(spellIcon, nullptr);
  EXPECT_EQ(spellIcon->spell, 5);
  EXPECT_EQ(spellIcon->x, 170);
  auto* abilityIcon =
      static_cast<CAbilityIconGump*>(FindTop([](CGump* g) { return g->IsAbilityIconGump(); }));
  ASSERT_NE(abilityIcon, nullptr);
  EXPECT_EQ(abilityIcon->which, 2);
  EXPECT_EQ(abilityIcon->y, 200);
  options = FindTop([](CGump* g) { return g->IsOptionsGump(); });
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->minimized, 1);
  EXPECT_EQ(options->x, optionsX);
  EXPECT_EQ(options->y, optionsY);
  if (book) {
    book = FindTop([](CGump* g) { return g->IsCombatAbilityBookGump(); });
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->x, 90);
    EXPECT_EQ(static_cast<CCombatAbilityBookGump*>(book)->leftPage, 5);
  }
  ASSERT_NE(g_BuffIconsGump, nullptr);
  EXPECT_EQ(g_BuffIconsGumpX, 12);
  // Both bags and the book wait for the server, depth by depth, front first.
  EXPECT_EQ(PendingContainerRestores(), (std::vector<uint32_t>{kPack, kBook, kBag}));
  // New windows at 0, 0 stand for the ones the server's answers would open. PlaceRestoredContainer
  // finds the pending record by serial and moves the window to the saved place.
  CGump* packWindow = ContainerWindow(pack, 0, 0);
  CGump* bagWindow = ContainerWindow(bag, 0, 0);
  EXPECT_TRUE(PlaceRestoredContainer(kPack, packWindow, nullptr));
  EXPECT_TRUE(PlaceRestoredContainer(kBag, bagWindow, nullptr));
  EXPECT_EQ(packWindow->x, 380);
  EXPECT_EQ(packWindow->y, 200);
  EXPECT_EQ(bagWindow->x, 420);
  // The spellbook keeps its page in its pending record.
  EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kBook});
  const auto pending = DesktopPendingRecords();
  auto bookRecord = std::find_if(pending.begin(), pending.end(),
                                 [](const DesktopPendingRecord& r) { return r.tag == 5; });
  ASSERT_NE(bookRecord, pending.end());
  EXPECT_EQ(bookRecord->page, 3);
  // A spellbook goes in the last argument with the container window null; the pack and the bag
  // above are passed the other way round.
  CGump* newBook = new TestSpellbookGump(spellbook);
  EXPECT_TRUE(PlaceRestoredContainer(kBook, nullptr, newBook));
  EXPECT_EQ(newBook->x, 250);
  EXPECT_EQ(newBook->y, 260);
  // Taking the last waiting entry out of the queue is what marks the restoring as done.
  EXPECT_TRUE(g_DesktopRestoreDone);
  EXPECT_TRUE(RestoredBackpackOpened());
}

// A book comes back at the spread the player left it on; the file keeps
// the spread the book shows, and a page no book has leaves its index.
TEST_F(DesktopTest, BooksComeBackAtTheirCurrentPage) {
  // The book opens only where its art exists. Registering the art here lets this case insist on
  // the window.
  testdata::RegisterSolidGumpArt(CCombatAbilityBookGump::kArt, 400, 250, 0x3333);
  CGump* opened = OpenGumpByArtId(nullptr, CCombatAbilityBookGump::kArt, nullptr, 0, 0);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->IsCombatAbilityBookGump());
  auto* combat = static_cast<CCombatAbilityBookGump*>(opened);
  combat->x = 90, combat->y = 95;
  combat->NextSpread();
  combat->NextSpread();
  combat->NextSpread();  // an ability's own spread
  // The case depends on three turns ending at left page 7; if the book's spreads change, it stops
  // here and not at a misleading later check.
  ASSERT_EQ(combat->leftPage, 7);
  ContainerWindow(pack, 380, 200);  // the depth pass reaches the pack's contents through it
  auto* item = new CContainerItem(kBook, 0x0EFA, 0);
  ASSERT_TRUE(item->AddToContainer(pack, 20, 20, 0));
  auto* spellbook = new CSpellbookGump(250, 260, item);
  spellbook->leftPage = 3;
  const std::vector<uint8_t> saved = BuildDesktopBytes();

  CloseWindows();
  ReadDesktopRecords(saved);
  auto* back = static_cast<CCombatAbilityBookGump*>(
      FindTop([](CGump* g) { return g->IsCombatAbilityBookGump(); }));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->x, 90);
  EXPECT_EQ(back->leftPage, 7);
  const auto pending = DesktopPendingRecords();
  const auto book = std::find_if(pending.begin(), pending.end(),
                                 [](const DesktopPendingRecord& r) { return r.tag == 5; });
  ASSERT_NE(book, pending.end());
  EXPECT_EQ(book->page, 3);

  struct Case {
    uint8_t page;
    int32_t shown;
  };
  // Odd pages up to 63 are the left pages of real spreads and are kept. 0 and 4 are even, 64 is
  // even and past the end, and 201 is odd but too high; all four fall back to page 1, the index.
  const Case cases[] = {{1, 1}, {5, 5}, {63, 63}, {0, 1}, {4, 1}, {64, 1}, {201, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.page));
    CloseWindows();
    ReadDesktopRecords(DesktopWriter(kPlayer).Tag(22).Place(40, 50).U8(0).U8(c.page).Data());
    auto* read = static_cast<CCombatAbilityBookGump*>(
        FindTop([](CGump* g) { return g->IsCombatAbilityBookGump(); }));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->leftPage, c.shown);
  }
}

// The save walks down from the backpack through containers that have windows. The inner bag can't
// be reached that way, so its window leaves no record even though it is open.
TEST_F(DesktopTest, ANestedBagWhoseParentWindowClosedIsNotSaved) {
  CContainerItem* bag = Bag(kBag, pack);
  CContainerItem* inner = Bag(kInner, bag);
  ContainerWindow(pack, 10, 10);
  ContainerWindow(inner, 30, 30);  // the bag between them has no window
  ReadDesktopRecords(BuildDesktopBytes());
  EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kPack});
}

// ---- edges of the reading ------------------------------------------------------------------

TEST_F(DesktopTest, AFileEndingAfterTheSerialPlacesTheBuffIcons) {
  // Cleared first, so the 10 and 450 below can only come from the reading: they are the default
  // place when the file holds no record for the buff icons.
  g_BuffIconsGumpX = g_BuffIconsGumpY = 0;
  ReadDesktopRecords(DesktopWriter(kPlayer).Data());
  EXPECT_EQ(g_BuffIconsGumpX, 10);
  EXPECT_EQ(g_BuffIconsGumpY, 450);
  EXPECT_FALSE(IsDesktopRestoring());
  // Even fewer bytes than the serial read as nothing.
  ReadDesktopRecords(std::vector<uint8_t>{1, 2});
  EXPECT_EQ(g_BuffIconsGumpY, 450);
}

// Records carry no length, so the reader can't step over a tag it does not know. Tag 27 is the
// highest; the valid tag 9 record behind the 28 stays unread.
TEST_F(DesktopTest, ATagAbove27EndsTheReading) {
  g_TranslatedTextWindowX = 0;
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(28).Tag(9).Place(5, 5).Data());
  EXPECT_EQ(g_TranslatedTextWindowX, 0);
}

TEST_F(DesktopTest, ARecordCutShortIsNotActedOn) {
  g_TranslatedTextWindowX = 0;
  DesktopWriter w(kPlayer);
  w.Tag(9).I32(77).U16(5);  // y has two of its four bytes
  ReadDesktopRecords(w.Data());
  // x was complete in the file, yet it is not applied: a record takes effect as a whole or not at
  // all.
  EXPECT_EQ(g_TranslatedTextWindowX, 0);
  // A journal record without its height opens no journal.
  DesktopWriter j(kPlayer);
  // The place, the minimised byte and the first 16-bit value are there; the second one, the
  // height, is missing.
  j.Tag(2).Place(10, 10).U8(0).U16(0);
  ReadDesktopRecords(j.Data());
  EXPECT_EQ(FindTop([](CGump* g) { return g->IsJournalGump(); }), nullptr);
}

TEST_F(DesktopTest, AZeroOrNegativeGameSizeKeepsTheCurrentOne) {
  SetScreenResolution(800, 600);
  // One size is zero and the other negative, which covers both kinds of bad value in one record.
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(16).Place(0, 0).Place(0, 0).I32(0).I32(-5).U8(0).Data());
  EXPECT_EQ(GetScreenWidth(), 800);
  EXPECT_EQ(GetScreenHeight(), 600);
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(11).Place(0, 0).Place(0, 0).I32(-1).I32(480).Data());
  // Here the height of 480 is valid, but the negative width still leaves the current width alone.
  EXPECT_EQ(GetScreenWidth(), 800);
  // A size beyond the desktop is cut to it.
  platform::GetHeadlessDisplay()->SetDesktopSize(700, 500);
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(16).Place(0, 0).Place(0, 0).I32(800).I32(600).U8(0).Data());
  // 800 does not fit a 700-pixel desktop. The result is 640 and not 700, so the game size drops to
  // one that fits instead of matching the desktop exactly.
  EXPECT_EQ(GetScreenWidth(), 640);
  platform::GetHeadlessDisplay()->SetDesktopSize(1024, 768);
  SetScreenResolution(640, 480);
}

TEST_F(DesktopTest, UnknownSpellSkillAndAbilityIdsOpenNoIcon) {
  DesktopWriter w(kPlayer);
  w.Tag(24).Place(1, 1).I32(99999);
  // Stored less one, so this asks for spell 251.
  w.Tag(8).Place(1, 1).U8(250);
  // Skills count from 0, which makes kSkillCount the lowest value that must be refused.
  w.Tag(20).Place(1, 1).U8(kSkillCount);
  // 0 and 200 lie on either side of the valid ability numbers.
  w.Tag(21).Place(1, 1).U8(0);
  w.Tag(21).Place(1, 1).U8(200);
  w.Tag(9).Place(66, 66);
  ReadDesktopRecords(w.Data());
  EXPECT_EQ(FindTop([](CGump* g) { return g->IsSpellIconGump(); }), nullptr);
  EXPECT_EQ(FindTop([](CGump* g) { return g->IsAbilityIconGump(); }), nullptr);
  EXPECT_EQ(FindTop([](CGump* g) { return g->IsSkillIconGump(); }), nullptr);
  EXPECT_EQ(g_TranslatedTextWindowX, 66) << "the dropped records were still read";
}

TEST_F(DesktopTest, AFileOpensAtMostAHundredIconsAndOneStatusWindow) {
  DesktopWriter w(kPlayer);
  // Fifty more than the reader will open from one file, and the status records come after all of
  // them, so they also show that reading goes on beyond the limit.
  for (int i = 0; i < 150; ++i) w.Tag(20).Place(i, i).U8(1);
  w.Tag(1).Place(10, 10).U8(0).Tag(1).Place(30, 30).U8(0);
  ReadDesktopRecords(w.Data());
  int icons = 0, bars = 0;
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    icons += g->IsSkillIconGump() ? 1 : 0;
    bars += g->IsStatusGump() ? 1 : 0;
  }
  EXPECT_EQ(icons, 100);
  EXPECT_EQ(bars, 1);
  // Of two status records the later one decides the place: 30, not 10.
  EXPECT_EQ(FindTop([](CGump* g) { return g->IsStatusGump(); })->x, 30);
}

// The record gives the window one place: the bar opens there, and so does
// the full window it opens into, wherever the pointer happened to be.
TEST_F(DesktopTest, AMinimisedStatusRecordOpensTheFullWindowWhereItsBarWas) {
  // Far from the record's 30, 40, so a window that opened at the pointer would fail the checks.
  OnMouseMove(600, 440);
  DesktopWriter w(kPlayer);
  w.Tag(1).Place(30, 40).U8(1);
  ReadDesktopRecords(w.Data());
  auto* s = static_cast<CStatusGump*>(FindTop([](CGump* g) { return g->IsStatusGump(); }));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsBarForm());
  EXPECT_EQ(s->x, 30);
  EXPECT_EQ(s->y, 40);
  s->Restore();
  EXPECT_FALSE(s->IsBarForm());
  EXPECT_EQ(s->x, 30);
  EXPECT_EQ(s->y, 40);
}

TEST_F(DesktopTest, OversizedWidthsAreCutToTheScreenAndRaisedToTheMinimum) {
  DesktopWriter w(kPlayer);
  // 60000 and 99999 are larger than the screen, while 10 and -3 are below what the windows accept.
  // The first kind must come back as the screen's size, the second as the window's own minimum:
  // 300 for the skills, 200 for the chat.
  w.Tag(2).Place(0, 0).U8(0).U16(60000).U16(60000);
  w.Tag(4).Place(0, 0).U8(0).U16(60000).U16(10);
  w.Tag(10).Place(0, 0).I32(100000).I32(-3).I32(0).I32(0).I32(0).I32(0);
  w.Tag(12).Place(0, 0).I32(99999).I32(99999).I32(0).I32(0);
  ReadDesktopRecords(w.Data());
  CGump* journal = FindTop([](CGump* g) { return g->IsJournalGump(); });
  ASSERT_NE(journal, nullptr);
  EXPECT_LE(journal->height, GetScreenHeight());
  DesktopPendingRecord skills;
  // The skills window waits for the server, so its size is checked in the pending record and not
  // on a window.
  ASSERT_TRUE(TakeDesktopPendingRecord(4, skills));
  EXPECT_EQ(skills.width, GetScreenWidth());
  EXPECT_EQ(skills.height, 300) << "raised to the window's minimum";
  EXPECT_EQ(ChatWindowPlacement.width, GetScreenWidth());
  EXPECT_EQ(ChatWindowPlacement.height, 200);
  EXPECT_EQ(g_GmChatPlacement.width, GetScreenWidth());
  EXPECT_EQ(g_GmChatPlacement.height, GetScreenHeight());
}

TEST_F(DesktopTest, The51stPendingRecordLeavesItsWindowToTheServer) {
  // The list holds at most kMaxDesktopPendingRecords. Once it is full, further records are not
  // added and the older ones stay: the last serial kept is number 49 counted from 0, the fiftieth
  // record.
  DesktopWriter w(kPlayer);
  std::vector<CContainerItem*> bags;
  for (uint32_t i = 0; i < 51; ++i) {
    bags.push_back(Bag(0x40000200 + i, pack));
    w.Tag(3).Place(int32_t(i), 0).U32(0x40000200 + i).U8(0);
  }
  ReadDesktopRecords(w.Data());
  EXPECT_EQ(DesktopPendingRecords().size(), kMaxDesktopPendingRecords);
  EXPECT_EQ(DesktopPendingRecords().back().serial, 0x40000200u + 49);
}

// Taking removes the first record with the given tag and leaves the others in file order. The tag
// 0 record between the two of tag 4 is passed over and is still there at the end.
TEST_F(DesktopTest, PendingRecordsAreTakenByTagFirstToLast) {
  DesktopWriter w(kPlayer);
  w.Tag(4).Place(1, 1).U8(0).U16(300).U16(300);
  w.Tag(0).Place(5, 6).U8(0);
  w.Tag(4).Place(2, 2).U8(0).U16(300).U16(300);
  ReadDesktopRecords(w.Data());
  DesktopPendingRecord r;
  ASSERT_TRUE(TakeDesktopPendingRecord(4, r));
  EXPECT_EQ(r.x, 1);
  ASSERT_TRUE(TakeDesktopPendingRecord(4, r));
  EXPECT_EQ(r.x, 2);
  EXPECT_FALSE(TakeDesktopPendingRecord(4, r));
  ASSERT_TRUE(TakeDesktopPendingRecord(0, r));
  EXPECT_EQ(r.y, 6);
}

// ---- files ---------------------------------------------------------------------------------

class DesktopFileTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    FileManager::shutdown();
    // The base fixture clears this flag, and without it SaveDesktop would write nothing.
    g_LoginConfirmed = true;
  }
  void TearDown() override {
    SetCurrentShardName("");
    // An empty first character is enough to make the fixed-size name fields read as empty, as the
    // slot-file case needs.
    g_Config.playerName[0] = '\0';
    g_Config.acctId[0] = '\0';
    SetChosenCharacter("", 0);
    FileManager::shutdown();
    FullScreenFlag = false;
    // A handler set by a case captures that case's local variable by reference, so it must not
    // stay registered afterwards.
    SetToggleFullScreenHandler(nullptr);
    DesktopTest::TearDown();
  }
  static void ChooseCharacter() {
    // Account, shard and character name make up the folder of the saved file:
    // Desktop/acct/Shard/Hero.
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
  }
  // Falls back to the working directory, which is the fixture's own folder, when no root has been
  // set.
  static std::string Root() { return FileManager::getRootDir() ? FileManager::getRootDir() : "."; }
  login_test::ConfigSandbox sandbox;
};

TEST_F(DesktopFileTest, TheCharactersFileIsWrittenWholeAndReadBack) {
  ChooseCharacter();
  CGump* journal = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
  ASSERT_NE(journal, nullptr);
  journal->x = 222, journal->y = 111;
  SaveDesktop();
  const std::string path = Root() + "/Desktop/acct/Shard/Hero/desktop.vls";
  const auto bytes = platform::ReadWholeFile(path, 1 << 20);
  ASSERT_TRUE(bytes.has_value());
  // The file must hold exactly what the builder produces for the windows still open.
  EXPECT_EQ(*bytes, BuildDesktopBytes());
  // A save that finished leaves no temporary file next to the real one.
  for (const auto& name : platform::ListDirectory(Root() + "/Desktop/acct/Shard/Hero"))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  CloseWindows();
  RestoreDesktop();
  // The character's own file was found, so the default layout was not used.
  EXPECT_FALSE(g_DesktopDefaultLayout);
  journal = FindTop([](CGump* g) { return g->IsJournalGump(); });
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->x, 222);
}

TEST_F(DesktopFileTest, NothingIsSavedBeforeTheWorld) {
  ChooseCharacter();
  // SetUp turned this on; it is the one condition missing here, as the names that form the path
  // are all set.
  g_LoginConfirmed = false;
  SaveDesktop();
  EXPECT_FALSE(platform::FileExists(Root() + "/Desktop/acct/Shard/Hero/desktop.vls"));
}

TEST_F(DesktopFileTest, AnUnwritableFolderIsReportedAndTheOldFileStays) {
  ChooseCharacter();
  const std::string folder = Root() + "/Desktop/acct/Shard/Hero";
  ASSERT_TRUE(platform::MakeDirectories(folder));
  const std::vector<uint8_t> old{1, 2, 3, 4};
  // An earlier layout whose four bytes must come through the failed save untouched.
  ASSERT_TRUE(SafeRewriteFile(folder + "/desktop.vls", std::span<const uint8_t>(old)));
  // chmod needs the folder's actual location on disk, so the path is resolved first.
  const std::string real = platform::ResolvePath(folder);
  // Without write permission on the folder no new file can be created in it, while the old one can
  // still be read.
  ASSERT_EQ(::chmod(real.c_str(), 0555), 0);
  testsupport::PrepareShownMessages();
  SaveDesktop();
  ::chmod(real.c_str(), 0755);
  // Root ignores permission bits, so for root the save may succeed. The checks then run only if a
  // message shows that it failed.
  if (::geteuid() != 0 || !testsupport::ShownMessages().empty()) {
    EXPECT_TRUE(Shown("Could not open file for writing: "));
    EXPECT_EQ(platform::ReadWholeFile(folder + "/desktop.vls", 100), old);
  }
  // A folder that cannot be made: a file stands where it should be.
  SetCurrentShardName("Blocked");
  ASSERT_TRUE(platform::MakeDirectories(Root() + "/Desktop/acct"));
  // A plain file now has the shard folder's name, so Blocked/Hero can't be created below it.
  ASSERT_TRUE(SafeRewriteFile(Root() + "/Desktop/acct/Blocked", std::string_view("x")));
  testsupport::PrepareShownMessages();
  SaveDesktop();
  EXPECT_TRUE(Shown("Could not create directory: "));
  EXPECT_TRUE(InWorldFlag) << "the client goes on";
}

TEST_F(DesktopFileTest, WithoutNamesTheSlotFileIsWrittenAndTheDefaultRead) {
  // With no names to form a folder, the character slot chooses the file. Slots count from 0 and
  // file names from 1, so slot 2 writes desktop.vl3.
  SetChosenCharacter("", 2);
  SaveDesktop();
  EXPECT_TRUE(platform::FileExists("desktop.vl3"));
  // The default layout names the backpack whatever serial it holds.
  DesktopWriter w(0);
  // No object has serial 0x12345; the queue must hold kPack instead.
  w.Tag(3).Place(380, 300).U32(0x12345).U8(0);
  ASSERT_TRUE(SafeRewriteFile(Root() + "/desktop.nwb", std::span<const uint8_t>(w.Data())));
  bool toggled = false;
  FullScreenFlag = true;
  SetToggleFullScreenHandler([&] { toggled = true; });
  // Turned off first, so that finding it on afterwards shows the restore did it.
  SetBoolOption(u"NewbieDesktop", false);
  RestoreDesktop();
  EXPECT_TRUE(g_DesktopDefaultLayout);
  EXPECT_TRUE(GetBoolOption(u"NewbieDesktop"));
  EXPECT_TRUE(toggled) << "a full-screen client switches to windowed";
  EXPECT_EQ(PendingContainerRestores(), std::vector<uint32_t>{kPack});
  // Without a backpack the record is dropped.
  FullScreenFlag = false;
  ClearPendingContainerRestores();
  pack->RemoveFromWorld();
  // The layer is emptied as well, so looking for the backpack on the player finds nothing.
  player->layers[21] = nullptr;
  RestoreDesktop();
  EXPECT_TRUE(PendingContainerRestores().empty());
  EXPECT_TRUE(DesktopPendingRecords().empty());
}

// ---- the restore queue ------------------------------------------------------------------------

TEST_F(DesktopTest, ContainersAreAskedForThreeSecondsApart) {
  CContainerItem* bag = Bag(kBag, pack);
  // Three containers, each inside the last, so the order of the requests matters: an outer one
  // must be asked for before what it holds.
  Bag(kInner, bag);
  DesktopWriter w(kPlayer);
  for (uint32_t s : {kPack, kBag, kInner}) w.Tag(3).Place(10, 10).U32(s).U8(0);
  SetFrameTime(0, 100);
  ReadDesktopRecords(w.Data());
  std::vector<uint32_t> asked;
  std::vector<int64_t> when;
  // The clock moves in single seconds from 100, with one call per second as a frame loop would
  // make. The limit of 120 ends the loop even if the queue never finishes.
  for (int64_t sec = 100; sec <= 120; ++sec) {
    SetFrameTime(0, sec);
    RequestNextPendingContainer();
    // UseRequests also clears the link, so a request is counted in the second it was sent and not
    // again.
    for (uint32_t s : UseRequests()) {
      asked.push_back(s);
      when.push_back(sec);
      // The server opens each window it is asked for.
      PlaceRestoredContainer(s, ContainerWindow(FindObjectBySerial(s), 0, 0), nullptr);
    }
    if (g_DesktopRestoreDone) break;
  }
  EXPECT_EQ(asked, (std::vector<uint32_t>{kPack, kBag, kInner}));
  ASSERT_EQ(when.size(), 3u);
  // Checked as a minimum, because the rule is a shortest wait between requests and not an exact
  // time.
  EXPECT_GE(when[1] - when[0], 3);
  EXPECT_GE(when[2] - when[1], 3);
  EXPECT_TRUE(g_DesktopRestoreDone);
}

TEST_F(DesktopTest, AContainerNeverOpenedIsAskedForUntilItLeavesThePlayer) {
  CContainerItem* bag = Bag(kBag, pack);
  SetFrameTime(0, 0);
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(3).Place(1, 1).U32(kBag).U8(0).Data());
  // Steps of exactly three seconds give one request each. The container is never opened, so it
  // stays in the queue and is asked for again.
  for (int64_t sec = 3; sec <= 9; sec += 3) {
    SetFrameTime(0, sec);
    RequestNextPendingContainer();
    EXPECT_EQ(UseRequests(), std::vector<uint32_t>{kBag}) << sec;
  }
  // Dropped on the ground: no longer inside the player.
  bag->RemoveFromWorld();
  // The next due call finds the bag outside the player, sends nothing and drops it from the queue.
  SetFrameTime(0, 12);
  RequestNextPendingContainer();
  EXPECT_TRUE(UseRequests().empty());
  EXPECT_TRUE(PendingContainerRestores().empty());
  EXPECT_FALSE(g_DesktopRestoreDone) << "an empty queue leaves the flag as it was";
}

// Two ways of abandoning a restore. Clearing takes effect at once, and the later call has nothing
// to ask for. Leaving the world is noticed by the request call itself, which empties the queue
// without sending. Both set the done flag, so nothing goes on waiting for windows that will not
// come.
TEST_F(DesktopTest, KillGumpOpenAndLeavingTheWorldEmptyTheQueue) {
  SetFrameTime(0, 0);
  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(3).Place(1, 1).U32(kPack).U8(0).Data());
  ClearPendingContainerRestores();
  EXPECT_TRUE(g_DesktopRestoreDone);
  // Well past the three-second wait, so silence means an empty queue and not a request that is not
  // yet due.
  SetFrameTime(0, 10);
  RequestNextPendingContainer();
  EXPECT_TRUE(UseRequests().empty());

  ReadDesktopRecords(DesktopWriter(kPlayer).Tag(3).Place(1, 1).U32(kPack).U8(0).Data());
  InWorldFlag = false;
  SetFrameTime(0, 20);
  RequestNextPendingContainer();
  InWorldFlag = true;
  EXPECT_TRUE(UseRequests().empty());
  EXPECT_TRUE(PendingContainerRestores().empty());
  EXPECT_TRUE(g_DesktopRestoreDone);
}

TEST_F(DesktopTest, PlaceRestoredContainerSetsPlacePageAndMinimisedOnScreen) {
  // x of 5000 lies far off the screen; the minimised byte is 1 and the page is 2, so one record
  // covers all three values.
  ReadDesktopRecords(
      DesktopWriter(kPlayer).Tag(5).Place(5000, 30).U8(1).U8(2).U32(kPack).Data());
  CGump* window = ContainerWindow(pack, 0, 0);
  // A serial that is not queued is refused and leaves the waiting entry in place for the next
  // call.
  EXPECT_FALSE(PlaceRestoredContainer(0x40000999, window, nullptr)) << "not waiting";
  EXPECT_TRUE(PlaceRestoredContainer(kPack, window, nullptr));
  EXPECT_EQ(window->page, 2);
  EXPECT_EQ(window->minimized, 1);
  // The place is brought back within the screen when the window is placed, not when the record is
  // read.
  EXPECT_LE(window->x, GetScreenWidth());
  EXPECT_GE(window->x, 0);
  EXPECT_FALSE(PlaceRestoredContainer(kPack, window, nullptr)) << "asked for once";
}

// ---- the openers ----------------------------------------------------------------------------

TEST_F(DesktopTest, GmChatOpensOnlyWithAnOpenSocketAndAnnouncesTwice) {
  // The socket object exists but has no descriptor, which must count as closed: no window and no
  // queued line.
  g_GMSSock = new CGMSSock();  // no descriptor
  OpenGmChatWindow();
  EXPECT_EQ(g_GmChatGump, nullptr);
  EXPECT_TRUE(QueuedLines().empty());
  delete g_GMSSock;
  g_GMSSock = nullptr;

  OpenMessengerSocket();
  // The partner's number and name form the announcement's text, "7 GM Ann".
  g_GmChatPartner = {7, u"GM Ann"};
  OpenGmChatWindow();
  ASSERT_NE(g_GmChatGump, nullptr);
  EXPECT_EQ(g_GmChatGump->x, 0);
  // The placement was emptied by the reset, so the window opens at 0 with the full width of the
  // 640-pixel screen.
  EXPECT_EQ(g_GmChatGump->width, 640);
  const std::u16string announce = Line(10, u"7 GM Ann");
  const auto lines = QueuedLines();
  // Opening queues the same announcement twice; counting matches lets other lines stand between
  // them.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), announce), 2);
  // A second call brings the same window forward.
  CGump* first = g_GmChatGump;
  OpenGmChatWindow();
  EXPECT_EQ(g_GmChatGump, first);
}

TEST_F(DesktopTest, WebWindowAsksForTheStartPage) {
  OpenMessengerSocket();
  // Place, size and minimised state, in that order, as a desktop record would have left them.
  g_MessengerWebPlacement = {30, 40, 500, 300, 0};
  OpenMessengerWebWindow();
  ASSERT_NE(g_MessengerWebGump, nullptr);
  EXPECT_EQ(g_MessengerWebGump->x, 30);
  const auto lines = QueuedLines();
  ASSERT_FALSE(lines.empty());
  // The request for the page is the last line queued; lines before it are allowed.
  EXPECT_EQ(lines.back(), Line(1, kMessengerStartPage));
}

TEST_F(DesktopTest, InboxAsksForTheListFirstAndRestoresAMinimisedInbox) {
  OpenMessengerSocket();
  OpenMessengerInbox();
  ASSERT_NE(g_MessengerInboxGump, nullptr);
  // With no stored placement the inbox falls back to 120, 90.
  EXPECT_EQ(g_MessengerInboxGump->x, 120);
  EXPECT_EQ(g_MessengerInboxGump->y, 90);
  ASSERT_FALSE(QueuedLines().empty());
  // The request for the list has to be the first line queued, so it is compared with the front.
  EXPECT_EQ(QueuedLines().front(), Line(9, u""));
  g_MessengerInboxGump->Minimize();
  // Opening again while the inbox is minimised restores the window that already exists.
  OpenMessengerInbox();
  EXPECT_EQ(g_MessengerInboxGump->minimized, 0);
}

TEST_F(DesktopTest, ToggleBuffIconsTwiceLeavesNoWindow) {
  ToggleBuffIconsGump();
  EXPECT_NE(g_BuffIconsGump, nullptr);
  // The second call must close the window and also clear the global pointer, or later code would
  // follow a deleted gump.
  ToggleBuffIconsGump();
  EXPECT_EQ(g_BuffIconsGump, nullptr);
}

}  // namespace
