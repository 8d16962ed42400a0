// The shard-list screen.
#include "frontend/shard_list.h"

#include <cstdio>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "net/builders.h"
#include "net/packets.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/pinger.h"
#include "net/shards.h"
#include "services/igr.h"
#include "ui/button.h"
#include "frontend/scroll_choice.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"

// ShowShardListScreen fills this after construction, and the destructor empties it only while it
// still names the screen being destroyed.
LiveRef<CShardListGump> ShardListScreen;
std::atomic<bool> g_PingsChanged{false};
int32_t g_ChosenShardId = 0;
// -1 means no shard was chosen yet in this run. The constructor then takes the configured last
// server, and SelectShard overwrites it, so a later list starts from the newest choice.
int32_t g_LastShardId = -1;

namespace {

// Runs on the pinger's thread: only the flag is touched.
void OnPingsChanged(int32_t) { g_PingsChanged.store(true, std::memory_order_relaxed); }

// The screen is hidden first because ConnectToStored ends in SelectShard, which deletes it.
// Nothing may touch the screen after that call.
void OnNext(CGump* screen) {
  if (!screen) return;
  screen->visible = 0;
  static_cast<CShardListGump*>(screen)->ConnectToStored();
}
void OnConnect(CGump* screen) {
  if (!screen) return;
  screen->visible = 0;
  static_cast<CShardListGump*>(screen)->ConnectSelected();
}
void OnBack(CGump* screen) {
  StopAllIgrSessions();
  OnBackToMainMenu(screen);
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->toolTipNumber = tooltip;
  b->Link(parent);
  return b;
}

// Looks a shard up by its id, not by its position in the list. Unnamed entries never match, and
// the returned pointer refers into the server list, so it must not be kept across a change of that
// list.
const ServerListEntry* ShardById(int32_t id) {
  for (const ServerListEntry& s : GetServerList())
    if (!s.name.empty() && s.index == id) return &s;
  return nullptr;
}

// The sort key of a shard; none when the shard may not be picked.
bool SortKey(int32_t key, size_t index, int64_t& out) {
  const std::vector<ServerListEntry>& servers = GetServerList();
  const ServerListEntry& s = servers[index];
  // Returning false leaves the shard without a key, so BuildShardOrder passes it over and it
  // drifts to the end of the order.
  if (s.timeZone == 50) return false;
  switch (key) {
    case 2: out = s.percentFull; return true;
    case 3: {
      CPingMeasurer* pinger = GetPingMeasurer();
      if (!pinger) return false;
      // Ping hosts are addressed by the position in the server list, not by the shard's id.
      // RefreshPings relies on the same numbering.
      std::optional<CPingHost> host = pinger->GetHost(int32_t(index));
      if (!host) return false;
      // A host that has not answered yet gets a very large key, which puts it behind the measured
      // ones but still ahead of shards without a host.
      out = host->repliesReceived > 0 ? int64_t(host->average) : 999999;
      return true;
    }
    default: out = s.timeZoneDistance; return true;
  }
}

// The shard-list screen that owns a list, or none.
CShardListGump* ScreenOf(CScrollChoiceGump* list) {
  return dynamic_cast<CShardListGump*>(list->ownerGump.Get());
}

// The refresh must come first: it refills the rows, so ids[0] then names the new top row. The mark
// goes into the slot of the key, for example slot 2 for key 3, and an unknown key uses slot 0.
void MarkAndRedraw(CScrollChoiceGump* list, int32_t key) {
  if (CShardListGump* screen = ScreenOf(list)) screen->RefreshPings();
  const int32_t k = key >= 1 && key <= 3 ? key - 1 : 0;
  list->markedIds = {-1, -1, -1};
  if (list->items.count > 0) list->markedIds[size_t(k)] = list->items.ids[0];
  list->Redraw();
}

}  // namespace

// Fills the order with positions in the server list and returns how many were written. Shards
// without a key stay in the order, behind the sortable ones. With keys 30, none, 10 the order
// starts as 0,1,2; the first pass swaps in position 2 (2,1,0), the second finds key 30 (2,0,1),
// and the third finds no key and leaves the rest.
int32_t BuildShardOrder(int32_t key, uint8_t* order, int32_t capacity) {
  const int32_t count = std::min<int32_t>(int32_t(GetServerList().size()), capacity);
  for (int32_t i = 0; i < count; ++i) order[i] = uint8_t(i);
  for (int32_t pos = 0; pos < count; ++pos) {
    int32_t best = -1;
    int64_t bestKey = 0;
    for (int32_t j = pos; j < count; ++j) {
      int64_t k = 0;
      if (!SortKey(key, order[j], k)) continue;
      // The strict comparison lets the earlier entry of the current order win a tie.
      if (best < 0 || k < bestKey) {
        best = j;
        bestKey = k;
      }
    }
    if (best >= 0 && best != pos) std::swap(order[pos], order[best]);
  }
  return count;
}

// The number is padded to three places, so an average of 45 gives " 45ms". The text is cut to 19
// characters.
std::string PingText(uint32_t replies, uint32_t average) {
  if (replies == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%3.1dms", int(average));
  return std::string(text).substr(0, 19);
}

std::string LossText(uint32_t sent, uint32_t replies) {
  if (sent == 0) return "-";
  // With 10 probes and 8 replies this is 100 - 80 = 20, shown as " 20%".
  const double loss = 100.0 - double(replies) / double(sent) * 100.0;
  // No reply at all gives exactly 100, which is shown as "-" like a host that was never probed.
  if (!(loss < 100.0)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%3.0f%%", loss);
  return std::string(text).substr(0, 19);
}

void RebuildShardOrder(CGump* gump) {
  if (!gump || !IsValidObject(gump)) return;
  auto* list = static_cast<CScrollChoiceGump*>(gump);
  BuildShardOrder(1, list->displayOrder.data(), int32_t(list->displayOrder.size()));
  // This must be set before RefreshPings, which returns at once while the list has no display
  // order.
  list->hasDisplayOrder = 1;
  if (CShardListGump* screen = ScreenOf(list)) screen->RefreshPings();
  list->Redraw();
}

void OnShardSortClicked(CGump* gump) {
  if (!gump || !IsValidObject(gump)) return;
  auto* list = static_cast<CScrollChoiceGump*>(gump);
  const int32_t key = list->pressedButtonId;
  BuildShardOrder(key, list->displayOrder.data(), int32_t(list->displayOrder.size()));
  list->hasDisplayOrder = 1;
  MarkAndRedraw(list, key);
}

CShardListGump::CShardListGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  if (g_LastShardId == -1) g_LastShardId = g_Config.lastServerId;
  // The flag is cleared before the callback is registered, so a change reported right after
  // registration is not lost.
  g_PingsChanged.store(false);
  if (CPingMeasurer* pinger = GetPingMeasurer()) pinger->SetCallback(&OnPingsChanged);
  SetFocusGump(this);

  const std::vector<ServerListEntry>& servers = GetServerList();
  const ServerListEntry* automatic = ShardById(g_LastShardId);
  // When the remembered shard is not listed, the first entry takes its place. With an empty list
  // the id stays 0 and the name stays empty.
  if (!automatic && !servers.empty()) {
    automaticShard = servers[0].index;
    shardName = servers[0].name;
  } else if (automatic) {
    automaticShard = automatic->index;
    shardName = automatic->name;
  }
  highlightedShard = automaticShard;

  auto* l = new CScrollChoiceGump(this, 3500, 150, 90, 400, 316, nullptr, 1, 0);
  // The member has to be set before RebuildShardOrder runs, since RefreshPings reaches the rows
  // through List().
  list = LiveRef<CGump>(l);
  // The back arrow is the way back to the login screen; a right click on
  // the rows leaves the list as it is.
  l->rightClickCloses = 0;
  l->Link(this);
  RebuildShardOrder(l);

  AddButton(this, 150, 390, 1417, 1417, 0, -1, nullptr);
  connectButton = AddButton(this, 160, 400, 5608, 5610, 5609, 100015, &OnConnect);
  auto* label = new CInputControlGump(240, 418, 0, 160, 30, text_edit::kTextMode, 30, 9, 1153, 0,
                                      0, 0);
  label->toolTipNumber = -1;
  label->SetText(shardName);
  label->Redraw();
  label->Link(this);
  nextButton = AddButton(this, 610, 435, 5540, 5542, 5541, 100019, &OnNext);
  backButton = AddButton(this, 586, 435, 5537, 5539, 5538, 100018, &OnBack);
  struct Heading {
    int32_t x, font, hue, message;
  };
  for (const Heading& h : {Heading{155, 1, 88, 1044579}, Heading{400, 1, 14, 1044577},
                           Heading{470, 9, 995, 1044578}}) {
    auto* c = new CUnicodeInputControlGump(h.x, 70, 0, 300, 30, text_edit::kTextMode, 60, h.font,
                                           h.hue, 0, 0, 0);
    CWideString text;
    GetClilocString(text, h.message);
    c->SetText(std::u16string_view(text.CStr() ? text.CStr() : u""));
    c->colour = IsUse565() ? 0xFFFF : 0x7FFF;
    c->toolTipNumber = -1;
    c->Redraw();
    c->Link(this);
  }
}

// The callback is removed before the pinger goes. The global reference and the focus are released
// only if they still belong to this screen, so another screen's claim on them survives.
CShardListGump::~CShardListGump() {
  if (CPingMeasurer* pinger = GetPingMeasurer()) pinger->ClearCallback();
  DestroyPingMeasurer();
  if (ShardListScreen.Get() == this) ShardListScreen.Reset();
  if (FocusedGump.Get() == this) ReleaseFocus();
  // A list that goes with its screen (a close-all sweep, the back arrow)
  // neither reopens the login screen nor closes the connection.
  if (CScrollChoiceGump* l = List(); l && l->closedWithoutChoice == 1) l->closedWithoutChoice = 2;
}

CScrollChoiceGump* CShardListGump::List() const {
  return static_cast<CScrollChoiceGump*>(list.Get());
}

void CShardListGump::RefreshPings() {
  CScrollChoiceGump* l = List();
  if (!l || !l->hasDisplayOrder) return;
  l->ResetItemCount();
  const std::vector<ServerListEntry>& servers = GetServerList();
  CPingMeasurer* pinger = GetPingMeasurer();
  const size_t n = std::min(servers.size(), l->displayOrder.size());
  for (size_t i = 0; i < n; ++i) {
    // The order maps a row to a position in the server list: with 2,0,1 the first row shows
    // servers[2]. The row itself carries the shard's id, which is what a choice needs.
    const size_t k = l->displayOrder[i];
    // The order may have been built for a longer server list, so positions past its present end
    // are skipped.
    if (k >= servers.size()) continue;
    std::string ping = "-", loss = "-";
    if (pinger) {
      if (std::optional<CPingHost> h = pinger->GetHost(int32_t(k))) {
        ping = PingText(h->repliesReceived, h->average);
        loss = LossText(h->probesSent, h->repliesReceived);
      }
    }
    l->AddItem(servers[k].index, servers[k].name.c_str(), 0, ping.c_str(), loss.c_str());
  }
  l->Redraw();
}

// Every way of choosing ends here, and the last step deletes the screen, so callers must not use
// it afterwards. The name is copied up front because several later steps need it, and it is empty
// for an id that is not listed.
void CShardListGump::SelectShard(int32_t shardId) {
  const ServerListEntry* s = ShardById(shardId);
  std::string name = s ? s->name : std::string();
  WriteConfigKey(kCfgLastServerID, std::to_string(shardId).c_str(), false);
  // The screen acts outside the pump: the choice belongs to the main
  // connection's entry, where the login confirm reads it.
  if (ShardEntry* entry = CurrentOrMainShardEntry()) entry->name = name;
  PacketBuffer p;
  BuildSelectServer(p, uint16_t(shardId));
  SendToMainConnection(p);
  g_ChosenShardId = shardId;
  g_LastShardId = shardId;
  // Records that a choice was made. The destructor changes only the value 1, so this 0 outlives
  // the screen.
  if (CScrollChoiceGump* l = List()) l->closedWithoutChoice = 0;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Trailing spaces are dropped for the current shard name only; the shard entry above received
  // the name as listed.
  SetCurrentShardName(name.c_str());
  delete this;
}

void CShardListGump::ConnectSelected() {
  if (ShardById(highlightedShard)) SelectShard(highlightedShard);
}

void CShardListGump::ConnectToStored() { SelectShard(automaticShard); }

void CShardListGump::Draw(const GumpRect& rect) {
  // The exchange reads and clears the flag in one step, so a change arriving during the refresh
  // sets it again for the next draw. The rows are rebuilt here rather than in the callback, which
  // runs on the pinger's thread.
  if (g_PingsChanged.exchange(false)) RefreshPings();
  if (visible) DrawSimple(rect);
}

// The area reaches past the screen's own 640 by 480: x up to 839 and y up to 629 count as hits.
bool CShardListGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width + 200 && py < height + 150;
}

void CShardListGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CShardListGump::HandleKey(int32_t key) {
  if (key == 13) HandleEnterKey();
}

void CShardListGump::HandleEnterKey() { SelectShard(highlightedShard); }

void CShardListGump::Update() {
  // The list went back to the login screen by itself: the screen follows.
  if (!List()) {
    delete this;
    return;
  }
  // A child's update can delete this screen or the next child, for instance through a button that
  // chooses a shard. The handles are therefore checked before each further step, and if the next
  // child is gone this pass simply ends.
  GumpHandle self(this);
  for (CGump* c = firstChild; c && self.Get();) {
    GumpHandle next(c->next);
    c->Update();
    c = next.Get();
  }
}

void ShowShardListScreen(bool autoPick) {
  // The old screen has to go before the new one is made: its destructor clears the pinger's
  // callback and destroys the pinger, which would otherwise undo the new screen's registration.
  if (CShardListGump* old = ShardListScreen.Get()) delete old;
  auto* screen = new CShardListGump();
  ShardListScreen = LiveRef<CShardListGump>(screen);
  screen->Link(nullptr);
  AddMainMenuButtons(screen);
  // This deletes the screen again, so it has to stay the last step.
  if (autoPick) screen->ConnectToStored();
}
