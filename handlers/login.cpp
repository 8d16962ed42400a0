// The login sequence and the shard connections.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/window_state.h"
#include "core/session.h"
#include "core/text.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/cipher.h"
#include "net/config_sync.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/display.h"
#include "services/igr.h"
#include "ui/dialogs.h"
#include "ui/unicode_font.h"
#include "view/speech.h"
#include "world/shard_state.h"

std::vector<ShardEntry*> g_ShardList;
ShardEntry* g_CurrentShardEntry = nullptr;
bool g_EnteringWorld = false;
bool g_InGameServer = false;

namespace {

std::string g_accountName;
std::string g_accountPassword;
uint32_t g_lastLoginIp = 0;
uint16_t g_lastLoginPort = 0;


// Entries still holding a connection that is about to be retired would be
// left pointing at freed memory; their connections are gone anyway.

// The login counter lives in the configuration ("ClientLogin"); it grows by
// one per play or create request and is written back at once.
uint32_t NextLoginCounter() {
  const uint32_t counter = g_Config.clientLogin + 1;
  g_Config.clientLogin = counter;
  WriteConfigKey(kCfgClientLogin, std::to_string(counter).c_str(), false);
  return counter;
}

ShardEntry* FindEntryBySocket(int socket) {
  for (ShardEntry* e : g_ShardList) {
    if (e->connection != nullptr && e->connection->IsOpen() && e->connection->Handle() == socket)
      return e;
  }
  return nullptr;
}

}  // namespace

ShardEntry* MainShardEntry() {
  CConnection* main = GetMainConnection();
  for (ShardEntry* e : g_ShardList) {
    if (e != nullptr && main != nullptr && e->connection == main) return e;
  }
  return nullptr;
}

ShardEntry* CurrentOrMainShardEntry() {
  return g_CurrentShardEntry != nullptr ? g_CurrentShardEntry : MainShardEntry();
}

const std::string& GetAccountName() { return g_accountName; }

void ForgetAccountName() { g_accountName.clear(); }

void ForgetAccountPassword() {
  std::fill(g_accountPassword.begin(), g_accountPassword.end(), '\0');
  g_accountPassword.clear();
}

uint32_t GetAvailableFacetMask() { return g_FacetMask; }

void MakeMainConnection(CConnection* connection) {
  CConnection* previous = GetMainConnection();
  const bool held = std::any_of(g_ShardList.begin(), g_ShardList.end(), [&](const ShardEntry* e) {
    return previous != nullptr && e->connection == previous;
  });
  if (held) {
    SetMainConnection(connection);
  } else {
    ReplaceMainConnection(connection);
  }
}

void RemoveShardEntry(ShardEntry* entry) {
  if (entry == nullptr) return;
  g_ShardList.erase(std::remove(g_ShardList.begin(), g_ShardList.end(), entry), g_ShardList.end());
  if (entry->connection != nullptr) {
    entry->connection->Close();
    RetireConnection(entry->connection);
  }
  if (g_CurrentShardEntry == entry) g_CurrentShardEntry = nullptr;
  delete entry;
}

bool ConnectLoginServer() {
  g_ConnectionLossNotice = true;
  if (IsMainConnectionOpen()) return true;

  SeedRandom(ClockNow());
  const int32_t count = std::clamp<int32_t>(g_Config.loginServerCount, 0, kMaxLoginServers);
  // With no list the index stays as the configuration left it: without a
  // direct server, resolving then ends the client as having no server.
  if (count > 0) g_Config.currentLoginServer = RandomBelow(count);

  auto* connection = new CGameConnection();
  bool connected = false;
  // The first attempt and then one per configured server.
  for (int32_t attempt = 0; attempt <= count && !connected; ++attempt) {
    g_LoginConfirmed = false;
    EnsureMainConnection();
    SetMainConnectionGameMode(false);
    SetMainConnectionRawSeed(false);
    // The resolver leaves the target alone when the entry names no server.
    g_LoginTargetAddress = 0;
    g_LoginTargetPort = 0;
    ResolveLoginServerAddress(false);
    if (g_LoginTargetAddress != 0) {
      g_lastLoginIp = g_LoginTargetAddress;
      g_lastLoginPort = g_LoginTargetPort;
      connected = connection->Connect(g_LoginTargetAddress, g_LoginTargetPort);
    }
    if (!connected && count > 0) {
      g_Config.currentLoginServer =
          g_Config.currentLoginServer >= 0 ? (g_Config.currentLoginServer + 1) % count : 0;
    }
  }
  if (!connected) {
    delete connection;
    return false;
  }

  connection->SetExtraShard(false);
  connection->SetLoggedIn(false);
  connection->SetGameMode(false);
  auto* entry = new ShardEntry();
  entry->connection = connection;
  entry->playerSerial = 0xFFFFFFFFu;
  g_ShardList.push_back(entry);
  g_CurrentShardEntry = entry;
  DropShardEntriesOf(GetMainConnection());
  ReplaceMainConnection(connection);
  return true;
}

void StartAccountLogin(std::string_view account, std::string_view password, uint8_t flag) {
  g_accountName = std::string(account.substr(0, std::min<size_t>(account.size(), 30)));
  // The account that logs in names the character folders from now on, not
  // only the one the configuration held at start.
  const size_t n = std::min(g_accountName.size(), sizeof g_Config.acctId - 1);
  std::memcpy(g_Config.acctId, g_accountName.data(), n);
  g_Config.acctId[n] = '\0';
  ForgetAccountPassword();
  g_accountPassword = std::string(password.substr(0, std::min<size_t>(password.size(), 30)));
  DeleteModalBox();
  ShowWaitingGump("Verifying Account... ", true);
  // Confirming the box shows the account panel again.
  RememberLoginPanel();
  EnsureMainConnection();
  SendAccountLogin(*GetMainConnection(), g_accountName, g_accountPassword, flag);
}

void RequestReconnect(uint32_t ip, uint16_t port) {
  ShardEntry* e = g_CurrentShardEntry;
  if (e == nullptr) return;
  e->reconnectRequest = 1;
  e->reconnectIp = ip;
  e->reconnectPort = port;
}

void ConnectGameServer(uint32_t ip, uint16_t port) {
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
    auto* connection = new CGameConnection();
    connection->SetRawSeed(true);
    connection->SetExtraShard(true);
    connection->SetGameMode(true);
    e->connection = connection;
    RetireConnection(old);
    // A failed connect shows up as a loss on the next pump.
    connection->Connect(ip, port);
    PacketBuffer p;
    BuildGameServerLogin(p, GetLoginSeed(), g_accountName, g_accountPassword);
    connection->SendPacket(p);
    ShowSystemMessage(0, 3, ("Logging into " + e->name + ".").c_str());
    return;
  }

  SetWindowTitleSuffix("Connecting...");
  if (ip != GetLocalIPv4()) {
    CConnection* main = GetMainConnection();
    const bool extra = main != nullptr && main->ExtraShard();
    const bool loggedIn = main != nullptr && main->LoggedIn();
    CloseMainConnection();
    if (CConnection* m = GetMainConnection()) {
      m->SetExtraShard(extra);
      m->SetLoggedIn(loggedIn);
    }
    bool connected = false;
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
  BuildGameServerLogin(p, GetLoginSeed(), g_accountName, g_accountPassword);
  SendToMainConnection(p);
  g_InGameServer = true;
  SetMainConnectionGameMode(true);
}

std::array<uint8_t, 30> BuildLoginBlock(uint32_t counter, bool withProfession) {
  std::array<uint8_t, 30> block{};
  const uint32_t mask = GetAvailableFacetMask();
  block[5] = static_cast<uint8_t>(mask);
  block[6] = static_cast<uint8_t>(mask >> 8);
  block[9] = CConfigSync::GetSyncChoice();
  block[10] = static_cast<uint8_t>(counter >> 24);
  block[11] = static_cast<uint8_t>(counter >> 16);
  block[12] = static_cast<uint8_t>(counter >> 8);
  block[13] = static_cast<uint8_t>(counter);
  if (withProfession) block[14] = GetChosenProfession();
  return block;
}

void SendPlayCharacter(std::string_view name, uint32_t slot) {
  DeleteModalBox();
  ShowWaitingGump("Entering Aldermere...", true);
  const std::array<uint8_t, 30> block = BuildLoginBlock(NextLoginCounter(), false);
  PacketBuffer p;
  BuildPlayCharacter(p, name, block, slot, GetLocalIPv4());
  SendToMainConnection(p);
  g_EnteringWorld = true;
}

void SendCreateCharacter(const CreateCharacterChoices& choices) {
  DeleteModalBox();
  SetUnicodeFontStyle(0);
  ShowWaitingGump("Creating character... ", false);
  CConfigSync::SetSyncChoice(1);
  const std::array<uint8_t, 30> block = BuildLoginBlock(NextLoginCounter(), true);
  CreateCharacterChoices c = choices;
  c.localIp = GetLocalIPv4();
  PacketBuffer p;
  BuildCreateCharacter(p, c, block);
  SendToMainConnection(p);
  g_EnteringWorld = true;
}

// ---- additional shards ------------------------------------------------------------

void ConnectShard(std::string_view name, int32_t select) {
  for (ShardEntry* e : g_ShardList) {
    if (!EqualsIgnoreCase(e->name, name)) continue;
    ShowSystemMessage(0, 3, "You are already connected to that shard!");
    if (select == -1) return;
    e->selectOnLogin = static_cast<uint32_t>(select);
    const int socket = e->connection != nullptr && e->connection->IsOpen() ? e->connection->Handle()
                                                                           : ShowShardMenu(true);
    ShardEntry* target = FindEntryBySocket(socket);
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
  connection->Connect(g_lastLoginIp, g_lastLoginPort);
  entry->selectOnLogin = static_cast<uint32_t>(select);
  g_ShardList.push_back(entry);
  SendAccountLogin(*connection, g_accountName, g_accountPassword, GetServerListFlags());
}

void ConnectToShardByName(std::string_view name) { ConnectShard(name, -1); }

ShardEntry* SelectShardByIndex(int socket) {
  if (socket == -1) socket = ShowShardMenu(true);
  ShardEntry* e = FindEntryBySocket(socket);
  if (e == nullptr) return nullptr;
  if (e->connection == GetMainConnection()) return e;
  CloseAllShardObjects();
  SwitchToShard(e);
  return e;
}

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
    item.id = e->connection->Handle();
    item.greyed = greyCurrent && e == mainEntry;
    if (connecting) {
      item.label += " (connecting)";
      item.greyed = true;
    }
    items.push_back(std::move(item));
  }
  return platform::GetDisplay().TrackPopupMenu(items);
}
