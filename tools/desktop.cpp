// The desktop layout file: SaveDesktop writes the player's windows per
// character, RestoreDesktop reads them back on entering the world.
#include "tools/desktop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/options.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "platform/display.h"
#include "platform/files.h"
#include "services/chat.h"
#include "services/chat_window.h"
#include "services/gm_chat_window.h"
#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger.h"
#include "services/messenger_gumps.h"
#include "tools/macros.h"
#include "ui/factory.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/screen.h"
#include "view/speech.h"
#include "windows/buff_icons.h"
#include "windows/fighting_style.h"
#include "windows/game_windows.h"
#include "windows/icons.h"
#include "windows/item_props.h"
#include "windows/menu_bar.h"
#include "windows/object_windows.h"
#include "windows/paperdoll.h"
#include "windows/skill_gump.h"
#include "windows/skill_icon.h"
#include "windows/skills.h"
#include "windows/status.h"
#include "world/abilities.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/timers.h"
#include "world/world_objects.h"

// Turns the open windows into a byte list and back. The list is the player's serial followed by
// records, a tag byte and then a payload whose length depends on the tag. SaveDesktop walks the
// top-level window list to build it; RestoreDesktop picks a source and feeds it to
// ReadDesktopRecords, which acts on one record at a time. Windows that need an answer from the
// server are not made at once: their place goes into a pending record, and container serials also
// join a queue. RequestNextPendingContainer asks for the front of that queue, and
// PlaceRestoredContainer moves the window once it arrives.
bool g_WindowPlacementPending = false;
// RestoreDesktop sets this before it reads the records, because ReadContainerRecord then replaces
// the serials in the file with the player's own backpack.
bool g_DesktopDefaultLayout = false;
// These three placements have two sources: tags 12 to 14 in the file, and the live window each
// time the layout is saved. The openers below read them, so a window opened later in the session
// takes the place last stored.
RememberedWindowPlacement g_GmChatPlacement;
RememberedWindowPlacement g_MessengerWebPlacement;
RememberedWindowPlacement g_MessengerInboxPlacement;
int32_t g_TranslatedTextWindowX = 0, g_TranslatedTextWindowY = 0;

namespace {

constexpr int32_t kBackpackLayer = 21;
constexpr uint32_t kOwnPaperdollBit = 0x80000000u;

// Set at the start of ReadDesktopRecords and cleared at its end if no record was left pending.
bool g_Restoring = false;

// Null without a player or with nothing on the backpack layer, so callers must test the result.
CItem* PlayerBackpack() {
  return g_PlayerObject ? g_PlayerObject->layers[kBackpackLayer] : nullptr;
}

bool IsPlayerDead() { return g_PlayerObject && g_PlayerObject->IsDead(); }

void SendUseRequest(uint32_t serial) {
  PacketBuffer p;
  BuildUseRequest(p, serial);
  SendToMainConnection(p);
}

void SendPlayerStatusRequest(uint8_t type) {
  if (!g_PlayerObject) return;
  PacketBuffer p;
  BuildStatusRequest(p, type, g_PlayerObject->serial);
  SendToMainConnection(p);
}

bool MessengerConnected() { return g_GMSSock && g_GMSSock->IsOpen(); }

// ---- the bytes ------------------------------------------------------------------------

class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  // For example 0x01020304 is stored as 04 03 02 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  // The cast keeps the bit pattern, so a window left of the screen at x -1 is stored as FF FF FF
  // FF and Reader::I32 gives back -1.
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Place(int32_t x, int32_t y) {
    I32(x);
    I32(y);
  }
  std::vector<uint8_t> bytes;
};

// Does no bounds checks of its own. ReadDesktopRecords compares Left() with the payload size
// before a record is handled; reading past that size would take bytes of the next record or run
// off the span.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}
  size_t Left() const { return bytes_.size() - pos_; }
  uint8_t U8() { return bytes_[pos_++]; }
  uint16_t U16() {
    const uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  void Skip(size_t n) { pos_ += n; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// The payload size of each tag; -1 ends the reading.
constexpr int32_t kPayloadBytes[28] = {
    9,  9,  13, 13, 13, 14, 9,  9,  9, 8,  32, 24, 24, 24,
    24, 9,  25, 17, -1, 24, 9,  9,  10, 8, 12, 9,  9,  8,
};

// ---- size and place limits for what the file says ------------------------------------------

int32_t LimitSide(int32_t side, int32_t screen, int32_t minimum) {
  return std::max(std::min(side, std::max(screen, 1)), minimum);
}

// The place is set first and corrected afterwards, since the file may come from a larger screen or
// hold nonsense.
void PlaceOnScreen(CGump* g, int32_t x, int32_t y) {
  g->x = x;
  g->y = y;
  g->ClampToScreen();
}

// Calls Minimize or Restore only on a real change, so a window already in the wanted form is left
// alone.
void SetMinimized(CGump* g, bool on) {
  if (on && !g->minimized) g->Minimize();
  else if (!on && g->minimized) g->Restore();
}

// Keeps the low 16 bits, so the result lies between 0 and 65535: 300 stays 300, 70000 becomes 4464
// and -5 becomes 65531. The writer stores no negative place for tags 5, 22 and 23, so ordinary
// values pass through unchanged.
int32_t Mod65536(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFFu); }

// Checks an id from the file against the spell list before an icon window is built for it.
bool IsKnownSpell(int32_t id) {
  const int32_t n = GetSpellCount();
  for (int32_t i = 0; i < n; ++i)
    if (GetNthSpellId(i) == id) return true;
  return false;
}

void QueuePending(const DesktopPendingRecord& record) { QueueDesktopPendingRecord(record); }

}  // namespace

// ---- the container restore queue ------------------------------------------------------------

bool g_DesktopRestoreDone = true;

namespace {
// Serials in the order the file named them. The front one is being asked for; the others wait
// behind it.
std::vector<uint32_t> g_RestoreQueue;
int64_t g_LastContainerRequestSec = 0;
// Turns true when the backpack's window arrives, and false again whenever another container is
// queued.
bool g_BackpackOpened = false;

// A dead player queues nothing, and a serial already waiting is not added twice. The second case
// is normal with the default layout, where several container records can all turn into the
// backpack.
void QueueContainer(uint32_t serial) {
  if (IsPlayerDead()) return;
  if (std::find(g_RestoreQueue.begin(), g_RestoreQueue.end(), serial) != g_RestoreQueue.end())
    return;
  // One queue entry per pending record at most.
  if (g_RestoreQueue.size() >= kMaxDesktopPendingRecords) return;
  g_RestoreQueue.push_back(serial);
  g_DesktopRestoreDone = false;
  g_BackpackOpened = false;
}
}  // namespace

void ClearPendingContainerRestores() {
  g_RestoreQueue.clear();
  g_DesktopRestoreDone = true;
}

std::vector<uint32_t> PendingContainerRestores() { return g_RestoreQueue; }
bool RestoredBackpackOpened() { return g_BackpackOpened; }

void RequestNextPendingContainer() {
  // Whole seconds are compared, so after a request at second 100 the calls at 101 and 102 return
  // here and the one at 103 goes on.
  const int64_t now = GetFrameTimeSec();
  // A clock set back counts as time passed, so the restore never stalls.
  if (now >= g_LastContainerRequestSec && now - g_LastContainerRequestSec <= 2) return;
  // The time is noted before the checks below, so dropping an unusable serial also uses up the
  // interval and the next one is tried about three seconds later.
  g_LastContainerRequestSec = now;
  if (!InWorldFlag) {
    ClearPendingContainerRestores();
    return;
  }
  if (g_RestoreQueue.empty()) return;
  const uint32_t serial = g_RestoreQueue.front();
  // A serial that is unknown or no longer carried by the player is dropped after this one look.
  // This is why the file lists outer containers first: a bag inside the backpack is tried after
  // the backpack itself.
  CItem* item = FindObjectBySerial(serial);
  if (!item || !g_PlayerObject || !item->IsInside(g_PlayerObject)) {
    g_RestoreQueue.erase(g_RestoreQueue.begin());
    return;
  }
  // The serial stays queued until its window arrives.
  SendUseRequest(serial);
}

bool PlaceRestoredContainer(uint32_t serial, CGump* containerWindow, CGump* bookWindow) {
  // Noted before the queue is searched, so it also counts when the player opened the backpack
  // without a restore waiting for it.
  if (CItem* backpack = PlayerBackpack(); backpack && backpack->serial == serial)
    g_BackpackOpened = true;
  auto it = std::find(g_RestoreQueue.begin(), g_RestoreQueue.end(), serial);
  // False tells the caller that this window was not part of the restore, and its place is left as
  // it was.
  if (it == g_RestoreQueue.end()) return false;
  g_RestoreQueue.erase(it);
  if (g_RestoreQueue.empty()) g_DesktopRestoreDone = true;
  // There is no early exit, so if several records share the serial, the last one decides. The
  // records themselves stay in the list; only the queue entry goes.
  for (const DesktopPendingRecord& r : DesktopPendingRecords()) {
    if (r.serial != serial) continue;
    if (containerWindow) {
      containerWindow->x = r.x;
      containerWindow->y = r.y;
      containerWindow->page = r.page;
      // The form is set before the clamp, so the clamp works on the window as it will be shown.
      SetMinimized(containerWindow, r.minimized != 0);
      containerWindow->ClampToScreen();
    } else if (bookWindow) {
      bookWindow->x = r.x;
      bookWindow->y = r.y;
      SetMinimized(bookWindow, r.minimized != 0);
      bookWindow->ClampToScreen();
    }
  }
  return true;
}

// ---- pending records ------------------------------------------------------------------------

bool IsDesktopRestoring() { return g_Restoring; }

// ---- the single-window openers --------------------------------------------------------------

namespace {
// A remembered placement limited to the screen, or the default one.
void PlacementOrDefault(const RememberedWindowPlacement& p, int32_t dx, int32_t dy, int32_t dw,
                        int32_t dh, int32_t minW, int32_t minH, int32_t& x, int32_t& y,
                        int32_t& w, int32_t& h) {
  // An x of -1 marks a placement that was never stored. In that case the defaults are taken as
  // they are, without the screen limits below.
  if (p.x == -1) {
    x = dx, y = dy, w = dw, h = dh;
    return;
  }
  x = p.x, y = p.y;
  w = LimitSide(p.width, GetScreenWidth(), minW);
  h = LimitSide(p.height, GetScreenHeight(), minH);
}
}  // namespace

void OpenGmChatWindow() {
  if (g_GmChatGump && IsValidObject(g_GmChatGump)) {
    g_GmChatGump->BringToFront(0);
    return;
  }
  if (!MessengerConnected()) return;
  int32_t x, y, w, h;
  PlacementOrDefault(g_GmChatPlacement, 0, 0, 640, 480, 200, 150, x, y, w, h);
  auto* chat = new CGmChatGump(x, y, w, h, g_GmChatPartner.id, g_GmChatPartner.name);
  chat->ClampToScreen();
  // A window opened at the default place starts in its full form, whatever the minimized field
  // holds.
  if (g_GmChatPlacement.x != -1 && g_GmChatPlacement.minimized) chat->Minimize();
  // The constructor announced the chat once already; the server expects
  // the second announcement as well.
  std::u16string text;
  // The text is the partner's id in decimal, a space and the name; id 42 gives "42 " followed by
  // the name. The digits are widened one by one because to_string yields narrow characters.
  for (char c : std::to_string(g_GmChatPartner.id)) text.push_back(char16_t(c));
  text += u' ';
  text += g_GmChatPartner.name;
  SendMessengerCommand(10, text);
}

// Does not test the connection itself, unlike OpenGmChatWindow; the record reader tests it before
// calling.
void OpenMessengerWebWindow() {
  if (g_MessengerWebGump && IsValidObject(g_MessengerWebGump)) {
    g_MessengerWebGump->BringToFront(0);
    return;
  }
  int32_t x, y, w, h;
  PlacementOrDefault(g_MessengerWebPlacement, 0, 0, 640, 480, 320, 160, x, y, w, h);
  auto* web = new CMessengerWebGump(x, y, w, h);
  web->ClampToScreen();
  if (g_MessengerWebPlacement.x != -1 && g_MessengerWebPlacement.minimized) web->Minimize();
  std::string page;
  // The cast keeps one byte of each character, so the start page must stay within plain ASCII.
  for (const char16_t* c = kMessengerStartPage; *c; ++c) page.push_back(static_cast<char>(*c));
  SendMessengerCommandNarrow(1, page);
}

void OpenMessengerInbox() {
  // Sent on every call, also when the window is already open and is merely brought to the front.
  SendMessengerCommand(9, u"");
  if (g_MessengerInboxGump && IsValidObject(g_MessengerInboxGump)) {
    if (g_MessengerInboxGump->minimized) g_MessengerInboxGump->Restore();
    g_MessengerInboxGump->BringToFront(0);
    return;
  }
  int32_t x, y, w, h;
  PlacementOrDefault(g_MessengerInboxPlacement, 120, 90, 400, 400, 320, 160, x, y, w, h);
  auto* inbox = new CMessengerInboxGump(x, y, w, h);
  inbox->ClampToScreen();
  if (g_MessengerInboxPlacement.x != -1 && g_MessengerInboxPlacement.minimized) inbox->Minimize();
}

// ---- SaveDesktop ----------------------------------------------------------------------------

namespace {

// Paperdoll and status windows can belong to other characters; this keeps those out of the file.
bool OwnedByPlayer(const CGump* g) {
  return g_PlayerObject && g->ownerSerial == g_PlayerObject->serial;
}

// Updates the placement in memory along with the file, so closing and reopening the window later
// finds the same place. The record is six 32-bit values, 24 bytes, as the payload table says.
void WriteRemembered(Writer& w, int32_t tag, CGump* g, RememberedWindowPlacement& remembered) {
  remembered = {g->x, g->y, g->width, g->height, g->minimized ? 1 : 0};
  w.U8(uint8_t(tag));
  w.I32(remembered.x);
  w.I32(remembered.y);
  w.I32(remembered.width);
  w.I32(remembered.height);
  w.I32(remembered.minimized);
  // The open flag. It can be a constant because this function runs only for a window that exists;
  // a closed one gets no record.
  w.I32(1);
}

// Step 5: the first record that applies to each top-level window.
void WriteTopLevelRecords(Writer& w, bool& chatOpen) {
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) {
    const uint8_t min = g->minimized ? 1 : 0;
    if (g->IsPaperdollGump() && OwnedByPlayer(g)) {
      w.U8(0), w.Place(g->x, g->y), w.U8(min);
    } else if (MenuBarGump.Get() == g) {
      w.U8(25), w.Place(g->x, g->y), w.U8(min);
    } else if (g->IsStatusGump() && OwnedByPlayer(g)) {
      w.U8(1), w.Place(g->x, g->y), w.U8(min);
    } else if (g->IsJournalGump()) {
      w.U8(2), w.Place(g->x, g->y), w.U8(min);
      w.U16(uint16_t(std::clamp(g->width, 0, 0xFFFF)));
      w.U16(uint16_t(std::clamp(g->height, 0, 0xFFFF)));
    } else if (g->IsSpellIconGump()) {
      // Icons store what they stand for instead of a minimized byte: a full 32-bit spell id here,
      // and one byte each for ability and skill.
      w.U8(24), w.Place(g->x, g->y), w.I32(static_cast<CSpellIconGump*>(g)->spell);
    } else if (g->IsAbilityIconGump()) {
      w.U8(21), w.Place(g->x, g->y), w.U8(uint8_t(static_cast<CAbilityIconGump*>(g)->which));
    } else if (g->IsSkillIconGump()) {
      w.U8(20), w.Place(g->x, g->y), w.U8(uint8_t(static_cast<CSkillIconGump*>(g)->skill));
    } else if (g->IsSkillGump()) {
      w.U8(4), w.Place(g->x, g->y), w.U8(min);
      w.U16(uint16_t(std::clamp(g->width, 0, 0xFFFF)));
      w.U16(uint16_t(std::clamp(g->height, 0, 0xFFFF)));
    } else if (g->IsOptionsGump()) {
      w.U8(6), w.Place(g->x, g->y), w.U8(min);
    } else if (g->IsFightingStyleGump()) {
      w.U8(7), w.Place(g->x, g->y), w.U8(min);
    } else if (g->IsGmChatGump()) {
      WriteRemembered(w, 12, g, g_GmChatPlacement);
    } else if (g == g_MessengerWebGump) {
      WriteRemembered(w, 13, g, g_MessengerWebPlacement);
    } else if (g == g_MessengerInboxGump) {
      WriteRemembered(w, 14, g, g_MessengerInboxPlacement);
    } else if (g->IsChatGump()) {
      auto* chat = static_cast<CChatGump*>(g);
      // No record is written here. BuildDesktopBytes writes the chat record from this structure
      // whether or not the window is open, so a closed chat keeps its last place.
      ChatWindowPlacement = {g->x,
                             g->y,
                             g->width,
                             g->height,
                             chat->userListWidth,
                             chat->lowerPaneHeight,
                             g->minimized ? 1 : 0};
      chatOpen = true;
    } else if (g->IsRadarGump()) {
      // The byte tells the two radar forms apart, 1 for art 5010 and 0 otherwise; the reader opens
      // 5010 or 5011 from it.
      w.U8(15), w.Place(g->x, g->y), w.U8(g->artId == 5010 ? 1 : 0);
    }
  }
}

// The number of containers above an item, counting the player; 0 when the
// item is not inside the player.
int32_t DepthInsidePlayer(const CItem* item) {
  // An item worn by the player has depth 1, one in the backpack has depth 2. Zero never matches a
  // pass, since the passes start at 1.
  if (!item || !g_PlayerObject || !item->IsInside(g_PlayerObject)) return 0;
  int32_t depth = 0;
  // The bound keeps a parent chain that loops back on itself from hanging the save.
  for (const CItem* p = item->parent; p && depth < 4096; p = p->parent) {
    ++depth;
    if (p == g_PlayerObject) break;
  }
  return depth;
}

// The page byte of a book window's record: the left page of the spread it
// shows.
uint8_t CurrentBookPage(const CGump* g) {
  if (!g->IsBookGump()) return 0;
  return static_cast<uint8_t>(std::clamp(static_cast<const CBookGump*>(g)->leftPage, 0, 0xFF));
}

// Null when the window's owner is gone or is not an item; DepthInsidePlayer turns that into 0 and
// the window is skipped.
CItem* WindowItem(CGump* g) {
  CWorldObject* o = g->owner.Get();
  return o ? dynamic_cast<CItem*>(o) : nullptr;
}

// Step 8: one pass over the windows inside the player at one depth; true
// when it wrote a container record.
bool WriteDepthPass(Writer& w, int32_t depth) {
  bool wroteContainer = false;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) {
    const uint8_t min = g->minimized ? 1 : 0;
    if (g->IsContainerGump() || g->IsSpellbookGump()) {
      CItem* item = WindowItem(g);
      if (DepthInsidePlayer(item) != depth) continue;
      if (g->IsContainerGump()) {
        w.U8(3), w.Place(g->x, g->y), w.U32(item->serial), w.U8(min);
        // Only containers keep the passes going, spellbooks do not. If the backpack is open, a bag
        // in it is closed and a pouch in that bag is open, pass 2 finds no container and the pouch
        // at depth 3 is not saved.
        wroteContainer = true;
      } else {
        w.U8(5), w.Place(std::max(g->x, 0), std::max(g->y, 0)), w.U8(min), w.U8(CurrentBookPage(g));
        w.U32(item->serial);
      }
    } else if (g->IsCombatAbilityBookGump()) {
      w.U8(22), w.Place(std::max(g->x, 0), std::max(g->y, 0)), w.U8(min), w.U8(CurrentBookPage(g));
    } else if (g->IsItemPropGump()) {
      w.U8(23), w.Place(std::max(g->x, 0), std::max(g->y, 0));
    }
  }
  return wroteContainer;
}

}  // namespace

std::vector<uint8_t> BuildDesktopBytes() {
  Writer w;
  w.U32(g_PlayerObject ? g_PlayerObject->serial : 0);
  bool chatOpen = false;
  // Must run before the chat record is written, because it refreshes ChatWindowPlacement and sets
  // chatOpen.
  WriteTopLevelRecords(w, chatOpen);

  w.U8(10);
  const ChatWindowPlacementRecord& c = ChatWindowPlacement;
  w.I32(c.x), w.I32(c.y), w.I32(c.width), w.I32(c.height);
  w.I32(c.userListWidth), w.I32(c.lowerPaneHeight), w.I32(c.minimized), w.I32(chatOpen ? 1 : 0);

  platform::Display& display = platform::GetDisplay();
  int32_t wx = 0, wy = 0;
  display.GetWindowPosition(wx, wy);
  w.U8(16);
  w.I32(ViewportOffset.x), w.I32(ViewportOffset.y), w.I32(wx), w.I32(wy);
  w.I32(GetScreenWidth()), w.I32(GetScreenHeight());
  w.U8(display.IsMaximized() ? 1 : 0);

  // Passes run from the outside in, so the file, and with it the restore queue, names a container
  // ahead of those inside it. The first pass without a container record is the last one, and 63 is
  // the limit.
  for (int32_t depth = 1; depth < 64 && WriteDepthPass(w, depth); ++depth) {
  }

  w.U8(9), w.Place(g_TranslatedTextWindowX, g_TranslatedTextWindowY);
  int32_t tx = 0, ty = 0;
  GetTargetStatusPlace(tx, ty);
  w.U8(27), w.Place(tx, ty);
  w.U8(26), w.Place(g_BuffIconsGumpX, g_BuffIconsGumpY);
  w.U8(g_BuffIconsGump && IsValidObject(g_BuffIconsGump) ? 1 : 0);
  // Returning a member would copy it; the move hands over the buffer instead.
  return std::move(w.bytes);
}

namespace {

// Where the file goes: the character's "desktop.vls" under the data root,
// or "desktop.vl<slot>" in the current directory without names; "" for
// neither.
std::string DesktopWritePath(std::string& folder) {
  // The folder is handed back only for this named file. An empty folder tells SaveDesktop to use
  // the path as it is and create nothing.
  const std::string path = BuildCharacterFilePath("desktop.vls", true);
  if (!path.empty()) {
    folder = path.substr(0, path.rfind('/'));
    return path;
  }
  const int32_t slot = GetChosenCharacterSlot();
  // Slot 0 gives "desktop.vl1" and slot 5 gives "desktop.vl6"; outside that range there is no file
  // to write.
  if (slot < 0 || slot > 5) return {};
  return "desktop.vl" + std::to_string(slot + 1);
}

// A folder or file that cannot be written does not end the game (the save
// runs on quitting and from the options window too): the player is told
// and the old layout stays.
void ReportSaveFailure(const char* what, const std::string& path) {
  const std::string text = std::string(what) + path;
  ShowSystemMessage(0, 3, text.c_str());
}

}  // namespace

void SaveDesktop() {
  if (!g_LoginConfirmed || !InWorldFlag) return;
  std::string folder;
  const std::string path = DesktopWritePath(folder);
  // The character's folder comes first: the settings saved next go into it.
  std::string target = path;
  bool ok = true;
  if (!path.empty() && !folder.empty()) {
    const std::string folderPath = MakeDataFilePath(folder.c_str());
    target = MakeDataFilePath(path.c_str());
    if (!platform::MakeDirectories(folderPath)) {
      ReportSaveFailure("Could not create directory: ", folderPath);
      // Only the layout write depends on this. The macros, skill groups and other settings are
      // still saved below.
      ok = false;
    }
  }
  SaveMacros();
  SaveSkillGroups();
  SaveCharacterConfig();
  SaveMulticache();
  if (!path.empty()) {
    // Built even when the folder could not be made, since building also refreshes the remembered
    // window placements for this session.
    const std::vector<uint8_t> bytes = BuildDesktopBytes();
    if (ok && !SafeRewriteFile(target, std::span<const uint8_t>(bytes)))
      ReportSaveFailure("Could not open file for writing: ", target);
  }
  ResetAddressBook();
  ResetMessageStore();
}

// ---- ReadDesktopRecords ---------------------------------------------------------------------

namespace {

bool g_ReadBuffPlace = false;
// Icon windows one file may open: a server-sent file cannot flood the
// screen with them.
constexpr int32_t kMaxIconWindows = 100;
int32_t g_IconWindowsMade = 0;
// Counts up with each call: calls 1 to 100 give true, the 101st false. Callers test it last, so a
// record with a bad id does not use up the allowance.
bool MayMakeIcon() { return g_IconWindowsMade++ < kMaxIconWindows; }

void ReadMainWindowPlacement(Reader& r, bool withZoom) {
  const int32_t ax = r.I32(), ay = r.I32(), wx = r.I32(), wy = r.I32();
  int32_t w = r.I32(), h = r.I32();
  // The zoom byte exists only in tag 16. Reading it for tag 11 would take the tag of the next
  // record and put the rest of the file out of step.
  const bool zoomed = withZoom && r.U8() == 1;
  platform::Display& display = platform::GetDisplay();
  int32_t sw = 0, sh = 0;
  display.DesktopSize(sw, sh);
  // A damaged or server-sent size of zero or less keeps the current one.
  if (w <= 0 || h <= 0) {
    w = GetScreenWidth();
    h = GetScreenHeight();
  }
  // A desktop size of zero means no usable answer from the display, and the stored size is then
  // not cut down.
  if (sw > 0) w = std::min(w, sw);
  if (sh > 0) h = std::min(h, sh);
  SetScreenResolution(w, h);
  // In full screen the stored window place has no use, so only the resolution is taken and the
  // viewport goes to the corner.
  if (!FullScreenFlag) {
    ViewportOffset.x = ax;
    ViewportOffset.y = ay;
    SetWindowClientSize(wx, wy, GetScreenWidth(), GetScreenHeight());
    if (zoomed) display.MaximizeWindow();
  } else {
    ViewportOffset.x = 0;
    ViewportOffset.y = 0;
  }
  g_WindowPlacementPending = false;
}

// Tag 3 or 17: a container inside the player.
void ReadContainerRecord(int32_t tag, int32_t x, int32_t y, uint32_t serial, uint8_t min,
                         int32_t w, int32_t h) {
  if (g_DesktopDefaultLayout) {
    // The shipped layout names the backpack whatever serial it holds.
    CItem* backpack = PlayerBackpack();
    // Without a backpack the record is dropped; there is nothing its place could apply to.
    if (!backpack) return;
    serial = backpack->serial;
  }
  DesktopPendingRecord rec;
  rec.tag = tag;
  rec.serial = serial;
  rec.minimized = min == 1 ? 1 : 0;
  rec.x = x, rec.y = y;
  rec.width = w, rec.height = h;
  // The pending record holds the place and the queue holds the request. Both are needed:
  // PlaceRestoredContainer looks for the serial in the queue first and then for its place in the
  // records.
  QueuePending(rec);
  QueueContainer(serial);
}

// Each case must consume exactly the payload size of its tag, also when it gives up early, because
// the next tag is read from wherever the reader stops. That is why the fields are read before the
// checks.
void HandleRecord(int32_t tag, Reader& r) {
  // Fetched anew for every record, since a main window record can change the resolution partway
  // through the file.
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  switch (tag) {
    case 0: {
      DesktopPendingRecord rec;
      rec.x = r.I32(), rec.y = r.I32();
      rec.minimized = r.U8() == 1 ? 1 : 0;
      // Queued before the request goes out, so the place is already waiting when the paperdoll
      // arrives.
      QueuePending(rec);
      if (g_PlayerObject) SendUseRequest(g_PlayerObject->serial | kOwnPaperdollBit);
      break;
    }
    case 1: {
      const int32_t x = r.I32(), y = r.I32();
      const uint8_t min = r.U8();
      if (!g_PlayerObject) break;
      // A second record moves the window the first one made.
      CStatusGump* status = FindStatusGump(g_PlayerObject->serial);
      if (!status) {
        status = new CStatusGump(g_PlayerObject, min == 1 ? 1 : 0);
        status->Link(nullptr);
      }
      PlaceOnScreen(status, x, y);
      // One place for both forms: the full window opens where its bar is,
      // not where the pointer stood when the window was made.
      status->normalX = status->minimizedX = status->x;
      status->normalY = status->minimizedY = status->y;
      SendPlayerStatusRequest(4);
      break;
    }
    case 2: {
      const int32_t x = r.I32(), y = r.I32();
      const uint8_t min = r.U8();
      const int32_t w = r.U16(), h = r.U16();
      CGump* journal = OpenGumpByArtId(nullptr, 7, nullptr, 0, 0);
      if (!journal) break;
      // Size first, then form, then place, so the clamp in PlaceOnScreen comes after the other
      // two.
      journal->Resize(LimitSide(w, sw, 1), LimitSide(h, sh, 300), 0);
      if (min == 1) journal->Minimize();
      PlaceOnScreen(journal, x, y);
      break;
    }
    case 3: {
      const int32_t x = r.I32(), y = r.I32();
      const uint32_t serial = r.U32();
      const uint8_t min = r.U8();
      ReadContainerRecord(3, x, y, serial, min, 0, 0);
      break;
    }
    case 4: {
      DesktopPendingRecord rec;
      rec.tag = 4;
      rec.x = r.I32(), rec.y = r.I32();
      rec.minimized = r.U8() == 1 ? 1 : 0;
      rec.width = LimitSide(r.U16(), sw, 1);
      rec.height = LimitSide(r.U16(), sh, 300);
      QueuePending(rec);
      SendPlayerStatusRequest(5);
      SetSkillGumpRequested(1);
      break;
    }
    case 5: {
      DesktopPendingRecord rec;
      rec.tag = 5;
      rec.x = Mod65536(r.I32()), rec.y = Mod65536(r.I32());
      rec.minimized = r.U8() == 1 ? 1 : 0;
      rec.page = r.U8();
      rec.serial = r.U32();
      QueuePending(rec);
      QueueContainer(rec.serial);
      break;
    }
    case 6: {
      const int32_t x = r.I32(), y = r.I32();
      const uint8_t min = r.U8();
      CGump* options = OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
      if (!options) break;
      if (min == 1) options->Minimize();
      PlaceOnScreen(options, x, y);
      break;
    }
    case 7: {
      const int32_t x = r.I32(), y = r.I32();
      const uint8_t min = r.U8();
      // A window already open stays where it is; the record does not move it.
      if (g_FightingStyleGump && IsValidObject(g_FightingStyleGump)) break;
      auto* style = new CFightingStyleGump(x, y);
      PlaceOnScreen(style, x, y);
      style->Link(nullptr);
      if (min == 1) style->Minimize();
      break;
    }
    case 8:
    case 24: {
      const int32_t x = r.I32(), y = r.I32();
      // Tag 8 holds the spell id less one in a single byte, so a byte of 0 means spell 1. Tag 24
      // holds the id itself.
      const int32_t spell = tag == 8 ? int32_t(r.U8()) + 1 : r.I32();
      if (!IsKnownSpell(spell) || !MayMakeIcon()) break;
      auto* icon = new CSpellIconGump(x, y, spell);
      icon->ClampToScreen();
      icon->Link(nullptr);
      break;
    }
    case 9:
      g_TranslatedTextWindowX = r.I32();
      g_TranslatedTextWindowY = r.I32();
      break;
    case 10: {
      ChatWindowPlacementRecord& c = ChatWindowPlacement;
      c.x = r.I32(), c.y = r.I32();
      c.width = LimitSide(r.I32(), sw, 300);
      c.height = LimitSide(r.I32(), sh, 200);
      // Clamped against the width already limited above. That width is at least 300, so the upper
      // bound cannot fall below zero, which std::clamp requires.
      c.userListWidth = std::clamp(r.I32(), 0, c.width);
      c.lowerPaneHeight = std::clamp(r.I32(), 0, c.height);
      c.minimized = r.I32() != 0 ? 1 : 0;
      const bool open = r.I32() != 0;
      bool chatShown = false;
      for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
        if (g->IsChatGump()) chatShown = true;
      // Only a request goes out, and not when a chat window is already there. The placement is
      // stored either way for whenever the chat opens.
      if (open && !chatShown) {
        PacketBuffer p;
        if (BuildOpenChatRequest(p, u"")) SendToMainConnection(p);
      }
      break;
    }
    case 11:
      ReadMainWindowPlacement(r, false);
      break;
    case 12:
    case 13:
    case 14: {
      RememberedWindowPlacement& p =
          tag == 12 ? g_GmChatPlacement : tag == 13 ? g_MessengerWebPlacement
                                                    : g_MessengerInboxPlacement;
      p.x = r.I32(), p.y = r.I32();
      p.width = LimitSide(r.I32(), sw, 200);
      p.height = LimitSide(r.I32(), sh, 150);
      p.minimized = r.I32() != 0 ? 1 : 0;
      const bool open = r.I32() != 0;
      // The placement was stored first because the openers read it. For tag 12 only the place is
      // restored; the GM chat is not reopened.
      if (open && MessengerConnected()) {
        if (tag == 13) OpenMessengerWebWindow();
        else if (tag == 14) OpenMessengerInbox();
      }
      break;
    }
    case 15: {
      const int32_t x = r.I32(), y = r.I32();
      const bool large = r.U8() == 1;
      if (CGump* radar = OpenGumpByArtId(nullptr, large ? 5010 : 5011, nullptr, 0, 0))
        PlaceOnScreen(radar, x, y);
      break;
    }
    case 16:
      ReadMainWindowPlacement(r, true);
      break;
    case 17: {
      const int32_t x = r.I32(), y = r.I32();
      const uint32_t serial = r.U32();
      const uint8_t min = r.U8();
      const int32_t w = LimitSide(r.U16(), sw, 1), h = LimitSide(r.U16(), sh, 1);
      ReadContainerRecord(17, x, y, serial, min, w, h);
      break;
    }
    case 19:
      r.Skip(24);
      break;
    case 20: {
      const int32_t x = r.I32(), y = r.I32();
      const int32_t skill = r.U8();
      // Skills count from 0, so the last valid one is kSkillCount - 1. Abilities, in the next
      // case, count from 1 to kAbilityCount.
      if (skill >= kSkillCount || !MayMakeIcon()) break;
      auto* icon = new CSkillIconGump(x, y, skill);
      icon->ClampToScreen();
      icon->Link(nullptr);
      break;
    }
    case 21: {
      const int32_t x = r.I32(), y = r.I32();
      const int32_t ability = r.U8();
      if (ability < 1 || ability > kAbilityCount || !MayMakeIcon()) break;
      auto* icon = new CAbilityIconGump(x, y, ability);
      icon->ClampToScreen();
      icon->Link(nullptr);
      break;
    }
    case 22: {
      const int32_t x = r.I32(), y = r.I32();
      const uint8_t min = r.U8(), page = r.U8();
      CGump* book = OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0);
      if (!book || !IsValidObject(book) || !book->IsCombatAbilityBookGump()) break;
      book->x = x;
      book->y = Mod65536(y);
      SetMinimized(book, min == 1);
      // The spread is a left page of the book; any other byte leaves the
      // book at its index.
      if (book->IsBookGump()) {
        auto* pages = static_cast<CBookGump*>(book);
        // With 12 pages a byte of 5 is taken, while 4 is even and 13 is too high. The refresh
        // below follows this step so that it works with the new page.
        if (page % 2 == 1 && page < pages->pageCount) pages->leftPage = page;
      }
      book->ClampToScreen();
      RefreshCombatAbilityBook(book);
      break;
    }
    case 23: {
      const int32_t x = Mod65536(r.I32()), y = Mod65536(r.I32());
      CGump* popup = nullptr;
      for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
        if (g->IsItemPropGump()) popup = g;
      // The record never opens the popup. Without one on screen, the place is kept for the next
      // time.
      if (popup) PlaceOnScreen(popup, x, y);
      else SetItemPropsRememberedPosition(x, y);
      break;
    }
    case 25: {
      const int32_t x = r.I32(), y = r.I32();
      // The minimized byte is read only to get past it; the bar's form is not changed.
      r.U8();
      CGump* bar = MenuBarGump.Get();
      if (!bar) {
        bar = CreateMenuBarGump();
        if (!bar) break;
        bar->Link(nullptr);
      }
      PlaceOnScreen(bar, x, y);
      break;
    }
    case 26: {
      g_BuffIconsGumpX = r.I32();
      g_BuffIconsGumpY = r.I32();
      // Keeps ReadDesktopRecords from putting the default place over this one. The place is also
      // set before the window opens.
      g_ReadBuffPlace = true;
      if (r.U8() != 0) OpenBuffIconsGump();
      break;
    }
    case 27: {
      const int32_t x = r.I32(), y = r.I32();
      SetTargetStatusPlace(x, y);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ReadDesktopRecords(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  g_Restoring = true;
  ClearDesktopPendingRecords();
  g_ReadBuffPlace = false;
  g_IconWindowsMade = 0;
  if (r.Left() >= 4) {
    r.U32();  // the player's serial, not checked
    while (r.Left() >= 1) {
      const int32_t tag = r.U8();
      // Tag 18 and tags above 27 have no known length, so the start of the next record cannot be
      // found and reading ends. What earlier records did stays in effect.
      if (tag > 27 || kPayloadBytes[tag] < 0) break;
      // A record cut short by the end of the file is not acted on.
      if (r.Left() < size_t(kPayloadBytes[tag])) break;
      HandleRecord(tag, r);
    }
  }
  if (DesktopPendingRecords().empty()) g_Restoring = false;
  if (!g_ReadBuffPlace) {
    g_BuffIconsGumpX = 10;
    g_BuffIconsGumpY = 450;
  }
}

// ---- RestoreDesktop -------------------------------------------------------------------------

void RestoreDesktop() {
  // Stays set until a main window record, tag 11 or 16, has been applied.
  g_WindowPlacementPending = true;
  // Starts the interval now, so the first container request waits about three seconds after
  // entering the world.
  g_LastContainerRequestSec = GetFrameTimeSec();
  LoadMacros();
  LoadSkillGroups();
  LoadSkillNames();
  LoadCharData();
  LoadMulticache();
  // Overwrites what an earlier login left in the config, each time a desktop is restored with this
  // flag set.
  if (DoNotRememberFlag) {
    WriteConfigKey(kCfgRememberAcctPW, "no", false);
    WriteConfigKey(kCfgAcctPassword, "", false);
    WriteConfigKey(kCfgNumPassTries, "-1", false);
  }
  EnableMusic(GetBoolOption(u"Music"));
  EnableSound(GetBoolOption(u"Sound"));
  if (GetBoolOption(u"Sound")) SetSoundMasterVolume(GetIntOption(u"SoundVol"));

  std::optional<std::vector<uint8_t>> bytes;
  const std::string path = BuildCharacterFilePath("desktop.vls", true);
  if (!path.empty()) bytes = platform::ReadWholeFile(MakeDataFilePath(path.c_str()), kMaxDesktopFileBytes);
  // The character's own file counts as such only if server files are off or a sync choice other
  // than 0 was made. Otherwise its bytes are still read, but handled as a default layout.
  if (bytes && (!UsesServerFiles() || CConfigSync::GetSyncChoice() != 0)) {
    g_DesktopDefaultLayout = false;
  } else {
    if (!bytes) bytes = ReadSearchPathFile("desktop.nwb", kMaxDesktopFileBytes);
    g_DesktopDefaultLayout = true;
    SetBoolOption(u"NewbieDesktop", true);
    // Done before the records are read, because a main window record places the window only
    // outside full screen.
    if (FullScreenFlag) ToggleFullScreen();
  }
  if (!bytes) return;
  ReadDesktopRecords(std::span<const uint8_t>(*bytes));
  // Comes after the records because they settle where the window goes. The option is cleared
  // first, so it opens the window once and not on every entry.
  if (GetBuffOption(u"ShowBuffIconsGumpAtStartup") > 0) {
    SetBuffOption(u"ShowBuffIconsGumpAtStartup", 0);
    OpenBuffIconsGump();
  }
}
