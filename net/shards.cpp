// The shard connections: the entries, the account of the last login, the
// login-server connection and the relay's reconnect request.
#include "net/shards.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/config.h"
#include "core/session.h"
#include "net/connection.h"

std::vector<ShardEntry*> g_ShardList;
ShardEntry* g_CurrentShardEntry = nullptr;
bool g_EnteringWorld = false;
bool g_InGameServer = false;

namespace {

std::string g_accountName;
std::string g_accountPassword;
uint32_t g_lastLoginIp = 0;
uint16_t g_lastLoginPort = 0;

std::function<void(uint32_t, uint16_t)>& GameServerConnector() {
  static std::function<void(uint32_t, uint16_t)> connector;
  return connector;
}

}  // namespace

// The login counter lives in the configuration ("ClientLogin"); it grows by
// one per play or create request and is written back at once.
uint32_t NextLoginCounter() {
  const uint32_t counter = g_Config.clientLogin + 1;
  g_Config.clientLogin = counter;
  WriteConfigKey(kCfgClientLogin, std::to_string(counter).c_str(), false);
  return counter;
}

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

bool IsInObjectFlagSet(uint32_t serial) {
  const ShardEntry* entry = CurrentOrMainShardEntry();
  return entry && entry->objectFlags.count(serial) != 0;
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

void SetAccountLogin(std::string_view account, std::string_view password) {
  g_accountName = std::string(account.substr(0, std::min<size_t>(account.size(), 30)));
  // The account that logs in names the character folders from now on, not
  // only the one the configuration held at start.
  const size_t n = std::min(g_accountName.size(), sizeof g_Config.acctId - 1);
  std::memcpy(g_Config.acctId, g_accountName.data(), n);
  g_Config.acctId[n] = '\0';
  ForgetAccountPassword();
  g_accountPassword = std::string(password.substr(0, std::min<size_t>(password.size(), 30)));
}

const std::string& GetAccountPassword() { return g_accountPassword; }

void GetLastLoginServer(uint32_t& ip, uint16_t& port) {
  ip = g_lastLoginIp;
  port = g_lastLoginPort;
}

bool ConnectLoginServer() {
  g_ConnectionLossNotice = true;
  if (IsMainConnectionOpen()) return true;

  SeedRandom(ClockNow());
  const int32_t count = std::clamp<int32_t>(g_Config.loginServerCount, 0, kMaxLoginServers);
  // With no list the index stays as the configuration left it: without a
  // direct server, resolving then ends the client as having no server.
  if (count > 0) g_Config.currentLoginServer = RandomBelow(count);

  CConnection* connection = NewGameConnection();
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

void RequestReconnect(uint32_t ip, uint16_t port) {
  ShardEntry* e = g_CurrentShardEntry;
  if (e == nullptr) return;
  e->reconnectRequest = 1;
  e->reconnectIp = ip;
  e->reconnectPort = port;
}

void SetGameServerConnector(std::function<void(uint32_t ip, uint16_t port)> connector) {
  GameServerConnector() = std::move(connector);
}

void ConnectGameServer(uint32_t ip, uint16_t port) {
  if (GameServerConnector()) GameServerConnector()(ip, port);
}
