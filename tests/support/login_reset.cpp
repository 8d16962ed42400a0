#include "tests/support/login_reset.h"

#include <optional>

#include "core/session.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/game_connection.h"
#include "net/login_packets.h"
#include "net/pending_calls.h"
#include "net/shards.h"
#include "platform/sockets.h"
#include "ui/dialogs.h"

namespace login_test {

void ResetLoginState() {
  for (ShardEntry* e : g_ShardList) {
    if (e->connection != nullptr && e->connection != GetMainConnection())
      RetireConnection(e->connection);
    delete e;
  }
  g_ShardList.clear();
  g_CurrentShardEntry = nullptr;
  DestroyAllConnections();
  SetLoginSeed(0);
  g_ConnectionLossNotice = false;
  g_ConnectionLossCountdown = 0;
  g_LoginConfirmed = false;
  g_LastKeepAliveTime = 0;
  g_InGameServer = false;
  g_EnteringWorld = false;
  InWorldFlag = false;
  GetServerPrompt() = ServerPrompt{};
  ForgetAccountPassword();
  DeleteModalBox();
  DeleteCharacterScreen();
  ClearLoginServers();
  platform::OverrideLocalHostIPv4(std::nullopt);
  ClearPendingCalls();
}

}  // namespace login_test
