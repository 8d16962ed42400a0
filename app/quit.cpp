// The quit and logout sequences of the session.
#include "app/quit.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/config.h"
#include "core/features.h"
#include "core/session.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "services/gms_sock.h"
#include "services/igr.h"
#include "tools/desktop.h"
#include "tools/macros.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/game_windows.h"
#include "world/party_table.h"
#include "world/targeting.h"
#include "world/timers.h"
#include "world/world_state.h"

namespace {

// The logout handshake: idle, or waiting for the server's 0xD1 answer with
// the save box up.
bool g_LogoutPending = false;

// A logout notice gets this long in all to leave each connection.
constexpr uint32_t kNoticeFlushMs = 1000;

bool HandshakeApplies() { return UsesServerFiles() && InWorldFlag && IsMainConnectionOpen(); }

// The first half of the handshake: the forced upload, the quit context and
// 0xD1; then every window but the world view goes and the save box shows.
// False when nothing went out (the caller then completes at once).
bool StartLogoutHandshake(std::optional<int32_t> quitContext) {
  g_LogoutPending = true;
  if (!CConfigSync::BeginLogout(quitContext)) {
    g_LogoutPending = false;
    CConfigSync::SetQuittingRequest(std::nullopt);
    return false;
  }
  CloseAllGumpsExceptView();
  auto* box = new CIGRSaveGump(1043327);
  box->Link(nullptr);
  return true;
}

// Sends the logout notice on every shard connection and retires them all.
void CloseShardConnections() {
  PacketBuffer notice;
  BuildLogoutNotice(notice);
  for (ShardEntry* entry : g_ShardList) {
    if (entry == nullptr) continue;
    if (CConnection* connection = entry->connection) {
      // A queued packet goes out only on a later pump, which a closed
      // connection never gets: the notice is pushed out before the close.
      if (connection->IsOpen() && connection->SendPacket(notice))
        FlushConnectionWithin(*connection, kNoticeFlushMs);
      if (connection->IsOpen()) connection->Close();
      RetireConnection(connection);
      if (GetMainConnection() == connection) SetMainConnection(nullptr);
    }
    delete entry;
  }
  g_CurrentShardEntry = nullptr;
  g_ShardList.clear();
}

}  // namespace

bool IsLogoutPending() { return g_LogoutPending; }
void ResetLogoutState() { g_LogoutPending = false; }

void RunQuitClient(int32_t request) {
  StopAllIgrSessions();
  if (!UsesServerFiles()) {
    SaveDesktop();
  } else {
    if (InWorldFlag && IsMainConnectionOpen()) {
      if (!g_LogoutPending) {
        SaveDesktop();
        if (StartLogoutHandshake(request)) return;
      } else {
        // The second call: the answer came, or the player closed the window
        // again while waiting; either way the quit completes now.
        g_LogoutPending = false;
        SetUsesServerFiles(false);
        InWorldFlag = false;
      }
    }
    ForgetAccountName();
  }
  ResetWorldState();
  CloseAllGumpsExceptView();
  StopAllIgrSessionsAndWait();
  std::exit(0);
}

void RunLogoutToLoginScreen() {
  if (UsesServerFiles()) {
    if (HandshakeApplies() && !g_LogoutPending) {
      // The desktop is not saved here: the paperdoll's log-out button saved
      // it before it asked.
      if (StartLogoutHandshake(std::nullopt)) return;
    } else if (HandshakeApplies()) {
      g_LogoutPending = false;
      SetUsesServerFiles(false);
    }
    ForgetAccountName();
  }
  g_LogoutPending = false;
  StopAllIgrSessions();

  CloseShardConnections();

  EnsureMainConnection();
  ResetLoginSequenceFlags();
  HideQuestPointer();
  EnsureMainConnection();

  ResetWorldState();
  CloseAllGumpsExceptView();
  ClearGumpPositionMaps();
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsWorldViewGump()) g->visible = 0;
  SetWindowTitleSuffix(nullptr);  // the bare product name
  SetCurrentShardName("");
  std::memset(g_CharacterName, 0, sizeof g_CharacterName);

  // A fresh messenger socket with empty stores.
  RecreateMessengerSocket();

  if (!FullScreenFlag) SetWindowClientSize(0, 0, 640, 480);
  ClearBackBuffer();

  CreateMainMenuGump();

  CPartyTable::ClearMembers();
  ClearTargetingState();
  // A macro still running must not act for the next character.
  ResetMacroRunner();
  CDataRepository::Clear();
}
