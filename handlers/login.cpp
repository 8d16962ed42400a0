// The attach to a game server after the relay, and the additional shard
// connections.
#include "handlers/login.h"

#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/window_state.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/display.h"
#include "services/igr.h"
#include "ui/dialogs.h"
#include "view/speech.h"
#include "world/shard_state.h"

namespace {

// The search looks only at open connections and passes over entries that have none. A handle that
// matches no open entry gives null, so callers must check the result before they use it.
ShardEntry* FindEntryBySocket(int socket) {
  for (ShardEntry* e : g_ShardList) {
    if (e->connection != nullptr && e->connection->IsOpen() && e->connection->Handle() == socket)
      return e;
  }
  return nullptr;
}

}  // namespace

// Takes one of three ways. An ip of 0 shows a waiting box and closes the current entry's
// connection. An additional shard gets a fresh connection object. Otherwise the main connection is
// reopened, or kept when ip is the client's own address. The last two send the game login, unless
// the main connection cannot be reopened.
void RunConnectGameServer(uint32_t ip, uint16_t port) {
  ShardEntry* e = g_CurrentShardEntry;
  if (ip == 0) {
    DeleteModalBox();
    CWideString text;
    GetClilocString(text, 3000015);
    ShowWaitingGump(std::u16string_view(text.CStr() ? text.CStr() : u"", size_t(text.Length())),
                    true);
    if (e != nullptr && e->connection != nullptr) e->connection->Close();
    return;
  }

  if (e != nullptr && e->connection != nullptr && e->connection->ExtraShard()) {
    CConnection* old = e->connection;
    old->Close();
    // The replacement is stored in the entry before the old object goes to RetireConnection, so
    // the entry does not keep pointing at a retired connection. The extra-shard mark must be set
    // again, since the list handlers choose their path by it.
    auto* connection = new CGameConnection();
    connection->SetRawSeed(true);
    connection->SetExtraShard(true);
    connection->SetGameMode(true);
    e->connection = connection;
    RetireConnection(old);
    // A failed connect shows up as a loss on the next pump.
    connection->Connect(ip, port);
    PacketBuffer p;
    BuildGameServerLogin(p, GetLoginSeed(), GetAccountName(), GetAccountPassword());
    connection->SendPacket(p);
    ShowSystemMessage(0, 3, ("Logging into " + e->name + ".").c_str());
    return;
  }

  SetWindowTitleSuffix("Connecting...");
  if (ip != GetLocalIPv4()) {
    // Both marks are read before the close and written to whatever GetMainConnection returns after
    // it; the pointer is asked for again and not reused across the close.
    CConnection* main = GetMainConnection();
    const bool extra = main != nullptr && main->ExtraShard();
    const bool loggedIn = main != nullptr && main->LoggedIn();
    CloseMainConnection();
    if (CConnection* m = GetMainConnection()) {
      m->SetExtraShard(extra);
      m->SetLoggedIn(loggedIn);
    }
    bool connected = false;
    // At most three tries are made. The raw-seed mark is set again before each one, and the first
    // success ends the loop.
    for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
      SetMainConnectionRawSeed(true);
      connected = ConnectMainConnection(ip, port);
    }
    if (!connected) {
      DeleteModalBox();
      WaitingBox = ShowMessageBox(
          "The client could not attach to the game server. It must have been taken down, "
          "please wait a few minutes and try again.",
          nullptr, 1, 0, 0, 0);
      CloseMainConnection();
      g_ConnectionLossNotice = false;
      g_InGameServer = false;
      return;
    }
    if (e != nullptr) e->connection = GetMainConnection();
    SetMainConnectionGameMode(true);
  }
  // On the client's own address the login connection stays; the login goes
  // out on it under the login transform and then the keystream.
  SetMainConnectionRawSeed(true);
  PacketBuffer p;
  BuildGameServerLogin(p, GetLoginSeed(), GetAccountName(), GetAccountPassword());
  SendToMainConnection(p);
  g_InGameServer = true;
  SetMainConnectionGameMode(true);
}

// ---- additional shards ------------------------------------------------------------

void ConnectShard(std::string_view name, int32_t select) {
  // Names are compared without regard to case, and a match never adds a second entry. With select
  // -1 the user only gets the message; any other value is stored and leads to a switch to that
  // shard.
  for (ShardEntry* e : g_ShardList) {
    if (!EqualsIgnoreCase(e->name, name)) continue;
    ShowSystemMessage(0, 3, "You are already connected to that shard!");
    if (select == -1) return;
    e->selectOnLogin = static_cast<uint32_t>(select);
    const int socket = e->connection != nullptr && e->connection->IsOpen() ? e->connection->Handle()
                                                                           : ShowShardMenu(true);
    ShardEntry* target = FindEntryBySocket(socket);
    // A null target means nothing was picked or the socket is no longer open. The shard that
    // already owns the main connection needs no switch.
    if (target != nullptr && target->connection != GetMainConnection()) {
      CloseAllShardObjects();
      SwitchToShard(target);
    }
    return;
  }

  auto* entry = new ShardEntry();
  entry->name = std::string(name);
  entry->playerSerial = 0xFFFFFFFFu;
  auto* connection = new CGameConnection();
  connection->SetExtraShard(true);
  entry->connection = connection;
  // A failed connect shows up as a loss on the next pump.
  uint32_t ip = 0;
  uint16_t port = 0;
  GetLastLoginServer(ip, port);
  connection->Connect(ip, port);
  entry->selectOnLogin = static_cast<uint32_t>(select);
  g_ShardList.push_back(entry);
  SendAccountLogin(*connection, GetAccountName(), GetAccountPassword(), GetServerListFlags());
}

void ConnectToShardByName(std::string_view name) { ConnectShard(name, -1); }

// The argument is a socket handle, not a position in the list. An entry that already holds the
// main connection is returned without closing objects or switching.
ShardEntry* SelectShardByIndex(int socket) {
  if (socket == -1) socket = ShowShardMenu(true);
  ShardEntry* e = FindEntryBySocket(socket);
  if (e == nullptr) return nullptr;
  if (e->connection == GetMainConnection()) return e;
  CloseAllShardObjects();
  SwitchToShard(e);
  return e;
}

// Only a request is set here; the connection is still open on return. The current shard is not
// greyed for being current, so it can be picked too.
void CloseShardFromMenu() {
  if (ShardEntry* e = FindEntryBySocket(ShowShardMenu(false))) e->closeRequest = 1;
}

int ShowShardMenu(bool greyCurrent) {
  ShardEntry* mainEntry = MainShardEntry();
  if (mainEntry != nullptr) SaveShardState();
  const CConnection* main = GetMainConnection();
  const bool connecting = main == nullptr || !main->LoggedIn();
  std::vector<platform::PopupMenuItem> items;
  for (ShardEntry* e : g_ShardList) {
    if (e->connection == nullptr || !e->connection->IsOpen()) continue;
    platform::PopupMenuItem item;
    item.label = e->name;
    // The item id is the socket handle, which is why the menu's result can go straight into
    // FindEntryBySocket.
    item.id = e->connection->Handle();
    item.greyed = greyCurrent && e == mainEntry;
    // Until the main connection is logged in, every entry is greyed, so no shard can be picked.
    if (connecting) {
      item.label += " (connecting)";
      item.greyed = true;
    }
    items.push_back(std::move(item));
  }
  return platform::GetDisplay().TrackPopupMenu(items);
}
